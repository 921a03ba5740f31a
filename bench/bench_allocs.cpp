// Heap allocations in the frames of a running level: the game's scene on a long straight
// road, the run under way at full spray power, the pointer swept from side to side (the
// world frame, physics, particles, paint strokes, the UI, the mixer). After 60 frames of
// warm-up, 600 frames with no join, save or formation change must allocate nothing.
#define HUE_COUNT_ALLOCATIONS
#include "GameScene.h"

int main(int argc, char** argv) {
  using namespace hue;
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  bench::GameScene scene;
  scene.StartLongRun();  // its 60 frames are the warm-up
  constexpr int kFrames = 600;
  long total = 0, framesAllocating = 0, worst = 0;
  for (int f = 0; f < kFrames; ++f) {
    const long a0 = bench::allocations.load();
    scene.Step();
    const long n = bench::allocations.load() - a0;
    total += n;
    framesAllocating += n > 0;
    worst = std::max(worst, n);
  }
  if (!Player::Main->isPlaying() || scene.level->LevelEnded) bench::GameScene::Die("the run ended during the count");
  std::printf("%ld allocations over %d frames; %ld frames allocated, the most in one %ld\n", total, kFrames,
              framesAllocating, worst);
  std::printf("RATIO allocs_per_frame %.3f goal <= 0\n", static_cast<double>(total) / kFrames);
  return 0;
}
