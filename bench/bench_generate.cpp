// Building a level from the game's own level templates: the 30th build of a session
// against the first, each made by the menu's "next level" while the level before it
// still waits for the end of the frame to go. Nothing may pile up from level to level.
#include <benchmark/benchmark.h>

#define HUE_COUNT_ALLOCATIONS
#include "BenchSupport.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "camera/CameraController.h"
#include "camera/CameraView.h"
#include "combiner/SprayCombiner.h"
#include "flow/GameManager.h"
#include "flow/LevelManager.h"
#include "game/Boot.h"
#include "painting/PaintManager.h"
#include "platform/audio/AudioSource.h"
#include "platform/content/AssetLibrary.h"
#include "platform/content/Template.h"
#include "platform/core/World.h"
#include "platform/render/Camera.h"
#include "platform/services/KeyValueStore.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "platform/ui/UIRect.h"
#include "player/Player.h"
#include "state/GameData.h"

namespace {

using Clock = hue::bench::ThreadClock;
using TemplateRef = std::shared_ptr<const hue::Template>;

constexpr float kDt = 1.0f / 60.0f;
constexpr int kLevels = 30;
constexpr int kFramesBetween = 14;  // past the 0.2 s the road refresh waits

// The game's content, loaded once: every session builds from the same templates.
struct Content {
  hue::GameBoot boot;
  hue::AssetLibrary& library = boot.Content();
  std::vector<TemplateRef> statics, pool;
  TemplateRef piece;

