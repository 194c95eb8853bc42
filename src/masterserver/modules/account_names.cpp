/*
 * Turns user names into comparable keys, decides which names may be shown, measures them, and
 * lower-cases e-mail addresses. A key takes one of two paths: ASCII lower-casing for ASCII or
 * undecodable text, or else UTF-8 to code points to UTF-16, through ICU's fold and back to UTF-8.
 * Nothing here keeps state of its own between calls.
 */
#include "masterserver/modules/account_names.h"

#include <unicode/uchar.h>
#include <unicode/unorm2.h>
#include <unicode/ustring.h>

#include <algorithm>
#include <optional>
#include <stdexcept>
#include <vector>

#include "foundation/utf8.h"

namespace Vessik::MasterServer {
namespace {

bool IsAscii(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

std::string AsciiLower(std::string_view text) {
  std::string lower(text);
  // Only A to Z change, whatever the locale; bytes of 0x80 and above stay as they are, so
  // multi-byte UTF-8 sequences survive.
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c); });
  return lower;
}

std::u16string ToUtf16(const std::u32string& points) {
  std::u16string units;
  units.reserve(points.size());
  for (const char32_t point : points) {
    if (point < 0x10000) {
      units.push_back(static_cast<char16_t>(point));
    } else {
      // The pair splits the 20 bits left after subtracting 0x10000: U+1F600 leaves 0xF600, giving
      // 0xD83D and 0xDE00.
      units.push_back(static_cast<char16_t>(0xD800 + ((point - 0x10000) >> 10)));
      units.push_back(static_cast<char16_t>(0xDC00 + ((point - 0x10000) & 0x3FF)));
    }
  }
  return units;
}

std::optional<std::string> CaseFold(const std::u16string& units) {
  UErrorCode status = U_ZERO_ERROR;
  // The instance is ICU's shared singleton and must not be closed here.
  const UNormalizer2* fold = unorm2_getNFKCCasefoldInstance(&status);
  if (U_FAILURE(status)) return std::nullopt;
  const auto length = static_cast<int32_t>(units.size());
  // Folding grows a text by at most a small factor; ask again with the size ICU reports.
  std::vector<UChar> folded(units.size() * 3 + 8);
  int32_t foldedLength = unorm2_normalize(fold, units.data(), length, folded.data(),
                                          static_cast<int32_t>(folded.size()), &status);
  if (status == U_BUFFER_OVERFLOW_ERROR) {
    // ICU calls return at once when handed a failed status, so it must be cleared before the
    // retry.
    status = U_ZERO_ERROR;
    folded.resize(static_cast<std::size_t>(foldedLength));
    foldedLength = unorm2_normalize(fold, units.data(), length, folded.data(), foldedLength, &status);
  }
  if (U_FAILURE(status)) return std::nullopt;
  int32_t bytes = 0;
  status = U_ZERO_ERROR;
  // Measuring pass: without a buffer ICU reports an overflow but still sets the byte count, so
  // that one error is expected.
  u_strToUTF8(nullptr, 0, &bytes, folded.data(), foldedLength, &status);
  if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status)) return std::nullopt;
  std::string text(static_cast<std::size_t>(bytes), '\0');
  status = U_ZERO_ERROR;
  // The buffer leaves ICU no room for a terminator; ICU reports that as a warning, which U_FAILURE
  // lets through.
  u_strToUTF8(text.data(), bytes, nullptr, folded.data(), foldedLength, &status);
  if (U_FAILURE(status)) return std::nullopt;
  return text;
}

bool IsMark(std::int8_t category) {
  return category == U_NON_SPACING_MARK || category == U_ENCLOSING_MARK || category == U_COMBINING_SPACING_MARK;
}

bool IsShownCategory(std::int8_t category) {
  switch (category) {
    case U_UPPERCASE_LETTER:
    case U_LOWERCASE_LETTER:
    case U_TITLECASE_LETTER:
    case U_MODIFIER_LETTER:
    case U_OTHER_LETTER:
    case U_NON_SPACING_MARK:
    case U_ENCLOSING_MARK:
    case U_COMBINING_SPACING_MARK:
    case U_DECIMAL_DIGIT_NUMBER:
    case U_LETTER_NUMBER:
    case U_OTHER_NUMBER:
    case U_CONNECTOR_PUNCTUATION:
    case U_DASH_PUNCTUATION:
    case U_START_PUNCTUATION:
    case U_END_PUNCTUATION:
    case U_INITIAL_PUNCTUATION:
    case U_FINAL_PUNCTUATION:
    case U_OTHER_PUNCTUATION:
    case U_MATH_SYMBOL:
    case U_CURRENCY_SYMBOL:
    case U_MODIFIER_SYMBOL:
    case U_OTHER_SYMBOL:
      return true;
    default:
      return false;
  }
}

}  // namespace

std::string UsernameKey(std::string_view username) {
  if (IsAscii(username)) return AsciiLower(username);
  const auto points = Korvane::Utf8::Decode(username);
  if (!points) return AsciiLower(username);
  auto folded = CaseFold(ToUtf16(*points));
  // ICU fails only when its data is missing; a key that silently differed from the one
  // stored would let a second account take the name, so nothing goes on.
  if (!folded) throw std::runtime_error("the Unicode case-folding data is not available");
  return std::move(*folded);
}

// An empty name passes, since the loop finds nothing to refuse; a caller that needs at least one
// character must check the length itself.
bool IsPrintableName(std::string_view name) {
  const auto points = Korvane::Utf8::Decode(name);
  if (!points) return false;
  for (std::size_t i = 0; i < points->size(); ++i) {
    const auto point = static_cast<UChar32>((*points)[i]);
    const std::int8_t category = u_charType(point);
    if (!IsShownCategory(category)) return false;
    if (i == 0 && IsMark(category)) return false;
    // The category alone is not enough: the Hangul filler U+3164 counts as a letter yet shows
    // nothing.
    if (u_hasBinaryProperty(point, UCHAR_DEFAULT_IGNORABLE_CODE_POINT)) return false;
  }
  return true;
}

std::size_t NameLength(std::string_view name) {
  const auto points = Korvane::Utf8::Decode(name);
  if (!points) return name.size();
  std::size_t units = 0;
  // Code points from 0x10000 up need a surrogate pair, so U+1F600 alone counts 2.
  for (const char32_t point : *points) units += point < 0x10000 ? 1 : 2;
  return units;
}

std::string NormalizeEmail(std::string_view email) { return AsciiLower(email); }

}  // namespace Vessik::MasterServer
