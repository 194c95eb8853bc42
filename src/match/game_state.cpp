/*
 * Turns a match state into its name as text.
 */
#include "match/game_state.h"

namespace Korvane {

std::string_view GameStateName(GameState state) {
  switch (state) {
    case GameState::Inactive: return "Inactive";
    case GameState::WaitingToStart: return "WaitingToStart";
    case GameState::StartUp: return "StartUp";
    case GameState::Playing: return "Playing";
    case GameState::GameEnded: return "GameEnded";
    case GameState::GameFailed: return "GameFailed";
    case GameState::Restarting: return "Restarting";
  }
  // Reached only by a byte cast to the enum with no named state, such as 7.
  return "Unknown";
}

}  // namespace Korvane
