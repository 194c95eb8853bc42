#pragma once
// The network manager of every match, over the engine's multiplayer layer. In a game server
// that a spawner started it registers the process with the master, starts the engine server
// on the port the spawner assigned, registers one room, answers the master's access requests
// with fresh tokens, admits a connecting player once the master has confirmed the player's
// token (message 3000) and answered the player's account, keeps the lookups of the admitted
// players and tells the master who left. On a client it connects to the game server of a
// room access and presents the token once the connection stands. Either side ends a
// connection in order: 30000 is answered by 30001 and the server drops the connection
// `serverDisconnectionDelay` seconds later. A server that refuses an admitted player sends
// 30001 unasked with the reason as a string body and drops the connection the same delay
// later; the client stops on any 30001 and, when one carries a reason, keeps it and tells
// onRefused() (an empty body, the plain answer, still reads as before).
//
// Every failure of the server's start-up chain ends the process (ServerQuit); a player's
// failure only disconnects that player. Class-wide values are per world (Class()). Main
// thread only.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "engine/core/event.h"
#include "engine/net/network_manager.h"
#include "gameserver/transport/lidgren_network_transport.h"
#include "masterserver/modules/peer_account_info_packet.h"
#include "masterserver/modules/rooms/room_access_packets.h"
#include "masterserver/modules/rooms/room_callbacks.h"
#include "masterserver/modules/rooms/room_options.h"
#include "masterserver/net/logging.h"
#include "masterserver/net/serialization_extensions.h"

namespace Vessik::MasterServer {
class ObservableServerProfile;
class RoomController;
class SpawnTaskController;
}  // namespace Vessik::MasterServer

namespace QeHrx {

class QeUnetHrxPlayer {
 public:
  QeUnetHrxPlayer(engine::NetworkConnection* unetConn, Vessik::MasterServer::PeerAccountInfoPacket accountInfo)
      : unetConn(unetConn), accountInfo(std::move(accountInfo)) {}
  engine::NetworkConnection* unetConn;
  Vessik::MasterServer::PeerAccountInfoPacket accountInfo;
  std::int32_t peerId() const { return accountInfo.PeerId; }
  const std::string& username() const { return accountInfo.Username; }
};
using PlayerPtr = std::shared_ptr<QeUnetHrxPlayer>;

// The body of 3000: the token as one string.
class AccessTokenMessage final : public engine::MessageBase {
 public:
  std::string token;
  void Serialize(engine::NetworkWriter& writer) const override { writer.Write(token); }
  void Deserialize(engine::NetworkReader& reader) override { token = reader.ReadString(); }
};

// The optional body of 30001: why the server ends the connection (empty: the client asked).
class DisconnectReasonMessage final : public engine::MessageBase {
 public:
  static constexpr std::size_t MaxReasonBytes = 256;
  std::string reason;
  void Serialize(engine::NetworkWriter& writer) const override { writer.Write(reason); }
  void Deserialize(engine::NetworkReader& reader) override { reason = reader.ReadString(); }
};

class QeUnetHrxNetworkManager : public engine::NetworkManager {
  KORVANE_DECLARE_TYPE(QeUnetHrxNetworkManager, engine::NetworkManager, "QeHrx.QeUnetHrxNetworkManager")

 public:
  // The longest token the server sends to the master; the master's are 36 characters.
  static constexpr std::size_t MaxTokenBytes = 256;
  // A connection without a confirmed token is dropped after this many seconds, one that has
  // presented none yet after the second figure.
  static constexpr double AdmissionTimeoutSeconds = 10;
  static constexpr double TokenlessTimeoutSeconds = 5;

