#pragma once
// A lobby on the master: players gather in teams, agree on the lobby's properties, mark
// themselves ready and then have a game server started for them. The lobby keeps its
// members and teams, tells every subscribed connection about each change, asks the
// spawners module for the game server and follows the room that server registers. It ends
// when its last member leaves (or its module destroys it), killing a game server it started.
//
// States: Preparations -> StartingGameServer -> GameInProgress, and back to Preparations
// when the room goes (or GameOver when playing again is off). A failed start goes back to
// Preparations (or FailedToStart). Every change of state clears all ready flags.
//
// A game server learns the lobby's game properties from the lobby itself (it is started with
// the lobby's id); of the properties only those a client may ever ask of a spawner, in a
// form the spawners accept, are handed to the spawn, since members write the rest. Members
// may give the lobby, and themselves, at most LobbiesModule::MaxDictionaryEntries properties.
//
// Main thread only: handlers, peer events, spawn status changes and room events.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/event.h"
#include "masterserver/modules/lobbies/lobby.h"
#include "masterserver/modules/lobbies/lobby_config.h"
#include "masterserver/modules/lobbies/lobby_member.h"
#include "masterserver/modules/lobbies/lobby_packets.h"
#include "masterserver/modules/lobbies/lobby_state.h"
#include "masterserver/modules/lobbies/lobby_team.h"
#include "masterserver/modules/spawners/spawn_status.h"
#include "masterserver/net/serialization_extensions.h"

namespace Vessik::MasterServer {

class IUserExtension;
class LobbiesModule;
class RegisteredRoom;
class SpawnTask;

class BaseLobby : public ILobby, public std::enable_shared_from_this<BaseLobby> {
 public:
  using TeamPtr = std::shared_ptr<LobbyTeam>;
  using MemberPtr = std::shared_ptr<LobbyMember>;

  // Texts of the lobby's own chat lines, refusals and states.
  static constexpr const char* SystemSender = "System";
  static constexpr const char* DefaultAccessError = "Failed to get access to game";

  // Make it with std::make_shared (events reach it through weak references). Teams keep
  // the given order; two teams of one name throw std::invalid_argument. `module` may be
  // null: the lobby then cannot start a game.
  BaseLobby(std::int32_t lobbyId, std::vector<TeamPtr> teams, LobbiesModule* module, LobbyConfig config);
  ~BaseLobby() override;
  BaseLobby(const BaseLobby&) = delete;
  BaseLobby& operator=(const BaseLobby&) = delete;

  // ILobby
  std::int32_t Id() const override { return id_; }
  const std::optional<std::string>& Type() const override { return type_; }
  void SetType(std::string type) override { type_ = std::move(type); }
  const std::string& GameIp() const override { return gameIp_; }
  std::int32_t GamePort() const override { return gamePort_; }
  std::int32_t MaxPlayers() const override { return maxPlayers_; }
  const std::string& Name() const override { return name_; }
  void SetName(std::string name) override { name_ = std::move(name); }
  std::int32_t PlayerCount() const override { return static_cast<std::int32_t>(members_.size()); }
  Networking::StringMap GetPublicProperties(Networking::IPeer& peer) const override;
  engine::Event<ILobby&>& Destroyed() override { return destroyed_; }

  bool AddPlayer(const std::shared_ptr<LobbyUserExtension>& playerExt, std::string& error) override;
  void RemovePlayer(const std::shared_ptr<LobbyUserExtension>& playerExt) override;
  bool SetProperty(const LobbyUserExtension& setter, const std::string& key, const std::string& value) override;
  MemberPtr GetMember(const LobbyUserExtension& user) const override;
  MemberPtr GetMember(const std::string& username) const override;
  MemberPtr GetMemberByPeerId(std::int32_t peerId) const override;
  void SetReadyState(LobbyMember& member, bool state) override;
  bool SetPlayerProperty(LobbyMember& member, const std::string& key, const std::string& value) override;
  bool TryJoinTeam(const std::string& teamName, LobbyMember& member) override;
  LobbyDataPacket GenerateLobbyData(const LobbyUserExtension& user) const override;
  LobbyDataPacket GenerateLobbyData() const override;
  bool StartGameManually(const LobbyUserExtension& user) override;
  void HandleChatMessage(LobbyMember& member, const Networking::IncommingMessagePtr& message) override;
  void HandleGameAccessRequest(const Networking::IncommingMessagePtr& message) override;

  // Sets the property and broadcasts it; always true.
  virtual bool SetProperty(const std::string& key, const std::string& value);
  // Stores every pair without telling anyone (for setting a lobby up).
  void SetLobbyProperties(const Networking::StringMap& properties);
  // Sets the control's property to `defaultValue` and offers the control.
  void AddControl(const LobbyPropertyData& propertyData, const std::string& defaultValue);
  // The same with the control's first option (empty when it has none).
  void AddControl(const LobbyPropertyData& propertyData);

  // Asks the spawners module for a game server, charged to the spawn credit of
  // SpawnRequester; false when destroyed or none is free.
  virtual bool StartGame();
  // Ends the lobby once: removes every member, kills a game server it started, raises Destroyed.
  void Destroy();

  void BroadcastChatMessage(const std::string& text, bool isError = false, const std::string& sender = SystemSender);
  void SendChatMessage(LobbyMember& member, const std::string& text, bool isError = true,
                       const std::string& sender = SystemSender);
  void Subscribe(const std::shared_ptr<Networking::IPeer>& peer);
  void Unsubscribe(std::int32_t peerId);

