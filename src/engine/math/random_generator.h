#pragma once
// A small, fast, seedable pseudo-random generator (xorshift128). Each world owns one, so a
// given seed reproduces the same sequence everywhere.

#include <cstdint>

namespace engine {

class RandomGenerator {
 public:
  explicit RandomGenerator(uint32_t seed = 0) { Seed(seed); }

  void InitState(int seed) { Seed(static_cast<uint32_t>(seed)); }

  uint32_t NextUInt() {
    uint32_t t = s_[0] ^ (s_[0] << 11);
    s_[0] = s_[1];
    s_[1] = s_[2];
    s_[2] = s_[3];
    s_[3] = s_[3] ^ (s_[3] >> 19) ^ t ^ (t >> 8);
    return s_[3];
  }

  // [0, 1], both ends possible.
  float value() { return static_cast<float>(NextUInt() & 0x7FFFFFu) * (1.0f / 8388607.0f); }
  // [0, 1): 24 random bits, so 1 itself is never reached.
  float Fraction() { return static_cast<float>(NextUInt() >> 8) * (1.0f / 16777216.0f); }
  // [a, b], both ends possible (also when b < a).
  float Range(float a, float b);
  // [a, b); a when b <= a.
  int Range(int a, int b);

 private:
  void Seed(uint32_t seed) {
    // Spread the seed over the state so nearby seeds give unrelated sequences and the state
    // is never all zeros.
    s_[0] = seed;
    for (uint32_t i = 1; i < 4; ++i) s_[i] = 1812433253u * (s_[i - 1] ^ (s_[i - 1] >> 30)) + i;
  }

  uint32_t s_[4];
};

}  // namespace engine
