/*
 * Runs the player-facing server of a spawned game process and ties it to the master. After the
 * master connection stands, the process registers its spawn task, starts listening, registers a
 * room and finalizes the task with the room's data. A player's connection then presents an access
 * token, which is checked through the room controller and followed by an account lookup before
 * Admit adds the player. These steps are asynchronous, so callbacks hold a weak pointer to the
 * manager and `validating_` marks connections between token and admission. Update closes
 * connections that asked to leave and keeps the room's public flag in step with the player count.
 */
#include "gameserver/hosting/qe_unet_hrx_network_manager.h"

#include <algorithm>

#include "engine/core/application.h"
#include "engine/core/debug.h"
#include "engine/core/time.h"
#include "engine/core/world_local.h"
#include "engine/net/network_transport.h"
#include "engine/rudp/rudp_transport.h"
#include "engine/scene/scene_manager.h"
#include "gameserver/hosting/server_quit.h"
#include "gameserver/hosting/spawned_process_options.h"
#include "masterserver/modules/hrx_auth_server.h"
#include "masterserver/modules/rooms/hrx_rooms_server.h"
#include "masterserver/modules/rooms/room_controller.h"
#include "masterserver/modules/rooms/room_player_packets.h"
#include "masterserver/modules/spawners/hrx_spawners_server.h"
#include "masterserver/net/base_peer.h"
#include "masterserver/net/endian_binary_reader.h"
#include "masterserver/net/endian_binary_writer.h"
#include "masterserver/net/hrx.h"
#include "masterserver/net/hrx_dict_keys.h"
#include "masterserver/net/hrx_helper.h"
#include "masterserver/net/server_socket_unet.h"

namespace QeHrx {

namespace ms = Vessik::MasterServer;
namespace net = Vessik::Networking;
using net::HrxDictKeys;
using net::StringMap;

namespace {

// Kept outside the manager, so the registration flags and room data outlast one instance within
// the same world.
engine::WorldLocal<QeUnetHrxNetworkManager::Statics> statics;

// Messages of other types a connection may send before it is dropped as a misbehaving one.
constexpr int MaxUnknownMessages = 8;

// The fallback serves for a missing key; a key that is present with an empty value returns that
// empty value.
std::string Lookup(const StringMap& map, std::string_view key, std::string fallback) {
  auto it = map.find(std::string(key));
  return it == map.end() ? fallback : it->second;
}

std::string ConnectionText(const Connection& conn) { return "Connection " + std::to_string(conn->Id()); }

}  // namespace

QeUnetHrxNetworkManager::QeUnetHrxNetworkManager() = default;
QeUnetHrxNetworkManager::~QeUnetHrxNetworkManager() = default;

QeUnetHrxNetworkManager::Statics& QeUnetHrxNetworkManager::Class() { return statics.Get(); }

// Builds the message body that OnMessage reads back, so the byte order here and there must stay
// the same.
std::vector<std::uint8_t> QeUnetHrxNetworkManager::AccessTokenBody(const std::string& token) {
  std::vector<std::uint8_t> body;
  net::EndianBinaryWriter writer(net::EndianBitConverter::Little, body);
  writer.Write(token);
  return body;
}

PlayerPtr QeUnetHrxNetworkManager::GetPlayerByConn(const Connection& conn) const {
  auto it = playersByConn_.find(conn.get());
  return it == playersByConn_.end() ? nullptr : it->second;
}

PlayerPtr QeUnetHrxNetworkManager::GetPlayerByPeerId(std::int32_t peerId) const {
  auto it = playersByPeerId_.find(peerId);
  return it == playersByPeerId_.end() ? nullptr : it->second;
}

// The list and both maps describe the same players and change together. The connection map is
// keyed by the object's address.
void QeUnetHrxNetworkManager::RegisterPlayerLookup(const PlayerPtr& player) {
  players_.push_back(player);
  playersByPeerId_[player->peerId()] = player;
  playersByConn_[player->unetConn.get()] = player;
}

void QeUnetHrxNetworkManager::UnregisterPlayerLookup(const PlayerPtr& player) {
  std::erase(players_, player);
  // A map entry is erased if it still belongs to this player. When peer 7 joins on a second
  // connection, its entry names the newer player, and closing the first connection must not remove
  // that one.
  if (auto it = playersByPeerId_.find(player->peerId()); it != playersByPeerId_.end() && it->second == player) {
    playersByPeerId_.erase(it);
  }
  if (auto it = playersByConn_.find(player->unetConn.get()); it != playersByConn_.end() && it->second == player) {
    playersByConn_.erase(it);
  }
}

int QeUnetHrxNetworkManager::ServerPort() const { return server_ ? server_->ListeningPort() : -1; }

void QeUnetHrxNetworkManager::Awake() {
  Class().instance = this;
  // The players' connections travel over the reliable-UDP library on real networks; the
  // world's in-process transport is left to tests that install it themselves.
  if (engine::Application::platform() == engine::RuntimePlatform::LinuxServer) {
    // A transport that is already running is shut down before another takes its place.
    if (engine::NetworkTransport::IsStarted()) engine::NetworkTransport::Shutdown();
    engine::NetworkTransport::SetActive(std::make_shared<engine::RudpTransport>());
  }
  if (!engine::NetworkTransport::IsStarted()) engine::NetworkTransport::Init();
}

void QeUnetHrxNetworkManager::Start() {
  logger_ = &net::LogManager::GetLogger("QeUnetHrxNetworkManager");
  logger_->logLevel = wqLogLevel;
  // Callbacks lock this pointer when they run, so one that arrives after the manager is gone does
  // nothing instead of using a dangling `this`.
  std::weak_ptr<QeUnetHrxNetworkManager*> weak = self_;
  masterListener_ = ms::Hrx::Connection()->AddConnectionListener(
      [weak] {
        if (auto self = weak.lock()) (*self)->OnConnectedToMaster();
      },
      true);
}

void QeUnetHrxNetworkManager::OnConnectedToMaster() {
  if (Korvane::IsSpawnedProcess()) RegisterSpawnedProcess();
}

void QeUnetHrxNetworkManager::RegisterSpawnedProcess() {
  Statics& shared = Class();
  // A renewed master connection leads here again; the flag keeps the process from registering
  // twice.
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
        // The task has to be stored before the server starts, because RegisterRoom takes the
        // room's name, password and player limit from it.
        manager.spawnTask_ = task;
        const ms::HrxArgs& args = ms::Hrx::Args();
        manager.StartServer(args.AssignedPort, 50, args.IsProvided(ms::HrxArgNames::WebGl) ? args.WebGl : false);
      });
  // Set once the request is sent, without waiting for the answer, so a reconnection in between
  // does not send another.
  shared.isSpawnedProcessRegistered = true;
}

