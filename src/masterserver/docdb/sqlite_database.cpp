// The embedded backend: one SQLite file, one table per collection holding (id, JSON text),
// unique indexes as partial expression indexes over json_extract.

#include <sqlite3.h>

#include <chrono>
#include <cstdint>
#include <limits>
#include <algorithm>
#include <mutex>
#include <string>
#include <thread>
#include <vector>
#include <unordered_map>
#include <unordered_set>

#include "masterserver/docdb/document_rules.h"
#include "masterserver/docdb/open_database.h"

namespace Vessik::MasterServer::DocDb {
namespace {

using detail::Quoted;
// How long a call waits for another connection's write lock before it reports IoError.
constexpr std::chrono::milliseconds kBusyTimeout{5000};

// The JSON path of a checked field name, as SQL text.
std::string PathOf(const std::string& field) { return "'$." + field + "'"; }

// The JSON path of checked field names, as SQL text.
std::string PathOf(const std::vector<std::string>& names) {
  std::string path = "'$";
  for (const auto& name : names) path += "." + name;
  return path + "'";
}

// The text of a checked top-level field ("" when it holds no text), as SQL; SQLite compares
// text byte for byte.
std::string SqliteTieText(const std::string& field) {
  return "(CASE WHEN json_type(doc, " + PathOf(field) + ") = 'text' THEN json_extract(doc, " + PathOf(field) +
         ") ELSE '' END)";
}

// Whether json_extract could give this text for an array or object too.
bool LooksLikeContainerText(const std::string& text) { return !text.empty() && (text[0] == '[' || text[0] == '{'); }

class SqliteDatabase final : public Database, private detail::Rows {
 public:
  explicit SqliteDatabase(const std::filesystem::path& file);
  ~SqliteDatabase() override;

  std::string_view BackendName() const noexcept override { return "sqlite"; }
  bool OneWriterAtATime() const noexcept override { return true; }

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
  std::size_t CountWhereIn(const std::string& collection, const Filter& equal, const std::vector<std::string>& path,
                           double greaterThan) override;
  void CreateSortedIndexOn(const std::string& collection, const std::vector<std::string>& path) override;
  std::vector<Document> FindContainingIn(const std::string& collection, const Filter& equal, const std::string& field,
                                         const std::string& text, std::size_t limit) override;
  void RunTransaction(const std::function<void()>& work) override;

 public:
  void BeginGroup() override;
  void EndGroup() override;

 private:
  // A cached statement in use; resets it when the use ends so the next user starts clean.
  class Use {
   public:
    Use(SqliteDatabase& owner, sqlite3_stmt* statement, const std::string& collection)
        : owner_(owner), statement_(statement), collection_(collection) {}
    ~Use() {
      sqlite3_reset(statement_);
      sqlite3_clear_bindings(statement_);
    }
    Use(const Use&) = delete;
    Use& operator=(const Use&) = delete;

    void Bind(int index, const std::string& text) {
      Check(sqlite3_bind_text(statement_, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT));
    }
    // `value` must outlive the use: SQLite reads the text in place instead of copying it.
    void BindKept(int index, const nlohmann::json& value) {
      if (!value.is_string()) return Bind(index, value);
      const auto& text = value.get_ref<const std::string&>();
      Check(sqlite3_bind_text(statement_, index, text.data(), static_cast<int>(text.size()), SQLITE_STATIC));
    }
    void Bind(int index, const nlohmann::json& value);
    // True while rows come; throws on failure.
    bool Step() {
      const int rc = sqlite3_step(statement_);
      if (rc == SQLITE_ROW) return true;
      if (rc == SQLITE_DONE) return false;
      owner_.Fail(rc, collection_);
    }
    // Valid until the next step or the end of the use.
    std::string_view View(int column) const {
      const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(statement_, column));
      return data ? std::string_view(data, static_cast<std::size_t>(sqlite3_column_bytes(statement_, column)))
                  : std::string_view();
    }
    std::string Text(int column) const {
      const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(statement_, column));
      return data ? std::string(data, static_cast<std::size_t>(sqlite3_column_bytes(statement_, column))) : std::string();
    }

