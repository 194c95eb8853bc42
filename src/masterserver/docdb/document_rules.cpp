/*
 * Checks names, values, filters and updates, builds SQL text and index names, and reads or changes
 * single documents through a Rows object that selects, updates and inserts rows. The SQL builders
 * paste names in as they are, so CheckCollectionName, CheckFieldName or SplitPath must have run
 * first. A change reads the first matching row, alters its body in memory and writes the whole
 * body back under the same id. The id travels beside the body, and WithId joins the two on the way
 * out. No state is kept between calls. Refused input throws InvalidArgumentError, while an
 * unreadable stored body throws a DbError of kind Internal.
 */
#include "masterserver/docdb/document_rules.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>
#include <set>

#include "masterserver/docdb/object_id.h"

namespace Vessik::MasterServer::DocDb::detail {
namespace {

// Decodes one character per round: the lead byte gives the length and the first bits, and each
// following byte adds six more. Empty text passes.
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
      // A continuation byte (0x80 to 0xbf) in lead position, or a lead byte of 0xf8 and above,
      // ends up here.
      return false;
    }
    // Must come before the loop below, which would otherwise read past the end when the text stops
    // in the middle of a character.
    if (i + length > text.size()) return false;
    for (std::size_t k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xc0) != 0x80) return false;
      // For the bytes e2 82 ac, code goes from 0x2 to 0x82 to 0x20ac.
      code = (code << 6) | (next & 0x3f);
    }
    // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
    static constexpr std::uint32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
    // The table is indexed by length. The bytes c0 80 decode to 0, below the 0x80 that two bytes
    // must reach, so a NUL cannot slip in as a longer form.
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

// The caller passes one `seen` set through all parts of an update, which is how a field named in
// both `set` and `inc` is found. A null part counts as empty.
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

// Compares against plain ASCII ranges, so the result does not depend on the locale. No quote, dot
// or space can pass, and the SQL builders below rely on that when they put names between double
// quotes without escaping.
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
  // Lower-casing first makes "SQLite_x" as invalid as "sqlite_x".
  for (char& c : lower) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  if (lower == "sqlite_") throw InvalidArgumentError("collection names must not start with sqlite_");
}

void CheckFieldName(std::string_view name) {
  if (!IsValidName(name)) throw InvalidArgumentError("invalid field name");
}

