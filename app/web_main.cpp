// The game in a browser, on the boot path every front end shares: the content is the
// embedded copy, the UI fonts are written by the page where the game opens them, the
// saved record comes from IndexedDB (read before the scene starts), and the page's
// animation frames drive the loop. The rate control opens its address inside the tap's
// own handler, as a browser asks. A small probe lets the browser test find what a player
// sees: the pieces, the slots and the buttons, in the page's pixels.
#include <emscripten/emscripten.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "combiner/PipePart.h"
#include "combiner/SprayCombiner.h"
#include "flow/GameManager.h"
#include "flow/LevelManager.h"
#include "frontend/web/IdbStore.h"
#include "frontend/web/WebAppServices.h"
#include "frontend/web/WebHaptics.h"
#include "frontend/web/WebLoop.h"
#include "game/Boot.h"
#include "game/GameReport.h"
#include "platform/audio/AudioClip.h"
#include "platform/audio/Mixer.h"
#include "platform/base/Json.h"
#include "platform/base/JsonCheck.h"
#include "platform/content/AssetLibrary.h"
#include "platform/core/World.h"
#include "platform/core/WorldHash.h"
#include "platform/render/Camera.h"
#include "platform/services/Analytics.h"
#include "platform/ui/Button.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/UIRect.h"
#include "player/Player.h"
#include "state/GameData.h"

namespace {

std::string Hex(uint64_t v) {
  char buf[19];
  std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(v));
  return buf;
}

struct WebGame {
  std::unique_ptr<hue::IdbStore> store;
  hue::RecordingAnalytics analytics;
  hue::WebAppServices app;
  hue::WebHaptics haptics;
  hue::GameBoot boot;
  std::unique_ptr<hue::WebLoop> loop;
  bool started = false;
  uint64_t seed = 0;
  int startWidth = 0, startHeight = 0;
  std::string probe, recording;
  hue::Handle<hue::Button> pressed;  // the button under the pointer's press
  bool firstFrameMarked = false;
  // The sounds still to be made, one a frame once the game shows.
  std::vector<std::shared_ptr<hue::AudioClip>> clips;
  size_t nextClip = 0;
};

WebGame* game = nullptr;

// clang-format off
EM_JS(double, hue_date_now, (), { return Date.now(); });

EM_JS(void, hue_page_ready, (int ok, const char* message), {
  if (Module.onGameReady) Module.onGameReady(!!ok, UTF8ToString(message));
});

EM_JS(void, hue_page_first_frame, (), {
  Module.firstFrameAt = performance.now();
  if (Module.onFirstFrame) Module.onFirstFrame();
});
// clang-format on

void Fail(const std::string& why) {
  std::fprintf(stderr, "hue_web: %s\n", why.c_str());
  hue_page_ready(0, why.c_str());
}

void Tick(void*) {
  if (!game || !game->loop) return;
  const int64_t played = game->loop->framesPlayed();
  game->loop->Frame(emscripten_get_now());
  if (game->loop->framesPlayed() > played) game->app.ForgetOpened();
  if (!game->firstFrameMarked && game->loop->framesDrawn() > 0) {
    game->firstFrameMarked = true;
    hue_page_first_frame();
  } else if (game->firstFrameMarked && game->nextClip < game->clips.size()) {
    game->clips[game->nextClip++]->samples();
  }
}

// A tap on a rate control opens its address here, in the tap's handler, with the
// button the game's own click rule picks: pressed and released over the same one.
void OnPointer(hue::Vec2 pos, bool pressed) {
  using namespace hue;
  if (!game || !game->started) return;
  Button* b = EventSystem::ButtonAt(game->boot.world(), pos);
  if (pressed) {
    game->pressed = b;
    return;
  }
  const bool same = b && game->pressed.get() == b && b->interactable;
  game->pressed = nullptr;
  if (!same) return;
  for (const UIAction& a : b->onClick)
    if (const auto* settings = dynamic_cast<const GameManager*>(a.component.get()); settings && a.method == "Rate")
      game->app.OpenNow(settings->RateURL);
}

// An object by its path under the scene's root ("Puzzle/PuzzleCanvas/NextButton").
hue::SceneObject* Find(const std::string& path) {
  if (!game || !game->started) return nullptr;
  hue::SceneObject* root = nullptr;
  for (hue::SceneObject* o : game->boot.world().AllObjects())
    if (!o->transform().parent() && !o->destroying()) {
      root = o;
      break;
    }
  if (!root) return nullptr;
  hue::Transform* t = &root->transform();
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find('/', start);
    std::string name = path.substr(start, end == std::string::npos ? std::string::npos : end - start);
    hue::Transform* next = nullptr;
    for (hue::Transform* c : t->children())
      if (c->gameObject().name == name && !c->gameObject().destroying()) next = c;
    if (!next) return nullptr;
    t = next;
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return &t->gameObject();
}

}  // namespace

