#pragma once
// The runner as the scene lays it out, written here for the runner's tests, and a probe
// into the private steps and state that other subsystems drive.
#include <string>

#include "platform/base/Math.h"
#include "player/Player.h"

namespace hue {

// Reaches the runner's private steps and state that other subsystems drive.
struct PlayerProbe {
  static void ShowGun(Player& p, bool show) { p.ToggleShowGun(show); }
  // The state a level leaves behind: running, holding, won, riding, zoomed out, aimed.
  static void MidRun(Player& p) {
    p.HoldingMouse = true;
    p.IsPlaying = true;
    p.Winner = true;
    p.CastleLifting = true;
    p.CurrentZoom = 1.4f;
    p.ShootTarget = {2, 0, 10};
  }
  static void Aim(Player& p, Vec3 offset) { p.ShootTarget = offset; }
  static Vec3 MouseStart(const Player& p) { return p.MouseStartPos; }
  static Vec3 ShootStart(const Player& p) { return p.ShootStartPos; }
  static SceneObject* CastlePos(const Player& p) { return p.CastlePos.get(); }
  static void Win(Player& p) { p.Winner = true; }
  static void Zoom(Player& p, float zoom) { p.CurrentZoom = zoom; }
};

namespace test {

// The runner as the scene lays it out: child 0 the character with its animator and
// aiming rig, child 1 the body holding the gun (its second material is the gun's),
// the marker, the hit volumes, the aim line, both emitters, the sound and the views.
inline std::string RunnerTemplate(int volumes = 10) {
  std::string hits;
  for (int i = 0; i < volumes; ++i) {
    if (i) hits += ",";
    hits += R"({"name": "Hit)" + std::to_string(i) +
            R"(", "tag": "SprayCol", "components": [{"type": "SphereCollider", "isTrigger": true, "radius": 0.5}]})";
  }
  return R"({
    "name": "Runner", "tag": "Player",
    "components": [
      {"type": "Rigidbody", "isKinematic": true},
      {"type": "CapsuleCollider", "center": [0, 0.9, 0], "radius": 0.35, "height": 1.8},
      {"type": "Player", "SpraySound": "SpraySound", "Cam": "Cam", "OnGameCameraView": "InGameView",
       "SprayColor": [0, 0, 1, 1], "GunMaterial": "Gun", "ShootTargetBall": "Marker",
       "ShootPoint": "Body/Gun/Nozzle", "ShootColliders": "Hits", "Gun": "Body/Gun", "ShootLine": "AimLine",
       "SprayParticle": "Spray", "SprayCollisionParticle": "SprayHits", "MoveSpeed": 4.5}
    ],
    "children": [
      {"name": "Character", "components": [{"type": "Animator"}, {"type": "AimRig"}],
       "children": [{"name": "Spine"}]},
      {"name": "Body", "children": [
        {"name": "Gun", "position": [0.3, 1.2, 0.4],
         "components": [{"type": "MeshRenderer", "materials": ["Trim", "Gun"]}],
         "children": [{"name": "Nozzle", "position": [0, 0, 0.5]}]}]},
      {"name": "Marker"},
      {"name": "Hits", "children": [)" +
         hits + R"(]},
      {"name": "AimLine", "components": [{"type": "LineRenderer", "color": [1, 1, 1, 1]}]},
      {"name": "Spray", "components": [{"type": "ParticleEmitter", "playOnAwake": false, "rateOverTime": 60,
                                        "gravityModifier": 1}]},
      {"name": "SprayHits", "components": [{"type": "ParticleEmitter", "playOnAwake": false,
                                            "startColor": [0, 1, 0, 1]}]},
      {"name": "SpraySound", "components": [{"type": "AudioSource", "clip": "spray", "loop": true}]},
      {"name": "Cam", "components": [{"type": "Camera"}]},
      {"name": "InGameView", "components": [{"type": "CameraView", "Zoom": 1.7}]}
    ]
  })";
}

}  // namespace test
}  // namespace hue
