// Playback of received keyframes on one world, fed through the handler's replicated-state
// reader: the first-keyframe rule, drift, correction, the extrapolation cap, skipping.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/core/debug.h"
#include "engine/core/game_object.h"
#include "engine/net/network_identity.h"
#include "engine/testing/driver.h"
#include "gameserver/replication/keyframe_synchronization_handler.h"
#include "gameserver/replication/test_parts.h"

namespace {

using QeSynchronization::KeyframeSynchronizationHandler;
using replication_test::PoseKeyframe;
using replication_test::PosePart;

class KeyframePlayback : public ::testing::Test {
 protected:
  // The part has to be added before the handler, which collects its object's parts when it is
  // created. Added the other way round, the part would get no keyframes.
  KeyframePlayback() {
    auto* go = engine::GameObject::Create("Body");
    go->AddComponent<engine::NetworkIdentity>();
    part = go->AddComponent<PosePart>();
    handler = go->AddComponent<KeyframeSynchronizationHandler>();
  }

  // One replicated state as a server writes it: [interpolation byte] then the keyframe.
  void Receive(std::uint8_t interpolationByte, float x, bool initial = true) {
    // A later state starts with a packed dirty flag, an initial one does not. The interpolation
    // byte is written only when the handler expects it, so turning that setting off changes both
    // sides of the test together. The byte counts steps of 10 ms.
    engine::NetworkWriter w;
    if (!initial) w.WritePackedUInt32(1);
    if (handler->synchronizeInterpolationTime) w.Write(interpolationByte);
    w.Write(x);
    engine::NetworkReader r(w.AsSpan());
    handler->OnDeserialize(r, initial);
  }
  std::size_t Buffered() const { return handler->keyframeLists().size(); }

