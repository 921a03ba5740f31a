#include "Runner.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <map>
#include <ostream>
#include <vector>

#include "game/Boot.h"
#include "game/Bot.h"
#include "game/GameReport.h"
#include "game/GameServices.h"
#include "game/GameTypes.h"
#include "platform/AssetLoaders.h"
#include "platform/anim/AnimatorController.h"
#include "platform/audio/AudioClip.h"
#include "platform/base/Json.h"
#include "platform/content/AssetLibrary.h"
#include "platform/content/EmbeddedAssets.h"
#include "platform/content/Template.h"
#include "platform/core/World.h"
#include "platform/core/WorldHash.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"
#include "platform/render/RenderTexture.h"
#include "platform/services/Analytics.h"
#include "platform/services/AppServices.h"
#include "platform/services/KeyValueStore.h"
#include "platform/services/OutputFile.h"
#include "state/GameData.h"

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
  std::vector<long> levelPeakRssKb;  // with the bot: the most memory resident while each level played
  size_t rssLevel = 0;
  int doneFrames = 0;
};

// Frames a bot that has played its levels still steps: ten seconds of game time.
constexpr int kSettleFrames = 600;

// The process's resident memory now, in KiB; 0 where it cannot be read.
long ResidentKb() {
  std::FILE* f = std::fopen("/proc/self/statm", "r");
  if (!f) return 0;
  long pages = 0, resident = 0;
  const bool read = std::fscanf(f, "%ld %ld", &pages, &resident) == 2;
  std::fclose(f);
  return read ? resident * (::sysconf(_SC_PAGESIZE) / 1024) : 0;
}

