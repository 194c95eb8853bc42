#pragma once
// The master server's document database: named collections of JSON documents, each with
// an "_id" (see object_id.h), queried by equality on top-level fields. The stores build on
// this contract alone; SQLite and PostgreSQL implement it (open_database.h picks one).
//
// Matching: a filter is a list of field = value conditions that must all hold. Values are
// strings, numbers, booleans or null; strings compare byte for byte (case-sensitive),
// numbers by value (1 equals 1.0), and a boolean never equals a number. A null condition
// matches documents where the field is null or missing. A condition on "_id" takes a
// document id. Field and collection names follow [A-Za-z_][A-Za-z0-9_]*, at most 63
// characters (collection names not starting with "sqlite_", and a collection and an indexed
// field together at most about 58); nested fields cannot be matched.
//
// Threads: every call is safe from any thread and blocks until the database answered. Each
// Database holds one connection, guarded by a mutex, so calls through one Database run one
// at a time; open a second Database for independent traffic.
//
// Failures are thrown as the DbError family of errors.h; "not found" is not a failure.
//
// Versions: a mutable document carries an integer "Version" (missing counts as 0), and
// ReplaceIfVersion writes only over the version the writer read, so two writers of one
// document never silently lose each other's change; the loser reads again and retries.
//
// Sorted paths: FindSorted and CountWhere order and compare by a numeric field, which may
// be nested ("LevelingData.level": at most four dot-separated field names). Documents
// whose value there is not a number take no part. CreateSortedIndex declares such a path
// with an index over its value, so pages and counts need not read the whole collection.
// A sorted query may name a tie field, a top-level string field whose text (byte order, a
// missing or non-text value counting as "") orders the documents of one value before the id
// does; CountAhead counts in that same order.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "masterserver/docdb/errors.h"

namespace Vessik::MasterServer::DocDb {

using Document = nlohmann::json;

struct FieldMatch {
  std::string field;
  nlohmann::json value = nullptr;
};
// All conditions must hold; at least one, each field at most once.
using Filter = std::vector<FieldMatch>;
// Top-level field names a read keeps of a document.
using Fields = std::span<const std::string_view>;

// The changes of a find-and-modify: `set` and `setOnInsert` are objects of top-level field
// values (null or empty for none), `unset` names fields to remove. `setOnInsert` applies
// only when the call inserts. `inc` adds integers to top-level integer fields (a missing
// field counts as 0; a field holding anything but an integer, or a sum outside int64,
// throws InvalidArgumentError and changes nothing). A field may appear in only one of the
// four; "_id" in none.
struct Update {
  nlohmann::json set = nlohmann::json::object();
  nlohmann::json setOnInsert = nlohmann::json::object();
  std::vector<std::string> unset = {};
  nlohmann::json inc = nlohmann::json::object();
};

// The field every versioned document carries.
inline constexpr std::string_view kVersionField = "Version";

class Database;

// A handle on one collection; cheap to copy, keeps its database open. The collection's
// storage is made on first use.
class Collection {
 public:
  const std::string& Name() const noexcept { return name_; }

  // The first document matching `filter`, or none.
  std::optional<Document> FindOne(const Filter& filter) const;
  // The same with only the `keep` fields of the document (and its "_id"), for a read that
  // uses a few parts of a large one: the others are not built.
  std::optional<Document> FindOne(const Filter& filter, Fields keep) const;
  // Every document matching `filter`, in no particular order.
  std::vector<Document> Find(const Filter& filter) const;

  // Stores an object document and returns its id: the document's own "_id" when it has
  // one, else a new id. A taken id or unique value throws DuplicateKeyError.
  std::string Insert(const Document& document) const;

  // Replaces the whole document whose id is document["_id"]; returns whether it existed.
  // With `upsert` a missing document is inserted under that id.
  bool Replace(const Document& document, bool upsert = false) const;

