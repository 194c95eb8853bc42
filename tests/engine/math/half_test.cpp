#include "engine/math/half.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace engine {
namespace {

float Bits(std::uint32_t bits) { return std::bit_cast<float>(bits); }

TEST(HalfFromSingle, TruncatesAndSaturatesAtEachExponentRange) {
  struct Case {
    float single;
    std::uint16_t half;
  };
  const std::vector<Case> cases = {
      {0.0f, 0x0000},
      {-0.0f, 0x8000},
      {1.0f, 0x3C00},
      {-2.0f, 0xC000},
      {1.0009765625f, 0x3C01},   // 1 + 2^-10 is exact
      {1.00048828125f, 0x3C00},  // 1 + 2^-11 truncates down, never up
      {1.99999988f, 0x3FFF},     // just below 2 stays below 2
      {65504.0f, 0x7BFF},
      {65519.0f, 0x7BFF},
      {std::nextafter(65536.0f, 0.0f), 0x7BFF},
      {65536.0f, 0x7C00},
      {1e10f, 0x7C00},
      {-1e10f, 0xFC00},
      {std::ldexp(1.0f, -14), 0x0400},  // smallest normal
      {std::ldexp(1.0f, -15), 0x0200},  // largest power-of-two subnormal
      {std::ldexp(1.0f, -24), 0x0001},  // smallest subnormal
      {std::ldexp(1.5f, -24), 0x0001},  // truncated, not rounded to 0x0002
      {std::ldexp(1.0f, -25), 0x0000},
      {-std::ldexp(1.0f, -25), 0x8000},
      {std::numeric_limits<float>::infinity(), 0x7C00},
      {-std::numeric_limits<float>::infinity(), 0xFC00},
      {Bits(0x7FC00000u), 0x7E00},  // quiet NaN keeps its top mantissa bits
      {Bits(0x7F802000u), 0x7C01},  // a NaN whose top bits are the lowest set stays a NaN
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Half::FromSingle(c.single).bits, c.half) << c.single;
  }
}

TEST(HalfToSingle, IsExactForEveryHalf) {
  for (std::uint32_t bits = 0; bits <= 0xFFFF; ++bits) {
    const Half h{static_cast<std::uint16_t>(bits)};
    const float f = h.ToSingle();
    const bool nan = (bits & 0x7C00) == 0x7C00 && (bits & 0x3FF) != 0;
    if (nan) {
      EXPECT_TRUE(std::isnan(f)) << bits;
      continue;
    }
    // Every half survives the round trip, so the widening lost nothing.
    ASSERT_EQ(Half::FromSingle(f).bits, bits) << bits;
  }
  EXPECT_EQ(Half{0x0001}.ToSingle(), std::ldexp(1.0f, -24));
  EXPECT_EQ(Half{0x7BFF}.ToSingle(), 65504.0f);
  EXPECT_EQ(Half{0x3555}.ToSingle(), 0.333251953125f);
}

}  // namespace
}  // namespace engine
