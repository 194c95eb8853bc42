/*
 * Turns bytes into code points one sequence at a time and stops at the first malformed one. Decode
 * and IsValid both loop over the same helper, Next, so they accept exactly the same text, and
 * empty input is valid for both.
 */
#include "foundation/utf8.h"

#include <cstdint>

namespace Korvane::Utf8 {

namespace {

// Decodes the sequence at `i` into `out` and moves `i` past it; false when it is invalid.
bool Next(std::string_view text, std::size_t& i, char32_t& out) {
  const auto byte = [&](std::size_t at) { return static_cast<std::uint8_t>(text[at]); };
  const std::uint8_t lead = byte(i);
  if (lead < 0x80) {
    out = lead;
    ++i;
    return true;
  }
  std::size_t length = 0;
  char32_t minimum = 0;
  if ((lead & 0xE0) == 0xC0) {
    length = 2, minimum = 0x80, out = lead & 0x1F;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, minimum = 0x800, out = lead & 0x0F;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, minimum = 0x10000, out = lead & 0x07;
  } else {
    return false;
  }
  // Checked before a continuation byte is read, so byte(i + k) stays inside the text. The
  // subtraction cannot wrap, because callers pass i below the size.
  if (text.size() - i < length) return false;
  for (std::size_t k = 1; k < length; ++k) {
    const std::uint8_t next = byte(i + k);
    if ((next & 0xC0) != 0x80) return false;
    out = (out << 6) | (next & 0x3F);
  }
  // The bytes C0 80 decode to 0, below the two-byte minimum 0x80, and are refused here.
  if (out < minimum || out > 0x10FFFF || (out >= 0xD800 && out <= 0xDFFF)) return false;
  i += length;
  return true;
}

}  // namespace

std::optional<std::u32string> Decode(std::string_view text) {
  std::u32string points;
  points.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    char32_t point = 0;
    if (!Next(text, i, point)) return std::nullopt;
    points.push_back(point);
  }
  return points;
}

bool IsValid(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    char32_t point = 0;
    if (!Next(text, i, point)) return false;
  }
  return true;
}

}  // namespace Korvane::Utf8
