#pragma once
// The game server's side of lobbies: asks the master for the data of the lobby it was started
// for, or of one of its members. Main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "masterserver/modules/lobbies/lobby_packets.h"
#include "masterserver/net/client_socket.h"
#include "masterserver/net/hrx_base_client.h"

namespace Vessik::MasterServer {

class HrxLobbiesServer : public Networking::HrxBaseClient {
 public:
  using ConnectionPtr = std::shared_ptr<Networking::BaseClientSocket>;
  // Exactly one of the result and the error is set.
  using LobbyMemberDataCallback =
      std::function<void(const LobbyMemberData* memberData, const std::optional<std::string>& error)>;
  using LobbyInfoCallback = std::function<void(const LobbyDataPacket* info, const std::optional<std::string>& error)>;

  static constexpr const char* UnknownError = "Unknown error";

  explicit HrxLobbiesServer(ConnectionPtr connection) : HrxBaseClient(std::move(connection)) {}

  // Gives the current world's facade an HrxLobbiesServer: Hrx::Server().Get<HrxLobbiesServer>().
  static void Install();

  // `peerId` is the member's connection id on the master.
  void GetMemberData(std::int32_t lobbyId, std::int32_t peerId, LobbyMemberDataCallback callback);
  void GetMemberData(std::int32_t lobbyId, std::int32_t peerId, LobbyMemberDataCallback callback,
                     const ConnectionPtr& connection);
  void GetLobbyInfo(std::int32_t lobbyId, LobbyInfoCallback callback);
  void GetLobbyInfo(std::int32_t lobbyId, LobbyInfoCallback callback, const ConnectionPtr& connection);
};

}  // namespace Vessik::MasterServer
