#pragma once
// AudioClip: a sound asset as the mixer sees it (headless: nothing is decoded or heard). A
// clip has a name and a length in seconds; sample rate, channels and samples are kept for
// code that asks.
//
// Bundles keep clips as the bytes of their files (TextAsset). FromWav reads a RIFF/WAVE
// file's format and data chunks to learn the length:
//
//   auto bytes = bundle->LoadAsset<engine::TextAsset>("Shot");
//   auto clip = engine::AudioClip::FromWav("Shot", bytes->bytes());  // null when unreadable

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace engine {

class AudioClip {
 public:
  std::string name;
  float length = 0.0f;  // seconds
  int frequency = 44100;
  int channels = 1;
  int64_t samples = 0;  // per channel

  // A clip of the given length (tests and generated content). A negative or NaN length
  // is taken as 0.
  static std::shared_ptr<AudioClip> Create(std::string name, float length, int frequency = 44100, int channels = 1);

  // A clip from a RIFF/WAVE file. Null, with the reason in `error`, when the bytes are not
  // a WAVE file with a format chunk before its data chunk.
  static std::shared_ptr<AudioClip> FromWav(std::string name, std::string_view bytes, std::string* error = nullptr);
};

}  // namespace engine
