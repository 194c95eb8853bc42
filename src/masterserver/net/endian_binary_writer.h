#pragma once
// Appends values to a byte buffer in the converter's byte order. Strings carry a signed
// 16-bit byte count, then their UTF-8 bytes.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "masterserver/net/endian_bit_converter.h"

namespace Vessik::Networking {

class EndianBinaryWriter {
 public:
  // The writer appends to `stream`, which must outlive it.
  EndianBinaryWriter(const EndianBitConverter& bitConverter, std::vector<std::uint8_t>& stream)
      : bitConverter_(bitConverter), stream_(stream) {}

  const EndianBitConverter& BitConverter() const { return bitConverter_; }
  std::vector<std::uint8_t>& BaseStream() { return stream_; }

  void Write(bool value) { Put(value); }
  void Write(std::uint8_t value) { Put(value); }
  void Write(std::int8_t value) { Put(value); }
  void Write(std::int16_t value) { Put(value); }
  void Write(std::uint16_t value) { Put(value); }
  void Write(std::int32_t value) { Put(value); }
  void Write(std::uint32_t value) { Put(value); }
  void Write(std::int64_t value) { Put(value); }
  void Write(std::uint64_t value) { Put(value); }
  void Write(float value) { Put(value); }
  void Write(double value) { Put(value); }
  void Write(const Decimal& value) { Put(value); }

  // Raw bytes, no length.
  void Write(std::span<const std::uint8_t> bytes) { stream_.insert(stream_.end(), bytes.begin(), bytes.end()); }
  void Write(const std::vector<std::uint8_t>& bytes) { Write(std::span<const std::uint8_t>(bytes)); }
  // `count` bytes from `offset`; std::out_of_range when that range is not inside `bytes`.
  void Write(std::span<const std::uint8_t> bytes, std::size_t offset, std::size_t count);

  // Characters in UTF-8, no length; an unpaired surrogate becomes U+FFFD.
  void Write(char16_t value) { Write(std::u16string_view(&value, 1)); }
  void Write(std::u16string_view chars);

  // The string form. std::invalid_argument ("String is too long to be written like this")
  // from 32,768 encoded bytes up; nothing is written then.
  void Write(std::string_view value);
  void Write(const std::string& value) { Write(std::string_view(value)); }
  void Write(const char* value) { Write(std::string_view(value)); }

  // Any other type would silently pick a wrong width: make it a compile error.
  template <class T>
  void Write(T) = delete;

  void Flush() {}

 private:
  template <WireScalar T>
  void Put(const T& value) {
    std::size_t at = stream_.size();
    stream_.resize(at + WireSize<T>);
    bitConverter_.Store(value, stream_.data() + at);
  }

  const EndianBitConverter& bitConverter_;
  std::vector<std::uint8_t>& stream_;
};

}  // namespace Vessik::Networking
