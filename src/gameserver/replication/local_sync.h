#pragma once
// What the keyframe handler and the synchronization binder share in their owner-driven
// mode: the class-wide buffers, the owner's readiness to send, and the whole road of a
// received owner message and of its forward to the other observers.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "engine/core/debug.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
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
// True the first time a connection sends an owner message for an object it does not own
// (each connection's first is logged, the rest dropped without a word).
bool FirstUnownedFrom(const engine::NetworkConnection* conn);

// The owner may send: it has authority and its connection to the server is ready.
bool OwnerConnectionReady(const engine::NetworkBehaviour& component);

// The server-driven timer: whether the server should mark the object dirty now. Never in
// owner-driven mode without authority, while it is marked already, off the server, or with
// a zero interval.
bool ServerMarkingDue(const engine::NetworkBehaviour& component, bool useLocalSync, bool alreadyMarked,
                      float syncInterval, float lastServerDirtTime, float now);
// The owner's timer: whether the owner should send its state now.
bool OwnerSendDue(const engine::NetworkBehaviour& component, float syncInterval, float localSyncInterval,
                  float lastClientSendTime, float now);

// The owner's message (800, 820): `writeRecord` fills the shared buffer's writer, then the
// netId, the optional interpolation byte and the record as a blob go to the server on
// `channel`. A record over the shared buffer is not sent (logged, naming `what`). Whether
// it was sent.
template <class WriteRecord>
bool SendOwnerMessage(const engine::NetworkBehaviour& owner, std::int16_t type, std::string_view what,
                      std::optional<std::uint8_t> byte, int channel, LocalSyncBuffers& b, WriteRecord&& writeRecord) {
  engine::NetworkConnection* server = owner.connectionToServer();
  if (!server) return false;
  b.dataWriter.SeekZero();
  writeRecord(b.dataWriter);
  if (b.dataWriter.Position() > static_cast<int>(kDataBytes)) {
    engine::Debug::LogError(std::string(what) + " of " + std::to_string(owner.netId()) + ": " +
                            std::to_string(b.dataWriter.Position()) + " bytes, more than " +
                            std::to_string(kDataBytes) + "; not sent");
    return false;
  }
  engine::NetworkWriter& w = b.localWriter;
  w.SeekZero();
  w.StartMessage(type);
  w.WritePackedUInt32(owner.netId());
  if (byte) w.Write(*byte);
  w.WriteBytesAndSize(b.dataWriter.AsSpan());
  w.FinishMessage();
  server->SendBytes(w.AsSpan(), channel);
  return true;
}

// Steps 1 to 4 of a received owner message once its netId is read: on the server the
// sender must own the object (else dropped, each connection's first logged "<netId> Is Not
// Owned By <connection>", never counted as a refusal; one for an object the sender owned
// until just now was in flight and is dropped without a word); the object must exist ("Local Object Not Found") and carry a T (`missingText`);
// this side must not have authority over it (its own state coming back). Null when the
// message is dropped.
template <class T>
T* FindLocalSyncTarget(const engine::NetworkMessage& msg, std::uint32_t netId, bool onServer,
                       std::string_view missingText) {
  if (onServer && (!msg.conn || !msg.conn->clientOwnedObjects().count(netId))) {
    if (msg.conn && msg.conn->RecentlyOwned(netId, engine::World::Current().realtimeSinceStartup())) return nullptr;
    // Logged and dropped, never counted against the sender: an honest owner's keyframes in
    // flight when its authority went elsewhere meet this too.
    if (FirstUnownedFrom(msg.conn)) {
      engine::Debug::LogError(std::to_string(netId) + " Is Not Owned By " + DescribeConnection(msg.conn));
    }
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

// The one road of a received owner message, the keyframe handler's (820 on the server, 830
// on a client) and the binder's (800, 810): the netId, the target (above), the optional
// interpolation byte, the blob read into the shared buffer, the target's parts applied only
// when they read cleanly (a record that does not read is malformed input), the times, and on
// the server the forward to the other observers. T provides:
//   bool CarriesInterpolationByte() const;
//   bool ApplyOwnerRecord(engine::NetworkReader& record, std::optional<std::uint8_t> byte);
//   bool ShouldForward(float now) const;
//   std::uint8_t ForwardByte(std::uint8_t received) const;
// and the fields channel, lastLocalSyncTime, lastClientSyncTime, lastLocalSyncForwardingTime.
template <class T>
void HandleOwnerMessage(engine::NetworkMessage& msg, bool onServer, std::string_view missingText,
                        std::int16_t forwardType, LocalSyncBuffers& b) {
  engine::NetworkReader& reader = *msg.reader;
  const std::uint32_t netId = reader.ReadPackedUInt32();
  if (reader.Failed()) return;
  T* target = FindLocalSyncTarget<T>(msg, netId, onServer, missingText);
  if (!target) return;
  std::optional<std::uint8_t> byte;
  if (target->CarriesInterpolationByte()) byte = reader.ReadByte();
  const std::uint16_t count = reader.ReadBytesAndSize(std::span<std::uint8_t>(b.dataBytes));
  if (reader.Failed()) return;
  b.dataReader.Replace(std::span<const std::uint8_t>(b.dataBytes.data(), count));
  if (!target->ApplyOwnerRecord(b.dataReader, byte)) {
    reader.Fail("the record of " + std::to_string(netId) + " does not read: " + b.dataReader.Failure());
    return;
  }
  const float now = engine::Time::time();
  target->lastLocalSyncTime = now;
  if (!onServer) {
    target->lastClientSyncTime = now;
    return;
  }
  if (!target->ShouldForward(now)) return;
  engine::NetworkWriter& w = b.localWriter;
  w.SeekZero();
  w.StartMessage(forwardType);
  w.WritePackedUInt32(netId);
  if (byte) w.Write(target->ForwardByte(*byte));
  w.WriteBytesAndSize(std::span<const std::uint8_t>(b.dataBytes.data(), count));
  w.FinishMessage();
  ForwardToOtherObservers(target->networkIdentity(), msg.conn, w.AsSpan(), target->channel);
  target->lastLocalSyncForwardingTime = now;
}

}  // namespace QeSynchronization::detail
