/*
 * Starts and stops a server, a client or both in the current world, and routes their events to the
 * virtual hooks. Each start installs lambdas that call back into this object, so OnDestroy stops
 * whatever still runs. A host is a server started first and then a client connected to it in the
 * same world; the two are stopped in the reverse order. A stopped client is not freed at once but
 * parked in retired_ until a later drain.
 */
#include "engine/net/network_manager.h"

#include "engine/core/debug.h"
#include "engine/core/game_object.h"
#include "engine/core/world.h"
#include "engine/net/network_scene.h"

namespace engine {

NetworkManager::NetworkManager() {
  // Call order gives the channel numbers. Authority messages go out on channel 0, so the reliable
  // channel has to come first.
  connectionConfig.AddChannel(QosType::ReliableSequenced);
  connectionConfig.AddChannel(QosType::Unreliable);
  // The scene that holds the manager is still being built: its load is caught too.
  if (World::CurrentOrNull()) NetworkScene::Watch();
}

NetworkManager::~NetworkManager() = default;

// A max of 0 or less becomes 1.
HostTopology NetworkManager::Topology(int max) const { return HostTopology(connectionConfig, std::max(1, max)); }

void NetworkManager::HookServer() {
  NetworkServer::Hooks hooks;
  hooks.onConnect = [this](NetworkConnection* conn) { OnServerConnect(conn); };
  hooks.onDisconnect = [this](NetworkConnection* conn) { OnServerDisconnect(conn); };
  hooks.onReady = [this](NetworkConnection* conn) { OnServerReady(conn); };
  hooks.onAddPlayer = [this](NetworkConnection* conn, std::int16_t id, NetworkReader* extra) {
    OnServerAddPlayer(conn, id, extra);
  };
  hooks.onError = [this](NetworkConnection* conn, int code) { OnServerError(conn, code); };
  NetworkServer::SetHooks(std::move(hooks));
}

void NetworkManager::HookClient() {
  NetworkClient::Hooks hooks;
  hooks.onConnect = [this](NetworkConnection* conn) { OnClientConnect(conn); };
  hooks.onDisconnect = [this](NetworkConnection* conn) { OnClientDisconnect(conn); };
  hooks.onError = [this](NetworkConnection* conn, int code) { OnClientError(conn, code); };
  client_->SetHooks(std::move(hooks));
}

bool NetworkManager::StartServer(int port, int max, bool /*useWebSockets*/) {
  NetworkServerConfig config;
  config.topology = Topology(max);
  config.badMessageLimit = badMessageLimit;
  config.badMessageWindowSeconds = badMessageWindowSeconds;
  config.requireAdmission = requireAdmission;
  config.admissionTimeoutSeconds = admissionTimeoutSeconds;
  config.tokenlessTimeoutSeconds = tokenlessTimeoutSeconds;
  config.maxUnadmitted = maxUnadmitted;
  config.maxUnadmittedPerAddress = maxUnadmittedPerAddress;
  config.tokenlessGraceSeconds = tokenlessGraceSeconds;
  // A failed listen returns before the hooks, the spawns or the active flag are touched.
  if (!NetworkServer::Listen(port, config)) return false;
  HookServer();
  // The scene it starts in holds the match's scene objects.
  NetworkServer::SpawnObjects();
  if (GameObject* prefab = playerPrefab.Get()) ClientScene::RegisterPrefab(prefab);
  isNetworkActive_ = true;
  OnStartServer();
  return true;
}

NetworkClient* NetworkManager::StartClient(const std::string& address, int port) {
  StopClient();
  if (GameObject* prefab = playerPrefab.Get()) ClientScene::RegisterPrefab(prefab);
  client_ = std::make_unique<NetworkClient>();
  client_->Configure(Topology(1));
  // The hooks go in before Connect, so an event raised while connecting finds them.
  HookClient();
  client_->Connect(address, port);
  isNetworkActive_ = true;
  OnStartClient(client_.get());
  return client_.get();
}

NetworkClient* NetworkManager::StartHost(int max) {
  StopClient();
  // On failure the previous client is already stopped and stays so.
  if (!StartServer(networkPort, max)) return nullptr;
  client_ = std::make_unique<NetworkClient>();
  HookClient();
  client_->ConnectLocalServer();
  OnStartHost();
  OnStartClient(client_.get());
  return client_.get();
}

void NetworkManager::StopServer() {
  if (!NetworkServer::active()) return;
  // The hook runs while the server is still up.
  OnStopServer();
  NetworkServer::Shutdown();
  isNetworkActive_ = client_ != nullptr;
}

void NetworkManager::StopClient() {
  if (!client_) return;
  OnStopClient();
  NetworkClient* stopping = client_.get();
  // client_ is null from here on, so a StopClient reached during Shutdown returns at once.
  retired_.push_back(std::move(client_));
  stopping->Shutdown();
  // One callback serves every client stopped before it runs; a non-zero token means it is already
  // waiting.
  if (!releaseToken_) {
    // A phase callback added now first runs in a later drain, after this one has unwound.
    releaseToken_ = World::Current().AddPhaseCallback(FramePhase::NetworkDrain, [this] {
      retired_.clear();
      World::Current().RemovePhaseCallback(releaseToken_);
      releaseToken_ = 0;
    });
  }
  ClientScene::DestroyAllClientObjects();
  ClientScene::Reset();
  // Stopping only the client of a host leaves the server running, and the flag stays true.
  isNetworkActive_ = NetworkServer::active();
}

void NetworkManager::StopHost() {
  OnStopHost();
  StopClient();
  StopServer();
}

void NetworkManager::OnServerDisconnect(NetworkConnection* conn) { NetworkServer::DestroyPlayersForConnection(conn); }

void NetworkManager::OnServerReady(NetworkConnection* /*conn*/) {}

void NetworkManager::OnServerAddPlayer(NetworkConnection* conn, std::int16_t playerControllerId,
                                       NetworkReader* /*extra*/) {
  GameObject* prefab = playerPrefab.Get();
  if (!prefab) {
    Debug::LogError("The PlayerPrefab is empty on the NetworkManager. Please setup a PlayerPrefab object.");
    return;
  }
  GameObject* player = Object::Instantiate(prefab);
  NetworkServer::AddPlayerForConnection(conn, player, playerControllerId);
}

void NetworkManager::OnClientConnect(NetworkConnection* conn) {
  // Ready goes before AddPlayer, and is skipped when the client scene is ready already.
  if (!ClientScene::ready()) ClientScene::Ready(conn);
  if (autoCreatePlayer) ClientScene::AddPlayer(conn, 0);
}

// This can run inside the client's own drain, which is why StopClient retires the client instead
// of destroying it.
void NetworkManager::OnClientDisconnect(NetworkConnection* /*conn*/) { StopClient(); }

void NetworkManager::OnDestroy() {
  if (client_) StopClient();
  if (NetworkServer::active()) StopServer();
  // The pending callback captures this, so it must go before the object does. StopClient above may
  // have just added it, hence the order.
  if (releaseToken_) World::Current().RemovePhaseCallback(releaseToken_);
  releaseToken_ = 0;
  retired_.clear();
}

}  // namespace engine

KORVANE_DEFINE_TYPE(engine::NetworkManager)
