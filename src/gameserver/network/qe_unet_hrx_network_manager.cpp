/*
 * Runs a game server as a room of the master server, and the client that joins such a room. A
 * spawned process registers with the master, starts its server on the assigned port, registers the
 * room and finalizes its spawn task. A client sends its access token once connected; the server
 * has the master confirm it, fetches the account and then admits the connection as a player. The
 * player list and its two lookup maps change together. Master answers come later, so their
 * callbacks hold a weak self and check the connection again before using it.
 */
#include "gameserver/network/qe_unet_hrx_network_manager.h"

#include <algorithm>

#include "engine/core/application.h"
#include "engine/core/world.h"
#include "engine/core/debug.h"
#include "engine/core/time.h"
#include "engine/core/world_local.h"
#include "engine/core/random.h"
#include "engine/net/network_client.h"
#include "engine/net/network_server.h"
#include "gameserver/replication/authority_distribution_manager.h"
#include "engine/net/network_transport.h"
#include "gameserver/transport/lidgren_network_transport.h"
#include "engine/scene/scene_manager.h"
#include "gameserver/network/server_quit.h"
#include "masterserver/modules/hrx_auth_server.h"
#include "masterserver/modules/profiles/observable_profile.h"
#include "masterserver/modules/rooms/hrx_rooms_server.h"
#include "masterserver/modules/rooms/room_controller.h"
#include "masterserver/modules/rooms/room_player_packets.h"
#include "masterserver/modules/spawners/hrx_spawners_server.h"
#include "masterserver/net/hrx.h"
#include "masterserver/net/hrx_dict_keys.h"
#include "masterserver/net/hrx_helper.h"

