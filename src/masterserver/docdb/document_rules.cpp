#include "masterserver/docdb/document_rules.h"

#include <cmath>
#include <set>

#include "masterserver/docdb/object_id.h"

namespace Vessik::MasterServer::DocDb::detail {
namespace {

bool IsValidUtf8WithoutNul(std::string_view text) noexcept {
  std::size_t i = 0;
  while (i < text.size()) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c == 0) return false;
    if (c < 0x80) {
      ++i;
      continue;
    }
    std::size_t length = 0;
    std::uint32_t code = 0;
    if ((c & 0xe0) == 0xc0) {
      length = 2;
      code = c & 0x1f;
    } else if ((c & 0xf0) == 0xe0) {
      length = 3;
      code = c & 0x0f;
    } else if ((c & 0xf8) == 0xf0) {
      length = 4;
      code = c & 0x07;
    } else {
      return false;
    }
    if (i + length > text.size()) return false;
    for (std::size_t k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xc0) != 0x80) return false;
      code = (code << 6) | (next & 0x3f);
    }
    // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
    static constexpr std::uint32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < kSmallest[length] || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff)) return false;
    i += length;
  }
  return true;
}

void CheckText(std::string_view text) {
  if (!IsValidUtf8WithoutNul(text)) {
    throw InvalidArgumentError("text must be UTF-8 without NUL characters");
  }
}

void CheckFieldsObject(const nlohmann::json& fields, std::string_view what, std::set<std::string>& seen) {
  if (fields.is_null()) return;
  if (!fields.is_object()) throw InvalidArgumentError(std::string(what) + " must be an object of fields");
  for (const auto& [field, value] : fields.items()) {
    CheckFieldName(field);
    if (field == "_id") throw InvalidArgumentError("an update cannot change _id");
    if (!seen.insert(field).second) throw InvalidArgumentError("field '" + field + "' appears twice in an update");
    CheckValue(value);
  }
}

}  // namespace

bool IsValidName(std::string_view name) noexcept {
  if (name.empty() || name.size() > kMaxNameLength) return false;
  const auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; };
  if (!letter(name.front())) return false;
  for (const char c : name) {
    if (!letter(c) && !(c >= '0' && c <= '9')) return false;
  }
  return true;
}

void CheckCollectionName(std::string_view name) {
  if (!IsValidName(name)) throw InvalidArgumentError("invalid collection name");
  // SQLite keeps these table names for itself.
  std::string lower(name.substr(0, 7));
  for (char& c : lower) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  if (lower == "sqlite_") throw InvalidArgumentError("collection names must not start with sqlite_");
}

void CheckFieldName(std::string_view name) {
  if (!IsValidName(name)) throw InvalidArgumentError("invalid field name");
}

void CheckValue(const nlohmann::json& value) {
  switch (value.type()) {
    case nlohmann::json::value_t::string:
      CheckText(value.get_ref<const std::string&>());
      break;
    case nlohmann::json::value_t::number_float:
      if (!std::isfinite(value.get<double>())) throw InvalidArgumentError("numbers must be finite");
      break;
    case nlohmann::json::value_t::object:
      for (const auto& [key, item] : value.items()) {
        CheckText(key);
        CheckValue(item);
      }
      break;
    case nlohmann::json::value_t::array:
      for (const auto& item : value) CheckValue(item);
      break;
    case nlohmann::json::value_t::binary:
    case nlohmann::json::value_t::discarded:
      throw InvalidArgumentError("value cannot be stored as JSON");
    default:
      break;
  }
}

void CheckFilter(const Filter& filter) {
  if (filter.empty()) throw InvalidArgumentError("a filter needs at least one field");
  std::set<std::string_view> seen;
  for (const auto& match : filter) {
    CheckFieldName(match.field);
    if (!seen.insert(match.field).second) {
      throw InvalidArgumentError("field '" + match.field + "' appears twice in a filter");
    }
    const auto& value = match.value;
    if (match.field == "_id") {
      if (!value.is_string() || !IsObjectId(value.get_ref<const std::string&>())) {
        throw InvalidArgumentError("a filter on _id needs a document id");
      }
      continue;
    }
    if (!(value.is_string() || value.is_number() || value.is_boolean() || value.is_null())) {
      throw InvalidArgumentError("filter values must be strings, numbers, booleans or null");
    }
    CheckValue(value);
  }
}

