/*
 * Implements the map properties once as a template and gives it four key and value pairings. Small
 * overloads and specializations above the template choose the binary and JSON form of each type,
 * so the map code itself is free of type checks. Local changes and applied updates both go into
 * the map and into an ordered queue; GetUpdates writes that queue and ApplyUpdates replays one
 * from another copy. Loading a full or text form touches only the map, so it neither queues
 * changes nor marks the property dirty.
 */
#include "masterserver/modules/profiles/observable_dictionaries.h"

#include <limits>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "masterserver/modules/profiles/profile_bytes.h"
#include "masterserver/net/logging.h"

namespace Vessik::MasterServer {
namespace {

using Networking::EndianBinaryReader;
using Networking::EndianBinaryWriter;

// Each Put must write exactly what the Take of the same type reads, or everything after it in the
// data is misread.
void Put(EndianBinaryWriter& writer, const std::string& value) { writer.Write(std::string_view(value)); }
void Put(EndianBinaryWriter& writer, std::int32_t value) { writer.Write(value); }
void Put(EndianBinaryWriter& writer, float value) { writer.Write(value); }

// Functions cannot be overloaded on return type alone, so the caller names the type. The general
// form has no body: a type without a specialization fails to link.
template <class T>
T Take(EndianBinaryReader& reader);
template <>
std::string Take<std::string>(EndianBinaryReader& reader) {
  return reader.ReadString();
}
template <>
std::int32_t Take<std::int32_t>(EndianBinaryReader& reader) {
  return reader.ReadInt32();
}
template <>
float Take<float>(EndianBinaryReader& reader) {
  return reader.ReadSingle();
}

// JSON member names are text, so number keys go through KeyText on the way out and KeyFromText on
// the way in.
std::string KeyText(const std::string& key) { return key; }
std::string KeyText(std::int32_t key) { return std::to_string(key); }

template <class K>
K KeyFromText(const std::string& text);
template <>
std::string KeyFromText<std::string>(const std::string& text) {
  return text;
}
template <>
std::int32_t KeyFromText<std::int32_t>(const std::string& text) {
  return ProfileBytes::ParseInteger<std::int32_t>(text);
}

template <class V>
V ValueFromJson(const nlohmann::json& json);
template <>
std::string ValueFromJson<std::string>(const nlohmann::json& json) {
  if (!json.is_string()) throw std::invalid_argument("a text value was expected in " + json.dump());
  return json.get<std::string>();
}
template <>
std::int32_t ValueFromJson<std::int32_t>(const nlohmann::json& json) {
  constexpr auto kMin = std::numeric_limits<std::int32_t>::min();
  constexpr auto kMax = std::numeric_limits<std::int32_t>::max();
  // The parser keeps non-negative whole numbers as unsigned, so they are checked before any signed
  // conversion. Read as signed 64-bit, 18446744073709551615 would become -1 and pass the range
  // check below.
  if (json.is_number_unsigned()) {
    if (json.get<std::uint64_t>() > static_cast<std::uint64_t>(kMax)) {
      throw std::invalid_argument("a 32-bit number was expected in " + json.dump());
    }
    return static_cast<std::int32_t>(json.get<std::uint64_t>());
  }
  // Numbers written with a fraction are refused, even 3.0.
  if (!json.is_number_integer()) throw std::invalid_argument("a whole number was expected in " + json.dump());
  const auto value = json.get<std::int64_t>();
  if (value < kMin || value > kMax) throw std::invalid_argument("a 32-bit number was expected in " + json.dump());
  return static_cast<std::int32_t>(value);
}
template <>
float ValueFromJson<float>(const nlohmann::json& json) {
  // Whole numbers are accepted too: 3 is read as 3.0.
  if (!json.is_number()) throw std::invalid_argument("a number was expected in " + json.dump());
  return json.get<float>();
}

}  // namespace

template <class K, class V>
void ObservableDictionaryOf<K, V>::SetValue(const K& key, V value) {
  // Copied here because the queue entry below takes the value by move. Setting a key to 1 and then
  // 2 queues two entries; replayed in order they end at 2.
  values_[key] = value;
  MarkDirty();
  updates_.push_back(UpdateEntry{SetOperation, key, std::move(value)});
}

template <class K, class V>
void ObservableDictionaryOf<K, V>::Remove(const K& key) {
  values_.erase(key);
  MarkDirty();
  // The empty value only fills the field; GetUpdates does not write it for a remove.
  updates_.push_back(UpdateEntry{RemoveOperation, key, V{}});
}

template <class K, class V>
V ObservableDictionaryOf<K, V>::GetValue(const K& key) const {
  const auto found = values_.find(key);
  // Returns a default value without adding the key, which indexing the map would do.
  return found == values_.end() ? V{} : found->second;
}

template <class K, class V>
std::vector<V> ObservableDictionaryOf<K, V>::Values() const {
  std::vector<V> values;
  values.reserve(values_.size());
  // Values come in ascending key order, the order of the map.
  for (const auto& [key, value] : values_) values.push_back(value);
  return values;
}

template <class K, class V>
std::vector<std::pair<K, V>> ObservableDictionaryOf<K, V>::Pairs() const {
  return std::vector<std::pair<K, V>>(values_.begin(), values_.end());
}

template <class K, class V>
std::vector<std::uint8_t> ObservableDictionaryOf<K, V>::ToBytes() const {
  return ProfileBytes::Written([&](EndianBinaryWriter& writer) {
    // An int32 to int32 map with two entries takes 4 + 2 * 8 = 20 bytes.
    writer.Write(static_cast<std::int32_t>(values_.size()));
    for (const auto& [key, value] : values_) {
      Put(writer, key);
      Put(writer, value);
    }
  });
}

template <class K, class V>
void ObservableDictionaryOf<K, V>::FromBytes(std::span<const std::uint8_t> data) {
  ProfileBytes::ReadWhole(data, [&](EndianBinaryReader& reader) {
    const std::int32_t count = reader.ReadInt32();
    // A count of zero or less reads no entries.
    for (std::int32_t i = 0; i < count; ++i) {
      // The key needs its own statement. In an assignment the right side is evaluated first, so
      // reading both in one line would take the value before the key.
      K key = Take<K>(reader);
      values_[key] = Take<V>(reader);
    }
  });
}

template <class K, class V>
std::string ObservableDictionaryOf<K, V>::SerializeToString() const {
  nlohmann::json object = nlohmann::json::object();
  // An int32 entry 5 -> 7 becomes {"5":7}.
  for (const auto& [key, value] : values_) object[KeyText(key)] = value;
  return object.dump();
}

template <class K, class V>
void ObservableDictionaryOf<K, V>::DeserializeFromString(std::string_view text) {
  const nlohmann::json object = nlohmann::json::parse(text);
  if (!object.is_object()) throw std::invalid_argument("a JSON object was expected for a profile dictionary");
  // Entries are stored one by one, so those before a value of the wrong type remain when the
  // exception leaves.
  for (const auto& [name, value] : object.items()) values_[KeyFromText<K>(name)] = ValueFromJson<V>(value);
}

template <class K, class V>
std::vector<std::uint8_t> ObservableDictionaryOf<K, V>::GetUpdates() const {
  return ProfileBytes::Written([&](EndianBinaryWriter& writer) {
    // Setting 3 to 9 and then removing 4 in an int32 map gives 4 + (1 + 4 + 4) + (1 + 4) = 18
    // bytes.
    writer.Write(static_cast<std::int32_t>(updates_.size()));
    for (const UpdateEntry& entry : updates_) {
      writer.Write(entry.Operation);
      Put(writer, entry.Key);
      if (entry.Operation == SetOperation) Put(writer, entry.Value);
    }
  });
}

template <class K, class V>
void ObservableDictionaryOf<K, V>::ApplyUpdates(std::span<const std::uint8_t> data) {
  ProfileBytes::ReadWhole(data, [&](EndianBinaryReader& reader) {
    const std::int32_t count = reader.ReadInt32();
    OnApplyingUpdates(count);
    for (std::int32_t i = 0; i < count; ++i) {
      const std::uint8_t operation = reader.ReadByte();
      K key = Take<K>(reader);
      // A remove carries no value, so the operation decides whether one is read. Every operation
      // other than remove is read as a set.
      if (operation == RemoveOperation) {
        values_.erase(key);
        updates_.push_back(UpdateEntry{RemoveOperation, std::move(key), V{}});
      } else {
        V value = Take<V>(reader);
        // The map is updated first because the queue entry moves the key and value away.
        values_[key] = value;
        updates_.push_back(UpdateEntry{SetOperation, std::move(key), std::move(value)});
      }
    }
  });
  // Also reached for an update with no entries, which marks the property dirty all the same.
  MarkDirty();
}

// The template bodies are visible only in this source file. A new pairing needs a line here and
// its extern line in the header, and a new type also needs its own Put, Take and JSON conversions.
template class ObservableDictionaryOf<std::string, std::string>;
template class ObservableDictionaryOf<std::int32_t, std::int32_t>;
template class ObservableDictionaryOf<std::string, std::int32_t>;
template class ObservableDictionaryOf<std::string, float>;

void ObservableDictionary::SetValue(const std::string& key, std::optional<std::string> value) {
  if (!value) {
    Remove(key);
    return;
  }
  // The base class name is required: a plain SetValue would convert the text back to an optional
  // and call this method again without end.
  ObservableDictionaryOf::SetValue(key, std::move(*value));
}

// Tells a missing key from one stored with empty text; the base version returns empty text for
// both.
std::optional<std::string> ObservableDictionary::GetValue(const std::string& key) const {
  const auto found = UnderlyingDictionary().find(key);
  if (found == UnderlyingDictionary().end()) return std::nullopt;
  return found->second;
}

// Called before the entries are read, so the count is logged even when one of them then fails to
// read.
void ObservableDictionaryInt::OnApplyingUpdates(std::int32_t count) {
  Networking::Logs::Error("Updates count: " + std::to_string(count));
}

}  // namespace Vessik::MasterServer