void QeUnetHrxNetworkManager::StartServer(std::int32_t port, std::int32_t maxConnections, bool useWebSockets) {
  // Web sockets are for browser clients, which this game has none of.
  (void)useWebSockets;
  (void)maxConnections;
  // An existing server is kept along with its port; just OnStartServer runs again.
  if (!server_) {
    auto server = std::make_unique<net::ServerSocketUnet>();
    server->Listen(port);
    // The return keeps a process that has no port from registering a room nobody could reach.
    if (server->ListeningPort() <= 0) {
      Korvane::ServerQuit::Fail("The game server could not listen on port " + std::to_string(port));
      return;
    }
    std::weak_ptr<QeUnetHrxNetworkManager*> weak = self_;
    server->Connected().Subscribe([weak](net::IPeer& peer) {
      peer.MessageReceived().Subscribe([weak](const net::IncommingMessagePtr& message) {
        auto self = weak.lock();
        Connection conn = message->Peer();
        if (self && conn) (*self)->OnMessage(conn, message);
      });
    });
    server->Disconnected().Subscribe([weak](net::IPeer& peer) {
      auto self = weak.lock();
      // The handlers work with shared connections, and the event gives a plain reference; BasePeer
      // is the type that can give the shared pointer back.
      auto* base = dynamic_cast<net::BasePeer*>(&peer);
      if (self && base) (*self)->OnServerDisconnect(base->shared_from_this());
    });
    // Must be in place before OnStartServer, since the room announces ServerPort(), which is -1
    // without a server.
    server_ = std::move(server);
  }
  OnStartServer();
}

void QeUnetHrxNetworkManager::StopServer() {
  if (!server_) return;
  server_->Stop();
  server_.reset();
}

void QeUnetHrxNetworkManager::OnStartServer() {
  RegisterRoom();
  // Lets Disconnect act again after a restart.
  disconnectRequested_ = false;
}

