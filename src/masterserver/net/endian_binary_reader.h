#pragma once
// Reads values back from a byte range in the converter's byte order. Every read checks the
// bytes that remain first, so a hostile count never allocates more than what is there.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "masterserver/net/endian_bit_converter.h"

namespace Vessik::Networking {

class EndianBinaryReader {
 public:
  // Reads from `stream`, which must outlive the reader.
  EndianBinaryReader(const EndianBitConverter& bitConverter, std::span<const std::uint8_t> stream)
      : bitConverter_(bitConverter), stream_(stream) {}

  const EndianBitConverter& BitConverter() const { return bitConverter_; }
  std::span<const std::uint8_t> BaseStream() const { return stream_; }
  std::size_t Position() const { return position_; }
  std::size_t Remaining() const { return stream_.size() - position_; }

  // Each reads exactly its type's size; std::out_of_range with "End of stream reached with
  // N byte(s) left to read." when the bytes run out.
  bool ReadBoolean() { return Get<bool>(); }
  std::uint8_t ReadByte() { return Get<std::uint8_t>(); }
  std::int8_t ReadSByte() { return Get<std::int8_t>(); }
  std::int16_t ReadInt16() { return Get<std::int16_t>(); }
  std::uint16_t ReadUInt16() { return Get<std::uint16_t>(); }
  std::int32_t ReadInt32() { return Get<std::int32_t>(); }
  std::uint32_t ReadUInt32() { return Get<std::uint32_t>(); }
  std::int64_t ReadInt64() { return Get<std::int64_t>(); }
  std::uint64_t ReadUInt64() { return Get<std::uint64_t>(); }
  float ReadSingle() { return Get<float>(); }
  double ReadDouble() { return Get<double>(); }
  Decimal ReadDecimal() { return Get<Decimal>(); }

  // Up to `count` bytes: fewer at the end of the stream. std::out_of_range ("count") when negative.
  std::vector<std::uint8_t> ReadBytes(std::int32_t count);
  // Exactly `count` bytes, or the end-of-stream error.
  std::vector<std::uint8_t> ReadBytesOrThrow(std::int32_t count);
  // Exactly `count` bytes as a view into the stream (no copy), or the end-of-stream error.
  std::span<const std::uint8_t> ReadSpan(std::int32_t count);
  // The string form: a signed 16-bit byte count, then that many UTF-8 bytes.
  std::string ReadString();

 private:
  [[noreturn]] static void ThrowEndOfStream(std::size_t missing);
  void Require(std::size_t count) const {
    if (Remaining() < count) ThrowEndOfStream(count - Remaining());
  }
  template <WireScalar T>
  T Get() {
    Require(WireSize<T>);
    T v = bitConverter_.Load<T>(stream_.data() + position_);
    position_ += WireSize<T>;
    return v;
  }

  const EndianBitConverter& bitConverter_;
  std::span<const std::uint8_t> stream_;
  std::size_t position_ = 0;
};

}  // namespace Vessik::Networking
