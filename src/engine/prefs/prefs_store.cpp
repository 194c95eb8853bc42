/*
 * Keeps typed values by key and converts the table to and from JSON text. A value's type has to
 * survive the round trip, since lookups do not convert: ints are written as JSON integers, finite
 * floats with a fraction or exponent, and text as strings. Infinities and NaN, which JSON numbers
 * cannot express, go into a one-member object holding their bits. FromJson replaces the table's
 * contents and counts the entries it cannot represent.
 */
#include "engine/prefs/prefs_store.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

#include <nlohmann/json.hpp>

namespace engine {
namespace {

using Json = nlohmann::json;

constexpr const char* kFloatBitsKey = "floatBits";

// Widening a finite float to double is exact. Positive infinity has the bits 0x7F800000 and
// becomes {"floatBits": 2139095040}; storing bits also keeps the sign of an infinity and the
// payload of a NaN.
Json FloatToJson(float value) {
  if (std::isfinite(value)) return Json(static_cast<double>(value));
  return Json{{kFloatBitsKey, std::bit_cast<std::uint32_t>(value)}};
}

// Converts one stored JSON value back; false for anything the table cannot hold.
bool JsonToValue(const Json& json, PrefsStore::Value& out) {
  switch (json.type()) {
    // The parser uses this type for negative numbers and number_unsigned for the rest, so -5
    // arrives here and 5 in the next case. Both need a range check: 2147483648 is refused, not
    // wrapped.
    case Json::value_t::number_integer: {
      auto value = json.get<std::int64_t>();
      if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max()) {
        return false;
      }
      out = static_cast<int>(value);
      return true;
    }
    case Json::value_t::number_unsigned: {
      auto value = json.get<std::uint64_t>();
      if (value > static_cast<std::uint64_t>(std::numeric_limits<int>::max())) return false;
      out = static_cast<int>(value);
      return true;
    }
    case Json::value_t::number_float:
      // Written from a float, so the double converts back without rounding.
      out = static_cast<float>(json.get<double>());
      return true;
    case Json::value_t::string:
      out = json.get<std::string>();
      return true;
    case Json::value_t::object: {
      // Exactly one member is required, so an object that merely contains the key among others is
      // refused.
      if (json.size() != 1) return false;
      auto bits = json.find(kFloatBitsKey);
      if (bits == json.end() || !bits->is_number_unsigned()) return false;
      auto raw = bits->get<std::uint64_t>();
      if (raw > std::numeric_limits<std::uint32_t>::max()) return false;
      out = std::bit_cast<float>(static_cast<std::uint32_t>(raw));
      return true;
    }
    default:
      return false;
  }
}

}  // namespace

template <typename T>
const T* PrefsStore::Find(std::string_view key) const {
  auto it = values_.find(key);
  if (it == values_.end()) return nullptr;
  // get_if gives null when the entry holds another type, so a missing key and a wrong type look
  // the same to the getters, which then return the default.
  return std::get_if<T>(&it->second);
}

bool PrefsStore::HasKey(std::string_view key) const { return values_.find(key) != values_.end(); }

int PrefsStore::GetInt(std::string_view key, int defaultValue) const {
  const int* value = Find<int>(key);
  return value ? *value : defaultValue;
}

float PrefsStore::GetFloat(std::string_view key, float defaultValue) const {
  const float* value = Find<float>(key);
  return value ? *value : defaultValue;
}

std::string PrefsStore::GetString(std::string_view key, std::string_view defaultValue) const {
  const std::string* value = Find<std::string>(key);
  return value ? *value : std::string(defaultValue);
}

void PrefsStore::SetInt(std::string_view key, int value) {
  // Replaces the whole value, including its type: after SetString and then SetInt on one key,
  // GetString returns its default.
  values_.insert_or_assign(std::string(key), Value(value));
}

void PrefsStore::SetFloat(std::string_view key, float value) {
  values_.insert_or_assign(std::string(key), Value(value));
}

void PrefsStore::SetString(std::string_view key, std::string_view value) {
  // The text is copied into an owned string because the caller's view may not outlive the call.
  values_.insert_or_assign(std::string(key), Value(std::string(value)));
}

bool PrefsStore::DeleteKey(std::string_view key) {
  auto it = values_.find(key);
  if (it == values_.end()) return false;
  values_.erase(it);
  return true;
}

void PrefsStore::DeleteAll() { values_.clear(); }

std::string PrefsStore::ToJson() const {
  // Starting from an object makes an empty table print as {} instead of null, which FromJson would
  // refuse.
  Json root = Json::object();
  for (const auto& [key, value] : values_) {
    Json& slot = root[key];
    if (const int* i = std::get_if<int>(&value)) {
      slot = *i;
    } else if (const float* f = std::get_if<float>(&value)) {
      slot = FloatToJson(*f);
    } else {
      // Relies on text being the one type left; if Value gained another type, std::get would throw
      // here until a branch was added.
      slot = std::get<std::string>(value);
    }
  }
  // Replacing bad UTF-8 keeps a save from failing over one odd string.
  return root.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
}

bool PrefsStore::FromJson(std::string_view text, std::string* error, std::size_t* skipped) {
  // Cleared before parsing, so a failed load leaves an empty table and not the previous contents.
  values_.clear();
  if (skipped != nullptr) *skipped = 0;

  Json root;
  try {
    // Empty text is a parse error too, so a zero-length file does not count as an empty table.
    root = Json::parse(text.begin(), text.end());
  } catch (const Json::parse_error& e) {
    if (error != nullptr) *error = e.what();
    return false;
  }
  if (!root.is_object()) {
    if (error != nullptr) *error = "the top level is not a JSON object";
    return false;
  }
  for (const auto& [key, json] : root.items()) {
    Value value;
    if (JsonToValue(json, value)) {
      // The table was cleared and a parsed object holds each key once, so emplace does not meet an
      // existing entry.
      values_.emplace(key, std::move(value));
    } else if (skipped != nullptr) {
      ++*skipped;
    }
  }
  return true;
}

}  // namespace engine
