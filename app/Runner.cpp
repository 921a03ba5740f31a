#include "Runner.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iomanip>
#include <memory>
#include <ostream>
#include <sstream>

#include "flow/GameReport.h"
#include "game/Bot.h"
#include "platform/AssetLoaders.h"
#include "platform/base/Json.h"
#include "platform/content/AssetLibrary.h"
#include "platform/content/EmbeddedAssets.h"
#include "platform/content/Template.h"
#include "platform/core/World.h"
#include "platform/core/WorldHash.h"
#include "platform/services/Analytics.h"
#include "platform/services/AppServices.h"
#include "platform/services/KeyValueStore.h"
#include "support/GameTypes.h"

namespace hue {

namespace {

std::string Hex(uint64_t v) {
  char buf[19];
  std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(v));
  return buf;
}

bool ReadFile(const std::string& path, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream ss;
  ss << in.rdbuf();
  out = ss.str();
  return true;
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

}  // namespace

int RunHeadless(const RunOptions& o, std::ostream& out, std::ostream& err) {
  RegisterGameTypes();
  AssetLibrary library(o.assetsDir.empty() ? AssetSource::Embedded(EmbeddedFiles()) : AssetSource::Folder(o.assetsDir));
  InstallAssetLoaders(library);

  std::string error;
  std::shared_ptr<const Template> scene = o.dev.LoadScene(library, o.scene, error);
  if (!scene) {
    err << error << "\n";
    return 1;
  }

  InputScript script;
  if (!o.input.empty()) {
    std::string text;
    if (!ReadFile(o.input, text)) {
      err << "cannot read input script " << o.input << "\n";
      return 1;
    }
    std::string e = script.Parse(text);
    if (!e.empty()) {
      err << o.input << ": " << e << "\n";
      return 1;
    }
  }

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
  WorldConfig config;
  config.seed = o.seed;
  config.store = store.get();
  config.analytics = &analytics;
  config.app = &app;
  auto world = std::make_unique<World>(config);
  world->assets = &library;
  world->screen.width = o.width;
  world->screen.height = o.height;
  world->input.SetScript(std::move(script));

  if (!Instantiate(*world, *scene, nullptr, &error)) {
    err << error << "\n";
    return 1;
  }

  std::unique_ptr<Bot> bot;
  if (o.bot) bot = std::make_unique<Bot>(std::max(1, o.levels));

  std::vector<std::string> hashes;
  int played = 0;
  for (; played < o.frames && !app.quitRequested(); ++played) {
    if (bot) bot->Act(*world);
    world->Step(o.dt);
    if (o.frameHashes) hashes.push_back(Hex(HashWorld(*world)));
  }

  const uint64_t hash = HashWorld(*world);
  const FrameProfile& prof = world->profile();
  size_t objects = world->AllObjects().size();
  if (o.report == "json") {
    Json j = Json::object();
    j["scene"] = scene->name();
    j["frames"] = played;
    j["dt"] = o.dt;
    j["seed"] = o.seed;
    j["gameTime"] = world->time.time;
    j["objects"] = objects;
    j["hash"] = Hex(hash);
    if (o.frameHashes) j["frameHashes"] = hashes;
    j["quit"] = app.quitRequested();
    j["opened"] = app.opened;
    Json p = Json::object();
    for (int i = 0; i < static_cast<int>(Phase::Count); ++i) {
      double total = prof.seconds[static_cast<size_t>(i)];
      p[PhaseName(static_cast<Phase>(i))] = {
          {"totalMs", total * 1e3}, {"perFrameUs", prof.frames ? total * 1e6 / static_cast<double>(prof.frames) : 0.0}};
    }
    j["profile"] = p;
    // The game's own state, when the scene holds the game.
    Json game = GameReport::Collect(*world);
    if (game.is_object())
      for (auto it = game.begin(); it != game.end(); ++it) j[it.key()] = it.value();
    j["analyticsEvents"] = analytics.sent;
    if (bot && o.levels > 0) {
      j["levelsWon"] = bot->levelsWon();
      j["levelsLost"] = bot->levelsLost();
    }
    out << j.dump(2) << "\n";
  } else {
    out << "Hue Rush headless run: scene " << scene->name() << ", " << played << " frames at dt " << o.dt << " ("
        << std::fixed << std::setprecision(2) << world->time.time << " s of game time), seed " << o.seed << "\n"
        << "  objects: " << objects << ", world hash " << Hex(hash) << "\n"
        << (o.dev.any() ? std::string("  saved data kept in memory (development options)")
                        : "  saved data in " + saveDir.string())
        << "\n";
    if (app.quitRequested()) out << "  the game asked to quit\n";
    Json game = GameReport::Collect(*world);
    if (game.is_object()) out << "  game: " << game.dump() << "\n";
    out << "  analytics events sent: " << analytics.sent << "\n";
    if (bot) out << "  bot: " << bot->levelsWon() << " won, " << bot->levelsLost() << " lost\n";
    out << "  per-frame time:";
    for (int i = 0; i < static_cast<int>(Phase::Count); ++i) {
      double total = prof.seconds[static_cast<size_t>(i)];
      out << " " << PhaseName(static_cast<Phase>(i)) << " " << std::setprecision(1)
          << (prof.frames ? total * 1e6 / static_cast<double>(prof.frames) : 0.0) << "us";
    }
    out << "\n";
  }
  return 0;
}

}  // namespace hue
