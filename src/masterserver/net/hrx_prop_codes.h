#pragma once
// Ids of the per-peer properties (IPeer::SetProperty) under which the master's modules keep
// their state on a connected peer.

#include <cstdint>

namespace Vessik::Networking {

struct HrxPropCodes {
  enum Code : std::int32_t {
    Start = 32000,
    RegisteredRooms = 32001,  // the rooms the peer registered
    RegisteredSpawners = 32002,
    ClientSpawnRequest = 32003,
    ClientPendingSpawnRequest = 32004,
  };
};

}  // namespace Vessik::Networking