   private:
    void Check(int rc) {
      if (rc != SQLITE_OK) owner_.Fail(rc, collection_);
    }

    SqliteDatabase& owner_;
    sqlite3_stmt* statement_;
    const std::string& collection_;
  };

  // BEGIN IMMEDIATE takes the write lock up front, so the read and the write of a
  // find-and-modify see no other writer in between, in this process or another. Inside a
  // group or a caller's transaction (which already hold the lock) it is a savepoint, so a
  // failing call undoes only itself.
  class Transaction {
   public:
    Transaction(SqliteDatabase& owner, const std::string& collection)
        : owner_(owner), collection_(collection), nested_(owner.inGroup_ || owner.transactionDepth_ > 0) {
      owner_.CheckGroupKept();
      owner_.Run(nested_ ? "SAVEPOINT call" : "BEGIN IMMEDIATE", collection_);
    }
    ~Transaction() {
      if (done_) return;
      sqlite3_exec(owner_.db_, nested_ ? "ROLLBACK TO call; RELEASE call" : "ROLLBACK", nullptr, nullptr, nullptr);
    }
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    void Commit() {
      owner_.Run(nested_ ? "RELEASE call" : "COMMIT", collection_);
      done_ = true;
    }

   private:
    SqliteDatabase& owner_;
    const std::string& collection_;
    const bool nested_;
    bool done_ = false;
  };

  // Waits for another connection's write lock in short steps. SQLite's own timed wait sleeps
  // up to 100 ms at a time, far longer than a group of another store on the same file
  // holds the lock.
  static int WaitForLock(void* self, int attempt);

  [[noreturn]] void Fail(int rc, const std::string& collection) const;
  // SQLite may have rolled the group back on its own (a disk or memory failure): a call
  // would then commit by itself while its caller waits for the group.
  void CheckGroupKept() const {
    if (inGroup_ && sqlite3_get_autocommit(db_)) throw IoError("sqlite: the group's transaction was rolled back");
  }
  void Execute(const std::string& sql, const std::string& collection);
  // A statement without parameters or rows, prepared once: every write call opens and
  // closes a savepoint, which sqlite3_exec would parse again each time.
  void Run(const char* sql, const std::string& collection);
  sqlite3_stmt* Prepare(const std::string& sql, const std::string& collection);
  void EnsureTable(const std::string& collection);
  // The filter as SQL with ? placeholders; BindFilter binds its values in the same order.
  static std::string WhereOf(const Filter& filter);
  static void BindFilter(Use& use, int& index, const Filter& filter);
  // The filter, possibly empty, and a number at `path`, as SQL.
  static std::string SortedWhereOf(const Filter& equal, const std::string& path);

  // BEGIN IMMEDIATE already holds the whole database, so `forUpdate` needs nothing more.
  std::optional<Document> SelectFirst(const std::string& collection, const Filter& filter, std::string& id,
                                      bool forUpdate, const Fields* keep) override;
  void InsertRow(const std::string& collection, const std::string& id, const Document& body) override;
  long UpdateRow(const std::string& collection, const std::string& id, const Document& body) override;

  // The statements of the hot calls by collection, so their text is built once: the row
  // statements, and a lookup per filter shape (its fields and the kinds of their values).
  struct CollectionStatements {
    sqlite3_stmt* insert = nullptr;
    sqlite3_stmt* update = nullptr;
    sqlite3_stmt* replaceIfVersion = nullptr;
    std::unordered_map<std::string, sqlite3_stmt*> selectFirst;
    // The read by filter shape and field, the write by field.
    std::unordered_map<std::string, sqlite3_stmt*> increment;
  };
  CollectionStatements& StatementsOf(const std::string& collection) { return byCollection_[collection]; }
  static std::string ShapeOf(const Filter& filter);