void QeUnetHrxNetworkManager::OnMessage(const Connection& conn, const net::IncommingMessagePtr& message) {
  const std::int16_t type = message->OpCode();
  if (type == roomAccessValidationMsgType) {
    const auto bytes = message->AsBytes();
    net::EndianBinaryReader reader(net::EndianBitConverter::Little, bytes);
    std::string token;
    // A body too short or malformed makes the reader throw; that costs the sender its connection
    // and goes no further.
    try {
      token = reader.ReadString();
    } catch (const std::exception&) {
      RefuseAccess(conn, "Failed to confirm access token: the message does not hold one");
      return;
    }
    HandleRoomAccessValidation(conn, token);
  } else if (type == disconnectRequestMsgType) {
    HandleDisconnectRequest(conn);
  } else {
    logger_->Error("Message type " + std::to_string(type) + " from " + ConnectionText(conn) + " is not handled");
    if (message->IsExpectingResponse()) message->Respond(net::ResponseStatus::NotHandled);
    static constexpr std::int32_t UnknownMessagesProperty = 30100;
    // The count is kept on the connection itself. The default must be an int like the stored
    // value, or any_cast would throw.
    const int unknown = std::any_cast<int>(conn->GetProperty(UnknownMessagesProperty, 0)) + 1;
    conn->SetProperty(UnknownMessagesProperty, unknown);
    // Seven unknown messages are tolerated; the eighth closes the connection.
    if (unknown >= MaxUnknownMessages) conn->Disconnect("Too many unhandled messages");
  }
}

// The limit comes from the spawn task's properties; 10 is used without a task or when the property
// does not parse as a number.
std::int32_t QeUnetHrxNetworkManager::GetMaxPlayers(const std::shared_ptr<ms::SpawnTaskController>& task) {
  if (!task) return 10;
  return ms::HrxArgs::ParseInt32(Lookup(task->Properties(), HrxDictKeys::MaxPlayers, "")).value_or(10);
}

void QeUnetHrxNetworkManager::RegisterRoom() {
  Statics& shared = Class();
  // A room is registered once per world, and not at all in a process that no spawner started.
  if (shared.isRoomRegistered || !Korvane::IsSpawnedProcess()) return;
  const ms::HrxArgs& args = ms::Hrx::Args();
  // Without the argument, an address already held in the shared state is kept.
  if (args.IsProvided(ms::HrxArgNames::MachineIp)) shared.roomPublicIP = args.MachineIp;
  if (!shared.roomPublicIP) {
    // Players could not be told where to connect.
    Korvane::ServerQuit::Fail("Failed to create a room: no address to announce (-hrxMachineIp)");
    return;
  }
  // Announces the port the server really listens on, not the one that was asked for.
  shared.roomPort = ServerPort();
  const StringMap taskProperties = spawnTask_ ? spawnTask_->Properties() : StringMap{};
  shared.roomName = Lookup(taskProperties, HrxDictKeys::RoomName, "Unnamed room");
  shared.roomPassword = Lookup(taskProperties, HrxDictKeys::RoomPassword, "");
  shared.maxPlayers = GetMaxPlayers(spawnTask_);

  ms::RoomOptions options;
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
  // Called after the defaults are filled in and before the options are sent, so its changes reach
  // the master.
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

void QeUnetHrxNetworkManager::OnRoomRegistered(const std::shared_ptr<ms::RoomController>& controller) {
  // Set when the master has accepted the room, not when it is asked, so a failed registration does
  // not count as a room.
  Class().isRoomRegistered = true;
  roomController_ = controller;
  std::weak_ptr<QeUnetHrxNetworkManager*> weak = self_;
  // The provider is installed before the task is finalized, so the room can already grant access
  // when its identifier is passed on.
  controller->SetAccessProvider(
      [weak](const ms::RoomAccessProvideCheckPacket& request, ms::RoomAccessProviderCallback giveAccess) {
        auto self = weak.lock();
        if (!self) {
          // The request is answered even though the manager is gone, so the asking side is not
          // left waiting.
          giveAccess(nullptr, std::string("The game server is shutting down"));
          return;
        }
        (*self)->CreateRoomAccess(request, giveAccess);
      });
  // Without a spawn task nobody waits for the room's data, and the work ends here.
  if (!spawnTask_) return;
  StringMap data{{std::string(HrxDictKeys::RoomId), std::to_string(controller->RoomId())},
                 {std::string(HrxDictKeys::RoomPassword), controller->Options().Password}};
  OnModifySpawnTaskFinalizationData(data);
  // Copied because the answer may come after this method has returned.
  const std::int32_t roomId = controller->RoomId();
  spawnTask_->FinalizeTask(data, [roomId](bool ok, const std::optional<std::string>& error) {
    if (!ok) {
      Korvane::ServerQuit::Fail("Failed to finalize the spawn task: " + error.value_or("Unknown error"));
      return;
    }
    engine::Debug::Log("Game server ready, room " + std::to_string(roomId));
  });
}

// Describes the room to a player about to join. The connection details come from the registered
// options, and the token is the text the player later presents to HandleRoomAccessValidation.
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
  // A new token is made for each request, so two players do not share one.
  access.Token = ms::HrxHelper::NewGuidText();
  // `access` lives on this stack frame; the callback must use or copy it before it returns.
  callback(&access, std::nullopt);
}

