// The deployment backend: one table per collection holding (id, JSONB), unique indexes as
// partial expression indexes over doc -> 'field'. Plain SQL only, so that servers that
// speak PostgreSQL without being PostgreSQL (distributed ones) work as well.

#include <libpq-fe.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <functional>
#include <limits>
#include <string>
#include <memory>
#include <mutex>
#include <unordered_set>
#include <vector>

#include "masterserver/docdb/document_rules.h"
#include "masterserver/docdb/open_database.h"

namespace Vessik::MasterServer::DocDb {
namespace {

using detail::Quoted;

// The JSONB value of a checked field name, as SQL text.
std::string ValueOf(const std::string& field) { return "doc -> '" + field + "'"; }

// The text of a checked top-level field in byte order ("" when it holds no text), as SQL.
std::string PostgresTieText(const std::string& field) {
  // A missing field, a JSON null or a number such as 7 falls to the ELSE branch and sorts as the
  // empty text. COLLATE "C" compares bytes whatever locale the database has, so "B" comes before
  // "a". The outer parentheses make the collation apply to the whole CASE.
  return "(CASE WHEN jsonb_typeof(doc -> '" + field + "') = 'string' THEN doc ->> '" + field +
         "' ELSE '' END) COLLATE \"C\"";
}

// The JSONB value at checked field names, as SQL text.
std::string ValueOf(const std::vector<std::string>& path) {
  // The path {"stats", "wins"} becomes (doc #> '{stats,wins}'), which is SQL NULL when a step is
  // missing. The names are pasted into the SQL unescaped, so they must have passed the field name
  // check. CreateSortedIndexOn indexes this same text; changing its form would leave indexes
  // already made unused.
  std::string names;
  for (const auto& name : path) names += (names.empty() ? "" : ",") + name;
  return "(doc #> '{" + names + "}')";
}

// Also used for statements whose outcome is ignored: Result(PQexec(...)) standing alone frees the
// answer at once.
struct ResultDeleter {
  void operator()(PGresult* result) const { PQclear(result); }
};
using Result = std::unique_ptr<PGresult, ResultDeleter>;

// Parameters in order; Add returns the placeholder to write into the SQL.
class Parameters {
 public:
  // The number is taken after the push, so the first value is $1, as PostgreSQL counts from one. A
  // returned placeholder may be written into the SQL more than once, as CountAheadIn does with its
  // bound.
  std::string Add(std::string value) {
    values_.push_back(std::move(value));
    std::string placeholder(1, '$');
    placeholder += std::to_string(values_.size());
    return placeholder;
  }
  // The pointers lead into values_, so another Add may invalidate them; Execute collects them once
  // the SQL and its values are complete. Each value is sent as a NUL-terminated string, which is
  // why a text must not contain a NUL itself.
  std::vector<const char*> Pointers() const {
    std::vector<const char*> pointers;
    for (const auto& value : values_) pointers.push_back(value.c_str());
    return pointers;
  }
  int Count() const { return static_cast<int>(values_.size()); }

 private:
  std::vector<std::string> values_;
};

// One connection serves all callers. A collection operation first makes a Call, which locks,
// connects and ensures the table, then builds its SQL with Parameters and runs it through Execute,
// which turns failures into the DbError types. The private Rows base lets the shared functions in
// detail call back into SelectFirst, InsertRow and UpdateRow; those three take no lock themselves
// and rely on the Call of the method that started them.
class PostgresDatabase final : public Database, private detail::Rows {
 public:
  explicit PostgresDatabase(const std::string& uri);
  ~PostgresDatabase() override { PQfinish(conn_); }

  std::string_view BackendName() const noexcept override { return "postgresql"; }

 protected:
  std::optional<Document> FindOneIn(const std::string& collection, const Filter& filter, const Fields* keep) override;
  std::vector<Document> FindIn(const std::string& collection, const Filter& filter) override;
  void InsertInto(const std::string& collection, const std::string& id, const Document& body) override;
  bool ReplaceIn(const std::string& collection, const std::string& id, const Document& body, bool upsert) override;
  std::optional<Document> FindAndModifyIn(const std::string& collection, const Filter& filter, const Update& update,
                                          bool upsert) override;
  std::optional<std::int64_t> IncrementIn(const std::string& collection, const Filter& filter, const std::string& field,
                                          std::int64_t by) override;
  std::size_t RemoveManyFrom(const std::string& collection, const Filter& filter) override;
  void CreateUniqueIndexOn(const std::string& collection, const std::string& field, bool sparse) override;
  void CreateIndexOn(const std::string& collection, const std::string& field) override;
  bool ReplaceIfVersionIn(const std::string& collection, const std::string& id, std::int64_t version,
                          const Document& body) override;
  std::vector<Document> FindSortedIn(const std::string& collection, const Filter& equal,
                                     const std::vector<std::string>& path, bool descending, std::size_t skip,
                                     std::size_t limit, const std::string& tieField) override;
  std::size_t CountAheadIn(const std::string& collection, const Filter& equal, const std::vector<std::string>& path,
                           double value, const std::string& tieField, const std::string& tie) override;
  std::vector<Document> FindContainingIn(const std::string& collection, const Filter& equal, const std::string& field,
                                         const std::string& text, std::size_t limit) override;
  std::size_t CountWhereIn(const std::string& collection, const Filter& equal, const std::vector<std::string>& path,
                           double greaterThan) override;
  void CreateSortedIndexOn(const std::string& collection, const std::vector<std::string>& path) override;
  void RunTransaction(const std::function<void()>& work) override;

