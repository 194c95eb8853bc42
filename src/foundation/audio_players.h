#pragma once
// Sound-effect helpers over the audio source pool:
// - RandomSoundEffect: a recurring voice (a monster's moan, rage, hurt, die) that sounds
//   with a probability, at most once per cooldown, and knows whether it is still playing;
// - PlayAudio: plays a random clip of its set at its position when it starts and on every
//   later enabling, unless the player's camera is out of the set's reach;
// - AudioClipPlayer: plays a clip in 2D at its volume times the chosen setting, for scene
//   events.

#include <cstdint>
#include <memory>

#include "engine/audio/audio_clip.h"
#include "engine/core/behaviour.h"
#include "foundation/audio_clips.h"
#include "foundation/audio_volume_components.h"
#include "foundation/cooldown_timer.h"

namespace Korvane {

struct RandomSoundEffect {
  float probability = 1.0f;  // 0..1
  std::shared_ptr<CooldownTimerBase> cooldownTimer;  // none: no cooldown
  AudioSourcePooling::AudioClips audioClips;
  AudioSourcePooling::IAudioSourcePoolObject* audioSourcePoolObject = nullptr;

  RandomSoundEffect() = default;
  RandomSoundEffect(const RandomSoundEffect&) = delete;
  RandomSoundEffect& operator=(const RandomSoundEffect&) = delete;
  ~RandomSoundEffect();

  // Maybe plays a random clip (the sound-effect volume × volumeScale), and triggers the
  // cooldown whether it sounded or not; nothing while cooling down or without clips.
  void Play(engine::Vector3 position, float volumeScale, uint32_t priority);
  void FadeOut(float fadeOutTime);
  // From a play that sounded until the pool takes its source back.
  bool IsPlaying() const { return audioSourcePoolObject != nullptr; }

 private:
  void Forget();
  engine::EventToken token_;
};

class PlayAudio : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(PlayAudio, engine::Behaviour, "Korvane.PlayAudio")

 public:
  bool started = false;
  AudioSourcePooling::AudioClips audioClips;

  void Play();

  static void DeclareFields(engine::Fields<PlayAudio>& f) { f.Field("audioClips", &PlayAudio::audioClips); }

 protected:
  void Start() override;
  void OnEnable() override;
};

class AudioClipPlayer : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(AudioClipPlayer, engine::Behaviour, "Korvane.AudioClipPlayer")

 public:
  float volume = 1.0f;
  AudioType audioType = AudioType::SoundEffect;

  void PlayAudioClip(const std::shared_ptr<engine::AudioClip>& clip);

  static void DeclareFields(engine::Fields<AudioClipPlayer>& f) {
    f.Field("volume", &AudioClipPlayer::volume).Field("audioType", &AudioClipPlayer::audioType);
  }
};

}  // namespace Korvane
