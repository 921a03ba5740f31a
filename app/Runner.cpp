#include "Runner.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <ostream>
#include <vector>

#include "game/Boot.h"
#include "game/Bot.h"
#include "game/GameReport.h"
#include "platform/base/Json.h"
#include "platform/content/Template.h"
#include "platform/core/World.h"
#include "platform/core/WorldHash.h"
#include "platform/services/Analytics.h"
#include "platform/services/AppServices.h"
#include "platform/services/KeyValueStore.h"

namespace hue {

namespace {

std::string Hex(uint64_t v) {
  char buf[19];
  std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(v));
  return buf;
}

// Counts what goes out, for the report.
class CountingAnalytics : public Analytics {
 public:
  explicit CountingAnalytics(Analytics& inner) : inner_(inner) {}
  void Send(const std::string& event, const Json& params) override {
    ++sent;
    inner_.Send(event, params);
  }
  int sent = 0;

 private:
  Analytics& inner_;
};

// What a run played, for the report.
struct RunRecord {
  int played = 0;
  std::vector<std::string> frameHashes;
  int analyticsEvents = 0;
  std::unique_ptr<Bot> bot;
};

void Play(const RunOptions& o, World& world, const AppServices& app, RunRecord& run) {
  if (o.bot) {
    run.bot = std::make_unique<Bot>(std::max(1, o.levels));
    if (!o.recordInput.empty()) run.bot->RecordInput();
  }
  for (; run.played < o.frames && !app.quitRequested(); ++run.played) {
    if (run.bot) run.bot->Act(world);
    world.Step(o.dt);
    if (o.frameHashes) run.frameHashes.push_back(Hex(HashWorld(world)));
  }
}

void ReportJson(const RunOptions& o, GameBoot& game, const RecordingAppServices& app, const RunRecord& run,
                std::ostream& out) {
  World& world = game.world();
  const FrameProfile& prof = world.profile();
  Json j = Json::object();
  j["scene"] = game.scene().name();
  j["frames"] = run.played;
  j["dt"] = o.dt;
  j["seed"] = o.seed;
  j["gameTime"] = world.time.time;
  j["objects"] = world.AllObjects().size();
  j["hash"] = Hex(HashWorld(world));
  if (o.frameHashes) j["frameHashes"] = run.frameHashes;
  j["quit"] = app.quitRequested();
  j["opened"] = app.opened;
  // Per phase: the total, the mean per frame, and the worst frame with its number.
  Json p = Json::object();
  for (int i = 0; i < static_cast<int>(Phase::Count); ++i) {
    const Phase phase = static_cast<Phase>(i);
    const size_t k = static_cast<size_t>(i);
    p[PhaseName(phase)] = {{"totalMs", prof.seconds[k] * 1e3},
                           {"perFrameUs", prof.MeanSeconds(phase) * 1e6},
                           {"worstUs", prof.worstSeconds[k] * 1e6},
                           {"worstFrame", prof.worstFrame[k]}};
  }
  j["profile"] = p;
  // The game's own state, when the scene holds the game.
  Json state = GameReport::Collect(world);
  if (state.is_object())
    for (auto it = state.begin(); it != state.end(); ++it) j[it.key()] = it.value();
  j["analyticsEvents"] = run.analyticsEvents;
  if (run.bot && o.levels > 0) {
    j["levelsWon"] = run.bot->levelsWon();
    j["levelsLost"] = run.bot->levelsLost();
  }
  out << j.dump(2) << "\n";
}

void ReportText(const RunOptions& o, GameBoot& game, const RecordingAppServices& app, const RunRecord& run,
                const std::filesystem::path& saveDir, std::ostream& out) {
  World& world = game.world();
  const FrameProfile& prof = world.profile();
  out << "Hue Rush headless run: scene " << game.scene().name() << ", " << run.played << " frames at dt " << o.dt
      << " (" << std::fixed << std::setprecision(2) << world.time.time << " s of game time), seed " << o.seed << "\n"
      << "  objects: " << world.AllObjects().size() << ", world hash " << Hex(HashWorld(world)) << "\n"
      << (o.dev.any() ? std::string("  saved data kept in memory (development options)")
                      : "  saved data in " + saveDir.string())
      << "\n";
  if (app.quitRequested()) out << "  the game asked to quit\n";
  Json state = GameReport::Collect(world);
  if (state.is_object()) out << "  game: " << state.dump() << "\n";
  out << "  analytics events sent: " << run.analyticsEvents << "\n";
  if (run.bot) out << "  bot: " << run.bot->levelsWon() << " won, " << run.bot->levelsLost() << " lost\n";
  out << "  per-frame time, mean (worst at frame):";
  for (int i = 0; i < static_cast<int>(Phase::Count); ++i) {
    const Phase phase = static_cast<Phase>(i);
    const size_t k = static_cast<size_t>(i);
    out << " " << PhaseName(phase) << " " << std::setprecision(1) << prof.MeanSeconds(phase) * 1e6 << "us ("
        << prof.worstSeconds[k] * 1e6 << "us at " << prof.worstFrame[k] << ")";
  }
  out << "\n";
}

}  // namespace

int RunHeadless(const RunOptions& o, std::ostream& out, std::ostream& err) {
  std::filesystem::path saveDir = o.saveDir.empty() ? FileStore::DefaultDir() : std::filesystem::path(o.saveDir);
  // Development options play on a record in memory and send nothing out.
  std::unique_ptr<KeyValueStore> store;
  std::unique_ptr<Analytics> sink;
  if (o.dev.any()) {
    store = std::make_unique<MemoryStore>();
    o.dev.SeedRecord(*store);
    sink = std::make_unique<RecordingAnalytics>();
  } else {
    store = std::make_unique<FileStore>(saveDir);
    sink = std::make_unique<QueueFileAnalytics>(saveDir / "analytics-queue.jsonl");
  }
  CountingAnalytics analytics(*sink);
  RecordingAppServices app;  // headless runs open no browser

  BootOptions boot;
  boot.scene = o.scene;
  boot.assetsDir = o.assetsDir;
  boot.input = o.input;
  boot.seed = o.seed;
  boot.width = o.width;
  boot.height = o.height;
  boot.debugLevel = o.dev.levelTemplate;
  GameBoot game;
  Status booted = game.Load(boot, {store.get(), &analytics, &app});
  if (booted) booted = game.Start();
  if (!booted) {
    err << booted.error().message << "\n";
    return 1;
  }

  RunRecord run;
  Play(o, game.world(), app, run);
  run.analyticsEvents = analytics.sent;
  if (run.bot && !o.recordInput.empty()) {
    std::ofstream file(o.recordInput, std::ios::binary);
    file << run.bot->RecordedInput().dump(1) << "\n";
    if (!file) {
      err << "cannot write the input script " << o.recordInput << "\n";
      return 1;
    }
  }
  if (o.report == "json")
    ReportJson(o, game, app, run, out);
  else
    ReportText(o, game, app, run, saveDir, out);
  return 0;
}

}  // namespace hue
