#pragma once
// The client side of the game search: sends a filter and hands the master's list of public
// games to the callback. It never reports an error: a failure gives an empty list and a log
// line. Main thread only.

#include <functional>
#include <memory>
#include <vector>

#include "masterserver/modules/rooms/game_info_packet.h"
#include "masterserver/net/client_socket.h"
#include "masterserver/net/hrx_base_client.h"
#include "masterserver/net/serialization_extensions.h"

namespace Vessik::MasterServer {

using FindGamesCallback = std::function<void(const std::vector<GameInfoPacket>& games)>;

class HrxMatchmakerClient : public Networking::HrxBaseClient {
 public:
  using ConnectionPtr = std::shared_ptr<Networking::BaseClientSocket>;

  static constexpr const char* NotConnected = "Not connected";
  static constexpr const char* UnknownError = "Unknown error while requesting a list of games";

  explicit HrxMatchmakerClient(ConnectionPtr connection) : HrxBaseClient(std::move(connection)) {}

  // Gives the current world's facade an HrxMatchmakerClient: Hrx::Client().Get<HrxMatchmakerClient>().
  static void Install();

  void FindGames(FindGamesCallback callback);
  void FindGames(const Networking::StringMap& filter, FindGamesCallback callback);
  void FindGames(const Networking::StringMap& filter, FindGamesCallback callback, const ConnectionPtr& connection);
};

}  // namespace Vessik::MasterServer
