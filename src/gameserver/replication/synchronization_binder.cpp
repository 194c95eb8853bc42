#include "gameserver/replication/synchronization_binder.h"

#include <string>

#include "engine/core/debug.h"
#include "engine/core/game_object.h"
#include "engine/core/time.h"
#include "engine/net/network_server.h"

namespace QeSynchronization {

using engine::NetworkReader;
using engine::NetworkWriter;
using engine::Time;

void SynchronizationBinder::DeclareFields(engine::Fields<SynchronizationBinder>& f) {
  f.Field("useLocalSync", &Self::useLocalSync)
      .Field("localSyncInterval", &Self::localSyncInterval)
      .Field("syncInterval", &Self::syncInterval)
      .Field("channel", &Self::channel);
}

float SynchronizationBinder::lastSyncTime() const {
  return engine::NetworkServer::active() ? lastLocalSyncTime : lastClientSyncTime;
}

engine::NetworkIdentity* SynchronizationBinder::networkIdentity() {
  if (!networkIdentity_) networkIdentity_ = netIdentity();
  return networkIdentity_;
}

void SynchronizationBinder::Awake() {
  GetComponents(syncs_);
  engine::NetworkServer::RegisterHandler(LocalSyncMsg, [](engine::NetworkMessage& msg) { HandleLocalSync(msg, true); });
}

void SynchronizationBinder::RegisterHandler(engine::NetworkConnection* connection) {
  if (!connection) return;
  connection->RegisterHandler(LocalSyncForwardMsg, [](engine::NetworkMessage& msg) { HandleLocalSync(msg, false); });
}

void SynchronizationBinder::FixedUpdate() {
  if (engine::NetworkServer::active()) {
    FixedUpdateServer();
  } else if (useLocalSync) {
    LocalSync();
  }
}

void SynchronizationBinder::SetDirty() {
  if (useLocalSync && !hasAuthority()) return;
  SetDirtyBit(1);
}

void SynchronizationBinder::FixedUpdateServer() {
  if (useLocalSync && !hasAuthority()) return;
  if (syncVarDirtyBits() != 0) return;
  if (!engine::NetworkServer::active() || !isServer() || syncInterval == 0) return;
  const float now = Time::time();
  if (now >= lastServerDirtTime + syncInterval && IsDirt()) {
    SetDirty();
    lastServerDirtTime = now;
  }
}

void SynchronizationBinder::LocalSync() {
  if (syncInterval == 0 || !IsDirt() || !detail::OwnerConnectionReady(*this)) return;
  if (Time::time() > lastClientSendTime + localSyncInterval) SendLocalSync();
}

void SynchronizationBinder::SendLocalSync() {
  engine::NetworkConnection* server = connectionToServer();
  if (!server) return;
  detail::LocalSyncBuffers& b = buffers_.Get();
  b.dataWriter.SeekZero();
  Serialize(b.dataWriter);
  if (b.dataWriter.Position() > static_cast<int>(detail::kDataBytes)) {
    engine::Debug::LogError("SynchronizationBinder: the record of " + std::to_string(netId()) + " takes " +
                            std::to_string(b.dataWriter.Position()) + " bytes, more than " +
                            std::to_string(detail::kDataBytes) + "; not sent");
    return;
  }
  NetworkWriter& w = b.localWriter;
  w.SeekZero();
  w.StartMessage(LocalSyncMsg);
  w.WritePackedUInt32(netId());
  w.WriteBytesAndSize(b.dataWriter.AsSpan());
  w.FinishMessage();
  server->SendBytes(w.AsSpan(), channel);
  lastClientSendTime = Time::time();
}

void SynchronizationBinder::Serialize(NetworkWriter& writer) {
  for (ISynchronization* sync : syncs_) sync->Serialization(writer);
}

void SynchronizationBinder::Deserialize(NetworkReader& reader) {
  const bool authority = hasAuthority();
  for (ISynchronization* sync : syncs_) {
    if (authority) {
      sync->ClearReader(reader);
    } else {
      sync->Deserialization(reader);
    }
  }
}

bool SynchronizationBinder::OnSerialize(NetworkWriter& writer, bool initialState) {
  if (!initialState && syncVarDirtyBits() == 0) {
    writer.WritePackedUInt32(0);
    return false;
  }
  if (!initialState) writer.WritePackedUInt32(1);
  Serialize(writer);
  return true;
}

void SynchronizationBinder::OnDeserialize(NetworkReader& reader, bool initialState) {
  if (!initialState && reader.ReadPackedUInt32() == 0) return;
  if (reader.Failed()) return;
  Deserialize(reader);
  lastClientSyncTime = Time::time();
}

void SynchronizationBinder::HandleLocalSync(engine::NetworkMessage& msg, bool onServer) {
  NetworkReader& reader = *msg.reader;
  const std::uint32_t netId = reader.ReadPackedUInt32();
  if (reader.Failed()) return;
  auto* binder =
      detail::FindLocalSyncTarget<SynchronizationBinder>(msg, netId, onServer, "Synchronization Binder Not Found");
  if (!binder) return;

  detail::LocalSyncBuffers& b = buffers_.Get();
  const std::uint16_t count = reader.ReadBytesAndSize(std::span<std::uint8_t>(b.dataBytes));
  if (reader.Failed()) return;
  b.dataReader.Replace(std::span<const std::uint8_t>(b.dataBytes.data(), count));
  binder->Deserialize(b.dataReader);
  const float now = Time::time();
  binder->lastLocalSyncTime = now;
  if (!onServer) {
    binder->lastClientSyncTime = now;
    return;
  }
  if (!(now > binder->lastLocalSyncForwardingTime + binder->localSyncInterval * 0.5f)) return;

  NetworkWriter& w = b.localWriter;
  w.SeekZero();
  w.StartMessage(LocalSyncForwardMsg);
  w.WritePackedUInt32(netId);
  w.WriteBytesAndSize(std::span<const std::uint8_t>(b.dataBytes.data(), count));
  w.FinishMessage();
  detail::ForwardToOtherObservers(binder->networkIdentity(), msg.conn, w.AsSpan(), binder->channel);
  binder->lastLocalSyncForwardingTime = now;
}

}  // namespace QeSynchronization