void Play(const RunOptions& o, World& world, const AppServices& app, RunRecord& run) {
  const InputScript& script = world.input.script();
  const int frames =
      o.framesFromScript && script.recordedFrames() > 0 ? static_cast<int>(script.recordedFrames()) : o.frames;
  if (o.bot) {
    const BotSkill* skill = BotSkill::Find(o.botSkill);
    run.bot = std::make_unique<Bot>(std::max(1, o.levels), skill ? *skill : BotSkill::Expert(), o.seed);
    if (!o.recordInput.empty()) run.bot->RecordInput();
  }
  for (; run.played < frames && !app.quitRequested(); ++run.played) {
    if (run.bot) {
      // A bot asked for a number of levels stops once it has played them and the last
      // end sequence has had its time.
      if (o.levels > 0 && run.bot->stage() == Bot::Stage::Done && ++run.doneFrames > kSettleFrames) break;
      run.bot->Act(world);
    }
    // A recorded session steps as it was played: its frame times, its screen.
    script.ApplyScreen(world.time.frameCount, world.screen);
    world.Step(script.FrameTime(world.time.frameCount, o.dt));
    if (o.frameHashes) run.frameHashes.push_back(Hex(HashWorld(world)));
    // Sampled four times a second of game time, and on the frame a level ends, which counts
    // for both the level that ended and the next one.
    if (run.bot && o.levels > 0) {
      const size_t level = std::min(static_cast<size_t>(run.bot->levelsPlayed()), static_cast<size_t>(o.levels - 1));
      const bool changed = level != run.rssLevel;
      if (run.played % 15 == 0 || changed || run.levelPeakRssKb.empty()) {
        const long kb = ResidentKb();
        if (run.levelPeakRssKb.size() <= level) run.levelPeakRssKb.resize(level + 1, 0);
        run.levelPeakRssKb[level] = std::max(run.levelPeakRssKb[level], kb);
        run.levelPeakRssKb[run.rssLevel] = std::max(run.levelPeakRssKb[run.rssLevel], kb);
      }
      run.rssLevel = level;
    }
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
  if (run.bot) {
    // What the last level looked like to the bot, for the balance table.
    const BotLevelStats& s = run.bot->levelStats();
    j["bot"] = {{"skill", run.bot->skill().name},   {"war", s.war},
                {"crowdAtFinish", s.crowdAtFinish}, {"guards", s.guards},
                {"warSeconds", s.warSeconds},       {"figuresLeft", s.figuresLeft}};
  }
  if (run.bot && o.levels > 0) {
    j["levelsWon"] = run.bot->levelsWon();
    j["levelsLost"] = run.bot->levelsLost();
    j["levelPeakRssKb"] = run.levelPeakRssKb;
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
  if (!run.levelPeakRssKb.empty()) {
    out << "  peak resident memory per level (KiB):";
    for (long kb : run.levelPeakRssKb) out << " " << kb;
    out << "\n";
  }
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
  // Development options play on a record in memory and send nothing out; headless runs
  // open no browser.
  ServicesOptions choice;
  choice.saveDir = o.saveDir;
  choice.dev = o.dev;
  GameServices services = GameServices::Make(choice);
  CountingAnalytics analytics(*services.analytics);
  RecordingAppServices& app = *services.notedApp;
  app.canQuit = !o.noQuit;

  BootOptions boot;
  boot.scene = o.scene;
  boot.assetsDir = o.assetsDir;
  boot.input = o.input;
  boot.seed = o.seed;
  boot.width = o.width;
  boot.height = o.height;
  boot.debugLevel = o.dev.levelTemplate;
  GameBoot game;
  Status booted = game.Load(boot, services.boot(&analytics));
  // What the window logs (a record kept aside, a second copy that cannot save) goes to stderr here too.
  if (booted) game.world().log.echo = true;
  if (booted) booted = game.Start();
  if (!booted) {
    err << booted.error().message << "\n";
    return 1;
  }

  RunRecord run;
  Play(o, game.world(), app, run);
  run.analyticsEvents = analytics.sent;
  // The run is over, as a quit is: the record reaches the disk before the report tells how saving went.
  services.store->Flush();
  if (GameData* data = GameData::Main) data->CatchUpSaves();
  if (run.bot && !o.recordInput.empty()) {
    // With the frame time and the screen it played at, so a replay needs no options for them.
    Json script = run.bot->RecordedInput();
    script["dt"] = o.dt;
    script["screen"] = {{"width", o.width}, {"height", o.height}};
    if (Status written = WriteFileAtomically(o.recordInput, script.dump(1) + "\n"); !written) {
      err << "cannot write the input script: " << written.error().message << "\n";
      return 1;
    }
  }
  if (o.report == "json")
    ReportJson(o, game, app, run, out);
  else
    ReportText(o, game, app, run, services.saveDir, out);
  return 0;
}

}  // namespace hue

namespace hue {

namespace {

// Every file of the content: the embedded table, or the files of the folder.
std::vector<std::string> ContentFiles(const std::string& assetsDir) {
  std::vector<std::string> paths;
  if (assetsDir.empty()) {
    for (const EmbeddedFile* f = EmbeddedFiles(); f->path; ++f) paths.push_back(f->path);
  } else {
    std::error_code ec;
    for (std::filesystem::recursive_directory_iterator it(assetsDir, ec), end; !ec && it != end; it.increment(ec))
      if (it->is_regular_file(ec))
        paths.push_back(std::filesystem::relative(it->path(), assetsDir, ec).generic_string());
  }
  std::sort(paths.begin(), paths.end());
  return paths;
}

}  // namespace

int CheckContent(const std::string& assetsDir, std::ostream& out, std::ostream& err) {
  RegisterGameTypes();
  AssetLibrary lib(assetsDir.empty() ? AssetSource::Embedded(EmbeddedFiles()) : AssetSource::Folder(assetsDir));
  InstallAssetLoaders(lib);
  std::map<std::string, int> loaded;
  int errors = 0;
  for (const std::string& path : ContentFiles(assetsDir)) {
    const size_t slash = path.find('/');
    const std::string kind = slash == std::string::npos ? std::string() : path.substr(0, slash);
    const bool json = path.size() > 5 && path.compare(path.size() - 5, 5, ".json") == 0;
    const std::string name = json ? path.substr(slash + 1, path.size() - slash - 6) : std::string();
    Status s;
    if (json && (kind == "scenes" || kind == "levels" || kind == "objects")) {
      Result<std::shared_ptr<const Template>> t = lib.LoadTemplate(kind + "/" + name);
      if (!t) s = t.error();
    } else if (json && kind == "meshes") {
      if (auto r = lib.Load<Mesh>(name); !r) s = r.error();
    } else if (json && kind == "materials") {
      if (auto r = lib.Load<Material>(name); !r) s = r.error();
    } else if (json && kind == "pictures") {
      if (auto r = lib.Load<RenderTexture>(name); !r) s = r.error();
    } else if (json && kind == "audio") {
      if (auto r = lib.Load<AudioClip>(name); !r) s = r.error();
    } else if (json && kind == "animation") {
      if (auto r = lib.Load<AnimatorController>(name); !r) s = r.error();
    } else {
      // Shaders and the rest: the file must at least be there to read.
      if (auto r = lib.source().Read(path); !r) s = r.error();
    }
    if (!s) {
      ++errors;
      err << s.error().message << "\n";
      continue;
    }
    ++loaded[kind.empty() ? "other" : kind];
  }
  out << "content:";
  int total = 0;
  for (const auto& [kind, n] : loaded) {
    out << " " << n << " " << kind;
    total += n;
  }
  out << "; " << total << " files loaded, " << errors << " refused\n";
  return errors ? 1 : 0;
}

}  // namespace hue