// Walks nested objects and arrays to the leaves. Nested keys need only be valid text, not field
// names, because only top-level fields go through CheckFieldName.
void CheckValue(const nlohmann::json& value) {
  switch (value.type()) {
    case nlohmann::json::value_t::string:
      CheckText(value.get_ref<const std::string&>());
      break;
    case nlohmann::json::value_t::number_float:
      // JSON has no form for NaN or infinity, and nlohmann's dump would write them as null,
      // silently changing the value.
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
  for (auto at = filter.begin(); at != filter.end(); ++at) {
    const auto& match = *at;
    CheckFieldName(match.field);
    // A filter holds a few fields: looking back costs less than a set made for every read.
    if (std::any_of(filter.begin(), at, [&](const FieldMatch& earlier) { return earlier.field == match.field; })) {
      throw InvalidArgumentError("field '" + match.field + "' appears twice in a filter");
    }
    const auto& value = match.value;
    if (match.field == "_id") {
      // The type test has to stand first, since get_ref throws nlohmann's own exception on a value
      // that is not a string.
      if (!value.is_string() || !IsObjectId(value.get_ref<const std::string&>())) {
        throw InvalidArgumentError("a filter on _id needs a document id");
      }
      continue;
    }
    // Objects and arrays would pass CheckValue, so they are refused here; CheckValue then looks
    // only at the text or the finiteness of a scalar.
    if (!(value.is_string() || value.is_number() || value.is_boolean() || value.is_null())) {
      throw InvalidArgumentError("filter values must be strings, numbers, booleans or null");
    }
    CheckValue(value);
  }
}

void CheckEqualFilter(const Filter& filter) {
  if (!filter.empty()) CheckFilter(filter);
}

// Splits at the dots, so "LevelingData.level" gives {"LevelingData", "level"}. An empty path, a
// doubled dot or a dot at either end yields an empty name, which CheckFieldName refuses.
std::vector<std::string> SplitPath(std::string_view path) {
  constexpr std::size_t kMaxDepth = 4;
  std::vector<std::string> names;
  std::size_t start = 0;
  while (true) {
    const std::size_t dot = path.find('.', start);
    const std::string_view name = path.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
    CheckFieldName(name);
    if (name == "_id") throw InvalidArgumentError("_id is not a sorted path");
    names.emplace_back(name);
    if (names.size() > kMaxDepth) throw InvalidArgumentError("a sorted path has at most four names");
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  return names;
}

// The collection's length keeps collections apart whose names run into the field: "a_b" with path
// "c" gives "sx3_a_b_c", while "a" with path "b_c" gives "sx1_a_b_c".
std::string SortedIndexName(const std::string& collection, const std::vector<std::string>& path) {
  std::string joined;
  for (const auto& name : path) joined += (joined.empty() ? "" : "_") + name;
  return "sx" + std::to_string(collection.size()) + "_" + collection + "_" + joined;
}

// The number condition is added even without other conditions, so documents with no number at the
// path take no part. AND binds tighter than OR in SQL, so an `equalWhere` holding an OR must
// arrive in parentheses.
std::string SortedWhere(const std::string& equalWhere, const std::string& isNumber) {
  return equalWhere.empty() ? isNumber : equalWhere + " AND " + isNumber;
}

// The arguments are finished SQL fragments and are joined unescaped. Only `value` follows
// `descending`; the tie text and the id stay ascending, giving for example "ORDER BY value DESC,
// tie ASC, id". An empty `tie` leaves the id as the only tie-breaker.
std::string SortedPageQuery(const std::string& columns, const std::string& collection, const std::string& where,
                            const std::string& value, bool descending, const std::string& limit,
                            const std::string& offset, const std::string& tie) {
  // The id breaks the last ties, so that pages never overlap or skip a document.
  return "SELECT " + columns + " FROM \"" + collection + "\" WHERE " + where + " ORDER BY " + value +
         (descending ? " DESC" : " ASC") + (tie.empty() ? std::string() : ", " + tie + " ASC") + ", id LIMIT " +
         limit + " OFFSET " + offset;
}

// The database can use an index over an expression only for queries with the same expression, so
// `value` must match the one given to SortedPageQuery. IF NOT EXISTS goes by name alone: an
// existing index of this name stays, whatever it covers.
std::string SortedIndexStatement(const std::string& collection, const std::vector<std::string>& path,
                                 const std::string& value) {
  return "CREATE INDEX IF NOT EXISTS \"" + SortedIndexName(collection, path) + "\" ON \"" + collection + "\" (" +
         value + ")";
}

// Builds a LIKE pattern in which the text matches only itself: 50%_a becomes %50\%\_a%. The query
// must use the backslash as its escape character, which SQLite does only when an ESCAPE clause
// says so. Empty text gives %%, which matches every text.
std::string ContainingPattern(const std::string& text) {
  std::string pattern = "%";
  for (const char c : text) {
    if (c == '%' || c == '_' || c == '\\') pattern += '\\';
    pattern += c;
  }
  return pattern + "%";
}

// A plain cast would turn a huge count negative: the largest 64-bit size_t would become -1. Here
// it becomes INT64_MAX.
std::int64_t ClampedRowCount(std::size_t count) {
  return static_cast<std::int64_t>(std::min<std::size_t>(count, static_cast<std::size_t>(INT64_MAX)));
}

// Makes sure that no field is named twice across the four parts, so the order in which ApplyUpdate
// works through them cannot change the result.
void CheckUpdate(const Update& update) {
  std::set<std::string> seen;
  CheckFieldsObject(update.set, "set", seen);
  CheckFieldsObject(update.setOnInsert, "setOnInsert", seen);
  CheckFieldsObject(update.inc, "inc", seen);
  if (update.inc.is_object()) {
    for (const auto& [field, value] : update.inc.items()) {
      if (!value.is_number_integer()) throw InvalidArgumentError("inc takes integers");
      // nlohmann counts unsigned numbers as integers too, so one above INT64_MAX gets past the
      // test above and would wrap to a negative delta when ApplyUpdate reads it as int64.
      if (value.is_number_unsigned() && value.get<std::uint64_t>() > static_cast<std::uint64_t>(INT64_MAX)) {
        throw InvalidArgumentError("inc takes integers within int64");
      }
    }
  }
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

// Expects an update that passed CheckUpdate. `setOnInsert` is not applied here; UpsertBody does
// that for new documents.
void ApplyUpdate(Document& body, const Update& update) {
  // The additions are checked before anything changes, so a refused one leaves the body whole.
  std::vector<std::pair<std::string, std::int64_t>> sums;
  if (update.inc.is_object()) {
    for (const auto& [field, delta] : update.inc.items()) {
      std::int64_t current = 0;
      // A field that holds null counts as 0, just like a missing one.
      if (const auto found = body.find(field); found != body.end() && !found->is_null()) {
        if (!found->is_number_integer() ||
            (found->is_number_unsigned() && found->get<std::uint64_t>() > static_cast<std::uint64_t>(INT64_MAX))) {
          throw InvalidArgumentError("inc on field '" + field + "', which holds no integer");
        }
        current = found->get<std::int64_t>();
      }
      std::int64_t sum = 0;
      // Signed overflow is undefined in C++, so the builtin reports it instead: a field at
      // INT64_MAX with a delta of 1 throws here.
      if (__builtin_add_overflow(current, delta.get<std::int64_t>(), &sum)) {
        throw InvalidArgumentError("inc on field '" + field + "' leaves int64");
      }
      sums.emplace_back(field, sum);
    }
  }
  if (update.set.is_object()) {
    for (const auto& [field, value] : update.set.items()) body[field] = value;
  }
  for (const auto& [field, sum] : sums) body[field] = sum;
  for (const auto& field : update.unset) body.erase(field);
}

// Builds the new document in layers: the filter's fields, then `setOnInsert`, then the rest of the
// update. Since `inc` comes after the filter, a filter n = 5 with inc n by 2 stores n = 7. A null
// condition is stored as a null field.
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
  // The id was cleared at the start, so it is empty here only when the filter had no "_id"
  // condition.
  if (id.empty()) id = NewObjectId();
  return body;
}

std::optional<Document> FindFirst(Rows& rows, const std::string& collection, const Filter& filter,
                                  const Fields* keep) {
  std::string id;
  auto body = rows.SelectFirst(collection, filter, id, false, keep);
  if (!body) return std::nullopt;
  return WithId(std::move(*body), id);
}

// Tries the update first and inserts only when no row had the id. An insert still returns false,
// because the result tells whether the document existed before.
bool ReplaceRow(Rows& rows, const std::string& collection, const std::string& id, const Document& body, bool upsert) {
  if (rows.UpdateRow(collection, id, body) > 0) return true;
  if (upsert) rows.InsertRow(collection, id, body);
  return false;
}

namespace {

// Whether applying `update` to a stored body changes it. A find-or-make (setOnInsert only)
// of a document that exists changes nothing, and writing it back would only cost a write
// and, in a group, a commit that nothing needs.
bool Changes(const Document& body, const Update& update) {
  // Any increment counts as a change, even one by 0, so ApplyUpdate always gets to check the
  // field's type.
  if (update.inc.is_object() && !update.inc.empty()) return true;
  if (update.set.is_object()) {
    for (const auto& [field, value] : update.set.items()) {
      const auto found = body.find(field);
      // nlohmann compares numbers by value, so setting 1.0 over a stored 1 is no change and the
      // stored form stays.
      if (found == body.end() || *found != value) return true;
    }
  }
  for (const auto& field : update.unset) {
    if (body.contains(field)) return true;
  }
  return false;
}

}  // namespace

// Returns the document as it stands afterwards. The read and the write are separate calls on
// `rows`, and no transaction is opened here to join them.
std::optional<Document> ModifyFirst(Rows& rows, const std::string& collection, const Filter& filter,
                                    const Update& update, bool upsert) {
  std::string id;
  auto body = rows.SelectFirst(collection, filter, id, true, nullptr);
  if (body) {
    // `setOnInsert` plays no part in this test, so a find-or-make that finds its document returns
    // it without a write.
    if (!Changes(*body, update)) return WithId(std::move(*body), id);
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

// With no stored Version and `version` 0, the document is written with Version 1; a second writer
// that also read 0 then finds 1 and gets false.
bool ReplaceIfVersionRow(Rows& rows, const std::string& collection, const std::string& id, std::int64_t version,
                         Document body) {
  std::string found;
  const auto stored = rows.SelectFirst(collection, {{"_id", id}}, found, true, nullptr);
  if (!stored) return false;
  std::int64_t storedVersion = 0;
  if (const auto field = stored->find(kVersionField); field != stored->end() && !field->is_null()) {
    // A Version that is not an integer can match no expected version, so it is reported as a
    // mismatch and not thrown.
    if (!field->is_number_integer()) return false;
    storedVersion = field->get<std::int64_t>();
  }
  if (storedVersion != version) return false;
  // Overwrites any Version the caller put in the body, so the stored number moves on by exactly
  // one.
  body[std::string(kVersionField)] = version + 1;
  rows.UpdateRow(collection, id, body);
  return true;
}

// nlohmann's dump throws on text that is not UTF-8; the catch turns that into the database's own
// error family.
std::string DumpBody(const Document& body) {
  try {
    return body.dump();
  } catch (const nlohmann::json::exception&) {
    throw InvalidArgumentError("document cannot be written as JSON");
  }
}

namespace {

// Builds the top-level fields a read names and only steps over the others: their text is
// still checked, so a broken document is refused just as by a whole parse, but none of
// their values is made. Later duplicates of a key win, as in a whole parse.
class KeptFieldsParser final : public nlohmann::json_sax<Document> {
 public:
  KeptFieldsParser(Document& root, Fields keep) : root_(root), keep_(keep) {}

  bool NotAnObject() const { return notObject_; }

  bool null() override { return Value(nullptr); }
  bool boolean(bool value) override { return Value(value); }
  bool number_integer(number_integer_t value) override { return Value(value); }
  bool number_unsigned(number_unsigned_t value) override { return Value(value); }
  bool number_float(number_float_t value, const string_t&) override { return Value(value); }
  bool string(string_t& value) override { return Value(std::move(value)); }
  bool binary(binary_t& value) override { return Value(std::move(value)); }

  bool start_object(std::size_t) override {
    if (open_.empty() && !started_) {
      started_ = true;
      root_ = Document::object();
      open_.push_back(&root_);
      return true;
    }
    return Open(Document::object());
  }
  bool key(string_t& name) override {
    if (skipDepth_ > 0) return true;
    // Only keys of the root object are compared with `keep_`. Inside a kept field every key is
    // taken, so its nested values arrive whole.
    if (open_.size() == 1 && std::find(keep_.begin(), keep_.end(), std::string_view(name)) == keep_.end()) {
      skipNext_ = true;
      return true;
    }
    key_ = std::move(name);
    return true;
  }
  bool end_object() override { return Close(); }
  bool start_array(std::size_t) override { return Open(Document::array()); }
  bool end_array() override { return Close(); }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

 private:
  // Whether the value that begins now lies inside a field not kept.
  bool Skipped(bool opens) {
    // Once inside a skipped container, only the depth matters. For a skipped field holding [1,
    // [2]], the depth goes 1, 2, 1, 0, and the next key is then judged afresh.
    if (skipDepth_ > 0) {
      if (opens) ++skipDepth_;
      return true;
    }
    if (!skipNext_) return false;
    skipNext_ = false;
    if (opens) skipDepth_ = 1;
    return true;
  }
  Document* Place(Document&& value) {
    Document& parent = *open_.back();
    if (parent.is_array()) {
      auto& items = parent.get_ref<Document::array_t&>();
      items.push_back(std::move(value));
      // This pointer may go on `open_`. A later push_back can move the array's items, but the
      // array gets no new item until the container pointed to has closed and left `open_`.
      return &items.back();
    }
    Document& slot = parent.get_ref<Document::object_t&>()[std::move(key_)];
    slot = std::move(value);
    return &slot;
  }
  template <class V>
  bool Value(V&& value) {
    if (open_.empty()) {
      // No container is open, so the top-level value is not an object. Returning false stops the
      // parse.
      notObject_ = true;
      return false;
    }
    if (!Skipped(false)) Place(Document(std::forward<V>(value)));
    return true;
  }
  bool Open(Document&& container) {
    if (open_.empty()) {
      notObject_ = true;
      return false;
    }
    if (!Skipped(true)) open_.push_back(Place(std::move(container)));
    return true;
  }
  bool Close() {
    if (skipDepth_ > 0) {
      --skipDepth_;
      return true;
    }
    // Only kept containers were pushed, so a skipped one must not reach this pop.
    open_.pop_back();
    return true;
  }

  Document& root_;
  Fields keep_;
  // The path of kept containers from the root to the one being filled. The pointers lead into
  // `root_` and are not owned.
  std::vector<Document*> open_;
  string_t key_;
  std::size_t skipDepth_ = 0;
  bool skipNext_ = false;
  bool started_ = false;
  bool notObject_ = false;
};

}  // namespace

// A null `keep` builds the whole document; otherwise the result holds only the named fields that
// exist. Both ways refuse broken JSON and any top-level value that is not an object.
Document ParseBody(std::string_view text, const std::string& collection, const Fields* keep) {
  Document body;
  bool parsed = false;
  if (keep) {
    KeptFieldsParser parser(body, *keep);
    parsed = Document::sax_parse(text, &parser) && !parser.NotAnObject();
  } else {
    // With exceptions turned off, broken text gives a discarded value, which fails the is_object
    // test below.
    body = Document::parse(text, nullptr, false);
    parsed = body.is_object();
  }
  if (!parsed) throw DbError(ErrorKind::Internal, "stored document in '" + collection + "' is not a JSON object");
  return body;
}

// The three builders below differ only in their first two letters, so one field can have an index
// of each kind. FieldOfIndexName reads the "ux" and "un" forms back, so their layout must stay in
// step with it.
std::string UniqueIndexName(const std::string& collection, const std::string& field) {
  return "ux" + std::to_string(collection.size()) + "_" + collection + "_" + field;
}

std::string MissingIndexName(const std::string& collection, const std::string& field) {
  return "un" + std::to_string(collection.size()) + "_" + collection + "_" + field;
}

std::string PlainIndexName(const std::string& collection, const std::string& field) {
  return "ix" + std::to_string(collection.size()) + "_" + collection + "_" + field;
}

std::string FieldOfIndexName(std::string_view indexName, const std::string& collection) {
  // An empty field makes each builder return just its prefix: for collection "items",
  // "ux5_items_name" loses "ux5_items_" and gives "name". Names of the "ix" and "sx" kinds, or of
  // another collection, give an empty string.
  for (const auto& prefix : {UniqueIndexName(collection, ""), MissingIndexName(collection, "")}) {
    if (indexName.size() > prefix.size() && indexName.substr(0, prefix.size()) == prefix) {
      return std::string(indexName.substr(prefix.size()));
    }
  }
  return {};
}

}  // namespace Vessik::MasterServer::DocDb::detail
