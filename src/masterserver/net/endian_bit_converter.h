/*
 * Turns scalars into bytes and back by shifting, so the result depends on the converter's stored
 * order and not on the machine's own. Values pass through Store or Load, which split a Decimal
 * into four words, swap floating-point values for their integer bits and hand integers to the two
 * 64-bit shift loops. CopyBytes and the range-taking read methods check the room and throw before
 * they get there. Store, Load, FromBytes and CopyBytesImpl leave that check to the caller.
 */
#pragma once
// Primitive values to and from bytes in one byte order. The protocol uses Big throughout.

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>
#include <type_traits>

namespace Vessik::Networking {

// The binary form of a 128-bit decimal: the 96-bit integer in three words plus the word that
// holds sign and scale.
struct Decimal {
  // Store and Load handle the words in this order in both byte orders; the byte order applies only
  // inside each word.
  std::int32_t low = 0;
  std::int32_t middle = 0;
  std::int32_t high = 0;
  std::int32_t flags = 0;
  friend bool operator==(const Decimal&, const Decimal&) = default;
};

enum class Endianness { LittleEndian, BigEndian };

// The value types with a fixed wire size.
template <class T>
concept WireScalar =
    std::is_same_v<T, bool> || std::is_same_v<T, std::uint8_t> || std::is_same_v<T, std::int8_t> ||
    std::is_same_v<T, std::int16_t> || std::is_same_v<T, std::uint16_t> ||
    std::is_same_v<T, char16_t> || std::is_same_v<T, std::int32_t> ||
    std::is_same_v<T, std::uint32_t> || std::is_same_v<T, std::int64_t> ||
    std::is_same_v<T, std::uint64_t> || std::is_same_v<T, float> || std::is_same_v<T, double> ||
    std::is_same_v<T, Decimal>;

// The checks, the reader's position and the writer's growth all use this size, so it must match
// what Store writes and Load reads.
template <WireScalar T>
inline constexpr std::size_t WireSize = std::is_same_v<T, Decimal> ? 16 : sizeof(T);

class EndianBitConverter {
 public:
  static const EndianBitConverter Big;
  static const EndianBitConverter Little;

  bool IsLittleEndian() const { return endianness_ == Endianness::LittleEndian; }
  Endianness endianness() const { return endianness_; }

  // Assembles up to 8 bytes into a value (no bounds check: callers have checked).
  std::int64_t FromBytes(const std::uint8_t* buffer, int bytesToConvert) const {
    // Unsigned, so that shifting a set top bit out or along is well defined.
    std::uint64_t v = 0;
    if (IsLittleEndian()) {
      // Starts at the last byte, which is the most significant here: 34 12 becomes 0x12, then
      // 0x1234.
      for (int i = bytesToConvert - 1; i >= 0; --i) v = (v << 8) | buffer[i];
    } else {
      // The first byte is the most significant: 12 34 becomes 0x12, then 0x1234.
      for (int i = 0; i < bytesToConvert; ++i) v = (v << 8) | buffer[i];
    }
    // Fewer than 8 bytes are not sign-extended here: FF FE comes back as 65534, and Load's
    // narrowing cast makes it -2 for a 16-bit signed type.
    return static_cast<std::int64_t>(v);
  }
  // Writes the low `bytes` bytes of the value (no bounds check).
  void CopyBytesImpl(std::int64_t value, int bytes, std::uint8_t* buffer) const {
    auto v = static_cast<std::uint64_t>(value);
    if (IsLittleEndian()) {
      // Each round stores the lowest byte and shifts it away, so 0x1234 in two bytes gives 34 12.
      for (int i = 0; i < bytes; ++i, v >>= 8) buffer[i] = static_cast<std::uint8_t>(v);
    } else {
      // Fills from the end, so the lowest byte lands last and 0x1234 in two bytes gives 12 34.
      for (int i = bytes - 1; i >= 0; --i, v >>= 8) buffer[i] = static_cast<std::uint8_t>(v);
    }
  }

  // Writes the value's bytes at `index`; std::invalid_argument when it does not fit.
  template <WireScalar T>
  void CopyBytes(T value, std::span<std::uint8_t> buffer, std::size_t index) const;
  template <WireScalar T>
  std::array<std::uint8_t, WireSize<T>> GetBytes(T value) const {
    std::array<std::uint8_t, WireSize<T>> out{};
    // The unchecked form fits because the array is exactly WireSize long.
    Store(value, out.data());
    return out;
  }

  // Reads a value at `startIndex`; std::out_of_range naming "startIndex" when it is not there.
  bool ToBoolean(std::span<const std::uint8_t> value, std::size_t startIndex) const { return Read<bool>(value, startIndex); }
  char16_t ToChar(std::span<const std::uint8_t> value, std::size_t startIndex) const { return Read<char16_t>(value, startIndex); }
  std::int16_t ToInt16(std::span<const std::uint8_t> value, std::size_t startIndex) const { return Read<std::int16_t>(value, startIndex); }
  std::uint16_t ToUInt16(std::span<const std::uint8_t> value, std::size_t startIndex) const { return Read<std::uint16_t>(value, startIndex); }
  std::int32_t ToInt32(std::span<const std::uint8_t> value, std::size_t startIndex) const { return Read<std::int32_t>(value, startIndex); }
  std::uint32_t ToUInt32(std::span<const std::uint8_t> value, std::size_t startIndex) const { return Read<std::uint32_t>(value, startIndex); }
  std::int64_t ToInt64(std::span<const std::uint8_t> value, std::size_t startIndex) const { return Read<std::int64_t>(value, startIndex); }
  std::uint64_t ToUInt64(std::span<const std::uint8_t> value, std::size_t startIndex) const { return Read<std::uint64_t>(value, startIndex); }
  float ToSingle(std::span<const std::uint8_t> value, std::size_t startIndex) const { return Read<float>(value, startIndex); }
  double ToDouble(std::span<const std::uint8_t> value, std::size_t startIndex) const { return Read<double>(value, startIndex); }
  Decimal ToDecimal(std::span<const std::uint8_t> value, std::size_t startIndex) const { return Read<Decimal>(value, startIndex); }

