// The record written off the frame thread. A whole 12-level bot play (seed 1) with the
// record in a real file, twice in one run: the file store written at once on the frame
// thread, as the game used to, and through the writer thread, as it does now. What the
// frame thread spends inside the store is timed call by call, so the ratio is the time in
// saves a player's frames still pay. Then a few changes spaced apart: how long until the
// newest record is on disk.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "BenchSupport.h"
#include "game/Boot.h"
#include "game/Bot.h"
#include "platform/core/World.h"
#include "platform/services/Analytics.h"
#include "platform/services/AppServices.h"
#include "platform/services/WriteBehindStore.h"

namespace hue {
namespace {

using Clock = std::chrono::steady_clock;

// Times every call the frame thread makes into the store under it.
class TimedStore : public KeyValueStore {
  template <class F>
  auto Timed(F&& f) const {
    const auto t0 = Clock::now();
    auto r = f();
    const double s = std::chrono::duration<double>(Clock::now() - t0).count();
    seconds += s;
    worst = std::max(worst, s);
    return r;
  }

 public:
  explicit TimedStore(KeyValueStore& inner) : inner_(inner) {}
  bool HasKey(const std::string& key) const override {
    return Timed([&] { return inner_.HasKey(key); });
  }
  std::optional<std::string> GetString(const std::string& key) const override {
    return Timed([&] { return inner_.GetString(key); });
  }
  Result<std::optional<std::string>> Read(const std::string& key, size_t maxBytes) const override {
    return Timed([&] { return inner_.Read(key, maxBytes); });
  }
  Status SetString(const std::string& key, const std::string& value) override {
    ++sets;
    return Timed([&] { return inner_.SetString(key, value); });
  }
  void DeleteKey(const std::string& key) override {
    Timed([&] { return (inner_.DeleteKey(key), 0); });
  }
  Status MoveAside(const std::string& key) override {
    return Timed([&] { return inner_.MoveAside(key); });
  }
  void SetMerge(const std::string& key, Merge merge) override { inner_.SetMerge(key, std::move(merge)); }
  std::vector<Written> TakeWritten() override {
    return Timed([&] { return inner_.TakeWritten(); });
  }
  bool writesLater() const override { return inner_.writesLater(); }
  void Hurry() override {
    Timed([&] { return (inner_.Hurry(), 0); });
  }
  void Flush() override {
    Timed([&] { return (inner_.Flush(), 0); });
  }

  int sets = 0;
  mutable double seconds = 0, worst = 0;

 private:
  KeyValueStore& inner_;
};

struct Play {
  int saves = 0, writes = 0, frames = 0, won = 0;
  double seconds = 0, worst = 0;
};

[[noreturn]] void Die(const std::string& why) {
  std::fprintf(stderr, "bench_save: %s\n", why.c_str());
  std::exit(1);
}

Play PlayTwelve(const std::filesystem::path& dir, bool writer) {
  std::filesystem::remove_all(dir);
  auto file = std::make_unique<FileStore>(dir);
  FileStore* direct = file.get();
  std::unique_ptr<WriteBehindStore> behind;
  if (writer) behind = std::make_unique<WriteBehindStore>(std::move(file));
  KeyValueStore& under = writer ? static_cast<KeyValueStore&>(*behind) : *direct;
  TimedStore timed(under);
  RecordingAnalytics analytics;
  RecordingAppServices app;
  Play p;
  {
    GameBoot game;
    BootOptions boot;
    if (Status s = game.Load(boot, {&timed, &analytics, &app}); !s) Die(s.error().message);
    if (Status s = game.Start(); !s) Die(s.error().message);
    World& world = game.world();
    Bot bot(12);
    int settle = 0;
    for (; p.frames < 200000; ++p.frames) {
      if (bot.stage() == Bot::Stage::Done && ++settle > 600) break;
      bot.Act(world);
      world.Step(1.0f / 60.0f);
    }
    p.won = bot.levelsWon();
    under.Flush();  // the quit waits for the disk, past the last frame: not a frame's time
  }
  p.saves = timed.sets;
  p.seconds = timed.seconds;
  p.worst = timed.worst;
  p.writes = writer ? behind->writes() : timed.sets;
  if (!writer) file.reset();
  return p;
}

std::string OnDisk(const FileStore& store) {
  std::ifstream in(store.PathOf("GameData"), std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The longest wait from a change to the newest record on disk, over a few changes.
double WorstToDisk(const std::filesystem::path& dir) {
  std::filesystem::remove_all(dir);
  auto file = std::make_unique<FileStore>(dir);
  FileStore* direct = file.get();
  WriteBehindStore store(std::move(file));
  double worst = 0;
  for (int i = 0; i < 8; ++i) {
    const std::string value = "change " + std::to_string(i);
    const auto t0 = Clock::now();
    if (!store.SetString("GameData", value)) Die("a change could not be queued");
    while (OnDisk(*direct) != value) {
      if (Clock::now() - t0 > std::chrono::seconds(10)) Die("a change never reached the disk");
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    worst = std::max(worst, std::chrono::duration<double>(Clock::now() - t0).count());
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return worst;
}

}  // namespace
}  // namespace hue

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("hue-bench-save-" + std::to_string(::getpid()));
  const hue::Play before = hue::PlayTwelve(dir / "at-once", false);
  const hue::Play after = hue::PlayTwelve(dir / "writer", true);
  const double toDisk = hue::WorstToDisk(dir / "latency");
  std::filesystem::remove_all(dir);
  if (before.won != 12 || after.won != 12 || before.frames != after.frames) hue::Die("the two plays differ");
  std::printf("12-level bot play, %d frames: %d saves\n", after.frames, after.saves);
  std::printf("  at once on the frame thread: %d disk writes, %.2f ms in the store, worst call %.3f ms\n",
              before.writes, before.seconds * 1e3, before.worst * 1e3);
  std::printf("  by the writer thread:        %d disk writes, %.2f ms in the store, worst call %.3f ms\n", after.writes,
              after.seconds * 1e3, after.worst * 1e3);
  std::printf("  newest record on disk after a change: at most %.0f ms\n", toDisk * 1e3);
  std::printf("RATIO bench_save_to_disk_s %.3f goal <= 0.5\n", toDisk);
  std::printf("RATIO bench_save_frame_time %.4f goal <= 0.05\n", after.seconds / before.seconds);
  return after.seconds / before.seconds <= 0.05 && toDisk <= 0.5 ? 0 : 1;
}
