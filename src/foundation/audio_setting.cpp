/*
 * Holds the two volumes in per-world state and tells registered receivers about each accepted
 * value. The getters go through Load, which fills the state from the preferences once, and the
 * loaded values pass through Set like any other. Set stores, notifies and then saves, in that
 * order, so receivers can read the new value back through the getters.
 */
#include "foundation/audio_setting.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/debug.h"
#include "engine/core/world_local.h"
#include "engine/prefs/player_prefs.h"

namespace Utilities {

namespace {

struct Receiver {
  IOnAudioVolumeChanged* receiver = nullptr;
  // Set when the receiver is an engine object: it tells when the object is gone, so the
  // pointer is never called after that.
  engine::Ref<engine::Object> object;
  // Tells a receiver that never was an engine object, whose ref is empty from the start, from one
  // that has been destroyed. The first kind must unregister before it dies, since nothing here
  // notices its end.
  bool isObject = false;

  bool IsNull() const { return !receiver || (isObject && object == nullptr); }
};

struct State {
  bool initialized = false;
  float musicVolume = AudioSetting::kDefaultVolume;
  float soundEffectVolume = AudioSetting::kDefaultVolume;
  std::vector<Receiver> callbackReceivers;
};

engine::WorldLocal<State> state;

void Load() {
  State& s = state.Get();
  if (s.initialized) return;
  // Marked before the setters run: they notify receivers, whose reads come back into Load and
  // would otherwise start it again.
  s.initialized = true;
  auto stored = [](const char* key) {
    return engine::PlayerPrefs::HasKey(key) ? engine::PlayerPrefs::GetFloat(key, AudioSetting::kDefaultVolume)
                                            : AudioSetting::kDefaultVolume;
  };
  AudioSetting::SetMusicVolume(stored(AudioSetting::kMusicVolumeKey));
  AudioSetting::SetSoundEffectVolume(stored(AudioSetting::kSoundEffectVolumeKey));
}

void Notify(void (IOnAudioVolumeChanged::*hook)()) {
  auto& list = state.Get().callbackReceivers;
  // The size is read again each round and the index moves on before the call, because a hook may
  // register a receiver and make the vector reallocate. One added this way is called in the same
  // round.
  for (std::size_t i = 0; i < list.size();) {
    if (list[i].IsNull()) {
      list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
      continue;
    }
    IOnAudioVolumeChanged* receiver = list[i].receiver;
    ++i;
    (receiver->*hook)();
  }
}

bool Set(float& slot, float volume, const char* key, void (IOnAudioVolumeChanged::*hook)()) {
  if (std::isnan(volume)) {
    engine::Debug::LogWarning(std::string("AudioSetting: NaN ignored for ") + key);
    return false;
  }
  slot = std::clamp(volume, AudioSetting::minVolume, 1.0f);
  Notify(hook);
  // Saves slot, not volume: if a hook sets 0.3 while 0.8 is being announced, the outer call saves
  // 0.3 as well.
  engine::PlayerPrefs::SetFloat(key, slot);
  return true;
}

}  // namespace

float AudioSetting::musicVolume() {
  Load();
  return state.Get().musicVolume;
}

float AudioSetting::soundEffectVolume() {
  Load();
  return state.Get().soundEffectVolume;
}

void AudioSetting::SetMusicVolume(float volume) {
  Set(state.Get().musicVolume, volume, kMusicVolumeKey, &IOnAudioVolumeChanged::OnMusicVolumeChanged);
}

void AudioSetting::SetSoundEffectVolume(float volume) {
  Set(state.Get().soundEffectVolume, volume, kSoundEffectVolumeKey, &IOnAudioVolumeChanged::OnSoundEffectVolumeChanged);
}

void AudioSetting::RegisterCallbackReceiver(IOnAudioVolumeChanged* receiver) {
  if (!receiver) return;
  auto& list = state.Get().callbackReceivers;
  Receiver entry;
  entry.receiver = receiver;
  if (auto* object = dynamic_cast<engine::Object*>(receiver)) {
    entry.object = object;
    entry.isObject = true;
  }
  if (entry.IsNull()) return;
  // Only a live entry counts as a duplicate, so a new object at a destroyed one's address still
  // gets listed.
  for (const Receiver& r : list)
    if (r.receiver == receiver && !r.IsNull()) return;
  list.push_back(entry);
}

void AudioSetting::UnregisterCallbackReceiver(IOnAudioVolumeChanged* receiver) {
  if (!receiver) return;
  auto& list = state.Get().callbackReceivers;
  std::erase_if(list, [&](const Receiver& r) { return r.receiver == receiver; });
}

}  // namespace Utilities
