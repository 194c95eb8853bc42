#pragma once
// The animator's hash of names (parameters, tags, state names and full paths
// "Layer.Machine.State"): FNV-1a 32-bit over the UTF-8 bytes, read as a signed 32-bit value.
// One function serves every process and the content build, so hashes that travel between
// processes agree. constexpr so that tables of hashes are filled at compile time.

#include <cstdint>
#include <string_view>

namespace engine {

constexpr int32_t StringHash(std::string_view text) {
  uint32_t h = 2166136261u;
  for (char c : text) {
    h ^= static_cast<uint8_t>(c);
    h *= 16777619u;
  }
  return static_cast<int32_t>(h);
}

}  // namespace engine
