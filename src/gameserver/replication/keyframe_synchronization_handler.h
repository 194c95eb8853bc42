#pragma once
// KeyframeSynchronizationHandler: replicates one networked object by time-stamped keyframes.
// It gathers one keyframe from each IKeyframeSynchronization part of the object, sends them
// together, buffers what it receives and plays the buffer back a little behind real time on
// a drift-corrected clock.
//
// Two modes, per object:
// - server-driven (default): the authority side marks the handler dirty every syncInterval
//   and the layer's replicated state carries the keyframes to every observer;
// - owner-driven (useLocalSync): the owning client sends message 820 every
//   localSyncInterval; the server plays it back itself and forwards it unchanged as 830 to
//   every other observer.
//
// Wire forms (little-endian, packed integers):
//   interpolation byte  seconds since the sender's previous send / 0.01, truncated, at most
//                       255 (0 before the first send); only with synchronizeInterpolationTime
//   keyframes           each part's keyframe in part order, nothing between them
//   820, 830            packed netId, [interpolation byte], u16 count + keyframes
//   replicated state    packed dirty flag (absent in the spawn; 0 ends it), [interpolation
//                       byte], keyframes
// A receiver without the byte uses its own send interval.
//
// Playback: the first keyframe into an empty buffer is given max(targetLatency, 0.01) s;
// each arrival sets timeDrift to the buffered time beyond targetLatency, which playback
// absorbs at timeCorrectionSpeed of the remainder per second; with limitMaxPlaybackTime,
// playback past the newest keyframe stops at maxPlaybackTimeFactor times its interval.
//
// One object's keyframes must fit 1024 bytes: a larger set is not sent (error logged), and
// a received blob larger than that is refused.

#include <cstdint>
#include <optional>
#include <vector>

#include "engine/core/world_local.h"
#include "engine/net/network_behaviour.h"
#include "engine/net/network_message.h"
#include "gameserver/replication/keyframe.h"
#include "gameserver/replication/local_sync.h"

namespace QeSynchronization {

class KeyframeSynchronizationHandler : public engine::NetworkBehaviour {
  KORVANE_DECLARE_TYPE(KeyframeSynchronizationHandler, engine::NetworkBehaviour, "KeyframeSynchronizationHandler")

 public:
  static constexpr std::int16_t LocalSyncMsg = 820;
  static constexpr std::int16_t LocalSyncForwardMsg = 830;
  // Entries the buffer holds at most: when nothing plays it back (or a peer floods it),
  // the oldest go first. Some seconds of keyframes at the default rates.
  static constexpr std::size_t MaxBufferedKeyframeLists = 64;

  // One keyframe per part, in the handler's part order.
  class KeyframeList final : public QeUtility::IAutoPoolableObject {
   public:
    std::vector<Keyframe*> keyframes;
    // Seconds from the previous entry to this one.
    float interpolationTime = 0;

    void OnObtain() override {}
    // Disposes every keyframe and empties the list.
    void OnRelease() override;
    void Dispose() { QeUtility::AutoObjectPool::Release(std::unique_ptr<IAutoPoolableObject>(this)); }
  };

  // ---- settings
  bool synchronizeInterpolationTime = true;
  bool limitMaxPlaybackTime = true;
  float maxPlaybackTimeFactor = 2;
  float targetLatency = 0.075f;
  float timeCorrectionSpeed = 2;
  bool useLocalSync = false;
  float localSyncInterval = 0.08f;
  // 0 switches sending off in both modes.
  float syncInterval = 0.1f;
  int channel = 0;

  // ---- state, read by the unit motors
  bool isDirty = false;
  float lastLocalSyncTime = 0;
  float lastClientSyncTime = 0;
  float lastClientSendTime = 0;
  float lastServerSendTime = 0;
  float lastServerDirtTime = 0;
  float lastLocalSyncForwardingTime = 0;
  // lastLocalSyncTime on the server, lastClientSyncTime elsewhere.
  float lastSyncTime() const;
  engine::NetworkIdentity* networkIdentity();

  // Oldest first; entry 0 is being played.
  const std::vector<KeyframeList*>& keyframeLists() const { return keyframeLists_; }
  float playbackTime() const { return playbackTime_; }
  float timeDrift() const { return timeDrift_; }
  std::uint64_t currentLocalKeyframeID() const { return currentLocalKeyframeID_; }
  const std::vector<IKeyframeSynchronization*>& syncs() const { return syncs_; }

  // Unless owner-driven without authority: marks the object dirty and sets isDirty.
  virtual void SetDirty();
  // Whether there is something to send; always true here.
  virtual bool IsDirty() const { return true; }
  // Builds and sends an 820 now (owner).
  void SendLocalSync();
  // Advances and applies playback; the object's controller calls it once per frame. A
  // dedicated server passes skipKeyframes.
  void UpdatePlayback(float deltaTime, bool skipKeyframes);

  // Registers the 830 handler on a client's connection to the server.
  static void RegisterHandler(engine::NetworkConnection* connection);

  // The interpolation byte of an interval (0 for one not above 0).
  static std::uint8_t InterpolationByte(float seconds);

  // ---- the owner-driven route's hooks (detail::HandleOwnerMessage)
  bool CarriesInterpolationByte() const { return synchronizeInterpolationTime; }
  bool ApplyOwnerRecord(engine::NetworkReader& record, std::optional<std::uint8_t> byte);
  bool ShouldForward(float) const { return true; }
  std::uint8_t ForwardByte(std::uint8_t received) const;

  bool OnSerialize(engine::NetworkWriter& writer, bool initialState) override;
  void OnDeserialize(engine::NetworkReader& reader, bool initialState) override;
  float GetNetworkSendInterval() const override { return useLocalSync ? localSyncInterval : syncInterval; }
  int GetNetworkChannel() const override { return channel; }

  static void DeclareFields(engine::Fields<KeyframeSynchronizationHandler>& f);

 protected:
  void Awake() override;
  void Update() override;
  void OnDestroy() override;
  // What was buffered before this side drove the object (its spawn state, say) is stale
  // from now on: played back, it would overwrite what the authority writes.
  void OnStartAuthority() override;

 private:
  void UpdateServer();
  void LocalSync();
  void SerializeKeyframes(engine::NetworkWriter& writer);
  // False when the keyframes did not read (nothing changed then, unless a part threw after
  // the buffer took the entry).
  bool DeserializeKeyframes(engine::NetworkReader& reader, float interpolationTime);
  void ReleaseBuffer();
  static void HandleLocalSync(engine::NetworkMessage& msg, bool onServer);
  static detail::LocalSyncBuffers& Buffers() { return buffers_.Get(); }

  static inline engine::WorldLocal<detail::LocalSyncBuffers> buffers_;

  engine::NetworkIdentity* networkIdentity_ = nullptr;
  std::vector<KeyframeList*> keyframeLists_;
  float playbackTime_ = 0;
  float timeDrift_ = 0;
  std::uint64_t currentLocalKeyframeID_ = 0;
  std::vector<IKeyframeSynchronization*> syncs_;
};

}  // namespace QeSynchronization