  // Applies `update` to the first document matching `filter` and returns it as stored
  // afterwards. Nothing matching: with `upsert` inserts the filter's fields plus `set` and
  // `setOnInsert` (less `unset`, under the filter's "_id" or a new id) and returns that;
  // without, returns none.
  std::optional<Document> FindAndModify(const Filter& filter, const Update& update, bool upsert = false) const;

  // Adds `by` to the integer `field` of the first document matching `filter` and returns
  // the field's new value; none when nothing matches. The same as a find-and-modify with
  // only `inc` of that field (a missing field counts as 0, anything but an integer or a sum
  // outside int64 throws InvalidArgumentError), but a counter that holds an integer costs
  // no savepoint and no parse of the document.
  std::optional<std::int64_t> Increment(const Filter& filter, std::string_view field, std::int64_t by) const;

  // Replaces the document of `id` with `document` only while its stored version equals
  // `version`; the stored document then holds Version = version + 1 (whatever `document`
  // said). False, and nothing changes, when the document is missing or holds another
  // version.
  bool ReplaceIfVersion(const std::string& id, std::int64_t version, const Document& document) const;

  // Documents matching `equal` (which may be empty) with a number at `path`, ordered by it
  // (ascending or descending, ties by id), from the `skip`th on, at most `limit`.
  std::vector<Document> FindSorted(const Filter& equal, std::string_view path, bool descending, std::size_t skip,
                                   std::size_t limit) const;
  // The same, with ties by the text at `tieField` (ascending) before the id.
  std::vector<Document> FindSorted(const Filter& equal, std::string_view path, bool descending, std::size_t skip,
                                   std::size_t limit, std::string_view tieField) const;
  // How many documents matching `equal` the descending FindSorted with `tieField` puts before
  // a document holding `value` at `path` and `tie` at `tieField`: those above `value`, and
  // those equal to it whose tie text comes before `tie`.
  std::size_t CountAhead(const Filter& equal, std::string_view path, double value, std::string_view tieField,
                         const std::string& tie) const;
  // How many documents matching `equal` (which may be empty) hold a number above
  // `greaterThan` at `path`.
  std::size_t CountWhere(const Filter& equal, std::string_view path, double greaterThan) const;
  // Declares `path` a sorted path: makes sure an index over its value exists.
  void CreateSortedIndex(std::string_view path) const;

  // Documents matching `equal` (which may be empty) whose text at the top-level `field`
  // contains `text` byte for byte, ordered by that text (byte order), ties by id, at most
  // `limit`. The text is a bound value and never a pattern: a `%`, `_` or backslash in it
  // matches only itself.
  std::vector<Document> FindContaining(const Filter& equal, std::string_view field, const std::string& text,
                                       std::size_t limit) const;

  // Removes every document matching `filter`; returns how many went.
  std::size_t RemoveMany(const Filter& filter) const;

  // Makes sure a unique index on `field` exists (an existing one is kept as it is). A
  // sparse index ignores documents where the field is missing or null; otherwise at most
  // one document may lack the field. Existing duplicates throw DuplicateKeyError.
  void CreateUniqueIndex(std::string_view field, bool sparse = false) const;
  // Makes sure a non-unique index on `field` exists, so that a filter with a string or number
  // condition on it reads only the documents holding that value instead of the whole
  // collection. Any number of documents may share a value or lack the field.
  void CreateIndex(std::string_view field) const;

 private:
  friend class Database;
  Collection(std::shared_ptr<Database> database, std::string name)
      : database_(std::move(database)), name_(std::move(name)) {}

  std::shared_ptr<Database> database_;
  std::string name_;
};

// One database connection. Made by the open functions (open_database.h), always owned by a
// shared_ptr.
class Database : public std::enable_shared_from_this<Database> {
 public:
  virtual ~Database() = default;
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;

  // Throws InvalidArgumentError for a name outside the pattern.
  Collection GetCollection(std::string_view name);

  // "sqlite" or "postgresql", for logs.
  virtual std::string_view BackendName() const noexcept = 0;
  // Whether all connections to this database write one at a time (SQLite's file lock):
  // stores on one such database do better sharing one connection and its groups than
  // taking turns on the lock.
  virtual bool OneWriterAtATime() const noexcept { return false; }

