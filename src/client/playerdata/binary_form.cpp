#include "client/playerdata/binary_form.h"

#include <bit>
#include <cstring>

namespace Korvane {

std::int64_t TicksOf(UtcTime time) {
  const auto ticks = std::chrono::duration_cast<std::chrono::duration<std::int64_t, std::ratio<1, 10000000>>>(
      time.time_since_epoch());
  return ticks.count() + kUnixEpochTicks;
}

UtcTime TimeOfTicks(std::int64_t ticks) {
  const std::chrono::duration<std::int64_t, std::ratio<1, 10000000>> since(ticks - kUnixEpochTicks);
  return UtcTime(std::chrono::duration_cast<UtcTime::duration>(since));
}

void EngineBinaryWriter::WriteInt32(std::int32_t value) {
  const auto bits = static_cast<std::uint32_t>(value);
  for (int shift = 0; shift < 32; shift += 8) WriteByte(static_cast<std::uint8_t>(bits >> shift));
}

void EngineBinaryWriter::WriteInt64(std::int64_t value) {
  const auto bits = static_cast<std::uint64_t>(value);
  for (int shift = 0; shift < 64; shift += 8) WriteByte(static_cast<std::uint8_t>(bits >> shift));
}

void EngineBinaryWriter::WriteFloat(float value) { WriteInt32(static_cast<std::int32_t>(std::bit_cast<std::uint32_t>(value))); }

void EngineBinaryWriter::WriteString(std::string_view value) {
  if (value.size() >= 32768) throw BinaryFormError("Serialize(string) too long: " + std::to_string(value.size()));
  const auto count = static_cast<std::uint16_t>(value.size());
  WriteByte(static_cast<std::uint8_t>(count));
  WriteByte(static_cast<std::uint8_t>(count >> 8));
  bytes_.insert(bytes_.end(), value.begin(), value.end());
}

void EngineBinaryWriter::WritePackedUInt32(std::uint32_t value) {
  if (value <= 240) {
    WriteByte(static_cast<std::uint8_t>(value));
  } else if (value <= 2287) {
    WriteByte(static_cast<std::uint8_t>((value - 240) / 256 + 241));
    WriteByte(static_cast<std::uint8_t>((value - 240) % 256));
  } else if (value <= 67823) {
    WriteByte(249);
    WriteByte(static_cast<std::uint8_t>((value - 2288) / 256));
    WriteByte(static_cast<std::uint8_t>((value - 2288) % 256));
  } else if (value < (1U << 24)) {
    WriteByte(250);
    for (int shift = 0; shift < 24; shift += 8) WriteByte(static_cast<std::uint8_t>(value >> shift));
  } else {
    WriteByte(251);
    for (int shift = 0; shift < 32; shift += 8) WriteByte(static_cast<std::uint8_t>(value >> shift));
  }
}

void EngineBinaryWriter::WriteUtcTime(UtcTime time) {
  const auto ticks = static_cast<std::uint64_t>(TicksOf(time)) & kTicksMask;
  WriteInt64(static_cast<std::int64_t>(ticks | kUtcKindBit));
}

const std::uint8_t* EngineBinaryReader::Take(std::size_t count) {
  if (Remaining() < count) throw BinaryFormError("the body ends early");
  const std::uint8_t* at = bytes_.data() + position_;
  position_ += count;
  return at;
}

std::uint8_t EngineBinaryReader::ReadByte() { return *Take(1); }

std::int32_t EngineBinaryReader::ReadInt32() {
  const std::uint8_t* at = Take(4);
  std::uint32_t bits = 0;
  for (int i = 3; i >= 0; --i) bits = (bits << 8) | at[i];
  return static_cast<std::int32_t>(bits);
}

std::int64_t EngineBinaryReader::ReadInt64() {
  const std::uint8_t* at = Take(8);
  std::uint64_t bits = 0;
  for (int i = 7; i >= 0; --i) bits = (bits << 8) | at[i];
  return static_cast<std::int64_t>(bits);
}

float EngineBinaryReader::ReadFloat() { return std::bit_cast<float>(static_cast<std::uint32_t>(ReadInt32())); }

std::string EngineBinaryReader::ReadString() {
  const std::uint8_t* at = Take(2);
  const std::size_t count = at[0] | (static_cast<std::size_t>(at[1]) << 8);
  const auto* text = reinterpret_cast<const char*>(Take(count));
  return std::string(text, count);
}

std::uint32_t EngineBinaryReader::ReadPackedUInt32() {
  const std::uint8_t first = ReadByte();
  if (first <= 240) return first;
  if (first <= 248) {
    const std::uint8_t second = ReadByte();
    return 240 + 256 * (first - 241U) + second;
  }
  if (first == 249) {
    const std::uint8_t* at = Take(2);
    return 2288 + 256U * at[0] + at[1];
  }
  if (first == 250) {
    const std::uint8_t* at = Take(3);
    return at[0] | (static_cast<std::uint32_t>(at[1]) << 8) | (static_cast<std::uint32_t>(at[2]) << 16);
  }
  if (first == 251) {
    const std::uint8_t* at = Take(4);
    return at[0] | (static_cast<std::uint32_t>(at[1]) << 8) | (static_cast<std::uint32_t>(at[2]) << 16) |
           (static_cast<std::uint32_t>(at[3]) << 24);
  }
  throw BinaryFormError("a packed integer starts with an unknown byte");
}

UtcTime EngineBinaryReader::ReadUtcTime() {
  const auto bits = static_cast<std::uint64_t>(ReadInt64());
  return TimeOfTicks(static_cast<std::int64_t>(bits & kTicksMask));
}

}  // namespace Korvane
