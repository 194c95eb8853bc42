#pragma once
// Sample-accurate streams of identical-interval sounds (automatic weapon fire): a
// ConsecutiveAudioPlayer asks its ConsecutiveAudioSource each late update to schedule
// shots ahead on the audio clock over a small ring of sub-sources, so frame-rate jitter
// does not change the rhythm.
//
// - Shot k of a rhythm starts at its start + k × interval; a shot continues the running
//   rhythm while the clock is before the last scheduled end, otherwise a new rhythm starts
//   now.
// - A sub-source is busy while it plays and the clock is before its scheduled end; a free
//   one is scheduled again at the next slot of the rhythm (cutting its old tail).
// - The extra sub-sources (and the distance equalizer of the equalized kind) exist only
//   where the game client's networking is active; on a headless game server the stream
//   uses the object's own source alone.
// - The callers fold the sound-effect volume into the options' volume.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/audio/audio_source.h"
#include "engine/core/behaviour.h"
#include "engine/core/ref.h"
#include "foundation/audio_clips.h"
#include "foundation/audio_source_pool.h"

namespace QeUtility {

class ConsecutiveAudioSource : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(ConsecutiveAudioSource, engine::Behaviour, "QeUtility.ConsecutiveAudioSource")

 public:
  struct SubAudioSource {
    engine::Ref<engine::AudioSource> audioSource;
    double scheduledStartTime = 0;  // audio clock
    double scheduledEndTime = 0;
    AudioSourcePooling::AudioSourceOptions option;  // the last applied
  };

  int32_t maxConsecutiveAudioNumbers = 4;

  // Schedules a random clip of the set on every free sub-source (successive shots of one
  // call avoid repeats); true when any was scheduled.
  bool TryScheduleAudioClip(const AudioSourcePooling::AudioClips& clips,
                            const AudioSourcePooling::AudioSourceOptions& options, uint32_t priority, double interval);
  bool TryScheduleAudioClip(const std::shared_ptr<engine::AudioClip>& clip,
                            const AudioSourcePooling::AudioSourceOptions& options, uint32_t priority, double interval);
  // Schedules one sub-source if it is free. A null clip plays nothing but keeps the rhythm.
  virtual bool TryScheduleAudioClip(double now, SubAudioSource& sub, const std::shared_ptr<engine::AudioClip>& clip,
                                    const AudioSourcePooling::AudioSourceOptions& options, uint32_t priority,
                                    double interval);
  // Cancels the shots not yet started; a shot already sounding plays to its end.
  virtual void Stop();

  double lastScheduledEndTime() const { return lastScheduledEndTime_; }
  std::vector<SubAudioSource>& subAudioSources() { return subAudioSources_; }

  static void DeclareFields(engine::Fields<ConsecutiveAudioSource>& f) {
    f.Field("maxConsecutiveAudioNumbers", &ConsecutiveAudioSource::maxConsecutiveAudioNumbers);
  }

 protected:
  void OnDisable() override;
  void Awake() override;

 private:
  static void StopSub(SubAudioSource& sub);
  bool Valid(double interval);

  double lastScheduledEndTime_ = 0;
  std::vector<SubAudioSource> subAudioSources_;
};

class DistanceEqualizedConsecutiveAudioSource : public ConsecutiveAudioSource {
  KORVANE_DECLARE_TYPE(DistanceEqualizedConsecutiveAudioSource, ConsecutiveAudioSource,
               "QeUtility.DistanceEqualizedConsecutiveAudioSource")

 public:
  float cutoffStartDistance = 1.0f;
  float distanceCutoffPower = 0.4f;
  int32_t minCutoffFrequency = 0;
  int32_t maxCutoffFrequency = 22000;

  static void DeclareFields(engine::Fields<DistanceEqualizedConsecutiveAudioSource>& f) {
    f.Field("cutoffStartDistance", &DistanceEqualizedConsecutiveAudioSource::cutoffStartDistance)
        .Field("distanceCutoffPower", &DistanceEqualizedConsecutiveAudioSource::distanceCutoffPower)
        .Field("minCutoffFrequency", &DistanceEqualizedConsecutiveAudioSource::minCutoffFrequency)
        .Field("maxCutoffFrequency", &DistanceEqualizedConsecutiveAudioSource::maxCutoffFrequency);
  }

 protected:
  void Awake() override;
};

class ConsecutiveAudioPlayer : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(ConsecutiveAudioPlayer, engine::Behaviour, "QeUtility.ConsecutiveAudioPlayer")

 public:
  engine::Ref<ConsecutiveAudioSource> audioSource;

  // Replaces the request (interval in seconds, 60 ÷ shots per minute) and starts if idle.
  // A NaN or negative interval warns and changes nothing.
  void Play(const AudioSourcePooling::AudioClips& clips, const AudioSourcePooling::AudioSourceOptions& options,
            uint32_t priority, double consecutiveInterval);
  // Stops after the next late update.
  void Stop();

  bool isPlaying() const { return isPlaying_; }
  void SetIsPlaying(bool playing);

  static void DeclareFields(engine::Fields<ConsecutiveAudioPlayer>& f) {
    f.Field("audioSource", &ConsecutiveAudioPlayer::audioSource);
  }

 protected:
  void LateUpdate() override;
  void OnDisable() override;

 private:
  AudioSourcePooling::AudioClips audioClips_;
  AudioSourcePooling::AudioSourceOptions audioSourceOptions_;
  uint32_t priority_ = 0;
  double consecutiveInterval_ = 0;
  bool isPlaying_ = false;
  bool isDirty_ = false;
};

}  // namespace QeUtility