  Content() {
    for (const char* name : {"levels/Static1", "levels/Static2", "levels/Static3"}) statics.push_back(Load(name));
    for (const char* name : {"levels/Repeat1", "levels/Repeat2", "levels/Repeat3"}) pool.push_back(Load(name));
    piece = Load("objects/MultiplierPiece");
  }
  TemplateRef Load(const char* name) {
    hue::Result<TemplateRef> t = library.LoadTemplate(name);
    if (!t) {
      std::fprintf(stderr, "bench_generate: %s\n", t.error().message.c_str());
      std::exit(1);
    }
    return *t;
  }
};

Content& TheContent() {
  static Content c;
  return c;
}

// One play session on a fresh world: the scene's objects in start-up order (paint
// manager first, the level controller last), as the game's scene sets them up.
class Session {
 public:
  Session() {
    Content& c = TheContent();
    hue::WorldConfig config;
    config.seed = 1234;
    config.store = &store_;
    world_ = std::make_unique<hue::World>(config);
    hue::World& w = *world_;
    w.assets = &c.library;
    w.screen.width = 540;
    w.screen.height = 960;

    w.CreateObject("PaintManager").AddComponent<hue::PaintManager>();

    hue::SceneObject& runner = w.CreateObject("Runner");
    runner.tag = "Player";
    auto* sound = w.CreateObject("SpraySound", &runner.transform()).AddComponent<hue::AudioSource>();
    sound->playOnAwake = false;
    auto* player = runner.AddComponent<hue::Player>();
    player->SpraySound = sound;

    hue::SceneObject& rig = w.CreateObject("CameraRig");
    auto* mainCam = w.CreateObject("MainCamera", &rig.transform()).AddComponent<hue::Camera>();
    mainCam->gameObject().tag = "MainCamera";
    std::vector<hue::CameraView*> views;
    for (const char* name : {"IdleView", "GameView", "AttackView", "WinView", "LoseView"}) {
      hue::SceneObject& v = w.CreateObject(name);
      v.transform().SetPosition({0, 8, -10});
      views.push_back(v.AddComponent<hue::CameraView>());
    }
    auto* cam = rig.AddComponent<hue::CameraController>();

    hue::SceneObject& puzzle = w.CreateObject("SprayCombiner");
    hue::SceneObject& puzzleCam = w.CreateObject("PuzzleCamera", &puzzle.transform());
    puzzleCam.transform().SetPosition({0, 10, 0});
    hue::SceneObject& puzzleCanvas = w.CreateObject("PuzzleCanvas", &puzzle.transform());
    puzzleCanvas.AddComponent<hue::Canvas>();
    std::vector<hue::Handle<hue::UIRect>> grids;
    for (int i = 0; i < 4; ++i) {
      auto* slot = w.CreateObject("Slot" + std::to_string(i), &puzzleCanvas.transform()).AddComponent<hue::UIRect>();
      slot->sizeDelta = {96, 96};
      slot->anchoredPosition = {static_cast<float>(i - 2) * 120.0f + 60.0f, -300};
      grids.emplace_back(slot);
    }
    w.CreateObject("SizeMarker", &grids[0]->transform()).AddComponent<hue::UIRect>()->sizeDelta = {96, 96};
    auto* combiner = puzzle.AddComponent<hue::SprayCombiner>();
    combiner->Cam = puzzleCam.AddComponent<hue::Camera>();
    combiner->Grids = grids;

    w.CreateObject("Settings").AddComponent<hue::GameManager>();

    hue::SceneObject& canvas = w.CreateObject("Canvas");
    canvas.AddComponent<hue::Canvas>();
    std::vector<hue::SceneObject*> menus;
    for (const char* name : {"MainMenu", "InGameMenu", "WinMenu", "GameOverMenu"})
      menus.push_back(&w.CreateObject(name, &canvas.transform()));
    auto label = [&](const char* name) {
      return hue::Handle<hue::Text>(w.CreateObject(name, &canvas.transform()).AddComponent<hue::Text>());
    };
    std::vector<hue::Handle<hue::Text>> levelText{label("LevelLabel")}, coinText{label("CoinLabel")},
        scoreText{label("ScoreLabel")}, bestText{label("BestLabel")};
    auto* progress = w.CreateObject("Progress", &canvas.transform()).AddComponent<hue::Image>();
    auto* coinIcon = w.CreateObject("CoinIcon", &canvas.transform()).AddComponent<hue::Image>();
    hue::SceneObject& slots = w.CreateObject("MultiplierSlots");
    slots.transform().SetPosition({0, 5, 2});

    w.BeginDeferredAwake();
    hue::SceneObject& obj = w.CreateObject("LevelManager");
    lm_ = obj.AddComponent<hue::LevelManager>();
    lm_->SprayColors = {
        {0.95f, 0.35f, 0.1f, 1}, {0.1f, 0.45f, 0.95f, 1}, {0.98f, 0.85f, 0.1f, 1}, {0.6f, 0.2f, 0.8f, 1}};
    lm_->StaticLevels = c.statics;
    lm_->RepeatableLevels = c.pool;
    lm_->MultiplierSlotPref = c.piece;
    lm_->MainCanvas = &canvas;
    lm_->MainMenu = menus[0];
    lm_->InGameMenu = menus[1];
    lm_->WinMenu = menus[2];
    lm_->GameOverMenu = menus[3];
    lm_->LevelText = levelText;
    lm_->CoinText = coinText;
    lm_->MainScoreText = scoreText;
    lm_->BestScoreText = bestText;
    lm_->ProgressBar = progress;
    lm_->CoinIcon = coinIcon;
    lm_->MultiplierSlots = &slots;
    lm_->Cam = cam;
    lm_->OnIdleView = views[0];
    lm_->OnGameView = views[1];
    lm_->OnAttackView = views[2];
    lm_->OnWinView = views[3];
    w.EndDeferredAwake({&obj});  // builds the saved level, as at start-up
    for (int i = 0; i < kFramesBetween; ++i) w.Step(kDt);
    // The next press of "next level" builds level 1 again, so the first timed build is
    // the first level, made the way every later one is.
    hue::GameData::Main->LevelIdx = 0;
  }

  // What a player waits for after pressing "next level": the press (the save with it),
  // the frame after it that destroys the level before, and the frames up to and past
  // the new roads' delayed paint refresh. Every build starts from a settled level.
  double Next() {
    const long a0 = hue::bench::allocations.load();
    auto t0 = Clock::now();
    lm_->Restart(true);
    for (int i = 0; i < kFramesBetween; ++i) world_->Step(kDt);
    double s = std::chrono::duration<double>(Clock::now() - t0).count();
    allocations_ = hue::bench::allocations.load() - a0;
    return s;
  }

  hue::LevelManager& controller() { return *lm_; }
  long allocations() const { return allocations_; }  // heap allocations of the last build

