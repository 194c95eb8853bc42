/*
 * Gathers the ISynchronization parts of one object and moves their joined state over the network.
 * The physics step drives sending: an active server marks the object dirty for OnSerialize, while
 * an owning client sends its own message. Both routes build the record with Serialize and take it
 * in with Deserialize, so the parts must come in the same order on both ends.
 */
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
  // Cached once found; a null result is looked up again on the next call.
  if (!networkIdentity_) networkIdentity_ = netIdentity();
  return networkIdentity_;
}

void SynchronizationBinder::Awake() {
  // This order is the order of the parts in the record.
  GetComponents(syncs_);
  engine::NetworkServer::RegisterHandler(LocalSyncMsg, [](engine::NetworkMessage& msg) { HandleLocalSync(msg, true); });
}

void SynchronizationBinder::RegisterHandler(engine::NetworkConnection* connection) {
  if (!connection) return;
  connection->RegisterHandler(LocalSyncForwardMsg, [](engine::NetworkMessage& msg) { HandleLocalSync(msg, false); });
}

void SynchronizationBinder::FixedUpdate() {
  // An active server takes this branch even with useLocalSync set.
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
  const float now = Time::time();
  // IsDirt is asked once the timer is due. If it says no, the timer stays put and the question
  // comes again next step.
  if (!detail::ServerMarkingDue(*this, useLocalSync, syncVarDirtyBits() != 0, syncInterval, lastServerDirtTime, now) ||
      !IsDirt()) {
    return;
  }
  SetDirty();
  lastServerDirtTime = now;
}

void SynchronizationBinder::LocalSync() {
  if (IsDirt() && detail::OwnerSendDue(*this, syncInterval, localSyncInterval, lastClientSendTime, Time::time())) {
    SendLocalSync();
  }
}

void SynchronizationBinder::SendLocalSync() {
  if (detail::SendOwnerMessage(*this, LocalSyncMsg, "SynchronizationBinder: the record", std::nullopt, channel,
                               buffers_.Get(), [this](NetworkWriter& w) { Serialize(w); })) {
    // The time moves after a successful send, so a refused one can be retried next step.
    lastClientSendTime = Time::time();
  }
}

void SynchronizationBinder::Serialize(NetworkWriter& writer) {
  for (ISynchronization* sync : syncs_) sync->Serialization(writer);
}

bool SynchronizationBinder::Deserialize(NetworkReader& reader) {
  // A dry run first: ClearReader consumes exactly what Deserialization reads, so a record
  // that is cut short or malformed is found before any part applies anything.
  NetworkReader probe = reader;
  for (ISynchronization* sync : syncs_) {
    sync->ClearReader(probe);
    if (probe.Failed()) {
      // The failure happened on the copy, so it is carried over to the caller's reader.
      reader.Fail(probe.Failure());
      return false;
    }
  }
  if (hasAuthority()) {
    // Steps over the record, so that what follows it in the stream is read from the right place.
    reader = probe;
    return true;
  }
  for (ISynchronization* sync : syncs_) sync->Deserialization(reader);
  return !reader.Failed();
}

bool SynchronizationBinder::OnSerialize(NetworkWriter& writer, bool initialState) {
  if (!initialState && syncVarDirtyBits() == 0) {
    // OnDeserialize reads a flag first in any update, so the zero is needed even with nothing to
    // send.
    writer.WritePackedUInt32(0);
    return false;
  }
  if (!initialState) writer.WritePackedUInt32(1);
  Serialize(writer);
  return true;
}

void SynchronizationBinder::OnDeserialize(NetworkReader& reader, bool initialState) {
  if (!initialState && reader.ReadPackedUInt32() == 0) return;
  if (reader.Failed() || !Deserialize(reader)) return;
  lastClientSyncTime = Time::time();
}

bool SynchronizationBinder::ApplyOwnerRecord(NetworkReader& record, std::optional<std::uint8_t>) {
  return Deserialize(record);
}

bool SynchronizationBinder::ShouldForward(float now) const {
  // With the default 0.08 the gap is 0.04: after a forward at 10.00, a record at 10.03 is not
  // forwarded and one at 10.05 is.
  return now > lastLocalSyncForwardingTime + localSyncInterval * 0.5f;
}

void SynchronizationBinder::HandleLocalSync(engine::NetworkMessage& msg, bool onServer) {
  detail::HandleOwnerMessage<SynchronizationBinder>(msg, onServer, "Synchronization Binder Not Found",
                                                    LocalSyncForwardMsg, buffers_.Get());
}

}  // namespace QeSynchronization

KORVANE_DEFINE_TYPE(QeSynchronization::SynchronizationBinder)
KORVANE_DEFINE_TYPE(Korvane::PlayerSynchronizationBinder)
