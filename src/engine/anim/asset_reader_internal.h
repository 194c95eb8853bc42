/*
 * Parses JSON text, then copies single members of the parsed objects into typed variables,
 * checking kind and range on the way. Parse comes first and fills the document; the caller then
 * hands that document, or a value inside it, to the member readers together with the path that
 * leads there. Every refusal goes through Fail, which keeps one message per reader, so a caller
 * can stop at the first false or read on and ask failed() at the end.
 */
#pragma once
// Private to the animation module: reading animation documents field by field, so that a
// refusal names the file and the field ("soldier.json: layers[1].weight: ...").

#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace engine::anim_detail {

using JsonValue = nlohmann::ordered_json;

// Arrays and objects count alike: 160 open at once pass, the 161st is refused.
inline constexpr int kMaxDocumentDepth = 160;

class AssetReader {
 public:
  explicit AssetReader(std::string_view file) : file_(file) {}

  bool failed() const { return !error_.empty(); }
  const std::string& error() const { return error_; }

  // Records the first failure only; always returns false.
  bool Fail(const std::string& field, const std::string& what) {
    // An empty field stands for the whole document, as in "a.json: (document): not valid JSON".
    // Later failures still return false but leave this message as it is.
    if (error_.empty()) error_ = file_ + ": " + (field.empty() ? std::string("(document)") : field) + ": " + what;
    return false;
  }

  // The root has an empty path, so its members get no leading dot: "" and "name" give "name".
  static std::string Join(const std::string& path, std::string_view key) {
    return path.empty() ? std::string(key) : path + "." + std::string(key);
  }
  static std::string At(const std::string& path, std::size_t index) {
    return path + "[" + std::to_string(index) + "]";
  }

  // Refuses a document nested deeper than maxDepth before the parser (whose values are
  // destroyed and written out recursively) sees it.
  bool Parse(std::string_view text, JsonValue& out, int maxDepth = kMaxDocumentDepth) {
    // Only brackets outside strings count, so a text value such as "[[[" adds no depth.
    int depth = 0;
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
      const char c = text[i];
      if (inString) {
        if (c == '\\') ++i;
        else if (c == '"') inString = false;
      } else if (c == '"') {
        inString = true;
      } else if (c == '[' || c == '{') {
        if (++depth > maxDepth) return Fail("", "nested deeper than " + std::to_string(maxDepth) + " levels");
      } else if (c == ']' || c == '}') {
        --depth;
      }
    }
    // The last two arguments mean no callback and no exceptions: malformed text gives a discarded
    // value to test instead of a throw. The old content of out is gone even when the parse fails.
    out = JsonValue::parse(text.begin(), text.end(), nullptr, false);
    if (out.is_discarded()) return Fail("", "not valid JSON");
    if (!out.is_object()) return Fail("", "not a JSON object");
    return true;
  }

  // An optional member: absent keeps `out`; present with the wrong kind fails.
  bool String(const JsonValue& object, std::string_view key, const std::string& path, std::string& out,
              bool required = false) {
    // find on a value that is not an object finds nothing, so every optional member would look
    // absent. Check array elements with Object() before reading their members.
    auto it = object.find(key);
    if (it == object.end()) return required ? Fail(Join(path, key), "missing") : true;
    if (!it->is_string()) return Fail(Join(path, key), "must be a string");
    out = it->get<std::string>();
    // Only a required string must have text; an optional one may be present and empty. By this
    // point out already holds the empty string.
    if (required && out.empty()) return Fail(Join(path, key), "must not be empty");
    return true;
  }

  bool Bool(const JsonValue& object, std::string_view key, const std::string& path, bool& out) {
    auto it = object.find(key);
    if (it == object.end()) return true;
    if (!it->is_boolean()) return Fail(Join(path, key), "must be true or false");
    out = it->get<bool>();
    return true;
  }

  bool Float(const JsonValue& object, std::string_view key, const std::string& path, float& out,
             float min = -std::numeric_limits<float>::max(), float max = std::numeric_limits<float>::max(),
             bool required = false) {
    auto it = object.find(key);
    if (it == object.end()) return required ? Fail(Join(path, key), "missing") : true;
    if (!it->is_number()) return Fail(Join(path, key), "must be a number");
    const double d = it->get<double>();
    // Compared as floats: a key at "0.7" lies within a clip whose length is "0.7".
    const float v = static_cast<float>(d);
    // Both widths are tested because 1e39 is finite as a double but not as a float. On refusal out
    // keeps its earlier value.
    if (!std::isfinite(d) || !std::isfinite(v) || v < min || v > max)
      return Fail(Join(path, key), "out of range (" + Number(min) + " to " + Number(max) + ")");
    out = v;
    return true;
  }

  bool Int(const JsonValue& object, std::string_view key, const std::string& path, int& out,
           int min = std::numeric_limits<int>::min(), int max = std::numeric_limits<int>::max()) {
    auto it = object.find(key);
    if (it == object.end()) return true;
    // The test is on how the number was written: 3 passes, while 3.0 is stored as floating point
    // and refused.
    if (!it->is_number_integer()) return Fail(Join(path, key), "must be an integer");
    const int64_t v = it->get<int64_t>();
    if (v < min || v > max)
      return Fail(Join(path, key), "out of range (" + std::to_string(min) + " to " + std::to_string(max) + ")");
    out = static_cast<int>(v);
    return true;
  }

  // An optional array member: null when absent, fails when not an array.
  const JsonValue* Array(const JsonValue& object, std::string_view key, const std::string& path) {
    // Null comes back both for an absent member and for one of the wrong kind; only failed() tells
    // them apart. A returned pointer refers into the caller's document and lasts no longer than
    // that value.
    auto it = object.find(key);
    if (it == object.end()) return nullptr;
    if (!it->is_array()) {
      Fail(Join(path, key), "must be an array");
      return nullptr;
    }
    return &*it;
  }

  bool Object(const JsonValue& value, const std::string& path) {
    return value.is_object() ? true : Fail(path, "must be an object");
  }

 private:
  // Shortens the six decimals of std::to_string for messages: 0.500000 becomes "0.5" and 10.000000
  // becomes "10". The default limits of Float print as "-inf" and "inf".
  static std::string Number(float v) {
    if (v <= -std::numeric_limits<float>::max()) return "-inf";
    if (v >= std::numeric_limits<float>::max()) return "inf";
    std::string s = std::to_string(v);
    while (!s.empty() && s.back() == '0') s.pop_back();
    if (!s.empty() && s.back() == '.') s.pop_back();
    return s;
  }

  std::string file_;
  std::string error_;
};

}  // namespace engine::anim_detail
