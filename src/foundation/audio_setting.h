#pragma once
// The player's two volumes, music and sound effects, each 0..1, kept in the preferences
// ("MusicVolume", "SoundEffectVolume"; 0.5 when absent) and announced to registered
// receivers when they change. Every sound of the client multiplies one of them in.
//
// - The first read in a world loads both stored values through the setters, so receivers
//   hear of them and both keys are written (an absent key as 0.5). Setters do not load.
// - A setter clamps to 0..1 (NaN is ignored with a warning), notifies the receivers in
//   order and writes its key through.
// - A receiver that is a destroyed engine object is dropped at the next notification; the
//   one after it is still notified.
// State lives in the current world. Main thread only.

#include <vector>

#include "engine/core/object.h"
#include "engine/core/ref.h"

namespace Utilities {

enum class AudioType { Music = 0, SoundEffect = 1 };

class IOnAudioVolumeChanged {
 public:
  virtual void OnMusicVolumeChanged() = 0;
  virtual void OnSoundEffectVolumeChanged() = 0;

 protected:
  ~IOnAudioVolumeChanged() = default;
};

struct AudioSetting {
  static constexpr float minVolume = 0.0f;
  static constexpr const char* kMusicVolumeKey = "MusicVolume";
  static constexpr const char* kSoundEffectVolumeKey = "SoundEffectVolume";
  static constexpr float kDefaultVolume = 0.5f;

  static float musicVolume();
  static void SetMusicVolume(float volume);
  static float soundEffectVolume();
  static void SetSoundEffectVolume(float volume);
  // The volume of that kind.
  static float Volume(AudioType type) { return type == AudioType::Music ? musicVolume() : soundEffectVolume(); }

  // Adds the receiver unless it is null or already listed.
  static void RegisterCallbackReceiver(IOnAudioVolumeChanged* receiver);
  static void UnregisterCallbackReceiver(IOnAudioVolumeChanged* receiver);
};

}  // namespace Utilities
