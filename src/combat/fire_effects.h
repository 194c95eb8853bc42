#pragma once
// What a gun shows and plays on each shot, besides its damage: fire effects that react to
// every Show (a muzzle flash, a spinning barrel, a looping firing sound), set up with the
// object of the character that fires, and GunSoundPlayer, which plays a repeating shot at a
// fixed rate scheduled ahead on the audio clock so that the rhythm does not depend on the
// frame rate.
//
// - MuzzleFlash: at most one flash per `cooldown`, each with `triggerProbability`. Only the
//   local player's own flash is rolled at random and detached (kept where it was fired, in
//   the body's frame or the world's), so a remote soldier's flash follows the gun.
// - RotationFireEffect: spins up while shots keep coming, holds its speed `duration` after
//   the last, then slows down to a stand.
// - LoopSoundFireEffect: one attack, a sustained part `durableDelayTime` later, and the tail
//   `leastDuration` after the last Show; closer Shows keep the one sound going.
// Main thread only.

#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_source.h"
#include "engine/core/behaviour.h"
#include "engine/core/ref.h"
#include "engine/math/quaternion.h"
#include "engine/math/vector3.h"
#include "engine/net/network_identity.h"
#include "engine/render/particle_system.h"
#include "foundation/audio_clips.h"

namespace Korvane {

class PlayerMotor;

class FireEffect : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(FireEffect, engine::Behaviour, "Korvane.FireEffect")

 public:
  virtual void Setup(engine::GameObject* owner) { owner_ = owner; }
  // isVisible: whether the firing character is on screen.
  virtual void Show(bool /*isVisible*/) {}
  virtual void Hide() {}
  engine::GameObject* owner() const { return owner_.Get(); }

 protected:
  engine::Ref<engine::GameObject> owner_;
};

class MuzzleFlash : public FireEffect {
  KORVANE_DECLARE_TYPE(MuzzleFlash, FireEffect, "Korvane.MuzzleFlash")

 public:
  float cooldown = 0;
  float triggerProbability = 1;
  bool randomRotation = true;
  bool detach = true;
  bool detachGlobal = false;
  bool playParticleSystemWithChildren = false;
  std::vector<engine::Ref<engine::ParticleSystem>> paritcleSystems;
  std::vector<engine::Ref<FireEffect>> associatedFireEffects;

  engine::Vector3 defaultLocalPosition{0, 0, 0};
  engine::Quaternion defaultLocalRotation = engine::Quaternion::identity;
  engine::Vector3 detachPosition{0, 0, 0};
  engine::Quaternion detachRotation = engine::Quaternion::identity;
  float availableTime = -std::numeric_limits<float>::infinity();
  PlayerMotor* playerMotor() const;

  void Setup(engine::GameObject* owner) override;
  void Show(bool isVisible) override;
  void Hide() override {}

  static void DeclareFields(engine::Fields<MuzzleFlash>& f) {
    f.Field("cooldown", &MuzzleFlash::cooldown)
        .Field("triggerProbability", &MuzzleFlash::triggerProbability)
        .Field("randomRotation", &MuzzleFlash::randomRotation)
        .Field("detach", &MuzzleFlash::detach)
        .Field("detachGlobal", &MuzzleFlash::detachGlobal)
        .Field("playParticleSystemWithChildren", &MuzzleFlash::playParticleSystemWithChildren)
        .Field("paritcleSystems", &MuzzleFlash::paritcleSystems)
        .Field("associatedFireEffects", &MuzzleFlash::associatedFireEffects);
  }

 protected:
  void Awake() override;
  void LateUpdate() override;

 private:
  engine::Transform* body() const;
  engine::Ref<PlayerMotor> playerMotor_;
};

class RotationFireEffect : public FireEffect {
  KORVANE_DECLARE_TYPE(RotationFireEffect, FireEffect, "Korvane.RotationFireEffect")

 public:
  engine::Ref<engine::Transform> rotationTarget;
  float duration = 0.6f;
  float rotationSpeed = 800;       // degrees per second, the top speed
  float accelerationSpeed = 1000;  // degrees per second squared
  float decelerationSpeed = 1000;
  float currentRotationSpeed = 0;
  float rotationEndTime = 0;

  void Setup(engine::GameObject* owner) override;
  void Show(bool isVisible) override;
  void Hide() override {}

  static void DeclareFields(engine::Fields<RotationFireEffect>& f) {
    f.Field("rotationTarget", &RotationFireEffect::rotationTarget)
        .Field("duration", &RotationFireEffect::duration)
        .Field("rotationSpeed", &RotationFireEffect::rotationSpeed)
        .Field("accelerationSpeed", &RotationFireEffect::accelerationSpeed)
        .Field("decelerationSpeed", &RotationFireEffect::decelerationSpeed);
  }

