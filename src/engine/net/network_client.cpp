/*
 * Runs the client end of a connection and applies what the server sends to the world's objects.
 * Connect opens a transport host, while ConnectLocalServer pairs the client with the server of the
 * same world; either way the client's connection is created only when Update calls HandleConnect.
 * Update then passes received or queued bytes to the connection, whose system handlers spawn,
 * change and remove objects in the per-world state that ClientScene shares. Closed connections
 * wait in retired_ until a later Update, because a handler may still be running on one.
 */
#include "engine/net/network_client.h"

#include <algorithm>

#include "engine/core/debug.h"
#include "engine/core/game_object.h"
#include "engine/net/net_state.h"
#include "engine/net/network_behaviour.h"
#include "engine/net/network_scene.h"
#include "engine/net/network_transport.h"

namespace engine {

namespace detail {
// One state per world, so worlds in the same process do not share templates, objects or readiness.
ClientSceneState& SceneState() {
  static WorldLocal<ClientSceneState> state;
  return state.Get();
}
}  // namespace detail

namespace {

using detail::SceneState;

using detail::kMaxEventsPerDrain;
using detail::kReceiveBuffer;
// Connect treats a transport connection id of 0 as a failure, so on the client 0 cannot be
// mistaken for a transport connection.
constexpr int kLocalConnectionId = 0;

// The host's own client as its server sees it: what the server sends waits in the client
// until the client's next drain.
class LocalConnectionToClient final : public NetworkConnection {
 public:
  explicit LocalConnectionToClient(NetworkClient* client) : NetworkConnection(-1, kLocalConnectionId, "localClient"), client_(client) {}
  bool isLocal() const override { return true; }
  bool SendBytes(std::span<const std::uint8_t> bytes, int channelId) override {
    if (!connected_) return false;
    client_->QueueLocal(bytes, channelId);
    return true;
  }
  // Only later sends are stopped; messages already queued stay with the client.
  void Disconnect() override { connected_ = false; }