 public:
  void BeginGroup() override;
  void EndGroup() override;

 private:
  // Inside a caller's transaction it is a savepoint, so a failing call undoes only itself.
  class Transaction {
   public:
    // The collection is kept by reference and must outlive this object. Savepoints may nest under
    // the one name "call": PostgreSQL lets the newest hide the older ones, and releasing it
    // uncovers the one before.
    Transaction(PostgresDatabase& owner, const std::string& collection)
        : owner_(owner), collection_(collection), nested_(owner.inGroup_ || owner.transactionDepth_ > 0) {
      owner_.Execute(nested_ ? "SAVEPOINT call" : "BEGIN", collection_);
    }
    // Runs the undo with plain PQexec instead of Execute, because an exception thrown here during
    // unwinding would end the process. On a broken connection there is nothing to send, as the
    // server drops the open transaction by itself.
    ~Transaction() {
      if (done_) return;
      if (!nested_) {
        owner_.RollBack();
      } else if (PQstatus(owner_.conn_) == CONNECTION_OK) {
        // Rolling back to a savepoint keeps the savepoint, so it takes the release as well to
        // remove it and uncover an outer one of the same name.
        Result(PQexec(owner_.conn_, "ROLLBACK TO SAVEPOINT call"));
        Result(PQexec(owner_.conn_, "RELEASE SAVEPOINT call"));
      }
    }
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    void Commit() {
      owner_.Execute(nested_ ? "RELEASE SAVEPOINT call" : "COMMIT", collection_);
      // Set only after the statement succeeded, so a COMMIT or RELEASE that throws still leaves
      // the destructor to roll back.
      done_ = true;
    }

   private:
    PostgresDatabase& owner_;
    const std::string& collection_;
    const bool nested_;
    bool done_ = false;
  };

  void Connect();
  void RollBack();
  [[noreturn]] void Fail(const PGresult* result, const std::string& collection) const;
  Result Execute(const std::string& sql, const std::string& collection, const Parameters& parameters = {});
  // Schema changes may race with another process making the same table or index; the
  // second attempt then finds it made.
  void ExecuteSchemaChange(const std::string& sql, const std::string& collection);
  void EnsureTable(const std::string& collection);
  static std::string WhereOf(const Filter& filter, Parameters& parameters);
  // The filter, possibly empty, and a number at `value`, as SQL.
  static std::string SortedWhereOf(const Filter& equal, const std::string& value, Parameters& parameters);
  // Runs `<verb> <table> WHERE <filter><tail>` on the collection's table.
  Result ExecuteWhere(const std::string& verb, const std::string& collection, const Filter& filter,
                      const std::string& tail = {});
  // One operation on the collection: the database locked, connected and with the table.
  // Inside a group (outside a caller's transaction) the call is also a savepoint, so one
  // that fails (a duplicate key, say) undoes only itself and the group goes on: PostgreSQL
  // takes no more statements in a transaction after a failed one.
  class Call {
   public:
    Call(PostgresDatabase& owner, const std::string& collection);
    ~Call();
    Call(const Call&) = delete;
    Call& operator=(const Call&) = delete;

   private:
    // Declared first and so destroyed last: the destructor's body still talks to the server under
    // the lock.
    std::unique_lock<std::recursive_mutex> lock_;
    PostgresDatabase& owner_;
    bool savepoint_ = false;
    // The number of exceptions in flight when the call began, against which the destructor tells a
    // failure from a normal end.
    int exceptions_ = 0;
  };

  std::optional<Document> SelectFirst(const std::string& collection, const Filter& filter, std::string& id,
                                      bool forUpdate, const Fields* keep) override;
  void InsertRow(const std::string& collection, const std::string& id, const Document& body) override;
  long UpdateRow(const std::string& collection, const std::string& id, const Document& body) override;