  // Recursive: a transaction holds it for its whole run, while its calls take it again.
  std::recursive_mutex mutex_;
  sqlite3* db_ = nullptr;
  bool inGroup_ = false;
  int transactionDepth_ = 0;
  std::unordered_map<std::string, sqlite3_stmt*> statements_;
  std::unordered_map<std::string, CollectionStatements> byCollection_;
  std::unordered_set<std::string> tables_;
  std::chrono::steady_clock::time_point waitingSince_;
};

int SqliteDatabase::WaitForLock(void* self, int attempt) {
  auto& owner = *static_cast<SqliteDatabase*>(self);
  const auto now = std::chrono::steady_clock::now();
  if (attempt == 0) owner.waitingSince_ = now;
  if (now - owner.waitingSince_ >= kBusyTimeout) return 0;
  std::this_thread::sleep_for(attempt < 100 ? std::chrono::microseconds(50) : std::chrono::microseconds(1000));
  return 1;
}

void SqliteDatabase::Use::Bind(int index, const nlohmann::json& value) {
  switch (value.type()) {
    case nlohmann::json::value_t::string:
      Bind(index, value.get_ref<const std::string&>());
      return;
    case nlohmann::json::value_t::number_integer:
      Check(sqlite3_bind_int64(statement_, index, value.get<std::int64_t>()));
      return;
    case nlohmann::json::value_t::number_unsigned: {
      const auto number = value.get<std::uint64_t>();
      if (number <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
        Check(sqlite3_bind_int64(statement_, index, static_cast<std::int64_t>(number)));
      } else {
        // SQLite's JSON functions read such numbers as reals too.
        Check(sqlite3_bind_double(statement_, index, static_cast<double>(number)));
      }
      return;
    }
    case nlohmann::json::value_t::number_float:
      Check(sqlite3_bind_double(statement_, index, value.get<double>()));
      return;
    default:
      throw DbError(ErrorKind::Internal, "sqlite: value kind has no parameter");
  }
}

SqliteDatabase::SqliteDatabase(const std::filesystem::path& file) {
  const int rc = sqlite3_open_v2(file.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                                 nullptr);
  if (rc != SQLITE_OK) {
    const std::string message = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
    sqlite3_close_v2(db_);
    db_ = nullptr;
    throw IoError("sqlite: cannot open '" + file.string() + "': " + message);
  }
  try {
    sqlite3_extended_result_codes(db_, 1);
    sqlite3_busy_handler(db_, &SqliteDatabase::WaitForLock, this);
    const std::string none;
    {
      Use use(*this, Prepare("PRAGMA journal_mode=WAL", none), none);
      if (!use.Step() || use.Text(0) != "wal") {
        throw IoError("sqlite: '" + file.string() + "' cannot be switched to write-ahead logging");
      }
    }
    Execute("PRAGMA synchronous=FULL", none);
  } catch (...) {
    for (auto& [sql, statement] : statements_) sqlite3_finalize(statement);
    statements_.clear();
    sqlite3_close_v2(db_);
    db_ = nullptr;
    throw;
  }
}

SqliteDatabase::~SqliteDatabase() {
  for (auto& [sql, statement] : statements_) sqlite3_finalize(statement);
  sqlite3_close_v2(db_);
}

