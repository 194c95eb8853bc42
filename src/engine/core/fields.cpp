/*
 * Wraps JSON values in typed setters and getters, and runs a class's declared fields over an
 * untyped object pointer. On reading, Document parses the text, FieldTable looks up each field's
 * member, and the field's codec converts it through a getter here. Writing takes the opposite path
 * through the setters and ends in Dump. Getters signal a mismatch by returning false, not by
 * throwing.
 */
#include "engine/core/fields.h"

#include <charconv>
#include <cstdlib>
#include <limits>
#include <nlohmann/json.hpp>

namespace engine {
namespace json_io {

void SetNull(Json& out) { out = nullptr; }
void SetBool(Json& out, bool value) { out = value; }
void SetInt(Json& out, int64_t value) { out = value; }
void SetUInt(Json& out, uint64_t value) { out = value; }
void SetDouble(Json& out, double value) { out = value; }

void SetFloat(Json& out, float value) {
  // Store the double nearest to the float's shortest decimal form, so that 0.1f is written
  // as 0.1 and reads back as the same float.
  char buffer[64];
  // A plain cast of 0.1f would print as 0.10000000149011612; here the buffer holds "0.1" and is
  // parsed back as the double 0.1. to_chars adds no terminator, which strtod needs.
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  if (ec != std::errc()) {
    out = static_cast<double>(value);
    return;
  }
  *end = '\0';
  out = std::strtod(buffer, nullptr);
}

void SetString(Json& out, std::string_view value) { out = std::string(value); }
void MakeObject(Json& out) { out = Json::object(); }

Json& Member(Json& object, std::string_view key) {
  // Anything but an object is discarded here, including a fresh null.
  if (!object.is_object()) object = Json::object();
  // ordered_json keeps members in a vector, so adding another key may invalidate the returned
  // reference.
  return object[std::string(key)];
}

void MakeArray(Json& out, std::size_t size) { out = Json::array(); out.get_ref<Json::array_t&>().resize(size); }
Json& Element(Json& array, std::size_t index) { return array[index]; }

bool IsObject(const Json& value) { return value.is_object(); }
bool IsArray(const Json& value) { return value.is_array(); }
// The library's size() gives 1 for a string or number; this gives 0.
std::size_t Size(const Json& array) { return array.is_array() || array.is_object() ? array.size() : 0; }
const Json& Element(const Json& array, std::size_t index) { return array[index]; }

const Json* Find(const Json& object, std::string_view key) {
  if (!object.is_object()) return nullptr;
  auto it = object.find(key);
  return it == object.end() ? nullptr : &*it;
}

bool GetBool(const Json& value, bool& out) {
  if (!value.is_boolean()) return false;
  out = value.get<bool>();
  return true;
}

bool GetInt(const Json& value, int64_t& out) {
  // Parsed non-negative integers are stored as unsigned, so this case comes first:
  // 9223372036854775808 is refused instead of wrapping to a negative.
  if (value.is_number_unsigned()) {
    const uint64_t u = value.get<uint64_t>();
    if (u > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) return false;
    out = static_cast<int64_t>(u);
    return true;
  }
  if (!value.is_number_integer()) return false;
  out = value.get<int64_t>();
  return true;
}

bool GetUInt(const Json& value, uint64_t& out) {
  if (value.is_number_unsigned()) {
    out = value.get<uint64_t>();
    return true;
  }
  // Covers integers stored as signed: 5 set through SetInt is accepted, -1 is refused.
  if (!value.is_number_integer() || value.get<int64_t>() < 0) return false;
  out = static_cast<uint64_t>(value.get<int64_t>());
  return true;
}

bool GetDouble(const Json& value, double& out) {
  if (!value.is_number()) return false;
  out = value.get<double>();
  return true;
}

bool GetString(const Json& value, std::string& out) {
  if (!value.is_string()) return false;
  out = value.get<std::string>();
  return true;
}

Document::Document() : root_(std::make_unique<Json>()) {}
Document::~Document() = default;
Json& Document::root() { return *root_; }

bool Document::Parse(std::string_view text) {
  // With exceptions off, bad text yields a discarded value, and the old root stays in place.
  Json parsed = Json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
  if (parsed.is_discarded()) return false;
  *root_ = std::move(parsed);
  return true;
}

std::string Document::Dump(bool pretty) const {
  // An indent of -1 gives a single line. The replace handler substitutes invalid UTF-8, where the
  // default would throw.
  return root_->dump(pretty ? 2 : -1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace json_io

const FieldBase* FieldTable::Find(std::string_view name) const {
  for (const auto& f : fields_)
    if (f->name() == name) return f.get();
  return nullptr;
}

void FieldTable::Write(const void* owner, Json& object, SerializeContext* context) const {
  // Makes a class without fields come out as {} and not null.
  if (!object.is_object()) object = Json::object();
  for (const auto& f : fields_) f->Write(owner, object[f->name()], context);
}

void FieldTable::Read(void* owner, const Json& object, SerializeContext* context) const {
  if (!object.is_object()) return;
  // Goes by declaration order, whatever the order of keys in the document, so property setters run
  // in a fixed sequence.
  for (const auto& f : fields_) {
    auto it = object.find(f->name());
    if (it != object.end()) f->Read(owner, *it, context);
  }
}

// Both pointers must be to the table's class, since fields cast them unchecked.
void FieldTable::Copy(const void* from, void* to) const {
  for (const auto& f : fields_) f->Copy(from, to);
}

void FieldTable::RemapRefs(void* owner, const RefRemapper& remapper) const {
  for (const auto& f : fields_) f->RemapRefs(owner, remapper);
}

}  // namespace engine
