/*
 * Hosts a match inside the client's own process and watches the connection to it. Host retries
 * until a host starts, then hands over to WaitForConnection, which first limits the time to
 * connect and then waits for the connection to end. The failures and the normal end all go through
 * Disconnect, which stops what runs and loads the exit scene. The manager also registers itself
 * with the match host and as the current one of its world.
 */
#include "client/startup/local_network_manager.h"

#include "client/startup/scene_loading_manager.h"
#include "engine/core/debug.h"
#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/routines/routine_waits.h"
#include "gameserver/replication/keyframe_synchronization_handler.h"
#include "gameserver/replication/synchronization_binder.h"
#include "match/game_manager.h"
#include "match/match_host.h"

namespace Korvane {

namespace {
// One slot per world, so managers of different worlds do not replace each other.
engine::WorldLocal<LocalNetworkManager*> current;

bool Connected(const engine::NetworkClient* client) { return client && client->isConnected(); }
}  // namespace

LocalNetworkManager* LocalNetworkManager::instance() { return current.Get(); }

void LocalNetworkManager::Awake() {
  current.Get() = this;
  MatchHost::Register(this);
}

void LocalNetworkManager::Start() {
  if (startLocalGameAtStart) ConnectToLocalGame();
}

// Stops the network before the base class is torn down. The slot is cleared only if it still holds
// this object, since a later manager's Awake may have taken it over.
void LocalNetworkManager::OnDestroy() {
  Disconnect();
  if (current.Get() == this) current.Get() = nullptr;
  MatchHost::Unregister(this);
  engine::NetworkManager::OnDestroy();
}

void LocalNetworkManager::ConnectToLocalGame() { StartCoroutine(Host()); }

// The first pass only waits a frame, so hosting begins on the second at the earliest. There is no
// limit on failed starts: the loop ends with a started host or when an earlier client has stayed
// connected too long.
engine::Routine LocalNetworkManager::Host() {
  maxConnections = LocalMaxConnections;
  // The host below is a plain one: no web-socket host beside it.
  float waited = 0;
  bool firstFrame = true;
  while (true) {
    // While the earlier client is connected no host is started; only these frames add to `waited`.
    if (Connected(client())) {
      // An earlier game's client is still there.
      if (!firstFrame) waited += engine::Time::deltaTime();
      if (waited > EarlierClientWaitSeconds) {
        engine::Debug::LogError("Failed To Start Local Game");
        Disconnect();
        co_return;
      }
    } else if (!firstFrame) {
      networkPort = engine::Random::Range(0, 65535);
      if (engine::NetworkClient* started = StartHost()) {
        hostClient = started;
        engine::Debug::Log("Started Local Game: " + std::to_string(networkPort));
        // A wait left from an earlier host would watch the new client too and call Disconnect a
        // second time.
        if (connectionWait_) StopCoroutine(connectionWait_);
        connectionWait_ = StartCoroutine(WaitForConnection());
        co_return;
      }
    }
    firstFrame = false;
    co_await engine::NextFrame();
  }
}

engine::Routine LocalNetworkManager::WaitForConnection() {
  float remaining = connectionTimeout;
  bool firstFrame = true;
  while (!Connected(client())) {
    // The first pass subtracts nothing, because that frame's time passed before the wait began.
    // With a timeout of 0 the first pass still waits one frame, and the next one with a positive
    // frame time gives up if there is no connection.
    if (!firstFrame) remaining -= engine::Time::deltaTime();
    firstFrame = false;
    if (remaining < 0) {
      engine::Debug::Log("Connection Failed");
      Disconnect();
      co_return;
    }
    co_await engine::NextFrame();
  }
  engine::Debug::Log("Connected To Unet Room");
  while (Connected(client())) co_await engine::NextFrame();
  engine::Debug::Log("Local Game Stopped");
  // If Disconnect was what ended the connection, this second call finds nothing running and
  // returns without another scene load.
  Disconnect();
}

void LocalNetworkManager::Disconnect() {
  // A host is a server and a client at once, so that pair is tested before either alone; otherwise
  // only half of it would be stopped.
  const bool server = engine::NetworkServer::active();
  if (server && client()) {
    StopHost();
  } else if (client()) {
    StopClient();
  } else if (server) {
    StopServer();
  } else {
    // Leaving here keeps repeated calls, such as the one from OnDestroy, from loading the scene
    // when nothing was stopped.
    return;
  }
  hostClient = nullptr;
  // A program that quits loads nothing more.
  if (engine::World::Current().quitRequested()) return;
  SceneLoadingManager::LoadScene(diconnectScene);
}

void LocalNetworkManager::TryUnloadLoadingScene() { SceneLoadingManager::TryUnloadLoadingScene(); }

void LocalNetworkManager::OnStartHost() {
  engine::NetworkManager::OnStartHost();
  TryUnloadLoadingScene();
}

void LocalNetworkManager::OnClientConnect(engine::NetworkConnection* conn) {
  engine::NetworkManager::OnClientConnect(conn);
  // The soldiers' keyframes and binder records, which the host forwards to its own client.
  QeSynchronization::SynchronizationBinder::RegisterHandler(conn);
  QeSynchronization::KeyframeSynchronizationHandler::RegisterHandler(conn);
}

void LocalNetworkManager::OnServerAddPlayer(engine::NetworkConnection* conn, std::int16_t playerControllerId,
                                            engine::NetworkReader* extra) {
  // The base class is not called: the player is made by the match manager alone, and without one
  // the request adds no player.
  if (GameManager* manager = GameManager::instance()) manager->SpawnPlayer(conn, playerControllerId, extra);
}

void LocalNetworkManager::OnStopClient() {
  engine::NetworkManager::OnStopClient();
  engine::Debug::Log("Client has stopped");
}

}  // namespace Korvane

KORVANE_DEFINE_TYPE(Korvane::LocalNetworkManager)
