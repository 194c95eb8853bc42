#pragma once
// A lobby that starts its game by itself: once it has its minimum of players, and every
// team its own minimum, a countdown runs once a second on the main-thread clock and starts
// the game when it reaches 0. The countdown begins anew whenever players are short, and is
// cut short when every team is full. The status text tells the players where it stands.
//
// Such a lobby has no game master and does not play again; a manual start stays possible.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/routines/routine.h"
#include "masterserver/modules/lobbies/base_lobby.h"

namespace Vessik::MasterServer {

class BaseLobbyAuto : public BaseLobby {
 public:
  float WaitSecondsAfterMinPlayersReached = 10;
  float WaitSecondsAfterFullTeams = 5;

  BaseLobbyAuto(std::int32_t lobbyId, std::vector<TeamPtr> teams, LobbiesModule* module, LobbyConfig config);

  // Starts the countdown; it ends when the game starts, the lobby is destroyed or the lobby
  // leaves both preparations and the state it had now.
  void StartAutomation();

  // One second of the countdown with `remaining` seconds left: false when it has ended.
  bool CountdownStep(float& remaining);

 private:
  static engine::Routine Countdown(std::weak_ptr<BaseLobbyAuto> lobby);
};

// "9", "4.5": the shortest text that reads back as the same number.
std::string ShortestDecimal(float value);

}  // namespace Vessik::MasterServer
