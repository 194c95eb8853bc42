#pragma once
// The headless mixer: the audio clock of the current world and the record of everything
// game code asks of its sources (headless: nothing is heard, everything can be asked).
//
// - AudioSettings::dspTime() is the audio clock in seconds (double). It advances with
//   unscaled time, one frame's unscaledDeltaTime at the start of each frame, so it goes on
//   at timeScale 0. Tests may move it (SetDspTime).
// - Every play, scheduled play, scheduled end, stop, one-shot, natural end and property
//   write of a source or low-pass filter is recorded with the clock's value, while
//   recording is on: off in production, on under the test driver (d.audio()).
// - Natural ends are found in the frame's render phase: a source whose clip ran out (E51)
//   stops playing at the dsp time it ran out and the record gets an Ended entry.
// Main thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class AudioSource;
class Object;
class World;

// An output group of the mixer (routing only: headless groups carry their name).
struct AudioMixerGroup {
  std::string name;
};

struct AudioSettings {
  static double dspTime();
  // Moves the current world's audio clock (it keeps advancing from there).
  static void SetDspTime(double seconds);
};

enum class AudioEventKind {
  Play,           // value: the source's time it starts from
  PlayScheduled,  // value: the dsp time it starts at
  ScheduledEnd,   // value: the dsp time it ends at
  Stop,
  OneShot,        // value: the volume scale; text: the clip
  Ended,          // the clip ran out (value: the dsp time it did)
  Set,            // property and value (bools 1 or 0); text for clips and groups
};

struct AudioEvent {
  double dspTime = 0;
  AudioEventKind kind = AudioEventKind::Set;
  int sourceId = 0;        // instance id of the source or filter
  std::string object;      // name of its GameObject
  std::string property;    // for Set
  double value = 0;
  std::string text;        // clip or group name where one is involved
};

class AudioMixer {
 public:
  // The current world's mixer.
  static AudioMixer& current();

  bool recording() const { return recording_; }
  void SetRecording(bool on) { recording_ = on; }

  const std::vector<AudioEvent>& events() const { return events_; }
  void Clear() { events_.clear(); }
  // The recorded entries of one source (or filter), in order.
  std::vector<AudioEvent> EventsOf(const Object* source) const;
  // How many entries of that kind (and property, for Set) were recorded for the source
  // (any source when null).
  int Count(AudioEventKind kind, const Object* source = nullptr, std::string_view property = {}) const;
  // The sources of this world that are playing now, in creation order.
  std::vector<AudioSource*> PlayingSources() const;

  // Used by the audio components.
  void Record(const Object* source, AudioEventKind kind, std::string_view property = {}, double value = 0,
              std::string_view text = {});
  void Add(AudioSource* source);
  void Remove(AudioSource* source);

  // Internal state, made with the world (public for WorldLocal).
  AudioMixer();
  ~AudioMixer();
  AudioMixer(const AudioMixer&) = delete;
  AudioMixer& operator=(const AudioMixer&) = delete;

  double dsp = 0;

 private:
  void RenderPhase();

  World& world_;
  bool recording_ = false;
  std::vector<AudioEvent> events_;
  std::vector<AudioSource*> sources_;
  uint64_t inputToken_ = 0;
  uint64_t renderToken_ = 0;
};

}  // namespace engine
