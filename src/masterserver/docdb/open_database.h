#pragma once
// Opening the document database named by the master's connection string.

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "masterserver/docdb/database.h"

namespace Vessik::MasterServer::DocDb {

// The file the master keeps its data in when no connection string is given.
inline constexpr std::string_view kDefaultSqliteFileName = "masterserver.sqlite3";

// "sqlite:<path>" opens (and creates) that SQLite file; a relative path is taken from the
// current folder, like any path on the command line. "postgresql://..." and "postgres://..."
// connect to PostgreSQL (or a compatible server) with libpq's URI syntax. An empty string
// opens kDefaultSqliteFileName in `dataFolder`, creating the folder. Anything else throws
// InvalidArgumentError; a database that cannot be reached or opened throws IoError.
std::shared_ptr<Database> OpenDatabase(std::string_view connectionString, const std::filesystem::path& dataFolder);

// SQLite in WAL mode with synchronous=FULL: a write that returned survives a crash of the
// process or the machine. Other processes may open the same file; they wait for each other
// up to a busy timeout, then get IoError.
std::shared_ptr<Database> OpenSqliteDatabase(const std::filesystem::path& file);

// One libpq connection, re-established on the next call after it broke (that call's
// predecessor threw IoError). Collections are tables of (id, JSONB document) in the
// connection's default schema.
std::shared_ptr<Database> OpenPostgresDatabase(const std::string& uri);

}  // namespace Vessik::MasterServer::DocDb
