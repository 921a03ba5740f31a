#pragma once
#include <memory>
#include <string>

#include "platform/core/Component.h"
#include "platform/core/Reflection.h"
#include "state/GameData.h"

namespace hue {

// The settings controls: loads the saved record at start-up, flips the sound and
// vibration switches, opens the rating page and quits.
class GameManager : public Component {
 public:
  std::unique_ptr<GameData> Data;     // the record GameData::Main points at
  Handle<SceneObject> SoundToggle;    // child 0 shows "on", child 1 "off"
  Handle<SceneObject> VibrateToggle;  // children as above
  std::string RateURL;
  Handle<SceneObject> SaveNotice;  // shown while progress cannot be saved; may be absent
  // Where the game cannot quit (a page), the quit control is hidden and the rate control
  // takes the middle of their row; either may be absent.
  Handle<SceneObject> QuitButton;
  Handle<SceneObject> RateButton;

  // Makes a fresh GameData::Main from the stored record; the toggle looks (and the quit
  // control where the game cannot quit) are set the first time only.
  void Initialize();
  void ToggleSound();
  void ToggleVibrate();
  // Only http and https addresses are opened.
  void Rate();
  void Quit();
  // The moments the device's motor marks, each with a pulse of its own.
  enum class Buzz { Join, Defeat, Win, Loss };
  // One pulse through the world's haptics, only while the vibration switch is on.
  static void Vibrate(Buzz moment);
  // Keeps the save notice in step with how saving goes.
  void Update() override;

  static void Reflect(TypeBuilder<GameManager>& t);

 private:
  static void ShowSwitch(const Handle<SceneObject>& toggle, bool on);

  bool Initialized = false;
};

}  // namespace hue
