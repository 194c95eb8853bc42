#include "engine/math/half.h"

#include <bit>

namespace engine {

// The base-and-shift form of the conversion, computed per exponent instead of from
// precomputed tables: the result is the base of the sign and exponent plus the mantissa
// shifted down, which is what makes the conversion truncate.
Half Half::FromSingle(float value) {
  const std::uint32_t bits = std::bit_cast<std::uint32_t>(value);
  const std::uint32_t sign = (bits >> 16) & 0x8000u;
  const int exponent = static_cast<int>((bits >> 23) & 0xFFu) - 127;
  const std::uint32_t mantissa = bits & 0x7FFFFFu;
  std::uint32_t base;
  int shift;
  if (exponent < -24) {
    base = 0;
    shift = 24;
  } else if (exponent < -14) {
    base = 0x0400u >> (-exponent - 14);
    shift = -exponent - 1;
  } else if (exponent <= 15) {
    base = static_cast<std::uint32_t>(exponent + 15) << 10;
    shift = 13;
  } else if (exponent < 128) {
    base = 0x7C00u;
    shift = 24;
  } else {
    base = 0x7C00u;
    shift = 13;
  }
  return Half{static_cast<std::uint16_t>(sign | (base + (mantissa >> shift)))};
}

float Half::ToSingle() const {
  const std::uint32_t sign = static_cast<std::uint32_t>(bits & 0x8000u) << 16;
  const std::uint32_t exponent = (bits >> 10) & 0x1Fu;
  std::uint32_t mantissa = bits & 0x3FFu;
  std::uint32_t out;
  if (exponent == 0x1F) {
    out = sign | 0x7F800000u | (mantissa << 13);
  } else if (exponent != 0) {
    out = sign | ((exponent + 112) << 23) | (mantissa << 13);
  } else if (mantissa == 0) {
    out = sign;
  } else {
    // A subnormal half is a normal single: shift the leading one into the hidden bit.
    int e = 113;
    while ((mantissa & 0x400u) == 0) {
      mantissa <<= 1;
      --e;
    }
    out = sign | (static_cast<std::uint32_t>(e) << 23) | ((mantissa & 0x3FFu) << 13);
  }
  return std::bit_cast<float>(out);
}

}  // namespace engine
