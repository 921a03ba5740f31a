/*
 * Gives the flow tests a running level controller and direct pointers to the parts they check. A
 * test calls Build or BuildWith first, as the scene pointers are null until then. Build makes
 * numbered templates from JSON text and passes them to BuildWith, which creates the objects and
 * wires them into the controller by hand. Relaunch throws the world away but keeps the store, so
 * saved progress can be followed into a second start.
 */
#pragma once
// A small game scene built in code around the level controller: runner, puzzle,
// settings, menus, labels and a parent for the puzzle pieces, with level templates
// written here (not the game's content), each named after what it is.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "combiner/PipePart.h"
#include "combiner/SprayCombiner.h"
#include "flow/GameManager.h"
#include "flow/LevelManager.h"
#include "game/GameTypes.h"
#include "platform/audio/AudioSource.h"
#include "platform/content/AssetLibrary.h"
#include "platform/content/Template.h"
#include "platform/render/Camera.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "player/Player.h"
#include "state/GameData.h"
#include "testing/TestWorld.h"

namespace hue::test {

// The constructor only registers types and parses the puzzle piece. The scene waits for Build, so
// a test can put a record in the store before the controller starts.
class LevelFixture : public ::testing::Test {
 protected:
  using TemplateRef = std::shared_ptr<const Template>;

  LevelFixture() {
    // Comes first so that the component names used in the JSON templates are known.
    RegisterGameTypes();
    piece = Parse(R"({"name": "Piece", "components": [{"type": "PipePart"}],
                      "children": [{"name": "Label", "components": [{"type": "Text"}]}]})");
  }

  TemplateRef Parse(const std::string& text, const std::string& name = "") {
    Json j = Json::parse(text);
    // Without a name argument the JSON must have a "name" string, which becomes the template's
    // name and is what Built() reports.
    auto t = std::make_shared<Template>(name.empty() ? j["name"].get<std::string>() : name);
    Status parsed = t->Parse(j, lib);
    // Records a failure but does not stop: the template is returned even when parsing went wrong.
    EXPECT_TRUE(parsed) << parsed.error().message;
    return t;
  }
  // A level whose puzzle offers `slots` (JSON list) and whose road is `roadLength` long.
  TemplateRef Level(const std::string& name, const std::string& slots = R"([{"Type": "Multiply", "Value": 2}])",
                    float roadLength = 40) {
    // The slots text is pasted in as it is, so it must be a valid JSON list. The road's length
    // becomes its z scale, 40 by default.
    return Parse(R"({"name": ")" + name + R"(", "components": [{"type": "LevelInfo", "Slots": )" + slots +
                 R"(}], "children": [{"name": "Road", "tag": "Ground", "scale": [1, 1, )" + std::to_string(roadLength) +
                 R"(], "components": [{"type": "MeshRenderer"}]}]})");
  }

  void StoreRecord(const GameData& d) {
    ASSERT_TRUE(w.store.SetString(GameData::kKey, d.ToJson()));
    w.store.writes = 0;
  }
  GameData Stored() const {
    // An empty store reads as the default record, so callers need not check for the key.
    auto text = w.store.GetString(GameData::kKey);
    return text ? GameData::FromJson(*text) : GameData(false);
  }

  // The scene with `statics` static levels "S0".., a pool of `pool` levels "P0".. and
  // `colours` start colours; the controller's creation runs at the end, as at start-up.
  void Build(int statics = 2, int pool = 3, int colours = 4) {
    std::vector<Color> palette;
    // Red rises by 0.1 per entry (0.1, 0.2, 0.3, 0.4 for four colours), which keeps the colours
    // distinct and easy to tell apart in a test.
    for (int i = 0; i < colours; ++i) palette.push_back({0.1f * static_cast<float>(i + 1), 0.5f, 0.2f, 1});
    std::vector<TemplateRef> s, p;
    for (int i = 0; i < statics; ++i) s.push_back(Level("S" + std::to_string(i)));
    for (int i = 0; i < pool; ++i) p.push_back(Level("P" + std::to_string(i)));
    BuildWith(palette, s, p);
  }

