#pragma once
// Opens the master's document database. The connection string comes from the command line
// (-hrxDbConnectionString) or else from DefaultConnectionString: "sqlite:<path>" or a
// "postgresql://" address; empty means the SQLite file under the data folder (see
// docdb/open_database.h). Registers no store: whoever builds the stores asks it for
// connections.

#include <filesystem>
#include <memory>
#include <string>

#include "masterserver/docdb/database.h"
#include "masterserver/net/hrx_args.h"

namespace Vessik::MasterServer {

class MongoDbFactory {
 public:
  // Reads the arguments and opens the first connection; throws the database errors of
  // OpenDatabase (IoError when the database cannot be reached).
  MongoDbFactory(const HrxArgs& args, std::filesystem::path dataFolder, std::string defaultConnectionString = "");

  std::string DefaultConnectionString;
  // Kept for deployments that name their database apart from the address; our connection
  // strings carry the database, so nothing reads it yet.
  std::string DatabaseName = "masterServer";

  const std::string& ConnectionString() const { return connectionString_; }
  const std::filesystem::path& DataFolder() const { return dataFolder_; }
  bool DbNameGiven() const { return dbNameGiven_; }

  // The connection opened at creation.
  const std::shared_ptr<DocDb::Database>& Client() const { return client_; }
  // A further connection to the same database, for a store whose calls should not wait
  // behind another store's (the accounts fiber and the main thread's profiles, say).
  std::shared_ptr<DocDb::Database> Connect() const;

 private:
  std::filesystem::path dataFolder_;
  std::string connectionString_;
  bool dbNameGiven_ = false;
  std::shared_ptr<DocDb::Database> client_;
};

}  // namespace Vessik::MasterServer