std::string QeUnetHrxNetworkManager::GetSceneName() { return engine::SceneManager::GetActiveScene().name(); }

void QeUnetHrxNetworkManager::OnModifyRoomOptions(ms::RoomOptions&) {}

void QeUnetHrxNetworkManager::OnModifySpawnTaskFinalizationData(StringMap&) {}

// While this returns false the room is registered as private, and UpdateRoomPublicity does not
// make it public.
bool QeUnetHrxNetworkManager::ShouldRoomBePublic() { return false; }

// The exact reason goes to the log; the connection is closed with a general text.
void QeUnetHrxNetworkManager::RefuseAccess(const Connection& conn, const std::string& line) {
  logger_->Error(line);
  conn->Disconnect("Access refused");
}

// Checks a token in two round trips: the room controller confirms it and names the master peer,
// then the auth server supplies that peer's account. Repeated tokens are ignored without dropping
// the connection, while a failed check closes it.
void QeUnetHrxNetworkManager::HandleRoomAccessValidation(const Connection& conn, const std::string& token) {
  if (GetPlayerByConn(conn)) {
    logger_->Error(ConnectionText(conn) + " presented a token again after its admission; ignored");
    return;
  }
  if (validating_.contains(conn.get())) {
    logger_->Error(ConnectionText(conn) + " presented a second token while its first is checked; ignored");
    return;
  }
  if (!roomController_) {
    RefuseAccess(conn, "Failed to confirm access token: no room is registered yet");
    return;
  }
  // Checked before the token is sent on, so an oversized one costs the master nothing.
  if (token.empty() || token.size() > MaxTokenBytes) {
    RefuseAccess(conn, "Failed to confirm access token: the token is empty or too long");
    return;
  }
  // Marks the connection until the checks end. The failure branches and the account answer must
  // each remove the mark, or later tokens from this connection would be ignored.
  validating_.insert(conn.get());
  std::weak_ptr<QeUnetHrxNetworkManager*> weak = self_;
  // Capturing `conn` keeps the connection object alive during the check, so its address in
  // `validating_` cannot pass to another connection meanwhile.
  roomController_->ValidateAccess(token, [weak, conn](const ms::UsernameAndPeerIdPacket* confirmed,
                                                      const std::optional<std::string>& error) {
    auto self = weak.lock();
    if (!self) return;
    QeUnetHrxNetworkManager& manager = **self;
    if (!confirmed) {
      manager.validating_.erase(conn.get());
      manager.RefuseAccess(conn, "Failed to confirm access token:" + error.value_or("Unknown error"));
      return;
    }
    manager.logger_->Debug("Confirmed access token for peer: " + confirmed->ToString());
    const std::int32_t peerId = confirmed->PeerId;
    const auto auth = ms::Hrx::Server().Get<ms::HrxAuthServer>();
    if (!auth) {
      manager.validating_.erase(conn.get());
      manager.RefuseAccess(conn, "Failed to get account info of peer " + std::to_string(peerId) +
                                     ". Error: the accounts API is not installed");
      return;
    }
    auth->GetPeerAccountInfo(peerId, [weak, conn, peerId](const ms::PeerAccountInfoPacket* account,
                                                          const std::optional<std::string>& error) {
      auto self = weak.lock();
      if (!self) return;
      QeUnetHrxNetworkManager& manager = **self;
      // Removed first, so that refusal, a closed connection and admission are all covered.
      manager.validating_.erase(conn.get());
      if (!account) {
        manager.RefuseAccess(conn, "Failed to get account info of peer " + std::to_string(peerId) +
                                       ". Error: " + error.value_or("Unknown error"));
        return;
      }
      // A player whose connection closed meanwhile would never be removed again.
      if (!conn->IsConnected()) {
        // The master counted the player in; it hears at once that it left again.
        if (manager.roomController_) manager.roomController_->PlayerLeft(account->PeerId);
        return;
      }
      manager.Admit(conn, *account);
    });
  });
}

