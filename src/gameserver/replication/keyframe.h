#pragma once
// Keyframe and IKeyframeSynchronization: what a part of a networked object replicates
// through the object's KeyframeSynchronizationHandler.
//
// A concrete keyframe is pooled (AutoObjectPool), so it must be default-constructible and
// reset every field of its own in OnRelease (calling the base). Deserialize reads exactly
// what Serialize writes, deciding optional fields only from settings both ends share (the
// part copies its settings into the keyframe when it makes one), never from unwritten flags.

#include <cstdint>
#include <memory>

#include "engine/net/network_writer.h"
#include "foundation/object_pool.h"

namespace QeSynchronization {

class Keyframe : public QeUtility::IAutoPoolableObject {
 public:
  // The handler's receive counter when this keyframe arrived; 0 for one made for sending.
  std::uint64_t localKeyframeID = 0;

  void OnObtain() override {}
  void OnRelease() override { localKeyframeID = 0; }
  // Back to the pool (which calls OnRelease).
  virtual void Dispose() { QeUtility::AutoObjectPool::Release(std::unique_ptr<IAutoPoolableObject>(this)); }
  virtual void Serialize(engine::NetworkWriter& writer) = 0;
  virtual void Deserialize(engine::NetworkReader& reader) = 0;
};

class IKeyframeSynchronization {
 public:
  virtual ~IKeyframeSynchronization() = default;
  // A fresh keyframe of the part's own type from the pool, with the part's settings.
  virtual Keyframe* CreateEmptyKeyframe() = 0;
  // Authority side: the part's current state into the keyframe.
  virtual void PopulateSyncKeyframe(Keyframe* keyframe) = 0;
  // keyframe is the current one, nextKeyframe the following one or null, playbackTime the
  // seconds since keyframe, deltaTime the frame time (0 right after a reception).
  virtual void ApplyKeyframePlayback(Keyframe* keyframe, Keyframe* nextKeyframe, float playbackTime,
                                     float deltaTime) = 0;
  // A new keyframe arrived: lastKeyframe is this part's keyframe of the previously newest
  // entry, nextKeyframe the new one.
  virtual void CorrectKeyframe(Keyframe* lastKeyframe, Keyframe* nextKeyframe, float interpolationTime) = 0;
  virtual void OnPreCorrectKeyframe() = 0;
  virtual void OnPostCorrectKeyframe() = 0;
};

}  // namespace QeSynchronization
