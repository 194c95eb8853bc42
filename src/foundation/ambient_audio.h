/*
 * Declares an ambience whose settings are public fields, while the levels it returns to are taken
 * from its sources in Awake. Later changes to a source's own volume or pitch therefore don't move
 * those defaults.
 */
#pragma once
// A location's ambience: a looping bed, one-shots at random intervals with random pitch,
// volume and pan, optional start and end sounds, and linear fades in and out over
// fadeTime seconds.

#include <memory>
#include <vector>

#include "engine/audio/audio_source.h"
#include "engine/core/behaviour.h"
#include "engine/core/ref.h"
#include "engine/routines/routine.h"

class AmbientAudio : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(AmbientAudio, engine::Behaviour, "AmbientAudio")

 public:
  // Required: without it neither Awake's setup nor StartAudio does anything more.
  engine::Ref<engine::AudioSource> loopAudioSource;
  // Plays the one-shots; without it they are not started.
  engine::Ref<engine::AudioSource> soundAudioSource;
  engine::Ref<engine::AudioSource> startEndSource;
  bool playOnStart = true;
  bool randomiseStartPosition = false;
  bool fadeAudio = false;
  // In seconds; 0 or less makes the fade a jump.
  float fadeTime = 3.0f;
  // The clips are not among the declared fields below, so they have to be set separately.
  std::shared_ptr<engine::AudioClip> startSound;
  std::shared_ptr<engine::AudioClip> endSound;
  std::vector<std::shared_ptr<engine::AudioClip>> oneShotAudioClips;
  // Seconds between one-shots, drawn anew for each turn.
  float minInterval = 3.0f;
  float maxInterval = 15.0f;
  bool dontWaitForLastSound = false;
  // Percentages to either side of the default; for pan, 100 is a shift of 1.
  float percentPitchVariation = 0.0f;
  float percentVolumeVariation = 0.0f;
  float percentPanVariation = 0.0f;
  // Sets spatial blend to 0 and leaves the distances alone.
  bool force2D = false;
  bool autoMatch3DDistance = false;

  // Calling it while the bed plays doesn't restart the clip.
  void StartAudio();
  void StopAudio();

  // Still true during a fade-out.
  bool audioPlaying() const { return audioPlaying_; }
  float defaultLoopVolume() const { return defaultLoopVolume_; }

  static void DeclareFields(engine::Fields<AmbientAudio>& f) {
    f.Field("loopAudioSource", &AmbientAudio::loopAudioSource)
        .Field("soundAudioSource", &AmbientAudio::soundAudioSource)
        .Field("startEndSource", &AmbientAudio::startEndSource)
        .Field("playOnStart", &AmbientAudio::playOnStart)
        .Field("randomiseStartPosition", &AmbientAudio::randomiseStartPosition)
        .Field("fadeAudio", &AmbientAudio::fadeAudio)
        .Field("fadeTime", &AmbientAudio::fadeTime)
        .Field("minInterval", &AmbientAudio::minInterval)
        .Field("maxInterval", &AmbientAudio::maxInterval)
        .Field("dontWaitForLastSound", &AmbientAudio::dontWaitForLastSound)
        .Field("percentPitchVariation", &AmbientAudio::percentPitchVariation)
        .Field("percentVolumeVariation", &AmbientAudio::percentVolumeVariation)
        .Field("percentPanVariation", &AmbientAudio::percentPanVariation)
        .Field("force2D", &AmbientAudio::force2D)
        .Field("autoMatch3DDistance", &AmbientAudio::autoMatch3DDistance);
  }

 protected:
  void Awake() override;

 private:
  void SpatialSetup(engine::AudioSource* source);
  void PlayOneShot();
  void StopSources();
  float FadeStep(float full) const;
  engine::Routine FadeIn();
  engine::Routine FadeOut();
  engine::Routine OneShots();

  bool audioPlaying_ = false;
  float defaultLoopVolume_ = 1, defaultSoundVolume_ = 1, defaultPitch_ = 1, defaultPan_ = 0;
  // The loop source's distances, handed on to the other sources.
  float minAreaSize_ = 1, maxAreaSize_ = 500;
  // Kept so that starting and stopping can cancel each routine by itself.
  engine::RoutineHandle fadeIn_, fadeOut_, oneShots_;
};
