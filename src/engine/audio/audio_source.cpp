/*
 * Derives play state on request from an anchor pair: the dsp time a play started (startDsp_) and
 * the clip position at that moment (startOffset_). time(), isPlaying() and the end time are
 * computed from it and the mixer's clock, so nothing is advanced per frame. Setters that change
 * rate or looping move the anchor first, so the part already played keeps its old values.
 * CheckEnded() turns a run-out into stopped state and an Ended entry. One-shots are kept apart, as
 * one latest end time.
 */
#include "engine/audio/audio_source.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/debug.h"
#include "engine/core/game_object.h"

namespace engine {

namespace {

bool Warn(const Object& at, const char* what, const char* property) {
  std::string line = "AudioSource '";
  if (auto* c = dynamic_cast<const Component*>(&at); c && c->gameObject()) line += c->gameObject()->name();
  line += "': ";
  line += what;
  if (*property) {
    line += " (";
    line += property;
    line += ")";
  }
  Debug::LogWarning(line);
  return false;
}

}  // namespace

AudioSource::AudioSource() : mixer_(&AudioMixer::current()) { mixer_->Add(this); }

AudioSource::~AudioSource() {
  if (mixer_) mixer_->Remove(this);
}

double AudioSource::Now() const { return mixer_ ? mixer_->dsp : 0.0; }

void AudioSource::Record(AudioEventKind kind, const char* property, double value, std::string_view text) {
  if (mixer_ && mixer_->recording()) mixer_->Record(this, kind, property, value, text);
}

bool AudioSource::Valid(const char* property, double value) {
  if (std::isnan(value)) return Warn(*this, "NaN ignored", property);
  return true;
}

// NaN is tested before the clamp because std::clamp only compares, and comparisons with NaN are
// false, so NaN would reach the member. Infinity is not refused; it lands on a limit. The record
// gets the stored value: SetVolume(1.5) records 1.
#define KORVANE_AUDIO_SETTER(Name, member, lo, hi, prop)      \
  void AudioSource::Name(float value) {                       \
    if (!Valid(prop, value)) return;                          \
    member = std::clamp(value, static_cast<float>(lo), static_cast<float>(hi)); \
    Record(AudioEventKind::Set, prop, member);                \
  }

KORVANE_AUDIO_SETTER(SetVolume, volume_, 0, 1, "volume")
KORVANE_AUDIO_SETTER(SetSpatialBlend, spatialBlend_, 0, 1, "spatialBlend")
KORVANE_AUDIO_SETTER(SetMinDistance, minDistance_, 0, std::numeric_limits<float>::max(), "minDistance")
KORVANE_AUDIO_SETTER(SetMaxDistance, maxDistance_, 0, std::numeric_limits<float>::max(), "maxDistance")
KORVANE_AUDIO_SETTER(SetPanStereo, panStereo_, -1, 1, "panStereo")
KORVANE_AUDIO_SETTER(SetReverbZoneMix, reverbZoneMix_, 0, 1.1f, "reverbZoneMix")
KORVANE_AUDIO_SETTER(SetDopplerLevel, dopplerLevel_, 0, 5, "dopplerLevel")
KORVANE_AUDIO_SETTER(SetSpread, spread_, 0, 360, "spread")
#undef KORVANE_AUDIO_SETTER

void AudioSource::SetPitch(float pitch) {
  if (!Valid("pitch", pitch)) return;
  // The play position so far was made at the old pitch: keep it and go on at the new one.
  if (playing_) Reanchor();
  pitch_ = std::clamp(pitch, -3.0f, 3.0f);
  Record(AudioEventKind::Set, "pitch", pitch_);
}

// Setting the clip already in use lets it play on; another clip ends the play without a Stop
// entry. A running one-shot is left alone.
void AudioSource::SetClip(std::shared_ptr<AudioClip> clip) {
  if (playing_ && clip != clip_) {
    playing_ = false;
    scheduledEnd_ = kNever;
  }
  stoppedTime_ = 0;
  clip_ = std::move(clip);
  Record(AudioEventKind::Set, "clip", 0, clip_ ? std::string_view(clip_->name) : std::string_view());
}

// A play that has gone round needs a new anchor. With a 4 s clip started at dsp 10 at pitch 1,
// turning the loop off at 19 puts the anchor at position 1, so the lap finishes at 22; the old
// anchor would give an end of 14, already past.
void AudioSource::SetLoop(bool loop) {
  if (playing_) Reanchor();
  loop_ = loop;
  Record(AudioEventKind::Set, "loop", loop);
}

void AudioSource::SetPriority(int priority) {
  priority_ = std::clamp(priority, 0, 256);
  Record(AudioEventKind::Set, "priority", priority_);
}

void AudioSource::SetRolloffMode(AudioRolloffMode mode) {
  rolloffMode_ = mode;
  Record(AudioEventKind::Set, "rolloffMode", static_cast<int>(mode));
}

void AudioSource::SetOutputAudioMixerGroup(std::shared_ptr<AudioMixerGroup> group) {
  group_ = std::move(group);
  Record(AudioEventKind::Set, "outputAudioMixerGroup", 0, group_ ? std::string_view(group_->name) : std::string_view());
}

void AudioSource::SetBypassEffects(bool bypass) {
  bypassEffects_ = bypass;
  Record(AudioEventKind::Set, "bypassEffects", bypass);
}
void AudioSource::SetBypassListenerEffects(bool bypass) {
  bypassListenerEffects_ = bypass;
  Record(AudioEventKind::Set, "bypassListenerEffects", bypass);
}
void AudioSource::SetBypassReverbZones(bool bypass) {
  bypassReverbZones_ = bypass;
  Record(AudioEventKind::Set, "bypassReverbZones", bypass);
}

// The type indexes both curves_ and kNames, so the names must stay in the enum's order. The value
// recorded is the number of keys.
void AudioSource::SetCustomCurve(AudioSourceCurveType type, AnimationCurve curve) {
  curves_[static_cast<int>(type)] = std::move(curve);
  static constexpr const char* kNames[] = {"customRolloffCurve", "spatialBlendCurve", "reverbZoneMixCurve",
                                           "spreadCurve"};
  Record(AudioEventKind::Set, kNames[static_cast<int>(type)], static_cast<double>(curves_[static_cast<int>(type)].keys().size()));
}

// The sign of the pitch is ignored. A 4 s clip started at dsp 10 from position 1 at pitch 2 has 3
// s left and ends at 10 + 3 / 2 = 11.5.
double AudioSource::ClipEnd() const {
  if (!clip_ || loop_ || pitch_ == 0.0f) return kNever;
  return startDsp_ + (clip_->length - startOffset_) / std::fabs(pitch_);
}

double AudioSource::playEndDspTime() const { return std::min(ClipEnd(), scheduledEnd_); }

// The clock is compared as well because playing_ stays true after a run-out until CheckEnded()
// clears it.
bool AudioSource::isPlaying() const {
  const double now = Now();
  return (playing_ && now < playEndDspTime()) || now < oneShotEnd_;
}

float AudioSource::time() const {
  if (!playing_) return stoppedTime_;
  const double now = Now();
  if (now <= startDsp_) return startOffset_;
  const double t = startOffset_ + (now - startDsp_) * std::fabs(pitch_);
  const double length = clip_ ? clip_->length : 0.0;
  // The length test keeps fmod from a zero divisor, which would give NaN.
  if (loop_ && length > 0) return static_cast<float>(std::fmod(t, length));
  return static_cast<float>(std::min(t, length));
}

// Must run before pitch_ or loop_ changes, since time() has to use the old values.
void AudioSource::Reanchor() {
  const double now = Now();
  if (now <= startDsp_) return;  // a scheduled start is still ahead: nothing played yet
  startOffset_ = time();
  startDsp_ = now;
}

void AudioSource::SetTime(float seconds) {
  if (!Valid("time", seconds)) return;
  const float length = clip_ ? clip_->length : 0.0f;
  const float t = std::clamp(seconds, 0.0f, length);
  if (playing_) {
    const double now = Now();
    // A start still ahead keeps its dsp time and only begins at another position.
    if (now > startDsp_) startDsp_ = now;
    startOffset_ = t;
  } else {
    stoppedTime_ = t;
  }
  Record(AudioEventKind::Set, "time", t);
}

void AudioSource::Play() {
  if (!isActiveAndEnabled()) {
    Warn(*this, "Can not play a disabled audio source", "");
    return;
  }
  // Play on a running source restarts it from 0; a stopped one begins where SetTime() left it.
  const float from = playing_ ? 0.0f : stoppedTime_;
  Record(AudioEventKind::Play, "", from, clip_ ? std::string_view(clip_->name) : std::string_view());
  if (!clip_) return;
  startOffset_ = from;
  startDsp_ = Now();
  // A scheduled end belongs to one play, so SetScheduledEndTime() has to follow the Play() or
  // PlayScheduled() it is meant for.
  scheduledEnd_ = kNever;
  playing_ = true;
}

void AudioSource::PlayScheduled(double dspTime) {
  if (!std::isfinite(dspTime)) {
    Warn(*this, "PlayScheduled needs a finite dsp time; nothing plays", "");
    return;
  }
  if (!isActiveAndEnabled()) {
    Warn(*this, "Can not play a disabled audio source", "");
    return;
  }
  Record(AudioEventKind::PlayScheduled, "", dspTime, clip_ ? std::string_view(clip_->name) : std::string_view());
  if (!clip_) return;
  startOffset_ = playing_ ? 0.0f : stoppedTime_;
  // A past time is raised to now, so no part of the clip counts as already played; the record
  // keeps the time asked for.
  startDsp_ = std::max(dspTime, Now());
  scheduledEnd_ = kNever;
  playing_ = true;
}

void AudioSource::SetScheduledEndTime(double dspTime) {
  if (std::isnan(dspTime)) {
    Warn(*this, "NaN ignored", "scheduledEndTime");
    return;
  }
  Record(AudioEventKind::ScheduledEnd, "", dspTime);
  if (playing_) scheduledEnd_ = dspTime;
}

void AudioSource::Stop() {
  Record(AudioEventKind::Stop);
  playing_ = false;
  stoppedTime_ = 0;
  scheduledEnd_ = kNever;
  oneShotEnd_ = -kNever;
}

void AudioSource::PlayOneShot(std::shared_ptr<AudioClip> clip, float volumeScale) {
  if (!clip) {
    Warn(*this, "PlayOneShot was called without a clip; nothing plays", "");
    return;
  }
  if (std::isnan(volumeScale)) {
    Warn(*this, "PlayOneShot was called with a NaN volume scale; nothing plays", "");
    return;
  }
  if (!isActiveAndEnabled()) {
    Warn(*this, "Can not play a disabled audio source", "");
    return;
  }
  Record(AudioEventKind::OneShot, "", std::clamp(volumeScale, 0.0f, 1.0f), clip->name);
  // Fixed at the pitch of this moment; a later SetPitch() does not move it. The maximum keeps the
  // last end among overlapping one-shots.
  const double end = pitch_ == 0.0f ? kNever : Now() + clip->length / std::fabs(pitch_);
  oneShotEnd_ = std::max(oneShotEnd_, end);
}

void AudioSource::OnDisable() {
  if (playing_ || oneShotEnd_ > Now()) Stop();
}

void AudioSource::CheckEnded(double dsp) {
  if (playing_) {
    const double end = playEndDspTime();
    if (dsp >= end) {
      playing_ = false;
      stoppedTime_ = 0;
      scheduledEnd_ = kNever;
      // The value is the computed end, not the time of the check: a clip that ended at 11.5 and is
      // checked at 11.52 records 11.5. One-shots expire below without an entry.
      Record(AudioEventKind::Ended, "", end);
    }
  }
  if (oneShotEnd_ != -kNever && dsp >= oneShotEnd_) oneShotEnd_ = -kNever;
}

void AudioLowPassFilter::SetCutoffFrequency(float hz) {
  if (std::isnan(hz)) {
    Warn(*this, "NaN ignored", "cutoffFrequency");
    return;
  }
  cutoff_ = std::clamp(hz, 10.0f, 22000.0f);
  AudioMixer& mixer = AudioMixer::current();
  if (mixer.recording()) mixer.Record(this, AudioEventKind::Set, "cutoffFrequency", cutoff_);
}

void AudioLowPassFilter::SetLowpassResonanceQ(float q) {
  if (std::isnan(q)) {
    Warn(*this, "NaN ignored", "lowpassResonanceQ");
    return;
  }
  q_ = std::clamp(q, 1.0f, 10.0f);
  AudioMixer& mixer = AudioMixer::current();
  if (mixer.recording()) mixer.Record(this, AudioEventKind::Set, "lowpassResonanceQ", q_);
}

}  // namespace engine

KORVANE_DEFINE_TYPE(engine::AudioSource)
KORVANE_DEFINE_TYPE(engine::AudioListener)
KORVANE_DEFINE_TYPE(engine::AudioLowPassFilter)
