#pragma once
// NetworkServer: the server side of the current world's multiplayer layer (one per world).
// It listens on a transport host, keeps the open connections (by id and in order), runs the
// handlers of the world's one server table (the last registration of a type wins), spawns
// objects and flushes their state after LateUpdate.
//
// Bad input: a message that is malformed, of an unknown type, or names an object its sender
// does not own is refused without reading past it, and its first refusal per connection is
// logged; a connection refused badMessageLimit times within badMessageWindowSeconds is
// disconnected. Only malformed input raises the error hook (BadMessage). A message for an
// object the server just destroyed, replaced or took back from its sender was in flight
// when that happened and is dropped quietly (NetworkConnection::RecentlyOwned).

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/net/network_connection.h"
#include "engine/net/network_identity.h"
#include "engine/net/transport.h"

namespace engine {

class GameObject;

// The layer's default channels: 0 reliable sequenced, 1 unreliable.
HostTopology DefaultHostTopology(int maxConnections);

struct NetworkServerConfig {
  HostTopology topology = DefaultHostTopology(8);
  // Refused messages within the window after which a connection is dropped.
  int badMessageLimit = 8;
  double badMessageWindowSeconds = 10;

  // Admission. Off, a connection is admitted as it connects. On, it is admitted only by
  // NetworkServer::Admit (a token checked, say); until then it observes nothing, only the
  // message types allowed before admission reach their handlers (AllowBeforeAdmission),
  // its Ready and AddPlayer wait for the admission (the first few AddPlayer), and anything
  // else is dropped. The local connection of a host is always admitted.
  bool requireAdmission = false;
  // Real-time seconds a connection may stay unadmitted before it is dropped.
  double admissionTimeoutSeconds = 10;
  // Real-time seconds a connection may stay without presenting anything (see
  // NetworkServer::AdmissionPending) before it is dropped; 0: admissionTimeoutSeconds.
  double tokenlessTimeoutSeconds = 0;
  // Connections that have presented nothing yet, at once: in total (a new arrival over it
  // drops the oldest of them) and per source address (a new arrival over it is refused with
  // a reason, before it hears it was let in where the transport filters connects, else just
  // after); 0: no bound. A connection whose token is being checked counts for neither bound
  // and is never dropped for a newcomer.
  int maxUnadmitted = 0;
  int maxUnadmittedPerAddress = 0;
  // Above 0: at its address's bound a newcomer is let in by dropping that address's oldest
  // connection that has presented nothing for this many seconds since its connect (an honest
  // client presents its token within a round trip; one held open never does), and refused
  // only when all of them are younger. 0: the newcomer is refused.
  double tokenlessGraceSeconds = 0;
};

// The reason a connection over its address's share of tokenless connections is refused with.
inline constexpr const char* kTooManyFromAddress = "Too many connections not admitted yet from this address";

class NetworkServer {
 public:
  static bool active();
  static bool localClientActive();
  static int listenPort();
  static int serverHostId();

  // Listens on the port (0: any free port); false (logged) when the transport cannot.
  static bool Listen(int port, const NetworkServerConfig& config = {});
  // Without a transport host: only the host's own client (StartHost with no listener).
  static void ListenLocalOnly(const NetworkServerConfig& config = {});
  // Disconnects every connection and destroys what was spawned (scene objects are reset).
  static void Shutdown();

  // The open connections in the order they came (never null).
  static const std::vector<NetworkConnection*>& connections();
  // The open connection of that transport id; null when there is none.
  static NetworkConnection* FindConnection(int connectionId);
  static NetworkConnection* localConnection();

  static void RegisterHandler(std::int16_t msgType, NetworkMessageDelegate handler);
  static void UnregisterHandler(std::int16_t msgType);

  // ---- admission (see NetworkServerConfig::requireAdmission)
  // A program's message type that an unadmitted connection may send (its token, its leave).
  static void AllowBeforeAdmission(std::int16_t msgType);
  // Admits the connection: what it asked for before (Ready, AddPlayer) takes effect now.
  static void Admit(NetworkConnection* conn);
  // The connection presented what its admission is decided on (a token now being checked):
  // it leaves the bounded tokenless connections, is never dropped for a newcomer, and
  // waits until admissionTimeoutSeconds after its connect.
  static void AdmissionPending(NetworkConnection* conn);

  static bool SendToAll(std::int16_t msgType, const MessageBase& message, int channelId = 0);
  // A framed message (NetworkWriter::StartMessage ... FinishMessage) to every ready
  // connection; false when a send failed.
  static bool SendBytesToReady(std::span<const std::uint8_t> bytes, int channelId = 0);
  static bool SendToReady(NetworkIdentity* contextObject, std::int16_t msgType, const MessageBase& message,
                          int channelId = 0);
  // To the object's observers (the framed bytes of a message).
  static void SendBytesToObservers(NetworkIdentity* identity, std::span<const std::uint8_t> bytes, int channelId);

  // ---- spawning
  static void Spawn(GameObject* object);
  static bool SpawnWithClientAuthority(GameObject* object, NetworkConnection* conn);
  // Spawns the scene objects with a sceneId (disabled ones too) that are not spawned yet.
  static bool SpawnObjects();
  // Destroys it on the server and on every client.
  static void Destroy(GameObject* object);
  // Takes it off the clients, leaving the server's object alive.
  static void UnSpawn(GameObject* object);
  static NetworkIdentity* FindLocalObject(std::uint32_t netId);
  static const std::map<std::uint32_t, Ref<NetworkIdentity>>& objects();

  // ---- players and readiness
  static bool AddPlayerForConnection(NetworkConnection* conn, GameObject* player, std::int16_t playerControllerId);
  static bool ReplacePlayerForConnection(NetworkConnection* conn, GameObject* player, std::int16_t playerControllerId);
  // Marks the connection ready and shows it every object that admits it.
  static void SetClientReady(NetworkConnection* conn);
  static void SetClientNotReady(NetworkConnection* conn);
  static void DestroyPlayersForConnection(NetworkConnection* conn);

  // ---- what NetworkManager hangs its hooks on (called after the layer's bookkeeping)
  struct Hooks {
    std::function<void(NetworkConnection*)> onConnect;
    std::function<void(NetworkConnection*)> onDisconnect;
    std::function<void(NetworkConnection*)> onReady;
    std::function<void(NetworkConnection*, std::int16_t, NetworkReader*)> onAddPlayer;
    std::function<void(NetworkConnection*, int)> onError;
  };
  static void SetHooks(Hooks hooks);

  // ---- the layer's own bookkeeping (the host's client and the frame)
  static void SetLocalConnection(std::unique_ptr<NetworkConnection> conn);
  static void RemoveLocalConnection();
  // One drain of the transport host (NetworkDrain); the frame does this itself.
  static void Update();
  // State updates of dirty objects (ReplicationFlush); the frame does this itself.
  static void FlushState();
  // Sends the object's spawn to one connection.
  static void ShowForConnection(NetworkIdentity* identity, NetworkConnection* conn);
  static void HideForConnection(NetworkIdentity* identity, NetworkConnection* conn);
  // A refused message from `conn`: logs the connection's first, counts, disconnects at the
  // limit; `malformed` (bytes that do not read) also raises the error hook.
  static void RefuseMessage(NetworkConnection* conn, const std::string& why, bool malformed = true);
  // The object of a message only its owner may send (a command, an owner's state): null
  // when the sender does not own it, dropped quietly when it did until just now, refused
  // otherwise.
  static NetworkIdentity* AcceptOwnerMessage(NetworkConnection* conn, std::uint32_t netId, std::string_view what);
};

}  // namespace engine
