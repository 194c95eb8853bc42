#include "foundation/utf8.h"

#include <gtest/gtest.h>

namespace {

using Korvane::Utf8::Decode;
using Korvane::Utf8::IsValid;

TEST(Utf8Test, AcceptsEveryLengthOfSequence) {
  const auto points = Decode("a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80");  // a, e-acute, euro, emoji
  ASSERT_TRUE(points.has_value());
  EXPECT_EQ(*points, (std::u32string{U'a', U'\u00E9', U'\u20AC', U'\U0001F600'}));
  EXPECT_TRUE(IsValid(""));
}

TEST(Utf8Test, RefusesMalformedText) {
  const char* const cases[] = {
      "\x80",              // continuation without a lead
      "\xC3",              // cut off
      "\xE2\x82",          // cut off
      "\xC0\xAF",          // overlong slash
      "\xE0\x80\xAF",      // overlong slash
      "\xED\xA0\x80",      // surrogate
      "\xF4\x90\x80\x80",  // above U+10FFFF
      "\xFF",              // never a lead
      "ok\xC3(",           // bad continuation
  };
  for (const char* text : cases) {
    EXPECT_FALSE(IsValid(text)) << testing::PrintToString(std::string(text));
    EXPECT_FALSE(Decode(text).has_value());
  }
}

}  // namespace