void SqliteDatabase::Fail(int rc, const std::string& collection) const {
  const int code = db_ ? sqlite3_extended_errcode(db_) : rc;
  const std::string message = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
  switch (code & 0xff) {
    case SQLITE_CONSTRAINT:
      if (code == SQLITE_CONSTRAINT_PRIMARYKEY) throw DuplicateKeyError(collection, "_id");
      if (code == SQLITE_CONSTRAINT_UNIQUE) {
        // "UNIQUE constraint failed: index 'name'"
        std::string field;
        const auto open = message.find("index '");
        if (open != std::string::npos) {
          const auto start = open + 7;
          const auto end = message.find('\'', start);
          field = detail::FieldOfIndexName(std::string_view(message).substr(start, end - start), collection);
        } else if (message.find(collection + ".id") != std::string::npos) {
          field = "_id";
        }
        throw DuplicateKeyError(collection, field);
      }
      break;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
    case SQLITE_IOERR:
    case SQLITE_CANTOPEN:
    case SQLITE_PROTOCOL:
    case SQLITE_FULL:
    case SQLITE_NOMEM:
      throw IoError("sqlite: " + message);
    case SQLITE_TOOBIG:
      throw InvalidArgumentError("sqlite: " + message);
    default:
      break;
  }
  throw DbError(ErrorKind::Internal, "sqlite: " + message);
}

void SqliteDatabase::Execute(const std::string& sql, const std::string& collection) {
  const int rc = sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) Fail(rc, collection);
}

void SqliteDatabase::Run(const char* sql, const std::string& collection) {
  Use use(*this, Prepare(sql, collection), collection);
  use.Step();
}

