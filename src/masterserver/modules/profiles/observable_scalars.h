#pragma once
// The single-value kinds of profile property. Their update form is their full form: a
// change always carries the whole value.
//
//   ObservableInt    4 bytes, int32          text: decimal digits
//   ObservableFloat  4 bytes, IEEE single    text: shortest decimal that reads back the same
//   ObservableString the UTF-8 bytes alone   text: the text itself
//
// A number's block of another length than 4 is refused (std::out_of_range when short,
// std::invalid_argument when long), so a damaged block is never read as a value.

#include <cstdint>
#include <string>

#include "masterserver/modules/profiles/observable_property.h"

namespace Vessik::MasterServer {

class ObservableInt final : public ObservableBase {
 public:
  ObservableInt(std::int16_t key, std::int32_t defaultValue) : ObservableBase(key), value_(defaultValue) {}

  std::int32_t Value() const { return value_; }
  // Wraps around on overflow, as 32-bit arithmetic does.
  void Add(std::int32_t amount);
  // Marks the property dirty even when the value does not change.
  void Set(std::int32_t value);
  // Takes the amount when what remains is not negative; false (and no change) otherwise.
  bool TryTake(std::int32_t amount);

  std::vector<std::uint8_t> ToBytes() const override;
  // Replaces the value without marking the property dirty.
  void FromBytes(std::span<const std::uint8_t> data) override;
  std::string SerializeToString() const override;
  void DeserializeFromString(std::string_view text) override;
  std::vector<std::uint8_t> GetUpdates() const override { return ToBytes(); }
  void ApplyUpdates(std::span<const std::uint8_t> data) override;
  void ClearUpdates() override {}

 private:
  std::int32_t value_;
};

// The amounts are whole numbers, as for ObservableInt; the value itself is a float.
class ObservableFloat final : public ObservableBase {
 public:
  ObservableFloat(std::int16_t key, std::int32_t defaultValue)
      : ObservableBase(key), value_(static_cast<float>(defaultValue)) {}

  float Value() const { return value_; }
  void Add(std::int32_t amount);
  void Set(std::int32_t value);
  // Takes the amount when the value is at least the amount.
  bool TryTake(std::int32_t amount);

  std::vector<std::uint8_t> ToBytes() const override;
  // Replaces the value and marks the property dirty.
  void FromBytes(std::span<const std::uint8_t> data) override;
  std::string SerializeToString() const override;
  void DeserializeFromString(std::string_view text) override;
  std::vector<std::uint8_t> GetUpdates() const override { return ToBytes(); }
  // FromBytes and then a second mark: listeners hear an applied update twice.
  void ApplyUpdates(std::span<const std::uint8_t> data) override;
  void ClearUpdates() override {}

 private:
  float value_;
};

class ObservableString final : public ObservableBase {
 public:
  ObservableString(std::int16_t key, std::string defaultVal) : ObservableBase(key), value_(std::move(defaultVal)) {}

  const std::string& Value() const { return value_; }
  void Set(std::string value);

  std::vector<std::uint8_t> ToBytes() const override;
  // The whole data is the text; marks the property dirty.
  void FromBytes(std::span<const std::uint8_t> data) override;
  std::string SerializeToString() const override { return value_; }
  void DeserializeFromString(std::string_view text) override { value_ = std::string(text); }
  std::vector<std::uint8_t> GetUpdates() const override { return ToBytes(); }
  void ApplyUpdates(std::span<const std::uint8_t> data) override { FromBytes(data); }
  void ClearUpdates() override {}

 private:
  std::string value_;
};

}  // namespace Vessik::MasterServer
