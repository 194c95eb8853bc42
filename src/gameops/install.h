#pragma once
// Putting the game's operations on the master's object at start-up.

#include <memory>
#include <optional>
#include <string>

#include "content/settings/content_set.h"
#include "engine/core/game_object.h"
#include "gameops/game_ops_module.h"

namespace Korvane::GameOps {

// What in the content keeps the master from serving the game: none when it can.
std::optional<std::string> CheckContent(const ContentSet& content);

// Adds the core and every family module to the master's object, which must not be active
// yet; the host initializes them with the others. The caller fills the core's hooks.
GameOpsModule& AddGameOps(engine::GameObject& masterObject, std::shared_ptr<const ContentSet> content,
                          std::shared_ptr<Vessik::MasterServer::DocDb::Database> database,
                          const Vessik::MasterServer::MasterGameOpsSettings& settings);

}  // namespace Korvane::GameOps
