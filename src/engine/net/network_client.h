#pragma once
// NetworkClient: a client of the multiplayer layer, connected through the transport or, on a
// host, through the local connection to the world's own server. ClientScene: the client
// side's objects of the current world (spawned copies by netId, registered templates and
// spawn handlers, the local players, the ready connection).

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/net/network_connection.h"
#include "engine/net/network_identity.h"
#include "engine/net/network_server.h"

namespace engine {

class GameObject;

class NetworkClient {
 public:
  NetworkClient();
  ~NetworkClient();
  NetworkClient(const NetworkClient&) = delete;
  NetworkClient& operator=(const NetworkClient&) = delete;

  // Whether any client of the current world is active.
  static bool active();

  void Configure(const HostTopology& topology) { topology_ = topology; }
  // Starts the connection; the connect handler runs when it is established.
  void Connect(const std::string& address, int port);
  // The host's own client, linked to the current world's server without the transport.
  void ConnectLocalServer();
  void Disconnect();
  void Shutdown();

  bool isConnected() const;
  NetworkConnection* connection() const { return connection_.get(); }
  bool isLocalClient() const { return local_; }
  int hostId() const { return hostId_; }

  // Handlers of this client's connection (can be replaced), kept for its next connections.
  void RegisterHandler(std::int16_t msgType, NetworkMessageDelegate handler);
  // Removes it from this connection and from the next ones.
  void UnregisterHandler(std::int16_t msgType);
  bool Send(std::int16_t msgType, const MessageBase& message, int channelId = 0);

  // One drain (NetworkDrain); the frame does this itself.
  void Update();

  struct Hooks {
    std::function<void(NetworkConnection*)> onConnect;
    std::function<void(NetworkConnection*)> onDisconnect;
    std::function<void(NetworkConnection*, int)> onError;
  };
  void SetHooks(Hooks hooks) { hooks_ = std::move(hooks); }

  // ---- the layer's own bookkeeping
  // The host: a framed message from the server, delivered at the next drain.
  void QueueLocal(std::span<const std::uint8_t> bytes, int channelId);

 private:
  void ForgetReadyConnection();
  void RegisterSystemHandlers();
  void HandleConnect(int connectionId);
  void HandleDisconnect();

  HostTopology topology_ = DefaultHostTopology(1);
  std::unique_ptr<NetworkConnection> connection_;
  // Connections dropped while one of their own handlers may still be running (a handler that
  // disconnects its client): kept until the next drain, so that nothing is freed under it.
  std::vector<std::unique_ptr<NetworkConnection>> retired_;
  std::map<std::int16_t, NetworkMessageDelegate> pendingHandlers_;
  int hostId_ = -1;
  int serverConnectionId_ = 0;
  bool local_ = false;
  bool connecting_ = false;
  std::vector<std::pair<std::vector<std::uint8_t>, int>> localQueue_;
  std::vector<std::uint8_t> buffer_;
  Hooks hooks_;
  std::uint64_t drainToken_ = 0;
};

class ClientScene {
 public:
  using SpawnDelegate = std::function<GameObject*(const Vector3& position, std::uint32_t assetId)>;
  using UnSpawnDelegate = std::function<void(GameObject*)>;

  // A template for spawning: the object needs a NetworkIdentity with its assetId set (an id
  // of 0 is given StringHash of the object's name).
  static void RegisterPrefab(GameObject* prefab);
  // Pool handlers instead of a template.
  static void RegisterSpawnHandler(std::uint32_t assetId, SpawnDelegate spawn, UnSpawnDelegate unspawn);
  static void UnregisterSpawnHandler(std::uint32_t assetId);
  static GameObject* GetPrefab(std::uint32_t assetId);

  // Sends Ready on the connection (the server then shows this client its objects).
  static bool Ready(NetworkConnection* conn);
  static NetworkConnection* readyConnection();
  static bool ready();
  // Sends AddPlayer with the id and optional extra bytes the server's hook reads.
  static bool AddPlayer(NetworkConnection* conn, std::int16_t playerControllerId,
                        const MessageBase* extra = nullptr);
  static const std::vector<PlayerController>& localPlayers();

  static NetworkIdentity* FindLocalObject(std::uint32_t netId);
  static const std::map<std::uint32_t, Ref<NetworkIdentity>>& objects();
  // Destroys every spawned copy and forgets the players (a stop).
  static void DestroyAllClientObjects();
  // Forgets the connection state (templates and handlers stay).
  static void Reset();
};

}  // namespace engine
