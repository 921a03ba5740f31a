/*
 * Plays the game's sound effects through a fixed pool of audio sources, each on its own child of a
 * container object. A request goes to the one registered player, which takes the source at the
 * front of the pool, moves it to the back, gives it a clip for the sound type and starts it. The
 * order of the container's children is therefore the only record of whose turn is next. Awake has
 * to register the player and fill the pool before requests can be heard.
 */
#include "audio/SoundPlayer.h"

#include <string>

#include "platform/audio/AudioSource.h"
#include "platform/core/SceneObject.h"
#include "platform/core/Transform.h"
#include "platform/core/World.h"
#include "state/GameData.h"
#include "support/SingleInstance.h"

namespace hue {

void SoundPlayer::Reflect(TypeBuilder<SoundPlayer>& t) {
  t.Field("Sound_Win", &SoundPlayer::Sound_Win)
      .Field("Sound_Lose", &SoundPlayer::Sound_Lose)
      .Field("Sound_CoinCollect", &SoundPlayer::Sound_CoinCollect)
      .Field("Sound_Join1", &SoundPlayer::Sound_Join1)
      .Field("Sound_Join2", &SoundPlayer::Sound_Join2)
      .Field("Sound_Join3", &SoundPlayer::Sound_Join3)
      .Field("Sound_RainbowJoin", &SoundPlayer::Sound_RainbowJoin)
      .Field("Sound_Death1", &SoundPlayer::Sound_Death1)
      .Field("Sound_Death2", &SoundPlayer::Sound_Death2)
      .Field("Sound_Death3", &SoundPlayer::Sound_Death3)
      .Field("Sound_Attack1", &SoundPlayer::Sound_Attack1)
      .Field("Sound_Attack2", &SoundPlayer::Sound_Attack2)
      .Field("Sound_Attack3", &SoundPlayer::Sound_Attack3)
      .Field("Sound_Drown", &SoundPlayer::Sound_Drown)
      .Field("Sound_ObstacleComplete", &SoundPlayer::Sound_ObstacleComplete)
      .Field("PoolCount", &SoundPlayer::PoolCount, 0, kMaxPoolCount);
}

void SoundPlayer::Awake() {
  if (!ClaimSingle(*this, Main)) return;  // the scene keeps its first player; a second builds no pool
  // Whatever child comes first is taken as the container, by position and not by name. PlaySound
  // looks it up the same way, so another child placed ahead of it would hide the pool.
  Transform* container = pool();
  if (!container) {
    // A template without the container still gets a working pool.
    container = &world().CreateObject("Pool", &transform()).transform();
  }
  for (int32_t k = 1; k <= PoolCount; ++k) {
    SceneObject& o = world().CreateObject("Sound" + std::to_string(k), container);
    // Set up before it is attached, so it never starts by itself.
    auto source = std::make_unique<AudioSource>();
    source->playOnAwake = false;
    source->loop = false;
    o.AddComponent(std::move(source));
  }
}

void SoundPlayer::OnDestroy() { ReleaseSingle(*this, Main); }

Transform* SoundPlayer::pool() const {
  const Transform& t = transform();
  return t.childCount() > 0 ? t.GetChild(0) : nullptr;
}

// Splits the range 0 to 1 into near thirds: 0.8 gives 0, 0.5 gives 1 and 0.2 gives 2. The
// comparisons are strict, so a value on a boundary falls to the higher index.
int SoundPlayer::PickVariant(float v) {
  if (v > 0.66f) return 0;
  if (v > 0.33f) return 1;
  return 2;
}

void SoundPlayer::Play(SoundType Type) {
  if (SoundPlayer* player = Main.get()) player->PlaySound(Type);
}

void SoundPlayer::PlaySound(SoundType Type) {
  // No record loaded yet means the default setting, which is sound on.
  if (GameData::Main && !GameData::Main->UseSound) return;
  Transform* container = pool();
  if (!container || container->childCount() == 0) return;
  Transform* next = container->GetChild(0);
  // Moving the source to the back makes the pool take turns. With Sound1, Sound2 and Sound3, the
  // first call uses Sound1 and leaves the order 2, 3, 1; the fourth call returns to Sound1 without
  // checking whether it is still playing.
  next->SetSiblingIndex(container->childCount() - 1);
  AudioSource* source = next->gameObject().GetComponent<AudioSource>();
  if (!source) return;

  // Each use draws one number from the world's random generator, so Join, Death and Attack advance
  // it and the other types do not. The clips pass by reference to the player's own fields, so the
  // returned reference stays valid after the call.
  auto variant = [this](const std::shared_ptr<AudioClip>& a, const std::shared_ptr<AudioClip>& b,
                        const std::shared_ptr<AudioClip>& c) -> const std::shared_ptr<AudioClip>& {
    switch (PickVariant(world().random.Value())) {
      case 0:
        return a;
      case 1:
        return b;
      default:
        return c;
    }
  };
  switch (Type) {
    case SoundType::Win:
      source->clip = Sound_Win;
      break;
    case SoundType::Lose:
      source->clip = Sound_Lose;
      break;
    case SoundType::CoinCollect:
      source->clip = Sound_CoinCollect;
      break;
    case SoundType::Join:
      source->clip = variant(Sound_Join1, Sound_Join2, Sound_Join3);
      break;
    case SoundType::RainbowJoin:
      source->clip = Sound_RainbowJoin;
      break;
    case SoundType::Duplicate:
      break;  // the source plays again what it last had
    case SoundType::Death:
      source->clip = variant(Sound_Death1, Sound_Death2, Sound_Death3);
      break;
    case SoundType::Attack:
      source->clip = variant(Sound_Attack1, Sound_Attack2, Sound_Attack3);
      break;
    case SoundType::Drown:
      source->clip = Sound_Drown;
      break;
    case SoundType::ObstacleComplete:
      source->clip = Sound_ObstacleComplete;
      break;
  }
  source->Play();
}

}  // namespace hue