 private:
  hue::MemoryStore store_;
  std::unique_ptr<hue::World> world_;
  hue::LevelManager* lm_ = nullptr;
  long allocations_ = 0;
};

// One session: levels 1 to 29, then level 30 `samples` times. Each further sample puts
// the record back to what it was before the 30th build, so it is the 30th level again,
// built later still in the session: anything that grows only makes it dearer.
struct SessionTimes {
  std::vector<double> seconds;  // builds 1 to 29, then the samples of level 30
  std::vector<std::string> built;
  std::vector<long> allocations;
};

SessionTimes PlaySession(int samples) {
  Session s;
  SessionTimes t;
  auto next = [&] {
    t.seconds.push_back(s.Next());
    t.built.push_back(s.controller().currentTemplate()->name());
    t.allocations.push_back(s.allocations());
  };
  for (int level = 1; level < kLevels; ++level) next();
  const hue::GameData before = *hue::GameData::Main;
  for (int i = 0; i < samples; ++i) {
    *hue::GameData::Main = before;
    next();
  }
  return t;
}

// A session's frames cost far more than its builds (every road gets fresh paint
// textures), so the cases run few of them.
void BM_BuildFirstLevel(benchmark::State& state) {
  for (auto _ : state) {
    Session s;
    state.SetIterationTime(s.Next());
  }
}
BENCHMARK(BM_BuildFirstLevel)->UseManualTime()->Iterations(3)->Unit(benchmark::kMicrosecond);

void BM_BuildThirtiethLevel(benchmark::State& state) {
  for (auto _ : state) state.SetIterationTime(PlaySession(1).seconds.back());
}
BENCHMARK(BM_BuildThirtiethLevel)->UseManualTime()->Iterations(1)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  // The ratio: the best of several builds of level 30 against the best first build of
  // fresh sessions (each costs only its start-up and one level).
  constexpr int kSamples = 8, kShortSessions = 12;
  SessionTimes t = PlaySession(kSamples);
  double last = 1e9;
  for (size_t k = kLevels - 1; k < t.seconds.size(); ++k) last = std::min(last, t.seconds[k]);
  double first = t.seconds.front();
  for (int i = 0; i < kShortSessions; ++i) {
    Session s;
    first = std::min(first, s.Next());
  }
  // The same template early and late in the session: growth shows here whatever the
  // levels' own sizes. Several whole sessions are played and each build judged on its
  // best: a busy spell of the machine over a session's late builds is not growth.
  // Heap allocations are exact: a list or cache that grows shows as a rising count.
  struct PerTemplate {
    double early = 1e9, late = 1e9;  // best in builds 1-10, from build 21 on
    long firstAllocs = -1, lastAllocs = -1;
  };
  std::map<std::string, PerTemplate> byTemplate;
  constexpr int kSessions = 5;
  for (int session = 0; session < kSessions; ++session) {
    if (session > 0) t = PlaySession(kSamples);
    for (size_t k = 0; k < t.seconds.size(); ++k) {
      PerTemplate& p = byTemplate[t.built[k]];
      if (k < 10) p.early = std::min(p.early, t.seconds[k]);
      if (k >= 20) p.late = std::min(p.late, t.seconds[k]);
      if (session > 0) continue;
      if (p.firstAllocs < 0) p.firstAllocs = t.allocations[k];
      p.lastAllocs = t.allocations[k];
    }
  }
  for (const auto& [name, p] : byTemplate)
    if (p.early < 1e9 && p.late < 1e9)
      std::printf("%s: best of builds 1-10 %.1f us, from build 21 on %.1f us; allocations first %ld, last %ld\n",
                  name.c_str(), p.early * 1e6, p.late * 1e6, p.firstAllocs, p.lastAllocs);
  // Each template built late against itself built early: the worst of them is the
  // figure, so one template that slows down is not hidden by the others. (Level 30
  // against level 1 compares two templates of different sizes: it is shown, not judged.)
  double worst = 0;
  for (const auto& [name, p] : byTemplate)
    if (p.early < 1e9 && p.late < 1e9) {
      std::printf("RATIO bench_generate_%s %.2f goal <= 1.5\n", name.c_str(), p.late / p.early);
      worst = std::max(worst, p.late / p.early);
    }
  std::printf("level 1 (%s) %.1f us, level %d (best of %d) %.1f us\n", t.built.front().c_str(), first * 1e6, kLevels,
              kSamples, last * 1e6);
  std::printf("RATIO bench_generate %.2f goal <= 1.5\n", worst);
  return 0;
}