void CheckUpdate(const Update& update) {
  std::set<std::string> seen;
  CheckFieldsObject(update.set, "set", seen);
  CheckFieldsObject(update.setOnInsert, "setOnInsert", seen);
  for (const auto& field : update.unset) {
    CheckFieldName(field);
    if (field == "_id") throw InvalidArgumentError("an update cannot change _id");
    if (!seen.insert(field).second) throw InvalidArgumentError("field '" + field + "' appears twice in an update");
  }
}

Document WithId(Document body, const std::string& id) {
  body["_id"] = id;
  return body;
}

void ApplyUpdate(Document& body, const Update& update) {
  if (update.set.is_object()) {
    for (const auto& [field, value] : update.set.items()) body[field] = value;
  }
  for (const auto& field : update.unset) body.erase(field);
}

Document UpsertBody(const Filter& filter, const Update& update, std::string& id) {
  Document body = Document::object();
  id.clear();
  for (const auto& match : filter) {
    if (match.field == "_id") {
      id = match.value.get<std::string>();
    } else {
      body[match.field] = match.value;
    }
  }
  if (update.setOnInsert.is_object()) {
    for (const auto& [field, value] : update.setOnInsert.items()) body[field] = value;
  }
  ApplyUpdate(body, update);
  if (id.empty()) id = NewObjectId();
  return body;
}

std::optional<Document> FindFirst(Rows& rows, const std::string& collection, const Filter& filter) {
  std::string id;
  auto body = rows.SelectFirst(collection, filter, id, false);
  if (!body) return std::nullopt;
  return WithId(std::move(*body), id);
}

bool ReplaceRow(Rows& rows, const std::string& collection, const std::string& id, const Document& body, bool upsert) {
  if (rows.UpdateRow(collection, id, body) > 0) return true;
  if (upsert) rows.InsertRow(collection, id, body);
  return false;
}

std::optional<Document> ModifyFirst(Rows& rows, const std::string& collection, const Filter& filter,
                                    const Update& update, bool upsert) {
  std::string id;
  auto body = rows.SelectFirst(collection, filter, id, true);
  if (body) {
    ApplyUpdate(*body, update);
    rows.UpdateRow(collection, id, *body);
  } else if (upsert) {
    body = UpsertBody(filter, update, id);
    rows.InsertRow(collection, id, *body);
  } else {
    return std::nullopt;
  }
  return WithId(std::move(*body), id);
}

std::string DumpBody(const Document& body) {
  try {
    return body.dump();
  } catch (const nlohmann::json::exception&) {
    throw InvalidArgumentError("document cannot be written as JSON");
  }
}

Document ParseBody(std::string_view text, const std::string& collection) {
  auto body = Document::parse(text, nullptr, false);
  if (!body.is_object()) throw DbError(ErrorKind::Internal, "stored document in '" + collection + "' is not a JSON object");
  return body;
}

std::string UniqueIndexName(const std::string& collection, const std::string& field) {
  return "ux" + std::to_string(collection.size()) + "_" + collection + "_" + field;
}

std::string MissingIndexName(const std::string& collection, const std::string& field) {
  return "un" + std::to_string(collection.size()) + "_" + collection + "_" + field;
}

std::string FieldOfIndexName(std::string_view indexName, const std::string& collection) {
  for (const auto& prefix : {UniqueIndexName(collection, ""), MissingIndexName(collection, "")}) {
    if (indexName.size() > prefix.size() && indexName.substr(0, prefix.size()) == prefix) {
      return std::string(indexName.substr(prefix.size()));
    }
  }
  return {};
}

}  // namespace Vessik::MasterServer::DocDb::detail