  // Runs `work` with every call it makes through this database inside one transaction:
  // they all stay, or (when `work` throws, which is rethrown, or the commit fails) none
  // does. Other threads' calls on this database wait until it ends. Inside a group or
  // another transaction it is a nested one that undoes only itself. A call that fails
  // inside `work` should fail `work` too: PostgreSQL takes no more statements in a
  // transaction after a failed one.
  void Transaction(const std::function<void()>& work);

  // Group commit: from BeginGroup to EndGroup the writes of this connection share one
  // transaction, so a burst of them costs one flush to disk instead of one each. Every call
  // still succeeds or fails on its own and reads see the group's earlier writes; none of
  // them is durable before EndGroup returns, so a caller holds back what it acknowledges
  // until then. EndGroup throws when the group could not be committed: then none of its
  // writes stayed. Groups do not nest, and every thread's calls on this connection join the
  // open group (commit_stage.h shares one among many writer threads). A backend without the
  // feature commits each write as it comes and does nothing here.
  virtual void BeginGroup() {}
  virtual void EndGroup() {}

 protected:
  Database() = default;

  // The backends' side. Names, filters, updates and ids arrive checked; bodies are
  // documents without "_id", whose id travels beside them.
  friend class Collection;
  // `keep`: only those top-level fields of the body (null: all).
  virtual std::optional<Document> FindOneIn(const std::string& collection, const Filter& filter,
                                            const Fields* keep) = 0;
  virtual std::vector<Document> FindIn(const std::string& collection, const Filter& filter) = 0;
  virtual void InsertInto(const std::string& collection, const std::string& id, const Document& body) = 0;
  virtual bool ReplaceIn(const std::string& collection, const std::string& id, const Document& body,
                         bool upsert) = 0;
  virtual std::optional<Document> FindAndModifyIn(const std::string& collection, const Filter& filter,
                                                  const Update& update, bool upsert) = 0;
  // The backend's short road for Increment, without a savepoint or a parse of the document,
  // for a field that holds an integer and a sum that stays inside int64; none when it
  // changed nothing (nothing matched, the field is missing, no integer or would overflow,
  // or another writer got in between), and the general find-and-modify then decides.
  virtual std::optional<std::int64_t> IncrementIn(const std::string& /*collection*/, const Filter& /*filter*/,
                                                  const std::string& /*field*/, std::int64_t /*by*/) {
    return std::nullopt;
  }
  virtual std::size_t RemoveManyFrom(const std::string& collection, const Filter& filter) = 0;
  virtual void CreateUniqueIndexOn(const std::string& collection, const std::string& field, bool sparse) = 0;
  virtual void CreateIndexOn(const std::string& collection, const std::string& field) = 0;
  virtual bool ReplaceIfVersionIn(const std::string& collection, const std::string& id, std::int64_t version,
                                  const Document& body) = 0;
  // `path` arrives as its checked field names.
  // `tieField` is a checked field name, or empty for ties by id alone.
  virtual std::vector<Document> FindSortedIn(const std::string& collection, const Filter& equal,
                                             const std::vector<std::string>& path, bool descending, std::size_t skip,
                                             std::size_t limit, const std::string& tieField) = 0;
  virtual std::size_t CountAheadIn(const std::string& collection, const Filter& equal,
                                   const std::vector<std::string>& path, double value, const std::string& tieField,
                                   const std::string& tie) = 0;
  virtual std::size_t CountWhereIn(const std::string& collection, const Filter& equal,
                                   const std::vector<std::string>& path, double greaterThan) = 0;
  virtual void CreateSortedIndexOn(const std::string& collection, const std::vector<std::string>& path) = 0;
  // `field` is a checked field name, `text` a checked value.
  virtual std::vector<Document> FindContainingIn(const std::string& collection, const Filter& equal,
                                                 const std::string& field, const std::string& text,
                                                 std::size_t limit) = 0;
  virtual void RunTransaction(const std::function<void()>& work) = 0;
};

}  // namespace Vessik::MasterServer::DocDb