  // Recursive: a transaction holds it for its whole run, while its calls take it again.
  std::recursive_mutex mutex_;
  // The number of RunTransaction bodies running. Above zero, Connect refuses to reconnect and a
  // new Transaction becomes a savepoint.
  int transactionDepth_ = 0;
  bool inGroup_ = false;
  PGconn* conn_ = nullptr;
  // Tables already made or found, which saves a CREATE TABLE on each call. It must be cleared
  // wherever a rollback may have undone a creation, or later calls would use a table that does not
  // exist.
  std::unordered_set<std::string> tables_;
};

PostgresDatabase::PostgresDatabase(const std::string& uri) {
  char* parseError = nullptr;
  // Parsed once before connecting only to tell the errors apart: a malformed string is an
  // InvalidArgumentError, which no retry can help, while a server that cannot be reached gives an
  // IoError.
  PQconninfoOption* options = PQconninfoParse(uri.c_str(), &parseError);
  if (!options) {
    std::string message = parseError ? parseError : "out of memory";
    PQfreemem(parseError);
    while (!message.empty() && message.back() == '\n') message.pop_back();
    throw InvalidArgumentError("postgresql: bad connection string: " + message);
  }
  PQconninfoFree(options);

  // A connect_timeout in the string wins over ours; the encoding is always ours, since the
  // documents travel as UTF-8 text.
  const char* keywords[] = {"connect_timeout", "dbname", "client_encoding", nullptr};
  const char* values[] = {"10", uri.c_str(), "UTF8", nullptr};
  // The last argument makes libpq expand the URI given as dbname, and later entries override
  // earlier ones. The order of the keywords therefore decides who wins: the timeout stands before
  // the URI, the encoding after it.
  conn_ = PQconnectdbParams(keywords, values, 1);
  if (!conn_) throw IoError("postgresql: out of memory while connecting");
  // Without this libpq prints the server's notices ("already exists, skipping") on stderr.
  PQsetNoticeProcessor(conn_, [](void*, const char*) {}, nullptr);
  if (PQstatus(conn_) != CONNECTION_OK) {
    std::string message = PQerrorMessage(conn_);
    while (!message.empty() && message.back() == '\n') message.pop_back();
    // The destructor does not run for an object whose constructor throws, so the connection has to
    // be closed here.
    PQfinish(conn_);
    conn_ = nullptr;
    throw IoError("postgresql: cannot connect: " + message);
  }
}

void PostgresDatabase::Connect() {
  if (transactionDepth_ > 0 || inGroup_) {
    // A reconnection would run the rest of the transaction outside it.
    if (PQstatus(conn_) != CONNECTION_OK) throw IoError("postgresql: the connection broke inside a transaction");
    return;
  }
  if (PQstatus(conn_) == CONNECTION_OK) {
    // A transaction left open by a failed call must not swallow the next one.
    RollBack();
    return;
  }
  // Reconnects with the parameters conn_ was opened with, so the timeout and the UTF-8 encoding
  // still hold.
  PQreset(conn_);
  if (PQstatus(conn_) != CONNECTION_OK) {
    std::string message = PQerrorMessage(conn_);
    while (!message.empty() && message.back() == '\n') message.pop_back();
    throw IoError("postgresql: cannot reconnect: " + message);
  }
}

void PostgresDatabase::RollBack() {
  // The transaction status is known to libpq without asking the server, so the usual case, an idle
  // connection, costs no round trip. The result is dropped and nothing is thrown, which lets
  // destructors and catch blocks call this.
  if (PQstatus(conn_) == CONNECTION_OK && PQtransactionStatus(conn_) != PQTRANS_IDLE) {
    Result(PQexec(conn_, "ROLLBACK"));
  }
}

// Turns a failed result into the exception its SQLSTATE calls for. The order of the tests matters:
// a lost connection is checked first and gives an IoError whatever the result says, then the
// duplicate key, then the retryable classes, and what remains is the caller's data or an Internal
// error.
void PostgresDatabase::Fail(const PGresult* result, const std::string& collection) const {
  std::string message;
  if (const char* primary = result ? PQresultErrorField(result, PG_DIAG_MESSAGE_PRIMARY) : nullptr) {
    message = primary;
  } else {
    message = PQerrorMessage(conn_);
    while (!message.empty() && message.back() == '\n') message.pop_back();
  }
  if (!result || PQstatus(conn_) != CONNECTION_OK) throw IoError("postgresql: " + message);
  const char* state = PQresultErrorField(result, PG_DIAG_SQLSTATE);
  const std::string sqlState = state ? state : "";
  if (sqlState == "23505") {
    const char* constraint = PQresultErrorField(result, PG_DIAG_CONSTRAINT_NAME);
    const std::string name = constraint ? constraint : "";
    // The table is created with an unnamed primary key, which PostgreSQL calls by the table's name
    // plus "_pkey": for a collection "players", "players_pkey" is reported as "_id". Other names
    // are traced to their field by FieldOfIndexName, and one it does not know leaves the field
    // empty.
    throw DuplicateKeyError(collection, name == collection + "_pkey" ? "_id" : detail::FieldOfIndexName(name, collection));
  }
  const std::string errorClass = sqlState.substr(0, 2);
  // Connection trouble, too many clients, shutdowns, storage errors, and the conflicts a
  // distributed server asks its clients to retry (40001, 40P01).
  if (errorClass == "08" || errorClass == "53" || errorClass == "57" || errorClass == "58" || errorClass == "40" ||
      sqlState == "55P03" || sqlState.empty()) {
    throw IoError("postgresql: " + message);
  }
  // Class 22 is bad data, such as text that cannot be converted, and class 54 an exceeded limit,
  // such as a value too large for an index. Both come from what the caller passed and would fail
  // again.
  if (errorClass == "22" || errorClass == "54") throw InvalidArgumentError("postgresql: " + message);
  throw DbError(ErrorKind::Internal, "postgresql: " + message + " (" + sqlState + ")");
}

Result PostgresDatabase::Execute(const std::string& sql, const std::string& collection, const Parameters& parameters) {
  const auto pointers = parameters.Pointers();
  // No parameter types are given, so the server infers them; the ::jsonb and ::bigint casts in the
  // statements are there to settle them. The final 0 asks for results as text, which the readers
  // parse. PQexecParams takes a single command, so statements cannot be joined with semicolons.
  Result result(PQexecParams(conn_, sql.c_str(), parameters.Count(), nullptr, pointers.data(), nullptr, nullptr, 0));
  const auto status = result ? PQresultStatus(result.get()) : PGRES_FATAL_ERROR;
  // Two outcomes count as success: COMMAND_OK for statements without rows and TUPLES_OK for SELECT
  // and RETURNING, even when no row came back.
  if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) Fail(result.get(), collection);
  return result;
}

void PostgresDatabase::ExecuteSchemaChange(const std::string& sql, const std::string& collection) {
  try {
    Execute(sql, collection);
  } catch (const DbError& error) {
    // IF NOT EXISTS does not shield two sessions creating the same thing at once: the loser can
    // get a unique violation from PostgreSQL's own catalog. That arrives as DuplicateKey or
    // Internal, the kinds repeated here. A unique index over documents that really hold duplicates
    // fails the second time too, and that error reaches the caller.
    if (error.IsRetryable() || error.Kind() == ErrorKind::InvalidArgument) throw;
    Execute(sql, collection);
  }
}

void PostgresDatabase::EnsureTable(const std::string& collection) {
  if (tables_.contains(collection)) return;
  ExecuteSchemaChange("CREATE TABLE IF NOT EXISTS " + Quoted(collection) + " (id TEXT PRIMARY KEY, doc JSONB NOT NULL)",
                      collection);
  // Recorded only once the statement succeeded, so a failed creation is tried again by the next
  // call.
  tables_.insert(collection);
}

// Joins one condition per match with AND. A filter of name "Ann" and level 3 gives doc -> 'name' =
// $1::jsonb AND doc -> 'level' = $2::jsonb, with the parameters "Ann", quotes included, and 3. An
// empty filter gives an empty string, so callers that allow one must test for it before writing
// WHERE or AND.
std::string PostgresDatabase::WhereOf(const Filter& filter, Parameters& parameters) {
  std::string where;
  for (const auto& match : filter) {
    if (!where.empty()) where += " AND ";
    const auto value = ValueOf(match.field);
    // The id lives in its own column and not in the body, so it is compared as plain text and its
    // value must be a JSON string. For the other fields a null matches both a missing field and a
    // stored JSON null, which SQL keeps apart.
    if (match.field == "_id") {
      where += "id = " + parameters.Add(match.value.get<std::string>());
    } else if (match.value.is_null()) {
      where += "(" + value + " IS NULL OR " + value + " = 'null'::jsonb)";
    } else {
      // JSONB equality is typed: "1" is not 1, true is not 1, 1 is 1.0.
      where += value + " = " + parameters.Add(match.value.dump()) + "::jsonb";
    }
  }
  return where;
}

Result PostgresDatabase::ExecuteWhere(const std::string& verb, const std::string& collection,
                                      const Filter& filter, const std::string& tail) {
  // WHERE is always written, so the filter must hold at least one match here.
  Parameters parameters;
  const auto where = WhereOf(filter, parameters);
  return Execute(verb + " " + Quoted(collection) + " WHERE " + where + tail, collection, parameters);
}

PostgresDatabase::Call::Call(PostgresDatabase& owner, const std::string& collection)
    : lock_(owner.mutex_), owner_(owner), exceptions_(std::uncaught_exceptions()) {
  owner_.Connect();
  // Inside a RunTransaction body no savepoint is taken here: an error leaves the body and undoes
  // the whole transaction, unless the operation opens a Transaction of its own.
  if (owner_.inGroup_ && owner_.transactionDepth_ == 0) {
    owner_.Execute("SAVEPOINT grouped", collection);
    savepoint_ = true;
  }
  try {
    owner_.EnsureTable(collection);
  } catch (...) {
    // An exception here means the destructor will not run, so the savepoint is undone by hand; the
    // lock is still released, as lock_ is already complete.
    if (savepoint_) {
      Result(PQexec(owner_.conn_, "ROLLBACK TO SAVEPOINT grouped"));
      Result(PQexec(owner_.conn_, "RELEASE SAVEPOINT grouped"));
    }
    throw;
  }
}

PostgresDatabase::Call::~Call() {
  // After a break nothing can be released; EndGroup finds the lost connection and reports it.
  // Below, the counts are compared instead of testing for above zero because a call may itself run
  // during unwinding: begun with one exception in flight and ended normally, it sees 1 > 1 and
  // keeps its work.
  if (!savepoint_ || PQstatus(owner_.conn_) != CONNECTION_OK) return;
  // A release that fails leaves the transaction failed, which the group's end finds.
  if (std::uncaught_exceptions() > exceptions_) {
    Result(PQexec(owner_.conn_, "ROLLBACK TO SAVEPOINT grouped"));
    // A table made by the failed call is gone with it.
    owner_.tables_.clear();
  }
  Result(PQexec(owner_.conn_, "RELEASE SAVEPOINT grouped"));
}

std::optional<Document> PostgresDatabase::SelectFirst(const std::string& collection, const Filter& filter,
                                                      std::string& id, bool forUpdate, const Fields* keep) {
  // There is no ORDER BY, so when several rows match, the server picks which one is first. FOR
  // UPDATE holds the row until the surrounding transaction ends, which keeps another writer from
  // changing it between this read and the write that follows.
  const auto result =
      ExecuteWhere("SELECT id, doc::text FROM", collection, filter, forUpdate ? " LIMIT 1 FOR UPDATE" : " LIMIT 1");
  if (PQntuples(result.get()) == 0) return std::nullopt;
  // Written only when a row was found; otherwise the caller's id stays as it was.
  id = PQgetvalue(result.get(), 0, 0);
  return detail::ParseBody(std::string_view(PQgetvalue(result.get(), 0, 1),
                                            static_cast<std::size_t>(PQgetlength(result.get(), 0, 1))),
                           collection, keep);
}

// An id already taken breaks the primary key and comes out of Execute as a DuplicateKeyError on
// "_id".
void PostgresDatabase::InsertRow(const std::string& collection, const std::string& id, const Document& body) {
  Parameters parameters;
  const auto idParameter = parameters.Add(id);
  const auto bodyParameter = parameters.Add(detail::DumpBody(body));
  Execute("INSERT INTO " + Quoted(collection) + " (id, doc) VALUES (" + idParameter + ", " + bodyParameter + "::jsonb)",
          collection, parameters);
}

long PostgresDatabase::UpdateRow(const std::string& collection, const std::string& id, const Document& body) {
  Parameters parameters;
  const auto bodyParameter = parameters.Add(detail::DumpBody(body));
  const auto idParameter = parameters.Add(id);
  const auto result = Execute(
      "UPDATE " + Quoted(collection) + " SET doc = " + bodyParameter + "::jsonb WHERE id = " + idParameter, collection,
      parameters);
  // libpq gives the affected rows as text: "1" when the id exists, "0" when it does not.
  return std::strtol(PQcmdTuples(result.get()), nullptr, 10);
}

std::optional<Document> PostgresDatabase::FindOneIn(const std::string& collection, const Filter& filter,
                                          const Fields* keep) {
  // The guard needs a name: an unnamed temporary would drop the lock at the end of this line,
  // before the query ran.
  const Call call(*this, collection);
  return detail::FindFirst(*this, collection, filter, keep);
}

std::vector<Document> PostgresDatabase::FindIn(const std::string& collection, const Filter& filter) {
  const Call call(*this, collection);
  const auto result = ExecuteWhere("SELECT id, doc::text FROM", collection, filter);
  std::vector<Document> found;
  for (int row = 0; row < PQntuples(result.get()); ++row) {
    found.push_back(detail::WithId(detail::ParseBody(PQgetvalue(result.get(), row, 1), collection),
                                   PQgetvalue(result.get(), row, 0)));
  }
  return found;
}

void PostgresDatabase::InsertInto(const std::string& collection, const std::string& id, const Document& body) {
  const Call call(*this, collection);
  InsertRow(collection, id, body);
}

bool PostgresDatabase::ReplaceIn(const std::string& collection, const std::string& id, const Document& body,
                                 bool upsert) {
  const Call call(*this, collection);
  return detail::ReplaceRow(*this, collection, id, body, upsert);
}

std::optional<Document> PostgresDatabase::FindAndModifyIn(const std::string& collection, const Filter& filter,
                                                          const Update& update, bool upsert) {
  const Call call(*this, collection);
  // Reading and writing are two statements, so they share a transaction. It is declared after the
  // Call and so ends before it: within a group the savepoint "call" is closed inside "grouped",
  // and the lock goes last.
  Transaction transaction(*this, collection);
  auto document = detail::ModifyFirst(*this, collection, filter, update, upsert);
  // Commits before returning, so a document is handed out only when its change was accepted.
  transaction.Commit();
  return document;
}

std::optional<std::int64_t> PostgresDatabase::IncrementIn(const std::string& collection, const Filter& filter,
                                                          const std::string& field, std::int64_t by) {
  const Call call(*this, collection);
  // One statement, so it needs no transaction of its own. A concurrent writer of the row
  // makes it wait and then add to the value that writer committed. Only a field holding an
  // integer within bounds is changed here (the CASE keeps the cast from seeing anything
  // else); the rest is the general path's.
  Parameters parameters;
  const auto value = ValueOf(field);
  const auto text = "(doc ->> '" + field + "')";
  const auto byParameter = parameters.Add(std::to_string(by));
  const auto where = WhereOf(filter, parameters);
  constexpr std::int64_t kLowest = std::numeric_limits<std::int64_t>::min();
  constexpr std::int64_t kHighest = std::numeric_limits<std::int64_t>::max();
  // The bounds are narrowed on the side the sum moves to, so neither this subtraction nor the
  // addition in SQL can overflow. With by = 5 the highest value accepted is 9223372036854775802,
  // which becomes exactly the largest 64-bit number; one more and the row is left alone.
  const auto lowest = parameters.Add(std::to_string(by < 0 ? kLowest - by : kLowest));
  const auto highest = parameters.Add(std::to_string(by > 0 ? kHighest - by : kHighest));
  const auto table = Quoted(collection);
  // The inner SELECT settles on one row before its value is tested, so a match with an unsuitable
  // field changes nothing and no other row is tried. The pattern admits 7 but not 7.5 or 7.0, and
  // the range is compared as numeric because a longer integer would make a bigint cast fail.
  // RETURNING reads the row after the update: 7 with by = 5 gives 12.
  const auto result = Execute(
      "UPDATE " + table + " SET doc = jsonb_set(doc, '{" + field + "}', to_jsonb(" + text + "::bigint + " + byParameter +
          "::bigint)) WHERE id = (SELECT id FROM " + table + " WHERE " + where + " LIMIT 1) AND CASE WHEN jsonb_typeof(" +
          value + ") = 'number' AND " + text + " ~ '^-?[0-9]+$' THEN " + text + "::numeric BETWEEN " + lowest +
          "::numeric AND " + highest + "::numeric ELSE false END RETURNING " + text,
      collection, parameters);
  // No row means that nothing matched, or that the field is missing, not a plain integer or too
  // near the limit; the caller cannot tell these apart from this result.
  if (PQntuples(result.get()) == 0) return std::nullopt;
  return std::strtoll(PQgetvalue(result.get(), 0, 0), nullptr, 10);
}

std::size_t PostgresDatabase::RemoveManyFrom(const std::string& collection, const Filter& filter) {
  const Call call(*this, collection);
  const auto result = ExecuteWhere("DELETE FROM", collection, filter);
  return static_cast<std::size_t>(std::strtoull(PQcmdTuples(result.get()), nullptr, 10));
}

void PostgresDatabase::CreateUniqueIndexOn(const std::string& collection, const std::string& field, bool sparse) {
  const Call call(*this, collection);
  const auto value = ValueOf(field);
  // Documents where the field is missing or null stay out of this partial index, so any number of
  // them may exist when sparse is set.
  ExecuteSchemaChange("CREATE UNIQUE INDEX IF NOT EXISTS " + Quoted(detail::UniqueIndexName(collection, field)) +
                          " ON " + Quoted(collection) + " ((" + value + ")) WHERE " + value + " IS NOT NULL AND " +
                          value + " <> 'null'::jsonb",
                      collection);
  // A missing field has no type, which coalesce turns into the text 'null', the same as the type
  // of a stored null. One document of each sort therefore collides too. If this second statement
  // fails, calling again is enough, as the first index is then simply found.
  if (!sparse) {
    // Every document without the field has the same key here, so only one fits.
    ExecuteSchemaChange("CREATE UNIQUE INDEX IF NOT EXISTS " + Quoted(detail::MissingIndexName(collection, field)) +
                            " ON " + Quoted(collection) + " ((coalesce(jsonb_typeof(" + value + "), 'null'))) WHERE " +
                            value + " IS NULL OR " + value + " = 'null'::jsonb",
                        collection);
  }
}

void PostgresDatabase::CreateIndexOn(const std::string& collection, const std::string& field) {
  const Call call(*this, collection);
  // The very expression WhereOf compares, or the planner would not see the index.
  ExecuteSchemaChange("CREATE INDEX IF NOT EXISTS " + Quoted(detail::PlainIndexName(collection, field)) + " ON " +
                          Quoted(collection) + " ((" + ValueOf(field) + "))",
                      collection);
}

std::string PostgresDatabase::SortedWhereOf(const Filter& equal, const std::string& value, Parameters& parameters) {
  // The type condition leaves out documents without a number at the path; without it JSONB would
  // also order texts and other types among the numbers.
  return detail::SortedWhere(equal.empty() ? std::string() : WhereOf(equal, parameters),
                             "jsonb_typeof(" + value + ") = 'number'");
}

bool PostgresDatabase::ReplaceIfVersionIn(const std::string& collection, const std::string& id, std::int64_t version,
                                          const Document& body) {
  const Call call(*this, collection);
  Transaction transaction(*this, collection);
  const bool replaced = detail::ReplaceIfVersionRow(*this, collection, id, version, body);
  // Also reached when the version did not match: the commit then just ends the transaction and
  // drops any row lock.
  transaction.Commit();
  return replaced;
}

std::vector<Document> PostgresDatabase::FindSortedIn(const std::string& collection, const Filter& equal,
                                                     const std::vector<std::string>& path, bool descending,
                                                     std::size_t skip, std::size_t limit, const std::string& tieField) {
  const Call call(*this, collection);
  Parameters parameters;
  const auto value = ValueOf(path);
  const auto where = SortedWhereOf(equal, value, parameters);
  // Both counts travel as text and are clamped first, since a size_t can exceed what bigint holds;
  // the casts in the query give them their type.
  const auto limitParameter = parameters.Add(std::to_string(detail::ClampedRowCount(limit)));
  const auto skipParameter = parameters.Add(std::to_string(detail::ClampedRowCount(skip)));
  const auto result = Execute(detail::SortedPageQuery("id, doc::text", collection, where, value, descending,
                                                      limitParameter + "::bigint", skipParameter + "::bigint",
                                                      tieField.empty() ? std::string() : PostgresTieText(tieField)),
                              collection, parameters);
  std::vector<Document> found;
  for (int row = 0; row < PQntuples(result.get()); ++row) {
    found.push_back(detail::WithId(detail::ParseBody(PQgetvalue(result.get(), row, 1), collection),
                                   PQgetvalue(result.get(), row, 0)));
  }
  return found;
}

std::vector<Document> PostgresDatabase::FindContainingIn(const std::string& collection, const Filter& equal,
                                                         const std::string& field, const std::string& text,
                                                         std::size_t limit) {
  const Call call(*this, collection);
  Parameters parameters;
  // The AND belongs to the filter's part, so an empty filter leaves only the text conditions.
  const std::string where = equal.empty() ? std::string() : WhereOf(equal, parameters) + " AND ";
  const auto pattern = parameters.Add(detail::ContainingPattern(text));
  const auto limitParameter = parameters.Add(std::to_string(detail::ClampedRowCount(limit)));
  const auto value = "(doc ->> '" + field + "') COLLATE \"C\"";
  // The type test is needed because ->> also turns a number such as 42 into the text '42', which
  // the pattern could match. The C++ literal '\\' reaches the server as a single backslash, the
  // escape ContainingPattern uses. Ordering by value and then by id makes it definite which rows
  // the limit keeps.
  const auto result = Execute("SELECT id, doc::text FROM " + Quoted(collection) + " WHERE " + where +
                                  "jsonb_typeof(doc -> '" + field + "') = 'string' AND " + value + " LIKE " + pattern +
                                  "::text ESCAPE '\\' ORDER BY " + value + ", id LIMIT " + limitParameter + "::bigint",
                              collection, parameters);
  std::vector<Document> found;
  for (int row = 0; row < PQntuples(result.get()); ++row) {
    found.push_back(detail::WithId(detail::ParseBody(PQgetvalue(result.get(), row, 1), collection),
                                   PQgetvalue(result.get(), row, 0)));
  }
  return found;
}

std::size_t PostgresDatabase::CountWhereIn(const std::string& collection, const Filter& equal,
                                           const std::vector<std::string>& path, double greaterThan) {
  const Call call(*this, collection);
  Parameters parameters;
  const auto value = ValueOf(path);
  const auto where = SortedWhereOf(equal, value, parameters);
  // Written by the JSON library and not by std::to_string, which keeps six decimals and would turn
  // 0.0000001 into zero. JSONB compares numbers by value, so a bound of 10.0 equals a stored 10,
  // and the strict comparison does not count that document.
  const auto bound = parameters.Add(nlohmann::json(greaterThan).dump());
  const auto result = Execute("SELECT count(*) FROM " + Quoted(collection) + " WHERE " + where + " AND " + value +
                                  " > " + bound + "::jsonb",
                              collection, parameters);
  return static_cast<std::size_t>(std::strtoull(PQgetvalue(result.get(), 0, 0), nullptr, 10));
}

std::size_t PostgresDatabase::CountAheadIn(const std::string& collection, const Filter& equal,
                                           const std::vector<std::string>& path, double value,
                                           const std::string& tieField, const std::string& tie) {
  const Call call(*this, collection);
  Parameters parameters;
  const auto number = ValueOf(path);
  const auto where = SortedWhereOf(equal, number, parameters);
  const auto bound = parameters.Add(nlohmann::json(value).dump());
  const auto text = parameters.Add(tie);
  // Counts rows with a larger number, or an equal number and a tie text earlier in byte order. For
  // 100 and "bob", the rows (120, "zoe") and (100, "ann") count while (100, "bob") and (100,
  // "carl") do not, giving 2. The document itself is thus never ahead of itself.
  const auto result = Execute("SELECT count(*) FROM " + Quoted(collection) + " WHERE " + where + " AND (" + number +
                                  " > " + bound + "::jsonb OR (" + number + " = " + bound + "::jsonb AND " +
                                  PostgresTieText(tieField) + " < " + text + "::text COLLATE \"C\"))",
                              collection, parameters);
  return static_cast<std::size_t>(std::strtoull(PQgetvalue(result.get(), 0, 0), nullptr, 10));
}

void PostgresDatabase::CreateSortedIndexOn(const std::string& collection, const std::vector<std::string>& path) {
  const Call call(*this, collection);
  ExecuteSchemaChange(detail::SortedIndexStatement(collection, path, ValueOf(path)), collection);
}

void PostgresDatabase::RunTransaction(const std::function<void()>& work) {
  std::unique_lock lock(mutex_);
  Connect();
  // Transaction keeps a reference to its collection name, so the empty one needs a variable that
  // outlives it. There is no Call here since no single collection is involved; the calls made by
  // the work ensure their own tables.
  const std::string none;
  // Built while the depth still excludes this body, so an outermost run sends BEGIN.
  // RunTransactionBody then raises the depth, and a run nested inside it gets a savepoint.
  Transaction transaction(*this, none);
  detail::RunTransactionBody(transaction, transactionDepth_, tables_, work);
}

void PostgresDatabase::BeginGroup() {
  std::unique_lock lock(mutex_);
  if (inGroup_) throw DbError(ErrorKind::Internal, "postgresql: a group is already open");
  if (transactionDepth_ > 0) throw DbError(ErrorKind::Internal, "postgresql: a group cannot open inside a transaction");
  Connect();
  Execute("BEGIN", std::string());
  // Set only after BEGIN succeeded, so a failure leaves no group open. The lock is released on
  // return, so calls other threads make before EndGroup also land in this transaction.
  inGroup_ = true;
}

void PostgresDatabase::EndGroup() {
  std::unique_lock lock(mutex_);
  if (!inGroup_) return;
  // Cleared before anything can throw: whatever the outcome the group is over, and the next call
  // may roll back or reconnect again.
  inGroup_ = false;
  // A failed transaction answers COMMIT with a rollback and no error: it is found first.
  if (PQstatus(conn_) != CONNECTION_OK || PQtransactionStatus(conn_) != PQTRANS_INTRANS) {
    RollBack();
    tables_.clear();
    throw IoError("postgresql: the group's transaction failed and was rolled back");
  }
  try {
    Execute("COMMIT", std::string());
  } catch (...) {
    RollBack();
    // Tables first made within the group may have gone with its transaction, so each is ensured
    // again on its next use.
    tables_.clear();
    throw;
  }
}

}  // namespace

std::shared_ptr<Database> OpenPostgresDatabase(const std::string& uri) {
  return std::make_shared<PostgresDatabase>(uri);
}

}  // namespace Vessik::MasterServer::DocDb
