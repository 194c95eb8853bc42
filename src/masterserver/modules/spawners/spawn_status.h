#pragma once
// Where a spawn stands, as the master tracks it and pushes it to the requester. Negative
// values end a spawn without a game server; Finalized ends it with one.

#include <cstdint>
#include <string>

namespace Vessik::MasterServer {

enum class SpawnStatus : std::int32_t {
  Killed = -3,
  Aborted = -2,
  Aborting = -1,
  None = 0,
  InQueue = 1,
  StartingProcess = 2,
  WaitingForProcess = 3,
  ProcessRegistered = 4,
  Finalized = 5,
};

// "Killed", "Aborted" ...; the number for a value outside the list.
std::string SpawnStatusName(SpawnStatus status);

}  // namespace Vessik::MasterServer