 private:
  NetworkClient* client_;
};

// The host's own client's link to its server: what it sends is handled inside the call.
class LocalConnectionToServer final : public NetworkConnection {
 public:
  LocalConnectionToServer() : NetworkConnection(-1, kLocalConnectionId, "localServer") {}
  bool isLocal() const override { return true; }
  bool SendBytes(std::span<const std::uint8_t> bytes, int channelId) override {
    if (!connected_) return false;
    NetworkConnection* server = NetworkServer::localConnection();
    if (!server) return false;
    // No transport drain sees this message, so the time of the last one is set here.
    server->lastMessageTime = detail::Now();
    // A refused message still counts as sent: the server deals with the refusal, and the caller
    // gets true.
    if (!server->HandleBytes(bytes, channelId)) NetworkServer::RefuseMessage(server, server->lastError());
    return true;
  }
  void Disconnect() override { connected_ = false; }
};

// Null means either a failed read or an object this client does not have; callers that treat the
// two differently must check the reader.
NetworkIdentity* ReadClientObject(NetworkReader& reader, std::uint32_t& netId) {
  netId = reader.ReadPackedUInt32();
  if (reader.Failed()) return nullptr;
  return ClientScene::FindLocalObject(netId);
}

// The controller id is the index into localPlayers, so it must not be negative. Id 2 on an empty
// list grows it to three entries, with 0 and 1 left empty.
void ApplyOwner(NetworkIdentity* identity, std::int16_t playerControllerId) {
  auto& s = SceneState();
  identity->SetLocalPlayer(playerControllerId);
  const auto index = static_cast<std::size_t>(playerControllerId);
  if (s.localPlayers.size() <= index) s.localPlayers.resize(index + 1);
  s.localPlayers[index] = PlayerController{playerControllerId, identity, identity->gameObject()};
  // The player's slot is filled before these hooks run, so they can already find it in
  // localPlayers.
  identity->OnStartAuthority();
  identity->OnStartLocalPlayer();
}

// A spawn or a scene spawn; `fromScene` names the object by its sceneId.
void OnSpawn(NetworkMessage& msg, bool fromScene) {
  // There are three outcomes: the host's client adopts the server's object, an object already
  // known takes the new state, or a new one comes from the scene, a spawn handler or a template.
  // Only the first and the last go on to the pending owner at the end.
  auto& s = SceneState();
  NetworkReader& reader = *msg.reader;
  const std::uint32_t netId = reader.ReadPackedUInt32();
  const std::uint32_t id = reader.ReadUInt32();
  const Vector3 position = reader.ReadVector3();
  const Quaternion rotation = reader.ReadQuaternion();
  // The whole header is read before anything is looked up, so a message cut short creates nothing.
  if (reader.Failed()) return;
  // Zero stands for an object that has no network id yet, as the scene search below relies on.
  if (netId == 0) {
    reader.Fail("a spawn with netId 0");
    return;
  }

  NetworkIdentity* identity = ClientScene::FindLocalObject(netId);
  if (!identity && msg.conn->isLocal()) {
    // The host's client shares the server's objects.
    identity = NetworkServer::FindLocalObject(netId);
    if (!identity) return;  // destroyed on the server since
    // The state in the message is not read: this is the server's own object, and its fields are
    // already current.
    s.objects[netId] = identity;
    identity->SetConnectionToServer(msg.conn);
    identity->OnSetLocalVisibility(true);
    identity->OnStartClient();
  } else if (identity) {
    // A repeated spawn refreshes the fields only. The position and rotation it carries are not
    // applied, and OnStartClient does not run again.
    if (!msg.conn->isLocal()) identity->DeserializeState(reader, true);
    return;
  } else {
    GameObject* object = nullptr;
    if (fromScene) {
      World& world = World::Current();
      std::vector<GameObject*> roots;
      std::vector<NetworkIdentity*> found;
      // Every loaded scene is searched, inactive objects included, because a pure client's scene
      // objects are made dormant until they are spawned. Requiring netId 0 passes over objects
      // already spawned, so when two share a sceneId the second spawn takes the other one.
      for (int i = 0; i < world.sceneCount() && !object; ++i) {
        world.GetSceneAt(i).GetRootGameObjects(roots);
        for (auto* root : roots) {
          root->GetComponentsInChildren(found, true);
          auto it = std::find_if(found.begin(), found.end(),
                                 [&](NetworkIdentity* c) { return c->sceneId() == id && c->netId() == 0; });
          if (it != found.end()) {
            object = (*it)->gameObject();
            break;
          }
        }
      }
      if (!object) {
        reader.Fail("no scene object with sceneId " + std::to_string(id));
        return;
      }
      object->transform()->SetPositionAndRotation(position, rotation);
      object->SetActive(true);
    } else if (auto h = s.spawnHandlers.find(id); h != s.spawnHandlers.end()) {
      // A spawn handler takes precedence over a template registered under the same id. With no
      // spawn delegate the result is null, which ends in the error logged below.
      object = h->second.spawn ? h->second.spawn(position, id) : nullptr;
    } else if (auto p = s.prefabs.find(id); p != s.prefabs.end() && p->second) {
      object = Object::Instantiate(p->second.Get(), position, rotation);
    } else {
      reader.Fail("no template registered for asset id " + std::to_string(id));
      return;
    }
    identity = object ? object->GetComponent<NetworkIdentity>() : nullptr;
    if (!identity) {
      Debug::LogError("ClientScene: the object spawned for asset id " + std::to_string(id) +
                      " has no NetworkIdentity");
      return;
    }
    identity->SetAssetId(fromScene ? 0 : id);
    identity->SetNetId(netId);
    identity->SetConnectionToServer(msg.conn);
    // Listed, with netId and connection set, before the state is read and OnStartClient runs, so a
    // component's code can already look the object up by netId.
    s.objects[netId] = identity;
    identity->DeserializeState(reader, true);
    identity->OnStartClient();
  }
  if (auto pending = s.pendingOwners.find(netId); pending != s.pendingOwners.end()) {
    // The id is copied and the entry erased before ApplyOwner runs the hooks, because erasing ends
    // the iterator and the hooks may change the map.
    const std::int16_t playerControllerId = pending->second;
    s.pendingOwners.erase(pending);
    ApplyOwner(identity, playerControllerId);
  }
}

void RemoveClientObject(std::uint32_t netId, NetworkIdentity* identity, bool local) {
  auto& s = SceneState();
  s.objects.erase(netId);
  // A matching slot is emptied and not erased, since erasing would shift later players away from
  // the index that equals their controller id.
  for (auto& player : s.localPlayers)
    if (player.unetView.Get() == identity) player = PlayerController{};
  if (local) {
    // The server's object itself: only the client's view of it goes.
    identity->OnSetLocalVisibility(false);
    return;
  }
  identity->OnNetworkDestroy();
  // Looked up before Reset touches the identity, because the asset id is the key.
  auto handler = s.spawnHandlers.find(identity->assetId());
  // Scene objects are switched off and kept, so a later scene spawn can switch them on again.
  if (identity->sceneId() != 0) {
    identity->Reset();
    identity->gameObject()->SetActive(false);
  } else if (handler != s.spawnHandlers.end() && handler->second.unspawn) {
    // Reset comes first so that the delegate, which may keep the object for reuse, receives it
    // already cleared of its network state.
    identity->Reset();
    handler->second.unspawn(identity->gameObject());
  } else {
    // Gone at the frame's end; the connection it came over may go before then.
    identity->SetConnectionToServer(nullptr);
    Object::Destroy(identity->gameObject());
  }
}

void OnDestroyOrHide(NetworkMessage& msg) {
  std::uint32_t netId = 0;
  NetworkIdentity* identity = ReadClientObject(*msg.reader, netId);
  // Dropped even when the object never arrived; otherwise a later spawn with the same netId would
  // be given an owner from before.
  SceneState().pendingOwners.erase(netId);
  if (identity) RemoveClientObject(netId, identity, msg.conn->isLocal());
}

void OnOwner(NetworkMessage& msg) {
  std::uint32_t netId = 0;
  NetworkIdentity* identity = ReadClientObject(*msg.reader, netId);
  const std::int16_t playerControllerId = msg.reader->ReadInt16();
  if (msg.reader->Failed()) return;
  // The bound also limits how far ApplyOwner can grow localPlayers: an id of 32767 would otherwise
  // make 32768 entries.
  if (playerControllerId < 0 || playerControllerId >= 32) {
    msg.reader->Fail("player controller id " + std::to_string(playerControllerId) + " out of range");
    return;
  }
  // For an object not spawned yet the id waits in pendingOwners until OnSpawn takes it; a second
  // owner message for the same netId replaces the first.
  if (identity) ApplyOwner(identity, playerControllerId);
  else SceneState().pendingOwners[netId] = playerControllerId;
}

void OnClientAuthority(NetworkMessage& msg) {
  std::uint32_t netId = 0;
  NetworkIdentity* identity = ReadClientObject(*msg.reader, netId);
  const bool authority = msg.reader->ReadBoolean();
  // Unlike an owner message, a change of authority for an unknown object is dropped and not kept
  // for its spawn.
  if (msg.reader->Failed() || !identity) return;
  identity->ForceAuthority(authority);
}

void OnUpdateVars(NetworkMessage& msg) {
  std::uint32_t netId = 0;
  NetworkIdentity* identity = ReadClientObject(*msg.reader, netId);
  // A host's client shares the server's state; an update that overtook its spawn on
  // another channel is of no use either.
  if (!identity || msg.conn->isLocal()) return;
  identity->DeserializeState(*msg.reader, false);
}

void OnRpc(NetworkMessage& msg) {
  NetworkReader& reader = *msg.reader;
  std::uint32_t netId = 0;
  NetworkIdentity* identity = ReadClientObject(reader, netId);
  const std::uint32_t index = reader.ReadPackedUInt32();
  const std::int32_t hash = reader.ReadInt32();
  // A call for an object this client does not have is ignored without an error, while a component
  // index or hash that does not fit a known object refuses the message.
  if (reader.Failed() || !identity) return;
  const auto& behaviours = identity->NetworkBehaviours();
  if (index >= behaviours.size()) {
    reader.Fail("remote call for component " + std::to_string(index) + " of netId " + std::to_string(netId));
    return;
  }
  if (!behaviours[index]->InvokeRpc(hash, reader)) {
    reader.Fail("unknown remote call " + std::to_string(hash) + " on netId " + std::to_string(netId));
  }
}

// The connection itself stays open, and clearing the flag lets ClientScene::Ready be called again.
void OnNotReadyMessage(NetworkMessage&) {
  auto& s = SceneState();
  s.ready = false;
  s.readyConnection = nullptr;
}

}  // namespace

// ---- NetworkClient -------------------------------------------------------------------------

NetworkClient::NetworkClient() { SceneState().clients.push_back(this); }

NetworkClient::~NetworkClient() {
  // Without a current world there is no per-world state to leave. Otherwise Shutdown must come
  // first: it moves the connection to retired_, where ForgetReadyConnection looks for it.
  if (World::CurrentOrNull()) {
    Shutdown();
    ForgetReadyConnection();
    auto& clients = SceneState().clients;
    clients.erase(std::remove(clients.begin(), clients.end(), this), clients.end());
  }
}

// A client still waiting for its server counts as active, so SendCommand can pass this test and
// then stop for lack of a ready connection.
bool NetworkClient::active() {
  for (auto* client : SceneState().clients)
    if (client->connection_ || client->connecting_) return true;
  return false;
}

void NetworkClient::Connect(const std::string& address, int port) {
  // Any earlier connection, host and drain callback are let go first, so a client can be connected
  // again without a separate Shutdown.
  Shutdown();
  if (!NetworkTransport::IsStarted()) NetworkTransport::Init();
  // Port 0 asks the transport to pick a free port, since nobody connects to a client.
  hostId_ = NetworkTransport::AddHost(topology_, 0);
  if (hostId_ < 0) {
    Debug::LogError("NetworkClient: no transport host for the connection to " + address);
    return;
  }
  NetworkError error = NetworkError::Ok;
  serverConnectionId_ = NetworkTransport::Connect(hostId_, address, port, error);
  if (serverConnectionId_ == 0 || error != NetworkError::Ok) {
    Debug::LogError("NetworkClient: cannot connect to " + address + ":" + std::to_string(port));
    // The host is given back and its id reset, so Update and Shutdown do not take the failed
    // attempt for an open one.
    NetworkTransport::RemoveHost(hostId_);
    hostId_ = -1;
    return;
  }
  buffer_.resize(kReceiveBuffer);
  connecting_ = true;
  drainToken_ = World::Current().AddPhaseCallback(FramePhase::NetworkDrain, [this] { Update(); });
  // A pure client's scene objects wait for their spawn.
  NetworkScene::Watch();
  // With an active server in this world the scene objects are the server's, and hiding them here
  // would take them from it.
  if (!NetworkServer::active()) NetworkScene::MakeSceneObjectsDormant();
}

void NetworkClient::ConnectLocalServer() {
  Shutdown();
  if (!NetworkServer::active()) {
    Debug::LogError("NetworkClient: ConnectLocalServer needs an active server in this world");
    return;
  }
  local_ = true;
  connecting_ = true;
  drainToken_ = World::Current().AddPhaseCallback(FramePhase::NetworkDrain, [this] { Update(); });
  // The server gets its end now, while the client's end is made at its next Update. Anything the
  // server sends in between waits in localQueue_, which Update handles only after HandleConnect.
  NetworkServer::SetLocalConnection(std::make_unique<LocalConnectionToClient>(this));
}

void NetworkClient::HandleConnect(int connectionId) {
  connecting_ = false;
  if (local_) connection_ = std::make_unique<LocalConnectionToServer>();
  else connection_ = std::make_unique<NetworkConnection>(hostId_, connectionId, NetworkTransport::RemoteAddress(hostId_, connectionId));
  // Counting starts at the connect, so a connection that has received nothing yet does not look
  // long silent.
  connection_->lastMessageTime = detail::Now();
  RegisterSystemHandlers();
  // Handlers registered before the connect, or during an earlier connection, are applied to each
  // new one. They are in place before onConnect, so a reply to something the hook sends finds its
  // handler.
  for (auto& [type, handler] : pendingHandlers_) connection_->RegisterHandler(type, handler);
  if (hooks_.onConnect) hooks_.onConnect(connection_.get());
}

void NetworkClient::HandleDisconnect() {
  connecting_ = false;
  // An attempt that was refused never had a connection, so it ends here without the onDisconnect
  // hook.
  if (!connection_) return;
  connection_->MarkDisconnected();
  auto& s = SceneState();
  if (s.readyConnection == connection_.get()) {
    s.readyConnection = nullptr;
    s.ready = false;
  }
  // Taken out of the client before the hook runs, so a hook that calls Connect or Shutdown does
  // not close the same connection a second time.
  auto conn = std::move(connection_);
  if (hooks_.onDisconnect) hooks_.onDisconnect(conn.get());
  retired_.push_back(std::move(conn));
}

// Registers on the connection directly, because NetworkClient::RegisterHandler refuses the layer's
// reserved types.
void NetworkClient::RegisterSystemHandlers() {
  NetworkConnection& c = *connection_;
  c.RegisterHandler(MsgType::ObjectSpawn, [](NetworkMessage& m) { OnSpawn(m, false); });
  c.RegisterHandler(MsgType::ObjectSpawnScene, [](NetworkMessage& m) { OnSpawn(m, true); });
  c.RegisterHandler(MsgType::ObjectDestroy, OnDestroyOrHide);
  c.RegisterHandler(MsgType::ObjectHide, OnDestroyOrHide);
  c.RegisterHandler(MsgType::Owner, OnOwner);
  c.RegisterHandler(MsgType::ClientAuthority, OnClientAuthority);
  c.RegisterHandler(MsgType::UpdateVars, OnUpdateVars);
  c.RegisterHandler(MsgType::Rpc, OnRpc);
  c.RegisterHandler(MsgType::NotReady, OnNotReadyMessage);
}

// Unlike Shutdown, this runs the onDisconnect hook and leaves the transport host and the drain
// callback in place.
void NetworkClient::Disconnect() {
  if (connection_) connection_->Disconnect();
  if (local_) NetworkServer::RemoveLocalConnection();
  HandleDisconnect();
}

// The scene's ready connection, when it is one this client let go, goes with it: nothing may
// send through it once it is freed, and the next client makes its own connection ready.
void NetworkClient::ForgetReadyConnection() {
  auto& s = SceneState();
  if (!s.readyConnection) return;
  // Only connections this client has retired are compared, so a ready connection that belongs to
  // another client is left alone.
  for (const auto& gone : retired_) {
    if (gone.get() != s.readyConnection) continue;
    s.readyConnection = nullptr;
    s.ready = false;
    return;
  }
}

void NetworkClient::Shutdown() {
  if (connection_ || connecting_) {
    if (connection_) connection_->Disconnect();
    else if (!local_ && hostId_ >= 0) {
      NetworkError error = NetworkError::Ok;
      NetworkTransport::Disconnect(hostId_, serverConnectionId_, error);
    }
    if (local_ && NetworkServer::active()) NetworkServer::RemoveLocalConnection();
    // This adds a null entry when the client was still connecting. ForgetReadyConnection passes
    // over it, because the pointer it compares with is not null there.
    retired_.push_back(std::move(connection_));
  }
  // Every field goes back to its idle value, so a second Shutdown finds nothing to do; Connect and
  // the destructor rely on that and call it without asking.
  connecting_ = false;
  if (hostId_ >= 0) NetworkTransport::RemoveHost(hostId_);
  hostId_ = -1;
  if (drainToken_) World::Current().RemovePhaseCallback(drainToken_);
  drainToken_ = 0;
  local_ = false;
  localQueue_.clear();
}

bool NetworkClient::isConnected() const { return connection_ && connection_->isConnected(); }

void NetworkClient::RegisterHandler(std::int16_t msgType, NetworkMessageDelegate handler) {
  if (msgType <= MsgType::Highest) {
    Debug::LogError("RegisterHandler: message type " + std::to_string(msgType) + " is reserved by the layer");
    return;
  }
  pendingHandlers_[msgType] = handler;
  if (connection_) connection_->RegisterHandler(msgType, std::move(handler));
}

void NetworkClient::UnregisterHandler(std::int16_t msgType) {
  pendingHandlers_.erase(msgType);
  if (connection_) connection_->UnregisterHandler(msgType);
}

bool NetworkClient::Send(std::int16_t msgType, const MessageBase& message, int channelId) {
  if (!connection_) {
    Debug::LogError("NetworkClient Send when not connected to a server");
    return false;
  }
  return connection_->Send(msgType, message, channelId);
}

void NetworkClient::QueueLocal(std::span<const std::uint8_t> bytes, int channelId) {
  // The bytes are copied, since the sender may reuse its buffer long before the next Update reads
  // them.
  localQueue_.emplace_back(std::vector<std::uint8_t>(bytes.begin(), bytes.end()), channelId);
}

void NetworkClient::Update() {
  // Must come before the clear, which frees the connections: the scene's ready connection could
  // otherwise point to a freed one.
  ForgetReadyConnection();
  retired_.clear();
  if (local_) {
    if (connecting_) HandleConnect(kLocalConnectionId);
    // The queue is moved out because a handler can make the server send again, which appends to
    // localQueue_ during the loop. Such messages wait for the next Update.
    auto queue = std::move(localQueue_);
    // A container that was moved from has unspecified contents; this makes it surely empty.
    localQueue_.clear();
    for (auto& [bytes, channel] : queue) {
      // A handler may have disconnected the client, in which case the rest of the queue is
      // dropped.
      if (!connection_) break;
      if (!connection_->HandleBytes(bytes, channel)) {
        Debug::LogError("NetworkClient: refused a message from the server: " + connection_->lastError());
      }
    }
    return;
  }
  if (hostId_ < 0) return;
  const double now = detail::Now();
  for (int i = 0; i < kMaxEventsPerDrain; ++i) {
    const ReceivedEvent event = NetworkTransport::Receive(hostId_, buffer_);
    if (event.type == NetworkEventType::Nothing) break;
    if (event.type == NetworkEventType::Connect) {
      HandleConnect(event.connectionId);
    } else if (event.type == NetworkEventType::Disconnect) {
      HandleDisconnect();
    } else if (event.type == NetworkEventType::Data && connection_) {
      connection_->lastMessageTime = now;
      // Data that arrived with a transport error is reported but not parsed, and the drain goes on
      // with the next event.
      if (event.error != NetworkError::Ok) {
        if (hooks_.onError) hooks_.onError(connection_.get(), static_cast<int>(event.error));
        continue;
      }
      const std::span<const std::uint8_t> packet(buffer_.data(), static_cast<std::size_t>(event.receivedSize));
      // A refused message is logged and reported to the hook, but the connection stays open.
      if (!connection_->HandleBytes(packet, event.channelId)) {
        Debug::LogError("NetworkClient: refused a message from the server: " + connection_->lastError());
        if (hooks_.onError) hooks_.onError(connection_.get(), static_cast<int>(NetworkError::BadMessage));
      }
    }
    // A handler may have called Shutdown, which removes the host and sets its id to -1; the next
    // Receive would then ask for a host that is gone.
    if (hostId_ < 0) return;
  }
}

// ---- ClientScene ---------------------------------------------------------------------------

void ClientScene::RegisterPrefab(GameObject* prefab) {
  auto* identity = prefab ? prefab->GetComponent<NetworkIdentity>() : nullptr;
  if (!identity) {
    Debug::LogError("RegisterPrefab: the template has no NetworkIdentity");
    return;
  }
  // A template without an id gets the hash of its name, so both ends agree when they register it
  // under the same name. Two such templates with equal names share an id, and the later one
  // replaces the earlier.
  if (identity->assetId() == 0) identity->SetAssetId(static_cast<std::uint32_t>(StringHash(prefab->name())));
  SceneState().prefabs[identity->assetId()] = prefab;
}

void ClientScene::RegisterSpawnHandler(std::uint32_t assetId, SpawnDelegate spawn, UnSpawnDelegate unspawn) {
  // Replaces any earlier pair for the id. With an empty unspawn delegate, RemoveClientObject
  // destroys the object itself.
  SceneState().spawnHandlers[assetId] = {std::move(spawn), std::move(unspawn)};
}

void ClientScene::UnregisterSpawnHandler(std::uint32_t assetId) { SceneState().spawnHandlers.erase(assetId); }

GameObject* ClientScene::GetPrefab(std::uint32_t assetId) {
  auto& prefabs = SceneState().prefabs;
  auto it = prefabs.find(assetId);
  return it == prefabs.end() ? nullptr : it->second.Get();
}

bool ClientScene::Ready(NetworkConnection* conn) {
  auto& s = SceneState();
  // Readiness belongs to the world and not to one client. It lasts until a NotReady message, the
  // loss of that connection or Reset.
  if (s.ready) {
    Debug::LogError("A connection has already been set as ready. There can only be one.");
    return false;
  }
  if (!conn) return false;
  // Set before sending, because on a host the server handles the Ready message inside Send, and
  // code that runs there can already see the state.
  s.ready = true;
  s.readyConnection = conn;
  return conn->Send(MsgType::Ready, EmptyMessage{}, 0);
}

NetworkConnection* ClientScene::readyConnection() { return SceneState().readyConnection; }
bool ClientScene::ready() { return SceneState().ready; }

namespace {
class AddPlayerMessage final : public MessageBase {
 public:
  AddPlayerMessage(std::int16_t id, const MessageBase* extra) : id_(id), extra_(extra) {}
  void Serialize(NetworkWriter& w) const override {
    w.Write(id_);
    NetworkWriter extra;
    if (extra_) extra_->Serialize(extra);
    // The size is written even without extra data, so the message has the same layout in both
    // cases.
    w.WriteBytesAndSize(extra.AsSpan());
  }