// What the page shows, as JSON, in CSS pixels from the top left.
extern "C" EMSCRIPTEN_KEEPALIVE const char* hue_web_probe(const char* buttonsCsv) {
  using namespace hue;
  Json j = Json::object();
  if (!game || !game->started) return "{}";
  World& world = game->boot.world();
  const float scale = game->loop->pixelScale();
  const float h = static_cast<float>(world.screen.height);
  auto css = [&](float x, float y) { return Json::array({x / scale, (h - y) / scale}); };
  Json report = GameReport::Collect(world);
  if (report.is_object()) j["game"] = report;
  if (const GameData* data = GameData::Main) j["saved"] = Json::parse(data->ToJson(), nullptr, false);
  j["frame"] = world.time.frameCount;
  j["hash"] = Hex(HashWorld(world));
  j["framesPlayed"] = game->loop->framesPlayed();
  j["audioFramesMixed"] = Mixer::Of(world).framesMixed();
  j["framesDrawn"] = game->loop->framesDrawn();
  j["writer"] = game->store->writer();
  j["waiting"] = game->store->waiting();
  j["contextLost"] = game->loop->contextLost();
  LevelManager* level = LevelManager::Instance.get();
  SprayCombiner* puzzle = level ? level->SManager.get() : nullptr;
  Json pieces = Json::array(), slots = Json::array();
  if (puzzle && puzzle->Cam && level->MultiplierSlots) {
    for (Transform* c : level->MultiplierSlots->transform().children()) {
      const PipePart* p = c->gameObject().GetComponent<PipePart>();
      if (!p || c->gameObject().destroying()) continue;
      Vec3 s = puzzle->Cam->WorldToScreenPoint(p->transform().position());
      pieces.push_back({{"at", css(s.x, s.y)}, {"attached", p->Attached}, {"slot", p->GridPos}});
    }
    for (auto& g : puzzle->Grids)
      if (g) slots.push_back(css(g->position().x, g->position().y));
  }
  j["pieces"] = pieces;
  j["slots"] = slots;
  if (const Player* player = Player::Main) {
    const Vec3 aim = player->shootTarget();
    j["runner"] = {{"playing", player->isPlaying()}, {"holding", player->holdingMouse()}, {"aim", {aim.x, aim.z}}};
  }
  Json buttons = Json::object();
  std::string csv = buttonsCsv ? buttonsCsv : "";
  for (size_t start = 0; start < csv.size();) {
    size_t end = csv.find(',', start);
    if (end == std::string::npos) end = csv.size();
    std::string path = csv.substr(start, end - start);
    start = end + 1;
    SceneObject* o = Find(path);
    const UIRect* r = o ? o->GetComponent<UIRect>() : nullptr;
    if (!o) continue;
    Json b = {{"shown", o->activeInHierarchy()}, {"self", o->activeSelf()}};
    if (r) b["at"] = css(r->screenRect().center().x, r->screenRect().center().y);
    buttons[path] = b;
  }
  j["objects"] = buttons;
  game->probe = j.dump();
  return game->probe.c_str();
}

// The saved record's lock came to this tab (the one that saved has closed): the record
// that tab left is read anew, and this tab's progress goes on top of it, never behind.
extern "C" EMSCRIPTEN_KEEPALIVE void hue_web_took_over() {
  using namespace hue;
  if (!game || !game->started) return;
  game->store->Reload();
  GameData* data = GameData::Main;
  if (!data) return;
  Result<std::optional<std::string>> text = game->store->Read(GameData::kKey, JsonLimits::kRecordBytes);
  if (text && *text)
    if (Result<GameData> stored = GameData::Parse(**text); stored) data->KeepFurthest(*stored);
  GameData::Save();
  game->boot.world().log.Info("this tab saves the record now (level " + std::to_string(data->LevelIdx) + ")");
}

// Holds the game's time while it goes on drawing: the browser test draws one frame twice.
extern "C" EMSCRIPTEN_KEEPALIVE void hue_web_hold(int held) {
  if (game && game->loop) game->loop->SetHeld(held != 0);
}

// The play so far as an input script, with what the headless runner needs to replay it:
//   hue_headless --no-quit --input FILE --seed SEED --width W --height H --dt DT --frames FRAMES
extern "C" EMSCRIPTEN_KEEPALIVE const char* hue_web_recording() {
  if (!game || !game->started) return "{}";
  hue::Json j = game->loop->input().recording();
  const hue::World& world = game->boot.world();
  j["seed"] = game->seed;
  j["width"] = game->startWidth;
  j["height"] = game->startHeight;
  j["resized"] = world.screen.width != game->startWidth || world.screen.height != game->startHeight;
  j["canQuit"] = game->app.CanQuit();
  j["dt"] = hue::WebLoop::kFixedDt;
  j["frames"] = world.time.frameCount;
  j["hash"] = Hex(hue::HashWorld(world));
  game->recording = j.dump();
  return game->recording.c_str();
}

int main() {
  using namespace hue;
  game = new WebGame;  // lives as long as the page
  game->store = std::make_unique<IdbStore>();
  BootOptions options;
  options.seed = game->seed = static_cast<uint64_t>(hue_date_now());
  if (Status loaded = game->boot.Load(options, {game->store.get(), &game->analytics, &game->app, &game->haptics});
      !loaded) {
    Fail(loaded.error().message);
    return 1;
  }
  World& world = game->boot.world();
  world.log.echo = true;
  game->loop = std::make_unique<WebLoop>(world, &game->boot.library().source(), "#canvas");
  game->loop->input().onPointer = OnPointer;
  if (Status opened = game->loop->Open(); !opened) {
    Fail(opened.error().message);
    return 1;
  }
  // The scene's creation handlers see the canvas's real size.
  game->startWidth = world.screen.width;
  game->startHeight = world.screen.height;
  if (Status started = game->boot.Start(); !started) {
    Fail(started.error().message);
    return 1;
  }
  game->started = true;
  // The page has no thread to make the sounds on: they are synthesized one a frame from
  // the second frame on (a few milliseconds each, all made within the first quarter
  // second), not on a sound's first play in the middle of play, nor before the first
  // frame, which a phone on a slow line would wait for. A sound played before its turn is
  // made on the spot, the same.
  game->clips = game->boot.library().All<AudioClip>();
  hue_page_ready(1, "");
  emscripten_set_main_loop_arg(Tick, nullptr, 0, false);
  return 0;
}