  // How many connections one address may hold before they are admitted, the deployment's
  // (see the game-server settings). Players behind one carrier's NAT share an address with
  // whoever attacks from it: at the bound a newcomer takes the place of the address's
  // oldest connection that has presented no token for graceSeconds (refused only while all
  // of them are younger), and a newer connect takes the place of the oldest unfinished
  // handshake. A connection whose token the master is checking is never displaced.
  struct AdmissionBounds {
    static constexpr double DefaultGraceSeconds = 1.0;
    static constexpr int DefaultTokenlessPerAddress = 8;
    double graceSeconds = DefaultGraceSeconds;
    int tokenlessPerAddress = DefaultTokenlessPerAddress;
    int handshakesPerAddress = Korvane::LidgrenNetworkTransport::DefaultHandshakesPerAddress;
  };
  // Kept for the process, as the deployment's settings are.
  static AdmissionBounds& Bounds();
  // Random ports StartLocal tries before it gives up.
  static constexpr int MaxLocalHostAttempts = 64;

  struct Statics {
    std::optional<std::string> roomPublicIP;
    std::int32_t roomPort = -1;
    std::string roomName;
    std::int32_t maxPlayers = 0;
    std::string roomPassword;
    std::string roomAccessToken;
    Vessik::Networking::StringMap roomProperties;
    bool isRoomRegistered = false;
    bool isSpawnedProcessRegistered = false;
    QeUnetHrxNetworkManager* instance = nullptr;
    std::optional<Vessik::MasterServer::RoomAccessPacket> roomAccessPacket;
    // The client side: the reason of the last refusal the server sent, and who hears of one.
    std::string lastRefusalReason;
    engine::Event<const std::string&> onRefused;
  };
  static Statics& Class();
  static QeUnetHrxNetworkManager* instance() { return Class().instance; }
  static void RememberRoomAccess(const Vessik::MasterServer::RoomAccessPacket& access) {
    Class().roomAccessPacket = access;
  }

  QeUnetHrxNetworkManager();
  ~QeUnetHrxNetworkManager() override;

  // Settings (the scene may change them).
  float serverDisconnectionDelay = 2.0F;
  // Seconds a leaving client waits for the server's answer (30001) before it stops anyway.
  static constexpr double DisconnectAnswerSeconds = 5.0;
  std::int16_t disconnectRequestMsgType = 30000;
  std::int16_t disconnectResponseMsgType = 30001;
  std::string mapName = "Map";
  float roomAccessTimeoutPeriod = 90.0F;
  std::int16_t roomAccessValidationMsgType = 3000;
  Vessik::Networking::LogLevel wqLogLevel = Vessik::Networking::LogLevel::All;
  // Installs the game's reliable-UDP transport as the world's at creation; off, the world
  // keeps the transport it has (an in-process one in tests).
  bool installGameTransport = true;

  static void DeclareFields(engine::Fields<QeUnetHrxNetworkManager>& f) {
    f.Field("serverDisconnectionDelay", &QeUnetHrxNetworkManager::serverDisconnectionDelay)
        .Field("mapName", &QeUnetHrxNetworkManager::mapName)
        .Field("roomAccessTimeoutPeriod", &QeUnetHrxNetworkManager::roomAccessTimeoutPeriod)
        .Field("installGameTransport", &QeUnetHrxNetworkManager::installGameTransport);
  }

  engine::Event<const PlayerPtr&>& onPlayerJoined() { return onPlayerJoined_; }
  engine::Event<const PlayerPtr&>& onPlayerLeft() { return onPlayerLeft_; }

  const std::vector<PlayerPtr>& GetPlayers() const { return players_; }
  PlayerPtr GetPlayerByConn(const engine::NetworkConnection* conn) const;
  PlayerPtr GetPlayerByPeerId(std::int32_t peerId) const;
  void RegisterPlayerLookup(const PlayerPtr& player);
  void UnregisterPlayerLookup(const PlayerPtr& player);

  const std::shared_ptr<Vessik::MasterServer::SpawnTaskController>& spawnTaskController() const { return spawnTask_; }
  const std::shared_ptr<Vessik::MasterServer::RoomController>& roomController() const { return roomController_; }

