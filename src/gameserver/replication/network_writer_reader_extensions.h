#pragma once
// The compact encoders that game-server messages and replicated state are built from, on top
// of the layer's NetworkWriter and NetworkReader (little-endian, packed integers):
//
//   half            u16 bits of an IEEE binary16, truncated from the single (engine::Half)
//   Vector2Half     x, y as halves (4 bytes); Vector3Half x, y, z (6 bytes)
//   imprecise float packed u32 of max(round-half-even(precision * v), min * precision)
//                   - min * precision; no upper clamp. Every caller passes min 0 and
//                   precision 1, so a value is kept as its nearest non-negative integer.
//   object          the value alone, by its run-time kind, with no tag in front
//
// A received blob is read into the caller's buffer, so a handler that keeps one buffer
// allocates nothing per message.

#include <any>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <span>
#include <typeindex>
#include <vector>

#include "engine/math/half.h"
#include "engine/math/vector2.h"
#include "engine/math/vector3.h"
#include "engine/net/network_writer.h"

class NetworkWriterReaderExtensions {
 public:
  NetworkWriterReaderExtensions() = delete;

  // The four 32-bit words of a 96-bit scaled decimal: low, middle, high, then the flags word
  // (scale in bits 16 to 23, sign in bit 31).
  struct Decimal {
    std::array<std::int32_t, 4> bits{};
    friend bool operator==(const Decimal&, const Decimal&) = default;
  };
  // A 128-bit content hash, as its 16 bytes.
  struct Hash128 {
    std::array<std::uint8_t, 16> bytes{};
    friend bool operator==(const Hash128&, const Hash128&) = default;
  };

  // A network instance identifier, kept apart from a plain unsigned 32-bit value so that
  // WriteObject writes it packed.
  struct NetworkInstanceId {
    std::uint32_t value = 0;
    friend bool operator==(const NetworkInstanceId&, const NetworkInstanceId&) = default;
  };

  // Inline, as the writer's own writes are: a keyframe is a handful of these.
  static void WriteHalf(engine::NetworkWriter& writer, engine::Half value) { writer.Write(value.bits); }
  static engine::Half ReadHalf(engine::NetworkReader& reader) { return engine::Half{reader.ReadUInt16()}; }
  static void WriteVector2Half(engine::NetworkWriter& writer, engine::Vector2 value) {
    WriteHalves(writer, {value.x, value.y});
  }
  static void WriteVector3Half(engine::NetworkWriter& writer, engine::Vector3 value) {
    WriteHalves(writer, {value.x, value.y, value.z});
  }
  static engine::Vector2 ReadVector2Half(engine::NetworkReader& reader) {
    const float x = ReadHalf(reader).ToSingle();
    const float y = ReadHalf(reader).ToSingle();
    return {x, y};
  }
  static engine::Vector3 ReadVector3Half(engine::NetworkReader& reader) {
    const float x = ReadHalf(reader).ToSingle();
    const float y = ReadHalf(reader).ToSingle();
    const float z = ReadHalf(reader).ToSingle();
    return {x, y, z};
  }

  static void WriteImpreciseFloat(engine::NetworkWriter& writer, float value, int min, int precision) {
    const double floor = static_cast<double>(min) * precision;
    // Nearest with halves to even (the default rounding mode); a NaN counts as the floor.
    double k = std::nearbyint(static_cast<double>(precision) * value);
    if (!(k >= floor)) k = floor;
    // Only the packed form's range stops a huge value: a cast past it would be undefined.
    constexpr double kLargest = std::numeric_limits<std::uint32_t>::max();
    const double stored = k - floor < kLargest ? k - floor : kLargest;
    writer.WritePackedUInt32(static_cast<std::uint32_t>(stored));
  }
  static float ReadImpreciseFloat(engine::NetworkReader& reader, int min, int precision) {
    return static_cast<float>(reader.ReadPackedUInt32()) / static_cast<float>(precision) + static_cast<float>(min);
  }

  // A u16 count and that many bytes into the start of `bytes`; returns the count. A count
  // larger than `bytes` fails the reader and copies nothing, so a peer cannot write past
  // the caller's buffer.
  static std::uint16_t ReadBytesAndSizeNonAlloc(engine::NetworkReader& reader, std::span<std::uint8_t> bytes);

  // The kinds WriteObject and ReadObject know, in the order they are looked up. A kind is the
  // C++ type held by the std::any: char, std::uint8_t, std::int8_t, the 16/32/64-bit
  // integers, float, double, Decimal, std::string, bool, the engine's vectors, Color,
  // Color32, GameObject*, Quaternion, Rect, Plane, Ray, Matrix4x4, Hash128, NetworkIdentity*,
  // NetworkInstanceId and Transform*. The references travel as the packed netId of the
  // object's NetworkIdentity, 0 for none.
  static const std::vector<std::type_index>& allowedTypes();

  // Writes the value with its kind's encoding; false, with nothing written, for a kind not
  // in allowedTypes (or an empty any).
  static bool WriteObject(engine::NetworkWriter& writer, const std::any& value);
  // One value of the given kind; an empty any for a kind not in allowedTypes. References
  // resolve among the networked objects of the current world (none when not found).
  static std::any ReadObject(engine::NetworkReader& reader, std::type_index type);

 private:
  // The halves of a vector in one write.
  template <std::size_t N>
  static void WriteHalves(engine::NetworkWriter& writer, const float (&values)[N]) {
    std::uint8_t bytes[N * 2];
    for (std::size_t i = 0; i < N; ++i) {
      const std::uint16_t bits = engine::Half::FromSingle(values[i]).bits;
      bytes[i * 2] = static_cast<std::uint8_t>(bits & 0xFF);
      bytes[i * 2 + 1] = static_cast<std::uint8_t>(bits >> 8);
    }
    writer.WriteBytes(bytes);
  }
};

class NetworkWriterExtensions {
 public:
  NetworkWriterExtensions() = delete;

  // A new array of the writer's bytes up to its position.
  static std::vector<std::uint8_t> CloneByteArray(const engine::NetworkWriter& writer);
};