 protected:
  void Update() override;
};

class LoopSoundFireEffect : public FireEffect {
  KORVANE_DECLARE_TYPE(LoopSoundFireEffect, FireEffect, "Korvane.LoopSoundFireEffect")

 public:
  using Options = AudioSourcePooling::AudioSourceOptions;
  std::uint32_t minePriority = 0;
  std::uint32_t otherPriority = 50;
  std::shared_ptr<engine::AudioClip> startAudio;
  Options startAudioOptions;
  std::shared_ptr<engine::AudioClip> durableAudio;
  Options durableAudioOptions;
  std::shared_ptr<engine::AudioClip> endAudio;
  Options endAudioOptions;
  bool fadeOutDurable = false;
  float durableFadeOutTime = 0.1f;
  float durableDelayTime = 0.2f;
  float leastDuration = 0.5f;

  bool started = false;
  bool durableStarted = false;
  float startTime = 0;
  float endTime = 0;

  // minePriority when this process has authority over the owner, else otherPriority.
  std::uint32_t priority() const;
  AudioSourcePooling::IAudioSourcePoolObject* durable() const { return durable_; }

  void Setup(engine::GameObject* owner) override;
  void Show(bool isVisible) override;
  void Hide() override {}

  static void DeclareFields(engine::Fields<LoopSoundFireEffect>& f) {
    f.Field("minePriority", &LoopSoundFireEffect::minePriority)
        .Field("otherPriority", &LoopSoundFireEffect::otherPriority)
        .Field("startAudioOptions", &LoopSoundFireEffect::startAudioOptions)
        .Field("durableAudioOptions", &LoopSoundFireEffect::durableAudioOptions)
        .Field("endAudioOptions", &LoopSoundFireEffect::endAudioOptions)
        .Field("fadeOutDurable", &LoopSoundFireEffect::fadeOutDurable)
        .Field("durableFadeOutTime", &LoopSoundFireEffect::durableFadeOutTime)
        .Field("durableDelayTime", &LoopSoundFireEffect::durableDelayTime)
        .Field("leastDuration", &LoopSoundFireEffect::leastDuration);
  }

 protected:
  void Update() override;
  void OnDestroy() override { StopDurable(); }

 private:
  AudioSourcePooling::IAudioSourcePoolObject* Play(const std::shared_ptr<engine::AudioClip>& clip,
                                                   const Options& options);
  void StopDurable();
  engine::Ref<engine::NetworkIdentity> networkIdentity_;
  AudioSourcePooling::IAudioSourcePoolObject* durable_ = nullptr;
};

class GunSoundPlayer : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(GunSoundPlayer, engine::Behaviour, "Korvane.GunSoundPlayer")

 public:
  struct GunSoundAudioSource {
    engine::Ref<engine::AudioSource> audioSource;
    double scheduledTime = 0;  // audio clock; 0 when nothing is scheduled
  };

  // Its object's audio sources become the voices (read when the player is created).
  engine::Ref<engine::AudioSource> audioSourceTemplate;
  std::int32_t loopElementCount = 4;

  void Play(double fireRate, const AudioSourcePooling::AudioClips& clips,
            const AudioSourcePooling::AudioSourceOptions& options);
  void Stop() { isPlaying_ = false; }
  bool isPlaying() const { return isPlaying_; }
  double fireRate() const { return fireRate_; }
  double startShootingTime() const { return startShootingTime_; }
  std::int32_t currentShot() const { return currentShot_; }
  const std::vector<GunSoundAudioSource>& gunSoundAudioSources() const { return voices_; }

  static void DeclareFields(engine::Fields<GunSoundPlayer>& f) {
    f.Field("audioSourceTemplate", &GunSoundPlayer::audioSourceTemplate)
        .Field("loopElementCount", &GunSoundPlayer::loopElementCount);
  }

 protected:
  void Awake() override;
  void LateUpdate() override;

 private:
  void Schedule(GunSoundAudioSource& voice, double time);
  static void StopVoice(GunSoundAudioSource& voice);

  std::vector<GunSoundAudioSource> voices_;
  AudioSourcePooling::AudioClips audioClips_;
  AudioSourcePooling::AudioSourceOptions audioSourceOptions_;
  double fireRate_ = 0;  // shots per minute
  double startShootingTime_ = 0;
  std::int32_t currentShot_ = 0;
  bool isPlaying_ = false;
  bool wasPlaying_ = false;
  double lastFireRate_ = 0;
};

}  // namespace Korvane
