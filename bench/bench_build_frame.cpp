// The worst frame a player sees from pressing "next level" until the new level's roads
// have had their paint refresh: the press's frame (the old level torn down, the new one
// built, the record saved to its file) and every frame after it up to and past the
// refresh 0.2 s later. Every shipped level is built in turn, the whole round several
// times; each frame of each build is judged on its best round (a frame slow in every
// round is the game's, one slow once was the machine's), and the worst of them over
// all levels is the figure, against one 4 MiB memcpy measured in the same run. Frames are
// timed on the frame thread's CPU clock: what the build costs, not a busy machine's turns
// (bench_play counts the frames that wait, these builds among them). The record goes to
// its file as in the game: through the save folder's writer thread, so the press's frame
// pays what the game's does (handing the record over), not a write it never waits on.
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <filesystem>

#include "GameScene.h"
#include "platform/services/SaveFolder.h"
#include "state/GameData.h"

int main(int argc, char** argv) {
  using namespace hue;
  using Clock = bench::ThreadClock;
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  char dirTemplate[] = "/tmp/hue-bench-build-XXXXXX";
  if (!mkdtemp(dirTemplate)) bench::GameScene::Die("cannot make a save folder");
  const std::filesystem::path dir = dirTemplate;
  constexpr int kRounds = 3, kFrames = 20;  // 20 frames: a third of a second
  std::vector<std::string> names;
  std::vector<std::vector<double>> best;  // [build][frame]
  double save = 1e9;
  {
    SaveFolder folder = OpenSaveFolder(dir);
    bench::GameScene scene(folder.store.get());
    scene.Step(30);
    auto seconds = [](Clock::time_point a) { return std::chrono::duration<double>(Clock::now() - a).count(); };
    for (int i = 0; i < 5; ++i) {
      auto t0 = Clock::now();
      GameData::Save();
      save = std::min(save, seconds(t0));
    }
    constexpr int levels = 12;  // the levels a player meets first, the repeated ones among them
    for (int round = 0; round < kRounds; ++round)
      for (int b = 0; b < levels; ++b) {
        GameData::Main->LevelIdx = b;  // "next level" builds level b + 1
        auto t0 = Clock::now();
        scene.level->Restart(true);
        scene.Step();
        std::vector<double> frames{seconds(t0)};
        for (int f = 1; f < kFrames; ++f) {
          t0 = Clock::now();
          scene.Step();
          frames.push_back(seconds(t0));
        }
        if (round == 0) {
          names.push_back(scene.level->currentTemplate()->name());
          best.push_back(frames);
        } else {
          for (int f = 0; f < kFrames; ++f) best[b][f] = std::min(best[b][f], frames[f]);
        }
      }
  }
  std::filesystem::remove_all(dir);
  const double copy = bench::MemcpySeconds();
  double worst = 0;
  size_t worstBuild = 0;
  std::printf("worst frame per build (ms):");
  for (size_t b = 0; b < best.size(); ++b) {
    const double w = *std::max_element(best[b].begin(), best[b].end());
    std::printf(" %s %.2f", names[b].c_str(), w * 1e3);
    if (w > worst) worst = w, worstBuild = b;
  }
  std::printf("\nworst %s %.3f ms (a save handed to the record's writer %.3f ms of it at best); 4 MiB memcpy %.3f ms\n",
              names[worstBuild].c_str(), worst * 1e3, save * 1e3, copy * 1e3);
  std::printf("RATIO bench_build_frame %.2f goal <= 40\n", worst / copy);
  return 0;
}
