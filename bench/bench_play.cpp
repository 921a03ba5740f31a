// The whole game as a player meets it: the headless start up to the first puzzle frame,
// then the bot's play of the 12 shipped levels in a row, with the record and the
// analytics queue in real files in a fresh folder, as the game keeps them. Every frame
// is timed on the frame thread's CPU clock and on the wall clock. A frame whose wall
// time passes its CPU time by more than a millisecond stalled; it stalled on the game
// when the thread blocked in it (it went to sleep on the disk, a lock or a page read),
// and on the machine when the scheduler only handed its core to another program. The
// play is deterministic, so it is played several times and each frame is judged on its
// best run: a frame that is slow in every run is the game's, one slow in one run only
// was the machine's. Against one 4 MiB memcpy in the same run.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "GameScene.h"
#include "flow/LevelManager.h"
#include "game/Boot.h"
#include "game/Bot.h"
#include "platform/core/World.h"
#include "platform/services/Analytics.h"
#include "platform/services/AppServices.h"
#include "platform/services/KeyValueStore.h"
#include "platform/services/SaveFolder.h"

namespace {

using namespace hue;

constexpr int kLevels = 12;
constexpr int kPlays = 3;
constexpr int kMaxFrames = 40000;
constexpr double kFrameBudget = 8.3e-3;  // a 120 Hz frame
constexpr double kStall = 1e-3;

double ThreadSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}
// The times the frame thread went to sleep of itself (a wait on the disk, a lock, a
// page read from the disk), against the times it was only pushed off its core.
struct Switches {
  long blocked = 0, preempted = 0;
};
Switches ThreadSwitches() {
  rusage u{};
  getrusage(RUSAGE_THREAD, &u);
  return {u.ru_nvcsw + u.ru_majflt, u.ru_nivcsw};
}
double WallSeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

struct Play {
  double startCpu = 0, startWall = 0;  // boot, scene and the first frame of the puzzle
  std::vector<double> cpu, wall;       // per frame of the play
  std::vector<bool> blocked;           // the frame thread went to sleep in the frame
  std::vector<int> level;              // the level each frame belongs to (1-based)
  int won = 0;
};

[[noreturn]] void Die(const std::string& why) {
  std::fprintf(stderr, "bench_play: %s\n", why.c_str());
  std::exit(1);
}

// With `inMemory`, the record is kept in memory instead: what the play would wait for
// with the disk wholly off the frame thread.
Play PlayOnce(bool inMemory = false) {
  char dirTemplate[] = "/tmp/hue-bench-play-XXXXXX";
  if (!mkdtemp(dirTemplate)) Die("cannot make a save folder");
  const std::filesystem::path dir = dirTemplate;
  Play play;
  {
    // As the game opens its save folder: the record and the queue written by the writer thread.
    SaveFolder folder = OpenSaveFolder(dir);
    MemoryStore memory;
    KeyValueStore& store = inMemory ? static_cast<KeyValueStore&>(memory) : *folder.store;
    QueueFileAnalytics& analytics = *folder.analytics;
    RecordingAppServices app;
    const double c0 = ThreadSeconds(), w0 = WallSeconds();
    GameBoot game;
    BootOptions boot;  // the shipped scene, seed 1, the phone's portrait screen
    Status ok = game.Load(boot, {&store, &analytics, &app});
    if (ok) ok = game.Start();
    if (!ok) Die(ok.error().message);
    World& world = game.world();
    Bot bot(kLevels);
    bot.Act(world);
    world.Step(1.0f / 60);  // the puzzle is drawn and takes a drag from the next frame on
    play.startCpu = ThreadSeconds() - c0;
    play.startWall = WallSeconds() - w0;
    int settle = 0;
    for (int f = 0; f < kMaxFrames; ++f) {
      if (bot.stage() == Bot::Stage::Done && ++settle > 120) break;
      const Switches s = ThreadSwitches();
      const double c = ThreadSeconds(), w = WallSeconds();
      bot.Act(world);
      world.Step(1.0f / 60);
      play.cpu.push_back(ThreadSeconds() - c);
      play.wall.push_back(WallSeconds() - w);
      play.blocked.push_back(ThreadSwitches().blocked != s.blocked);
      play.level.push_back(std::min(bot.levelsPlayed() + 1, kLevels));
    }
    play.won = bot.levelsWon();
    if (bot.stage() != Bot::Stage::Done) Die("the bot did not finish its levels");
  }
  std::filesystem::remove_all(dir);
  return play;
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  std::vector<Play> plays;
  for (int i = 0; i < kPlays; ++i) plays.push_back(PlayOnce());
  const size_t frames = plays[0].cpu.size();
  for (const Play& p : plays)
    if (p.cpu.size() != frames || p.won != plays[0].won) Die("the plays differ: the game is not deterministic");
  const double copy = bench::MemcpySeconds();

  // Each frame at its best run.
  double worst = 0, worstWall = 0;
  size_t worstAt = 0;
  int over = 0;
  for (size_t f = 0; f < frames; ++f) {
    double best = 1e9, bestWall = 1e9;
    for (const Play& p : plays) {
      best = std::min(best, p.cpu[f]);
      bestWall = std::min(bestWall, p.wall[f]);
    }
    if (best > worst) {
      worst = best;
      worstAt = f;
    }
    worstWall = std::max(worstWall, bestWall);
    over += best > kFrameBudget;
  }
  // Frames that stalled, and of them those where the game's own thread waited.
  auto stalls = [](const Play& p, bool onTheGame) {
    int n = 0;
    for (size_t f = 0; f < p.cpu.size(); ++f) n += p.wall[f] - p.cpu[f] > kStall && (!onTheGame || p.blocked[f]);
    return n;
  };
  int stalledBest = 1 << 30;
  std::printf("frames stalled (wall - CPU > 1 ms) on the game / in all, per play:");
  for (const Play& p : plays) {
    stalledBest = std::min(stalledBest, stalls(p, true));
    std::printf(" %d/%d", stalls(p, true), stalls(p, false));
  }
  const Play memory = PlayOnce(true);
  std::printf("; with the record in memory: %d/%d", stalls(memory, true), stalls(memory, false));
  double startCpu = 1e9, startWall = 1e9;
  for (const Play& p : plays) {
    startCpu = std::min(startCpu, p.startCpu);
    startWall = std::min(startWall, p.startWall);
  }
  std::printf(
      "\n%zu frames, %d of %d levels won; worst frame %.3f ms CPU at frame %zu (level %d), worst wall %.3f ms;"
      " start to the puzzle %.3f ms CPU (%.3f ms wall); 4 MiB memcpy %.3f ms\n",
      frames, plays[0].won, kLevels, worst * 1e3, worstAt, plays[0].level[worstAt], worstWall * 1e3, startCpu * 1e3,
      startWall * 1e3, copy * 1e3);
  std::printf("RATIO bench_play %.1f goal <= 50\n", worst / copy);
  std::printf("RATIO bench_play_frames_over_8ms %d goal <= 0\n", over);
  std::printf("RATIO bench_play_stalled_frames %d goal <= 2\n", stalledBest);
  std::printf("RATIO bench_play_start %.1f goal <= 250\n", startCpu / copy);
  return 0;
}
