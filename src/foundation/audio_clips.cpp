/*
 * Plays a clip from a set through the audio source pool, either the one at a given index or a
 * random one. Indexed plays pass InRange first; random ones check for an empty set and then take
 * an index from Pick. Random picks read and change lastClipIndex, which is why those methods are
 * not const.
 */
#include "foundation/audio_clips.h"

#include <string>

#include "engine/core/debug.h"
#include "engine/core/random.h"

namespace AudioSourcePooling {

bool AudioClips::InRange(int index) const {
  if (index >= 0 && static_cast<std::size_t>(index) < clips.size()) return true;
  engine::Debug::LogWarning("AudioClips: clip index " + std::to_string(index) + " is outside the set of " +
                            std::to_string(clips.size()) + "; nothing plays");
  return false;
}

IAudioSourcePoolObject* AudioClips::Play(int index, engine::Vector3 position, float volumeScale,
                                         uint32_t priority) const {
  if (!InRange(index)) return nullptr;
  return AudioSourcePoolManager::PlayClip(clips[static_cast<std::size_t>(index)], position, options, volumeScale, priority);
}

IAudioSourcePoolObject* AudioClips::Play(int index, engine::Transform* parent, float volumeScale,
                                         uint32_t priority) const {
  if (!InRange(index)) return nullptr;
  return AudioSourcePoolManager::PlayClip(clips[static_cast<std::size_t>(index)], parent, options, volumeScale, priority);
}

// Draws an index and only steps aside when it repeats the last one, so there is no loop of
// redraws. Callers rule out an empty set first, since n is also the divisor below.
int AudioClips::PickIndex(int n, int32_t& lastClipIndex) {
  int a = engine::Random::Range(0, n);
  if (a == lastClipIndex) {
    if (n == 1) {
      a = 0;
    } else {
      const bool up = engine::Random::Fraction() > 0.5f;
      // A repeat moves to a neighbour, wrapping at both ends. With n = 4 and a = 0, up gives 1 and
      // down gives (0 + 3) % 4 = 3; a bare a - 1 would leave a negative remainder.
      a = up ? (a + 1) % n : (a + n - 1) % n;
    }
  }
  lastClipIndex = a;
  return a;
}

std::size_t AudioClips::Pick() { return static_cast<std::size_t>(PickIndex(static_cast<int>(clips.size()), lastClipIndex)); }

std::shared_ptr<engine::AudioClip> AudioClips::GetRandomClip() {
  if (clips.empty()) return nullptr;
  return clips[Pick()];
}

IAudioSourcePoolObject* AudioClips::PlayRandom(engine::Vector3 position, float volumeScale, uint32_t priority) {
  if (clips.empty()) return nullptr;
  // Pick records its choice before the pool answers, so the clip counts as the last pick even when
  // nothing plays.
  return AudioSourcePoolManager::PlayClip(clips[Pick()], position, options, volumeScale,
                                          priority);
}

IAudioSourcePoolObject* AudioClips::PlayRandom(engine::Transform* parent, float volumeScale, uint32_t priority) {
  if (clips.empty()) return nullptr;
  return AudioSourcePoolManager::PlayClip(clips[Pick()], parent, options, volumeScale,
                                          priority);
}

}  // namespace AudioSourcePooling
