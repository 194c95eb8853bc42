#pragma once
// AudioSource: plays clips into the headless mixer (audio_mixer.h). Nothing is heard; the
// play state is computed from the audio clock (AudioSettings::dspTime) so that it can be
// asked at any moment, and every call and property write is recorded.
//
// Play state (E51):
// - Play starts the clip now from `time` (0 unless set); PlayScheduled(t) starts it at dsp
//   time t (at once for a time already past). The source reads as playing from the call
//   on, also while a scheduled start is still ahead.
// - A clip plays until length ÷ |pitch| after its start (less what `time` skipped), or
//   until Stop when it loops; pitch 0 holds it. SetScheduledEndTime(t) ends it at t.
// - PlayOneShot plays a clip over the source without touching clip or time; the source
//   reads as playing while a one-shot sounds; Stop ends those too.
// - Play on a source that is not active and enabled logs a warning and plays nothing.
//   Without a clip Play records the call and plays nothing. Disabling a source stops it.
//   Setting another clip stops a playing source.
// Values (bad input gets a warning and is ignored when NaN, clamped when out of range):
// priority 0..256 (lower is more important), volume 0..1, pitch -3..3, spatialBlend 0..1,
// panStereo -1..1, reverbZoneMix 0..1.1, dopplerLevel 0..5, spread 0..360, distances >= 0.
// Main thread only.

#include <array>
#include <limits>
#include <memory>

#include "engine/anim/animation_curve.h"
#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_mixer.h"
#include "engine/core/behaviour.h"

namespace engine {

enum class AudioRolloffMode { Logarithmic = 0, Linear = 1, Custom = 2 };
enum class AudioSourceCurveType { CustomRolloff = 0, SpatialBlend = 1, ReverbZoneMix = 2, Spread = 3 };

class AudioSource : public Behaviour {
  KORVANE_DECLARE_TYPE(AudioSource, Behaviour, "AudioSource")

 public:
  AudioSource();
  ~AudioSource() override;

  const std::shared_ptr<AudioClip>& clip() const { return clip_; }
  void SetClip(std::shared_ptr<AudioClip> clip);
  bool loop() const { return loop_; }
  void SetLoop(bool loop);
  int priority() const { return priority_; }
  void SetPriority(int priority);
  float volume() const { return volume_; }
  void SetVolume(float volume);
  float pitch() const { return pitch_; }
  void SetPitch(float pitch);
  float spatialBlend() const { return spatialBlend_; }
  void SetSpatialBlend(float blend);
  float minDistance() const { return minDistance_; }
  void SetMinDistance(float distance);
  float maxDistance() const { return maxDistance_; }
  void SetMaxDistance(float distance);
  AudioRolloffMode rolloffMode() const { return rolloffMode_; }
  void SetRolloffMode(AudioRolloffMode mode);
  float panStereo() const { return panStereo_; }
  void SetPanStereo(float pan);
  float reverbZoneMix() const { return reverbZoneMix_; }
  void SetReverbZoneMix(float mix);
  float dopplerLevel() const { return dopplerLevel_; }
  void SetDopplerLevel(float level);
  float spread() const { return spread_; }
  void SetSpread(float spread);
  const std::shared_ptr<AudioMixerGroup>& outputAudioMixerGroup() const { return group_; }
  void SetOutputAudioMixerGroup(std::shared_ptr<AudioMixerGroup> group);
  bool bypassEffects() const { return bypassEffects_; }
  void SetBypassEffects(bool bypass);
  bool bypassListenerEffects() const { return bypassListenerEffects_; }
  void SetBypassListenerEffects(bool bypass);
  bool bypassReverbZones() const { return bypassReverbZones_; }
  void SetBypassReverbZones(bool bypass);
  // Empty curves until set.
  const AnimationCurve& GetCustomCurve(AudioSourceCurveType type) const { return curves_[static_cast<int>(type)]; }
  void SetCustomCurve(AudioSourceCurveType type, AnimationCurve curve);

  // Seconds into the clip: advancing while it plays, wrapped when it loops.
  float time() const;
  void SetTime(float seconds);  // clamped to 0..clip length
  bool isPlaying() const;

  void Play();
  void PlayScheduled(double dspTime);
  void SetScheduledEndTime(double dspTime);
  void Stop();
  void PlayOneShot(std::shared_ptr<AudioClip> clip, float volumeScale = 1.0f);

  // The dsp time the current play starts at (scheduled or not), and when it ends
  // (+infinity while it loops); meaningful while playing.
  double playStartDspTime() const { return startDsp_; }
  double playEndDspTime() const;

 protected:
  void OnDisable() override;

 private:
  friend class AudioMixer;
  void CheckEnded(double dsp);
  void Record(AudioEventKind kind, const char* property = "", double value = 0, std::string_view text = {});
  bool Valid(const char* property, double value);
  double Now() const;
  void Reanchor();
  double ClipEnd() const;

  static constexpr double kNever = std::numeric_limits<double>::infinity();

  AudioMixer* mixer_ = nullptr;
  std::shared_ptr<AudioClip> clip_;
  std::shared_ptr<AudioMixerGroup> group_;
  bool loop_ = false;
  int priority_ = 128;
  float volume_ = 1.0f;
  float pitch_ = 1.0f;
  float spatialBlend_ = 0.0f;
  float minDistance_ = 1.0f;
  float maxDistance_ = 500.0f;
  AudioRolloffMode rolloffMode_ = AudioRolloffMode::Logarithmic;
  float panStereo_ = 0.0f;
  float reverbZoneMix_ = 1.0f;
  float dopplerLevel_ = 1.0f;
  float spread_ = 0.0f;
  bool bypassEffects_ = false;
  bool bypassListenerEffects_ = false;
  bool bypassReverbZones_ = false;
  std::array<AnimationCurve, 4> curves_;

  bool playing_ = false;
  float stoppedTime_ = 0.0f;  // `time` while not playing
  double startDsp_ = 0;       // when the play starts (or started)
  float startOffset_ = 0.0f;  // clip time at startDsp_
  double scheduledEnd_ = kNever;
  double oneShotEnd_ = -kNever;
};

// Marks the scene's listening point.
class AudioListener : public Behaviour {
  KORVANE_DECLARE_TYPE(AudioListener, Behaviour, "AudioListener")
};

// A low-pass filter on its object's sources: cutoffFrequency in Hz, 10..22000 (default
// 5000), lowpassResonanceQ 1..10 (default 1). Writes are recorded like a source's.
class AudioLowPassFilter : public Behaviour {
  KORVANE_DECLARE_TYPE(AudioLowPassFilter, Behaviour, "AudioLowPassFilter")

 public:
  float cutoffFrequency() const { return cutoff_; }
  void SetCutoffFrequency(float hz);
  float lowpassResonanceQ() const { return q_; }
  void SetLowpassResonanceQ(float q);

 private:
  float cutoff_ = 5000.0f;
  float q_ = 1.0f;
};

}  // namespace engine
