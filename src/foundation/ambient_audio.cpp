/*
 * Runs the ambience as a bed on one source, with coroutines for the fades and the one-shots. Awake
 * records the sources' levels as the defaults that the later steps aim at or vary around, so it
 * has to come before StartAudio. The routines share audioPlaying_ and the sources' volumes, and
 * their handles let a start or stop cancel the work that opposes it.
 */
#include "foundation/ambient_audio.h"

#include <algorithm>

#include "engine/core/debug.h"
#include "engine/core/game_object.h"
#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/routines/routine_waits.h"

void AmbientAudio::Awake() {
  engine::AudioSource* bed = loopAudioSource.Get();
  engine::AudioSource* sound = soundAudioSource.Get();
  if (!bed) {
    engine::Debug::LogWarning("AmbientAudio on '" + gameObject()->name() + "' has no loop audio source");
    return;
  }
  // The levels are read before the fade setting mutes the sources below; read afterwards, the
  // fade-in would aim at 0.
  defaultLoopVolume_ = bed->volume();
  minAreaSize_ = bed->minDistance();
  maxAreaSize_ = bed->maxDistance();
  if (sound) {
    defaultSoundVolume_ = sound->volume();
    defaultPitch_ = sound->pitch();
    defaultPan_ = sound->panStereo();
  }
  SpatialSetup(bed);
  SpatialSetup(sound);
  SpatialSetup(startEndSource.Get());
  if (fadeAudio) {
    bed->SetVolume(0);
    if (sound) sound->SetVolume(0);
  }
  // Last, because starting relies on the defaults and on the muted volumes.
  if (playOnStart) StartAudio();
}

void AmbientAudio::SpatialSetup(engine::AudioSource* source) {
  if (!source) return;
  if (force2D) {
    source->SetSpatialBlend(0);
    return;
  }
  // autoMatch3DDistance governs the minimum distance alone; the maximum comes from the loop source
  // either way.
  if (autoMatch3DDistance) source->SetMinDistance(minAreaSize_);
  source->SetMaxDistance(maxAreaSize_);
}

// One frame's share of `full`, so sources of different loudness take the same time: full 0.8 over
// 4 seconds at 0.02 seconds a frame steps by 0.004.
float AmbientAudio::FadeStep(float full) const {
  // A fade of no time is a jump.
  return fadeTime > 0 ? full * engine::Time::deltaTime() / fadeTime : full;
}

void AmbientAudio::StartAudio() {
  engine::AudioSource* bed = loopAudioSource.Get();
  if (!bed) return;
  // Set before OneShots starts, since its loop runs only while this is true.
  audioPlaying_ = true;
  if (!bed->isPlaying()) {
    // Starts at least a second before the clip's end: a 10 second clip starts between 0 and 9, one
    // under a second at 0.
    if (randomiseStartPosition && bed->clip())
      bed->SetTime(engine::Random::Range(0.0f, std::max(0.0f, bed->clip()->length - 1.0f)));
    bed->Play();
  }
  if (fadeAudio) {
    // A start during a fade-out climbs from the volume reached so far.
    StopCoroutine(fadeOut_);
    fadeIn_ = StartCoroutine(FadeIn());
  }
  if (startSound)
    if (engine::AudioSource* s = startEndSource.Get()) s->PlayOneShot(startSound);
  if (oneShotAudioClips.empty()) {
    engine::Debug::Log("Ambient Audio - No One Sounds To Trigger.");
  } else if (soundAudioSource.Get()) {
    // Starting again replaces the running loop, so one-shots don't come twice as often.
    StopCoroutine(oneShots_);
    oneShots_ = StartCoroutine(OneShots());
  }
}

void AmbientAudio::StopSources() {
  if (engine::AudioSource* bed = loopAudioSource.Get()) bed->Stop();
  if (engine::AudioSource* sound = soundAudioSource.Get()) sound->Stop();
  audioPlaying_ = false;
}

