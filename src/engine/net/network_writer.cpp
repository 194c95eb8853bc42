/*
 * Encodes values into a reusable byte buffer and decodes them from bytes the reader does not own.
 * The bytes carry no type tags, so reads must follow the order and types of the writes.
 * StartMessage comes before the payload and FinishMessage after it, when the size is known. Room
 * is checked by Fits and Grow on the writing side and by Take and Short on the reading side, each
 * recording a failure that lasts until SeekZero or Replace.
 */
#include "engine/net/network_writer.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "engine/core/debug.h"

namespace engine {

// ---- NetworkWriter ------------------------------------------------------------------------

bool NetworkWriter::Grow(std::size_t count) {
  constexpr auto kMax = static_cast<std::size_t>(MaxMessageSize);
  // length_ never exceeds kMax, so the subtraction cannot wrap.
  if (count <= kMax - length_) {
    // Doubling keeps reallocations rare: a first 2-byte write makes 64 bytes, and one more byte
    // after 64 makes 128. A large write gets exactly what it needs if that is more, and kMax caps
    // both.
    buffer_.resize(std::min(kMax, std::max({length_ + count, 2 * buffer_.size(), std::size_t{64}})));
    return true;
  }
  // length_ stays as it was, so a later, shorter write can still succeed; Failed() has to be
  // checked before the bytes are used.
  failed_ = true;
  if (!overflowLogged_) {
    overflowLogged_ = true;
    Debug::LogError("NetworkWriter: a message holds at most " + std::to_string(MaxMessageSize) + " bytes");
  }
  return false;
}

void NetworkWriter::Write(std::string_view value) {
  if (value.size() >= static_cast<std::size_t>(MaxStringLength)) {
    failed_ = true;
    Debug::LogError("Serialize(string) too long: " + std::to_string(value.size()));
    return;
  }
  // Room for count and text is claimed together, so a count never stands without its text. A
  // 32766-byte string passes the length test but needs 32768 bytes and is refused here.
  if (!Fits(2 + value.size())) return;
  PutLittle(static_cast<std::uint16_t>(value.size()));
  Put(value.data(), value.size());
}

void NetworkWriter::Write(const Vector4& value) {
  Write(value.x);
  Write(value.y);
  Write(value.z);
  Write(value.w);
}
void NetworkWriter::Write(const Quaternion& value) {
  Write(value.x);
  Write(value.y);
  Write(value.z);
  Write(value.w);
}
void NetworkWriter::Write(const Color& value) {
  Write(value.r);
  Write(value.g);
  Write(value.b);
  Write(value.a);
}
void NetworkWriter::Write(const Color32& value) {
  const std::uint8_t bytes[4] = {value.r, value.g, value.b, value.a};
  Put(bytes, 4);
}

void NetworkWriter::WritePackedUInt64(std::uint64_t value) {
  if (value <= 0xFFFFFFFFu) {
    WritePackedUInt32(static_cast<std::uint32_t>(value));
    return;
  }
  // One more byte (and lead code) per 8 bits past the 32-bit forms.
  std::uint8_t bytes[9];
  // 2^32 needs 5 bytes and gets lead 252; 2^40 needs 6 and gets 253. Stopping at 8 also avoids a
  // shift by 64, which is undefined.
  std::size_t width = 5;
  while (width < 8 && (value >> (8 * width)) != 0) ++width;
  bytes[0] = static_cast<std::uint8_t>(247 + width);
  for (std::size_t i = 0; i < width; ++i) bytes[1 + i] = static_cast<std::uint8_t>((value >> (8 * i)) & 0xFF);
  Put(bytes, 1 + width);
}

bool NetworkWriter::WriteBytesAndSize(std::span<const std::uint8_t> bytes) {
  if (bytes.size() > static_cast<std::size_t>(MaxBlobSize)) {
    Debug::LogError("NetworkWriter WriteBytesAndSize: buffer is too large (" + std::to_string(bytes.size()) +
                    ") bytes. The maximum buffer size is 64K bytes.");
    // This refusal leaves Failed() unchanged, so the return value is what tells the caller.
    return false;
  }
  if (!Fits(2 + bytes.size())) return false;
  PutLittle(static_cast<std::uint16_t>(bytes.size()));
  Put(bytes.data(), bytes.size());
  return true;
}

void NetworkWriter::StartMessage(std::int16_t type) {
  SeekZero();
  // Placeholder that holds the size's two bytes until FinishMessage overwrites them.
  PutLittle(static_cast<std::uint16_t>(0));
  PutLittle(type);
}

void NetworkWriter::FinishMessage() {
  // Below 4 bytes there is no complete header to fill in.
  if (length_ < 4) return;
  // The header is not counted: 304 bytes written give size 300, stored as 0x2C, 0x01.
  const auto size = static_cast<std::uint16_t>(length_ - 4);
  buffer_[0] = static_cast<std::uint8_t>(size & 0xFF);
  buffer_[1] = static_cast<std::uint8_t>(size >> 8);
}

// ---- NetworkReader ------------------------------------------------------------------------

void NetworkReader::Fail(std::string why) {
  // The first reason is kept, since later failures only follow from it.
  if (failed_) return;
  failed_ = true;
  failure_ = std::move(why);
}

bool NetworkReader::Short(std::size_t count, const char* what) {
  if (!failed_) {
    Fail(std::string(what) + ": " + std::to_string(count) + " bytes needed at " + std::to_string(position_) +
         " of " + std::to_string(bytes_.size()));
  }
  return false;
}

std::string NetworkReader::ReadString() {
  const std::uint16_t count = ReadUInt16();
  // If the count itself could not be read it is 0, which passes here, and Take then stops on the
  // recorded failure.
  if (count >= NetworkWriter::MaxStringLength) {
    Fail("ReadString() too long: " + std::to_string(count));
    return {};
  }
  if (!Take(count, "ReadString")) return {};
  std::string out(reinterpret_cast<const char*>(bytes_.data() + position_), count);
  position_ += count;
  return out;
}

Vector4 NetworkReader::ReadVector4() {
  // With 10 bytes left, x and y are real and z and w come back 0.
  const float x = ReadSingle();
  const float y = ReadSingle();
  const float z = ReadSingle();
  const float w = ReadSingle();
  return {x, y, z, w};
}
Quaternion NetworkReader::ReadQuaternion() {
  const float x = ReadSingle();
  const float y = ReadSingle();
  const float z = ReadSingle();
  const float w = ReadSingle();
  return {x, y, z, w};
}
Color NetworkReader::ReadColor() {
  const float r = ReadSingle();
  const float g = ReadSingle();
  const float b = ReadSingle();
  const float a = ReadSingle();
  return {r, g, b, a};
}
Color32 NetworkReader::ReadColor32() {
  const std::uint8_t r = ReadByte();
  const std::uint8_t g = ReadByte();
  const std::uint8_t b = ReadByte();
  const std::uint8_t a = ReadByte();
  return {r, g, b, a};
}

std::uint32_t NetworkReader::ReadLongPackedUInt32() {
  if (failed_) return 0;
  // Lead bytes up to 251 carry at most 4 bytes, so the cast below loses nothing. Empty input
  // passes on and fails in ReadByte.
  if (position_ < bytes_.size() && bytes_[position_] > 251) {
    Fail("ReadPackedUInt32() failure: " + std::to_string(bytes_[position_]));
    return 0;
  }
  return static_cast<std::uint32_t>(ReadPackedUInt64());
}

std::uint64_t NetworkReader::ReadPackedUInt64() {
  const std::uint8_t a0 = ReadByte();
  if (failed_) return 0;
  if (a0 <= 240) return a0;
  if (a0 <= 248) {
    const std::uint8_t a1 = ReadByte();
    if (failed_) return 0;
    // Bytes 241, 60 give 240 + 0 + 60 = 300.
    return 240 + 256 * static_cast<std::uint64_t>(a0 - 241) + a1;
  }
  if (a0 == 249) {
    const std::uint8_t a1 = ReadByte();
    const std::uint8_t a2 = ReadByte();
    if (failed_) return 0;
    // High byte first, unlike the wider forms: 249, 10, 152 gives 2288 + 2560 + 152 = 5000.
    return 2288 + 256 * static_cast<std::uint64_t>(a1) + a2;
  }
  const std::size_t width = static_cast<std::size_t>(a0) - 247;
  if (!Take(width, "ReadPackedUInt64")) return 0;
  std::uint64_t value = 0;
  // Widened before shifting, because a shift of up to 56 bits would overflow an int.
  for (std::size_t i = 0; i < width; ++i) value |= static_cast<std::uint64_t>(bytes_[position_ + i]) << (8 * i);
  position_ += width;
  return value;
}

std::vector<std::uint8_t> NetworkReader::ReadBytesAndSize() {
  const std::uint16_t count = ReadUInt16();
  const auto bytes = ReadBytes(count);
  // Copied out, so the result outlives the reader's bytes.
  return {bytes.begin(), bytes.end()};
}

std::uint16_t NetworkReader::ReadBytesAndSize(std::span<std::uint8_t> into) {
  const std::uint16_t count = ReadUInt16();
  if (failed_) return 0;
  if (count > into.size()) {
    Fail("ReadBytesAndSize: " + std::to_string(count) + " bytes do not fit a buffer of " + std::to_string(into.size()));
    return 0;
  }
  const auto bytes = ReadBytes(count);
  if (failed_) return 0;
  if (count != 0) std::memcpy(into.data(), bytes.data(), bytes.size());
  return count;
}

std::span<const std::uint8_t> NetworkReader::ReadBytes(int count) {
  // Tested before the cast, which would turn -1 into a huge unsigned count.
  if (count < 0) {
    Fail("ReadBytes: negative count " + std::to_string(count));
    return {};
  }
  if (!Take(static_cast<std::size_t>(count), "ReadBytes")) return {};
  // A view into the bytes given to the reader, valid only as long as they are.
  auto out = bytes_.subspan(position_, static_cast<std::size_t>(count));
  position_ += static_cast<std::size_t>(count);
  return out;
}

}  // namespace engine
