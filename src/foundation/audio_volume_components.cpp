/*
 * Three components that set the volume of an audio source. The controller and the avoider keep an
 * unscaled trueVolume_ and write its product with the music or sound-effect setting, so a change
 * of setting never eats into the base value. The avoider also moves that base toward silence while
 * other sources are heard. The third plays a volume curve over time and does not use the settings.
 */
#include "foundation/audio_volume_components.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/debug.h"
#include "engine/core/game_object.h"
#include "engine/core/time.h"
#include "engine/math/mathf.h"

namespace Utilities {

void AudioSourceVolumeController::Awake() {
  audioSource_ = GetComponent<engine::AudioSource>();
  // Runs before registration, so the source's own volume has been captured by the time a hook can
  // call RefreshVolume.
  RefreshVolume(false);
  AudioSetting::RegisterCallbackReceiver(this);
}

void AudioSourceVolumeController::OnDestroy() { AudioSetting::UnregisterCallbackReceiver(this); }

void AudioSourceVolumeController::RefreshVolume(bool forceInit) {
  engine::AudioSource* source = audioSource_.Get();
  if (!source) return;
  // The base is read once, because afterwards the source holds the scaled result. A source at 0.8
  // with a setting of 0.5 plays at 0.4; reading that back as the base would shrink it at each
  // refresh. forceInit takes the present volume as a new base.
  if (!initialized_ || forceInit) trueVolume_ = source->volume();
  if (audioType == AudioType::SoundEffect) {
    lastSoundEffectVolume_ = AudioSetting::soundEffectVolume();
    source->SetVolume(lastSoundEffectVolume_ * trueVolume_);
  } else {
    lastMusicVolume_ = AudioSetting::musicVolume();
    source->SetVolume(lastMusicVolume_ * trueVolume_);
  }
  initialized_ = true;
}

void AudioSourceVolumeController::OnMusicVolumeChanged() {
  if (audioType == AudioType::Music) RefreshVolume(false);
}

void AudioSourceVolumeController::OnSoundEffectVolumeChanged() {
  if (audioType == AudioType::SoundEffect) RefreshVolume(false);
}

}  // namespace Utilities

namespace Korvane {

void AudioSourceAvoider::LateUpdate() {
  engine::AudioSource* source = audioSource.Get();
  if (!source) return;
  // An infinite step marks the first update, which jumps straight to the target. Later ones move
  // by at most avoidSpeed * deltaTime: speed 2 and a frame of 0.1 seconds give 0.2, so going from
  // 1 to 0 takes five frames.
  float step = std::numeric_limits<float>::infinity();
  if (!initialized_) trueVolume_ = source->volume();
  else step = avoidSpeed * engine::Time::deltaTime();
  bool audible = false;
  for (const auto& ref : audioSourcesToAvoid) {
    const engine::AudioSource* other = ref.Get();
    // A source that is playing at volume 0 does not count, so one muted by its setting silences
    // nothing.
    if (other && other->volume() > 0 && other->isPlaying() && other->clip()) {
      audible = true;
      break;
    }
  }
  const float target = audible ? 0.0f : maxVolume;
  if (std::isinf(step)) trueVolume_ = target;
  else trueVolume_ = engine::Mathf::MoveTowards(trueVolume_, target, step);
  Apply();
  initialized_ = true;
}

// Works from trueVolume_ alone, so the hooks can call it between updates without disturbing a move
// in progress.
void AudioSourceAvoider::Apply() {
  engine::AudioSource* source = audioSource.Get();
  if (!source) return;
  const float setting = audioType == AudioType::Music ? Utilities::AudioSetting::musicVolume()
                                                       : Utilities::AudioSetting::soundEffectVolume();
  source->SetVolume(trueVolume_ * setting);
}

void AudioSourceAvoider::OnMusicVolumeChanged() {
  if (audioType == AudioType::Music) Apply();
}

void AudioSourceAvoider::OnSoundEffectVolumeChanged() {
  if (audioType != AudioType::Music) Apply();
}

void AudioSourceVolumeControl::OnBeforeSerialize() { length = timeMultiplier * volumeCurve.length(); }

void AudioSourceVolumeControl::Awake() {
  audioSource_ = GetComponent<engine::AudioSource>();
  // A length that is already positive is kept; otherwise it is worked out from the curve, so a
  // curve of length 2 with a multiplier of 3 gives 6.
  if (length <= 0) OnBeforeSerialize();
}

// Each enabling starts the curve over.
void AudioSourceVolumeControl::OnEnable() { startTime_ = engine::Time::time(); }

void AudioSourceVolumeControl::Update() {
  engine::AudioSource* source = audioSource_.Get();
  if (!source) return;
  float at = 0;
  // Guards the division. With length 6, the curve is read at 0.5 after 3 seconds; a zero, negative
  // or non-finite length leaves the reading at 0 and warns once, not every frame.
  if (length > 0 && std::isfinite(length)) {
    at = (engine::Time::time() - startTime_) / length;
  } else if (!warned_) {
    warned_ = true;
    engine::Debug::LogWarning("AudioSourceVolumeControl on '" + gameObject()->name() +
                              "' has no positive length; holding the curve's start value");
  }
  // The clamp comes after the multiplier, so a curve value of 0.8 times 2 ends at 1.
  source->SetVolume(engine::Mathf::Clamp01(volumeCurve.Evaluate(at) * volumeMultiplier));
}

}  // namespace Korvane

KORVANE_DEFINE_TYPE(Utilities::AudioSourceVolumeController)
KORVANE_DEFINE_TYPE(Korvane::AudioSourceAvoider)
KORVANE_DEFINE_TYPE(Korvane::AudioSourceVolumeControl)
