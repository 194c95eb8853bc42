/*
 * Implements the number and text properties, plus the float parsing and formatting they use. A
 * setter stores the value and then calls MarkDirty, which is how the owning profile hears of it.
 * Loading from text never marks the property, so restoring a stored profile does not count as a
 * change. The numbers are parsed in full before value_ is assigned, so a refused input leaves the
 * old value.
 */
#include "masterserver/modules/profiles/observable_scalars.h"

#include <array>
#include <charconv>

#include "masterserver/modules/profiles/profile_bytes.h"

namespace Vessik::MasterServer {

namespace ProfileBytes {

float ParseFloat(std::string_view text) {
  float value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars stops at the first character it cannot use, so the end is checked too: "1.5x"
  // parses as 1.5 but is refused for the x.
  if (error != std::errc() || end != text.data() + text.size() || text.empty()) {
    throw std::invalid_argument("not a number: \"" + std::string(text) + "\"");
  }
  return value;
}

std::string FormatFloat(float value) {
  std::array<char, 32> buffer{};
  const auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
  (void)error;  // 32 characters hold every float
  // to_chars writes no terminating zero, so the string is built from the two pointers.
  return std::string(buffer.data(), end);
}

}  // namespace ProfileBytes

// ---- ObservableInt

void ObservableInt::Add(std::int32_t amount) {
  // Signed overflow is undefined in C++, so the sum is made unsigned: 2147483647 plus 1 gives
  // -2147483648.
  value_ = static_cast<std::int32_t>(static_cast<std::uint32_t>(value_) + static_cast<std::uint32_t>(amount));
  MarkDirty();
}

void ObservableInt::Set(std::int32_t value) {
  value_ = value;
  MarkDirty();
}

bool ObservableInt::TryTake(std::int32_t amount) {
  // Worked out in 64 bits so the difference cannot wrap: -2147483648 less 1 stays negative and is
  // refused. Taking 5 from 5 leaves 0 and passes.
  if (static_cast<std::int64_t>(value_) - amount < 0) return false;
  value_ = static_cast<std::int32_t>(static_cast<std::uint32_t>(value_) - static_cast<std::uint32_t>(amount));
  MarkDirty();
  return true;
}

std::vector<std::uint8_t> ObservableInt::ToBytes() const {
  return ProfileBytes::Written([&](auto& writer) { writer.Write(value_); });
}

void ObservableInt::FromBytes(std::span<const std::uint8_t> data) {
  std::int32_t value = 0;
  // Read into a local because ReadWhole finds leftover bytes only after the value has been read.
  ProfileBytes::ReadWhole(data, [&](auto& reader) { value = reader.ReadInt32(); });
  value_ = value;
}

std::string ObservableInt::SerializeToString() const { return std::to_string(value_); }

void ObservableInt::DeserializeFromString(std::string_view text) {
  value_ = ProfileBytes::ParseInteger<std::int32_t>(text);
}

void ObservableInt::ApplyUpdates(std::span<const std::uint8_t> data) {
  FromBytes(data);
  // FromBytes is silent for this kind, so without this mark the profile would not learn of an
  // applied update.
  MarkDirty();
}

// ---- ObservableFloat

void ObservableFloat::Add(std::int32_t amount) {
  // A float holds every whole number only up to 16777216; adding 1 to that leaves it unchanged.
  value_ += static_cast<float>(amount);
  MarkDirty();
}

void ObservableFloat::Set(std::int32_t value) {
  value_ = static_cast<float>(value);
  MarkDirty();
}

bool ObservableFloat::TryTake(std::int32_t amount) {
  const float taken = static_cast<float>(amount);
  // Written as a negated comparison so that a NaN value, which compares false with everything, is
  // refused.
  if (!(value_ >= taken)) return false;
  value_ -= taken;
  MarkDirty();
  return true;
}

std::vector<std::uint8_t> ObservableFloat::ToBytes() const {
  return ProfileBytes::Written([&](auto& writer) { writer.Write(value_); });
}

void ObservableFloat::FromBytes(std::span<const std::uint8_t> data) {
  float value = 0;
  ProfileBytes::ReadWhole(data, [&](auto& reader) { value = reader.ReadSingle(); });
  value_ = value;
  MarkDirty();
}

std::string ObservableFloat::SerializeToString() const { return ProfileBytes::FormatFloat(value_); }

void ObservableFloat::DeserializeFromString(std::string_view text) { value_ = ProfileBytes::ParseFloat(text); }

void ObservableFloat::ApplyUpdates(std::span<const std::uint8_t> data) {
  FromBytes(data);
  MarkDirty();
}

// ---- ObservableString

void ObservableString::Set(std::string value) {
  value_ = std::move(value);
  MarkDirty();
}

std::vector<std::uint8_t> ObservableString::ToBytes() const {
  // No length is written here, as the profile's entry around the block carries it; an empty text
  // gives an empty block.
  return std::vector<std::uint8_t>(value_.begin(), value_.end());
}

void ObservableString::FromBytes(std::span<const std::uint8_t> data) {
  value_.assign(reinterpret_cast<const char*>(data.data()), data.size());
  MarkDirty();
}

}  // namespace Vessik::MasterServer
