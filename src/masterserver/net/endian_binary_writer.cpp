/*
 * Appends raw byte ranges, UTF-16 text and length-prefixed strings to the caller's buffer. The
 * UTF-16 form encodes to UTF-8 itself and writes no length, while the string form takes bytes as
 * they come and puts their count in front.
 */
#include "masterserver/net/endian_binary_writer.h"

#include <stdexcept>

namespace Vessik::Networking {

void EndianBinaryWriter::Write(std::span<const std::uint8_t> bytes, std::size_t offset, std::size_t count) {
  // Testing the offset first keeps the unsigned subtraction from wrapping, which adding offset and
  // count could also do.
  if (offset > bytes.size() || bytes.size() - offset < count) throw std::out_of_range("count");
  Write(bytes.subspan(offset, count));
}

void EndianBinaryWriter::Write(std::u16string_view chars) {
  auto put = [this](std::uint32_t cp) {
    if (cp < 0x80) {
      stream_.push_back(static_cast<std::uint8_t>(cp));
    } else if (cp < 0x800) {
      stream_.push_back(static_cast<std::uint8_t>(0xC0 | (cp >> 6)));
      stream_.push_back(static_cast<std::uint8_t>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
      stream_.push_back(static_cast<std::uint8_t>(0xE0 | (cp >> 12)));
      stream_.push_back(static_cast<std::uint8_t>(0x80 | ((cp >> 6) & 0x3F)));
      stream_.push_back(static_cast<std::uint8_t>(0x80 | (cp & 0x3F)));
    } else {
      stream_.push_back(static_cast<std::uint8_t>(0xF0 | (cp >> 18)));
      stream_.push_back(static_cast<std::uint8_t>(0x80 | ((cp >> 12) & 0x3F)));
      stream_.push_back(static_cast<std::uint8_t>(0x80 | ((cp >> 6) & 0x3F)));
      stream_.push_back(static_cast<std::uint8_t>(0x80 | (cp & 0x3F)));
    }
  };
  for (std::size_t i = 0; i < chars.size(); ++i) {
    std::uint32_t c = chars[i];
    bool high = c >= 0xD800 && c <= 0xDBFF;
    bool low = c >= 0xDC00 && c <= 0xDFFF;
    if (high && i + 1 < chars.size() && chars[i + 1] >= 0xDC00 && chars[i + 1] <= 0xDFFF) {
      // Each half carries 10 bits: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600, written as
      // F0 9F 98 80.
      put(0x10000 + ((c - 0xD800) << 10) + (chars[i + 1] - 0xDC00));
      ++i;
    } else if (high || low) {
      put(0xFFFD);
    } else {
      put(c);
    }
  }
}

void EndianBinaryWriter::Write(std::string_view value) {
  // The count must fit a signed 16-bit value, so 32767 bytes is the most.
  if (value.size() >= 32768) throw std::invalid_argument("String is too long to be written like this");
  Put(static_cast<std::int16_t>(value.size()));
  stream_.insert(stream_.end(), value.begin(), value.end());
}

}  // namespace Vessik::Networking