  // Copies the bit pattern and does not convert the number: 1.0 gives 0x3FF0000000000000.
  static std::int64_t DoubleToInt64Bits(double v) { return std::bit_cast<std::int64_t>(v); }
  static double Int64BitsToDouble(std::int64_t v) { return std::bit_cast<double>(v); }
  static std::int32_t SingleToInt32Bits(float v) { return std::bit_cast<std::int32_t>(v); }
  static float Int32BitsToSingle(std::int32_t v) { return std::bit_cast<float>(v); }

  // Unchecked forms for callers that have checked the room themselves (writer, reader, frames).
  template <WireScalar T>
  void Store(T value, std::uint8_t* out) const {
    // The branches are chosen at compile time. They have to be, since the integer cast in the last
    // one would not compile for a Decimal.
    if constexpr (std::is_same_v<T, Decimal>) {
      Store(value.low, out);
      Store(value.middle, out + 4);
      Store(value.high, out + 8);
      Store(value.flags, out + 12);
    } else if constexpr (std::is_same_v<T, bool>) {
      // Writes exactly 0 or 1, though Load accepts any nonzero byte as true.
      out[0] = value ? 1 : 0;
    } else if constexpr (std::is_same_v<T, float>) {
      Store(SingleToInt32Bits(value), out);
    } else if constexpr (std::is_same_v<T, double>) {
      Store(DoubleToInt64Bits(value), out);
    } else {
      // Widening a negative value extends its sign, but only the low sizeof(T) bytes are written:
      // a 16-bit -2 is stored as FF FE in big-endian order.
      CopyBytesImpl(static_cast<std::int64_t>(value), sizeof(T), out);
    }
  }
  template <WireScalar T>
  T Load(const std::uint8_t* in) const {
    if constexpr (std::is_same_v<T, Decimal>) {
      return Decimal{Load<std::int32_t>(in), Load<std::int32_t>(in + 4), Load<std::int32_t>(in + 8),
                     Load<std::int32_t>(in + 12)};
    } else if constexpr (std::is_same_v<T, bool>) {
      return in[0] != 0;
    } else if constexpr (std::is_same_v<T, float>) {
      return Int32BitsToSingle(Load<std::int32_t>(in));
    } else if constexpr (std::is_same_v<T, double>) {
      return Int64BitsToDouble(Load<std::int64_t>(in));
    } else {
      // The cast keeps the low bits, which restores the sign of narrow signed types.
      return static_cast<T>(FromBytes(in, sizeof(T)));
    }
  }

 protected:
  explicit constexpr EndianBitConverter(Endianness e) : endianness_(e) {}

 private:
  template <WireScalar T>
  T Read(std::span<const std::uint8_t> value, std::size_t startIndex) const;

  Endianness endianness_;
};

// A default-constructible converter that behaves like Big. It adds no state and overrides nothing,
// so using it through a base reference changes nothing.
class BigEndianBitConverter : public EndianBitConverter {
 public:
  constexpr BigEndianBitConverter() : EndianBitConverter(Endianness::BigEndian) {}
};

class LittleEndianBitConverter : public EndianBitConverter {
 public:
  constexpr LittleEndianBitConverter() : EndianBitConverter(Endianness::LittleEndian) {}
};

// Defined after the class because its type must be complete first. Being constexpr, both objects
// are ready before any dynamic initialisation of other globals runs.
inline constexpr EndianBitConverter EndianBitConverter::Big{Endianness::BigEndian};
inline constexpr EndianBitConverter EndianBitConverter::Little{Endianness::LittleEndian};

void ThrowStartIndexOutOfRange();
void ThrowBufferTooSmall();

template <WireScalar T>
void EndianBitConverter::CopyBytes(T value, std::span<std::uint8_t> buffer, std::size_t index) const {
  // The index is tested first so that the unsigned subtraction cannot wrap: with a size of 4 and
  // an index of 6 it would give a huge number and pass.
  if (index > buffer.size() || buffer.size() - index < WireSize<T>) ThrowBufferTooSmall();
  Store(value, buffer.data() + index);
}

template <WireScalar T>
T EndianBitConverter::Read(std::span<const std::uint8_t> value, std::size_t startIndex) const {
  // With 8 bytes, a 4-byte value at 4 passes because 4 remain; at 5 only 3 remain and it throws. A
  // start equal to the size passes the first test and fails the second.
  if (startIndex > value.size() || value.size() - startIndex < WireSize<T>) ThrowStartIndexOutOfRange();
  return Load<T>(value.data() + startIndex);
}

}  // namespace Vessik::Networking
