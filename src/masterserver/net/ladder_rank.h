#pragma once
// A player's rank on the ladder: what a ranked season gives a place, and what a chat line
// carries of its sender. Values beyond General (from the wire) are kept as they came.

#include <cstdint>

namespace Vessik::MasterServer {

enum class LadderRank : std::int32_t {
  Undetermined = 0,
  Private = 1,
  Corporal = 2,
  Sergeant = 3,
  Lieutenant = 4,
  Captain = 5,
  Major = 6,
  Colonel = 7,
  General = 8,
};

}  // namespace Vessik::MasterServer
