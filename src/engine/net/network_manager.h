#pragma once
// NetworkManager: the component that runs the current world's multiplayer layer as a
// server, a client or a host (a server with its own client in the same world). Its virtual
// hooks run after the layer's own bookkeeping; a subclass overrides them (and calls the base
// where it wants the default behaviour).
//
// The transport is the world's NetworkTransport (a MemoryTransport unless a program
// installs another before starting).

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/ref.h"
#include "engine/net/network_client.h"
#include "engine/net/network_server.h"

namespace engine {

class GameObject;

class NetworkManager : public Behaviour {
  KORVANE_DECLARE_TYPE(NetworkManager, Behaviour, "NetworkManager")

 public:
  NetworkManager();
  ~NetworkManager() override;

  // ---- settings
  std::string networkAddress = "localhost";
  int networkPort = 7777;
  int maxConnections = 4;
  // Spawned for each AddPlayer by the default OnServerAddPlayer; registered as a template.
  Ref<GameObject> playerPrefab;
  // The default OnClientConnect sends Ready and, with this set, AddPlayer(0).
  bool autoCreatePlayer = true;
  // Refused messages within badMessageWindowSeconds after which a server drops a connection.
  int badMessageLimit = 8;
  double badMessageWindowSeconds = 10;
  // Admission of the server's connections (see NetworkServerConfig): off by default.
  bool requireAdmission = false;
  double admissionTimeoutSeconds = 10;
  double tokenlessTimeoutSeconds = 0;
  int maxUnadmitted = 0;
  int maxUnadmittedPerAddress = 0;
  double tokenlessGraceSeconds = 0;

  // ---- start and stop
  // useWebSockets: the same host (the transport decides what a web-socket host is).
  bool StartServer(int port, int maxConnections, bool useWebSockets = false);
  bool StartServer() { return StartServer(networkPort, maxConnections); }
  NetworkClient* StartClient(const std::string& address, int port);
  NetworkClient* StartClient() { return StartClient(networkAddress, networkPort); }
  // A server on networkPort and this world's own client.
  NetworkClient* StartHost(int maxConnections);
  NetworkClient* StartHost() { return StartHost(maxConnections); }
  void StopServer();
  void StopClient();
  void StopHost();

  bool isNetworkActive() const { return isNetworkActive_; }
  NetworkClient* client() const { return client_.get(); }
  // The channels of hosts this manager opens; by default 0 reliable sequenced, 1 unreliable.
  ConnectionConfig connectionConfig;

  // ---- hooks (after the layer's bookkeeping)
  virtual void OnServerConnect(NetworkConnection* /*conn*/) {}
  virtual void OnServerDisconnect(NetworkConnection* conn);
  virtual void OnServerReady(NetworkConnection* conn);
  virtual void OnServerAddPlayer(NetworkConnection* conn, std::int16_t playerControllerId, NetworkReader* extra);
  // errorCode 5 (BadMessage): input that does not read; NetworkErrorName names every code.
  virtual void OnServerError(NetworkConnection* /*conn*/, int /*errorCode*/) {}
  virtual void OnClientConnect(NetworkConnection* conn);
  virtual void OnClientDisconnect(NetworkConnection* conn);
  virtual void OnClientError(NetworkConnection* /*conn*/, int /*errorCode*/) {}
  virtual void OnStartServer() {}
  virtual void OnStartClient(NetworkClient* /*client*/) {}
  virtual void OnStartHost() {}
  virtual void OnStopServer() {}
  virtual void OnStopClient() {}
  virtual void OnStopHost() {}

 protected:
  void OnDestroy() override;

 private:
  HostTopology Topology(int maxConnections) const;
  void HookServer();
  void HookClient();

  std::unique_ptr<NetworkClient> client_;
  // Stopped clients, released at the next frame's drain: a client may be stopped from inside
  // its own drain (a disconnect hook).
  std::vector<std::unique_ptr<NetworkClient>> retired_;
  std::uint64_t releaseToken_ = 0;
  bool isNetworkActive_ = false;
};

}  // namespace engine
