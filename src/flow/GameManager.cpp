#include "flow/GameManager.h"

#include "platform/core/World.h"
#include "platform/ui/UIRect.h"

namespace hue {

void GameManager::Reflect(TypeBuilder<GameManager>& t) {
  t.Field("SoundToggle", &GameManager::SoundToggle)
      .Field("VibrateToggle", &GameManager::VibrateToggle)
      .Field("RateURL", &GameManager::RateURL)
      .Field("SaveNotice", &GameManager::SaveNotice)
      .Field("QuitButton", &GameManager::QuitButton)
      .Field("RateButton", &GameManager::RateButton)
      .Method("ToggleSound", &GameManager::ToggleSound)
      .Method("ToggleVibrate", &GameManager::ToggleVibrate)
      .Method("Rate", &GameManager::Rate)
      .Method("Quit", &GameManager::Quit)
      .Method("Initialize", &GameManager::Initialize);
}

void GameManager::Vibrate(Buzz moment) {
  const GameData* data = GameData::Main;
  World* w = World::CurrentOrNull();
  // A static call can come when there is no record or no world, so both are tested before use.
  if (!data || !data->UseVibrate || !w) return;
  // A join is a tick felt in passing, a fall a knock, the end of a level a long pulse.
  switch (moment) {
    case Buzz::Join:
      w->haptics().Vibrate(20, 0.35f);
      break;
    case Buzz::Defeat:
      w->haptics().Vibrate(45, 0.6f);
      break;
    case Buzz::Win:
      w->haptics().Vibrate(250, 0.8f);
      break;
    case Buzz::Loss:
      w->haptics().Vibrate(400, 1.0f);
      break;
  }
}

void GameManager::ShowSwitch(const Handle<SceneObject>& toggle, bool on) {
  SceneObject* obj = toggle.get();
  if (!obj) return;
  Transform& t = obj->transform();
  if (t.childCount() > 0) t.GetChild(0)->gameObject().SetActive(on);
  if (t.childCount() > 1) t.GetChild(1)->gameObject().SetActive(!on);
}

void GameManager::Initialize() {
  // The new record becomes Main before the old one goes, so Main is never left empty.
  Data = std::make_unique<GameData>(true);
  GameData::Load();
  if (Initialized) return;
  ShowSwitch(SoundToggle, Data->UseSound);
  ShowSwitch(VibrateToggle, Data->UseVibrate);
  if (!world().app().CanQuit())
    if (SceneObject* quit = QuitButton.get()) {
      quit->SetActive(false);
      if (SceneObject* rate = RateButton.get())
        if (UIRect* r = rate->GetComponent<UIRect>()) r->SetAnchoredPosition({0, r->anchoredPosition.y});
    }
  Initialized = true;
}

void GameManager::ToggleSound() {
  GameData* data = GameData::Main;
  if (!data) return;  // nothing loaded yet
  data->UseSound = !data->UseSound;
  ShowSwitch(SoundToggle, data->UseSound);
  GameData::Save();
}

void GameManager::ToggleVibrate() {
  GameData* data = GameData::Main;
  if (!data) return;
  data->UseVibrate = !data->UseVibrate;
  ShowSwitch(VibrateToggle, data->UseVibrate);
  GameData::Save();
}

void GameManager::Update() {
  GameData* data = GameData::Main;
  if (data) data->CatchUpSaves();
  SceneObject* notice = SaveNotice.get();
  if (!notice) return;
  const bool failing = data && data->SavesFailing();
  if (notice->activeSelf() != failing) notice->SetActive(failing);
}

void GameManager::Rate() { world().app().OpenURL(RateURL); }

void GameManager::Quit() {
  // The record starts for the disk now; the program waits for it on its way out.
  world().store().Hurry();
  world().app().Quit();
}

}  // namespace hue
