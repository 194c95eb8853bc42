/*
 * Test doubles that plug into the keyframe and plain synchronization interfaces and keep a record
 * of the calls they get. On the writing side PosePart copies its x into a pooled PoseKeyframe,
 * which puts that single float on the wire. On the reading side the float lands in another
 * PoseKeyframe, and playback and correction calls append what they were handed to vectors a test
 * can inspect. PlaybackController drives that playback through the handler on the same object,
 * while CounterPart sends its integer without keyframes.
 */
#pragma once
// Recording parts for the replication tests: a keyframe part that carries one position and
// an unbuffered part that carries one integer, each remembering what it was asked to do.

#include <optional>
#include <stdexcept>
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/time.h"
#include "engine/math/vector3.h"
#include "foundation/object_pool.h"
#include "gameserver/replication/keyframe.h"
#include "gameserver/replication/keyframe_synchronization_handler.h"
#include "gameserver/replication/synchronization.h"

namespace replication_test {

class PoseKeyframe final : public QeSynchronization::Keyframe {
 public:
  float x = 0;
  bool throwOnRead = false;  // copied from the part's setting
  // Pooled keyframes get reused, so the fields return to their defaults; a stale x would otherwise
  // show up in a keyframe nobody has filled.
  void OnRelease() override {
    x = 0;
    throwOnRead = false;
    Keyframe::OnRelease();
  }
  void Serialize(engine::NetworkWriter& w) override { w.Write(x); }
  void Deserialize(engine::NetworkReader& r) override {
    // Throws before anything is read, so the reader still stands at the float.
    if (throwOnRead) throw std::runtime_error("pose part cannot read");
    x = r.ReadSingle();
  }
};

class PosePart final : public engine::Behaviour, public QeSynchronization::IKeyframeSynchronization {
  KORVANE_DECLARE_TYPE(PosePart, engine::Behaviour, "ReplicationTestPosePart")

 public:
  struct Applied {
    float x;
    std::optional<float> nextX;
    float playbackTime;
    float deltaTime;
    std::uint64_t keyframeID;
  };

  // The authority side's state: the game time unless told otherwise, so that a played-back
  // copy shows how far behind its owner it runs.
  float x = 0;
  // While this is true, Update overwrites x every frame; a test that sets x by hand has to clear
  // it first.
  bool followTime = true;
  bool throwOnRead = false;
  bool throwOnWrite = false;

  std::vector<Applied> applied;
  std::vector<std::pair<float, float>> corrections;  // last, next
  int preCorrections = 0;
  int postCorrections = 0;

  QeSynchronization::Keyframe* CreateEmptyKeyframe() override {
    // release() gives up the pool's owning pointer, so the caller becomes responsible for the
    // keyframe.
    auto* keyframe = QeUtility::AutoObjectPool::Obtain<PoseKeyframe>().release();
    // Taken at creation: changing the part's setting later does not affect keyframes already made.
    keyframe->throwOnRead = throwOnRead;
    return keyframe;
  }
  void PopulateSyncKeyframe(QeSynchronization::Keyframe* keyframe) override {
    if (throwOnWrite) throw std::runtime_error("pose part cannot write");
    static_cast<PoseKeyframe*>(keyframe)->x = x;
  }
  void ApplyKeyframePlayback(QeSynchronization::Keyframe* keyframe, QeSynchronization::Keyframe* next,
                             float playbackTime, float deltaTime) override {
    const auto* current = static_cast<PoseKeyframe*>(keyframe);
    std::optional<float> nextX;
    // Without a next keyframe nextX stays empty, which keeps it distinct from a next keyframe at
    // 0.
    if (next) nextX = static_cast<PoseKeyframe*>(next)->x;
    applied.push_back({current->x, nextX, playbackTime, deltaTime, current->localKeyframeID});
  }
  void CorrectKeyframe(QeSynchronization::Keyframe* last, QeSynchronization::Keyframe* next, float) override {
    // Both keyframes are dereferenced unchecked, so neither may be null; moving from 2 to 5
    // records the pair (2, 5).
    corrections.emplace_back(static_cast<PoseKeyframe*>(last)->x, static_cast<PoseKeyframe*>(next)->x);
  }
  void OnPreCorrectKeyframe() override { ++preCorrections; }
  void OnPostCorrectKeyframe() override { ++postCorrections; }

 protected:
  void Update() override {
    if (followTime) x = engine::Time::time();
  }
};

// The object's controller: plays the handler's buffer back once per frame.
class PlaybackController final : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(PlaybackController, engine::Behaviour, "ReplicationTestPlaybackController")

 protected:
  void Update() override {
    if (auto* handler = GetComponent<QeSynchronization::KeyframeSynchronizationHandler>())
      handler->UpdatePlayback(engine::Time::deltaTime(), false);
  }
};

class CounterPart final : public engine::Behaviour, public QeSynchronization::ISynchronization {
  KORVANE_DECLARE_TYPE(CounterPart, engine::Behaviour, "ReplicationTestCounterPart")

 public:
  std::int32_t value = 0;
  std::vector<std::int32_t> received;
  int cleared = 0;

  void Serialization(engine::NetworkWriter& w) override { w.Write(value); }
  void Deserialization(engine::NetworkReader& r) override {
    const std::int32_t v = r.ReadInt32();
    // A failed read records nothing, so received holds only values that really arrived.
    if (!r.Failed()) received.push_back(v);
  }
  void ClearReader(engine::NetworkReader& r) override {
    // Skips the same four bytes Deserialization would consume, leaving the reader at whatever
    // follows.
    r.ReadInt32();
    ++cleared;
  }
};

}  // namespace replication_test