  engine::testing::Driver d;
  PosePart* part = nullptr;
  KeyframeSynchronizationHandler* handler = nullptr;
};

TEST_F(KeyframePlayback, TheFirstKeyframeGetsTheTargetLatencyAndIsPlayedAtOnce) {
  Receive(200, 1.0f);  // 2 s in the message: ignored for the first entry
  ASSERT_EQ(Buffered(), 1u);
  // With nothing buffered there is no earlier keyframe to be timed against, so the entry takes the
  // target latency, 0.075 s by default, in place of the 2 s sent.
  EXPECT_FLOAT_EQ(handler->keyframeLists()[0]->interpolationTime, 0.075f);
  ASSERT_EQ(part->applied.size(), 1u);
  EXPECT_EQ(part->applied[0].x, 1.0f);
  EXPECT_FALSE(part->applied[0].nextX.has_value());
  EXPECT_EQ(part->applied[0].playbackTime, 0.0f);
  EXPECT_EQ(part->applied[0].deltaTime, 0.0f);
  EXPECT_EQ(part->applied[0].keyframeID, 1u);
  EXPECT_TRUE(part->corrections.empty()) << "nothing older to correct";
  // The hooks around a correction run once for every received state, even when there is no older
  // keyframe to correct.
  EXPECT_EQ(part->preCorrections, 1);
  EXPECT_EQ(part->postCorrections, 1);

  // A tiny target latency still gives the first entry 0.01 s.
  auto* go = engine::GameObject::Create("Other");
  go->AddComponent<engine::NetworkIdentity>();
  go->AddComponent<PosePart>();
  auto* other = go->AddComponent<KeyframeSynchronizationHandler>();
  other->targetLatency = 0.001f;
  engine::NetworkWriter w;
  w.Write(std::uint8_t{9});
  w.Write(2.0f);
  engine::NetworkReader r(w.AsSpan());
  other->OnDeserialize(r, true);
  EXPECT_FLOAT_EQ(other->keyframeLists()[0]->interpolationTime, 0.01f);
}

TEST_F(KeyframePlayback, ANewEntrySetsTheDriftFromTheBufferedTimeAndCorrectsTheNewestOlderOne) {
  Receive(0, 1.0f);
  Receive(10, 2.0f, false);  // 0.1 s
  EXPECT_EQ(part->corrections, (std::vector<std::pair<float, float>>{{1.0f, 2.0f}}));
  // With no drift correction, playback time grows by exactly the frame time, which keeps the sums
  // below exact.
  handler->timeCorrectionSpeed = 0;
  handler->UpdatePlayback(0.03f, false);
  ASSERT_EQ(Buffered(), 2u);
  EXPECT_FLOAT_EQ(handler->playbackTime(), 0.03f);

  Receive(10, 3.0f, false);
  // 0.1 (new) - 0.03 (played) + 0.1 (second entry) - 0.075 (target)
  EXPECT_NEAR(handler->timeDrift(), 0.095f, 1e-6f);
  EXPECT_EQ(part->corrections.back(), (std::pair<float, float>{2.0f, 3.0f}));
  EXPECT_EQ(handler->currentLocalKeyframeID(), 3u);
  // The correction goes to the newest older entry, 2 against 3, but playback at 0.03 s has not
  // passed the first interval, so the parts are still shown 1 on the way to 2.
  EXPECT_EQ(part->applied.back().x, 1.0f);
  EXPECT_EQ(part->applied.back().nextX, 2.0f);
  EXPECT_EQ(part->applied.back().keyframeID, 1u);
}

TEST_F(KeyframePlayback, DriftIsAbsorbedAtTheCorrectionSpeedOfTheRemainder) {
  handler->targetLatency = 0.01f;
  Receive(0, 1.0f);
  Receive(10, 2.0f, false);
  // Nothing has been played yet, so the drift is 0.1 buffered less the 0.01 target, 0.09.
  ASSERT_NEAR(handler->timeDrift(), 0.09f, 1e-6f);

  const float frame = 1.0f / 60.0f;
  handler->UpdatePlayback(frame, false);
  // One thirtieth of the remaining drift is taken in this frame: 0.09 / 30 = 0.003 is added to
  // playback time and leaves the drift, which falls to 0.087.
  EXPECT_NEAR(handler->playbackTime(), frame + 0.003f, 1e-6f);
  EXPECT_NEAR(handler->timeDrift(), 0.087f, 1e-6f);
  // Parts get the true frame time and not the corrected step, so whatever they let decay over time
  // does not speed up with the drift.
  EXPECT_EQ(part->applied.back().deltaTime, frame);

  // A shortfall slows playback down: negative drift takes time off.
  handler->targetLatency = 0.3f;
  // About 0.02 s has been played, so the drift becomes roughly 0.1 - 0.02 + 0.1 - 0.3 = -0.12.
  Receive(10, 3.0f, false);
  ASSERT_LT(handler->timeDrift(), 0.0f);
  const float before = handler->playbackTime();
  handler->UpdatePlayback(frame, false);
  EXPECT_LT(handler->playbackTime() - before, frame);
}

TEST_F(KeyframePlayback, PlaybackPastTheNewestKeyframeStopsAtTwiceItsInterval) {
  handler->timeCorrectionSpeed = 0;
  Receive(0, 1.0f);
  Receive(10, 2.0f, false);
  // Thirty frames are 0.5 s, well past the cap: the newest interval, 0.1 s, times the factor of 2.
  for (int i = 0; i < 30; ++i) handler->UpdatePlayback(1.0f / 60.0f, false);
  ASSERT_EQ(Buffered(), 1u) << "the older entry was passed";
  EXPECT_FLOAT_EQ(handler->playbackTime(), 0.2f);
  EXPECT_EQ(part->applied.back().x, 2.0f);
  EXPECT_FALSE(part->applied.back().nextX.has_value());

  // The factor is read on each update, so raising it lets a stopped playback move on, here up to 3
  // x 0.1. With the limit off, the last step adds its whole 0.5 s.
  handler->maxPlaybackTimeFactor = 3;
  for (int i = 0; i < 30; ++i) handler->UpdatePlayback(1.0f / 60.0f, false);
  EXPECT_FLOAT_EQ(handler->playbackTime(), 0.3f);

  handler->limitMaxPlaybackTime = false;
  handler->UpdatePlayback(0.5f, false);
  EXPECT_FLOAT_EQ(handler->playbackTime(), 0.8f);
}

TEST_F(KeyframePlayback, WhileANextEntryExistsTheCapIsItsInterval) {
  handler->timeCorrectionSpeed = 0;
  Receive(0, 1.0f);
  handler->UpdatePlayback(1.0f, false);
  EXPECT_FLOAT_EQ(handler->playbackTime(), 0.15f) << "alone: 2 x the first entry's 0.075 s";
  Receive(30, 2.0f, false);  // 0.3 s away: the cap is 0.6 s, so playback moves on into it
  handler->UpdatePlayback(0.1f, false);
  // 0.15 + 0.1 = 0.25 is short of the new entry's 0.3 s, so the first entry has not been passed
  // and both stay buffered.
  EXPECT_FLOAT_EQ(handler->playbackTime(), 0.25f);
  EXPECT_EQ(Buffered(), 2u);
}

TEST_F(KeyframePlayback, SkippingJumpsToTheNewestEntryAtItsInterval) {
  Receive(0, 1.0f);
  Receive(10, 2.0f, false);
  Receive(20, 3.0f, false);
  ASSERT_EQ(Buffered(), 3u);
  handler->UpdatePlayback(0.001f, true);
  ASSERT_EQ(Buffered(), 1u);
  // After a skip, playback stands at the newest entry's own interval, 0.2 s from the byte 20,
  // whatever the old playback time was.
  EXPECT_FLOAT_EQ(handler->playbackTime(), 0.2f);
  EXPECT_EQ(part->applied.back().x, 3.0f);
}

TEST_F(KeyframePlayback, WithoutTheInterpolationByteTheSendIntervalIsUsed) {
  handler->synchronizeInterpolationTime = false;
  handler->syncInterval = 0.25f;
  Receive(0, 1.0f);
  Receive(0, 2.0f, false);
  EXPECT_FLOAT_EQ(handler->keyframeLists()[1]->interpolationTime, 0.25f);
  // In this mode the interval is a fixed 0.08 s, and the 0.25 s set above no longer counts.
  handler->useLocalSync = true;
  Receive(0, 3.0f, false);
  EXPECT_FLOAT_EQ(handler->keyframeLists()[2]->interpolationTime, 0.08f);
}

TEST_F(KeyframePlayback, AZeroDirtyFlagCarriesNothing) {
  Receive(0, 1.0f);
  engine::NetworkWriter w;
  // After a flag of 0 no interpolation byte and no keyframe follow, so the handler must stop here
  // or it would read into whatever comes next in the message.
  w.WritePackedUInt32(0);
  engine::NetworkReader r(w.AsSpan());
  handler->OnDeserialize(r, false);
  EXPECT_EQ(Buffered(), 1u);
  EXPECT_EQ(r.Remaining(), 0);
}

TEST_F(KeyframePlayback, ATruncatedOrUnreadableKeyframeLeavesTheBufferAsItWas) {
  Receive(0, 1.0f);
  Receive(10, 2.0f, false);
  // These are taken before the bad messages, because a state must be read in full before any part
  // is told of a correction. If hooks ran first, a truncated message would leave the parts half
  // corrected.
  const auto corrections = part->corrections;
  const int pre = part->preCorrections;

  const std::uint8_t truncated[] = {1, 10, 0x00, 0x00};  // flag, byte, half a float
  engine::NetworkReader r(truncated);
  handler->OnDeserialize(r, false);
  EXPECT_TRUE(r.Failed());
  EXPECT_EQ(Buffered(), 2u);
  EXPECT_EQ(handler->currentLocalKeyframeID(), 2u);
  EXPECT_EQ(part->corrections, corrections);
  EXPECT_EQ(part->preCorrections, pre);

  engine::LogCapture logs;
  // This message has all its bytes, but the part throws while reading. The handler has to catch
  // that, log it and drop the entry, so one faulty part does not stop the receiving loop.
  part->throwOnRead = true;
  Receive(10, 3.0f, false);
  EXPECT_EQ(Buffered(), 2u);
  EXPECT_TRUE(logs.Contains(engine::LogSeverity::Error, "pose part cannot read"));
}

// Nothing plays the buffer back: it keeps the newest entries only.
TEST_F(KeyframePlayback, WithoutPlaybackTheBufferKeepsOnlyTheNewestEntries) {
  Receive(0, 0.0f);
  for (int i = 1; i < 500; ++i) Receive(10, static_cast<float>(i), false);
  EXPECT_EQ(Buffered(), KeyframeSynchronizationHandler::MaxBufferedKeyframeLists);
  // Skipping to the newest entry shows which end was cut: 499 is still there, so the oldest ones
  // were dropped.
  handler->UpdatePlayback(0.001f, true);
  EXPECT_EQ(part->applied.back().x, 499.0f);
}

TEST_F(KeyframePlayback, ReleasedEntriesGoBackToThePool) {
  Receive(0, 1.0f);
  Receive(10, 2.0f, false);
  Receive(10, 3.0f, false);
  const std::size_t pooled = QeUtility::AutoObjectPool::PooledCount(typeid(PoseKeyframe));
  // These pointers outlive the entry's stay in the buffer and are used only to compare addresses
  // after the release, not to read through.
  const auto* passed = handler->keyframeLists()[0];
  const QeSynchronization::Keyframe* passedKeyframe = passed->keyframes[0];
  // The skip passes the two older entries, so two lists and two keyframes go back to the pool,
  // while the newest stays buffered.
  handler->UpdatePlayback(0.001f, true);
  EXPECT_EQ(QeUtility::AutoObjectPool::PooledCount(typeid(PoseKeyframe)), pooled + 2);
  EXPECT_EQ(QeUtility::AutoObjectPool::PooledCount(typeid(KeyframeSynchronizationHandler::KeyframeList)), 2u);
  Receive(10, 4.0f, false);
  EXPECT_EQ(handler->keyframeLists().back(), passed) << "the list reused, not made anew";
  EXPECT_EQ(handler->keyframeLists().back()->keyframes[0], passedKeyframe);
}

// The replicated state a server writes: [dirty flag] [interpolation byte] keyframes.
TEST_F(KeyframePlayback, TheStateCarriesTheIntervalSinceTheLastSendAndNothingWhenNotDirty) {
  using Bytes = std::vector<std::uint8_t>;
  // Runs one send and returns its bytes; the handler's answer, whether it wrote a state, comes
  // back through the reference.
  auto write = [&](bool initial, bool& wrote) {
    engine::NetworkWriter w;
    wrote = handler->OnSerialize(w, initial);
    return w.ToArray();
  };
  auto floatBytes = [](float x) {
    engine::NetworkWriter w;
    w.Write(x);
    return w.ToArray();
  };
  // The part's value is held fixed so that the same four bytes can be expected after time has
  // moved on.
  part->followTime = false;
  part->x = 1.5f;
  d.Step();
  bool wrote = false;
  Bytes spawn = {0};  // no flag in the spawn; no earlier send
  const Bytes x = floatBytes(1.5f);
  spawn.insert(spawn.end(), x.begin(), x.end());
  EXPECT_EQ(write(true, wrote), spawn);
  EXPECT_TRUE(wrote);

  EXPECT_EQ(write(false, wrote), Bytes{0}) << "not dirty: the flag 0 alone";
  EXPECT_FALSE(wrote);

  d.Step(0.255);
  handler->SetDirty();
  EXPECT_TRUE(handler->isDirty);
  EXPECT_EQ(handler->syncVarDirtyBits() & 1u, 1u);
  // The first byte is the dirty flag and the second the time since the last send: 0.255 s is 25.5
  // steps of 10 ms, cut to 25.
  Bytes delta = {1, 25};
  delta.insert(delta.end(), x.begin(), x.end());
  EXPECT_EQ(write(false, wrote), delta);
  EXPECT_TRUE(wrote);
  // Sending clears the mark, so each later state needs its own SetDirty, as below.
  EXPECT_FALSE(handler->isDirty);

  handler->synchronizeInterpolationTime = false;
  handler->SetDirty();
  Bytes bare = {1};
  bare.insert(bare.end(), x.begin(), x.end());
  EXPECT_EQ(write(false, wrote), bare);
}

TEST_F(KeyframePlayback, APartThatFailsToWriteEndsTheKeyframesWithItsErrorLogged) {
  auto* go = engine::GameObject::Create("Two");
  go->AddComponent<engine::NetworkIdentity>();
  auto* first = go->AddComponent<PosePart>();
  auto* last = go->AddComponent<PosePart>();
  auto* two = go->AddComponent<KeyframeSynchronizationHandler>();
  ASSERT_EQ(two->syncs().size(), 2u);
  first->followTime = last->followTime = false;
  first->x = 1;
  last->x = 2;

  engine::LogCapture logs;
  first->throwOnWrite = true;
  engine::NetworkWriter w;
  two->OnSerialize(w, true);
  // The one byte left is the interpolation byte. Keyframes follow each other without tags or
  // lengths, so writing the second part's would make a reader take it for the first part's.
  EXPECT_EQ(w.ToArray(), std::vector<std::uint8_t>{0}) << "the parts after the failing one are skipped";
  EXPECT_TRUE(logs.Contains(engine::LogSeverity::Error, "pose part cannot write"));
  EXPECT_EQ(QeUtility::AutoObjectPool::PooledCount(typeid(PoseKeyframe)), 1u) << "its keyframe went back to the pool";
}

// A side that is handed the object drops what it buffered as an observer, and what comes in
// afterwards is read and ignored: nothing it plays back overwrites its own parts.
TEST_F(KeyframePlayback, GainingAuthorityDropsTheBufferAndLaterKeyframesAreIgnored) {
  Receive(0, 1.0f);
  Receive(10, 2.0f, false);
  ASSERT_EQ(Buffered(), 2u);
  // Receiving applies keyframes at once, so some were already played back. The count is kept to
  // show that none is added after the change of authority.
  const std::size_t applied = part->applied.size();
  handler->GetComponent<engine::NetworkIdentity>()->ForceAuthority(true);
  EXPECT_EQ(Buffered(), 0u);
  EXPECT_EQ(handler->playbackTime(), 0.0f);
  EXPECT_EQ(handler->timeDrift(), 0.0f);
  // The state is still sent to a side that now owns the object, for instance when it was already
  // under way, and must be taken without entering the buffer.
  Receive(10, 3.0f, false);
  handler->UpdatePlayback(0.05f, false);
  EXPECT_EQ(Buffered(), 0u);
  EXPECT_EQ(part->applied.size(), applied) << "nothing played back with authority";
  EXPECT_EQ(QeUtility::AutoObjectPool::PooledCount(typeid(KeyframeSynchronizationHandler::KeyframeList)), 2u);
}

TEST_F(KeyframePlayback, OwnerDrivenWithoutAuthorityNeverMarksItselfDirty) {
  handler->useLocalSync = true;
  // In owner-driven mode the side with authority is the one that sends. This object has none, so
  // the call does nothing and no dirty bit is set.
  handler->SetDirty();
  EXPECT_FALSE(handler->isDirty);
  EXPECT_EQ(handler->syncVarDirtyBits(), 0u);
}

TEST(KeyframeInterpolationByte, TenMillisecondStepsTruncatedAndCapped) {
  const struct {
    float seconds;
    int byte;
  } cases[] = {{0.0f, 0}, {-1.0f, 0}, {0.0099f, 0}, {0.0149f, 1}, {0.03f, 3},
               {0.1f, 10}, {2.55f, 255}, {3.0f, 255}, {1e9f, 255}};
  for (const auto& c : cases)
    EXPECT_EQ(KeyframeSynchronizationHandler::InterpolationByte(c.seconds), c.byte) << c.seconds;
}

TEST(KeyframePool, ADisposedKeyframeComesBackResetAndEachWorldHasItsOwn) {
  engine::testing::Driver d;
  // After release() no smart pointer owns the keyframe; Dispose is what hands it back to the pool.
  auto* a = QeUtility::AutoObjectPool::Obtain<PoseKeyframe>().release();
  a->x = 5;
  a->localKeyframeID = 9;
  a->Dispose();
  EXPECT_EQ(QeUtility::AutoObjectPool::PooledCount(typeid(PoseKeyframe)), 1u);
  auto* b = QeUtility::AutoObjectPool::Obtain<PoseKeyframe>().release();
  // The same object comes out again, so any field the reset missed would carry an old value into a
  // new keyframe.
  EXPECT_EQ(a, b);
  EXPECT_EQ(b->x, 0.0f) << "reset by OnRelease";
  EXPECT_EQ(b->localKeyframeID, 0u);
  b->Dispose();

  // The pool is the world's: another world starts empty.
  engine::testing::Driver other;
  EXPECT_EQ(QeUtility::AutoObjectPool::PooledCount(typeid(PoseKeyframe)), 0u);
}

}  // namespace
