#pragma once
// Putting the game's operations on the master's object at start-up.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "content/settings/content_set.h"
#include "engine/core/game_object.h"
#include "gameops/game_ops_module.h"
#include "masterserver/docdb/commit_stage.h"
#include "masterserver/modules/auth_db_mongo.h"

namespace Korvane::GameOps {

// What in the content keeps the master from serving the game: none when it can.
std::optional<std::string> CheckContent(const ContentSet& content);

// Adds the core and every family module to the master's object, which must not be active
// yet; the host initializes them with the others. The caller fills the core's hooks.
GameOpsModule& AddGameOps(engine::GameObject& masterObject, std::shared_ptr<const ContentSet> content,
                          std::shared_ptr<Vessik::MasterServer::DocDb::Database> database,
                          const Vessik::MasterServer::MasterGameOpsSettings& settings);

// The game store's connection and group commit beside the accounts store. Where the
// database's connections write one at a time (SQLite), the game store writes through the
// accounts store's connection and both share one group commit, so the two never take turns
// on the file's write lock; elsewhere (PostgreSQL) `open` makes the game store a connection
// of its own and each store commits its own groups (null commits). `reads` is one more
// connection from `open`, for the reads that need no group (GameOpsModule::ReadDatabase).
struct GameStore {
  std::shared_ptr<Vessik::MasterServer::DocDb::Database> database;
  std::shared_ptr<Vessik::MasterServer::DocDb::CommitStage> commits;
  std::shared_ptr<Vessik::MasterServer::DocDb::Database> reads;
};
GameStore GameStoreBeside(Vessik::MasterServer::AuthDbMongo& accounts,
                          const std::shared_ptr<Vessik::MasterServer::DocDb::Database>& accountsConnection,
                          const std::function<std::shared_ptr<Vessik::MasterServer::DocDb::Database>()>& open);

}  // namespace Korvane::GameOps
