/*
 * Holds one networked object's roles, owner and observers, passes events to its networked
 * components, and turns their state into bytes and back. Events and state both go through the
 * cached component list, whose order gives each component its bit in the state mask, so both ends
 * need the same components in the same order. Ownership and observer changes on the server also
 * message the connections concerned. SerializeState and DeserializeState mirror each other and
 * must change together.
 */
#include "engine/net/network_identity.h"

#include <bit>

#include "engine/core/debug.h"
#include "engine/core/game_object.h"
#include "engine/net/net_state.h"
#include "engine/net/network_behaviour.h"
#include "engine/net/network_client.h"
#include "engine/net/network_server.h"

namespace engine {

namespace {
constexpr int kMaxComponents = 32;  // one bit each in the state mask
}

// A null identity goes out as id 0, which ReadNetworkIdentity turns back into null.
void NetworkWriter::Write(const NetworkIdentity* identity) { WritePackedUInt32(identity ? identity->netId() : 0); }

NetworkIdentity* NetworkReader::ReadNetworkIdentity() {
  const std::uint32_t netId = ReadPackedUInt32();
  if (Failed() || netId == 0) return nullptr;
  // On a host both sides are active, and the server's objects are the ones looked up.
  return NetworkServer::active() ? NetworkServer::FindLocalObject(netId) : ClientScene::FindLocalObject(netId);
}

const std::vector<NetworkBehaviour*>& NetworkIdentity::NetworkBehaviours() {
  // Found again when components came or went: a destroyed one must not stay in the list.
  if (!behavioursFound_ || componentCount_ != gameObject()->componentCount()) {
    componentCount_ = gameObject()->componentCount();
    gameObject()->GetComponents(behaviours_);
    // Cutting the list here keeps every index at 31 or below, which the 1u << i shifts in
    // SerializeState and DeserializeState depend on.
    if (behaviours_.size() > kMaxComponents) {
      Debug::LogError("NetworkIdentity " + name() + ": only the first 32 networked components replicate");
      behaviours_.resize(kMaxComponents);
    }
    behavioursFound_ = true;
  }
  return behaviours_;
}

void NetworkIdentity::SetConnectionToClient(NetworkConnection* conn, std::int16_t playerControllerId) {
  connectionToClient_ = conn;
  playerControllerId_ = playerControllerId;
}

void NetworkIdentity::SetLocalPlayer(std::int16_t playerControllerId) {
  isLocalPlayer_ = true;
  playerControllerId_ = playerControllerId;
  hasAuthority_ = true;
}

void NetworkIdentity::ForceAuthority(bool authority) {
  if (hasAuthority_ == authority) return;
  hasAuthority_ = authority;
  if (authority) OnStartAuthority();
  else OnStopAuthority();
}

void NetworkIdentity::OnStartServer() {
  isServer_ = true;
  // Reads both owner fields, so they must be set before this call. With either set, the server
  // starts without authority.
  hasAuthority_ = clientAuthorityOwner_ == nullptr && connectionToClient_ == nullptr;
  for (auto* b : NetworkBehaviours()) b->OnStartServer();
}

void NetworkIdentity::OnStartClient() {
  isClient_ = true;
  for (auto* b : NetworkBehaviours()) b->OnStartClient();
}

void NetworkIdentity::OnStartAuthority() {
  for (auto* b : NetworkBehaviours()) b->OnStartAuthority();
}

void NetworkIdentity::OnStopAuthority() {
  for (auto* b : NetworkBehaviours()) b->OnStopAuthority();
}

void NetworkIdentity::OnStartLocalPlayer() {
  for (auto* b : NetworkBehaviours()) b->OnStartLocalPlayer();
}

void NetworkIdentity::OnNetworkDestroy() {
  for (auto* b : NetworkBehaviours()) b->OnNetworkDestroy();
}

void NetworkIdentity::OnSetLocalVisibility(bool visible) {
  localVisible = visible;
  for (auto* b : NetworkBehaviours()) b->OnSetLocalVisibility(visible);
}

bool NetworkIdentity::OnCheckObserver(NetworkConnection* conn) {
  for (auto* b : NetworkBehaviours())
    if (!b->OnCheckObserver(conn)) return false;
  return true;
}

void NetworkIdentity::AddObserver(NetworkConnection* conn) {
  // A connection already in the set returns here and is not shown the object twice.
  if (!observers_.insert(conn).second) return;
  NetworkServer::ShowForConnection(this, conn);
}

void NetworkIdentity::RemoveObserver(NetworkConnection* conn) { observers_.erase(conn); }

void NetworkIdentity::ClearObservers() { observers_.clear(); }

// Runs no hooks and sends nothing. assetId, sceneId and the cached component list stay, so the
// object can be spawned again.
void NetworkIdentity::Reset() {
  netId_ = 0;
  isServer_ = isClient_ = hasAuthority_ = isLocalPlayer_ = false;
  playerControllerId_ = -1;
  connectionToClient_ = connectionToServer_ = clientAuthorityOwner_ = nullptr;
  observers_.clear();
  localVisible = true;
}

bool NetworkIdentity::AssignClientAuthority(NetworkConnection* conn) {
  if (!isServer_) {
    Debug::LogError("AssignClientAuthority can only be called on the server for spawned objects.");
    return false;
  }
  if (!conn) {
    Debug::LogError("AssignClientAuthority for " + name() + " needs a connection.");
    return false;
  }
  if (connectionToClient_) {
    Debug::LogError("AssignClientAuthority cannot be used for player objects (" + name() + ").");
    return false;
  }
  if (clientAuthorityOwner_) {
    Debug::LogError("AssignClientAuthority for " + name() +
                    " already has an owner. Use RemoveClientAuthority() first.");
    return false;
  }
  clientAuthorityOwner_ = conn;
  conn->AddOwnedObject(netId_);
  // The host's own client works on this same object, so clearing the flag for it would take
  // authority from the new owner too.
  if (!conn->isLocal()) ForceAuthority(false);
  detail::ScopedWriter writer;
  writer->StartMessage(MsgType::ClientAuthority);
  writer->WritePackedUInt32(netId_);
  writer->Write(true);
  writer->FinishMessage();
  conn->SendBytes(writer->AsSpan(), 0);
  return true;
}

bool NetworkIdentity::RemoveClientAuthority(NetworkConnection* conn) {
  if (!isServer_) {
    Debug::LogError("RemoveClientAuthority can only be called on the server for spawned objects.");
    return false;
  }
  // Without the null test, a null conn would match an object that has no owner.
  if (!conn || conn != clientAuthorityOwner_) {
    Debug::LogError("RemoveClientAuthority for " + name() + " called for a connection that has no authority.");
    return false;
  }
  clientAuthorityOwner_ = nullptr;
  conn->RemoveOwnedObject(netId_);
  conn->ForgetOwnership(netId_, detail::Now());
  detail::ScopedWriter writer;
  writer->StartMessage(MsgType::ClientAuthority);
  writer->WritePackedUInt32(netId_);
  writer->Write(false);
  writer->FinishMessage();
  conn->SendBytes(writer->AsSpan(), 0);
  if (!conn->isLocal()) ForceAuthority(true);
  return true;
}

void NetworkIdentity::RebuildObservers(bool initialize) {
  if (!isServer_) return;
  std::set<NetworkConnection*> fresh;
  bool filled = false;
  // The call stands left of ||, so every component gets to add its connections even after an
  // earlier one returned true.
  for (auto* b : NetworkBehaviours()) filled = b->OnRebuildObservers(fresh, initialize) || filled;
  if (!filled) {
    if (initialize) {
      for (auto* conn : NetworkServer::connections())
        if (conn && conn->isReady) AddObserver(conn);
    }
    return;
  }
  // A copy, because the loop erases from observers_ and the later test needs the set as it was.
  // With old {A, B} and fresh {B, C}, A is hidden, B hears nothing and C is shown if ready.
  const auto old = observers_;
  for (auto* conn : old) {
    if (!fresh.count(conn)) {
      observers_.erase(conn);
      NetworkServer::HideForConnection(this, conn);
    }
  }
  for (auto* conn : fresh) {
    if (conn && conn->isReady && !old.count(conn)) AddObserver(conn);
  }
  if (NetworkServer::localClientActive()) OnSetLocalVisibility(observers_.count(NetworkServer::localConnection()) != 0);
}

bool NetworkIdentity::SerializeState(NetworkWriter& writer, bool initialState, int channelId, double now) {
  detail::ScopedWriter partsWriter;
  NetworkWriter& parts = *partsWriter;
  std::uint32_t mask = 0;
  const auto& behaviours = NetworkBehaviours();
  for (std::size_t i = 0; i < behaviours.size(); ++i) {
    NetworkBehaviour* b = behaviours[i];
    if (!initialState && (b->GetNetworkChannel() != channelId || !b->IsDirtyFor(now))) continue;
    scratch_.SeekZero();
    const bool wrote = b->OnSerialize(scratch_, initialState);
    // Only updates consume dirty bits; a spawn leaves them, so the changes still go out in the
    // next update. A component that wrote nothing is cleared and marked as sent all the same.
    if (!initialState) {
      b->ClearAllDirtyBits();
      b->MarkSent(now);
      if (!wrote) continue;
    }
    parts.WriteBytesAndSize(scratch_.AsSpan());
    // Bits and blobs keep the same order: components 0 and 2 give mask 5, followed by blob 0 and
    // blob 2.
    mask |= 1u << i;
  }
  // An update with nothing to send leaves writer untouched. A spawn writes its mask even when it
  // is 0, as the reader starts by reading one.
  if (mask == 0 && !initialState) return false;
  writer.WritePackedUInt32(mask);
  writer.WriteBytes(parts.AsSpan());
  return true;
}

bool NetworkIdentity::DeserializeState(NetworkReader& reader, bool initialState) {
  const std::uint32_t mask = reader.ReadPackedUInt32();
  const auto& behaviours = NetworkBehaviours();
  // Shifting by 32 is undefined, so a full list skips the test; there every bit has a component.
  // With 3 components, mask 8 gives 8 >> 3 = 1 and is refused as component 3.
  if (behaviours.size() < kMaxComponents && (mask >> behaviours.size()) != 0) {
    reader.Fail("state for component " + std::to_string(std::bit_width(mask) - 1) + " of an object with " +
                std::to_string(behaviours.size()));
    return false;
  }
  for (std::size_t i = 0; i < behaviours.size() && !reader.Failed(); ++i) {
    if ((mask & (1u << i)) == 0) continue;
    const std::uint16_t size = reader.ReadUInt16();
    // Each component reads from its own blob alone, so one that reads too little does not shift
    // where the next one starts.
    blobReader_.Replace(reader.ReadBytes(size));
    if (reader.Failed()) break;
    behaviours[i]->OnDeserialize(blobReader_, initialState);
    // Failing the outer reader ends the loop; components read earlier keep their new state.
    if (blobReader_.Failed()) {
      reader.Fail("component " + std::to_string(i) + " state: " + blobReader_.Failure());
    }
  }
  return !reader.Failed();
}

}  // namespace engine

KORVANE_DEFINE_TYPE(engine::NetworkIdentity)
