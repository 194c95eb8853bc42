#pragma once
// NetworkWriter and NetworkReader: the byte form of every message of the multiplayer layer.
// Little-endian throughout. Both are meant to be kept and reused: SeekZero and Replace keep
// the buffer, so a warm writer or reader allocates nothing per message.
//
// Packed unsigned integers (the form of ids, counts and masks):
//   0 to 240          one byte v
//   241 to 2287       ((v - 240) >> 8) + 241, then (v - 240) & 255
//   2288 to 67823     249, then (v - 2288) high byte, low byte
//   67824 to 2^24-1   250, then 3 bytes of v, least significant first
//   up to 2^32-1      251, then 4 bytes
//   64-bit only       252 to 255, then 5 to 8 bytes
// A signed value is packed as its bit pattern, so a negative one takes the full width.
//
// A string is a u16 byte count and its UTF-8 bytes; a blob is a u16 count and its bytes.
// A message holds at most MaxMessageSize bytes.
//
// The reader never reads past its bytes: the first read that does not fit (or a count or
// packed form out of range) fails the reader, and from then on every read gives zero. A
// handler checks Failed() once at its end instead of after each read.

#include <bit>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/math/color.h"
#include "engine/math/half.h"
#include "engine/math/quaternion.h"
#include "engine/math/vector2.h"
#include "engine/math/vector3.h"
#include "engine/math/vector4.h"

namespace engine {

class NetworkIdentity;

class NetworkWriter {
 public:
  static constexpr int MaxMessageSize = 32767;  // the position is a signed 16-bit quantity
  static constexpr int MaxStringLength = 32768;  // a string of this many bytes is refused
  static constexpr int MaxBlobSize = 65535;

  NetworkWriter() = default;

  // Bytes written so far.
  int Position() const { return static_cast<int>(length_); }
  // Starts over on the same buffer; clears a failure.
  void SeekZero() {
    length_ = 0;
    failed_ = false;
    overflowLogged_ = false;
  }
  std::span<const std::uint8_t> AsSpan() const { return {buffer_.data(), length_}; }
  std::vector<std::uint8_t> ToArray() const {
    return {buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(length_)};
  }
  // True once a write was refused: a string too long, or a write past MaxMessageSize (each
  // logged). A failed writer's bytes are not a message and are not sent.
  bool Failed() const { return failed_; }

  // The fixed-size writes are inline: a message is built from many of them.
  void Write(std::uint8_t value) { PutLittle(value); }
  void Write(std::int8_t value) { PutLittle(value); }
  void Write(char value) { PutLittle(static_cast<std::uint8_t>(value)); }
  void Write(bool value) { PutLittle(static_cast<std::uint8_t>(value ? 1 : 0)); }
  void Write(std::int16_t value) { PutLittle(value); }
  void Write(std::uint16_t value) { PutLittle(value); }
  void Write(std::int32_t value) { PutLittle(value); }
  void Write(std::uint32_t value) { PutLittle(value); }
  void Write(std::int64_t value) { PutLittle(value); }
  void Write(std::uint64_t value) { PutLittle(value); }
  void Write(float value) { PutLittle(std::bit_cast<std::uint32_t>(value)); }
  void Write(double value) { PutLittle(std::bit_cast<std::uint64_t>(value)); }
  // Refused (logged "Serialize(string) too long: " and the length, nothing written, the
  // writer failed) at MaxStringLength bytes or more.
  void Write(std::string_view value);
  void Write(const std::string& value) { Write(std::string_view(value)); }
  void Write(const char* value) { Write(std::string_view(value)); }
  void Write(Half value) { Write(value.bits); }
  void Write(const Vector2& value) {
    Write(value.x);
    Write(value.y);
  }
  void Write(const Vector3& value) {
    Write(value.x);
    Write(value.y);
    Write(value.z);
  }
  void Write(const Vector4& value);
  void Write(const Quaternion& value);
  void Write(const Color& value);
  void Write(const Color32& value);
  // An object reference: its packed netId, 0 for none (or an object not spawned).
  void Write(const NetworkIdentity* identity);

