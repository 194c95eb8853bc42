#pragma once
// Single-to-half conversions with their exact half bits, for every test that checks code
// built on the conversion (the half type itself and the wire forms that carry halves).

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace engine::testing {

struct HalfCase {
  float single;
  std::uint16_t half;
};

inline const std::vector<HalfCase>& HalfCases() {
  static const std::vector<HalfCase> cases = [] {
    const auto bits = [](std::uint32_t b) { return std::bit_cast<float>(b); };
    return std::vector<HalfCase>{
        {0.0f, 0x0000},
        {-0.0f, 0x8000},
        {1.0f, 0x3C00},
        {-2.0f, 0xC000},
        {1.0009765625f, 0x3C01},          // 1 + 2^-10 is exact
        {1.00048828125f, 0x3C00},         // 1 + 2^-11 truncates down, never up
        {1.0f + 3.0f / 2048.0f, 0x3C01},  // 1 + 1.5 * 2^-10: truncated, not to nearest
        {1.99999988f, 0x3FFF},            // just below 2 stays below 2
        {65504.0f, 0x7BFF},
        {65519.0f, 0x7BFF},
        {65519.996f, 0x7BFF},
        {std::nextafter(65536.0f, 0.0f), 0x7BFF},  // the largest single below 65536
        {65536.0f, 0x7C00},
        {-70000.0f, 0xFC00},
        {1e10f, 0x7C00},
        {1e30f, 0x7C00},
        {-1e10f, 0xFC00},
        {std::ldexp(1.0f, -14), 0x0400},   // smallest normal
        {std::ldexp(1.0f, -15), 0x0200},   // largest power-of-two subnormal
        {std::ldexp(1.0f, -24), 0x0001},   // smallest subnormal
        {-std::ldexp(1.0f, -24), 0x8001},
        {std::ldexp(1.5f, -24), 0x0001},   // truncated, not rounded to 0x0002
        {std::ldexp(1.0f, -25), 0x0000},   // below the subnormals: zero
        {-std::ldexp(1.0f, -25), 0x8000},  // of the same sign
        {std::numeric_limits<float>::infinity(), 0x7C00},
        {-std::numeric_limits<float>::infinity(), 0xFC00},
        {bits(0x7FC00000u), 0x7E00},  // quiet NaN keeps its top mantissa bits
        {bits(0x7F802000u), 0x7C01},  // a NaN whose top bits are the lowest set stays a NaN
        {bits(0x7F800001u), 0x7C01},  // so does one whose payload lies below the kept bits
        {bits(0xFF800001u), 0xFC01},
    };
  }();
  return cases;
}

}  // namespace engine::testing
