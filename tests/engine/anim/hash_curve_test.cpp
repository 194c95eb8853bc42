// The animator's string hash and the curves that clips are made of.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/anim/animation_curve.h"
#include "engine/anim/string_hash.h"

namespace engine {
namespace {

TEST(StringHash, GoldenValues) {
  struct Case {
    const char* text;
    int32_t hash;
  } cases[] = {
      {"", -2128831035},
      {"a", -468965076},
      {"MoveVertical", -844290802},
      {"Locomotion", 1989750836},
      {"Base.Idle", 1100675508},
      {"Base.Cover.CoverIdle", 2110090714},
      {"\xC3\xA9", 513665217},  // "é" hashes its UTF-8 bytes
  };
  for (const Case& c : cases) EXPECT_EQ(StringHash(c.text), c.hash) << c.text;
  static_assert(StringHash("a") == -468965076, "usable at compile time");
}

TEST(AnimationCurve, HermiteWithAuthoredTangentsClampedOutsideItsKeys) {
  // 0 -> 1 over one second with flat tangents is smoothstep; slope-1 tangents make it a line.
  const AnimationCurve flat({{0, 0, 0, 0}, {1, 1, 0, 0}});
  const AnimationCurve line({{0, 0, 1, 1}, {1, 1, 1, 1}});
  const AnimationCurve stepped({{0, 2, 0, std::numeric_limits<float>::infinity()}, {1, 5, 0, 0}});
  const AnimationCurve shifted({{1, 10, 0, 0}, {3, 20, 0, 0}});
  struct Case {
    const AnimationCurve* curve;
    float time;
    float value;
  } cases[] = {
      {&flat, 0.5f, 0.5f},   {&flat, 0.25f, 0.15625f}, {&flat, -1, 0},    {&flat, 2, 1},
      {&line, 0.25f, 0.25f}, {&line, 0.8f, 0.8f},      {&stepped, 0.9f, 2}, {&stepped, 1, 5},
      {&shifted, 0, 10},     {&shifted, 2, 15},        {&shifted, 9, 20},
  };
  for (const Case& c : cases) EXPECT_NEAR(c.curve->Evaluate(c.time), c.value, 1e-5f) << c.time;
  EXPECT_FLOAT_EQ(shifted.length(), 3);
  EXPECT_FLOAT_EQ(AnimationCurve().length(), 0);
  EXPECT_FLOAT_EQ(AnimationCurve().Evaluate(1), 0);
}

}  // namespace
}  // namespace engine
