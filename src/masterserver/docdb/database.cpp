/*
 * Checks the arguments of every collection call and then hands the work to the matching
 * virtual-style hook of the database, such as FindOneIn or InsertInto. A collection holds little
 * more than its name and a shared pointer to the database, so its methods keep no state between
 * calls. Bad arguments leave as exceptions before the database is called, which lets a backend
 * take names, filters and values as already checked. Writes of whole documents first go through
 * BodyOf, which separates the id from what is stored.
 */
#include "masterserver/docdb/database.h"

#include <cmath>
#include <cstdint>

#include "masterserver/docdb/document_rules.h"
#include "masterserver/docdb/object_id.h"

namespace Vessik::MasterServer::DocDb {
namespace {

// Splits a caller's document into its id and the body the backends store: the document
// itself when it carries no "_id", so a large record is not copied on its way to the text.
const Document& BodyOf(const Document& document, std::string& id, bool needId, Document& withoutId) {
  if (!document.is_object()) throw InvalidArgumentError("a document must be a JSON object");
  // Runs on the whole document, "_id" included, before the id is looked at.
  detail::CheckValue(document);
  id.clear();
  const auto found = document.find("_id");
  if (found == document.end()) {
    if (needId) throw InvalidArgumentError("the document has no _id");
    // The result is the caller's own object and `id` stays empty, which is how Insert and
    // ReplaceIfVersion see that no id was given.
    return document;
  }
  if (!found->is_string() || !IsObjectId(found->get_ref<const std::string&>())) {
    throw InvalidArgumentError("_id must be a document id");
  }
  id = found->get<std::string>();
  // The one path that copies. The returned reference points into `withoutId`, so the caller's
  // variable must live until the database call is over.
  withoutId = document;
  withoutId.erase("_id");
  return withoutId;
}

}  // namespace

// shared_from_this needs the database to be owned by a shared_ptr already; otherwise it throws
// std::bad_weak_ptr.
Collection Database::GetCollection(std::string_view name) {
  detail::CheckCollectionName(name);
  return Collection(shared_from_this(), std::string(name));
}

std::optional<Document> Collection::FindOne(const Filter& filter) const {
  detail::CheckFilter(filter);
  return database_->FindOneIn(name_, filter, nullptr);
}

std::optional<Document> Collection::FindOne(const Filter& filter, Fields keep) const {
  detail::CheckFilter(filter);
  // `keep` is this call's own parameter, so the pointer is good only until FindOneIn returns. The
  // overload without fields passes null instead.
  return database_->FindOneIn(name_, filter, &keep);
}

std::vector<Document> Collection::Find(const Filter& filter) const {
  detail::CheckFilter(filter);
  return database_->FindIn(name_, filter);
}

std::string Collection::Insert(const Document& document) const {
  std::string id;
  Document copy;
  const Document& body = BodyOf(document, id, false, copy);
  // The caller's document is const and never gains the new id, so the return value is the way to
  // learn it.
  if (id.empty()) id = NewObjectId();
  database_->InsertInto(name_, id, body);
  return id;
}

bool Collection::Replace(const Document& document, bool upsert) const {
  std::string id;
  Document copy;
  // The id is what selects the document to replace, so a document without one throws even when
  // `upsert` is set.
  const Document& body = BodyOf(document, id, true, copy);
  return database_->ReplaceIn(name_, id, body, upsert);
}

std::optional<Document> Collection::FindAndModify(const Filter& filter, const Update& update, bool upsert) const {
  detail::CheckFilter(filter);
  detail::CheckUpdate(update);
  return database_->FindAndModifyIn(name_, filter, update, upsert);
}

std::optional<std::int64_t> Collection::Increment(const Filter& filter, std::string_view field, std::int64_t by) const {
  detail::CheckFilter(filter);
  detail::CheckFieldName(field);
  if (field == "_id") throw InvalidArgumentError("_id cannot be incremented");
  const std::string name(field);
  if (const auto value = database_->IncrementIn(name_, filter, name, by)) return value;
  // A missing field, one that is no integer, an overflow or no document at all: the general
  // path stores the field where it belongs or refuses as a find-and-modify would.
  const auto document = database_->FindAndModifyIn(name_, filter, Update{.inc = {{name, by}}}, false);
  // The general path runs with upsert off, so an increment never creates a document: no match
  // gives nullopt.
  if (!document) return std::nullopt;
  // `document` is const, so operator[] cannot add a missing key: this relies on the returned
  // document holding the field as it is after the update.
  return (*document)[name].get<std::int64_t>();
}

std::size_t Collection::RemoveMany(const Filter& filter) const {
  detail::CheckFilter(filter);
  return database_->RemoveManyFrom(name_, filter);
}

bool Collection::ReplaceIfVersion(const std::string& id, std::int64_t version, const Document& document) const {
  if (!IsObjectId(id)) throw InvalidArgumentError("ReplaceIfVersion needs a document id");
  // Keeps room for the next version: 9223372036854775807 is refused, 9223372036854775806 still
  // passes.
  if (version == INT64_MAX) throw InvalidArgumentError("the version cannot grow");
  std::string ownId;
  Document copy;
  const Document& body = BodyOf(document, ownId, false, copy);
  // The document may leave out its "_id", but one it carries must equal `id`.
  if (!ownId.empty() && ownId != id) throw InvalidArgumentError("the document's _id is not the one replaced");
  return database_->ReplaceIfVersionIn(name_, id, version, body);
}

std::vector<Document> Collection::FindSorted(const Filter& equal, std::string_view path, bool descending,
                                             std::size_t skip, std::size_t limit) const {
  detail::CheckEqualFilter(equal);
  const auto names = detail::SplitPath(path);
  // Comes after the checks, so a bad filter or path throws even when nothing is asked for.
  if (limit == 0) return {};
  return database_->FindSortedIn(name_, equal, names, descending, skip, limit, std::string());
}

std::vector<Document> Collection::FindSorted(const Filter& equal, std::string_view path, bool descending,
                                             std::size_t skip, std::size_t limit, std::string_view tieField) const {
  detail::CheckEqualFilter(equal);
  const auto names = detail::SplitPath(path);
  // The tie field is checked before the limit is looked at, as the filter and path are.
  detail::CheckFieldName(tieField);
  if (limit == 0) return {};
  return database_->FindSortedIn(name_, equal, names, descending, skip, limit, std::string(tieField));
}

std::size_t Collection::CountAhead(const Filter& equal, std::string_view path, double value, std::string_view tieField,
                                   const std::string& tie) const {
  detail::CheckEqualFilter(equal);
  const auto names = detail::SplitPath(path);
  detail::CheckFieldName(tieField);
  // NaN is neither above nor below any number, so nothing could be counted as ahead of it.
  if (!std::isfinite(value)) throw InvalidArgumentError("CountAhead needs a finite value");
  // Wrapped as JSON so that the tie passes the same check as the values of a stored document.
  detail::CheckValue(nlohmann::json(tie));
  return database_->CountAheadIn(name_, equal, names, value, std::string(tieField), tie);
}

std::size_t Collection::CountWhere(const Filter& equal, std::string_view path, double greaterThan) const {
  detail::CheckEqualFilter(equal);
  const auto names = detail::SplitPath(path);
  if (!std::isfinite(greaterThan)) throw InvalidArgumentError("CountWhere needs a finite bound");
  return database_->CountWhereIn(name_, equal, names, greaterThan);
}

std::vector<Document> Collection::FindContaining(const Filter& equal, std::string_view field, const std::string& text,
                                                 std::size_t limit) const {
  detail::CheckEqualFilter(equal);
  detail::CheckFieldName(field);
  // The searched text goes through the check for stored values too, ahead of the early return for
  // a zero limit.
  detail::CheckValue(nlohmann::json(text));
  if (limit == 0) return {};
  return database_->FindContainingIn(name_, equal, std::string(field), text, limit);
}

void Collection::CreateSortedIndex(std::string_view path) const {
  // Splits the path just as FindSorted does, so index and query name the same field by the same
  // parts.
  const auto names = detail::SplitPath(path);
  database_->CreateSortedIndexOn(name_, names);
}

// `work` takes and returns nothing, so results have to leave it through what it captures.
void Database::Transaction(const std::function<void()>& work) { RunTransaction(work); }

void Collection::CreateUniqueIndex(std::string_view field, bool sparse) const {
  detail::CheckFieldName(field);
  if (field == "_id") throw InvalidArgumentError("_id is always unique");
  const std::string name(field);
  // The index name is built from both names, so two that are each short enough can still be too
  // long together.
  if (detail::UniqueIndexName(name_, name).size() > detail::kMaxNameLength) {
    throw InvalidArgumentError("collection and field names are too long for an index");
  }
  database_->CreateUniqueIndexOn(name_, name, sparse);
}

void Collection::CreateIndex(std::string_view field) const {
  detail::CheckFieldName(field);
  if (field == "_id") throw InvalidArgumentError("_id is always indexed");
  const std::string name(field);
  // Measured on its own name function, not the unique index's, since the two may differ in length.
  if (detail::PlainIndexName(name_, name).size() > detail::kMaxNameLength) {
    throw InvalidArgumentError("collection and field names are too long for an index");
  }
  database_->CreateIndexOn(name_, name);
}

}  // namespace Vessik::MasterServer::DocDb
