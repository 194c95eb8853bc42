#pragma once
// The client side of lobbies: creates, joins and leaves lobbies, marks the user ready, sets
// lobby and member properties, changes team, chats, starts the game and asks for the game's
// room access. A successful join becomes a JoinedLobby that follows the lobby's pushes.
//
// Every operation has a form that sends on a given connection and one that sends on the
// module's own. Refusals come back translated through SystemTerms, except the ones made
// before sending, which give their code as it stands. Main thread only.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "engine/core/event.h"
#include "masterserver/modules/lobbies/joined_lobby.h"
#include "masterserver/modules/rooms/room_callbacks.h"
#include "masterserver/net/client_socket.h"
#include "masterserver/net/hrx_base_client.h"
#include "masterserver/net/serialization_extensions.h"
#include "masterserver/net/success_callback.h"

namespace Vessik::MasterServer {

class HrxRoomsClient;

class HrxLobbiesClient : public Networking::HrxBaseClient {
 public:
  using ConnectionPtr = std::shared_ptr<Networking::BaseClientSocket>;
  using JoinLobbyCallback =
      std::function<void(const std::shared_ptr<JoinedLobby>& lobby, const std::optional<std::string>& error)>;
  using CreateLobbyCallback =
      std::function<void(std::optional<std::int32_t> lobbyId, const std::optional<std::string>& error)>;

  static constexpr const char* UnknownError = "Unknown error";
  // The default of the member-property and team requests, as their callers have always seen it.
  static constexpr const char* UnknownErrorCapital = "Unknown Error";
  static constexpr const char* LeaveFailed = "Something went wrong when trying to leave a lobby";

  // `rooms` receives the room accesses obtained here; null: the facade's rooms client.
  explicit HrxLobbiesClient(ConnectionPtr connection, std::shared_ptr<HrxRoomsClient> rooms = nullptr);
  ~HrxLobbiesClient() override;

  // Gives the current world's facade an HrxLobbiesClient: Hrx::Client().Get<HrxLobbiesClient>().
  static void Install();

  engine::Event<const std::shared_ptr<JoinedLobby>&>& LobbyJoined() { return lobbyJoined_; }
  const std::shared_ptr<JoinedLobby>& LastJoinedLobby() const { return lastJoinedLobby_; }

  void CreateLobby(const std::string& factory, Networking::StringMap properties, CreateLobbyCallback callback);
  void CreateLobby(const std::string& factory, Networking::StringMap properties, CreateLobbyCallback callback,
                   const ConnectionPtr& connection);
  // Creates on `connection`, then joins on the module's own connection.
  void CreateAndJoin(const std::string& factory, Networking::StringMap properties, JoinLobbyCallback callback);
  void CreateAndJoin(const std::string& factory, Networking::StringMap properties, JoinLobbyCallback callback,
                     const ConnectionPtr& connection);
  void JoinLobby(std::int32_t lobbyId, JoinLobbyCallback callback);
  void JoinLobby(std::int32_t lobbyId, JoinLobbyCallback callback, const ConnectionPtr& connection);
  // The callback runs whatever the answer; a failure is logged.
  void LeaveLobby(std::int32_t lobbyId);
  void LeaveLobby(std::int32_t lobbyId, std::function<void()> callback);
  void LeaveLobby(std::int32_t lobbyId, std::function<void()> callback, const ConnectionPtr& connection);
  void SetReadyStatus(bool isReady, Networking::SuccessCallback callback);
  void SetReadyStatus(bool isReady, Networking::SuccessCallback callback, const ConnectionPtr& connection);
  void SetLobbyProperties(std::int32_t lobbyId, const Networking::StringMap& properties,
                          Networking::SuccessCallback callback);
  void SetLobbyProperties(std::int32_t lobbyId, const Networking::StringMap& properties,
                          Networking::SuccessCallback callback, const ConnectionPtr& connection);
  void SetMyProperties(const Networking::StringMap& properties, Networking::SuccessCallback callback);
  void SetMyProperties(const Networking::StringMap& properties, Networking::SuccessCallback callback,
                       const ConnectionPtr& connection);
  void JoinTeam(std::int32_t lobbyId, const std::string& teamName, Networking::SuccessCallback callback);
  void JoinTeam(std::int32_t lobbyId, const std::string& teamName, Networking::SuccessCallback callback,
                const ConnectionPtr& connection);
  void SendChatMessage(const std::string& message);
  void SendChatMessage(const std::string& message, const ConnectionPtr& connection);
  void StartGame(Networking::SuccessCallback callback);
  void StartGame(Networking::SuccessCallback callback, const ConnectionPtr& connection);
  // A granted access is also handed to the rooms client (LastReceivedAccess, AccessReceived).
  void GetLobbyRoomAccess(const Networking::StringMap& properties, RoomAccessCallback callback);
  void GetLobbyRoomAccess(const Networking::StringMap& properties, RoomAccessCallback callback,
                          const ConnectionPtr& connection);

 private:
  HrxRoomsClient* Rooms() const;

  std::shared_ptr<HrxRoomsClient> rooms_;
  engine::Event<const std::shared_ptr<JoinedLobby>&> lobbyJoined_;
  std::map<std::string, std::shared_ptr<JoinedLobby>> joinedLobbies_;
  std::shared_ptr<JoinedLobby> lastJoinedLobby_;
  // Lets answers that arrive after the client is gone do nothing.
  std::shared_ptr<HrxLobbiesClient*> self_;
};

}  // namespace Vessik::MasterServer
