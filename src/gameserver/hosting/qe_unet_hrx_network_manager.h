#pragma once
// The network manager of every match: in a game server that a spawner started it registers
// the process with the master, starts the game server on the port the spawner assigned,
// registers one room, answers the master's access requests with fresh tokens, admits a
// connecting player once the master has confirmed the player's token (message 3000) and
// answered the player's account, keeps the lookups of the admitted players, tells the master
// who left, and lets players leave in order (30000 answered by 30001, the connection dropped
// `serverDisconnectionDelay` seconds later). Every failure of the start-up chain ends the
// process (ServerQuit); a player's failure only disconnects that player.
//
// The players' connections: until the engine's multiplayer layer is in place the manager
// serves its messages itself, over the engine transport on the reliable-UDP library
// (engine::RudpTransport, installed as the world's transport), with the framework's message
// framing (an int16 message type and a body). A connection is the game server's peer of it.
//
// Class-wide values are per world (see Statics()). Main thread only.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/event.h"
#include "masterserver/modules/peer_account_info_packet.h"
#include "masterserver/modules/rooms/room_access_packets.h"
#include "masterserver/modules/rooms/room_callbacks.h"
#include "masterserver/modules/rooms/room_options.h"
#include "masterserver/net/logging.h"
#include "masterserver/net/peer.h"
#include "masterserver/net/serialization_extensions.h"

namespace Vessik::Networking {
class IServerSocket;
}
namespace Vessik::MasterServer {
class RoomController;
class SpawnTaskController;
}  // namespace Vessik::MasterServer

namespace QeHrx {

using Connection = std::shared_ptr<Vessik::Networking::IPeer>;

class QeUnetHrxPlayer {
 public:
  QeUnetHrxPlayer(Connection unetConn, Vessik::MasterServer::PeerAccountInfoPacket accountInfo)
      : unetConn(std::move(unetConn)), accountInfo(std::move(accountInfo)) {}
  Connection unetConn;
  Vessik::MasterServer::PeerAccountInfoPacket accountInfo;
  std::int32_t peerId() const { return accountInfo.PeerId; }
  const std::string& username() const { return accountInfo.Username; }
};
using PlayerPtr = std::shared_ptr<QeUnetHrxPlayer>;

class QeUnetHrxNetworkManager : public engine::Behaviour {
  KORVANE_TYPE(QeUnetHrxNetworkManager, engine::Behaviour, "QeHrx.QeUnetHrxNetworkManager")

 public:
  // The longest token a player may present; the master's are 36 characters.
  static constexpr std::size_t MaxTokenBytes = 256;

  struct Statics {
    std::optional<std::string> roomPublicIP;
    std::int32_t roomPort = -1;
    std::string roomName;
    std::int32_t maxPlayers = 0;
    std::string roomPassword;
    bool isRoomRegistered = false;
    bool isSpawnedProcessRegistered = false;
    QeUnetHrxNetworkManager* instance = nullptr;
  };
  static Statics& Class();

  // Settings (the scene may change them).
  float serverDisconnectionDelay = 2.0F;
  std::int16_t disconnectRequestMsgType = 30000;
  std::int16_t disconnectResponseMsgType = 30001;
  std::string mapName = "Map";
  float roomAccessTimeoutPeriod = 90.0F;
  std::int16_t roomAccessValidationMsgType = 3000;
  Vessik::Networking::LogLevel wqLogLevel = Vessik::Networking::LogLevel::All;

  static void DeclareFields(engine::Fields<QeUnetHrxNetworkManager>& f) {
    f.Field("serverDisconnectionDelay", &QeUnetHrxNetworkManager::serverDisconnectionDelay)
        .Field("mapName", &QeUnetHrxNetworkManager::mapName)
        .Field("roomAccessTimeoutPeriod", &QeUnetHrxNetworkManager::roomAccessTimeoutPeriod);
  }

  QeUnetHrxNetworkManager();
  ~QeUnetHrxNetworkManager() override;

  static QeUnetHrxNetworkManager* instance() { return Class().instance; }

