#pragma once
// AudioClips: a set of interchangeable clips with one option set, played through the audio
// source pool. GetRandomClip never gives the previous pick twice in a row when the set has
// two or more clips. A value type: the last pick lives in the copy used, so owners keep
// the set in a field and call it there. Picking allocates nothing.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/anim/asset_reference.h"
#include "engine/audio/audio_clip.h"
#include "engine/core/transform.h"
#include "engine/math/vector3.h"
#include "foundation/audio_source_pool.h"

namespace AudioSourcePooling {

struct AudioClips {
  AudioSourceOptions options;
  std::vector<std::shared_ptr<engine::AudioClip>> clips;
  int32_t lastClipIndex = 0;

  static AudioClips Default() { return AudioClips(); }

  // The clip at `index` with the set's options; an index outside the set warns and plays
  // nothing.
  IAudioSourcePoolObject* Play(int index, engine::Vector3 position, float volumeScale, uint32_t priority) const;
  IAudioSourcePoolObject* Play(int index, engine::Transform* parent, float volumeScale, uint32_t priority) const;
  // The clip GetRandomClip gives; null for an empty set.
  IAudioSourcePoolObject* PlayRandom(engine::Vector3 position, float volumeScale, uint32_t priority);
  IAudioSourcePoolObject* PlayRandom(engine::Transform* parent, float volumeScale, uint32_t priority);
  // Null for an empty set (nothing changes then).
  std::shared_ptr<engine::AudioClip> GetRandomClip();

  // The pick GetRandomClip makes among n clips, updating `lastClipIndex` (n > 0).
  static int PickIndex(int n, int32_t& lastClipIndex);

  static void DeclareFields(engine::Fields<AudioClips>& f) {
    f.Field("options", &AudioClips::options)
        .Field("clips", &AudioClips::clips)
        .Field("lastClipIndex", &AudioClips::lastClipIndex);
  }

 private:
  bool InRange(int index) const;
  std::size_t Pick();
};

}  // namespace AudioSourcePooling
