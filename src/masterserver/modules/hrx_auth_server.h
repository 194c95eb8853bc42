#pragma once
// The game server's side of the accounts API: asks the master who the player behind one of
// the master's peers is, so a game server can admit a player whose access token the master
// confirmed. The master answers only connections with the level its accounts module asks
// for.
//
// Every operation has a form that sends on a given connection and one that sends on the
// module's own; each callback runs exactly once, on the main thread when the connection is
// polled.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "masterserver/modules/peer_account_info_packet.h"
#include "masterserver/net/client_socket.h"
#include "masterserver/net/hrx_base_client.h"

namespace Vessik::MasterServer {

class HrxAuthServer : public Networking::HrxBaseClient {
 public:
  // Exactly one of the two is set; `info` lives for the call only.
  using PeerAccountInfoCallback =
      std::function<void(const PeerAccountInfoPacket* info, const std::optional<std::string>& error)>;
  using ConnectionPtr = std::shared_ptr<Networking::BaseClientSocket>;

  static constexpr const char* NotConnected = "Not connected to server";

  explicit HrxAuthServer(ConnectionPtr connection);

  // Gives the current world's facade an HrxAuthServer: Hrx::Server().Get<HrxAuthServer>().
  static void Install();

  // `peerId` is the player's peer on the master (as the master's token check names it).
  // Refusals come back as their text translated by SystemTerms, "Unknown error" when the
  // master gave none or answered something unreadable.
  void GetPeerAccountInfo(std::int32_t peerId, PeerAccountInfoCallback callback);
  void GetPeerAccountInfo(std::int32_t peerId, PeerAccountInfoCallback callback, const ConnectionPtr& connection);
};

}  // namespace Vessik::MasterServer
