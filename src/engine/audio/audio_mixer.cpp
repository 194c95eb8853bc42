/*
 * Keeps an audio clock, the registered sources and a log of audio events, driven by two frame
 * callbacks. The Input phase moves the clock by the unscaled frame time, and the Render phase has
 * the sources check against it whether they have ended. Sources are held as plain pointers, so
 * each must be removed before it is destroyed.
 */
#include "engine/audio/audio_mixer.h"

#include <algorithm>

#include "engine/audio/audio_source.h"
#include "engine/core/game_object.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/core/world_local.h"

namespace engine {

namespace {
WorldLocal<AudioMixer> mixers;
}

AudioMixer& AudioMixer::current() { return mixers.Get(); }

double AudioSettings::dspTime() { return AudioMixer::current().dsp; }
void AudioSettings::SetDspTime(double seconds) { AudioMixer::current().dsp = seconds; }

AudioMixer::AudioMixer() : world_(World::Current()) {
  World& world = world_;
  // A mixer made mid-frame starts from the unscaled time that frame already counted; from
  // the next frame on it adds each frame's share at the frame's start.
  dsp = static_cast<double>(Time::unscaledTime());
  inputToken_ = world.AddPhaseCallback(FramePhase::Input, [this] { dsp += Time::unscaledDeltaTime(); });
  renderToken_ = world.AddPhaseCallback(FramePhase::Render, [this] { RenderPhase(); });
}

AudioMixer::~AudioMixer() {
  // Both callbacks capture this, so they must be removed before the mixer is gone. Clearing mixer_
  // then keeps surviving sources from pointing at it.
  world_.RemovePhaseCallback(inputToken_);
  world_.RemovePhaseCallback(renderToken_);
  for (AudioSource* s : sources_) s->mixer_ = nullptr;
}

void AudioMixer::RenderPhase() {
  // Goes by index and reads the size at each step, which stays valid even if the list grows during
  // CheckEnded.
  for (std::size_t i = 0; i < sources_.size(); ++i) sources_[i]->CheckEnded(dsp);
}

void AudioMixer::Add(AudioSource* source) { sources_.push_back(source); }
void AudioMixer::Remove(AudioSource* source) { std::erase(sources_, source); }

void AudioMixer::Record(const Object* source, AudioEventKind kind, std::string_view property, double value,
                        std::string_view text) {
  // While recording is off events are dropped, not queued for later.
  if (!recording_) return;
  AudioEvent e;
  e.dspTime = dsp;
  e.kind = kind;
  if (source) {
    e.sourceId = source->GetInstanceID();
    if (auto* c = dynamic_cast<const Component*>(source); c && c->gameObject()) e.object = c->gameObject()->name();
  }
  e.property = std::string(property);
  e.value = value;
  e.text = std::string(text);
  events_.push_back(std::move(e));
}

std::vector<AudioEvent> AudioMixer::EventsOf(const Object* source) const {
  std::vector<AudioEvent> out;
  // A null source here selects the events stored with id 0, not the events of all sources.
  const int id = source ? source->GetInstanceID() : 0;
  for (const AudioEvent& e : events_)
    if (e.sourceId == id) out.push_back(e);
  return out;
}

int AudioMixer::Count(AudioEventKind kind, const Object* source, std::string_view property) const {
  // Unlike in EventsOf, a null source matches every event of the kind; an empty property likewise
  // matches any property.
  const int id = source ? source->GetInstanceID() : 0;
  return static_cast<int>(std::count_if(events_.begin(), events_.end(), [&](const AudioEvent& e) {
    return e.kind == kind && (!source || e.sourceId == id) && (property.empty() || e.property == property);
  }));
}

std::vector<AudioSource*> AudioMixer::PlayingSources() const {
  std::vector<AudioSource*> out;
  for (AudioSource* s : sources_)
    if (s->isPlaying()) out.push_back(s);
  return out;
}

}  // namespace engine
