/*
 * Keeps repeated shots evenly spaced by booking them ahead on the audio clock instead of starting
 * them on the frame that asks. The player holds one current request and repeats it to its source
 * from LateUpdate; the source offers it to each sub-source, and every free one takes the next
 * slot. The sub-sources share lastScheduledEndTime_, the point where the next slot begins, so
 * within one call the list order is the shot order. Awake has to fill the list first; until then
 * scheduling finds no sub-source and answers false.
 */
#include "foundation/consecutive_audio.h"

#include <cmath>
#include <string>

#include "engine/core/debug.h"
#include "engine/core/game_object.h"
#include "engine/core/time.h"
#include "engine/net/network_client.h"
#include "foundation/distance_equalizer.h"

namespace QeUtility {

void ConsecutiveAudioSource::Awake() {
  engine::AudioSource* main = GetComponent<engine::AudioSource>();
  // The count is clamped before the cast, since a negative one would turn into a huge size; the
  // extra place is for the object's own source.
  subAudioSources_.reserve(static_cast<std::size_t>(std::max(0, maxConsecutiveAudioNumbers)) + 1);
  if (!main) {
    engine::Debug::LogWarning("ConsecutiveAudioSource on '" + gameObject()->name() + "' has no audio source");
    return;
  }
  subAudioSources_.push_back({main, 0, 0, {}});
  if (!engine::NetworkClient::active()) return;  // a headless server plays no extra shots
  for (int i = 0; i < maxConsecutiveAudioNumbers; ++i) {
    engine::GameObject* child = engine::GameObject::Create("SubAudioSource", transform());
    child->transform()->SetLocalPosition(engine::Vector3(0, 0, 0));
    auto* s = child->AddComponent<engine::AudioSource>();
    // The children start from the main source's settings. Scheduling later overwrites priority,
    // volume, pitch, spatial blend and maximum distance; the rest stay as copied here.
    s->SetPriority(main->priority());
    s->SetVolume(main->volume());
    s->SetPitch(main->pitch());
    s->SetPanStereo(main->panStereo());
    s->SetSpatialBlend(main->spatialBlend());
    s->SetReverbZoneMix(main->reverbZoneMix());
    s->SetDopplerLevel(main->dopplerLevel());
    s->SetSpread(main->spread());
    s->SetMinDistance(main->minDistance());
    s->SetMaxDistance(main->maxDistance());
    s->SetRolloffMode(main->rolloffMode());
    for (auto type : {engine::AudioSourceCurveType::SpatialBlend, engine::AudioSourceCurveType::ReverbZoneMix,
                      engine::AudioSourceCurveType::Spread})
      s->SetCustomCurve(type, main->GetCustomCurve(type));
    if (main->rolloffMode() == engine::AudioRolloffMode::Custom)
      s->SetCustomCurve(engine::AudioSourceCurveType::CustomRolloff,
                        main->GetCustomCurve(engine::AudioSourceCurveType::CustomRolloff));
    s->SetBypassEffects(main->bypassEffects());
    s->SetBypassListenerEffects(main->bypassListenerEffects());
    s->SetBypassReverbZones(main->bypassReverbZones());
    subAudioSources_.push_back({s, 0, 0, {}});
  }
}

bool ConsecutiveAudioSource::Valid(double interval) {
  // NaN fails every comparison, so it needs its own test. Zero is accepted: slots then have no
  // length, and the free sub-sources of one call all start together.
  if (std::isnan(interval) || interval < 0) {
    engine::Debug::LogWarning("ConsecutiveAudioSource on '" + gameObject()->name() +
                              "': the interval must be a number of seconds >= 0; nothing scheduled");
    return false;
  }
  return true;
}

bool ConsecutiveAudioSource::TryScheduleAudioClip(double now, SubAudioSource& sub,
                                                  const std::shared_ptr<engine::AudioClip>& clip,
                                                  const AudioSourcePooling::AudioSourceOptions& options,
                                                  uint32_t priority, double interval) {
  engine::AudioSource* s = sub.audioSource.Get();
  if (!s) return false;
  // Being busy takes both conditions: a clip that ends early frees its sub-source before the slot
  // is over, and one that rings on frees it at scheduledEndTime.
  if (s->isPlaying() && now < sub.scheduledEndTime) return false;
  // With an interval of 0.1 and nothing scheduled, a call at 10.0 gives the first free sub-source
  // start 10.0 and moves the shared end to 10.1; the next gets 10.1, then 10.2, and five of them
  // leave the end at 10.5. The rhythm is continued up to one interval past that end: a call at
  // 10.55 still starts at 10.5, while one at 10.7 begins anew at 10.7.
  const double end = lastScheduledEndTime_ + interval;
  double start;
  // 0 means nothing is scheduled: near the clock's start it must not read as a rhythm.
  if (lastScheduledEndTime_ > 0 && now < end) {
    start = lastScheduledEndTime_;
    lastScheduledEndTime_ = end;
  } else {
    start = now;
    lastScheduledEndTime_ = now + interval;
  }
  // The slot is already taken here; the source and the sub-source's times keep their old values.
  if (!clip) return true;
  // StopSub disables the source, so it has to be enabled again before it can play.
  s->SetEnabled(true);
  sub.option = options;
  s->SetClip(clip);
  // Capped while still unsigned, so a value too large for int cannot turn negative in the cast;
  // 300 becomes 256.
  s->SetPriority(static_cast<int>(std::min<uint32_t>(priority, 256)));
  // The pitch follows the game's time scale but the interval does not, so slow motion lowers the
  // sound and keeps the spacing.
  s->SetPitch(options.pitch * engine::Time::timeScale());
  s->SetSpatialBlend(options.spatialBlend);
  s->SetVolume(options.volume);
  s->SetMaxDistance(options.maxDistance);
  s->SetOutputAudioMixerGroup(options.audioMixerGroup);
  s->PlayScheduled(start);
  sub.scheduledStartTime = start;
  sub.scheduledEndTime = start + interval;
  return true;
}

bool ConsecutiveAudioSource::TryScheduleAudioClip(const AudioSourcePooling::AudioClips& clips,
                                                  const AudioSourcePooling::AudioSourceOptions& options,
                                                  uint32_t priority, double interval) {
  if (!Valid(interval)) return false;
  const double now = engine::AudioSettings::dspTime();
  // A local pick state, so successive shots of this call avoid repeats while the caller's
  // set stays as it is.
  int32_t last = clips.lastClipIndex;
  // An empty set leaves the clip null, so free sub-sources still use up slots and the call can
  // answer true.
  const int n = static_cast<int>(clips.clips.size());
  bool any = false;
  static const std::shared_ptr<engine::AudioClip> kNone;
  for (SubAudioSource& sub : subAudioSources_) {
    const auto& clip = n > 0 ? clips.clips[static_cast<std::size_t>(AudioSourcePooling::AudioClips::PickIndex(n, last))]
                             : kNone;
    any |= TryScheduleAudioClip(now, sub, clip, options, priority, interval);
  }
  return any;
}

bool ConsecutiveAudioSource::TryScheduleAudioClip(const std::shared_ptr<engine::AudioClip>& clip,
                                                  const AudioSourcePooling::AudioSourceOptions& options,
                                                  uint32_t priority, double interval) {
  if (!Valid(interval)) return false;
  const double now = engine::AudioSettings::dspTime();
  bool any = false;
  // The |= does not short-circuit, so every sub-source is offered a slot even after one has
  // accepted, all judged against the same clock reading.
  for (SubAudioSource& sub : subAudioSources_) any |= TryScheduleAudioClip(now, sub, clip, options, priority, interval);
  return any;
}

// Leaves lastScheduledEndTime_ alone; both callers reset it themselves. The zeroed times keep a
// cancelled sub-source from looking like a future shot to a later Stop.
void ConsecutiveAudioSource::StopSub(SubAudioSource& sub) {
  if (engine::AudioSource* s = sub.audioSource.Get()) {
    s->Stop();
    s->SetEnabled(false);
  }
  sub.scheduledStartTime = 0;
  sub.scheduledEndTime = 0;
}

void ConsecutiveAudioSource::Stop() {
  lastScheduledEndTime_ = 0;
  const double now = engine::AudioSettings::dspTime();
  for (SubAudioSource& sub : subAudioSources_) {
    engine::AudioSource* s = sub.audioSource.Get();
    // At 10.05, with starts from 10.0 to 10.4, the first shot plays on and the other four are
    // cancelled. The second test switches off sources whose clip has already ended.
    if (sub.scheduledStartTime > now) StopSub(sub);
    else if (s && s->enabled() && !s->isPlaying()) StopSub(sub);
  }
}

// Unlike Stop, this also cuts a shot that is already sounding.
void ConsecutiveAudioSource::OnDisable() {
  lastScheduledEndTime_ = 0;
  for (SubAudioSource& sub : subAudioSources_) StopSub(sub);
}

void DistanceEqualizedConsecutiveAudioSource::Awake() {
  // Has to run first, because it fills the list that is handed to the equalizer below.
  ConsecutiveAudioSource::Awake();
  if (!engine::NetworkClient::active()) return;
  auto* equalizer = gameObject()->AddComponent<DistanceEqualizer>();
  equalizer->cutoffStartDistance = cutoffStartDistance;
  equalizer->distanceCutoffPower = distanceCutoffPower;
  equalizer->minCutoffFrequency = minCutoffFrequency;
  equalizer->maxCutoffFrequency = maxCutoffFrequency;
  for (SubAudioSource& sub : subAudioSources()) equalizer->AddAudioSource(sub.audioSource.Get());
}

void ConsecutiveAudioPlayer::SetIsPlaying(bool playing) {
  if (playing == isPlaying_) return;
  isPlaying_ = playing;
  isDirty_ = true;
}

void ConsecutiveAudioPlayer::Play(const AudioSourcePooling::AudioClips& clips,
                                  const AudioSourcePooling::AudioSourceOptions& options, uint32_t priority,
                                  double consecutiveInterval) {
  // Checked before storing: a bad interval kept in the request would make the source warn again on
  // every late update.
  if (std::isnan(consecutiveInterval) || consecutiveInterval < 0) {
    engine::Debug::LogWarning("ConsecutiveAudioPlayer on '" + gameObject()->name() +
                              "': the interval must be a number of seconds >= 0; not played");
    return;
  }
  audioClips_ = clips;
  audioSourceOptions_ = options;
  priority_ = priority;
  consecutiveInterval_ = consecutiveInterval;
  if (!isPlaying_) SetIsPlaying(true);
}

void ConsecutiveAudioPlayer::Stop() {
  if (isPlaying_) SetIsPlaying(false);
}

void ConsecutiveAudioPlayer::LateUpdate() {
  ConsecutiveAudioSource* source = audioSource.Get();
  if (isPlaying_ && source) source->TryScheduleAudioClip(audioClips_, audioSourceOptions_, priority_, consecutiveInterval_);
  // Only the state at this moment counts: Stop followed by Play before one late update leaves the
  // rhythm running, while Play followed by Stop schedules nothing and stops the source.
  if (isDirty_ && !isPlaying_ && source) source->Stop();
  isDirty_ = false;
}

void ConsecutiveAudioPlayer::OnDisable() {
  Stop();
  // Called directly so that the source is stopped now rather than at a later update.
  LateUpdate();
}

}  // namespace QeUtility

KORVANE_DEFINE_TYPE(QeUtility::ConsecutiveAudioSource)
KORVANE_DEFINE_TYPE(QeUtility::DistanceEqualizedConsecutiveAudioSource)
KORVANE_DEFINE_TYPE(QeUtility::ConsecutiveAudioPlayer)
