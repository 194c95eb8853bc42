/*
 * Turns raw request bytes into a checked value or nothing; NameBody adds the ban on empty text
 * that the shared text bound does not make itself.
 */
#include "gameops/request_forms.h"

#include "foundation/utf8.h"
#include "masterserver/net/endian_bit_converter.h"

namespace Korvane::GameOps {

bool IsBoundedText(std::string_view text, std::size_t maxChars) {
  // Cheap test before decoding: with maxChars 16, a text of 65 bytes cannot fit and is refused
  // without being decoded.
  if (text.size() > maxChars * 4) return false;
  const auto points = Utf8::Decode(text);
  return points && points->size() <= maxChars && points->find(U'\0') == std::u32string::npos;
}

std::optional<std::string> NameBody(std::span<const std::uint8_t> body) {
  const std::string_view text(reinterpret_cast<const char*>(body.data()), body.size());
  if (text.empty() || !IsBoundedText(text, kUsernameMaxChars)) return std::nullopt;
  return std::string(text);
}

std::optional<std::int32_t> Int32Body(std::span<const std::uint8_t> body) {
  if (body.size() != 4) return std::nullopt;
  return Vessik::Networking::EndianBitConverter::Big.ToInt32(body, 0);
}

}  // namespace Korvane::GameOps
