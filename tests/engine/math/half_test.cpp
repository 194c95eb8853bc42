#include "engine/math/half.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "engine/math/half_cases.h"

namespace engine {
namespace {

TEST(HalfFromSingle, TruncatesAndSaturatesAtEachExponentRange) {
  for (const auto& c : testing::HalfCases()) {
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
