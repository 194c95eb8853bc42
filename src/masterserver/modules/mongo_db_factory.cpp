/*
 * Chooses the connection string once, at construction, and opens every connection from it.
 */
#include "masterserver/modules/mongo_db_factory.h"

#include "masterserver/docdb/open_database.h"

namespace Vessik::MasterServer {

MongoDbFactory::MongoDbFactory(const HrxArgs& args, std::filesystem::path dataFolder,
                               std::string defaultConnectionString)
    : DefaultConnectionString(std::move(defaultConnectionString)), dataFolder_(std::move(dataFolder)) {
  // A string given in the arguments wins even when it is empty.
  connectionString_ = args.DbConnectionString.value_or(DefaultConnectionString);
  dbNameGiven_ = args.IsProvided(args.Names.DbName);
  // Must come last: Connect reads connectionString_ and dataFolder_.
  client_ = Connect();
}

std::shared_ptr<DocDb::Database> MongoDbFactory::Connect() const {
  return DocDb::OpenDatabase(connectionString_, dataFolder_);
}

}  // namespace Vessik::MasterServer
