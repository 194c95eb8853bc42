#pragma once
// What the players of one lobby may do and how its game starts.

namespace Vessik::MasterServer {

struct LobbyConfig {
  bool EnableTeamSwitching = true;
  // After a game (or a failed start) the lobby goes back to preparations instead of ending.
  bool PlayAgainEnabled = true;
  bool EnableReadySystem = true;
  bool AllowJoiningWhenGameIsLive = true;
  bool EnableGameMasters = true;
  bool StartGameWhenAllReady = false;
  bool EnableManualStart = true;
  bool AllowPlayersChangeLobbyProperties = true;
};

}  // namespace Vessik::MasterServer
