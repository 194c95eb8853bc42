#pragma once
// The engine binary form in which player records travel: little-endian fixed widths,
// strings as a uint16 byte count and UTF-8, packed unsigned integers of 1 to 5 bytes, and
// date-times as int64 ticks of 100 ns since 0001-01-01.
//
// The reader never reads past its bytes: a short or malformed body throws BinaryFormError,
// so a handler can answer it instead of acting on half a record.

#include <chrono>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace Korvane {

class BinaryFormError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

using UtcTime = std::chrono::system_clock::time_point;

// Ticks of 100 ns between 0001-01-01 and 1970-01-01.
inline constexpr std::int64_t kUnixEpochTicks = 621355968000000000LL;
// Bit 62 set, bit 63 clear: a date-time marked as UTC.
inline constexpr std::uint64_t kUtcKindBit = 1ULL << 62;
inline constexpr std::uint64_t kTicksMask = (1ULL << 62) - 1;

std::int64_t TicksOf(UtcTime time);
UtcTime TimeOfTicks(std::int64_t ticks);

class EngineBinaryWriter {
 public:
  void WriteByte(std::uint8_t value) { bytes_.push_back(value); }
  void WriteBool(bool value) { WriteByte(value ? 1 : 0); }
  void WriteInt32(std::int32_t value);
  void WriteInt64(std::int64_t value);
  void WriteFloat(float value);
  // Throws BinaryFormError("Serialize(string) too long: <length>") from 32,768 bytes on.
  void WriteString(std::string_view value);
  void WritePackedUInt32(std::uint32_t value);
  // A UTC date-time with the UTC mark.
  void WriteUtcTime(UtcTime time);
  void WriteBytes(std::span<const std::uint8_t> bytes) { bytes_.insert(bytes_.end(), bytes.begin(), bytes.end()); }

  const std::vector<std::uint8_t>& Bytes() const { return bytes_; }
  std::vector<std::uint8_t> Take() { return std::move(bytes_); }

 private:
  std::vector<std::uint8_t> bytes_;
};

class EngineBinaryReader {
 public:
  explicit EngineBinaryReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  std::uint8_t ReadByte();
  // True only for the byte 1.
  bool ReadBool() { return ReadByte() == 1; }
  std::int32_t ReadInt32();
  std::int64_t ReadInt64();
  float ReadFloat();
  std::string ReadString();
  std::uint32_t ReadPackedUInt32();
  // The ticks of a date-time, whatever its kind mark.
  UtcTime ReadUtcTime();

  std::size_t Remaining() const { return bytes_.size() - position_; }
  bool AtEnd() const { return Remaining() == 0; }

 private:
  const std::uint8_t* Take(std::size_t count);

  std::span<const std::uint8_t> bytes_;
  std::size_t position_ = 0;
};

}  // namespace Korvane
