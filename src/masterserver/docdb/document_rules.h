#pragma once
// Checks and document handling shared by the backends, so that both accept, refuse and
// change documents in exactly the same way. Not part of the stores' contract.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "masterserver/docdb/database.h"

namespace Vessik::MasterServer::DocDb::detail {

inline constexpr std::size_t kMaxNameLength = 63;

// The one gate for names that end up in SQL text.
bool IsValidName(std::string_view name) noexcept;
void CheckCollectionName(std::string_view name);
void CheckFieldName(std::string_view name);
// A checked name as an SQL identifier.
inline std::string Quoted(const std::string& name) { return "\"" + name + "\""; }

// Throws InvalidArgumentError for what the contract refuses.
void CheckFilter(const Filter& filter);
// The same for the equality part of a sorted query, which may be empty.
void CheckEqualFilter(const Filter& filter);
// The field names of a sorted path.
std::vector<std::string> SplitPath(std::string_view path);
// The name of the index over a sorted path.
std::string SortedIndexName(const std::string& collection, const std::vector<std::string>& path);

// The sorted queries' SQL around each backend's own expressions: `value` is the number at the
// sorted path, `isNumber` the condition that it is one, `equalWhere` the equality filter's
// condition (empty for none); `limit` and `offset` are the backend's parameter markers.
std::string SortedWhere(const std::string& equalWhere, const std::string& isNumber);
// `tie` is the backend's expression of the tie field's text (empty for none).
std::string SortedPageQuery(const std::string& columns, const std::string& collection, const std::string& where,
                            const std::string& value, bool descending, const std::string& limit,
                            const std::string& offset, const std::string& tie = std::string());
std::string SortedIndexStatement(const std::string& collection, const std::vector<std::string>& path,
                                 const std::string& value);
// A LIKE pattern that matches every text containing `text`: its `%`, `_` and backslash are
// escaped with a backslash (the statement says ESCAPE '\\'), so each matches only itself.
std::string ContainingPattern(const std::string& text);
// A skip or limit as the 64-bit signed number both databases take; larger ones mean "all".
std::int64_t ClampedRowCount(std::size_t count);
void CheckUpdate(const Update& update);
// Strings and keys must be NUL-free UTF-8 (PostgreSQL's JSONB cannot hold U+0000), numbers
// finite.
void CheckValue(const nlohmann::json& value);

// A stored document is its body plus the id beside it.
Document WithId(Document body, const std::string& id);
void ApplyUpdate(Document& body, const Update& update);
// The document an upsert inserts; `id` receives the filter's "_id" or a new one.
Document UpsertBody(const Filter& filter, const Update& update, std::string& id);

std::string DumpBody(const Document& body);
// Throws DbError(Internal) when the stored text is not a JSON object. With `keep`, only
// those top-level fields are built (the rest of the text is still checked).
Document ParseBody(std::string_view text, const std::string& collection, const Fields* keep = nullptr);

// The row operations of a backend (a table per collection, rows of id and body), on which
// the reading, replacing and find-and-modify logic of every backend is written once below.
class Rows {
 public:
  // The first row matching, with its id; `forUpdate` keeps it locked until the caller's
  // transaction ends, where the backend does not hold the whole database already.
  // `keep`: only those top-level fields of the body (null: all).
  virtual std::optional<Document> SelectFirst(const std::string& collection, const Filter& filter, std::string& id,
                                              bool forUpdate, const Fields* keep) = 0;
  virtual void InsertRow(const std::string& collection, const std::string& id, const Document& body) = 0;
  // How many rows changed (0 or 1).
  virtual long UpdateRow(const std::string& collection, const std::string& id, const Document& body) = 0;

 protected:
  ~Rows() = default;
};

// The first document matching, as stored (with its id).
std::optional<Document> FindFirst(Rows& rows, const std::string& collection, const Filter& filter,
                                  const Fields* keep);
// Replaces the row of `id`; with `upsert` inserts it when missing. Whether it existed.
bool ReplaceRow(Rows& rows, const std::string& collection, const std::string& id, const Document& body, bool upsert);
// Applies the update to the first row matching, or inserts the upsert's document; inside
// the caller's transaction, which it leaves to the caller to commit. The document as stored.
std::optional<Document> ModifyFirst(Rows& rows, const std::string& collection, const Filter& filter,
                                    const Update& update, bool upsert);
// Replaces the row of `id` when its version is `version`, inside the caller's transaction.
bool ReplaceIfVersionRow(Rows& rows, const std::string& collection, const std::string& id, std::int64_t version,
                         Document body);

// Index names are unambiguous ("ux" or "un", the collection's length, the collection, the
// field), so a refused write can be traced back to its field; "un" is the index that keeps
// at most one document without the field.
std::string UniqueIndexName(const std::string& collection, const std::string& field);
std::string MissingIndexName(const std::string& collection, const std::string& field);
// A non-unique index ("ix"), which refuses nothing.
std::string PlainIndexName(const std::string& collection, const std::string& field);
// The field of one of our index names on `collection`, or empty.
std::string FieldOfIndexName(std::string_view indexName, const std::string& collection);

// RunTransaction's body for both backends, under their lock with `transaction` open: `depth`
// counts the bodies running, so that calls inside take savepoints; the work's return commits,
// and when it throws, the tables the backend knew are forgotten (those made inside went with
// the rollback) and the error goes on.
template <class Transaction, class Tables>
void RunTransactionBody(Transaction& transaction, int& depth, Tables& tables, const std::function<void()>& work) {
  ++depth;
  bool working = true;
  try {
    work();
    working = false;
    --depth;
    transaction.Commit();
  } catch (...) {
    if (working) --depth;
    tables.clear();
    throw;
  }
}

}  // namespace Vessik::MasterServer::DocDb::detail