 private:
  std::int16_t id_;
  // Not owned. It has to live only as long as the Send call in AddPlayer, which serializes the
  // message there.
  const MessageBase* extra_;
};
}  // namespace

bool ClientScene::AddPlayer(NetworkConnection* conn, std::int16_t playerControllerId, const MessageBase* extra) {
  // A null connection means the ready one, so most callers need not keep it.
  if (!conn) conn = readyConnection();
  if (!conn) {
    Debug::LogError("AddPlayer: no ready connection");
    return false;
  }
  if (playerControllerId < 0 || playerControllerId >= 32) {
    Debug::LogError("ClientScene::AddPlayer: playerControllerId of " + std::to_string(playerControllerId) +
                    " is out of range");
    return false;
  }
  return conn->Send(MsgType::AddPlayer, AddPlayerMessage(playerControllerId, extra), 0);
}

const std::vector<PlayerController>& ClientScene::localPlayers() { return SceneState().localPlayers; }

NetworkIdentity* ClientScene::FindLocalObject(std::uint32_t netId) {
  auto& objects = SceneState().objects;
  auto it = objects.find(netId);
  // Null also when the entry remains but its object has been destroyed.
  return it == objects.end() ? nullptr : it->second.Get();
}

const std::map<std::uint32_t, Ref<NetworkIdentity>>& ClientScene::objects() { return SceneState().objects; }

void ClientScene::DestroyAllClientObjects() {
  auto& s = SceneState();
  // Iterates over a copy, because RemoveClientObject erases from the original and the hooks it
  // runs may change it too.
  const auto objects = s.objects;
  for (auto& [netId, ref] : objects) {
    NetworkIdentity* identity = ref.Get();
    if (!identity) continue;
    // A host's client shares the server's objects: the server decides about them.
    const bool shared = NetworkServer::FindLocalObject(netId) == identity;
    RemoveClientObject(netId, identity, shared);
  }
  // Also removes entries the loop skipped because their objects were already gone.
  s.objects.clear();
  s.localPlayers.clear();
  s.pendingOwners.clear();
}

// Spawned objects, templates and spawn handlers are kept; DestroyAllClientObjects is what removes
// the objects.
void ClientScene::Reset() {
  auto& s = SceneState();
  s.ready = false;
  s.readyConnection = nullptr;
  s.localPlayers.clear();
  s.pendingOwners.clear();
}

}  // namespace engine