// With fading on, the sources play on and audioPlaying() stays true until FadeOut reaches silence.
// The end sound starts at once, alongside the fade.
void AmbientAudio::StopAudio() {
  if (fadeAudio) {
    StopCoroutine(fadeIn_);  // the two fades would pull the volume both ways
    StopCoroutine(fadeOut_);
    fadeOut_ = StartCoroutine(FadeOut());
  } else {
    StopSources();
    StopAllCoroutines();
  }
  if (endSound)
    if (engine::AudioSource* s = startEndSource.Get()) s->PlayOneShot(endSound);
}

engine::Routine AmbientAudio::FadeIn() {
  for (;;) {
    engine::AudioSource* bed = loopAudioSource.Get();
    // The loop source alone decides when the fade is over.
    if (!bed || bed->volume() >= defaultLoopVolume_) co_return;
    bed->SetVolume(std::min(defaultLoopVolume_, bed->volume() + FadeStep(defaultLoopVolume_)));
    if (engine::AudioSource* sound = soundAudioSource.Get())
      sound->SetVolume(std::min(defaultSoundVolume_, sound->volume() + FadeStep(defaultSoundVolume_)));
    co_await engine::NextFrame();
  }
}

engine::Routine AmbientAudio::FadeOut() {
  for (;;) {
    engine::AudioSource* bed = loopAudioSource.Get();
    if (!bed) co_return;
    if (bed->volume() > 0) {
      bed->SetVolume(bed->volume() - FadeStep(defaultLoopVolume_));
      if (engine::AudioSource* sound = soundAudioSource.Get())
        sound->SetVolume(sound->volume() - FadeStep(defaultSoundVolume_));
    }
    // Tested after the step, so silence stops the sources in the same frame, and a bed already at
    // 0 stops on the first pass.
    if (bed->volume() <= 0) {
      StopSources();
      StopCoroutine(oneShots_);
      StopCoroutine(fadeIn_);
      co_return;
    }
    co_await engine::NextFrame();
  }
}

engine::Routine AmbientAudio::OneShots() {
  while (audioPlaying_) {
    // The wait comes first, so no one-shot sounds at the very start.
    co_await engine::WaitForSeconds(engine::Random::Range(minInterval, maxInterval));
    // Fetched again after the wait, during which the audio may have stopped or the source gone.
    engine::AudioSource* sound = soundAudioSource.Get();
    if (!audioPlaying_ || !sound) co_return;
    // A turn that finds the last sound still playing is dropped, and a new interval is drawn.
    if (dontWaitForLastSound || !sound->isPlaying()) PlayOneShot();
    co_await engine::NextFrame();
  }
}

void AmbientAudio::PlayOneShot() {
  engine::AudioSource* sound = soundAudioSource.Get();
  if (!sound || oneShotAudioClips.empty()) return;
  const auto& clip =
      oneShotAudioClips[static_cast<std::size_t>(engine::Random::Range(0, static_cast<int>(oneShotAudioClips.size())))];
  // Varied from the stored defaults, not the current values, so changes don't pile up: pitch 1
  // with 10 percent gives 0.9 to 1.1.
  const float p = defaultPitch_, v = percentPitchVariation;
  sound->SetPitch(std::clamp(engine::Random::Range(p * (100 - v) / 100, p * (100 + v) / 100), 0.0f, 3.0f));
  const float s = defaultSoundVolume_, w = percentVolumeVariation;
  sound->SetVolume(std::clamp(engine::Random::Range(s * (100 - w) / 100, s * (100 + w) / 100), 0.0f, 1.0f));
  // Pan is shifted, not multiplied, as a share of a centred 0 would be nothing: 20 percent gives
  // 0.2 to either side.
  const float pan = percentPanVariation / 100;
  sound->SetPanStereo(std::clamp(engine::Random::Range(defaultPan_ - pan, defaultPan_ + pan), -1.0f, 1.0f));
  sound->PlayOneShot(clip);
}

KORVANE_DEFINE_TYPE(AmbientAudio)
