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

#include <cstdint>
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
  int Position() const { return static_cast<int>(buffer_.size()); }
  // Starts over on the same buffer; clears a failure.
  void SeekZero();
  std::span<const std::uint8_t> AsSpan() const { return buffer_; }
  std::vector<std::uint8_t> ToArray() const { return buffer_; }
  // True once a write was refused: a string too long, or a write past MaxMessageSize (each
  // logged). A failed writer's bytes are not a message and are not sent.
  bool Failed() const { return failed_; }

  void Write(std::uint8_t value);
  void Write(std::int8_t value);
  void Write(char value);
  void Write(bool value);
  void Write(std::int16_t value);
  void Write(std::uint16_t value);
  void Write(std::int32_t value);
  void Write(std::uint32_t value);
  void Write(std::int64_t value);
  void Write(std::uint64_t value);
  void Write(float value);
  void Write(double value);
  // Refused (logged "Serialize(string) too long: " and the length, nothing written, the
  // writer failed) at MaxStringLength bytes or more.
  void Write(std::string_view value);
  void Write(const std::string& value) { Write(std::string_view(value)); }
  void Write(const char* value) { Write(std::string_view(value)); }
  void Write(Half value) { Write(value.bits); }
  void Write(const Vector2& value);
  void Write(const Vector3& value);
  void Write(const Vector4& value);
  void Write(const Quaternion& value);
  void Write(const Color& value);
  void Write(const Color32& value);
  // An object reference: its packed netId, 0 for none (or an object not spawned).
  void Write(const NetworkIdentity* identity);

  void WritePackedUInt32(std::uint32_t value);
  void WritePackedUInt64(std::uint64_t value);
  // A u16 count and the bytes. Over MaxBlobSize: logged "NetworkWriter WriteBytesAndSize:
  // buffer is too large (n) bytes. The maximum buffer size is 64K bytes." and nothing is
  // written; returns whether it was written.
  bool WriteBytesAndSize(std::span<const std::uint8_t> bytes);
  // The bytes alone, without a count.
  void WriteBytes(std::span<const std::uint8_t> bytes);

  // A message: StartMessage writes the header (u16 payload size, filled in by
  // FinishMessage, then the i16 type); the payload follows.
  void StartMessage(std::int16_t type);
  void FinishMessage();

 private:
  bool Fits(std::size_t count);
  void Put(const void* data, std::size_t count);
  template <class T>
  void PutLittle(T value);

  std::vector<std::uint8_t> buffer_;
  bool failed_ = false;
  bool overflowLogged_ = false;
};

class NetworkReader {
 public:
  NetworkReader() = default;
  explicit NetworkReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  // Reads these bytes from the start; clears a failure. The bytes are not copied: they
  // must outlive the reads.
  void Replace(std::span<const std::uint8_t> bytes);
  int Position() const { return static_cast<int>(position_); }
  int Length() const { return static_cast<int>(bytes_.size()); }
  int Remaining() const { return static_cast<int>(bytes_.size() - position_); }
  bool Failed() const { return failed_; }
  // Why the reader failed (empty when it did not).
  const std::string& Failure() const { return failure_; }
  // Fails the reader from outside (a handler that finds a value out of range).
  void Fail(std::string why);

  std::uint8_t ReadByte();
  std::int8_t ReadSByte();
  char ReadChar();
  // True only for the byte 1.
  bool ReadBoolean();
  std::int16_t ReadInt16();
  std::uint16_t ReadUInt16();
  std::int32_t ReadInt32();
  std::uint32_t ReadUInt32();
  std::int64_t ReadInt64();
  std::uint64_t ReadUInt64();
  float ReadSingle();
  double ReadDouble();
  std::string ReadString();
  Half ReadHalf() { return Half{ReadUInt16()}; }
  Vector2 ReadVector2();
  Vector3 ReadVector3();
  Vector4 ReadVector4();
  Quaternion ReadQuaternion();
  Color ReadColor();
  Color32 ReadColor32();
  // An object reference (see NetworkWriter::Write(const NetworkIdentity*)): the server's
  // object of that netId while a server runs in this world, else the client's; null for 0
  // or an object this side does not have.
  NetworkIdentity* ReadNetworkIdentity();

  // Fails on a 32-bit form with a first byte over 251.
  std::uint32_t ReadPackedUInt32();
  std::uint64_t ReadPackedUInt64();
  // A u16 count and that many bytes.
  std::vector<std::uint8_t> ReadBytesAndSize();
  // A u16 count and that many bytes into the start of `into`; fails (nothing copied) when
  // the count is larger than `into`. Returns the count.
  std::uint16_t ReadBytesAndSize(std::span<std::uint8_t> into);
  // The next `count` bytes in place (empty on failure).
  std::span<const std::uint8_t> ReadBytes(int count);

 private:
  bool Take(std::size_t count, const char* what);
  template <class T>
  T GetLittle(const char* what);

  std::span<const std::uint8_t> bytes_;
  std::size_t position_ = 0;
  bool failed_ = false;
  std::string failure_;
};

}  // namespace engine
