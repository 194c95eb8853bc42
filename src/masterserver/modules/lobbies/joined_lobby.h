#pragma once
// A client's live copy of a lobby it joined: the lobby data answered to the join, kept
// current from the lobby's pushes and passed on to one listener, plus the lobby operations
// aimed at this lobby over the connection it was joined on.
//
// Creating one takes over the connection's handlers of the lobby pushes, so the lobby
// joined last on a connection is the one that follows them. Main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "masterserver/modules/lobbies/lobby_packets.h"
#include "masterserver/modules/lobbies/lobby_state.h"
#include "masterserver/modules/rooms/room_callbacks.h"
#include "masterserver/net/client_socket.h"
#include "masterserver/net/serialization_extensions.h"
#include "masterserver/net/success_callback.h"

namespace Vessik::MasterServer {

class HrxLobbiesClient;
class JoinedLobby;

// What a lobby screen hears of its lobby; every call comes after the copy is updated.
class ILobbyListener {
 public:
  virtual ~ILobbyListener() = default;
  virtual void Initialize(JoinedLobby& lobby) { (void)lobby; }
  virtual void OnMemberPropertyChanged(LobbyMemberData& member, const std::string& property, const std::string& value) {
    (void)member, (void)property, (void)value;
  }
  virtual void OnMemberJoined(LobbyMemberData& member) { (void)member; }
  virtual void OnMemberLeft(LobbyMemberData& member) { (void)member; }
  virtual void OnLobbyLeft() {}
  virtual void OnChatMessageReceived(const LobbyChatPacket& message) { (void)message; }
  virtual void OnLobbyPropertyChanged(const std::string& property, const std::string& value) {
    (void)property, (void)value;
  }
  virtual void OnMasterChanged(const std::string& masterUsername) { (void)masterUsername; }
  virtual void OnMemberReadyStatusChanged(LobbyMemberData& member, bool isReady) { (void)member, (void)isReady; }
  virtual void OnMemberTeamChanged(LobbyMemberData& member, LobbyTeamData& team) { (void)member, (void)team; }
  virtual void OnLobbyStatusTextChanged(const std::string& text) { (void)text; }
  virtual void OnLobbyStateChange(LobbyState state) { (void)state; }
};

class JoinedLobby : public std::enable_shared_from_this<JoinedLobby> {
 public:
  using ConnectionPtr = std::shared_ptr<Networking::BaseClientSocket>;

  // Registers the push handlers on `connection`; `lobbies` sends the lobby's requests and
  // may go before the copy does (the operations then do nothing).
  static std::shared_ptr<JoinedLobby> Create(LobbyDataPacket data, ConnectionPtr connection,
                                             std::weak_ptr<HrxLobbiesClient*> lobbies);

  LobbyDataPacket Data;
  // Set when the master removed this user from the lobby.
  bool HasLeft = false;

  Networking::StringMap& Properties() { return Data.LobbyProperties; }
  LobbyDataPacket::MemberMap& Members() { return Data.Players; }
  LobbyDataPacket::TeamMap& Teams() { return Data.Teams; }
  const std::string& LobbyName() const { return Data.LobbyName; }
  std::int32_t Id() const { return Data.LobbyId; }
  LobbyState State() const { return Data.LobbyState; }
  const ConnectionPtr& Connection() const { return connection_; }

  ILobbyListener* Listener() const { return listener_.get(); }
  // Keeps the listener and lets it initialize with this lobby.
  void SetListener(std::shared_ptr<ILobbyListener> listener);

  void Leave();
  void Leave(std::function<void()> callback);
  void SetLobbyProperty(const std::string& key, const std::string& value,
                        Networking::SuccessCallback callback = nullptr);
  void SetLobbyProperties(const Networking::StringMap& properties, Networking::SuccessCallback callback = nullptr);
  void SetMyProperty(const std::string& key, const std::string& value, Networking::SuccessCallback callback = nullptr);
  void SetMyProperties(const Networking::StringMap& properties, Networking::SuccessCallback callback = nullptr);
  void SetReadyStatus(bool isReady, Networking::SuccessCallback callback = nullptr);
  void SendChatMessage(const std::string& text);
  void JoinTeam(const std::string& teamName, Networking::SuccessCallback callback = nullptr);
  void StartGame(Networking::SuccessCallback callback = nullptr);
  void GetLobbyRoomAccess(RoomAccessCallback callback);
  void GetLobbyRoomAccess(const Networking::StringMap& properties, RoomAccessCallback callback);

  JoinedLobby(LobbyDataPacket data, ConnectionPtr connection, std::weak_ptr<HrxLobbiesClient*> lobbies);

 private:
  void RegisterHandlers();
  LobbyMemberData* FindMember(const std::string& username);
  HrxLobbiesClient* Lobbies() const;

  ConnectionPtr connection_;
  std::weak_ptr<HrxLobbiesClient*> lobbies_;
  std::shared_ptr<ILobbyListener> listener_;
};

}  // namespace Vessik::MasterServer
