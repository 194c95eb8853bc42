#pragma once
// What the keyframe handler and the synchronization binder share in their owner-driven
// mode: the class-wide buffers, the owner's readiness to send, and the road of a received
// owner message (ownership, lookup, the authority drop) and of its forward to the other
// observers.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "engine/core/debug.h"
#include "engine/net/network_behaviour.h"
#include "engine/net/network_client.h"
#include "engine/net/network_message.h"
#include "engine/net/network_server.h"
#include "engine/net/network_writer.h"

namespace QeSynchronization::detail {

// One object's keyframes or record must fit this buffer.
inline constexpr std::size_t kDataBytes = 1024;

// Class-wide per world: built and sent, or read and applied, one message at a time.
struct LocalSyncBuffers {
  engine::NetworkWriter localWriter;
  engine::NetworkReader localReader;
  std::array<std::uint8_t, kDataBytes> dataBytes{};
  engine::NetworkWriter dataWriter;
  engine::NetworkReader dataReader;
};

std::string DescribeConnection(const engine::NetworkConnection* conn);

// The owner may send: it has authority and its connection to the server is ready.
bool OwnerConnectionReady(const engine::NetworkBehaviour& component);

// Steps 1 to 4 of a received owner message once its netId is read: on the server the
// sender must own the object ("<netId> Is Not Owned By <connection>"); the object must
// exist ("Local Object Not Found") and carry a T (`missingText`); this side must not have
// authority over it (its own state coming back). Null when the message is dropped.
template <class T>
T* FindLocalSyncTarget(const engine::NetworkMessage& msg, std::uint32_t netId, bool onServer,
                       std::string_view missingText) {
  if (onServer && (!msg.conn || !msg.conn->clientOwnedObjects().count(netId))) {
    const std::string refusal = std::to_string(netId) + " Is Not Owned By " + DescribeConnection(msg.conn);
    // Logged once per row of refusals; failing the reader lets the server count the row and
    // drop a peer that keeps sending them.
    if (!msg.conn || msg.conn->badMessages == 0) engine::Debug::LogError(refusal);
    msg.reader->Fail(refusal);
    return nullptr;
  }
  engine::NetworkIdentity* identity =
      onServer ? engine::NetworkServer::FindLocalObject(netId) : engine::ClientScene::FindLocalObject(netId);
  if (!identity) {
    engine::Debug::LogWarning("Local Object Not Found");
    return nullptr;
  }
  T* target = identity->GetComponent<T>();
  if (!target) {
    engine::Debug::LogWarning(missingText);
    return nullptr;
  }
  if (target->hasAuthority()) return nullptr;
  return target;
}

// Sends the framed message to every connected observer of the object except the sender and,
// on a host, the server's own local client.
void ForwardToOtherObservers(engine::NetworkIdentity* identity, const engine::NetworkConnection* sender,
                             std::span<const std::uint8_t> message, int channel);

}  // namespace QeSynchronization::detail
