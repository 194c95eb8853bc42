#pragma once
// The master's module of lobbies: makes lobbies through registered factories at a client's
// request, routes the members' requests to their lobby, lists the lobbies to the
// matchmaker and lends the lobbies the spawners and rooms modules for their games.
//
// Handlers (refusals carry a SystemMsg code as their text):
//   32043 CreateLobby           properties          -> lobby id; "NP" Unauthorized, "YAAIL", "IRUF", "ISE"
//                                                      Failed, "LRF" Error
//   32041 JoinLobby             lobby id            -> LobbyDataPacket; "YAAIL", "LNF", the lobby's reason
//   32042 LeaveLobby            lobby id            -> Success
//   32045 SetLobbyProperties    LobbyPropertiesSet  -> Success; "LNF", "FTSP" + key
//   32046 SetMyLobbyProperties  properties          -> Success; "LNF", "FTSP" + key
//   32047 LobbySetReady         int32 (> 0 ready)   -> Success; "PINITL", "IR"
//   32051 JoinLobbyTeam         LobbyJoinTeam       -> Success; "PINITL", "IR", "FTJT" + team
//   32050 LobbySendChatMessage  text                -> not answered
//   32048 LobbyStartGame        -                   -> Success; "FSTG" (the lobby says why in its chat)
//   32065 GetLobbyRoomAccess    properties          -> RoomAccessPacket; "GINR", the room's refusal
//   32066 GetLobbyMemberData    IntPair (lobby, peer) -> LobbyMemberData; "LNF", "PINITL"
//   32067 GetLobbyInfo          lobby id            -> LobbyDataPacket; "LNF"
// 32048, 32050 and 32065 from a connection in no lobby are answered with status Error.
//
// Requests are read strictly: a payload of the wrong shape, a text over MaxTextBytes or not
// valid UTF-8 (everything a lobby relays reaches other players) or a dictionary over
// MaxDictionaryEntries is refused with "IR" Failed before anything changes.
//
// What one connection may cost is bounded: it may hold LobbiesPerConnection lobbies that
// nobody has joined (a creation beyond that is refused "IR" Failed; those lobbies go with
// the connection), and the master holds at most MaxLobbies ("LRF" Error beyond).
//
// Main thread only.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "masterserver/modules/lobbies/lobby.h"
#include "masterserver/modules/lobbies/lobby_factory.h"
#include "masterserver/modules/lobbies/lobby_user_extension.h"
#include "masterserver/modules/rooms/game_info_packet.h"
#include "masterserver/net/incomming_message.h"
#include "masterserver/net/logging.h"
#include "masterserver/net/server_behaviour.h"
#include "masterserver/net/server_module_behaviour.h"

namespace Vessik::MasterServer {

class RoomsModule;
class SpawnersModule;

class LobbiesModule : public ServerModuleBehaviour, public IGamesProvider {
  KORVANE_DECLARE_TYPE(LobbiesModule, ServerModuleBehaviour, "Vessik.MasterServer.LobbiesModule")

 public:
  using LobbyPtr = std::shared_ptr<ILobby>;
  using LobbyMap = std::map<std::int32_t, LobbyPtr>;

  static constexpr std::size_t MaxTextBytes = 256;
  static constexpr std::size_t MaxDictionaryEntries = 64;
  static constexpr const char* FailedToAddPlayer = "Failed to add player to lobby";

  // Deployment values, set before Initialize.
  std::int32_t CreateLobbiesPermissionLevel = 0;
  Networking::LogLevel LogLevel = Networking::LogLevel::Warn;
  bool DontAllowCreatingIfJoined = true;
  // Lobbies a connection made that nobody has joined, at a time. A lobby otherwise lives
  // until its last member leaves, so one that nobody joins would live as long as the master.
  std::int32_t LobbiesPerConnection = 4;
  std::int32_t MaxLobbies = 1000;

  static void DeclareFields(engine::Fields<LobbiesModule>& f) {
    f.Field("CreateLobbiesPermissionLevel", &LobbiesModule::CreateLobbiesPermissionLevel)
        .Field("DontAllowCreatingIfJoined", &LobbiesModule::DontAllowCreatingIfJoined)
        .Field("LobbiesPerConnection", &LobbiesModule::LobbiesPerConnection)
        .Field("MaxLobbies", &LobbiesModule::MaxLobbies);
  }

