/*
 * Turns bytes into padded base64 text and back, refusing text that is not well formed. Both
 * directions work on a 24-bit group, three bytes against four characters, and share one alphabet:
 * the decoder's reverse table is built from it at compile time, so the two cannot drift apart.
 */
#include "masterserver/modules/base64.h"

#include <array>

namespace Vessik::MasterServer {

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Every byte outside the alphabet maps to -1, '=' included, which lets one sign test in the
// decoder refuse them all.
constexpr std::array<std::int8_t, 256> MakeDecodeTable() {
  std::array<std::int8_t, 256> table{};
  for (auto& entry : table) entry = -1;
  for (int i = 0; i < 64; ++i) table[static_cast<unsigned char>(kAlphabet[i])] = static_cast<std::int8_t>(i);
  return table;
}

constexpr std::array<std::int8_t, 256> kDecode = MakeDecodeTable();

}  // namespace

std::string Base64Encode(std::span<const std::uint8_t> bytes) {
  std::string text;
  // Rounds up to whole groups: 4 bytes give (4 + 2) / 3 * 4 = 8 characters.
  text.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    // "Man" is 0x4D616E, which splits into 19, 22, 5, 46 and gives "TWFu".
    const std::uint32_t group = (std::uint32_t{bytes[i]} << 16) | (std::uint32_t{bytes[i + 1]} << 8) | bytes[i + 2];
    text.push_back(kAlphabet[(group >> 18) & 63]);
    text.push_back(kAlphabet[(group >> 12) & 63]);
    text.push_back(kAlphabet[(group >> 6) & 63]);
    text.push_back(kAlphabet[group & 63]);
  }
  const std::size_t rest = bytes.size() - i;
  // A single byte spreads over two characters, its missing low bits zero: 0x4D gives 19 and 16, so
  // "TQ==".
  if (rest == 1) {
    const std::uint32_t group = std::uint32_t{bytes[i]} << 16;
    text.push_back(kAlphabet[(group >> 18) & 63]);
    text.push_back(kAlphabet[(group >> 12) & 63]);
    text.append("==");
  } else if (rest == 2) {
    const std::uint32_t group = (std::uint32_t{bytes[i]} << 16) | (std::uint32_t{bytes[i + 1]} << 8);
    text.push_back(kAlphabet[(group >> 18) & 63]);
    text.push_back(kAlphabet[(group >> 12) & 63]);
    text.push_back(kAlphabet[(group >> 6) & 63]);
    text.push_back('=');
  }
  return text;
}

std::optional<std::vector<std::uint8_t>> Base64Decode(std::string_view text) {
  if (text.size() % 4 != 0) return std::nullopt;
  std::size_t padding = 0;
  if (!text.empty() && text.back() == '=') padding = (text.size() >= 2 && text[text.size() - 2] == '=') ? 2 : 1;
  std::vector<std::uint8_t> bytes;
  bytes.reserve(text.size() / 4 * 3);
  const std::size_t dataChars = text.size() - padding;
  for (std::size_t i = 0; i < text.size(); i += 4) {
    std::uint32_t group = 0;
    int chars = 0;
    for (std::size_t j = i; j < i + 4; ++j) {
      if (j >= dataChars) break;  // only the padding is left
      const std::int8_t value = kDecode[static_cast<unsigned char>(text[j])];
      if (value < 0) return std::nullopt;  // includes a '=' before the end
      // The four characters land at shifts 18, 12, 6 and 0, mirroring the encoder.
      group |= static_cast<std::uint32_t>(value) << (18 - 6 * (j - i));
      ++chars;
    }
    if (chars < 2) return std::nullopt;  // "x===" or "====": not a whole byte
    bytes.push_back(static_cast<std::uint8_t>(group >> 16));
    if (chars >= 3) bytes.push_back(static_cast<std::uint8_t>(group >> 8));
    if (chars == 4) bytes.push_back(static_cast<std::uint8_t>(group));
  }
  return bytes;
}

}  // namespace Vessik::MasterServer
