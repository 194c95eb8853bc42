/*
 * Carries a component's replicated fields and named calls over the network. Assigning a field sets
 * its bit in the dirty mask; OnSerialize writes the mask and the marked fields, and OnDeserialize
 * reads them back, so both ends must declare the same fields in the same order. A call's arguments
 * are first written to one writer shared by the world's components, then SendCommand or SendRpc
 * puts netId, component index and name hash in front of them. On the other end InvokeCommand or
 * InvokeRpc finds the handler by that hash.
 */
#include "engine/net/network_behaviour.h"

#include "engine/core/debug.h"
#include "engine/core/game_object.h"
#include "engine/net/net_state.h"
#include "engine/net/network_client.h"
#include "engine/net/network_server.h"

namespace engine {

namespace detail {

// The bit is the number of fields registered before this one: the first field gets bit 0, the
// third bit 2. Declaration order is therefore part of the wire format.
ReplicatedBase::ReplicatedBase(NetworkBehaviour* owner)
    : owner_(owner), bit_(static_cast<std::uint32_t>(owner->replicated_.size())) {
  if (bit_ >= 32) {
    Debug::LogError("Replicated: a networked component has at most 32 replicated fields");
  }
  owner->replicated_.push_back(this);
}

void ReplicatedBase::MarkDirty() {
  // Shifting a 32-bit value by 32 or more is undefined, hence the test.
  if (bit_ < 32) owner_->SetDirtyBit(1u << bit_);
}

}  // namespace detail

namespace {
// "Gun.CmdFire" -> "CmdFire": the misuse lines name the method.
std::string MethodOf(std::string_view name) {
  const auto dot = name.rfind('.');
  return std::string(dot == std::string_view::npos ? name : name.substr(dot + 1));
}
}  // namespace

NetworkIdentity* NetworkBehaviour::netIdentity() const {
  // Asked by every isServer, hasAuthority and the like, many times a frame.
  const GameObject* go = gameObject();
  // The cached pointer holds only while the object's component version is unchanged.
  // identityKnown_ tells a lookup that found nothing from one not made yet, so a missing identity
  // is cached too.
  if (!identityKnown_ || identityVersion_ != go->componentsVersion()) {
    identity_ = go->GetComponent<NetworkIdentity>();
    identityVersion_ = go->componentsVersion();
    identityKnown_ = true;
  }
  return identity_;
}

std::uint32_t NetworkBehaviour::netId() const {
  auto* id = netIdentity();
  return id ? id->netId() : 0;
}
bool NetworkBehaviour::isServer() const {
  auto* id = netIdentity();
  return id && id->isServer();
}
bool NetworkBehaviour::isClient() const {
  auto* id = netIdentity();
  return id && id->isClient();
}
bool NetworkBehaviour::hasAuthority() const {
  auto* id = netIdentity();
  return id && id->hasAuthority();
}
bool NetworkBehaviour::isLocalPlayer() const {
  auto* id = netIdentity();
  return id && id->isLocalPlayer();
}
bool NetworkBehaviour::localPlayerAuthority() const {
  auto* id = netIdentity();
  return id && id->localPlayerAuthority;
}
std::int16_t NetworkBehaviour::playerControllerId() const {
  auto* id = netIdentity();
  return id ? id->playerControllerId() : std::int16_t{-1};
}
NetworkConnection* NetworkBehaviour::connectionToServer() const {
  auto* id = netIdentity();
  return id ? id->connectionToServer() : nullptr;
}
NetworkConnection* NetworkBehaviour::connectionToClient() const {
  auto* id = netIdentity();
  return id ? id->connectionToClient() : nullptr;
}

bool NetworkBehaviour::OnSerialize(NetworkWriter& writer, bool initialState) {
  if (initialState) {
    for (auto* field : replicated_) field->Write(writer);
    return true;
  }
  // With fields 0 and 2 dirty the mask is 5, followed by field 0 and then field 2. A bit set
  // through SetDirtyBit that belongs to no field is written as well, and the default OnDeserialize
  // refuses such a mask.
  writer.WritePackedUInt32(dirtyBits_);
  for (auto* field : replicated_)
    if (field->bit() < 32 && (dirtyBits_ & (1u << field->bit()))) field->Write(writer);
  return dirtyBits_ != 0;
}

void NetworkBehaviour::OnDeserialize(NetworkReader& reader, bool initialState) {
  if (initialState) {
    ReadFields(reader, ~0u);
    return;
  }
  const std::uint32_t mask = reader.ReadPackedUInt32();
  // With three fields, mask 5 shifts to 0 and passes, while mask 8 shifts to 1 and is refused. A
  // component with 32 fields can use every bit, and shifting by 32 would be undefined.
  if (replicated_.size() < 32 && (mask >> replicated_.size()) != 0) {
    reader.Fail("a dirty mask names fields this component does not have");
    return;
  }
  ReadFields(reader, mask);
}

void NetworkBehaviour::ReadFields(NetworkReader& reader, std::uint32_t mask) {
  auto included = [mask](const detail::ReplicatedBase* field) {
    return field->bit() < 32 && (mask & (1u << field->bit())) != 0;
  };
  // A dry run on a copy first, so that a state cut short changes no field.
  NetworkReader probe = reader;
  for (auto* field : replicated_)
    if (included(field)) field->Skip(probe);
  // The failure happened on the copy, so it is handed to the caller's reader, the one the caller
  // checks.
  if (probe.Failed()) {
    reader.Fail(probe.Failure());
    return;
  }
  // Read stores the value without MarkDirty, so applying a received state does not mark it for
  // sending again.
  for (auto* field : replicated_)
    if (included(field)) field->Read(reader);
}

void NetworkBehaviour::ClearAllDirtyBits() { dirtyBits_ = 0; }

bool NetworkBehaviour::IsDirtyFor(double now) const {
  const float interval = GetNetworkSendInterval();
  // With an interval of 0.1 and a last send at 5.0, a change is held back at 5.05 and due from
  // about 5.1. lastSendTime_ starts at -1e300, so the first change is due at once.
  return dirtyBits_ != 0 && interval > 0 && now - lastSendTime_ >= static_cast<double>(interval);
}

// The receiver uses this number to index its own list, so both ends need the same networked
// components in the same order.
int NetworkBehaviour::componentIndex() const {
  auto* id = netIdentity();
  if (!id) return -1;
  const auto& all = id->NetworkBehaviours();
  for (std::size_t i = 0; i < all.size(); ++i)
    if (all[i] == this) return static_cast<int>(i);
  return -1;
}

void NetworkBehaviour::RegisterCommand(std::string_view name, CallHandler handler) {
  calls_.push_back({StringHash(name), true, MethodOf(name), std::move(handler)});
}

void NetworkBehaviour::RegisterRpc(std::string_view name, CallHandler handler) {
  calls_.push_back({StringHash(name), false, MethodOf(name), std::move(handler)});
}

const NetworkBehaviour::Call* NetworkBehaviour::FindCall(std::int32_t hash, bool command) const {
  // Commands and remote calls share one list, and the flag keeps them apart when their hashes are
  // equal. Of two registrations with the same hash and kind, the first wins.
  for (const auto& call : calls_)
    if (call.hash == hash && call.command == command) return &call;
  return nullptr;
}

NetworkWriter& NetworkBehaviour::CallArguments() {
  // Starting a new set of arguments discards the previous one, whichever component wrote it, so
  // arguments must be sent before another call is prepared.
  auto& writer = detail::SceneState().writer;
  writer.SeekZero();
  return writer;
}

namespace {
// The call message: netId, component index, hash, then the arguments.
void WriteCall(NetworkWriter& out, std::int16_t type, std::uint32_t netId, int index, std::int32_t hash,
               std::span<const std::uint8_t> args) {
  out.StartMessage(type);
  out.WritePackedUInt32(netId);
  out.WritePackedUInt32(static_cast<std::uint32_t>(index));
  out.Write(hash);
  out.WriteBytes(args);
  out.FinishMessage();
}
}  // namespace

bool NetworkBehaviour::SendCommand(std::string_view name, int channelId) {
  if (!NetworkClient::active()) {
    Debug::LogError("Command function " + MethodOf(name) + " called on server.");
    return false;
  }
  NetworkConnection* conn = ClientScene::readyConnection();
  if (!conn) {
    Debug::LogError("Send command attempted with no client connection (" + MethodOf(name) + ").");
    return false;
  }
  const auto args = detail::SceneState().writer.ToArray();
  // A local writer, because on a host the command's handler runs inside SendBytes and may prepare
  // and send calls of its own.
  NetworkWriter message;
  WriteCall(message, MsgType::Command, netId(), componentIndex(), StringHash(name), args);
  return conn->SendBytes(message.AsSpan(), channelId);
}

bool NetworkBehaviour::SendRpc(std::string_view name, int channelId) {
  if (!NetworkServer::active()) {
    Debug::LogError("RPC Function " + MethodOf(name) + " called on client.");
    return false;
  }
  auto* id = netIdentity();
  const auto& args = detail::SceneState().writer;
  detail::ScopedWriter message;
  // The arguments are read in place: they are copied into the pooled message before anything is
  // sent.
  WriteCall(*message, MsgType::Rpc, netId(), componentIndex(), StringHash(name), args.AsSpan());
  NetworkServer::SendBytesToObservers(id, message->AsSpan(), channelId);
  return true;
}

bool NetworkBehaviour::InvokeCommand(std::int32_t hash, NetworkReader& args) {
  const Call* call = FindCall(hash, true);
  if (!call) return false;
  if (!NetworkServer::active()) {
    Debug::LogError("Command " + call->method + " called on client.");
    // True although nothing ran: false is kept for an unknown hash.
    return true;
  }
  call->handler(args);
  return true;
}

bool NetworkBehaviour::InvokeRpc(std::int32_t hash, NetworkReader& args) {
  const Call* call = FindCall(hash, false);
  // The client's OnRpc turns false into a refused message, so a known call that is merely misused
  // logs and returns true below.
  if (!call) return false;
  if (!NetworkClient::active()) {
    Debug::LogError("RPC " + call->method + " called on server.");
    return true;
  }
  call->handler(args);
  return true;
}

}  // namespace engine

KORVANE_DEFINE_TYPE(engine::NetworkBehaviour)