  void WritePackedUInt32(std::uint32_t value) {
    if (value <= 240) {
      PutLittle(static_cast<std::uint8_t>(value));
      return;
    }
    std::uint8_t bytes[5];
    std::size_t count;
    if (value <= 2287) {
      bytes[0] = static_cast<std::uint8_t>(((value - 240) >> 8) + 241);
      bytes[1] = static_cast<std::uint8_t>((value - 240) & 0xFF);
      count = 2;
    } else if (value <= 67823) {
      bytes[0] = 249;
      bytes[1] = static_cast<std::uint8_t>((value - 2288) >> 8);
      bytes[2] = static_cast<std::uint8_t>((value - 2288) & 0xFF);
      count = 3;
    } else {
      const std::size_t width = value <= 0xFFFFFF ? 3 : 4;
      bytes[0] = static_cast<std::uint8_t>(247 + width);
      std::memcpy(bytes + 1, &value, 4);
      count = 1 + width;
    }
    Put(bytes, count);
  }
  void WritePackedUInt64(std::uint64_t value);
  // A u16 count and the bytes. Over MaxBlobSize: logged "NetworkWriter WriteBytesAndSize:
  // buffer is too large (n) bytes. The maximum buffer size is 64K bytes." and nothing is
  // written; returns whether it was written.
  bool WriteBytesAndSize(std::span<const std::uint8_t> bytes);
  // The bytes alone, without a count.
  void WriteBytes(std::span<const std::uint8_t> bytes) { Put(bytes.data(), bytes.size()); }

  // A message: StartMessage writes the header (u16 payload size, filled in by
  // FinishMessage, then the i16 type); the payload follows.
  void StartMessage(std::int16_t type);
  void FinishMessage();

 private:
  static_assert(std::endian::native == std::endian::little, "values are copied as they lie in memory");

  // Whether `count` more bytes fit. The buffer never grows past MaxMessageSize, so a write
  // that fits the bytes already there needs no other test.
  bool Fits(std::size_t count) { return count <= buffer_.size() - length_ || Grow(count); }
  // Makes room for `count` more bytes; false (the writer failed, logged once) past
  // MaxMessageSize.
  bool Grow(std::size_t count);
  void Put(const void* data, std::size_t count) {
    if (!Fits(count)) return;
    if (count != 0) std::memcpy(buffer_.data() + length_, data, count);
    length_ += count;
  }
  template <class T>
  void PutLittle(T value) {
    if (!Fits(sizeof(T))) return;
    std::memcpy(buffer_.data() + length_, &value, sizeof(T));
    length_ += sizeof(T);
  }

  // Grown ahead of the bytes: its size is the room, `length_` the bytes written.
  std::vector<std::uint8_t> buffer_;
  std::size_t length_ = 0;
  bool failed_ = false;
  bool overflowLogged_ = false;
};

class NetworkReader {
 public:
  NetworkReader() = default;
  explicit NetworkReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  // Reads these bytes from the start; clears a failure. The bytes are not copied: they
  // must outlive the reads.
  void Replace(std::span<const std::uint8_t> bytes) {
    bytes_ = bytes;
    position_ = 0;
    failed_ = false;
    failure_.clear();
  }
  int Position() const { return static_cast<int>(position_); }
  int Length() const { return static_cast<int>(bytes_.size()); }
  int Remaining() const { return static_cast<int>(bytes_.size() - position_); }
  bool Failed() const { return failed_; }
  // Why the reader failed (empty when it did not).
  const std::string& Failure() const { return failure_; }
  // Fails the reader from outside (a handler that finds a value out of range).
  void Fail(std::string why);

