#pragma once

// The in-memory preference table and its JSON form, without any world or file: the
// PlayerPrefs facade keeps one per world and writes it through to disk.

#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <variant>

namespace engine {

class PrefsStore {
 public:
  // Each key holds exactly one of the three types; a read of another type gives the
  // caller's default, so an int key read with GetFloat does not convert.
  using Value = std::variant<int, float, std::string>;

  bool HasKey(std::string_view key) const;
  int GetInt(std::string_view key, int defaultValue = 0) const;
  float GetFloat(std::string_view key, float defaultValue = 0.0f) const;
  std::string GetString(std::string_view key, std::string_view defaultValue = "") const;

  // A set replaces the key's value and its type.
  void SetInt(std::string_view key, int value);
  void SetFloat(std::string_view key, float value);
  void SetString(std::string_view key, std::string_view value);

  // Returns whether the key existed.
  bool DeleteKey(std::string_view key);
  void DeleteAll();

  std::size_t size() const { return values_.size(); }
  bool empty() const { return values_.empty(); }

  // One JSON object, keys sorted. Ints are JSON integers and floats JSON numbers with a
  // fraction or exponent, written with enough digits to read back bit-exact. JSON has no
  // infinities or NaN, so those floats are written as {"floatBits": <IEEE bits>}.
  // Text that is not valid UTF-8 is written with U+FFFD in place of the bad bytes.
  std::string ToJson() const;

  // Replaces the whole table with the one in `text`. Bad text (not JSON, or not an
  // object) leaves the table empty and returns false with a reason in `error`. Entries
  // whose value is none of the three types (null, bool, arrays, integers beyond int)
  // are skipped and counted in `skipped`; the rest load.
  bool FromJson(std::string_view text, std::string* error = nullptr,
                std::size_t* skipped = nullptr);

 private:
  template <typename T>
  const T* Find(std::string_view key) const;

  std::map<std::string, Value, std::less<>> values_;
};

}  // namespace engine
