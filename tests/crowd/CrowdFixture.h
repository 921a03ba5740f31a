#pragma once
// A small world for crowd tests: a runner, the level controller with its saved record,
// a sound player whose clips are named after their effect, and figures made in code.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "audio/SoundPlayer.h"
#include "crowd/Ally.h"
#include "flow/GameManager.h"
#include "flow/LevelManager.h"
#include "game/GameTypes.h"
#include "painting/PaintManager.h"
#include "painting/Paintable.h"
#include "platform/anim/Animator.h"
#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSource.h"
#include "platform/content/AssetLibrary.h"
#include "platform/content/Template.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/CapsuleCollider.h"
#include "platform/render/MeshBuilder.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/RenderTexture.h"
#include "player/Player.h"
#include "state/GameData.h"
#include "support/GameLayers.h"
#include "testing/TestWorld.h"

namespace hue::test {

class CrowdFixture : public ::testing::Test {
 protected:
  CrowdFixture() {
    RegisterGameTypes();
    SceneObject& runner = w->CreateObject("Runner");
    player = runner.AddComponent<Player>();
    player->MoveSpeed = 6;
    runnerAnim = w->CreateObject("Body", &runner.transform()).AddComponent<Animator>();

    SceneObject& sounds = w->CreateObject("SoundPlayer");
    w->CreateObject("Pool", &sounds.transform());
    // Waking is held back until the clips and PoolCount are assigned, so the sound player does not
    // start up with empty fields.
    w->BeginDeferredAwake();
    sound = sounds.AddComponent<SoundPlayer>();
    auto clip = [](const char* n) { return std::make_shared<AudioClip>(n, std::vector<float>(64, 0.0f)); };
    // The three variants share one clip, so a count by name holds whichever variant is played.
    sound->Sound_Join1 = sound->Sound_Join2 = sound->Sound_Join3 = clip("join");
    sound->Sound_Death1 = sound->Sound_Death2 = sound->Sound_Death3 = clip("death");
    sound->Sound_RainbowJoin = clip("rainbow");
    sound->Sound_ObstacleComplete = clip("obstacle");
    sound->PoolCount = 8;
    w->EndDeferredAwake({&sounds});

    w->CreateObject("Settings").AddComponent<GameManager>();
    w->BeginDeferredAwake();
    SceneObject& level = w->CreateObject("Level");
    lm = level.AddComponent<LevelManager>();
    w->EndDeferredAwake({&level});
    player->SprayPower = 2;
    // The three channels differ from each other and from white, so checking a single one is enough
    // to recognise this colour.
    player->SprayColor = {0.1f, 0.8f, 0.3f, 1};
  }

  // A figure standing at `at`, made as a template copy would be, with its first frame run.
  Ally* Figure(AllyType type, Vec3 at = {}, float stamina = 2.5f, bool guard = false) {
    // Type, stamina and the guard flag must be in place before the figure wakes: a guard is listed
    // in lm->Guards right after this returns, with no frame stepped.
    w->BeginDeferredAwake();
    SceneObject& o = w->CreateObject("Figure" + std::to_string(++made_));
    o.tag = "Ally";
    o.transform().SetPosition(at);
    auto* a = o.AddComponent<Ally>();
    a->Type = type;
    a->AttackDamage = stamina;
    a->GuardingCastle = guard;
    a->Anim = o.AddComponent<Animator>();
    a->Skin = o.AddComponent<MeshRenderer>();
    w->EndDeferredAwake({&o});
    return a;
  }
  // A crowd member already in formation.
  Ally* Member(AllyType type = AllyType::Normal, Vec3 at = {}, float stamina = 2.5f) {
    Ally* a = Figure(type, at, stamina);
    // Joins directly, without the spray and fill, and needs a figure that is already awake.
    a->FollowPlayer();
    return a;
  }
  Ally* Guard(Vec3 at = {0, 0, 10}, float stamina = 2.5f) { return Figure(AllyType::Enemy, at, stamina, true); }

  // The clip names of the effects played so far, oldest first.
  std::vector<std::string> Played() const {
    std::vector<std::string> out;
    // Gives one entry per pooled source that holds a clip, so a source used again shows only its
    // latest one.
    for (Transform* t : sound->pool()->children())
      if (auto* s = t->gameObject().GetComponent<AudioSource>(); s && s->clip) out.push_back(s->clip->name());
    return out;
  }
  int CountPlayed(const std::string& name) const {
    int n = 0;
    for (const std::string& p : Played()) n += p == name;
    return n;
  }

  // A paintable road piece, 4 wide and 20 long, centred at `at` on the ground layer, with
  // the paint manager that draws on it.
  Paintable* PaintedRoad(Vec3 at = {0, 0, 10}) {
    if (!PaintManager::instance) w->CreateObject("PaintManager").AddComponent<PaintManager>();
    SceneObject& o = w->CreateObject("road");
    o.tag = "Ground";
    o.layer = GameLayers::kGrounds;
    o.transform().SetPosition(at);
    auto* r = o.AddComponent<MeshRenderer>();
    r->mesh = std::make_shared<Mesh>(MeshBuilder::Plane({4, 20}, 1, 10));
    r->materials.push_back(std::make_shared<Material>("Road"));
    o.AddComponent<BoxCollider>()->size = {4, 0.1f, 20};
    auto* p = o.AddComponent<Paintable>();
    p->Refresh();
    road_ = at;
    return p;
  }
  // The paint of the road at the ground point below `p`.
  static Color PaintAt(const Paintable& road, Vec3 p, Vec3 origin) {
    const int n = Paintable::TEXTURE_SIZE;
    const int x = static_cast<int>((p.x - origin.x + 2) / 4 * n), y = static_cast<int>((p.z - origin.z + 10) / 20 * n);
    return road.getMask()->GetPixel(x, y);
  }
  Color PaintAt(const Paintable& road, Vec3 p) const { return PaintAt(road, p, road_); }

  static std::string LastTrigger(const Ally* a) { return a->Anim ? a->Anim->lastTrigger() : ""; }
  // The -1 sets a missing record apart from a score of 0.
  int Score() const { return GameData::Main ? GameData::Main->MainScore : -1; }
  // The empty handle is tested first, so the figure is only reached while it exists; one already
  // marked for destruction also counts as gone.
  static bool Gone(const Handle<Ally>& a) { return !a || a->gameObject().destroying(); }

  TestWorld w;
  AssetLibrary lib;
  Player* player = nullptr;
  Animator* runnerAnim = nullptr;
  SoundPlayer* sound = nullptr;
  LevelManager* lm = nullptr;
  int made_ = 0;
  Vec3 road_;
};

}  // namespace hue::test
