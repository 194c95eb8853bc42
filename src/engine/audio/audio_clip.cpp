/*
 * Describes sounds by length, rate, channels and sample count, either from given numbers or from a
 * WAVE file whose audio data is measured but not decoded. FromWav walks the chunks from byte 12,
 * remembers the format chunk and finishes at the first data chunk, where byte count, frame size
 * and rate give the length. The byte readers check no bounds, so their callers compare sizes
 * first.
 */
#include "engine/audio/audio_clip.h"

#include <cmath>
#include <cstring>

namespace engine {

namespace {

// Lowest byte first: 44 AC 00 00 in hex gives 44100. The step through unsigned char keeps bytes
// from 0x80 up from being sign-extended over the others.
uint32_t U32(std::string_view b, std::size_t at) {
  return static_cast<uint32_t>(static_cast<unsigned char>(b[at])) |
         static_cast<uint32_t>(static_cast<unsigned char>(b[at + 1])) << 8 |
         static_cast<uint32_t>(static_cast<unsigned char>(b[at + 2])) << 16 |
         static_cast<uint32_t>(static_cast<unsigned char>(b[at + 3])) << 24;
}
uint16_t U16(std::string_view b, std::size_t at) {
  return static_cast<uint16_t>(static_cast<unsigned char>(b[at]) | static_cast<unsigned char>(b[at + 1]) << 8);
}

bool Fail(std::string* error, const char* why) {
  if (error) *error = why;
  return false;
}

}  // namespace

std::shared_ptr<AudioClip> AudioClip::Create(std::string name, float length, int frequency, int channels) {
  auto clip = std::make_shared<AudioClip>();
  clip->name = std::move(name);
  clip->length = (std::isnan(length) || length < 0) ? 0.0f : length;
  clip->frequency = frequency > 0 ? frequency : 44100;
  clip->channels = channels > 0 ? channels : 1;
  // Counted per channel: 2.5 seconds at 44100 make 110250 samples, in mono and stereo alike.
  clip->samples = static_cast<int64_t>(std::llround(static_cast<double>(clip->length) * clip->frequency));
  return clip;
}

std::shared_ptr<AudioClip> AudioClip::FromWav(std::string name, std::string_view bytes, std::string* error) {
  if (bytes.size() < 12 || bytes.substr(0, 4) != "RIFF" || bytes.substr(8, 4) != "WAVE") {
    Fail(error, "not a RIFF/WAVE file");
    return nullptr;
  }
  std::size_t at = 12;
  uint16_t channels = 0;
  uint32_t rate = 0;
  uint16_t bits = 0;
  uint16_t blockAlign = 0;
  bool haveFormat = false;
  // Chunks are walked with their declared sizes, each checked against what is left, so a
  // truncated or lying file ends the walk instead of reading past the bytes.
  while (at + 8 <= bytes.size()) {
    const std::string_view id = bytes.substr(at, 4);
    const uint32_t size = U32(bytes, at + 4);
    const std::size_t body = at + 8;
    const std::size_t left = bytes.size() - body;
    if (id == "fmt ") {
      if (size < 16 || left < 16) {
        Fail(error, "format chunk too short");
        return nullptr;
      }
      channels = U16(bytes, body + 2);
      rate = U32(bytes, body + 4);
      blockAlign = U16(bytes, body + 12);
      bits = U16(bytes, body + 14);
      haveFormat = true;
    } else if (id == "data") {
      if (!haveFormat) {
        Fail(error, "data chunk before the format chunk");
        return nullptr;
      }
      if (channels == 0 || rate == 0) {
        Fail(error, "format chunk without channels or sample rate");
        return nullptr;
      }
      // Without a stored block size the frame is worked out with bits rounded up to whole bytes: 2
      // channels of 12 bits take 2 * 2 = 4 bytes.
      const uint32_t frameBytes = blockAlign ? blockAlign : static_cast<uint32_t>(channels) * ((bits + 7) / 8);
      if (frameBytes == 0) {
        Fail(error, "format chunk without a frame size");
        return nullptr;
      }
      // A data chunk longer than the file (streamed writers leave the size open) counts
      // only the bytes that are there.
      const uint64_t dataBytes = std::min<uint64_t>(size, left);
      auto clip = std::make_shared<AudioClip>();
      clip->name = std::move(name);
      // The cap keeps the value within int; the length below still divides by the file's own rate.
      clip->frequency = static_cast<int>(std::min<uint32_t>(rate, 1u << 30));
      clip->channels = channels;
      // The division drops an incomplete last frame: 176402 bytes in frames of 4 give 44100
      // samples, one second at 44100.
      clip->samples = static_cast<int64_t>(dataBytes / frameBytes);
      clip->length = static_cast<float>(static_cast<double>(clip->samples) / rate);
      return clip;
    }
    if (size > left) break;
    // A 5-byte chunk with its body at 20 puts the next header at 26. If the padding byte is absent
    // at the end of the file, the loop condition ends the walk.
    at = body + size + (size & 1);  // chunks are padded to even sizes
  }
  Fail(error, haveFormat ? "no data chunk" : "no format chunk");
  return nullptr;
}

}  // namespace engine
