#pragma once
// SynchronizationBinder: joins the state of the ISynchronization parts of one networked
// object into one record, with no timestamps, buffer or playback; each part writes and
// reads its own state. Its timers run in the physics step.
//
// Two modes, per object:
// - server-driven (default): the authority side marks the object dirty every syncInterval
//   and the layer's replicated state carries the record;
// - owner-driven (useLocalSync): the owning client sends message 800 every
//   localSyncInterval; the server applies it and forwards it unchanged as 810 to the other
//   observers, at most once per half localSyncInterval (a record arriving sooner is
//   applied on the server only).
//
// Wire forms: 800 and 810 are the packed netId then a u16 count and the record; the
// replicated state is a packed dirty flag (absent in the spawn; 0 ends it) then the record.
// A record must fit 1024 bytes: a larger one is not sent (error logged), and a received one
// larger than that is refused.

#include <cstdint>
#include <optional>
#include <vector>

#include "engine/core/world_local.h"
#include "engine/net/network_behaviour.h"
#include "engine/net/network_message.h"
#include "gameserver/replication/local_sync.h"
#include "gameserver/replication/synchronization.h"

namespace QeSynchronization {

class SynchronizationBinder : public engine::NetworkBehaviour {
  KORVANE_DECLARE_TYPE(SynchronizationBinder, engine::NetworkBehaviour, "SynchronizationBinder")

 public:
  static constexpr std::int16_t LocalSyncMsg = 800;
  static constexpr std::int16_t LocalSyncForwardMsg = 810;

  // ---- settings
  bool useLocalSync = false;
  float localSyncInterval = 0.08f;
  // 0 switches sending off in both modes.
  float syncInterval = 0.1f;
  int channel = 0;

  // ---- state
  float lastLocalSyncTime = 0;
  float lastClientSyncTime = 0;
  float lastClientSendTime = 0;
  float lastServerDirtTime = 0;
  float lastLocalSyncForwardingTime = 0;
  // lastLocalSyncTime on the server, lastClientSyncTime elsewhere.
  float lastSyncTime() const;
  engine::NetworkIdentity* networkIdentity();
  const std::vector<ISynchronization*>& syncs() const { return syncs_; }

  // Unless owner-driven without authority: marks the object dirty.
  void SetDirty();
  // Whether there is something to send; always true here.
  virtual bool IsDirt() const { return true; }
  float GetSyncInterval() const { return syncInterval; }
  // Builds and sends an 800 now (owner).
  void SendLocalSync();

  // Registers the 810 handler on a client's connection to the server.
  static void RegisterHandler(engine::NetworkConnection* connection);

  // ---- the owner-driven route's hooks (detail::HandleOwnerMessage)
  bool CarriesInterpolationByte() const { return false; }
  bool ApplyOwnerRecord(engine::NetworkReader& record, std::optional<std::uint8_t> byte);
  bool ShouldForward(float now) const;
  std::uint8_t ForwardByte(std::uint8_t received) const { return received; }

  bool OnSerialize(engine::NetworkWriter& writer, bool initialState) override;
  void OnDeserialize(engine::NetworkReader& reader, bool initialState) override;
  int GetNetworkChannel() const override { return channel; }

  static void DeclareFields(engine::Fields<SynchronizationBinder>& f);

 protected:
  void Awake() override;
  void FixedUpdate() override;

 private:
  void FixedUpdateServer();
  void LocalSync();
  void Serialize(engine::NetworkWriter& writer);
  // Applies the record only when every part reads it cleanly; false (reader failed) else.
  bool Deserialize(engine::NetworkReader& reader);
  static void HandleLocalSync(engine::NetworkMessage& msg, bool onServer);

  static inline engine::WorldLocal<detail::LocalSyncBuffers> buffers_;

  engine::NetworkIdentity* networkIdentity_ = nullptr;
  std::vector<ISynchronization*> syncs_;
};

}  // namespace QeSynchronization

namespace Korvane {

// The binder of player objects.
class PlayerSynchronizationBinder final : public QeSynchronization::SynchronizationBinder {
  KORVANE_DECLARE_TYPE(PlayerSynchronizationBinder, QeSynchronization::SynchronizationBinder, "PlayerSynchronizationBinder")
};

}  // namespace Korvane
