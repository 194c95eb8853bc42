/*
 * Runs the countdown as a coroutine on VTimer. StartAutomation hands Countdown the lobby; after
 * each second's wait Countdown calls CountdownStep, which shortens or resets the time left, sets
 * the status text and may start the game. The time left lives in the coroutine, not in the lobby.
 */
#include "masterserver/modules/lobbies/base_lobby_auto.h"

#include <algorithm>
#include <charconv>
#include <memory>

#include "engine/routines/routine_waits.h"
#include "masterserver/net/v_timer.h"

namespace Vessik::MasterServer {

namespace {

// Overrides these three settings whatever the caller's config says; the rest passes through.
LobbyConfig Automatic(LobbyConfig config) {
  config.EnableManualStart = true;
  config.PlayAgainEnabled = false;
  config.EnableGameMasters = false;
  return config;
}

}  // namespace

// to_chars writes no terminating null, so the returned end pointer sets the length.
std::string ShortestDecimal(float value) {
  char buffer[32];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

BaseLobbyAuto::BaseLobbyAuto(std::int32_t lobbyId, std::vector<TeamPtr> teams, LobbiesModule* module,
                             LobbyConfig config)
    : BaseLobby(lobbyId, std::move(teams), module, Automatic(config)) {}

// shared_from_this needs a shared_ptr that already owns the lobby, so this cannot be called from
// the constructor.
void BaseLobbyAuto::StartAutomation() {
  Networking::VTimer::Instance().StartCoroutine(Countdown(std::static_pointer_cast<BaseLobbyAuto>(shared_from_this())));
}

engine::Routine BaseLobbyAuto::Countdown(std::weak_ptr<BaseLobbyAuto> weak) {
  float remaining = 0;
  LobbyState initialState = LobbyState::Preparations;
  if (auto lobby = weak.lock()) {
    remaining = lobby->WaitSecondsAfterMinPlayersReached;
    initialState = lobby->State();
  } else {
    co_return;
  }
  for (;;) {
    {
      // The lobby is looked up anew each second: the routine must not keep it alive.
      auto lobby = weak.lock();
      if (!lobby) co_return;
      // The starting state is allowed too, so automation begun outside Preparations is not ended
      // at once.
      if (lobby->State() != LobbyState::Preparations && lobby->State() != initialState) co_return;
    }
    co_await engine::WaitForSeconds(1.0F);
    auto lobby = weak.lock();
    if (!lobby || lobby->IsDestroyed()) co_return;
    if (!lobby->CountdownStep(remaining)) co_return;
  }
}

bool BaseLobbyAuto::CountdownStep(float& remaining) {
  if (PlayerCount() < MinPlayers()) {
    remaining = WaitSecondsAfterMinPlayersReached;
    SetStatusText("Waiting for players: " + std::to_string(MinPlayers() - PlayerCount()) + " more");
    return true;
  }
  // The total can suffice while one team is still short.
  for (const TeamPtr& team : Teams()) {
    if (team->PlayerCount() < team->MinPlayers) {
      remaining = WaitSecondsAfterMinPlayersReached;
      SetStatusText("Not enough players in team '" + team->Name + "'");
      return true;
    }
  }
  remaining -= 1;
  const bool allFull = std::all_of(Teams().begin(), Teams().end(),
                                   [](const TeamPtr& team) { return team->PlayerCount() >= team->MaxPlayers; });
  // Only ever shortens the wait: with the defaults, 9 becomes 5, but 3 stays 3.
  if (allFull) remaining = std::min(remaining, WaitSecondsAfterFullTeams);
  SetStatusText("Starting game in " + ShortestDecimal(remaining));
  if (remaining <= 0) {
    BaseLobby::StartGame();
    return false;
  }
  return true;
}

}  // namespace Vessik::MasterServer
