#pragma once
// The bytes of a PCM WAVE file with a format chunk and a data chunk of `dataBytes` zero
// bytes (half of them when `truncate`, so that the data chunk claims more than is there).

#include <cstdint>
#include <string>

namespace engine::testing {

inline std::string Wav(uint16_t channels, uint32_t rate, uint16_t bits, uint32_t dataBytes, bool truncate = false) {
  auto u32 = [](std::string& s, uint32_t v) {
    for (int i = 0; i < 4; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
  };
  auto u16 = [](std::string& s, uint16_t v) {
    s += static_cast<char>(v & 0xFF);
    s += static_cast<char>(v >> 8);
  };
  std::string s = "RIFF";
  u32(s, 36 + dataBytes);
  s += "WAVEfmt ";
  u32(s, 16);
  u16(s, 1);
  u16(s, channels);
  u32(s, rate);
  u32(s, rate * channels * bits / 8);
  u16(s, static_cast<uint16_t>(channels * bits / 8));
  u16(s, bits);
  s += "data";
  u32(s, dataBytes);
  s.append(truncate ? dataBytes / 2 : dataBytes, '\0');
  return s;
}

}  // namespace engine::testing
