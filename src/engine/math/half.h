#pragma once
// Half: an IEEE 754 binary16 value kept as its 16 bits, the half-precision type that
// replicated state travels in. Single to half truncates the mantissa (it never rounds to
// nearest), so a value read back is never larger in magnitude than the one written:
//   exponent below -24       -> zero of the same sign
//   exponent -24 to -15      -> subnormal half
//   exponent -14 to 15       -> normal half, top 10 mantissa bits kept
//   larger finite            -> infinity of the same sign
//   infinity, NaN            -> infinity, NaN keeping the top 10 mantissa bits
// Half to single is exact.

#include <cstdint>

namespace engine {

struct Half {
  std::uint16_t bits = 0;

  static Half FromSingle(float value);
  float ToSingle() const;

  friend bool operator==(Half, Half) = default;
};

}  // namespace engine
