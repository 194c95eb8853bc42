/*
 * Accepts client connections for the current world, runs their messages and mirrors spawned
 * objects to them, with all state in one ServerState per world. Listen or ListenLocalOnly goes
 * through Start, which hooks Update and FlushState into the frame: Update drains transport events
 * into the Handle functions, and FlushState sends changed object state to observers. With
 * admission required, a new connection sits in the unadmitted list, its early requests stored,
 * until Admit replays them. Connections end in two steps, because a dropped one is only queued in
 * closing, then closed at the end of Update and freed at the start of a later one.
 */
#include "engine/net/network_server.h"

#include <algorithm>

#include "engine/core/debug.h"
#include "engine/core/game_object.h"
#include "engine/core/time.h"
#include "engine/net/net_state.h"
#include "engine/net/network_behaviour.h"
#include "engine/net/network_fan_out.h"
#include "engine/net/network_scene.h"
#include "engine/net/network_transport.h"

namespace engine {

namespace detail {

ServerState& Server() {
  // One static holder serves every world, and Get picks the state of the current one. A reference
  // taken from here therefore belongs to the world that was current at that moment.
  static WorldLocal<ServerState> state;
  return state.Get();
}

// Connect times, admission limits, the refusal window and the recent-ownership check all read this
// real-time clock, so values stored by one function can be compared in another.
double Now() { return World::Current().realtimeSinceStartup(); }

}  // namespace detail

namespace {

using detail::Server;

using detail::kMaxEventsPerDrain;
using detail::kReceiveBuffer;

// The list keeps arrival order and the map owns the object. The id must not be in the map already:
// the assignment would destroy the old connection while the list still pointed at it, which is why
// HandleConnect asks Find first.
void Place(NetworkConnection* conn, std::unique_ptr<NetworkConnection> owned) {
  auto& s = Server();
  s.connections.push_back(conn);
  s.owned[conn->connectionId] = std::move(owned);
}

NetworkConnection* Find(int connectionId) {
  auto& s = Server();
  auto it = s.owned.find(connectionId);
  return it == s.owned.end() ? nullptr : it->second.get();
}

NetworkIdentity* IdentityOf(GameObject* object, const char* what) {
  if (!object) {
    Debug::LogError(std::string(what) + ": no object");
    return nullptr;
  }
  auto* identity = object->GetComponent<NetworkIdentity>();
  if (!identity) Debug::LogError(std::string(what) + ": " + object->name() + " has no NetworkIdentity");
  return identity;
}

// Everything of the server that points at a connection, before it goes away.
void ForgetConnection(NetworkConnection* conn) {
  auto& s = Server();
  for (auto& [netId, ref] : s.objects) {
    NetworkIdentity* identity = ref.Get();
    if (!identity) continue;
    identity->RemoveObserver(conn);
    // The owner's departure does not despawn the object. It stays in the table and authority
    // returns to the server.
    if (identity->clientAuthorityOwner() == conn) {
      identity->SetClientAuthorityOwner(nullptr);
      identity->ForceAuthority(true);
    }
    if (identity->connectionToClient() == conn) identity->SetConnectionToClient(nullptr, -1);
  }
}

// The connection no longer counts among those that presented nothing yet.
void LeaveTokenless(NetworkConnection* conn) {
  // The flag makes this safe to call repeatedly: a drop, a pending token, an admission and a close
  // may all come here for one connection, but the counters go down once.
  if (!conn->countedTokenless) return;
  auto& s = Server();
  conn->countedTokenless = false;
  --s.tokenless;
  // The entry goes when its count reaches zero, so the map holds only addresses with a tokenless
  // connection. An empty address was never entered and is simply not found.
  if (auto it = s.tokenlessByAddress.find(conn->address); it != s.tokenlessByAddress.end() && --it->second <= 0) {
    s.tokenlessByAddress.erase(it);
  }
}

// Ends both the tokenless count and the place in the waiting list. AdmissionPending uses only the
// first half, because a connection whose token is being checked still has to obey the admission
// timeout.
void LeaveUnadmitted(NetworkConnection* conn) {
  LeaveTokenless(conn);
  std::erase(Server().unadmitted, conn);
}

// The one path by which a single connection leaves the server, whether the transport reported the
// disconnect, the server dropped it or the host's local client was removed.
void CloseConnection(NetworkConnection* conn) {
  auto& s = Server();
  conn->MarkDisconnected();
  // The hook runs before the references are cleared, so it can still find the connection's players
  // and owned objects, for example to call DestroyPlayersForConnection.
  if (s.hooks.onDisconnect) s.hooks.onDisconnect(conn);
  ForgetConnection(conn);
  LeaveUnadmitted(conn);
  if (s.local == conn) s.local = nullptr;
  auto it = s.owned.find(conn->connectionId);
  // The pointer is compared as well as the id, so that only the entry that really holds this
  // connection is removed.
  if (it != s.owned.end() && it->second.get() == conn) {
    std::erase(s.connections, conn);
    // Ownership moves to retired instead of ending here, since callers further up the stack may
    // still use the pointer. Update frees it at the start of a later drain.
    s.retired.push_back(std::move(it->second));
    s.owned.erase(it);
  }
}

void DropConnection(NetworkConnection* conn, const std::string& why) {
  auto& s = Server();
  // A second drop of the same connection stops here, so its id enters closing once.
  if (!conn->isConnected()) return;
  Debug::LogWarning("NetworkServer: connection " + std::to_string(conn->connectionId) + " (" + conn->address +
                    ") dropped: " + why);
  // Its place is free at once: its close comes back later.
  LeaveTokenless(conn);
  // Only the link is cut here. The connection stays in unadmitted and in the maps until Update
  // works through closing, which lets callers drop connections while they loop over those lists.
  conn->Disconnect();
  s.closing.push_back(conn->connectionId);
}

bool AtAddressShare(const std::string& address) {
  auto& s = Server();
  if (s.config.maxUnadmittedPerAddress <= 0 || address.empty()) return false;
  // Approved connections whose connect event has not been handled yet count too. With a share of
  // 3, two tokenless connections and one approved make 3, so a fourth is over, even when several
  // arrive before the next drain.
  int held = 0;
  if (auto it = s.tokenlessByAddress.find(address); it != s.tokenlessByAddress.end()) held += it->second;
  if (auto it = s.approvedByAddress.find(address); it != s.approvedByAddress.end()) held += it->second;
  return held >= s.config.maxUnadmittedPerAddress;
}

// At its address's share: true when a newcomer from there has to be refused. With a grace
// the address's oldest connection that has held its place without a token for longer goes
// instead (never one whose token is being checked: those are not tokenless).
bool OverAddressShare(const std::string& address) {
  auto& s = Server();
  if (!AtAddressShare(address)) return false;
  if (!(s.config.tokenlessGraceSeconds > 0)) return true;
  const double now = detail::Now();
  // New connections are appended, so the list runs from oldest to youngest. The first match is the
  // address's oldest, and if that one is within the grace all later ones are too, which is why the
  // loop may break.
  for (NetworkConnection* conn : s.unadmitted) {
    if (!conn->countedTokenless || !conn->isConnected() || conn->address != address) continue;
    if (now - conn->connectedAt < s.config.tokenlessGraceSeconds) break;  // the oldest is too young
    DropConnection(conn, "the oldest of its address's connections without a token, for a newcomer");
    // The drop has already lowered the count, so the share is measured again. With a share of 2
    // and 2 held, one drop leaves 1 and the newcomer fits; with 3 held it leaves 2 and the
    // newcomer is still refused.
    return AtAddressShare(address);
  }
  return true;
}

// The transport's question before it lets a connection in.
std::string FilterConnect(const std::string& address) {
  auto& s = Server();
  // An empty answer lets the connection in, and any other text is the reason for the refusal.
  if (!s.active || !s.config.requireAdmission) return {};
  // The transport logs the refusal with its reason.
  if (OverAddressShare(address)) return kTooManyFromAddress;
  // Reserves a place from the approval until HandleConnect turns it into a tokenless one. Without
  // it, several connects approved in a row would all see the same free place.
  if (!address.empty()) ++s.approvedByAddress[address];
  return {};
}

// Room for one more connection that presented nothing yet, from `address`: false when its
// address holds its share already; when the total is reached the oldest of them goes (never
// one whose token is being checked).
bool MakeRoomForTokenless(const std::string& address) {
  auto& s = Server();
  if (OverAddressShare(address)) return false;
  // With a maximum of 100 and 100 tokenless connections, the oldest is dropped and the count falls
  // to 99 before the newcomer is added, so the total stays at 100.
  if (s.config.maxUnadmitted > 0 && s.tokenless >= s.config.maxUnadmitted) {
    for (NetworkConnection* conn : s.unadmitted) {
      if (!conn->countedTokenless) continue;
      DropConnection(conn, "the oldest of too many connections without a token");
      break;
    }
  }
  return true;
}

void HandleConnect(int connectionId) {
  auto& s = Server();
  // An id that is already open is ignored, which keeps Place from overwriting a live connection.
  if (Find(connectionId)) return;
  const std::string address = NetworkTransport::RemoteAddress(s.hostId, connectionId);
  // The reserved place is given back before the share is checked, or the newcomer would count
  // against itself. With a share of 1, its own approval would make the address look full.
  if (auto it = s.approvedByAddress.find(address); it != s.approvedByAddress.end() && --it->second <= 0) {
    s.approvedByAddress.erase(it);
  }
  // Decided before the newcomer enters any list, so it can never be picked as the oldest
  // connection to drop.
  const bool roomForIt = !s.config.requireAdmission || MakeRoomForTokenless(address);
  auto conn = std::make_unique<NetworkConnection>(s.hostId, connectionId, address);
  NetworkConnection* raw = conn.get();
  raw->SetHandlers(&s.handlers);
  raw->lastMessageTime = raw->connectedAt = detail::Now();
  Place(raw, std::move(conn));
  if (s.config.requireAdmission) {
    raw->isAdmitted = false;
    // The gate points at the server's own set, so types added later through AllowBeforeAdmission
    // also apply to connections that are already waiting.
    raw->SetAdmissionGate(&s.allowedBeforeAdmission);
    s.unadmitted.push_back(raw);
    if (!roomForIt) {
      // Known to the server until its disconnect comes back, but never handed to the hooks.
      DropConnection(raw, "too many connections not admitted yet from its address");
      return;
    }
    // Set together with the two counters below. LeaveTokenless relies on this flag to know that
    // there is something to take back.
    raw->countedTokenless = true;
    ++s.tokenless;
    if (!address.empty()) ++s.tokenlessByAddress[address];
  }
  if (s.hooks.onConnect) s.hooks.onConnect(raw);
}

void DropUnadmittedInTime(double now) {
  auto& s = Server();
  if (!s.config.requireAdmission) return;
  // With a tokenless timeout of 3 and an admission timeout of 10, a silent connection goes after 3
  // seconds and one with a pending token after 10, both measured from the connect. A tokenless
  // timeout of 0 gives both 10.
  const double tokenless =
      s.config.tokenlessTimeoutSeconds > 0 ? s.config.tokenlessTimeoutSeconds : s.config.admissionTimeoutSeconds;
  // A drop changes no list here: its close comes after the drain.
  for (NetworkConnection* conn : s.unadmitted) {
    if (!conn->isConnected()) continue;
    const double limit = conn->admissionPending ? s.config.admissionTimeoutSeconds : tokenless;
    if (now - conn->connectedAt > limit) DropConnection(conn, "not admitted in time");
  }
}

void HandleDisconnect(int connectionId) {
  // An id that is no longer known is ignored, so a transport disconnect and an entry in closing
  // for the same connection do not close it twice.
  if (NetworkConnection* conn = Find(connectionId)) CloseConnection(conn);
}

void HandleData(const ReceivedEvent& event, double now) {
  auto& s = Server();
  NetworkConnection* conn = Find(event.connectionId);
  // Packets still queued from a connection that was dropped earlier in the same drain are
  // discarded here.
  if (!conn || !conn->isConnected()) return;
  conn->lastMessageTime = now;
  // The buffer does not hold the whole packet, so nothing of it is parsed and the entire packet
  // counts as one refusal.
  if (event.error == NetworkError::MessageTooLong) {
    NetworkServer::RefuseMessage(conn, "a packet of " + std::to_string(event.receivedSize) +
                                           " bytes is longer than the receive buffer");
    return;
  }
  // A view into the shared receive buffer, good only until the next Receive. Whatever has to
  // outlive the handler must be copied.
  const std::span<const std::uint8_t> packet(s.buffer.data(), static_cast<std::size_t>(event.receivedSize));
  if (!conn->HandleBytes(packet, event.channelId)) NetworkServer::RefuseMessage(conn, conn->lastError());
}

void OnReady(NetworkMessage& msg) {
  // Returning here also holds back the onReady hook, which Admit runs later. SetClientReady alone
  // would only store the request.
  if (!msg.conn->isAdmitted) {
    msg.conn->readyBeforeAdmission = true;
    return;
  }
  NetworkServer::SetClientReady(msg.conn);
  if (Server().hooks.onReady) Server().hooks.onReady(msg.conn);
}

void OnNotReady(NetworkMessage& msg) {
  // Withdraws a Ready sent before admission, so Admit will not replay it.
  msg.conn->readyBeforeAdmission = false;
  NetworkServer::SetClientNotReady(msg.conn);
}

// AddPlayer messages an unadmitted connection may have waiting.
constexpr std::size_t kMaxAddPlayersBeforeAdmission = 4;

// Valid ids run from 0 to 31; OnAddPlayer fails the message for 32 or a negative id.
constexpr std::int16_t kMaxPlayersPerConnection = 32;

// Shared by OnAddPlayer and by the replay in Admit. It creates no player itself: the onAddPlayer
// hook decides, and without a hook the request has no effect.
void AddPlayer(NetworkConnection* conn, std::int16_t playerControllerId, std::span<const std::uint8_t> extra) {
  PlayerController existing;
  if (conn->GetPlayerController(playerControllerId, existing)) {
    Debug::LogWarning("NetworkServer: connection " + std::to_string(conn->connectionId) + " already has player " +
                      std::to_string(playerControllerId));
    return;
  }
  NetworkReader extraReader(extra);
  if (Server().hooks.onAddPlayer) Server().hooks.onAddPlayer(conn, playerControllerId, &extraReader);
}

void OnAddPlayer(NetworkMessage& msg) {
  NetworkReader& reader = *msg.reader;
  const std::int16_t playerControllerId = reader.ReadInt16();
  const auto extra = reader.ReadBytesAndSize();
  // Checked before the values are used, since after a failed read neither the id nor the extra
  // bytes mean anything.
  if (reader.Failed()) return;
  if (playerControllerId < 0 || playerControllerId >= kMaxPlayersPerConnection) {
    reader.Fail("player controller id " + std::to_string(playerControllerId) + " out of range");
    return;
  }
  if (!msg.conn->isAdmitted) {
    auto& waiting = msg.conn->addPlayersBeforeAdmission;
    // Requests beyond the fourth are ignored without an error, which bounds what an unadmitted
    // connection can make the server store.
    if (waiting.size() < kMaxAddPlayersBeforeAdmission) waiting.emplace_back(playerControllerId, extra);
    return;
  }
  AddPlayer(msg.conn, playerControllerId, extra);
}

void OnRemovePlayer(NetworkMessage& msg) {
  const std::int16_t playerControllerId = msg.reader->ReadInt16();
  if (msg.reader->Failed()) return;
  // A copy of the entry, so the game object can still be reached after the connection's own entry
  // is removed below.
  PlayerController player;
  if (!msg.conn->GetPlayerController(playerControllerId, player)) {
    msg.reader->Fail("no player " + std::to_string(playerControllerId));
    return;
  }
  msg.conn->RemovePlayerController(playerControllerId);
  NetworkServer::Destroy(player.gameObject.Get());
}

// Reads the target's netId, the component index and the command hash. The rest of the message
// holds the command's arguments, which InvokeCommand reads from the same reader.
void OnCommand(NetworkMessage& msg) {
  NetworkReader& reader = *msg.reader;
  const std::uint32_t netId = reader.ReadPackedUInt32();
  const std::uint32_t index = reader.ReadPackedUInt32();
  const std::int32_t hash = reader.ReadInt32();
  if (reader.Failed()) return;
  NetworkIdentity* identity = NetworkServer::AcceptOwnerMessage(msg.conn, netId, "command");
  // AcceptOwnerMessage has already counted the refusal or chosen to drop the message quietly, so
  // the reader is not failed here.
  if (!identity) return;
  const auto& behaviours = identity->NetworkBehaviours();
  // The index comes from the client and has to be checked before it is used on the component list.
  if (index >= behaviours.size()) {
    reader.Fail("component " + std::to_string(index) + " of netId " + std::to_string(identity->netId()));
    return;
  }
  if (!behaviours[index]->InvokeCommand(hash, reader)) {
    reader.Fail("unknown command " + std::to_string(hash) + " on netId " + std::to_string(identity->netId()));
  }
}

// Runs on every start because Shutdown empties both the handler table and the allowed set. Command
// is left out of the allowed types, so an unadmitted connection cannot invoke one.
void RegisterSystemHandlers() {
  auto& h = Server().handlers;
  h.Set(MsgType::Ready, OnReady);
  h.Set(MsgType::NotReady, OnNotReady);
  h.Set(MsgType::AddPlayer, OnAddPlayer);
  h.Set(MsgType::RemovePlayer, OnRemovePlayer);
  h.Set(MsgType::Command, OnCommand);
  // What an unadmitted connection may send; Ready and AddPlayer wait for its admission.
  auto& allowed = Server().allowedBeforeAdmission;
  allowed.insert({MsgType::Ready, MsgType::NotReady, MsgType::AddPlayer});
}

// The part shared by both ways of listening. Callers set hostId and listenPort first; handlers and
// hooks registered before the start are kept.
void Start(const NetworkServerConfig& config) {
  auto& s = Server();
  s.active = true;
  s.config = config;
  s.buffer.resize(kReceiveBuffer);
  // Numbering starts at 1 because a netId of 0 means "not spawned" throughout this code.
  s.nextNetId = 1;
  RegisterSystemHandlers();
  World& world = World::Current();
  // Both tokens are kept because Shutdown needs them to take the callbacks out of the frame again.
  s.drainToken = world.AddPhaseCallback(FramePhase::NetworkDrain, [] { NetworkServer::Update(); });
  s.flushToken = world.AddPhaseCallback(FramePhase::ReplicationFlush, [] { NetworkServer::FlushState(); });
}

void WriteSpawn(NetworkWriter& w, NetworkIdentity* identity) {
  // Rewinds first, so the writer may already have been used for another message.
  w.SeekZero();
  w.StartMessage(identity->sceneId() != 0 ? MsgType::ObjectSpawnScene : MsgType::ObjectSpawn);
  w.WritePackedUInt32(identity->netId());
  // A scene object exists on the client already and is named by its sceneId; anything else is
  // named by its assetId. The message type above tells the client which of the two follows.
  w.Write(identity->sceneId() != 0 ? identity->sceneId() : identity->assetId());
  w.Write(identity->transform()->position());
  w.Write(identity->transform()->rotation());
  // Writes the full state rather than only what changed, so a new observer needs no earlier
  // updates.
  identity->SerializeState(w, true, 0, detail::Now());
  w.FinishMessage();
}

void SendNetIdMessage(NetworkConnection* conn, std::int16_t type, std::uint32_t netId) {
  detail::ScopedWriter w;
  w->StartMessage(type);
  w->WritePackedUInt32(netId);
  w->FinishMessage();
  conn->SendBytes(w->AsSpan(), 0);
}

}  // namespace

HostTopology DefaultHostTopology(int maxConnections) {
  ConnectionConfig config;
  // Channel numbers follow the order of these calls. The spawn, owner and destroy messages in this
  // code go out on channel 0 and need it to stay reliable and in order.
  config.AddChannel(QosType::ReliableSequenced);
  config.AddChannel(QosType::Unreliable);
  // At least one connection is always allowed for, so a maximum of 0 or less becomes 1.
  return HostTopology(config, std::max(1, maxConnections));
}

bool NetworkServer::active() { return Server().active; }
bool NetworkServer::localClientActive() { return localConnection() != nullptr; }
int NetworkServer::listenPort() { return Server().listenPort; }
int NetworkServer::serverHostId() { return Server().hostId; }

bool NetworkServer::Listen(int port, const NetworkServerConfig& config) {
  if (active()) {
    Debug::LogError("NetworkServer: already listening");
    return false;
  }
  if (!NetworkTransport::IsStarted()) NetworkTransport::Init();
  const int hostId = NetworkTransport::AddHost(config.topology, port);
  if (hostId < 0) {
    Debug::LogError("NetworkServer: cannot listen on port " + std::to_string(port));
    return false;
  }
  auto& s = Server();
  s.hostId = hostId;
  // Asks the transport for the real port, which differs from the argument when port 0 was
  // requested.
  s.listenPort = NetworkTransport::HostPort(hostId);
  Start(config);
  // Over its address's share a connection is refused before it hears it was let in.
  if (config.requireAdmission && config.maxUnadmittedPerAddress > 0) {
    // Installed after Start, because FilterConnect reads the active flag and the config that Start
    // sets.
    NetworkTransport::SetConnectFilter(hostId, [](const std::string& address) { return FilterConnect(address); });
  }
  NetworkScene::Watch();
  return true;
}

void NetworkServer::ListenLocalOnly(const NetworkServerConfig& config) {
  if (active()) return;
  // A host id of -1 marks a server without a transport: Update returns before receiving and
  // Shutdown has no host to remove.
  Server().hostId = -1;
  Server().listenPort = 0;
  Start(config);
}

void NetworkServer::Shutdown() {
  auto& s = Server();
  if (!s.active) return;
  // Objects first, while the connections they point at still exist.
  for (auto& [netId, ref] : s.objects) {
    NetworkIdentity* identity = ref.Get();
    if (!identity) continue;
    identity->OnNetworkDestroy();
    // Scene objects belong to the loaded scene, so they are reset and deactivated, ready for a
    // later SpawnObjects. Objects spawned at run time are destroyed.
    if (identity->sceneId() != 0) {
      identity->Reset();
      identity->gameObject()->SetActive(false);
    } else {
      Object::Destroy(identity->gameObject());
    }
  }
  s.objects.clear();
  // Loops over a copy, so a change to the list during Disconnect cannot break the iteration.
  for (auto* conn : std::vector<NetworkConnection*>(s.connections)) {
    if (!conn) continue;
    conn->Disconnect();
  }
  s.connections.clear();
  // Kept alive in retired, since Shutdown can be called from a handler or hook that is still using
  // its connection.
  for (auto& [id, conn] : s.owned)
    if (conn) s.retired.push_back(std::move(conn));
  s.owned.clear();
  s.local = nullptr;
  s.unadmitted.clear();
  s.tokenless = 0;
  s.tokenlessByAddress.clear();
  s.approvedByAddress.clear();
  if (s.hostId >= 0) NetworkTransport::RemoveHost(s.hostId);
  World& world = World::Current();
  world.RemovePhaseCallback(s.drainToken);
  world.RemovePhaseCallback(s.flushToken);
  s.active = false;
  s.hostId = -1;
  s.listenPort = 0;
  s.handlers.Clear();
  s.allowedBeforeAdmission.clear();
  // Hooks and program handlers are gone after this, so both have to be set again for the next run.
  s.hooks = {};
}

const std::vector<NetworkConnection*>& NetworkServer::connections() { return Server().connections; }

NetworkConnection* NetworkServer::localConnection() {
  auto& s = Server();
  return s.local;
}

NetworkConnection* NetworkServer::FindConnection(int connectionId) { return Find(connectionId); }

void NetworkServer::RegisterHandler(std::int16_t msgType, NetworkMessageDelegate handler) {
  if (msgType <= MsgType::Highest) {
    Debug::LogError("RegisterHandler: message type " + std::to_string(msgType) + " is reserved by the layer");
    return;
  }
  Server().handlers.Set(msgType, std::move(handler));
}

void NetworkServer::UnregisterHandler(std::int16_t msgType) { Server().handlers.Erase(msgType); }

void NetworkServer::AllowBeforeAdmission(std::int16_t msgType) { Server().allowedBeforeAdmission.insert(msgType); }

void NetworkServer::Admit(NetworkConnection* conn) {
  if (!conn || conn->isAdmitted) return;
  // Set before anything is replayed, because SetClientReady would otherwise just store the request
  // again.
  conn->isAdmitted = true;
  conn->admissionPending = false;
  LeaveUnadmitted(conn);
  // Ready comes before the players, and exchange clears the flag so that it is replayed once.
  if (std::exchange(conn->readyBeforeAdmission, false) && conn->isConnected()) {
    SetClientReady(conn);
    if (Server().hooks.onReady) Server().hooks.onReady(conn);
  }
  // The waiting list is moved out before the loop, so a hook cannot change it during the
  // iteration. The connection is checked before each entry because a hook may have disconnected
  // it.
  for (auto& [id, extra] : std::exchange(conn->addPlayersBeforeAdmission, {})) {
    if (!conn->isConnected()) break;
    AddPlayer(conn, id, extra);
  }
}

void NetworkServer::AdmissionPending(NetworkConnection* conn) {
  if (!conn || conn->isAdmitted) return;
  conn->admissionPending = true;
  // It stays in unadmitted, so the time limit still applies. A token presented 2 seconds after the
  // connect, with a limit of 10, leaves 8 more seconds.
  LeaveTokenless(conn);
}

bool NetworkServer::SendBytesToReady(std::span<const std::uint8_t> bytes, int channelId) {
  NetworkFanOut fanOut;
  for (auto* conn : connections())
    if (conn && conn->isReady) fanOut.Add(conn);
  return fanOut.Send(bytes, channelId);
}

bool NetworkServer::SendToAll(std::int16_t msgType, const MessageBase& message, int channelId) {
  // Send stands on the left of the && below, so every connection is tried even after an earlier
  // one failed, and the result is false if a single send failed.
  bool all = true;
  for (auto* conn : connections())
    if (conn) all = conn->Send(msgType, message, channelId) && all;
  return all;
}

bool NetworkServer::SendToReady(NetworkIdentity* contextObject, std::int16_t msgType, const MessageBase& message,
                                int channelId) {
  bool all = true;
  // With a context object only its ready observers get the message; with null, every ready
  // connection does.
  if (contextObject) {
    for (auto* conn : contextObject->observers())
      if (conn->isReady) all = conn->Send(msgType, message, channelId) && all;
    return all;
  }
  for (auto* conn : connections())
    if (conn && conn->isReady) all = conn->Send(msgType, message, channelId) && all;
  return all;
}

void NetworkServer::SendBytesToObservers(NetworkIdentity* identity, std::span<const std::uint8_t> bytes,
                                         int channelId) {
  if (!identity) return;
  NetworkFanOut fanOut;
  for (auto* conn : identity->observers()) fanOut.Add(conn);
  fanOut.Send(bytes, channelId);
}

void NetworkServer::Spawn(GameObject* object) {
  NetworkIdentity* identity = IdentityOf(object, "Spawn");
  if (!identity) return;
  if (!active()) {
    Debug::LogError("SpawnObject for " + object->name() +
                    ", NetworkServer is not active. Cannot spawn objects without an active server.");
    return;
  }
  // Spawning twice is harmless. A netId that the table does not map to this very object does not
  // count as spawned, and the object gets a new number.
  if (identity->netId() != 0 && FindLocalObject(identity->netId()) == identity) return;
  auto& s = Server();
  identity->SetNetId(s.nextNetId++);
  // Entered in the table before OnStartServer, so code run from there can already find the object
  // by its netId.
  s.objects[identity->netId()] = identity;
  identity->OnStartServer();
  // A server-only object is registered and can be found, but gets no observers.
  if (identity->serverOnly) return;
  identity->RebuildObservers(true);
}

bool NetworkServer::SpawnWithClientAuthority(GameObject* object, NetworkConnection* conn) {
  Spawn(object);
  auto* identity = object ? object->GetComponent<NetworkIdentity>() : nullptr;
  // Spawn returns nothing, so a netId still at 0 is how its failure shows here.
  if (!identity || identity->netId() == 0) return false;
  return identity->AssignClientAuthority(conn);
}

bool NetworkServer::SpawnObjects() {
  if (!active()) {
    Debug::LogError("SpawnObjects: the server is not active");
    return false;
  }
  World& world = World::Current();
  std::vector<GameObject*> roots;
  std::vector<NetworkIdentity*> found;
  for (int i = 0; i < world.sceneCount(); ++i) {
    world.GetSceneAt(i).GetRootGameObjects(roots);
    for (auto* root : roots) {
      root->GetComponentsInChildren(found, true);
      for (auto* identity : found) {
        // Objects without a sceneId are not scene objects, and those with a netId are spawned
        // already, so calling this again after another scene load picks up only the new ones.
        if (identity->sceneId() == 0 || identity->netId() != 0) continue;
        // Made active before the spawn, since scene objects may be disabled in the scene or left
        // inactive by Shutdown.
        identity->gameObject()->SetActive(true);
        Spawn(identity->gameObject());
      }
    }
  }
  return true;
}

void NetworkServer::Destroy(GameObject* object) {
  // Must come first: UnSpawn needs the object's identity and observers to tell the clients.
  UnSpawn(object);
  if (object) Object::Destroy(object);
}

void NetworkServer::UnSpawn(GameObject* object) {
  NetworkIdentity* identity = object ? object->GetComponent<NetworkIdentity>() : nullptr;
  if (!identity || identity->netId() == 0) return;
  auto& s = Server();
  // Everything down to the table removal needs the netId and the observers, so Reset has to stay
  // last.
  for (auto* conn : identity->observers()) SendNetIdMessage(conn, MsgType::ObjectDestroy, identity->netId());
  const double now = detail::Now();
  for (auto* owner : {identity->clientAuthorityOwner(), identity->connectionToClient()}) {
    if (!owner) continue;
    owner->RemoveOwnedObject(identity->netId());
    // Records when ownership ended, so that AcceptOwnerMessage can quietly drop messages the
    // former owner sent before it heard of this.
    owner->ForgetOwnership(identity->netId(), now);
  }
  s.objects.erase(identity->netId());
  identity->OnNetworkDestroy();
  identity->Reset();
}

NetworkIdentity* NetworkServer::FindLocalObject(std::uint32_t netId) {
  auto& objects = Server().objects;
  auto it = objects.find(netId);
  // The result may be null even for a known netId, because the table holds references to objects
  // that may have been destroyed in the meantime.
  return it == objects.end() ? nullptr : it->second.Get();
}

const std::map<std::uint32_t, Ref<NetworkIdentity>>& NetworkServer::objects() { return Server().objects; }

bool NetworkServer::AddPlayerForConnection(NetworkConnection* conn, GameObject* player,
                                           std::int16_t playerControllerId) {
  NetworkIdentity* identity = IdentityOf(player, "AddPlayer");
  if (!identity || !conn) return false;
  PlayerController existing;
  if (conn->GetPlayerController(playerControllerId, existing)) {
    Debug::LogError("AddPlayer: player object already exists for playerControllerId of " +
                    std::to_string(playerControllerId));
    return false;
  }
  // The owner is set before the spawn, so OnStartServer and the first building of observers
  // already see whose player this is.
  identity->SetConnectionToClient(conn, playerControllerId);
  conn->SetPlayerController(PlayerController{playerControllerId, identity, player});
  if (identity->netId() == 0) Spawn(player);
  // Has to follow the spawn, which is what gives a new player its netId. A player that was spawned
  // before keeps the one it has.
  conn->AddOwnedObject(identity->netId());
  // The owner message follows the spawn on the same channel; a client not yet ready keeps
  // it until the spawn comes.
  detail::ScopedWriter w;
  w->StartMessage(MsgType::Owner);
  w->WritePackedUInt32(identity->netId());
  w->Write(playerControllerId);
  w->FinishMessage();
  conn->SendBytes(w->AsSpan(), 0);
  return true;
}

bool NetworkServer::ReplacePlayerForConnection(NetworkConnection* conn, GameObject* player,
                                               std::int16_t playerControllerId) {
  if (!conn) return false;
  PlayerController old;
  if (conn->GetPlayerController(playerControllerId, old)) {
    // The old object is neither destroyed nor unspawned. It only loses its owner, and the caller
    // decides what becomes of it.
    if (auto* identity = old.unetView.Get()) {
      identity->SetConnectionToClient(nullptr, -1);
      conn->RemoveOwnedObject(identity->netId());
      conn->ForgetOwnership(identity->netId(), detail::Now());
    }
    conn->RemovePlayerController(playerControllerId);
  }
  return AddPlayerForConnection(conn, player, playerControllerId);
}

void NetworkServer::SetClientReady(NetworkConnection* conn) {
  if (!conn || conn->isReady) return;
  // Admission gates observation: an unadmitted connection is shown nothing yet.
  if (!conn->isAdmitted) {
    conn->readyBeforeAdmission = true;
    return;
  }
  // Set before the loop, because ShowForConnection sends nothing to a connection that is not
  // ready.
  conn->isReady = true;
  for (auto& [netId, ref] : Server().objects) {
    NetworkIdentity* identity = ref.Get();
    if (!identity || identity->serverOnly) continue;
    // Each object decides through OnCheckObserver whether this connection may see it.
    if (identity->OnCheckObserver(conn)) identity->AddObserver(conn);
  }
}

void NetworkServer::SetClientNotReady(NetworkConnection* conn) {
  if (!conn || !conn->isReady) return;
  // Clears the flag and then every observer entry, so neither messages to ready connections nor
  // state updates reach it until it is ready again.
  conn->isReady = false;
  for (auto& [netId, ref] : Server().objects) {
    if (NetworkIdentity* identity = ref.Get()) identity->RemoveObserver(conn);
  }
  detail::ScopedWriter w;
  w->StartMessage(MsgType::NotReady);
  w->FinishMessage();
  conn->SendBytes(w->AsSpan(), 0);
}

void NetworkServer::DestroyPlayersForConnection(NetworkConnection* conn) {
  if (!conn) return;
  // A copy, because the loop removes entries from the connection's own list.
  const auto players = conn->playerControllers();
  for (const auto& player : players) {
    if (player.IsValid()) Destroy(player.gameObject.Get());
    conn->RemovePlayerController(player.playerControllerId);
  }
}

void NetworkServer::SetHooks(Hooks hooks) { Server().hooks = std::move(hooks); }

void NetworkServer::SetLocalConnection(std::unique_ptr<NetworkConnection> conn) {
  // The connection must not be null. It gets no admission gate and never enters unadmitted, so
  // neither the timeouts nor the tokenless bounds touch it.
  NetworkConnection* raw = conn.get();
  raw->SetHandlers(&Server().handlers);
  Server().local = raw;
  Place(raw, std::move(conn));
  if (Server().hooks.onConnect) Server().hooks.onConnect(raw);
}

void NetworkServer::RemoveLocalConnection() {
  if (NetworkConnection* conn = localConnection()) CloseConnection(conn);
}

void NetworkServer::Update() {
  auto& s = Server();
  // Frees the connections closed since the last drain, at a point where no handler of this
  // server's drain is running. It comes before the host check so that a local-only server frees
  // its own too.
  s.retired.clear();
  if (!s.active || s.hostId < 0) return;
  // One reading of the clock per drain: what arrives in one drain arrived together.
  const double now = detail::Now();
  // The bound keeps a flood of packets from holding up the frame; events left over wait in the
  // transport for the next drain.
  for (int i = 0; i < kMaxEventsPerDrain; ++i) {
    const ReceivedEvent event = NetworkTransport::Receive(s.hostId, s.buffer);
    if (event.type == NetworkEventType::Nothing) break;
    switch (event.type) {
      case NetworkEventType::Connect: HandleConnect(event.connectionId); break;
      case NetworkEventType::Disconnect: HandleDisconnect(event.connectionId); break;
      case NetworkEventType::Data: HandleData(event, now); break;
      default: break;
    }
    // A handler or hook may have called Shutdown, after which the host is gone and there is
    // nothing left to receive from.
    if (!s.active) return;
  }
  // Comes before closing is worked through, so connections that time out now are also closed in
  // this same call.
  DropUnadmittedInTime(now);
  // Connections the server dropped itself (bad input) are released once nothing uses them.
  for (int id : std::exchange(s.closing, {})) HandleDisconnect(id);
}

void NetworkServer::FlushState() {
  auto& s = Server();
  if (!s.active) return;
  const double now = Time::timeAsDouble();
  for (auto& [netId, ref] : s.objects) {
    NetworkIdentity* identity = ref.Get();
    if (!identity) continue;
    const auto& behaviours = identity->NetworkBehaviours();
    // One update per channel in use, components of other channels left for their turn.
    std::uint64_t channels = 0;
    for (auto* b : behaviours) {
      if (!b->IsDirtyFor(now)) continue;
      // With nobody watching, the changes can be forgotten: a later observer gets the full state
      // with its spawn message.
      if (identity->observers().empty()) {
        b->ClearAllDirtyBits();
        continue;
      }
      const int channel = b->GetNetworkChannel();
      // One bit per channel, so only channels 0 to 63 can be recorded.
      if (channel >= 0 && channel < 64) channels |= 1ull << channel;
    }
    // Walks the bits from the lowest up. Dirty components on channels 0 and 2 give binary 101, so
    // one message goes out on channel 0, channel 1 is skipped, another goes out on channel 2, and
    // the loop ends when no bits are left.
    for (int channel = 0; channels != 0; ++channel, channels >>= 1) {
      if ((channels & 1) == 0) continue;
      detail::ScopedWriter w;
      w->StartMessage(MsgType::UpdateVars);
      w->WritePackedUInt32(identity->netId());
      // A false result means this channel has nothing to send, so the begun message is abandoned
      // with its writer.
      if (!identity->SerializeState(*w, false, channel, now)) continue;
      w->FinishMessage();
      if (w->Failed()) continue;
      SendBytesToObservers(identity, w->AsSpan(), channel);
    }
  }
}

void NetworkServer::ShowForConnection(NetworkIdentity* identity, NetworkConnection* conn) {
  if (!conn->isReady) return;
  detail::ScopedWriter w;
  WriteSpawn(*w, identity);
  if (w->Failed()) {
    Debug::LogError("NetworkServer: the spawn of " + identity->name() + " does not fit a message");
    return;
  }
  conn->SendBytes(w->AsSpan(), 0);
  // Sent after the spawn on the same channel, so the client knows the object before it is told
  // that it has authority over it. The writer is rewound and used again.
  if (identity->clientAuthorityOwner() == conn) {
    w->SeekZero();
    w->StartMessage(MsgType::ClientAuthority);
    w->WritePackedUInt32(identity->netId());
    w->Write(true);
    w->FinishMessage();
    conn->SendBytes(w->AsSpan(), 0);
  }
}

void NetworkServer::HideForConnection(NetworkIdentity* identity, NetworkConnection* conn) {
  SendNetIdMessage(conn, MsgType::ObjectHide, identity->netId());
}

NetworkIdentity* NetworkServer::AcceptOwnerMessage(NetworkConnection* conn, std::uint32_t netId,
                                                   std::string_view what) {
  NetworkIdentity* identity = FindLocalObject(netId);
  // Either kind of ownership is enough: being the connection's player object or having been given
  // to it with client authority.
  const bool owns = identity && conn &&
                    (identity->connectionToClient() == conn || identity->clientAuthorityOwner() == conn);
  if (owns) return identity;
  // In flight when the server destroyed the object, replaced the player or took the
  // authority back: the client could not have known.
  if (conn && conn->RecentlyOwned(netId, detail::Now())) return nullptr;
  // Passed as not malformed, because the message read correctly. It still counts towards the limit
  // but does not raise the error hook.
  RefuseMessage(conn,
                std::string(what) + " for netId " + std::to_string(netId) +
                    (identity ? " from a connection that does not own it" : ", which is unknown"),
                false);
  return nullptr;
}

void NetworkServer::RefuseMessage(NetworkConnection* conn, const std::string& why, bool malformed) {
  auto& s = Server();
  if (!conn) return;
  // Two counts are in use: the one returned covers only the window and decides on the disconnect,
  // while badMessages below picks out the first refusal for the log.
  const int inWindow = conn->CountRefusal(detail::Now(), s.config.badMessageWindowSeconds);
  if (conn->badMessages == 1) {
    Debug::LogWarning("NetworkServer: refused a message from connection " + std::to_string(conn->connectionId) +
                      ": " + why);
  }
  if (malformed && s.hooks.onError) s.hooks.onError(conn, static_cast<int>(NetworkError::BadMessage));
  // With a limit of 8 and a window of 10 seconds, the eighth refusal within 10 seconds
  // disconnects. The host's own connection is exempt, and one already disconnected is not queued
  // again.
  if (inWindow >= s.config.badMessageLimit && conn->isConnected() && !conn->isLocal()) {
    Debug::LogWarning("NetworkServer: connection " + std::to_string(conn->connectionId) + " disconnected after " +
                      std::to_string(inWindow) + " refused messages");
    conn->Disconnect();
    // The close waits for the end of Update, because the refused message may still be in the
    // middle of being handled on this connection.
    s.closing.push_back(conn->connectionId);
  }
}

}  // namespace engine