void QeUnetHrxNetworkManager::Admit(const Connection& conn, const ms::PeerAccountInfoPacket& account) {
  logger_->Debug("Got peer account info: " + account.ToString());
  auto player = std::make_shared<QeUnetHrxPlayer>(conn, account);
  // A second player of the same master peer replaces the first in the lookups.
  if (PlayerPtr earlier = GetPlayerByPeerId(player->peerId())) std::erase(players_, earlier);
  // Overwrites the peer entry, while an earlier player's connection entry stays, so closing that
  // connection still finds its player.
  RegisterPlayerLookup(player);
  // Raised after the lookups are filled, so listeners can already find the player by connection or
  // peer.
  onPlayerJoined_.Invoke(player);
}

void QeUnetHrxNetworkManager::OnServerDisconnect(const Connection& conn) {
  // The logger is set in Start, hence the test.
  if (logger_) logger_->Info(ConnectionText(conn) + " is disconnected");
  // A check may still be running; its answer will find the connection closed and not admit the
  // player.
  validating_.erase(conn.get());
  const PlayerPtr player = GetPlayerByConn(conn);
  // A connection that was not admitted has no player, so neither the master nor the listeners hear
  // of it.
  if (!player) return;
  UnregisterPlayerLookup(player);
  if (roomController_) roomController_->PlayerLeft(player->peerId());
  onPlayerLeft_.Invoke(player);
}

void QeUnetHrxNetworkManager::HandleDisconnectRequest(const Connection& conn) {
  // The reply is sent first and the closing is put off by serverDisconnectionDelay, so the reply
  // has time to go out. With a delay of 1, a request at 12.0 is due at 13.0.
  conn->SendMessage(disconnectResponseMsgType);
  scheduledDisconnections_.push_back({conn, engine::Time::realtimeSinceStartupAsDouble() + serverDisconnectionDelay});
  // The closing happens in Update, so the world is asked to wake when the entry falls due.
  engine::World::Current().RequestWakeAt(scheduledDisconnections_.back().time);
}

void QeUnetHrxNetworkManager::Disconnect() {
  // Repeated calls do nothing until OnStartServer clears the flag.
  if (disconnectRequested_) return;
  StopServer();
  if (Korvane::IsSpawnedProcess()) engine::Application::Quit();
  disconnectRequested_ = true;
}

void QeUnetHrxNetworkManager::Update() {
  // Nothing is closed or published while no server is running.
  if (!server_) return;
  UpdateScheduledDisconnections();
  UpdateRoomPublicity();
}

void QeUnetHrxNetworkManager::UpdateScheduledDisconnections() {
  const double now = engine::Time::realtimeSinceStartupAsDouble();
  // An entry leaves the list when its connection is already closed or its time has come. One due
  // at 13.0 stays at 12.9 and is closed at 13.0.
  std::erase_if(scheduledDisconnections_, [now](const ScheduledDisconnection& entry) {
    if (!entry.conn || !entry.conn->IsConnected()) return true;
    if (entry.time > now) return false;
    entry.conn->Disconnect("Left the game");
    return true;
  });
}

void QeUnetHrxNetworkManager::UpdateRoomPublicity() {
  if (!roomController_ || !spawnTask_) return;
  const ms::RoomOptions& options = roomController_->Options();
  const bool shouldBePublic =
      ShouldRoomBePublic() && static_cast<std::int32_t>(players_.size()) < options.MaxPlayers;
  // The master is told on a change and not on every update. With a limit of 10 and a room meant to
  // be public, the tenth player turns the flag off and a departure turns it on again.
  if (shouldBePublic == options.IsPublic) return;
  roomController_->MakePublic(shouldBePublic);
  logger_->Info(std::string("Set Room Public: ") + (shouldBePublic ? "True" : "False"));
}

void QeUnetHrxNetworkManager::OnDestroy() {
  ms::Hrx::Connection()->RemoveConnectionListener(masterListener_);
  StopServer();
  // Another manager may have put itself here in its Awake; that entry must stay.
  if (Class().instance == this) Class().instance = nullptr;
  // A spawned process exists for this one server, so it ends along with the manager.
  if (Korvane::IsSpawnedProcess()) engine::Application::Quit();
}

}  // namespace QeHrx