  // The fixed-size reads are inline, like the writes.
  std::uint8_t ReadByte() { return GetLittle<std::uint8_t>("ReadByte"); }
  std::int8_t ReadSByte() { return GetLittle<std::int8_t>("ReadSByte"); }
  char ReadChar() { return static_cast<char>(GetLittle<std::uint8_t>("ReadChar")); }
  // True only for the byte 1.
  bool ReadBoolean() { return GetLittle<std::uint8_t>("ReadBoolean") == 1; }
  std::int16_t ReadInt16() { return GetLittle<std::int16_t>("ReadInt16"); }
  std::uint16_t ReadUInt16() { return GetLittle<std::uint16_t>("ReadUInt16"); }
  std::int32_t ReadInt32() { return GetLittle<std::int32_t>("ReadInt32"); }
  std::uint32_t ReadUInt32() { return GetLittle<std::uint32_t>("ReadUInt32"); }
  std::int64_t ReadInt64() { return GetLittle<std::int64_t>("ReadInt64"); }
  std::uint64_t ReadUInt64() { return GetLittle<std::uint64_t>("ReadUInt64"); }
  float ReadSingle() { return std::bit_cast<float>(GetLittle<std::uint32_t>("ReadSingle")); }
  double ReadDouble() { return std::bit_cast<double>(GetLittle<std::uint64_t>("ReadDouble")); }
  std::string ReadString();
  Half ReadHalf() { return Half{ReadUInt16()}; }
  Vector2 ReadVector2() {
    const float x = ReadSingle();
    const float y = ReadSingle();
    return {x, y};
  }
  Vector3 ReadVector3() {
    const float x = ReadSingle();
    const float y = ReadSingle();
    const float z = ReadSingle();
    return {x, y, z};
  }
  Vector4 ReadVector4();
  Quaternion ReadQuaternion();
  Color ReadColor();
  Color32 ReadColor32();
  // An object reference (see NetworkWriter::Write(const NetworkIdentity*)): the server's
  // object of that netId while a server runs in this world, else the client's; null for 0
  // or an object this side does not have.
  NetworkIdentity* ReadNetworkIdentity();

  // Fails on a 32-bit form with a first byte over 251.
  std::uint32_t ReadPackedUInt32() {
    if (!failed_ && position_ < bytes_.size()) {
      const std::uint8_t* at = bytes_.data() + position_;
      const std::size_t remaining = bytes_.size() - position_;
      if (at[0] <= 240) {
        ++position_;
        return at[0];
      }
      if (at[0] <= 248 && remaining >= 2) {
        position_ += 2;
        return 240 + 256 * static_cast<std::uint32_t>(at[0] - 241) + at[1];
      }
      if (at[0] == 251 && remaining >= 5) {
        std::uint32_t value;
        std::memcpy(&value, at + 1, 4);
        position_ += 5;
        return value;
      }
    }
    return ReadLongPackedUInt32();
  }
  std::uint64_t ReadPackedUInt64();
  // A u16 count and that many bytes.
  std::vector<std::uint8_t> ReadBytesAndSize();
  // A u16 count and that many bytes into the start of `into`; fails (nothing copied) when
  // the count is larger than `into`. Returns the count.
  std::uint16_t ReadBytesAndSize(std::span<std::uint8_t> into);
  // The next `count` bytes in place (empty on failure).
  std::span<const std::uint8_t> ReadBytes(int count);

 private:
  bool Take(std::size_t count, const char* what) {
    return (!failed_ && count <= bytes_.size() - position_) || Short(count, what);
  }
  // Fails the reader for a read of `count` bytes that does not fit; always false.
  bool Short(std::size_t count, const char* what);
  template <class T>
  T GetLittle(const char* what) {
    if (!Take(sizeof(T), what)) return T{};
    T value;
    std::memcpy(&value, bytes_.data() + position_, sizeof(T));
    position_ += sizeof(T);
    return value;
  }
  std::uint32_t ReadLongPackedUInt32();

  std::span<const std::uint8_t> bytes_;
  std::size_t position_ = 0;
  bool failed_ = false;
  std::string failure_;
};

}  // namespace engine
