/*
 * Drives the flash, barrel spin and sounds of a firing gun as small state machines stepped by the
 * frame. Show and Play mostly record times and settings that Update or LateUpdate act on later, so
 * a caller can repeat Show on each shot. Setup belongs before Show, since it resolves the motor or
 * network identity that separates own from remote behaviour. Looping sounds borrow sources from a
 * shared pool, while GunSoundPlayer reuses the voices it collected in Awake.
 */
#include "combat/fire_effects.h"

#include <algorithm>

#include "character/player/player_motor.h"
#include "engine/audio/audio_mixer.h"
#include "engine/core/game_object.h"
#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/net/network_identity.h"
#include "foundation/audio_setting.h"

namespace Korvane {

// ---- muzzle flash

void MuzzleFlash::Awake() {
  // The rest pose is saved because LateUpdate may carry a detached flash away from the gun; Show
  // returns to this pose for each new flash.
  defaultLocalPosition = transform()->localPosition();
  defaultLocalRotation = transform()->localRotation();
  availableTime = -std::numeric_limits<float>::infinity();
}

void MuzzleFlash::Setup(engine::GameObject* owner) {
  FireEffect::Setup(owner);
  playerMotor_ = owner ? owner->GetComponent<PlayerMotor>() : nullptr;
  // Nested effects need the same owner, because Show passes each successful flash on to them.
  for (auto& effect : associatedFireEffects)
    if (FireEffect* e = effect.Get()) e->Setup(owner);
  auto* identity = owner ? owner->GetComponent<engine::NetworkIdentity>() : nullptr;
  if (!playerMotor_.Get() || !identity || !identity->hasAuthority()) {
    randomRotation = false;
    detach = false;
  }
}

PlayerMotor* MuzzleFlash::playerMotor() const { return playerMotor_.Get(); }

engine::Transform* MuzzleFlash::body() const {
  PlayerMotor* motor = playerMotor_.Get();
  return motor ? motor->transform() : nullptr;
}

void MuzzleFlash::Show(bool isVisible) {
  const float now = engine::Time::time();
  if (now < availableTime) return;
  // A lost roll returns before the cooldown is set. With a probability of 0.25, a roll of 0.4
  // shows nothing and the next Show may roll again at once.
  if (engine::Random::value() > triggerProbability) return;
  engine::Transform* t = transform();
  t->SetLocalPosition(defaultLocalPosition);
  t->SetLocalRotation(randomRotation ? defaultLocalRotation *
                                           engine::Quaternion::AngleAxis(engine::Random::Range(0.0f, 360.0f),
                                                                         engine::Vector3::forward)
                                     : defaultLocalRotation);
  // The world pose is read only after the local reset above; read earlier, it would still be where
  // LateUpdate held the previous flash. It is then converted to the body's frame unless
  // detachGlobal keeps it in the world's.
  if (detach) {
    detachPosition = t->position();
    detachRotation = t->rotation();
    if (engine::Transform* b = body(); b && !detachGlobal) {
      detachPosition = b->InverseTransformPoint(detachPosition);
      detachRotation = engine::Quaternion::Inverse(b->rotation()) * detachRotation;
    }
  }
  for (auto& system : paritcleSystems)
    if (engine::ParticleSystem* s = system.Get()) {
      // Stopping first lets a system still running from the previous flash start over.
      s->Stop(playParticleSystemWithChildren);
      s->Play(playParticleSystemWithChildren);
    }
  for (auto& effect : associatedFireEffects)
    if (FireEffect* e = effect.Get()) e->Show(isVisible);
  availableTime = now + cooldown;
}

void MuzzleFlash::LateUpdate() {
  // Writing the stored pose back every frame cancels the motion inherited from the gun. A pose
  // kept in the body's frame still follows the character's steps and turns.
  if (!detach || !playerMotor_.Get()) return;
  engine::Transform* b = body();
  if (detachGlobal || !b)
    transform()->SetPositionAndRotation(detachPosition, detachRotation);
  else
    transform()->SetPositionAndRotation(b->TransformPoint(detachPosition), b->rotation() * detachRotation);
}

// ---- spinning barrel

void RotationFireEffect::Setup(engine::GameObject* owner) {
  FireEffect::Setup(owner);
  currentRotationSpeed = 0;
}

// Each call only pushes the deadline out; Update does the turning.
void RotationFireEffect::Show(bool) { rotationEndTime = engine::Time::time() + duration; }

void RotationFireEffect::Update() {
  const float dt = engine::Time::deltaTime();
  // With the defaults, one lone shot accelerates for 0.6 s at 1000 to about 600 degrees per
  // second, then takes another 0.6 s to stop. Reaching the top speed of 800 needs 0.8 s of
  // continued fire. The lower bound of 0 keeps the barrel from turning backwards.
  if (engine::Time::time() < rotationEndTime)
    currentRotationSpeed = std::clamp(currentRotationSpeed + accelerationSpeed * dt, 0.0f, rotationSpeed);
  else if (currentRotationSpeed > 0)
    currentRotationSpeed = std::max(0.0f, currentRotationSpeed - decelerationSpeed * dt);
  if (currentRotationSpeed > 0)
    if (engine::Transform* t = rotationTarget.Get())
      t->Rotate(engine::Vector3::forward, currentRotationSpeed * dt, engine::Space::Self);
}

// ---- looping firing sound

void LoopSoundFireEffect::Setup(engine::GameObject* owner) {
  FireEffect::Setup(owner);
  networkIdentity_ = owner ? owner->GetComponent<engine::NetworkIdentity>() : nullptr;
}

std::uint32_t LoopSoundFireEffect::priority() const {
  engine::NetworkIdentity* id = networkIdentity_.Get();
  return id && id->hasAuthority() ? minePriority : otherPriority;
}

AudioSourcePooling::IAudioSourcePoolObject* LoopSoundFireEffect::Play(const std::shared_ptr<engine::AudioClip>& clip,
                                                                      const Options& options) {
  if (!clip) return nullptr;
  return AudioSourcePooling::AudioSourcePoolManager::PlayClip(clip, transform(), options,
                                                              Utilities::AudioSetting::soundEffectVolume(), priority());
}

void LoopSoundFireEffect::Show(bool) {
  const float now = engine::Time::time();
  // Every Show moves the end, but only the first one of a burst gets past the next line and plays
  // the attack.
  endTime = now + leastDuration;
  if (started) return;
  started = true;
  durableStarted = false;
  startTime = now;
  Play(startAudio, startAudioOptions);
  StopDurable();
}

void LoopSoundFireEffect::StopDurable() {
  AudioSourcePooling::IAudioSourcePoolObject* d = durable_;
  if (!d) return;
  // The pointer is cleared before the source is touched, so a despawn report raised by the stop
  // finds nothing left to clear.
  durable_ = nullptr;
  if (fadeOutDurable)
    d->FadeOut(durableFadeOutTime);
  else if (engine::AudioSource* source = d->audioSource())
    source->Stop();
}

void LoopSoundFireEffect::Update() {
  if (!started) return;
  const float now = engine::Time::time();
  // With the defaults, a single Show at 10.0 s plays the attack at once, the sustained part in the
  // first Update after 10.2 and the tail in the first after 10.5.
  if (!durableStarted && now > startTime + durableDelayTime) {
    StopDurable();
    durable_ = Play(durableAudio, durableAudioOptions);
    // A source the pool hands to a more important sound is no longer ours.
    if (durable_) {
      // The callback may outlive this effect, hence the reference instead of a raw this. Comparing
      // with mine keeps it from clearing durable_ when that already points to another source.
      auto* mine = durable_;
      engine::Ref<LoopSoundFireEffect> self(this);
      durable_->onDespawned().Subscribe([self, mine] {
        if (LoopSoundFireEffect* effect = self.Get(); effect && effect->durable_ == mine) effect->durable_ = nullptr;
      });
    }
    // Set even when Play returned null, so a missing clip is not tried again every frame.
    durableStarted = true;
  }
  if (now > endTime) {
    StopDurable();
    Play(endAudio, endAudioOptions);
    started = false;
  }
}

// ---- repeating gun sound

void GunSoundPlayer::Awake() {
  voices_.clear();
  engine::AudioSource* sourceTemplate = audioSourceTemplate.Get();
  if (!sourceTemplate) return;
  std::vector<engine::AudioSource*> sources;
  sourceTemplate->gameObject()->GetComponents<engine::AudioSource>(sources);
  for (engine::AudioSource* s : sources) {
    // Voices rest disabled with time 0, which LateUpdate takes as free.
    s->SetEnabled(false);
    voices_.push_back({s, 0});
  }
}

// Only stores the request; LateUpdate starts the shots. Calling it again with an unchanged rate
// while playing keeps the rhythm, and new clips or options apply from the next scheduled shot.
void GunSoundPlayer::Play(double fireRate, const AudioSourcePooling::AudioClips& clips,
                          const AudioSourcePooling::AudioSourceOptions& options) {
  fireRate_ = fireRate;
  audioClips_ = clips;
  audioSourceOptions_ = options;
  isPlaying_ = true;
}

void GunSoundPlayer::Schedule(GunSoundAudioSource& voice, double time) {
  std::shared_ptr<engine::AudioClip> clip = audioClips_.GetRandomClip();
  engine::AudioSource* s = voice.audioSource.Get();
  // An early return leaves scheduledTime as it was, so the voice still counts as free.
  if (!clip || !s) return;
  s->SetEnabled(true);
  s->SetClip(clip);
  // Scaling by the time scale makes the shots sound lower in slow motion.
  s->SetPitch(audioSourceOptions_.pitch * engine::Time::timeScale());
  s->SetSpatialBlend(audioSourceOptions_.spatialBlend);
  s->SetVolume(audioSourceOptions_.volume * Utilities::AudioSetting::soundEffectVolume());
  s->SetMaxDistance(audioSourceOptions_.maxDistance);
  s->SetOutputAudioMixerGroup(audioSourceOptions_.audioMixerGroup);
  s->PlayScheduled(time);
  voice.scheduledTime = time;
}

void GunSoundPlayer::StopVoice(GunSoundAudioSource& voice) {
  voice.scheduledTime = 0;
  engine::AudioSource* s = voice.audioSource.Get();
  if (s && s->enabled()) {
    s->Stop();
    s->SetEnabled(false);
  }
}

void GunSoundPlayer::LateUpdate() {
  const double now = engine::AudioSettings::dspTime();
  // A start or a change of rate begins a new time line, because shot times are multiples of the
  // interval counted from its start.
  if ((isPlaying_ && !wasPlaying_) || fireRate_ != lastFireRate_) {
    startShootingTime_ = now;
    currentShot_ = 0;
  }
  // A rate of 0 or less takes the stopping branch, which also keeps the division below from
  // meeting zero.
  if (isPlaying_ && fireRate_ > 0) {
    const double interval = 60.0 / fireRate_;
    // A voice that holds no shot (0) is free as well as one whose shot sounded an
    // interval ago.
    for (GunSoundAudioSource& voice : voices_)
      if (voice.scheduledTime == 0 || voice.scheduledTime < now - interval) {
        // Times derive from the start and the shot number, not from now, so frame jitter never
        // adds up. At 600 shots per minute the interval is 0.1 s: four free voices get +0, +0.1,
        // +0.2 and +0.3 s, and the first is free again after +0.1 s to take shot 4 at +0.4.
        Schedule(voice, startShootingTime_ + interval * currentShot_);
        ++currentShot_;
      }
  } else {
    for (GunSoundAudioSource& voice : voices_) {
      engine::AudioSource* s = voice.audioSource.Get();
      // Shots still waiting are cancelled and finished voices released, while a shot already
      // sounding rings out and is released in a later frame.
      if (now < voice.scheduledTime || !s || !s->isPlaying()) StopVoice(voice);
    }
  }
  // Recorded last, so the comparison at the top sees the previous frame's values.
  wasPlaying_ = isPlaying_;
  lastFireRate_ = fireRate_;
}

}  // namespace Korvane

KORVANE_DEFINE_TYPE(Korvane::FireEffect)
KORVANE_DEFINE_TYPE(Korvane::MuzzleFlash)
KORVANE_DEFINE_TYPE(Korvane::RotationFireEffect)
KORVANE_DEFINE_TYPE(Korvane::LoopSoundFireEffect)
KORVANE_DEFINE_TYPE(Korvane::GunSoundPlayer)
