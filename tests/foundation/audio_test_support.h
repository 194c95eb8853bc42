#pragma once
// Shared set-up of the audio tests: clips of a given length and a pool of a given size.

#include <memory>
#include <string>

#include "engine/audio/audio_clip.h"
#include "engine/core/game_object.h"
#include "foundation/audio_source_pool.h"

namespace audio_test {

inline std::shared_ptr<engine::AudioClip> Clip(const std::string& name, float length = 1.0f) {
  return engine::AudioClip::Create(name, length);
}

// The pool's size is read when it wakes, so it is set on a sleeping object first.
inline AudioSourcePooling::AudioSourcePoolManager* MakePool(uint32_t size) {
  auto* go = engine::GameObject::Create("AudioPool");
  go->SetActive(false);
  auto* pool = go->AddComponent<AudioSourcePooling::AudioSourcePoolManager>();
  pool->poolSize = size;
  go->SetActive(true);
  return pool;
}

}  // namespace audio_test
