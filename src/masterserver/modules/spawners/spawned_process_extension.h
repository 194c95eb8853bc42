#pragma once
// What the master knows of a connection that proved, with a task's code, to be the process
// a spawner started for that task. It carries no permission level: its rights reach only as
// far as its own tasks (their rooms, the players who ask to join those rooms and the players
// admitted to them).

#include <cstdint>
#include <set>

namespace Vessik::MasterServer {

struct SpawnedProcessExtension {
  std::set<std::int32_t> SpawnIds;
};

}  // namespace Vessik::MasterServer