  void BuildWith(std::vector<Color> palette, std::vector<TemplateRef> statics, std::vector<TemplateRef> pool,
                 TemplateRef debug = nullptr) {
    SceneObject& runner = w->CreateObject("Runner");
    SceneObject& sound = w->CreateObject("SpraySound", &runner.transform());
    spraySound = sound.AddComponent<AudioSource>();
    spraySound->playOnAwake = false;
    player = runner.AddComponent<Player>();
    player->SpraySound = spraySound;

    SceneObject& puzzleCam = w->CreateObject("PuzzleCamera");
    puzzleCam.transform().SetPosition({0, 10, 0});
    SceneObject& puzzle = w->CreateObject("SprayCombiner");
    combiner = puzzle.AddComponent<SprayCombiner>();
    combiner->Cam = puzzleCam.AddComponent<Camera>();
    settings = w->CreateObject("Settings").AddComponent<GameManager>();

    canvas = &w->CreateObject("Canvas");
    for (SceneObject** m : {&mainMenu, &inGameMenu, &winMenu, &gameOverMenu})
      *m = &w->CreateObject("Menu", &canvas->transform());
    levelLabel = w->CreateObject("LevelLabel", &canvas->transform()).AddComponent<Text>();
    coinLabel = w->CreateObject("CoinLabel", &canvas->transform()).AddComponent<Text>();
    progress = w->CreateObject("Progress", &canvas->transform()).AddComponent<Image>();
    // Neither empty nor full, so a controller that resets the bar visibly changes it.
    progress->fillAmount = 0.7f;
    slots = &w->CreateObject("MultiplierSlots");
    slots->transform().SetPosition({0, 5, 2});

    // Holds back the controller's creation step until its fields are filled. Otherwise
    // AddComponent would run it with no levels, colours or menus.
    w->BeginDeferredAwake();
    SceneObject& obj = w->CreateObject("LevelManager");
    lm = obj.AddComponent<LevelManager>();
    lm->SprayColors = std::move(palette);
    lm->StaticLevels = std::move(statics);
    lm->RepeatableLevels = std::move(pool);
    lm->DebugLevel = std::move(debug);
    lm->MainCanvas = canvas;
    lm->MainMenu = mainMenu;
    lm->InGameMenu = inGameMenu;
    lm->WinMenu = winMenu;
    lm->GameOverMenu = gameOverMenu;
    lm->LevelText = {levelLabel};
    lm->CoinText = {coinLabel};
    lm->ProgressBar = progress;
    lm->MultiplierSlots = slots;
    lm->MultiplierSlotPref = piece;
    w->EndDeferredAwake({&obj});
  }

  // A restart of the program: the same store, a new world, the scene built again.
  void Relaunch(int statics = 2, int pool = 3, int colours = 4) {
    // Every pointer into the old world is dead from here. Build sets the fixture's own again, but
    // pointers a test has kept must be fetched anew.
    w.Reset();
    Build(statics, pool, colours);
  }

  std::string Built() const { return lm->currentTemplate() ? lm->currentTemplate()->name() : "(none)"; }

  std::vector<PipePart*> Pieces() const {
    std::vector<PipePart*> out;
    Transform& t = slots->transform();
    // A destroyed piece can remain a child until its frame ends, so pieces already on their way
    // out are skipped. A child without a PipePart would give a null entry.
    for (int i = 0; i < t.childCount(); ++i)
      if (!t.GetChild(i)->gameObject().destroying())
        out.push_back(t.GetChild(i)->gameObject().GetComponent<PipePart>());
    return out;
  }

  // Members are destroyed in reverse order: the piece template goes before the library it was
  // parsed with, and both before the world.
  TestWorld w;
  AssetLibrary lib;
  TemplateRef piece;
  Player* player = nullptr;
  AudioSource* spraySound = nullptr;
  SprayCombiner* combiner = nullptr;
  GameManager* settings = nullptr;
  SceneObject* canvas = nullptr;
  SceneObject* mainMenu = nullptr;
  SceneObject* inGameMenu = nullptr;
  SceneObject* winMenu = nullptr;
  SceneObject* gameOverMenu = nullptr;
  Text* levelLabel = nullptr;
  Text* coinLabel = nullptr;
  Image* progress = nullptr;
  SceneObject* slots = nullptr;
  LevelManager* lm = nullptr;
};

}  // namespace hue::test
