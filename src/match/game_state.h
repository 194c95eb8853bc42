#pragma once
// The match's state, one byte on the wire.

#include <cstdint>
#include <string_view>

namespace Korvane {

enum class GameState : std::uint8_t {
  Inactive = 0,        // fresh or restarted; left on the next server frame
  WaitingToStart = 1,  // until the rule allows the start (by default: enough players)
  StartUp = 2,         // the start countdown runs
  Playing = 3,         // only here do kills score
  GameEnded = 4,
  GameFailed = 5,
  Restarting = 6,      // one frame on the way back to Inactive
};

inline constexpr int kGameStateCount = 7;

std::string_view GameStateName(GameState state);

}  // namespace Korvane
