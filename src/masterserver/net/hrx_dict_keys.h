#pragma once
// Property keys shared by room options, spawn requests and lobbies.

#include <string_view>

namespace Vessik::Networking {

struct HrxDictKeys {
  static constexpr std::string_view MaxPlayers = "hrx.maxPlayers";
  static constexpr std::string_view RoomName = "hrx.roomName";
  static constexpr std::string_view MapName = "hrx.mapName";
  static constexpr std::string_view SceneName = "hrx.sceneName";
  static constexpr std::string_view RoomId = "hrx.roomId";
  static constexpr std::string_view RoomPassword = "hrx.roomPsw";
  static constexpr std::string_view ExecutablePath = "hrx.exePath";
  static constexpr std::string_view LobbyFactoryId = "hrx.lobbyFactory";
  static constexpr std::string_view LobbyName = "hrx.lobbyName";
  static constexpr std::string_view LobbyTeam = "hrx.lobbyTeam";
  // The key text says "private", yet a registered room reads "true" under it as public.
  // The text is what travels between processes, so it stays.
  static constexpr std::string_view IsPublic = "hrx.isPrivate";
  static constexpr std::string_view Region = "hrx.region";
  static constexpr std::string_view SpawnerId = "hrx.spawnerId";
  static constexpr std::string_view SpawnId = "hrx.spawnId";
};

}  // namespace Vessik::Networking