sqlite3_stmt* SqliteDatabase::Prepare(const std::string& sql, const std::string& collection) {
  if (const auto found = statements_.find(sql); found != statements_.end()) return found->second;
  sqlite3_stmt* statement = nullptr;
  const int rc = sqlite3_prepare_v3(db_, sql.c_str(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT,
                                    &statement, nullptr);
  if (rc != SQLITE_OK) {
    sqlite3_finalize(statement);
    Fail(rc, collection);
  }
  statements_.emplace(sql, statement);
  return statement;
}

void SqliteDatabase::EnsureTable(const std::string& collection) {
  if (tables_.contains(collection)) return;
  // Looked up first: making it, even when it exists, waits for the write lock, which a
  // connection that only reads should not wait for while another connection's group holds it.
  {
    Use use(*this, Prepare("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?", collection), collection);
    use.Bind(1, collection);
    if (use.Step()) {
      tables_.insert(collection);
      return;
    }
  }
  Execute("CREATE TABLE IF NOT EXISTS " + Quoted(collection) + " (id TEXT PRIMARY KEY NOT NULL, doc TEXT NOT NULL)",
          collection);
  tables_.insert(collection);
}

std::string SqliteDatabase::WhereOf(const Filter& filter) {
  std::string where;
  for (const auto& match : filter) {
    if (!where.empty()) where += " AND ";
    const auto path = PathOf(match.field);
    const auto& value = match.value;
    // json_type keeps the comparison typed: json_extract alone reads true as 1 and an
    // object as its text.
    if (match.field == "_id") {
      where += "id = ?";
    } else if (value.is_string() && !LooksLikeContainerText(value.get_ref<const std::string&>())) {
      // json_extract gives text only for a string or for an array's or object's own JSON,
      // which starts with a bracket: for any other value the type check adds nothing, and
      // leaving it out spares parsing the whole document of every row the index finds.
      where += "json_extract(doc, " + path + ") = ?";
    } else if (value.is_string()) {
      where += "json_type(doc, " + path + ") = 'text' AND json_extract(doc, " + path + ") = ?";
    } else if (value.is_number()) {
      where += "json_type(doc, " + path + ") IN ('integer', 'real') AND json_extract(doc, " + path + ") = ?";
    } else if (value.is_boolean()) {
      where += "json_type(doc, " + path + ") = '" + (value.get<bool>() ? "true" : "false") + "'";
    } else {
      where += "ifnull(json_type(doc, " + path + "), 'null') = 'null'";
    }
  }
  return where;
}

void SqliteDatabase::BindFilter(Use& use, int& index, const Filter& filter) {
  for (const auto& match : filter) {
    // The filter outlives every use it is bound to.
    if (match.value.is_string() || match.value.is_number()) use.BindKept(index++, match.value);
  }
}

std::string SqliteDatabase::ShapeOf(const Filter& filter) {
  std::string shape;
  for (const auto& match : filter) {
    shape += match.field;
    const auto& value = match.value;
    // The kinds WhereOf writes different SQL for.
    shape += value.is_string() ? (LooksLikeContainerText(value.get_ref<const std::string&>()) ? "\6" : "\1")
             : value.is_number() ? "\2" : value.is_boolean() ? (value.get<bool>() ? "\3" : "\4") : "\5";
  }
  return shape;
}

std::optional<Document> SqliteDatabase::SelectFirst(const std::string& collection, const Filter& filter,
                                                    std::string& id, bool, const Fields* keep) {
  sqlite3_stmt*& statement = StatementsOf(collection).selectFirst[ShapeOf(filter)];
  if (!statement)
    statement = Prepare("SELECT id, doc FROM " + Quoted(collection) + " WHERE " + WhereOf(filter) + " LIMIT 1", collection);
  Use use(*this, statement, collection);
  int index = 1;
  BindFilter(use, index, filter);
  if (!use.Step()) return std::nullopt;
  id = use.Text(0);
  return detail::ParseBody(use.View(1), collection, keep);
}

void SqliteDatabase::InsertRow(const std::string& collection, const std::string& id, const Document& body) {
  const auto text = detail::DumpBody(body);
  sqlite3_stmt*& statement = StatementsOf(collection).insert;
  if (!statement) statement = Prepare("INSERT INTO " + Quoted(collection) + " (id, doc) VALUES (?, ?)", collection);
  Use use(*this, statement, collection);
  use.Bind(1, id);
  use.Bind(2, text);
  use.Step();
}

long SqliteDatabase::UpdateRow(const std::string& collection, const std::string& id, const Document& body) {
  const auto text = detail::DumpBody(body);
  sqlite3_stmt*& statement = StatementsOf(collection).update;
  if (!statement) statement = Prepare("UPDATE " + Quoted(collection) + " SET doc = ? WHERE id = ?", collection);
  Use use(*this, statement, collection);
  use.Bind(1, text);
  use.Bind(2, id);
  use.Step();
  return sqlite3_changes(db_);
}

std::optional<Document> SqliteDatabase::FindOneIn(const std::string& collection, const Filter& filter,
                                          const Fields* keep) {
  std::lock_guard lock(mutex_);
  EnsureTable(collection);
  return detail::FindFirst(*this, collection, filter, keep);
}

std::vector<Document> SqliteDatabase::FindIn(const std::string& collection, const Filter& filter) {
  std::lock_guard lock(mutex_);
  EnsureTable(collection);
  Use use(*this, Prepare("SELECT id, doc FROM " + Quoted(collection) + " WHERE " + WhereOf(filter), collection),
          collection);
  int index = 1;
  BindFilter(use, index, filter);
  std::vector<Document> found;
  while (use.Step()) found.push_back(detail::WithId(detail::ParseBody(use.View(1), collection), use.Text(0)));
  return found;
}

void SqliteDatabase::InsertInto(const std::string& collection, const std::string& id, const Document& body) {
  std::lock_guard lock(mutex_);
  CheckGroupKept();
  EnsureTable(collection);
  InsertRow(collection, id, body);
}

bool SqliteDatabase::ReplaceIn(const std::string& collection, const std::string& id, const Document& body,
                               bool upsert) {
  std::lock_guard lock(mutex_);
  CheckGroupKept();
  EnsureTable(collection);
  return detail::ReplaceRow(*this, collection, id, body, upsert);
}

std::optional<Document> SqliteDatabase::FindAndModifyIn(const std::string& collection, const Filter& filter,
                                                        const Update& update, bool upsert) {
  std::lock_guard lock(mutex_);
  EnsureTable(collection);
  Transaction transaction(*this, collection);
  auto document = detail::ModifyFirst(*this, collection, filter, update, upsert);
  transaction.Commit();
  return document;
}

std::optional<std::int64_t> SqliteDatabase::IncrementIn(const std::string& collection, const Filter& filter,
                                                        const std::string& field, std::int64_t by) {
  std::lock_guard lock(mutex_);
  CheckGroupKept();
  EnsureTable(collection);
  // The value is read where it lies and written back only over itself, so no savepoint is
  // needed: inside a group or a transaction this connection holds the write lock and nobody
  // gets in between; outside, a writer that did makes the write change nothing, and the
  // general path decides. json_set keeps the other fields and their order as stored, and
  // only a field that holds an integer comes here, so the text stays the one the general
  // path would write. (An UPDATE ... RETURNING costs more: its rows go through a table of
  // their own.)
  CollectionStatements& statements = StatementsOf(collection);
  const std::string path = PathOf(field);
  sqlite3_stmt*& read = statements.increment[ShapeOf(filter) + '\0' + field];
  if (!read) {
    read = Prepare("SELECT id, json_extract(doc, " + path + ") FROM " + Quoted(collection) + " WHERE " +
                       WhereOf(filter) + " AND json_type(doc, " + path + ") = 'integer' LIMIT 1",
                   collection);
  }
  sqlite3_stmt*& write = statements.increment['\0' + field];
  if (!write) {
    write = Prepare("UPDATE " + Quoted(collection) + " SET doc = json_set(doc, " + path + ", ?) WHERE id = ? AND json_type(doc, " +
                        path + ") = 'integer' AND json_extract(doc, " + path + ") = ?",
                    collection);
  }
  std::string id;
  std::int64_t value = 0;
  {
    Use use(*this, read, collection);
    int index = 1;
    BindFilter(use, index, filter);
    if (!use.Step()) return std::nullopt;
    id = use.Text(0);
    value = std::stoll(use.Text(1));
  }
  std::int64_t next = 0;
  if (__builtin_add_overflow(value, by, &next)) return std::nullopt;
  Use use(*this, write, collection);
  use.Bind(1, nlohmann::json(next));
  use.Bind(2, id);
  use.Bind(3, nlohmann::json(value));
  use.Step();
  if (sqlite3_changes(db_) == 0) return std::nullopt;
  return next;
}

std::size_t SqliteDatabase::RemoveManyFrom(const std::string& collection, const Filter& filter) {
  std::lock_guard lock(mutex_);
  CheckGroupKept();
  EnsureTable(collection);
  Use use(*this, Prepare("DELETE FROM " + Quoted(collection) + " WHERE " + WhereOf(filter), collection), collection);
  int index = 1;
  BindFilter(use, index, filter);
  use.Step();
  return static_cast<std::size_t>(sqlite3_changes64(db_));
}

void SqliteDatabase::CreateUniqueIndexOn(const std::string& collection, const std::string& field, bool sparse) {
  std::lock_guard lock(mutex_);
  EnsureTable(collection);
  const auto path = PathOf(field);
  Transaction transaction(*this, collection);
  // json_extract is NULL for a missing or null field, and SQLite's unique indexes let any
  // number of NULLs through: that is the sparse index already.
  Execute("CREATE UNIQUE INDEX IF NOT EXISTS " + Quoted(detail::UniqueIndexName(collection, field)) + " ON " +
              Quoted(collection) + " (json_extract(doc, " + path + ")) WHERE json_extract(doc, " + path +
              ") IS NOT NULL",
          collection);
  if (!sparse) {
    // Every document without the field has the same key here, so only one fits.
    Execute("CREATE UNIQUE INDEX IF NOT EXISTS " + Quoted(detail::MissingIndexName(collection, field)) + " ON " +
                Quoted(collection) + " (ifnull(json_type(doc, " + path + "), 'null')) WHERE json_extract(doc, " +
                path + ") IS NULL",
            collection);
  }
  transaction.Commit();
}

void SqliteDatabase::CreateIndexOn(const std::string& collection, const std::string& field) {
  std::lock_guard lock(mutex_);
  EnsureTable(collection);
  // The very expression WhereOf compares, or the planner would not see the index.
  Execute("CREATE INDEX IF NOT EXISTS " + Quoted(detail::PlainIndexName(collection, field)) + " ON " +
              Quoted(collection) + " (json_extract(doc, " + PathOf(field) + "))",
          collection);
}

std::string SqliteDatabase::SortedWhereOf(const Filter& equal, const std::string& path) {
  return detail::SortedWhere(equal.empty() ? std::string() : WhereOf(equal),
                             "json_type(doc, " + path + ") IN ('integer', 'real')");
}

bool SqliteDatabase::ReplaceIfVersionIn(const std::string& collection, const std::string& id, std::int64_t version,
                                        const Document& body) {
  std::lock_guard lock(mutex_);
  EnsureTable(collection);
  CheckGroupKept();
  Document next = body;
  next[std::string(kVersionField)] = version + 1;
  const auto text = detail::DumpBody(next);
  // One statement, so it needs no savepoint of its own, and the stored version is compared
  // where it lies instead of parsing the whole document for it: a missing or null version
  // counts as 0, one that is not an integer matches nothing.
  sqlite3_stmt*& statement = StatementsOf(collection).replaceIfVersion;
  if (!statement) {
    const std::string path = PathOf(std::string(kVersionField));
    statement = Prepare("UPDATE " + Quoted(collection) + " SET doc = ? WHERE id = ? AND CASE ifnull(json_type(doc, " +
                            path + "), 'null') WHEN 'null' THEN 0 WHEN 'integer' THEN json_extract(doc, " + path +
                            ") END = ?",
                        collection);
  }
  Use use(*this, statement, collection);
  use.Bind(1, text);
  use.Bind(2, id);
  use.Bind(3, nlohmann::json(version));
  use.Step();
  return sqlite3_changes(db_) > 0;
}

std::vector<Document> SqliteDatabase::FindSortedIn(const std::string& collection, const Filter& equal,
                                                   const std::vector<std::string>& path, bool descending,
                                                   std::size_t skip, std::size_t limit, const std::string& tieField) {
  std::lock_guard lock(mutex_);
  EnsureTable(collection);
  const auto value = "json_extract(doc, " + PathOf(path) + ")";
  Use use(*this,
          Prepare(detail::SortedPageQuery("id, doc", collection, SortedWhereOf(equal, PathOf(path)), value, descending,
                                          "?", "?", tieField.empty() ? std::string() : SqliteTieText(tieField)),
                  collection),
          collection);
  int index = 1;
  BindFilter(use, index, equal);
  use.Bind(index++, nlohmann::json(detail::ClampedRowCount(limit)));
  use.Bind(index++, nlohmann::json(detail::ClampedRowCount(skip)));
  std::vector<Document> found;
  while (use.Step()) found.push_back(detail::WithId(detail::ParseBody(use.View(1), collection), use.Text(0)));
  return found;
}

std::size_t SqliteDatabase::CountWhereIn(const std::string& collection, const Filter& equal,
                                         const std::vector<std::string>& path, double greaterThan) {
  std::lock_guard lock(mutex_);
  EnsureTable(collection);
  Use use(*this,
          Prepare("SELECT count(*) FROM " + Quoted(collection) + " WHERE " + SortedWhereOf(equal, PathOf(path)) +
                      " AND json_extract(doc, " + PathOf(path) + ") > ?",
                  collection),
          collection);
  int index = 1;
  BindFilter(use, index, equal);
  use.Bind(index++, nlohmann::json(greaterThan));
  use.Step();
  return static_cast<std::size_t>(std::stoull(use.Text(0)));
}

std::size_t SqliteDatabase::CountAheadIn(const std::string& collection, const Filter& equal,
                                         const std::vector<std::string>& path, double value,
                                         const std::string& tieField, const std::string& tie) {
  std::lock_guard lock(mutex_);
  EnsureTable(collection);
  const auto number = "json_extract(doc, " + PathOf(path) + ")";
  Use use(*this,
          Prepare("SELECT count(*) FROM " + Quoted(collection) + " WHERE " + SortedWhereOf(equal, PathOf(path)) +
                      " AND (" + number + " > ? OR (" + number + " = ? AND " + SqliteTieText(tieField) + " < ?))",
                  collection),
          collection);
  int index = 1;
  BindFilter(use, index, equal);
  use.Bind(index++, nlohmann::json(value));
  use.Bind(index++, nlohmann::json(value));
  use.Bind(index++, tie);
  use.Step();
  return static_cast<std::size_t>(std::stoull(use.Text(0)));
}

void SqliteDatabase::CreateSortedIndexOn(const std::string& collection, const std::vector<std::string>& path) {
  std::lock_guard lock(mutex_);
  EnsureTable(collection);
  Execute(detail::SortedIndexStatement(collection, path, "json_extract(doc, " + PathOf(path) + ")"), collection);
}

std::vector<Document> SqliteDatabase::FindContainingIn(const std::string& collection, const Filter& equal,
                                                       const std::string& field, const std::string& text,
                                                       std::size_t limit) {
  std::lock_guard lock(mutex_);
  EnsureTable(collection);
  // The escaped pattern of a bound LIKE narrows the rows; SQLite's LIKE folds ASCII letters,
  // so instr then holds the match to the exact bytes.
  const auto value = "json_extract(doc, " + PathOf(field) + ")";
  const std::string where = (equal.empty() ? std::string() : WhereOf(equal) + " AND ") + "json_type(doc, " +
                            PathOf(field) + ") = 'text' AND " + value + " LIKE ? ESCAPE '\\' AND instr(" + value +
                            ", ?) > 0";
  Use use(*this,
          Prepare("SELECT id, doc FROM " + Quoted(collection) + " WHERE " + where + " ORDER BY CAST(" + value +
                      " AS BLOB), id LIMIT ?",
                  collection),
          collection);
  int index = 1;
  BindFilter(use, index, equal);
  use.Bind(index++, detail::ContainingPattern(text));
  use.Bind(index++, text);
  use.Bind(index++, nlohmann::json(detail::ClampedRowCount(limit)));
  std::vector<Document> found;
  while (use.Step()) found.push_back(detail::WithId(detail::ParseBody(use.View(1), collection), use.Text(0)));
  return found;
}

void SqliteDatabase::RunTransaction(const std::function<void()>& work) {
  std::lock_guard lock(mutex_);
  const std::string none;
  Transaction transaction(*this, none);
  detail::RunTransactionBody(transaction, transactionDepth_, tables_, work);
}

void SqliteDatabase::BeginGroup() {
  std::lock_guard lock(mutex_);
  if (inGroup_) throw DbError(ErrorKind::Internal, "sqlite: a group is already open");
  Execute("BEGIN IMMEDIATE", std::string());
  inGroup_ = true;
}

void SqliteDatabase::EndGroup() {
  std::lock_guard lock(mutex_);
  if (!inGroup_) return;
  inGroup_ = false;
  // A disk or memory failure inside the group can make SQLite roll the whole transaction
  // back on its own; its earlier writes are then gone even though each call returned.
  if (sqlite3_get_autocommit(db_)) {
    tables_.clear();  // tables made inside the group are gone with it
    throw IoError("sqlite: the group's transaction was rolled back");
  }
  const int rc = sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) {
    tables_.clear();
    try {
      Fail(rc, std::string());
    } catch (...) {
      if (!sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
      throw;
    }
  }
}

}  // namespace

std::shared_ptr<Database> OpenSqliteDatabase(const std::filesystem::path& file) {
  return std::make_shared<SqliteDatabase>(file);
}

}  // namespace Vessik::MasterServer::DocDb