  // Client side: connects to the access's game server and presents its token there.
  virtual void StartClient(const Vessik::MasterServer::RoomAccessPacket& access);
  // Sends 3000 with the token when the client is connected.
  virtual void ValidateRoomAccess(const std::string& accessToken);
  // Server side; quits the application when the server does not start. Connections are
  // admitted by token (below); those without one are bounded apart from the players'.
  virtual void StartServer(std::int32_t port, std::int32_t maxConnections, bool useWebSockets);
  // Hosts a game on this device on a random free port, stopping what runs first; gives up
  // (logged) after MaxLocalHostAttempts ports.
  virtual void StartLocal();
  void RegisterSpawnedProcess();
  // A new server profile for that user (the game's manager gives the game's profile); the
  // manager itself never calls it.
  virtual std::shared_ptr<Vessik::MasterServer::ObservableServerProfile> CreateProfileInServer(
      const std::string& username);
  virtual std::int32_t GetMaxPlayers(const std::shared_ptr<Vessik::MasterServer::SpawnTaskController>& task);
  virtual void RegisterRoom();
  virtual void OnRoomRegistered(const std::shared_ptr<Vessik::MasterServer::RoomController>& controller);
  virtual void CreateRoomAccess(const Vessik::MasterServer::RoomAccessProvideCheckPacket& request,
                                const Vessik::MasterServer::RoomAccessProviderCallback& callback);
  virtual std::string GetSceneName();
  virtual void OnModifyRoomOptions(Vessik::MasterServer::RoomOptions& options);
  virtual void OnModifySpawnTaskFinalizationData(Vessik::Networking::StringMap& data);
  virtual bool ShouldRoomBePublic();
  // Ends the connection in order; a spawned process quits.
  virtual void Disconnect();
  // Disconnects the remote connections silent for more than 180 s of game time.
  virtual void RemoveStoppedConnection();
  // Server side: tells the client why (30001 with the reason, cut to MaxReasonBytes) and
  // drops the connection serverDisconnectionDelay seconds later, so the reason arrives first.
  void RefuseWithReason(engine::NetworkConnection* conn, const std::string& reason);

  void OnServerDisconnect(engine::NetworkConnection* conn) override;
  void OnClientConnect(engine::NetworkConnection* conn) override;
  void OnStartServer() override;
  // Every admitted player leaves with the server's connections.
  void OnStopServer() override;
  void OnStartClient(engine::NetworkClient* client) override;

 protected:
  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;

  virtual void OnConnectedToMaster();
  virtual void HandleRoomAccessValidation(engine::NetworkMessage& message);
  void HandleDisconnectRequest(engine::NetworkMessage& message);
  void HandleDisconnectResponse(engine::NetworkMessage& message);

 private:
  struct ScheduledDisconnection {
    engine::NetworkConnection* conn;
    int connectionId;
    double time;
  };
  void Admit(engine::NetworkConnection* conn, const Vessik::MasterServer::PeerAccountInfoPacket& account);
  void RefuseAccess(engine::NetworkConnection* conn, const std::string& line);
  void UpdateScheduledDisconnections();
  void UpdateRoomPublicity();

  Vessik::Networking::WqLogger* logger_ = nullptr;
  std::shared_ptr<Vessik::MasterServer::SpawnTaskController> spawnTask_;
  std::shared_ptr<Vessik::MasterServer::RoomController> roomController_;
  std::vector<PlayerPtr> players_;
  std::map<std::int32_t, PlayerPtr> playersByPeerId_;
  std::map<const engine::NetworkConnection*, PlayerPtr> playersByConn_;
  std::vector<ScheduledDisconnection> scheduledDisconnections_;
  bool disconnectRequested_ = false;
  bool clientStopPending_ = false;
  // When a leaving client stops without the server's answer.
  std::optional<double> disconnectAnswerDue_;
  engine::EventToken masterListener_;
  engine::Event<const PlayerPtr&> onPlayerJoined_;
  engine::Event<const PlayerPtr&> onPlayerLeft_;
  std::shared_ptr<QeUnetHrxNetworkManager*> self_ = std::make_shared<QeUnetHrxNetworkManager*>(this);
};

// Whether `conn` is still the server's connection of that id (a connection closed since is
// deleted, and its pointer may be taken by a new one).
bool IsServerConnection(const engine::NetworkConnection* conn, int connectionId);

}  // namespace QeHrx
