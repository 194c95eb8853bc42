#pragma once
// Where a lobby stands between gathering its players and their game. Travels as an int32.

#include <cstdint>

namespace Vessik::MasterServer {

enum class LobbyState : std::int32_t {
  FailedToStart = -1,
  Preparations = 0,
  StartingGameServer = 1,
  GameInProgress = 2,
  GameOver = 3,
};

}  // namespace Vessik::MasterServer