  LobbiesModule();
  ~LobbiesModule() override;
  LobbiesModule(const LobbiesModule&) = delete;
  LobbiesModule& operator=(const LobbiesModule&) = delete;

  void Initialize(IServer& server) override;

  // Replaces a factory of the same id (with a warning).
  void AddFactory(std::shared_ptr<ILobbyFactory> factory);
  // False (logged) when a lobby has that id already.
  bool AddLobby(const LobbyPtr& lobby);
  // 0, 1, 2 ...
  std::int32_t GenerateLobbyId() { return nextLobbyId_++; }

  LobbyPtr GetLobby(std::int32_t lobbyId) const;
  const LobbyMap& Lobbies() const { return lobbies_; }
  const std::map<std::string, std::shared_ptr<ILobbyFactory>>& Factories() const { return factories_; }

  // The peer's lobby record, attached on first use.
  std::shared_ptr<LobbyUserExtension> GetOrCreateLobbiesExtension(const std::shared_ptr<Networking::IPeer>& peer);
  virtual bool CheckIfHasPermissionToCreate(Networking::IPeer& peer) const;

  // Every lobby; the filters are not applied.
  std::vector<GameInfoPacket> GetPublicGames(Networking::IPeer& peer, const Networking::StringMap& filters) override;
  // The first `limit` of them, without the cost of the others.
  std::vector<GameInfoPacket> GetPublicGames(Networking::IPeer& peer, const Networking::StringMap& filters,
                                             std::size_t limit);
  virtual Networking::StringMap GetPublicLobbyProperties(Networking::IPeer& peer, const ILobby& lobby,
                                                         const Networking::StringMap& filters);

  // The server's modules of those types; null when it has none.
  SpawnersModule* GetSpawnersModule() const { return spawners_; }
  RoomsModule* GetRoomsModule() const { return rooms_; }

  Networking::WqLogger& Logger() const { return *logger_; }

  // Whether a request's texts and dictionaries are within the limits above.
  static bool IsAcceptable(const std::string& text);
  static bool IsAcceptable(const Networking::StringMap& map);

 protected:
  virtual void OnLobbyDestroyed(ILobby& lobby);

  virtual void HandleCreateLobby(const Networking::IncommingMessagePtr& message);
  virtual void HandleJoinLobby(const Networking::IncommingMessagePtr& message);
  virtual void HandleLeaveLobby(const Networking::IncommingMessagePtr& message);
  virtual void HandleSetLobbyProperties(const Networking::IncommingMessagePtr& message);
  virtual void HandleSetReadyStatus(const Networking::IncommingMessagePtr& message);
  virtual void HandleJoinTeam(const Networking::IncommingMessagePtr& message);
  virtual void HandleSendChatMessage(const Networking::IncommingMessagePtr& message);
  virtual void HandleStartGame(const Networking::IncommingMessagePtr& message);
  virtual void HandleGetLobbyRoomAccess(const Networking::IncommingMessagePtr& message);
  virtual void HandleGetLobbyMemberData(const Networking::IncommingMessagePtr& message);
  virtual void HandleGetLobbyInfo(const Networking::IncommingMessagePtr& message);
  void HandleSetMyProperties(const Networking::IncommingMessagePtr& message);

 private:
  // The sender's lobby record; null when the sender is gone.
  std::shared_ptr<LobbyUserExtension> Sender(const Networking::IncommingMessagePtr& message);

  std::map<std::string, std::shared_ptr<ILobbyFactory>> factories_;
  LobbyMap lobbies_;
  std::map<std::int32_t, engine::EventToken> destroyedTokens_;
  // Per maker's peer id: the lobbies it made that may still be empty. A maker is followed
  // to its disconnection from its first attempt on, whether that attempt made a lobby or not.
  std::map<std::int32_t, std::vector<std::int32_t>> madeBy_;
  // Drops what no longer counts against the maker: lobbies that are gone or have members.
  std::vector<std::int32_t>& EmptyLobbiesMadeBy(Networking::IPeer& maker);
  void OnMakerDisconnected(std::int32_t peerId);
  Networking::WqLogger* logger_ = nullptr;
  std::int32_t nextLobbyId_ = 0;
  SpawnersModule* spawners_ = nullptr;
  RoomsModule* rooms_ = nullptr;
  // Lets lobbies that outlive the module tell it nothing.
  std::shared_ptr<LobbiesModule*> self_;
};

}  // namespace Vessik::MasterServer
