#pragma once
#include <cstdint>
#include <memory>

#include "audio/SoundType.h"
#include "platform/audio/AudioClip.h"
#include "platform/core/Component.h"
#include "platform/core/Reflection.h"
#include "platform/core/Statics.h"

namespace hue {

class AudioSource;
class Transform;

// Plays the game's short effects from a pool of audio sources built once at creation,
// so effects overlap without making sources mid-game. The pool container is the first
// child; its children are kept in order of use, least recently used first, and every
// play takes the first and moves it to the end. With the whole pool busy the oldest
// effect is cut off. Silent while the saved record has sound switched off.
class SoundPlayer : public Component {
 public:
  std::shared_ptr<AudioClip> Sound_Win;
  std::shared_ptr<AudioClip> Sound_Lose;
  std::shared_ptr<AudioClip> Sound_CoinCollect;
  std::shared_ptr<AudioClip> Sound_Join1, Sound_Join2, Sound_Join3;
  std::shared_ptr<AudioClip> Sound_RainbowJoin;
  std::shared_ptr<AudioClip> Sound_Death1, Sound_Death2, Sound_Death3;
  std::shared_ptr<AudioClip> Sound_Attack1, Sound_Attack2, Sound_Attack3;
  std::shared_ptr<AudioClip> Sound_Drown;
  std::shared_ptr<AudioClip> Sound_ObstacleComplete;
  int32_t PoolCount = 25;
  // Content may ask for at most this many sources: each is a scene object.
  static constexpr int32_t kMaxPoolCount = 256;

  static inline StaticHandle<SoundPlayer> Main;

  // Plays the effect through the scene's player; nothing when there is none.
  static void Play(SoundType Type);
  void PlaySound(SoundType Type);

  // Which of three variants a draw v in [0, 1] picks: 0 above 0.66, 1 above 0.33, else 2.
  static int PickVariant(float v);

  // The pool container (first child); null when the object has no child.
  Transform* pool() const;

  void Awake() override;
  void OnDestroy() override;

  static void Reflect(TypeBuilder<SoundPlayer>& t);
};

}  // namespace hue