  LobbyState State() const { return state_; }
  void SetState(LobbyState state);
  const std::string& StatusText() const { return statusText_; }
  void SetStatusText(const std::string& text);
  const MemberPtr& GameMaster() const { return gameMaster_; }
  void SetGameMaster(MemberPtr member);

  // Members in join order.
  const std::vector<MemberPtr>& Members() const { return members_; }
  // Teams in the order given.
  const std::vector<TeamPtr>& Teams() const { return teams_; }
  TeamPtr FindTeam(const std::string& name) const;
  const Networking::StringMap& Properties() const { return properties_; }
  const std::vector<LobbyPropertyData>& Controls() const { return controls_; }
  const LobbyConfig& Config() const { return config_; }
  std::int32_t MinPlayers() const { return minPlayers_; }
  bool IsDestroyed() const { return isDestroyed_; }
  LobbiesModule* Module() const { return module_; }
  const std::shared_ptr<SpawnTask>& GameSpawnTask() const { return gameSpawnTask_; }
  const std::shared_ptr<RegisteredRoom>& Room() const { return room_; }
  std::size_t SubscriberCount() const { return subscribers_.size(); }

  engine::Event<LobbyMember&>& PlayerAdded() { return playerAdded_; }
  engine::Event<LobbyMember&>& PlayerRemoved() { return playerRemoved_; }

  // The properties handed to the spawners module: of the lobby's properties only the keys a
  // client may ask a spawner for, with values of the form the spawners accept.
  Networking::StringMap SpawnProperties() const;
  // Whose spawn credit a start is charged to: the game master's, or in a lobby without one
  // the member's who has been in it longest. Null when that member has no account record.
  std::shared_ptr<IUserExtension> SpawnRequester() const;

 protected:
  virtual MemberPtr CreateMember(const std::string& username, const std::shared_ptr<LobbyUserExtension>& extension);
  virtual void PickNewGameMaster(bool broadcastChange = true);
  // Among the teams that accept the member, the one with the fewest players (the first on ties).
  virtual TeamPtr PickTeamForPlayer(const LobbyMember& member);
  // The user name of the peer's signed-in account; none when it has none.
  virtual std::optional<std::string> TryGetUsername(Networking::IPeer& peer) const;
  virtual bool IsPlayerAllowed(const std::string& username, const LobbyUserExtension& user) const;
  virtual bool IsPlayerPropertyChangeable(const LobbyMember& member, const std::string& key,
                                          const std::string& value) const;
  virtual std::string GenerateCmdArgs() const;
  virtual void OnSpawnServerStatusChanged(SpawnStatus status);
  virtual void OnGameServerFinalized();
  virtual std::shared_ptr<LobbyMemberData> GenerateMemberData(const LobbyMember& member) const;
  virtual void OnPlayerAdded(LobbyMember& member);
  virtual void OnPlayerRemoved(LobbyMember& member);
  // `previous` tells a failed start apart from a finished game.
  virtual void OnLobbyStateChange(LobbyState state, LobbyState previous);
  virtual void OnGameMasterChange();
  virtual void OnAllPlayersReady();

  void SetGameSpawnTask(const std::shared_ptr<SpawnTask>& task);

  void Broadcast(std::int16_t opCode, const std::vector<std::uint8_t>& data);
  void Broadcast(std::int16_t opCode, const Networking::ISerializablePacket& packet);
  // To every subscriber but the one of `exceptPeerId`.
  void BroadcastExcept(std::int16_t opCode, const Networking::ISerializablePacket& packet, std::int32_t exceptPeerId);

 private:
  void OnPeerDisconnected(Networking::IPeer& peer);
  void OnRoomDestroyed(RegisteredRoom& room);
  void ReleaseSpawnTask();
  void ReleaseRoom();
  LobbyDataPacket GenerateLobbyDataFor(const std::string& currentUser) const;

  LobbyState state_ = LobbyState::Preparations;
  std::string statusText_;
  MemberPtr gameMaster_;
  engine::Event<LobbyMember&> playerAdded_;
  engine::Event<LobbyMember&> playerRemoved_;
  engine::Event<ILobby&> destroyed_;
  std::vector<MemberPtr> members_;
  std::map<std::int32_t, MemberPtr> membersByPeerId_;
  Networking::StringMap properties_;
  std::vector<TeamPtr> teams_;
  std::map<std::int32_t, std::weak_ptr<Networking::IPeer>> subscribers_;
  std::map<std::int32_t, engine::EventToken> disconnectTokens_;
  std::vector<LobbyPropertyData> controls_;
  std::shared_ptr<SpawnTask> gameSpawnTask_;
  engine::EventToken spawnStatusToken_;
  std::shared_ptr<RegisteredRoom> room_;
  engine::EventToken roomDestroyedToken_;
  std::string name_;
  std::int32_t id_;
  LobbiesModule* module_;
  bool isDestroyed_ = false;
  LobbyConfig config_;
  std::int32_t maxPlayers_ = 0;
  std::int32_t minPlayers_ = 0;
  std::optional<std::string> type_;
  std::string gameIp_;
  std::int32_t gamePort_ = -1;
};

}  // namespace Vessik::MasterServer