  // The body of message 3000: the token as a string (a 16-bit little-endian byte count,
  // then UTF-8).
  static std::vector<std::uint8_t> AccessTokenBody(const std::string& token);

  engine::Event<const PlayerPtr&>& onPlayerJoined() { return onPlayerJoined_; }
  engine::Event<const PlayerPtr&>& onPlayerLeft() { return onPlayerLeft_; }

  const std::vector<PlayerPtr>& GetPlayers() const { return players_; }
  PlayerPtr GetPlayerByConn(const Connection& conn) const;
  PlayerPtr GetPlayerByPeerId(std::int32_t peerId) const;
  void RegisterPlayerLookup(const PlayerPtr& player);
  void UnregisterPlayerLookup(const PlayerPtr& player);

  const std::shared_ptr<Vessik::MasterServer::SpawnTaskController>& spawnTaskController() const { return spawnTask_; }
  const std::shared_ptr<Vessik::MasterServer::RoomController>& roomController() const { return roomController_; }
  bool IsServerActive() const { return server_ != nullptr; }
  // The port the game server listens on; -1 while it does not.
  int ServerPort() const;

  void RegisterSpawnedProcess();
  void StartServer(std::int32_t port, std::int32_t maxConnections, bool useWebSockets);
  void StopServer();
  virtual std::int32_t GetMaxPlayers(const std::shared_ptr<Vessik::MasterServer::SpawnTaskController>& task);
  void RegisterRoom();
  virtual void OnRoomRegistered(const std::shared_ptr<Vessik::MasterServer::RoomController>& controller);
  virtual void CreateRoomAccess(const Vessik::MasterServer::RoomAccessProvideCheckPacket& request,
                                const Vessik::MasterServer::RoomAccessProviderCallback& callback);
  virtual std::string GetSceneName();
  virtual void OnModifyRoomOptions(Vessik::MasterServer::RoomOptions& options);
  virtual void OnModifySpawnTaskFinalizationData(Vessik::Networking::StringMap& data);
  virtual bool ShouldRoomBePublic();
  // Ends the connection in order; a spawned process quits.
  virtual void Disconnect();

  // The server's side of the messages (public so that tests can drive them).
  virtual void HandleRoomAccessValidation(const Connection& conn, const std::string& token);
  void HandleDisconnectRequest(const Connection& conn);
  void OnServerDisconnect(const Connection& conn);

 protected:
  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;

  virtual void OnConnectedToMaster();
  virtual void OnStartServer();

 private:
  struct ScheduledDisconnection {
    Connection conn;
    double time;
  };
  void OnMessage(const Connection& conn, const Vessik::Networking::IncommingMessagePtr& message);
  void Admit(const Connection& conn, const Vessik::MasterServer::PeerAccountInfoPacket& account);
  void RefuseAccess(const Connection& conn, const std::string& line);
  void UpdateScheduledDisconnections();
  void UpdateRoomPublicity();

  Vessik::Networking::WqLogger* logger_ = nullptr;
  std::shared_ptr<Vessik::MasterServer::SpawnTaskController> spawnTask_;
  std::shared_ptr<Vessik::MasterServer::RoomController> roomController_;
  std::vector<PlayerPtr> players_;
  std::map<std::int32_t, PlayerPtr> playersByPeerId_;
  std::map<Vessik::Networking::IPeer*, PlayerPtr> playersByConn_;
  // Connections whose token is with the master now.
  std::set<Vessik::Networking::IPeer*> validating_;
  std::vector<ScheduledDisconnection> scheduledDisconnections_;
  bool disconnectRequested_ = false;
  std::unique_ptr<Vessik::Networking::IServerSocket> server_;
  engine::EventToken masterListener_;
  engine::Event<const PlayerPtr&> onPlayerJoined_;
  engine::Event<const PlayerPtr&> onPlayerLeft_;
  std::shared_ptr<QeUnetHrxNetworkManager*> self_ = std::make_shared<QeUnetHrxNetworkManager*>(this);
};

}  // namespace QeHrx
