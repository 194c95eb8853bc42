/*
 * Takes byte blocks, views and strings from a bounded stream, moving position_ past whatever is
 * returned. ReadBytes settles for what is left, while the other reads pass through Require before
 * they touch the data.
 */
#include "masterserver/net/endian_binary_reader.h"

#include <algorithm>
#include <stdexcept>

namespace Vessik::Networking {

void EndianBinaryReader::ThrowEndOfStream(std::size_t missing) {
  throw std::out_of_range("End of stream reached with " + std::to_string(missing) + " byte" +
                          (missing == 1 ? "" : "s") + " left to read.");
}

// With 3 bytes left, a count of 8 returns those 3, and at the end of the stream the result is
// empty; callers must check the size.
std::vector<std::uint8_t> EndianBinaryReader::ReadBytes(std::int32_t count) {
  if (count < 0) throw std::out_of_range("count");
  std::size_t n = std::min(static_cast<std::size_t>(count), Remaining());
  auto first = stream_.begin() + static_cast<std::ptrdiff_t>(position_);
  position_ += n;
  return std::vector<std::uint8_t>(first, first + static_cast<std::ptrdiff_t>(n));
}

std::vector<std::uint8_t> EndianBinaryReader::ReadBytesOrThrow(std::int32_t count) {
  if (count < 0) throw std::out_of_range("count");
  Require(static_cast<std::size_t>(count));
  return ReadBytes(count);
}

// Copies nothing: the view is valid only as long as the buffer behind the stream.
std::span<const std::uint8_t> EndianBinaryReader::ReadSpan(std::int32_t count) {
  if (count < 0) throw std::out_of_range("count");
  Require(static_cast<std::size_t>(count));
  std::span<const std::uint8_t> view = stream_.subspan(position_, static_cast<std::size_t>(count));
  position_ += view.size();
  return view;
}

// The signed 16-bit length limits a string to 32767 bytes, copied without any check of their
// encoding.
std::string EndianBinaryReader::ReadString() {
  std::int16_t count = ReadInt16();
  if (count < 0) throw std::out_of_range("String length " + std::to_string(count) + " is negative");
  Require(static_cast<std::size_t>(count));
  const char* first = reinterpret_cast<const char*>(stream_.data() + position_);
  position_ += static_cast<std::size_t>(count);
  return std::string(first, static_cast<std::size_t>(count));
}

}  // namespace Vessik::Networking
