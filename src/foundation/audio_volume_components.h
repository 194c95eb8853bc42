#pragma once
// Small components that drive one scene audio source's volume:
// - AudioSourceVolumeController scales its object's source by the chosen setting volume and
//   follows changes of that setting;
// - AudioSourceAvoider ducks a source to silence while any of a set of other sources is
//   audible, and back at a fixed rate;
// - AudioSourceVolumeControl shapes its object's source's volume over time with a curve.

#include <optional>
#include <vector>

#include "engine/anim/animation_curve.h"
#include "engine/audio/audio_source.h"
#include "engine/core/behaviour.h"
#include "engine/core/ref.h"
#include "foundation/audio_setting.h"

namespace Korvane {
enum class AudioType { Music = 0, SoundEffect = 1 };
}

namespace Utilities {

class AudioSourceVolumeController : public engine::Behaviour, public IOnAudioVolumeChanged {
  KORVANE_DECLARE_TYPE(AudioSourceVolumeController, engine::Behaviour, "Utilities.AudioSourceVolumeController")

 public:
  AudioType audioType = AudioType::Music;

  void OnMusicVolumeChanged() override;
  void OnSoundEffectVolumeChanged() override;
  // Re-applies the setting; takes the source's own volume again when not yet initialized
  // or when forced.
  void RefreshVolume(bool forceInit = false);

  float trueVolume() const { return trueVolume_; }

  static void DeclareFields(engine::Fields<AudioSourceVolumeController>& f) {
    f.Field("audioType", &AudioSourceVolumeController::audioType);
  }

 protected:
  void Awake() override;
  void OnDestroy() override;

 private:
  engine::Ref<engine::AudioSource> audioSource_;
  bool initialized_ = false;
  float lastMusicVolume_ = 0;
  float lastSoundEffectVolume_ = 0;
  float trueVolume_ = 1;
};

}  // namespace Utilities

namespace Korvane {

// Not registered with the settings: its late update keeps it current.
class AudioSourceAvoider : public engine::Behaviour, public Utilities::IOnAudioVolumeChanged {
  KORVANE_DECLARE_TYPE(AudioSourceAvoider, engine::Behaviour, "Korvane.AudioSourceAvoider")

 public:
  AudioType audioType = AudioType::Music;
  engine::Ref<engine::AudioSource> audioSource;
  std::vector<engine::Ref<engine::AudioSource>> audioSourcesToAvoid;
  float avoidSpeed = 1.5f;  // volume units per second
  float maxVolume = 1.0f;

  void OnMusicVolumeChanged() override;
  void OnSoundEffectVolumeChanged() override;

  static void DeclareFields(engine::Fields<AudioSourceAvoider>& f) {
    f.Field("audioType", &AudioSourceAvoider::audioType)
        .Field("audioSource", &AudioSourceAvoider::audioSource)
        .Field("audioSourcesToAvoid", &AudioSourceAvoider::audioSourcesToAvoid)
        .Field("avoidSpeed", &AudioSourceAvoider::avoidSpeed)
        .Field("maxVolume", &AudioSourceAvoider::maxVolume);
  }

 protected:
  void LateUpdate() override;

 private:
  void Apply();
  bool initialized_ = false;
  float trueVolume_ = 0;
};

// Volume = clamp01(curve((now - enabled time) / length) × volumeMultiplier), with length =
// timeMultiplier × the curve's last key time, worked out when the component is serialized
// (and at creation). A length of 0 cannot be walked: the component warns once and holds
// the curve's start value.
class AudioSourceVolumeControl : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(AudioSourceVolumeControl, engine::Behaviour, "Korvane.AudioSourceVolumeControl")

 public:
  engine::AnimationCurve volumeCurve;
  float volumeMultiplier = 1.0f;
  float timeMultiplier = 1.0f;
  float length = 0.0f;

  void OnBeforeSerialize();
  void OnAfterDeserialize() {}

  static void DeclareFields(engine::Fields<AudioSourceVolumeControl>& f) {
    f.Field("volumeMultiplier", &AudioSourceVolumeControl::volumeMultiplier)
        .Field("timeMultiplier", &AudioSourceVolumeControl::timeMultiplier)
        .Field("length", &AudioSourceVolumeControl::length);
  }

 protected:
  void Awake() override;
  void OnEnable() override;
  void Update() override;

 private:
  engine::Ref<engine::AudioSource> audioSource_;
  float startTime_ = 0;
  bool warned_ = false;
};

}  // namespace Korvane
