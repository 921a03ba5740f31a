// Heap allocations in the frames of a running level: the game's scene on a long straight
// road, the run under way at full spray power, the pointer swept from side to side (the
// world frame, physics, particles, paint strokes, the UI, the mixer). After 60 frames of
// warm-up, 600 frames with no join, save or formation change must allocate nothing; the
// same again with a crowd of figures running behind the runner.
#define HUE_COUNT_ALLOCATIONS
#include "GameScene.h"

namespace {

// Allocations in each of the next `frames` frames; exits if the run ends or the crowd
// changes, since the count is of frames with no join, save or formation change.
struct Count {
  long total = 0, framesAllocating = 0, worst = 0;
};
Count CountFrames(hue::bench::GameScene& scene, int frames) {
  using namespace hue;
  const size_t crowd = Player::Main->Allys.size();
  Count c;
  for (int f = 0; f < frames; ++f) {
    const long a0 = bench::allocations.load();
    scene.Step();
    const long n = bench::allocations.load() - a0;
    c.total += n;
    c.framesAllocating += n > 0;
    c.worst = std::max(c.worst, n);
    if (Player::Main->Allys.size() != crowd) bench::GameScene::Die("the crowd changed during the count");
  }
  if (!Player::Main->isPlaying() || scene.level->LevelEnded) bench::GameScene::Die("the run ended during the count");
  return c;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace hue;
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  constexpr int kFrames = 600;
  constexpr int kCrowd = 24;
  bench::GameScene scene;
  scene.StartLongRun();  // its 60 frames are the warm-up
  const Count road = CountFrames(scene, kFrames);
  // The same road again with a crowd running behind the runner.
  scene.StartLongRun(kCrowd);
  const Count crowd = CountFrames(scene, kFrames);

  std::printf("road: %ld allocations over %d frames; %ld frames allocated, the most in one %ld\n", road.total, kFrames,
              road.framesAllocating, road.worst);
  std::printf("crowd of %d: %ld allocations over %d frames; %ld frames allocated, the most in one %ld\n", kCrowd,
              crowd.total, kFrames, crowd.framesAllocating, crowd.worst);
  std::printf("RATIO allocs_per_frame_crowd %.3f goal <= 0\n", static_cast<double>(crowd.total) / kFrames);
  std::printf("RATIO allocs_per_frame %.3f goal <= 0\n", static_cast<double>(road.total) / kFrames);
  return 0;
}
