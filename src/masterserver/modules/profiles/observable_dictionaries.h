#pragma once
// The map kinds of profile property:
//
//   ObservableDictionary       text -> text
//   ObservableDictionaryInt    int32 -> int32
//   ObservableDictStringInt    text -> int32
//   ObservableDictStringFloat  text -> float
//
// Full form: int32 count, then each entry's key and value (texts in the string form).
// Update form: int32 count of queued changes, then each as its operation (uint8: 0 set,
// 1 remove), its key and, for a set only, its value. Text form: a JSON object, one member
// per entry (int32 keys as decimal text).
//
// Reading a full or text form merges: entries it names are set, the others stay. Applying
// an update form queues what it applied as changes of this copy, so a copy that relays
// updates (the master, between a game server and the client) passes them on.

#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "masterserver/modules/profiles/observable_property.h"

namespace Vessik::MasterServer {

template <class K, class V>
class ObservableDictionaryOf : public ObservableBase {
 public:
  using Map = std::map<K, V>;

  static constexpr std::uint8_t SetOperation = 0;
  static constexpr std::uint8_t RemoveOperation = 1;

  struct UpdateEntry {
    std::uint8_t Operation = SetOperation;
    K Key{};
    V Value{};
  };

  explicit ObservableDictionaryOf(std::int16_t key) : ObservableBase(key) {}
  // The property keeps its own copy of the defaults.
  ObservableDictionaryOf(std::int16_t key, const Map& defaultValues) : ObservableBase(key), values_(defaultValues) {}

  // Adds or replaces, marks dirty and queues a set.
  void SetValue(const K& key, V value);
  // Removes (nothing when missing); marks dirty and queues a remove either way.
  void Remove(const K& key);
  // The stored value, or 0 when there is none.
  V GetValue(const K& key) const;
  std::vector<V> Values() const;
  // A copy of the entries.
  std::vector<std::pair<K, V>> Pairs() const;
  // The map itself: changes made through it are not tracked.
  Map& UnderlyingDictionary() { return values_; }
  const Map& UnderlyingDictionary() const { return values_; }

  std::vector<std::uint8_t> ToBytes() const override;
  void FromBytes(std::span<const std::uint8_t> data) override;
  std::string SerializeToString() const override;
  void DeserializeFromString(std::string_view text) override;
  std::vector<std::uint8_t> GetUpdates() const override;
  // Marks the property dirty once, after the last entry.
  void ApplyUpdates(std::span<const std::uint8_t> data) override;
  void ClearUpdates() override { updates_.clear(); }

 protected:
  // Called with the count of each update form about to be applied.
  virtual void OnApplyingUpdates(std::int32_t count) { (void)count; }

 private:
  Map values_;
  std::deque<UpdateEntry> updates_;
};

extern template class ObservableDictionaryOf<std::string, std::string>;
extern template class ObservableDictionaryOf<std::int32_t, std::int32_t>;
extern template class ObservableDictionaryOf<std::string, std::int32_t>;
extern template class ObservableDictionaryOf<std::string, float>;

class ObservableDictionary final : public ObservableDictionaryOf<std::string, std::string> {
 public:
  using ObservableDictionaryOf::ObservableDictionaryOf;

  // An absent value removes the key.
  void SetValue(const std::string& key, std::optional<std::string> value);
  // None when the key is missing.
  std::optional<std::string> GetValue(const std::string& key) const;
};

class ObservableDictionaryInt final : public ObservableDictionaryOf<std::int32_t, std::int32_t> {
 public:
  using ObservableDictionaryOf::ObservableDictionaryOf;

 protected:
  // Writes "Updates count: <n>" to the framework's error log.
  void OnApplyingUpdates(std::int32_t count) override;
};

class ObservableDictStringInt final : public ObservableDictionaryOf<std::string, std::int32_t> {
 public:
  using ObservableDictionaryOf::ObservableDictionaryOf;
};

class ObservableDictStringFloat final : public ObservableDictionaryOf<std::string, float> {
 public:
  using ObservableDictionaryOf::ObservableDictionaryOf;
};

}  // namespace Vessik::MasterServer
