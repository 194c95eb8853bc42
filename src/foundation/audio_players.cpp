/*
 * Starts sound effects scaled by the player's volume settings. RandomSoundEffect keeps the handle
 * of its latest sound together with a subscription that clears it when the pool takes the source
 * back. PlayAudio and AudioClipPlayer keep no handle, so nothing here stops or fades their sounds.
 * The setting is read once per play, so a later change does not reach a sound already started.
 */
#include "foundation/audio_players.h"

#include "engine/core/game_object.h"
#include "engine/core/random.h"
#include "foundation/audio_setting.h"
#include "foundation/player_references.h"

namespace Korvane {

// The despawn handler captures this, so it has to be unsubscribed before the object goes.
RandomSoundEffect::~RandomSoundEffect() { Forget(); }

void RandomSoundEffect::Forget() {
  if (audioSourcePoolObject && token_) audioSourcePoolObject->onDespawned().Unsubscribe(token_);
  audioSourcePoolObject = nullptr;
  token_ = {};
}

void RandomSoundEffect::Play(engine::Vector3 position, float volumeScale, uint32_t priority) {
  if ((cooldownTimer && !cooldownTimer->IsCooldownFinish(0.0f)) || audioClips.clips.empty()) return;
  if (engine::Random::Fraction() < probability) {
    // If the pool serves this request by taking over the tracked sound, the old handler runs
    // inside PlayRandom and clears both fields before the new handle is stored.
    auto* handle =
        audioClips.PlayRandom(position, Utilities::AudioSetting::soundEffectVolume() * volumeScale, priority);
    if (handle) {
      // A new sound replaces the one tracked; the old handle's source is the pool's.
      Forget();
      audioSourcePoolObject = handle;
      token_ = handle->onDespawned().Subscribe([this, handle] {
        if (audioSourcePoolObject == handle) {
          audioSourcePoolObject = nullptr;
          token_ = {};
        }
      });
    }
  }
  if (cooldownTimer) cooldownTimer->Trigger();
}

void RandomSoundEffect::FadeOut(float fadeOutTime) {
  if (audioSourcePoolObject) audioSourcePoolObject->FadeOut(fadeOutTime);
}

void PlayAudio::Start() {
  if (started) return;
  Play();
  started = true;
}

// Does nothing until Start has played once, so an enabling that comes before Start does not sound
// twice.
void PlayAudio::OnEnable() {
  if (started) Play();
}

void PlayAudio::Play() {
  const engine::Vector3 here = transform()->position();
  if (engine::Transform* camera = PlayerReferences::cameraRig()) {
    const float reach = audioClips.options.maxDistance;
    // Comparing squares avoids a root. With maxDistance 10, a camera exactly 10 away gives 100 >=
    // 100 and the sound is skipped; without a camera it plays.
    if ((camera->position() - here).sqrMagnitude() >= reach * reach) return;
  }
  audioClips.PlayRandom(here, Utilities::AudioSetting::soundEffectVolume(), 0);
}

void AudioClipPlayer::PlayAudioClip(const std::shared_ptr<engine::AudioClip>& clip) {
  const float setting = audioType == AudioType::SoundEffect ? Utilities::AudioSetting::soundEffectVolume()
                                                            : Utilities::AudioSetting::musicVolume();
  AudioSourcePooling::AudioSourcePoolManager::PlayClip2D(clip, volume * setting, 1.0f);
}

}  // namespace Korvane

KORVANE_DEFINE_TYPE(Korvane::PlayAudio)
KORVANE_DEFINE_TYPE(Korvane::AudioClipPlayer)