namespace QeHrx {

namespace ms = Vessik::MasterServer;
namespace net = Vessik::Networking;
using net::HrxDictKeys;
using net::StringMap;

namespace {

engine::WorldLocal<QeUnetHrxNetworkManager::Statics> statics;
engine::WorldLocal<QeUnetHrxNetworkManager::AdmissionBounds> admissionBounds;

// A remote connection silent for longer than this is dropped by RemoveStoppedConnection.
constexpr double StoppedConnectionSeconds = 180;

std::string Lookup(const StringMap& map, std::string_view key, std::string fallback) {
  auto it = map.find(std::string(key));
  return it == map.end() ? fallback : it->second;
}

std::string ConnectionText(const engine::NetworkConnection* conn) {
  return "Connection(" + std::to_string(conn->connectionId) + ", " + conn->address + ")";
}

}  // namespace

QeUnetHrxNetworkManager::QeUnetHrxNetworkManager() {
  // A connection is a player's only once the master confirmed its token.
  requireAdmission = true;
  admissionTimeoutSeconds = AdmissionTimeoutSeconds;
  tokenlessTimeoutSeconds = TokenlessTimeoutSeconds;
}
QeUnetHrxNetworkManager::~QeUnetHrxNetworkManager() = default;

QeUnetHrxNetworkManager::Statics& QeUnetHrxNetworkManager::Class() { return statics.Get(); }

QeUnetHrxNetworkManager::AdmissionBounds& QeUnetHrxNetworkManager::Bounds() { return admissionBounds.Get(); }

// The pointer is compared with what the server holds under the id before it is read, so a pointer
// kept while the master was asked is not followed once its connection is gone from the server. A
// null connection gives false.
bool IsServerConnection(const engine::NetworkConnection* conn, int connectionId) {
  return conn && engine::NetworkServer::FindConnection(connectionId) == conn && conn->isConnected();
}

PlayerPtr QeUnetHrxNetworkManager::GetPlayerByConn(const engine::NetworkConnection* conn) const {
  auto it = playersByConn_.find(conn);
  return it == playersByConn_.end() ? nullptr : it->second;
}

PlayerPtr QeUnetHrxNetworkManager::GetPlayerByPeerId(std::int32_t peerId) const {
  auto it = playersByPeerId_.find(peerId);
  return it == playersByPeerId_.end() ? nullptr : it->second;
}

// Overwrites both map entries without a check. Admit therefore removes an earlier player of the
// same connection or peer first; otherwise that one would stay in players_ with no map entry
// leading to it.
void QeUnetHrxNetworkManager::RegisterPlayerLookup(const PlayerPtr& player) {
  players_.push_back(player);
  playersByPeerId_[player->peerId()] = player;
  playersByConn_[player->unetConn] = player;
}

// A map entry goes only while it still holds this player, so removing an older player leaves the
// entry of a newer one with the same peer id or connection. The caller passes its own copy of the
// pointer: a reference into players_ or a map would change or dangle during the erasing.
void QeUnetHrxNetworkManager::UnregisterPlayerLookup(const PlayerPtr& player) {
  std::erase(players_, player);
  if (auto it = playersByPeerId_.find(player->peerId()); it != playersByPeerId_.end() && it->second == player) {
    playersByPeerId_.erase(it);
  }
  if (auto it = playersByConn_.find(player->unetConn); it != playersByConn_.end() && it->second == player) {
    playersByConn_.erase(it);
  }
}

void QeUnetHrxNetworkManager::Awake() {
  // Made at creation rather than at the scene's start: a server started in between logs too.
  logger_ = &net::LogManager::GetLogger("QeUnetHrxNetworkManager");
  logger_->logLevel = wqLogLevel;
  Statics& shared = Class();
  // OnClientConnect sends whatever token is stored, so one left by an earlier manager of this
  // world must not survive into this one.
  shared.roomAccessToken.clear();
  disconnectRequested_ = false;
  shared.instance = this;
  if (installGameTransport) {
    // The running transport is closed before it is replaced, and the Init below then starts the
    // new one. Without installGameTransport a transport that already runs is kept as it is.
    if (engine::NetworkTransport::IsStarted()) engine::NetworkTransport::Shutdown();
    auto transport = std::make_shared<Korvane::LidgrenNetworkTransport>();
    transport->SetHandshakesPerAddress(Bounds().handshakesPerAddress);
    engine::NetworkTransport::SetActive(std::move(transport));
  }
  if (!engine::NetworkTransport::IsStarted()) engine::NetworkTransport::Init();
}

void QeUnetHrxNetworkManager::Start() {
  // The callback holds no strong reference: once the manager is gone, lock() gives null and a late
  // event does nothing. The other callbacks that need the manager follow the same pattern.
  std::weak_ptr<QeUnetHrxNetworkManager*> weak = self_;
  masterListener_ = ms::Hrx::Connection()->AddConnectionListener(
      [weak] {
        if (auto self = weak.lock()) (*self)->OnConnectedToMaster();
      },
      true);
}

void QeUnetHrxNetworkManager::OnConnectedToMaster() {
  if (Vessik::MasterServer::HrxSpawnersServer::IsSpawnedProcess()) RegisterSpawnedProcess();
}

void QeUnetHrxNetworkManager::RegisterSpawnedProcess() {
  Statics& shared = Class();
  // The flag is shared by the world's managers and is set as soon as the request is sent, not when
  // it is answered. A second connection to the master, even before the first answer, therefore
  // registers nothing again.
  if (shared.isSpawnedProcessRegistered) return;
  const auto api = ms::Hrx::Server().Get<ms::HrxSpawnersServer>();
  if (!api) {
    Korvane::ServerQuit::Fail("Failed to register a spawned process: the spawners API is not installed");
    return;
  }
  const ms::HrxArgs& args = ms::Hrx::Args();
  std::weak_ptr<QeUnetHrxNetworkManager*> weak = self_;
  api->RegisterSpawnedProcess(
      args.SpawnId, args.SpawnCode.value_or(""),
      [weak](const std::shared_ptr<ms::SpawnTaskController>& task, const std::optional<std::string>& error) {
        auto self = weak.lock();
        if (!self) return;
        if (!task) {
          Korvane::ServerQuit::Fail("Failed to register a spawned process: " + error.value_or("Unknown error"));
          return;
        }
        QeUnetHrxNetworkManager& manager = **self;
        // Stored before the server starts: StartServer takes the player limit from the task, and
        // RegisterRoom, reached through OnStartServer, reads the room's name and password from it.
        manager.spawnTask_ = task;
        const ms::HrxArgs& args = ms::Hrx::Args();
        manager.StartServer(args.AssignedPort, 50, args.IsProvided(ms::HrxArgNames::WebGl) ? args.WebGl : false);
      });
  shared.isSpawnedProcessRegistered = true;
}

void QeUnetHrxNetworkManager::StartServer(std::int32_t port, std::int32_t maxConnections, bool useWebSockets) {
  networkPort = port;
  this->maxConnections = maxConnections;
  // Connections without a token take no more than the places the room's players leave: a
  // player whose token is checked is never displaced by them, and a whole room connecting
  // at once fits.
  const int players = std::clamp(GetMaxPlayers(spawnTask_), 1, std::max(1, maxConnections));
  // With 50 connections and a limit of 10 players, 40 connections may be without a token at once;
  // with a limit of 30, max(30, 20) gives 30. The clamp keeps the player count between 1 and
  // maxConnections, so the subtraction never goes negative. These limits are set before the port
  // opens and so hold from the first connection on.
  maxUnadmitted = std::max(players, maxConnections - players);
  maxUnadmittedPerAddress = Bounds().tokenlessPerAddress;
  tokenlessGraceSeconds = Bounds().graceSeconds;
  if (!engine::NetworkManager::StartServer(port, maxConnections, useWebSockets)) {
    Korvane::ServerQuit::Fail("The game server could not start on port " + std::to_string(port));
  }
}

void QeUnetHrxNetworkManager::OnStartServer() {
  engine::NetworkManager::OnStartServer();
  std::weak_ptr<QeUnetHrxNetworkManager*> weak = self_;
  engine::NetworkServer::RegisterHandler(disconnectRequestMsgType, [weak](engine::NetworkMessage& message) {
    if (auto self = weak.lock()) (*self)->HandleDisconnectRequest(message);
  });
  engine::NetworkServer::RegisterHandler(roomAccessValidationMsgType, [weak](engine::NetworkMessage& message) {
    if (auto self = weak.lock()) (*self)->HandleRoomAccessValidation(message);
  });
  // With requireAdmission set, a connection has to get these two through before it is a player:
  // the token is what earns the admission, and a client that gives up early can still ask to
  // leave.
  engine::NetworkServer::AllowBeforeAdmission(roomAccessValidationMsgType);
  engine::NetworkServer::AllowBeforeAdmission(disconnectRequestMsgType);
  // Comes after the server has started, because the room announces the port the server listens on.
  RegisterRoom();
  disconnectRequested_ = false;
}

void QeUnetHrxNetworkManager::StartLocal() {
  // A host (or server, or client) still running holds the layer: no port would ever do.
  if (engine::NetworkServer::active() || client()) StopHost();
  // The local game does not use the transport Awake may have installed. It is shut down first,
  // since it may still be running, and the replacement is started before the first attempt to
  // host.
  if (engine::NetworkTransport::IsStarted()) engine::NetworkTransport::Shutdown();
  engine::NetworkTransport::SetActive(nullptr);
  engine::NetworkTransport::Init();
  maxConnections = 100;
  // A port someone else holds makes the host fail; another random one is tried, a bounded
  // number of times.
  for (int attempt = 0; attempt < MaxLocalHostAttempts; ++attempt) {
    networkPort = engine::Random::Range(0, 65535);
    if (engine::NetworkManager::StartHost(maxConnections)) return;
  }
  engine::Debug::LogError("StartLocal: no local game could be hosted after " + std::to_string(MaxLocalHostAttempts) +
                          " ports were tried");
}

// The token is only stored here. It goes out from OnClientConnect once the connection stands, so
// it has to be in place before the base class starts to connect.
void QeUnetHrxNetworkManager::StartClient(const ms::RoomAccessPacket& access) {
  Statics& shared = Class();
  networkAddress = access.RoomIp;
  networkPort = access.RoomPort;
  shared.roomAccessToken = access.Token;
  shared.roomProperties = access.Properties;
  engine::NetworkManager::StartClient(networkAddress, networkPort);
}

void QeUnetHrxNetworkManager::OnStartClient(engine::NetworkClient* client) {
  engine::NetworkManager::OnStartClient(client);
  // Disconnect does nothing while this flag is set, so a new client clears it to be able to leave
  // in its turn.
  disconnectRequested_ = false;
  std::weak_ptr<QeUnetHrxNetworkManager*> weak = self_;
  client->RegisterHandler(disconnectResponseMsgType, [weak](engine::NetworkMessage& message) {
    if (auto self = weak.lock()) (*self)->HandleDisconnectResponse(message);
  });
}

void QeUnetHrxNetworkManager::OnClientConnect(engine::NetworkConnection* conn) {
  engine::NetworkManager::OnClientConnect(conn);
  Statics& shared = Class();
  // A connection that did not come from a room access, such as a local host's own, has no token
  // and nothing to validate. The token serves one connection and is cleared below, so that a later
  // connect does not send it again.
  if (shared.roomAccessToken.empty()) return;
  ValidateRoomAccess(shared.roomAccessToken);
  shared.roomAccessToken.clear();
}

void QeUnetHrxNetworkManager::ValidateRoomAccess(const std::string& accessToken) {
  if (!client() || !client()->isConnected()) return;
  AccessTokenMessage message;
  message.token = accessToken;
  client()->Send(roomAccessValidationMsgType, message, 0);
}

std::shared_ptr<ms::ObservableServerProfile> QeUnetHrxNetworkManager::CreateProfileInServer(
    const std::string& username) {
  return std::make_shared<ms::ObservableServerProfile>(username);
}

// Gives 10 without a spawn task, and also when the task's value is not a number that ParseInt32
// accepts; a value of 16 gives 16. The result is not bounded here: StartServer clamps it for its
// own limits, while the room options take it as it is.
std::int32_t QeUnetHrxNetworkManager::GetMaxPlayers(const std::shared_ptr<ms::SpawnTaskController>& task) {
  if (!task) return 10;
  return ms::HrxArgs::ParseInt32(Lookup(task->Properties(), HrxDictKeys::MaxPlayers, "")).value_or(10);
}

void QeUnetHrxNetworkManager::RegisterRoom() {
  Statics& shared = Class();
  // Only a spawned process announces a room, so a local host passes through OnStartServer without
  // one. The flag is shared by the world's managers: a server started again after its room was
  // registered does not register a second.
  if (shared.isRoomRegistered || !Vessik::MasterServer::HrxSpawnersServer::IsSpawnedProcess()) return;
  const ms::HrxArgs& args = ms::Hrx::Args();
  // An address given on the command line replaces the stored one; without the argument, an address
  // set earlier is kept.
  if (args.IsProvided(ms::HrxArgNames::MachineIp)) shared.roomPublicIP = args.MachineIp;
  if (!shared.roomPublicIP) {
    // Players could not be told where to connect.
    Korvane::ServerQuit::Fail("Failed to create a room: no address to announce (-hrxMachineIp)");
    return;
  }
  shared.roomPort = engine::NetworkServer::listenPort();
  const StringMap taskProperties = spawnTask_ ? spawnTask_->Properties() : StringMap{};
  shared.roomName = Lookup(taskProperties, HrxDictKeys::RoomName, "Unnamed room");
  shared.roomPassword = Lookup(taskProperties, HrxDictKeys::RoomPassword, "");
  shared.maxPlayers = GetMaxPlayers(spawnTask_);

  ms::RoomOptions options;
  // The base answer is false, so the room starts private unless a subclass says otherwise.
  // UpdateRoomPublicity corrects the choice later, as the match and the player count change.
  options.IsPublic = ShouldRoomBePublic();
  options.RoomIp = *shared.roomPublicIP;
  options.RoomPort = shared.roomPort;
  options.Name = shared.roomName;
  options.MaxPlayers = shared.maxPlayers;
  options.AllowUsersRequestAccess = true;
  options.Password = shared.roomPassword;
  options.AccessTimeoutPeriod = roomAccessTimeoutPeriod;
  options.Properties = StringMap{
      {std::string(HrxDictKeys::SceneName), engine::SceneManager::GetActiveScene().name()},
      {std::string(HrxDictKeys::MapName), mapName},
      {std::string(HrxDictKeys::SpawnerId), std::to_string(args.SpawnerId)},
      {std::string(HrxDictKeys::SpawnId), std::to_string(args.SpawnId)},
  };
  // Runs after the defaults are filled in and right before the registration, so a subclass can
  // replace any of them and has the last word.
  OnModifyRoomOptions(options);
  const auto rooms = ms::Hrx::Server().Get<ms::HrxRoomsServer>();
  if (!rooms) {
    Korvane::ServerQuit::Fail("Failed to create a room: the rooms API is not installed");
    return;
  }
  std::weak_ptr<QeUnetHrxNetworkManager*> weak = self_;
  rooms->RegisterRoom(options, [weak](const std::shared_ptr<ms::RoomController>& controller,
                                      const std::optional<std::string>& error) {
    auto self = weak.lock();
    if (!self) return;
    if (!controller) {
      Korvane::ServerQuit::Fail("Failed to create a room: " + error.value_or("Unknown error"));
      return;
    }
    QeUnetHrxNetworkManager& manager = **self;
    manager.roomController_ = controller;
    manager.logger_->Debug("Room Created successfully. Room ID: " + std::to_string(controller->RoomId()));
    manager.OnRoomRegistered(controller);
  });
}

// The access provider is set before the spawn task is finalized: once the master counts the task
// as done, players may ask for access, and those requests must find someone to answer them.
void QeUnetHrxNetworkManager::OnRoomRegistered(const std::shared_ptr<ms::RoomController>& controller) {
  Class().isRoomRegistered = true;
  roomController_ = controller;
  std::weak_ptr<QeUnetHrxNetworkManager*> weak = self_;
  controller->SetAccessProvider(
      [weak](const ms::RoomAccessProvideCheckPacket& request, ms::RoomAccessProviderCallback giveAccess) {
        auto self = weak.lock();
        if (!self) {
          // The request is answered even when the manager is gone, so that the asking side gets an
          // error instead of waiting for a reply.
          giveAccess(nullptr, std::string("The game server is shutting down"));
          return;
        }
        (*self)->CreateRoomAccess(request, giveAccess);
      });
  // A room without a spawn task is complete at this point, as there is nothing to finalize.
  if (!spawnTask_) return;
  StringMap data{{std::string(HrxDictKeys::RoomId), std::to_string(controller->RoomId())},
                 {std::string(HrxDictKeys::RoomPassword), controller->Options().Password}};
  // A subclass may add to the room id and password or change them before they go to the master.
  OnModifySpawnTaskFinalizationData(data);
  const std::int32_t roomId = controller->RoomId();
  // Captures the room id alone and not the manager, so the outcome is handled even if the manager
  // is destroyed before the answer.
  spawnTask_->FinalizeTask(data, [roomId](bool ok, const std::optional<std::string>& error) {
    if (!ok) {
      Korvane::ServerQuit::Fail("Failed to finalize the spawn task: " + error.value_or("Unknown error"));
      return;
    }
    engine::Debug::Log("Game server ready, room " + std::to_string(roomId));
  });
}

// Gives access to whoever the master asks for, once a room is registered; a subclass that chooses
// who may enter overrides it. The callback gets the address of a local packet, so the receiver
// must read or copy it before it returns.
void QeUnetHrxNetworkManager::CreateRoomAccess(const ms::RoomAccessProvideCheckPacket& request,
                                               const ms::RoomAccessProviderCallback& callback) {
  (void)request;
  if (!roomController_) {
    callback(nullptr, std::string("No room is registered"));
    return;
  }
  ms::RoomAccessPacket access;
  const ms::RoomOptions& options = roomController_->Options();
  access.RoomIp = options.RoomIp;
  access.RoomPort = options.RoomPort;
  access.Properties = options.Properties.value_or(StringMap{});
  access.RoomId = roomController_->RoomId();
  access.SceneName = GetSceneName();
  // Each access gets a new token. The client brings it back through StartClient and
  // ValidateRoomAccess, and the server then has the master confirm it.
  access.Token = ms::HrxHelper::NewGuidText();
  callback(&access, std::nullopt);
}

std::string QeUnetHrxNetworkManager::GetSceneName() { return engine::SceneManager::GetActiveScene().name(); }

void QeUnetHrxNetworkManager::OnModifyRoomOptions(ms::RoomOptions&) {}

void QeUnetHrxNetworkManager::OnModifySpawnTaskFinalizationData(StringMap&) {}

bool QeUnetHrxNetworkManager::ShouldRoomBePublic() { return false; }

void QeUnetHrxNetworkManager::RefuseAccess(engine::NetworkConnection* conn, const std::string& line) {
  logger_->Error(line);
  conn->Disconnect();
}

// Admission takes three steps: the token's form is checked here, ValidateAccess turns the token
// into a peer, and GetPeerAccountInfo turns the peer into the account that Admit needs. The
// connection may close while either answer is awaited, so both callbacks start with
// IsServerConnection before they touch it.
void QeUnetHrxNetworkManager::HandleRoomAccessValidation(engine::NetworkMessage& message) {
  engine::NetworkConnection* conn = message.conn;
  AccessTokenMessage body;
  message.ReadMessage(body);
  // The layer counts a failed read as a bad message; no token then reaches the master.
  if (message.reader->Failed()) return;
  if (!roomController_) {
    RefuseAccess(conn, "Failed to confirm access token: no room is registered yet");
    return;
  }
  // A token of exactly MaxTokenBytes still passes; anything longer is refused here and costs the
  // master no request.
  if (body.token.empty() || body.token.size() > MaxTokenBytes) {
    RefuseAccess(conn, "Failed to confirm access token: the token is empty or too long");
    return;
  }
  // Its place is held while the master checks: no connection without a token displaces it.
  engine::NetworkServer::AdmissionPending(conn);
  // Copied now because conn may no longer be readable when the answer arrives; the id and the
  // pointer together then show whether it is still the same connection.
  const int connectionId = conn->connectionId;
  std::weak_ptr<QeUnetHrxNetworkManager*> weak = self_;
  roomController_->ValidateAccess(body.token, [weak, conn, connectionId](const ms::UsernameAndPeerIdPacket* confirmed,
                                                                         const std::optional<std::string>& error) {
    auto self = weak.lock();
    if (!self) return;
    QeUnetHrxNetworkManager& manager = **self;
    // A connection that closed meanwhile was forgotten with its close; the master, which
    // counted a confirmed player in, hears at once that it left (else it could not come back).
    if (!IsServerConnection(conn, connectionId)) {
      if (confirmed && manager.roomController_) manager.roomController_->PlayerLeft(confirmed->PeerId);
      return;
    }
    if (!confirmed) {
      manager.RefuseAccess(conn, "Failed to confirm access token:" + error.value_or("Unknown error"));
      return;
    }
    manager.logger_->Debug("Confirmed access token for peer: " + confirmed->ToString());
    // Copied out because the packet is only lent to this callback, while the account answer comes
    // in a later one.
    const std::int32_t peerId = confirmed->PeerId;
    const auto auth = ms::Hrx::Server().Get<ms::HrxAuthServer>();
    if (!auth) {
      manager.RefuseAccess(conn, "Failed to get account info of peer " + std::to_string(peerId) +
                                     ". Error: the accounts API is not installed");
      return;
    }
    auth->GetPeerAccountInfo(peerId, [weak, conn, connectionId, peerId](const ms::PeerAccountInfoPacket* account,
                                                                        const std::optional<std::string>& error) {
      auto self = weak.lock();
      if (!self) return;
      QeUnetHrxNetworkManager& manager = **self;
      // A player whose connection closed meanwhile would never be removed again; the
      // master, which counted the player in, hears at once that it left.
      if (!IsServerConnection(conn, connectionId)) {
        if (account && manager.roomController_) manager.roomController_->PlayerLeft(account->PeerId);
        return;
      }
      if (!account) {
        manager.RefuseAccess(conn, "Failed to get account info of peer " + std::to_string(peerId) +
                                       ". Error: " + error.value_or("Unknown error"));
        return;
      }
      manager.Admit(conn, *account);
    });
  });
}

// Earlier players give way first, then the new one is registered, then the engine admits the
// connection, and the listeners hear of it last. The lookups must be filled before the engine's
// Admit, since the Ready and AddPlayer held back until then run with it, and their handlers may
// ask whose connection it is.
void QeUnetHrxNetworkManager::Admit(engine::NetworkConnection* conn, const ms::PeerAccountInfoPacket& account) {
  logger_->Debug("Got peer account info: " + account.ToString());
  auto player = std::make_shared<QeUnetHrxPlayer>(conn, account);
  // A connection admitted again (a second token the master confirmed) is one player: the
  // earlier one leaves, so that no lookup keeps a player whom no close would remove.
  if (PlayerPtr earlier = GetPlayerByConn(conn)) {
    UnregisterPlayerLookup(earlier);
    // The master is told only when the peer changes. If peer 7 sends a second token on the same
    // connection, reporting 7 as left would count out the player now being admitted; if the
    // connection passes from peer 7 to peer 9, 7 is reported.
    if (roomController_ && earlier->peerId() != player->peerId()) roomController_->PlayerLeft(earlier->peerId());
    onPlayerLeft_.Invoke(earlier);
    QeSynchronization::PlayerConnectionEvents::Current().left.Invoke(earlier->unetConn);
  }
  // The same master peer on another connection (a phone back before its old connection's
  // close arrived) is one player: the earlier one leaves and its connection goes; the master
  // counts the peer in still, and that close finds no player to report.
  if (PlayerPtr earlier = GetPlayerByPeerId(player->peerId()); earlier && earlier->unetConn != conn) {
    UnregisterPlayerLookup(earlier);
    onPlayerLeft_.Invoke(earlier);
    QeSynchronization::PlayerConnectionEvents::Current().left.Invoke(earlier->unetConn);
    logger_->Info(ConnectionText(earlier->unetConn) + " dropped: its player joined again on " + ConnectionText(conn));
    // The old connection's objects go at once instead of with its close, before the same player is
    // registered on the new connection.
    engine::NetworkServer::DestroyPlayersForConnection(earlier->unetConn);
    earlier->unetConn->Disconnect();
  }
  RegisterPlayerLookup(player);
  // What it asked of the layer before (Ready, AddPlayer) takes effect now.
  engine::NetworkServer::Admit(conn);
  // Listeners run after the registration and the engine's Admit, so they can look the player up
  // and use its connection right away.
  onPlayerJoined_.Invoke(player);
  // Authority distribution hands units to the connections of the players.
  QeSynchronization::PlayerConnectionEvents::Current().joined.Invoke(player->unetConn);
}

void QeUnetHrxNetworkManager::OnServerDisconnect(engine::NetworkConnection* conn) {
  engine::NetworkManager::OnServerDisconnect(conn);
  logger_->Info(ConnectionText(conn) + " is disconnected");
  // A scheduled entry keeps a raw pointer, so it goes together with its connection.
  std::erase_if(scheduledDisconnections_, [conn](const ScheduledDisconnection& entry) { return entry.conn == conn; });
  const PlayerPtr player = GetPlayerByConn(conn);
  // A connection that was never admitted, or whose player Admit moved to another connection, has
  // no player and ends here without a report to the master.
  if (!player) return;
  // Removed before the listeners run, so that one asking for this connection's player no longer
  // finds it.
  UnregisterPlayerLookup(player);
  if (roomController_) roomController_->PlayerLeft(player->peerId());
  onPlayerLeft_.Invoke(player);
  QeSynchronization::PlayerConnectionEvents::Current().left.Invoke(player->unetConn);
}

void QeUnetHrxNetworkManager::OnStopServer() {
  engine::NetworkManager::OnStopServer();
  // The server's connections go with it (a restart may take the same addresses for new
  // ones): every player leaves, as the master hears, unless the process ends with the
  // server: the master then ends its room, players and all, with the process's connection,
  // and a report would only meet that connection closing.
  const std::vector<PlayerPtr> leaving = players_;
  const bool report = !engine::World::Current().quitRequested();
  scheduledDisconnections_.clear();
  // Walks the copy, because UnregisterPlayerLookup erases from players_ in each round.
  for (const PlayerPtr& player : leaving) {
    UnregisterPlayerLookup(player);
    if (roomController_ && report) roomController_->PlayerLeft(player->peerId());
    onPlayerLeft_.Invoke(player);
    QeSynchronization::PlayerConnectionEvents::Current().left.Invoke(player->unetConn);
  }
  players_.clear();
  playersByPeerId_.clear();
  playersByConn_.clear();
}

// The answer goes out first and the close follows serverDisconnectionDelay later, which gives the
// answer time to arrive. The client normally stops by itself on reading it, and its entry is then
// dropped.
void QeUnetHrxNetworkManager::HandleDisconnectRequest(engine::NetworkMessage& message) {
  engine::NetworkConnection* conn = message.conn;
  conn->Send(disconnectResponseMsgType, engine::EmptyMessage{}, 0);
  const double time = engine::Time::realtimeSinceStartupAsDouble() + serverDisconnectionDelay;
  scheduledDisconnections_.push_back({conn, conn->connectionId, time});
  // The idle loop sleeps until then at the latest.
  engine::World::Current().RequestWakeAt(time);
}

// Uses the message type of the plain disconnect answer, so the client handles both in
// HandleDisconnectResponse and tells them apart by the body. A null or already closed connection
// is left alone.
void QeUnetHrxNetworkManager::RefuseWithReason(engine::NetworkConnection* conn, const std::string& reason) {
  if (!IsServerConnection(conn, conn ? conn->connectionId : -1)) return;
  DisconnectReasonMessage body;
  // Cut to the limit the client checks: it would report a longer reason as unreadable and not show
  // it.
  body.reason = reason.substr(0, DisconnectReasonMessage::MaxReasonBytes);
  conn->Send(disconnectResponseMsgType, body, 0);
  const double time = engine::Time::realtimeSinceStartupAsDouble() + serverDisconnectionDelay;
  scheduledDisconnections_.push_back({conn, conn->connectionId, time});
  engine::World::Current().RequestWakeAt(time);
}

void QeUnetHrxNetworkManager::HandleDisconnectResponse(engine::NetworkMessage& message) {
  logger_->Info("HandleDisconnectResponse");
  // The plain answer to 30000 is empty; a refusal carries its reason.
  if (message.reader && message.reader->Remaining() > 0) {
    DisconnectReasonMessage body;
    body.Deserialize(*message.reader);
    if (message.reader->Failed() || body.reason.size() > DisconnectReasonMessage::MaxReasonBytes) {
      logger_->Warn("The server ended the connection with an unreadable reason");
    } else if (!body.reason.empty()) {
      logger_->Warn("The server refused this player: " + body.reason);
      Statics& shared = Class();
      // Stored before the event fires, so a listener, or a screen opened later, can still read the
      // reason.
      shared.lastRefusalReason = body.reason;
      shared.onRefused.Invoke(body.reason);
    }
  }
  // Stopping the client (which disconnects it too) waits for this frame's update: the
  // layer is still reading from the connection that the stop releases.
  clientStopPending_ = true;
}

// A host stops both sides at once and a plain server stops directly. A plain client asks the
// server first and stops when the answer comes or the wait runs out. Further calls do nothing
// until a new start clears the flag.
void QeUnetHrxNetworkManager::Disconnect() {
  if (disconnectRequested_) return;
  // A spawned process ends with it: quitting first, the server's stop knows.
  if (Vessik::MasterServer::HrxSpawnersServer::IsSpawnedProcess()) engine::Application::Quit();
  const bool server = engine::NetworkServer::active();
  if (server && client()) {
    StopHost();
  } else if (client()) {
    // A client that is not ready yet has no ready connection, so the request goes over its plain
    // one; the server accepts it before admission.
    if (engine::NetworkConnection* conn = engine::ClientScene::readyConnection()) {
      conn->Send(disconnectRequestMsgType, engine::EmptyMessage{}, 0);
    } else if (client()->connection()) {
      client()->connection()->Send(disconnectRequestMsgType, engine::EmptyMessage{}, 0);
    }
    // Set even when there was no connection to ask over, so the client still stops once
    // DisconnectAnswerSeconds have passed.
    disconnectAnswerDue_ = engine::Time::realtimeSinceStartupAsDouble() + DisconnectAnswerSeconds;
    engine::World::Current().RequestWakeAt(*disconnectAnswerDue_);
  } else if (server) {
    StopServer();
  }
  disconnectRequested_ = true;
}

void QeUnetHrxNetworkManager::RemoveStoppedConnection() {
  if (!engine::NetworkServer::active()) return;
  const double now = engine::Time::timeAsDouble();
  for (engine::NetworkConnection* conn : engine::NetworkServer::connections()) {
    // With a last message at second 100, a connection is dropped once the time is past 280; at
    // exactly 280 it stays. The host's own connection is exempt, and empty slots in the list are
    // skipped.
    if (conn && !conn->isLocal() && now - conn->lastMessageTime > StoppedConnectionSeconds) conn->Disconnect();
  }
}

void QeUnetHrxNetworkManager::Update() {
  // A client that stopped in another way leaves its deadline behind, and that must not stop the
  // next client.
  if (!client()) disconnectAnswerDue_.reset();
  if (disconnectAnswerDue_ && engine::Time::realtimeSinceStartupAsDouble() >= *disconnectAnswerDue_) {
    // A game server that died says nothing; the transport would hold on for minutes.
    logger_->Warn("No answer to the disconnect request: the client stops");
    clientStopPending_ = true;
  }
  // The message handler and the deadline both only set this flag, so the client stops in one
  // place, outside the reading of messages. The flag is cleared first, so one request leads to one
  // stop.
  if (clientStopPending_) {
    clientStopPending_ = false;
    disconnectAnswerDue_.reset();
    StopClient();
  }
  if (!engine::NetworkServer::active()) return;
  UpdateScheduledDisconnections();
  UpdateRoomPublicity();
}

// Entries wait on the real-time clock they were scheduled with, so a paused or slowed game time
// does not hold them back.
void QeUnetHrxNetworkManager::UpdateScheduledDisconnections() {
  const double now = engine::Time::realtimeSinceStartupAsDouble();
  std::erase_if(scheduledDisconnections_, [now](const ScheduledDisconnection& entry) {
    // An entry whose connection has closed already is dropped by the id check, which keeps a later
    // connection in the same memory from being cut off in its place. An entry that is not due yet
    // stays.
    if (!IsServerConnection(entry.conn, entry.connectionId)) return true;
    if (entry.time > now) return false;
    entry.conn->Disconnect();
    return true;
  });
}

void QeUnetHrxNetworkManager::UpdateRoomPublicity() {
  if (!roomController_ || !spawnTask_) return;
  const ms::RoomOptions& options = roomController_->Options();
  // With a limit of 10 the room can be public at 9 players, turns private at 10 and opens again
  // when one leaves, as long as ShouldRoomBePublic still agrees.
  const bool shouldBePublic =
      ShouldRoomBePublic() && static_cast<std::int32_t>(players_.size()) < options.MaxPlayers;
  // Runs on each update of an active server, so the master is told only when the wanted state
  // differs from the room's current one.
  if (shouldBePublic == options.IsPublic) return;
  roomController_->MakePublic(shouldBePublic);
  logger_->Info(std::string("Set Room Public: ") + (shouldBePublic ? "True" : "False"));
}

void QeUnetHrxNetworkManager::OnDestroy() {
  ms::Hrx::Connection()->RemoveConnectionListener(masterListener_);
  // A host has a client and a server to end, which StopHost does together; otherwise the base
  // class cleans up.
  if (client() && engine::NetworkServer::active()) {
    StopHost();
  } else {
    engine::NetworkManager::OnDestroy();
  }
  // A newer manager may have taken the place in its Awake before this one is destroyed, and its
  // entry must stay.
  if (Class().instance == this) Class().instance = nullptr;
  // A spawned process exists to run this one server, so it ends with its manager.
  if (Vessik::MasterServer::HrxSpawnersServer::IsSpawnedProcess()) engine::Application::Quit();
}

}  // namespace QeHrx

KORVANE_DEFINE_TYPE(QeHrx::QeUnetHrxNetworkManager)
