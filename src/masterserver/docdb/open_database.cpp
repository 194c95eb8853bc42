/*
 * Picks the backend by the prefix of the connection string: an empty string means the default
 * SQLite file, and a string that matches no prefix is refused with InvalidArgumentError.
 */
#include "masterserver/docdb/open_database.h"

#include <system_error>

namespace Vessik::MasterServer::DocDb {

std::shared_ptr<Database> OpenDatabase(std::string_view connectionString, const std::filesystem::path& dataFolder) {
  if (connectionString.empty()) {
    // With an empty dataFolder nothing is created, and the bare file name lands in the current
    // folder.
    if (!dataFolder.empty()) {
      std::error_code error;
      std::filesystem::create_directories(dataFolder, error);
      if (error) throw IoError("cannot create the data folder '" + dataFolder.string() + "': " + error.message());
    }
    return OpenSqliteDatabase(dataFolder / kDefaultSqliteFileName);
  }
  if (connectionString.starts_with("sqlite:")) {
    // Skips the seven characters of "sqlite:", so "sqlite:db/a.sqlite3" opens db/a.sqlite3.
    const auto path = connectionString.substr(7);
    if (path.empty()) throw InvalidArgumentError("the sqlite: connection string names no file");
    return OpenSqliteDatabase(std::filesystem::path(path));
  }
  if (connectionString.starts_with("postgresql://") || connectionString.starts_with("postgres://")) {
    return OpenPostgresDatabase(std::string(connectionString));
  }
  // The string itself may hold a password, so it is not repeated here.
  throw InvalidArgumentError(
      "unsupported database connection string: expected sqlite:<path>, postgresql://... or postgres://...");
}

}  // namespace Vessik::MasterServer::DocDb
