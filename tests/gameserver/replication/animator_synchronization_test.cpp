// Animator synchronization on one world with the test unit's controller: the record and
// keyframe bytes (golden), empty-state layers, when a state is restarted (the time margin,
// the ignored states), the start offset, cross-fades along the controller's transitions, a
// keyframe applied once, and refused samples.

#include "gameserver/replication/animator_synchronization.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "engine/anim/animator.h"
#include "engine/core/game_object.h"
#include "engine/net/network_identity.h"
#include "engine/testing/driver.h"
#include "gameserver/replication/animator_support.h"
#include "gameserver/replication/hex.h"

namespace {

using QeSynchronization::AnimatorSynchronization;
using QeSynchronization::KeyframeAnimatorSynchronization;

using replication_test::Hex;

struct Call {
  std::string kind;  // "play" or "fade"
  std::int32_t hash;
  int layer;
  float time;
  float duration;
};

class AnimatorSync : public ::testing::Test {
 protected:
  AnimatorSync() { replication_test::InstallBakedDescriptions(); }

  template <class Part>
  Part* Make() {
    auto* go = engine::GameObject::Create("Unit");
    go->AddComponent<engine::NetworkIdentity>();
    auto* animator = go->AddComponent<engine::Animator>();
    animator->SetController(replication_test::TestUnitController());
    auto* part = go->AddComponent<Part>();
    part->animator = engine::Ref<engine::Animator>(animator);
    part->updateAnimatorManually = true;
    replication_test::ConfigureTestUnitAnimator(*part);
    return part;
  }
  static engine::Animator* Anim(QeSynchronization::AnimatorSynchronizationBase* part) { return part->animator.Get(); }
  // Base layer in Run at half its length, the upper layer resting at weight 0.25.
  static void Pose(engine::Animator* a) {
    a->SetFloat("Speed", 1.0f);  // keeps Run from fading back to Idle
    a->Play(engine::StringHash("Base.Run"), 0, 0.5f);
    a->Update(0);
    a->SetLayerWeight(1, 0.25f);
    a->SetInteger("Weapon", 3);
    a->SetBool("Crouch", true);
  }
  static std::vector<std::uint8_t> Record(AnimatorSynchronization* part) {
    engine::NetworkWriter w;
    part->Serialization(w);
    return w.ToArray();
  }
  void Record(const std::vector<std::uint8_t>& bytes, AnimatorSynchronization* copy, bool expectRead = true) {
    engine::NetworkReader r(bytes);
    copy->Deserialization(r);
    EXPECT_EQ(!r.Failed(), expectRead) << Hex(bytes);
  }
  void Recording(AnimatorSynchronization* copy) {
    calls.clear();
    play = [this](std::int32_t h, int l, float t) { calls.push_back({"play", h, l, t, 0}); };
    fade = [this](std::int32_t h, int l, float t, float dur) { calls.push_back({"fade", h, l, t, dur}); };
    (void)copy;
  }

  engine::testing::Driver d;
  std::vector<Call> calls;
  QeSynchronization::AnimatorSynchronizationBase::PlayAnimationDelegate play;
  QeSynchronization::AnimatorSynchronizationBase::CrossFadeAnimationDelegate fade;
};

TEST_F(AnimatorSync, GoldenBytesOfTheRecordAndTheKeyframe) {
  auto* record = Make<AnimatorSynchronization>();
  Pose(Anim(record));
  EXPECT_EQ(Hex(Record(record)),
            "01 "           // the upper layer rests in its empty state
            "43 86 D3 8F "  // Base.Run, int32
            "00 38 "        // 0.5 as a half
            "00 00 80 3E "  // upper weight 0.25, float
            "00 3C "        // Speed 1 as a half
            "03 00 00 00 "  // Weapon 3, int32
            "01 00");       // Crouch, Wave

  auto* keyed = Make<KeyframeAnimatorSynchronization>();
  Pose(Anim(keyed));
  auto* keyframe = keyed->CreateEmptyKeyframe();
  keyed->PopulateSyncKeyframe(keyframe);
  engine::NetworkWriter w;
  keyframe->Serialize(w);
  keyframe->Dispose();
  EXPECT_EQ(Hex(w.ToArray()),
            "01 "              // packed bits
            "FB 43 86 D3 8F "  // a negative hash packs into 5 bytes
            "00 38 "
            "00 34 "  // weight as a half
            "00 3C "
            "03 "  // packed integer
            "01 00");
}

TEST_F(AnimatorSync, EmptyStateLayersSendTheirBitOrTheirStateInATransition) {
  auto* sender = Make<AnimatorSynchronization>();
  auto* copy = Make<AnimatorSynchronization>();
  Pose(Anim(sender));
  Record(Record(sender), copy);
  EXPECT_EQ(copy->layerInfos[1].currentStateFullPathHash, engine::StringHash("Upper.Empty"));
  EXPECT_EQ(copy->layerInfos[1].currentStateNormalizedTime, -std::numeric_limits<float>::infinity());
  EXPECT_FLOAT_EQ(copy->layerInfos[1].currentWeight, 0.25f);
  EXPECT_EQ(copy->parameterInfos[1].intValue, 3);
  EXPECT_TRUE(copy->syncInitialized);
  EXPECT_TRUE(copy->waitForSync);

  // Waving, then on the way back to Empty: the layer sends Empty's hash and time, bit clear.
  engine::Animator* a = Anim(sender);
  a->SetTrigger("Wave");
  bool returning = false;
  for (int i = 0; i < 60 && !returning; ++i) {
    a->Update(0.05f);
    returning = a->IsInTransition(1) && a->GetNextStateSnapshot(1).fullPathHash == engine::StringHash("Upper.Empty");
  }
  ASSERT_TRUE(returning);
  ASSERT_EQ(a->GetNextStateSnapshot(1).fullPathHash, engine::StringHash("Upper.Empty"));
  const auto bytes = Record(sender);
  EXPECT_EQ(bytes[0], 0x00);
  Record(bytes, copy);
  EXPECT_EQ(copy->layerInfos[1].currentStateFullPathHash, engine::StringHash("Upper.Empty"));
  EXPECT_TRUE(std::isfinite(copy->layerInfos[1].currentStateNormalizedTime));
}

TEST_F(AnimatorSync, AStateIsRestartedOnlyBeyondTheTimeMargin) {
  auto* copy = Make<AnimatorSynchronization>();
  Recording(copy);
  engine::Animator* a = Anim(copy);
  a->SetFloat("Speed", 1.0f);
  a->Play(engine::StringHash("Base.Run"), 0, 0.5f);
  a->Update(0);
  copy->syncInitialized = true;
  auto& base = copy->layerInfos[0];
  base.currentStateFullPathHash = engine::StringHash("Base.Run");
  struct Case {
    float received;
    bool restarted;
  };
  // 2 s state, margin 0.1 s: 0.04 of it is 0.08 s, 0.06 is 0.12 s.
  for (const Case& c : {Case{0.54f, false}, Case{0.46f, false}, Case{0.56f, true}, Case{0.44f, true}}) {
    calls.clear();
    base.currentStateNormalizedTime = c.received;
    copy->waitForSync = true;
    copy->UpdateAnimator(play, fade, 0);
    std::size_t baseCalls = 0;
    for (const Call& call : calls) baseCalls += call.layer == 0;
    EXPECT_EQ(baseCalls, c.restarted ? 1u : 0u) << c.received;
    EXPECT_FALSE(copy->waitForSync);
  }
  // A state that ignores the margin is only restarted for another state.
  copy->statesIgnoringMaxTimeMarginCorrection.fullPaths = {"Base.Run"};
  calls.clear();
  base.currentStateNormalizedTime = 0.9f;
  copy->waitForSync = true;
  copy->UpdateAnimator(play, fade, 0);
  EXPECT_TRUE(calls.empty() || calls[0].layer != 0);
}

TEST_F(AnimatorSync, RestartsStartOneIntervalEarlyAndFadeAlongTheControllersTransitions) {
  auto* copy = Make<AnimatorSynchronization>();
  Recording(copy);
  copy->syncInitialized = true;
  auto& base = copy->layerInfos[0];
  copy->layerInfos[1].synchronize = false;

  // Idle -> Run has a 0.25 s transition (fixed): a cross-fade of 0.25 / Idle's 1 s, started
  // 0.1 s / 2 s earlier than received.
  base.currentStateFullPathHash = engine::StringHash("Base.Run");
  base.currentStateNormalizedTime = 0.5f;
  copy->waitForSync = true;
  copy->UpdateAnimator(play, fade, 0);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].kind, "fade") << calls[0].time << " " << calls[0].duration;
  EXPECT_FLOAT_EQ(calls[0].time, 0.5f - 0.05f);
  EXPECT_FLOAT_EQ(calls[0].duration, 0.25f);

  // Another state of the same machine: the first transition into that machine (here
  // Idle -> Run's) is taken.
  calls.clear();
  base.currentStateFullPathHash = engine::StringHash("Base.Roll");
  base.currentStateNormalizedTime = 0.9f;
  copy->waitForSync = true;
  copy->UpdateAnimator(play, fade, 0);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].kind, "fade");

  // From Roll (no transitions) a jump; 0.1 s of a 0.15 s state is capped at half of it.
  engine::Animator* a = Anim(copy);
  a->Play(engine::StringHash("Base.Roll"), 0, 0.0f);
  a->Update(0);
  calls.clear();
  copy->waitForSync = true;
  copy->UpdateAnimator(play, fade, 0);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].kind, "play");
  EXPECT_FLOAT_EQ(calls[0].time, 0.9f - 0.5f);

  // A state the description does not know is played as received, without offset.
  calls.clear();
  base.currentStateFullPathHash = engine::StringHash("Base.Nowhere");
  copy->waitForSync = true;
  copy->UpdateAnimator(play, fade, 0);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].kind, "play");
  EXPECT_FLOAT_EQ(calls[0].time, 0.9f);

  // Nothing is played back on the side with authority.
  calls.clear();
  copy->GetComponent<engine::NetworkIdentity>()->ForceAuthority(true);
  copy->waitForSync = true;
  copy->UpdateAnimator(play, fade, 0);
  EXPECT_TRUE(calls.empty());
}

TEST_F(AnimatorSync, ParametersAndWeightsFollowEveryFrame) {
  auto* copy = Make<AnimatorSynchronization>();
  copy->syncInitialized = true;
  copy->parameterInfos[1].intValue = 7;
  copy->parameterInfos[2].boolValue = true;
  copy->parameterInfos[0].floatValue = 0.3f;
  copy->layerInfos[1].currentWeight = 1;
  copy->UpdateAnimator(0.1f);
  engine::Animator* a = Anim(copy);
  EXPECT_EQ(a->GetInteger("Weapon"), 7);
  EXPECT_TRUE(a->GetBool("Crouch"));
  EXPECT_FLOAT_EQ(a->GetFloat("Speed"), 0.3f);
  EXPECT_FLOAT_EQ(a->GetLayerWeight(1), 0.5f) << "5 per second for 0.1 s";
}

TEST_F(AnimatorSync, AKeyframeSampleIsAppliedOnce) {
  auto* sender = Make<KeyframeAnimatorSynchronization>();
  auto* copy = Make<KeyframeAnimatorSynchronization>();
  Pose(Anim(sender));
  auto* out = sender->CreateEmptyKeyframe();
  sender->PopulateSyncKeyframe(out);
  engine::NetworkWriter w;
  out->Serialize(w);
  out->Dispose();
  auto* in = copy->CreateEmptyKeyframe();
  engine::NetworkReader r(w.AsSpan());
  in->Deserialize(r);
  ASSERT_FALSE(r.Failed());
  in->localKeyframeID = 4;
  copy->ApplyKeyframePlayback(nullptr, in, 0, 0);
  EXPECT_EQ(copy->currentLocalKeyframeID, 4u);
  EXPECT_TRUE(copy->waitForSync);
  copy->waitForSync = false;
  copy->ApplyKeyframePlayback(in, nullptr, 0.05f, 0.05f);  // the same sample, now current
  EXPECT_FALSE(copy->waitForSync);
  in->Dispose();
}

TEST_F(AnimatorSync, MalformedSamplesAreRefusedAndChangeNothing) {
  auto* sender = Make<AnimatorSynchronization>();
  auto* copy = Make<AnimatorSynchronization>();
  Pose(Anim(sender));
  const auto good = Record(sender);
  auto nanTime = good;
  nanTime[5] = 0xFF;
  nanTime[6] = 0x7F;  // a NaN half
  auto nanWeight = good;
  const float nan = std::numeric_limits<float>::quiet_NaN();
  std::memcpy(&nanWeight[7], &nan, 4);
  auto infSpeed = good;
  infSpeed[11] = 0x00;
  infSpeed[12] = 0x7C;  // +infinity as a half
  auto strayBit = good;
  strayBit[0] = 0x03;  // only one empty-state layer is configured
  const std::vector<std::uint8_t> truncated(good.begin(), good.begin() + 9);
  // A state hash the controller's description does not hold (no longer remembered by the
  // animator, whatever a peer names).
  auto unknownState = good;
  const std::int32_t stranger = engine::StringHash("Base.NoSuchState");
  std::memcpy(&unknownState[1], &stranger, 4);
  for (const auto& bad : {nanTime, nanWeight, infSpeed, strayBit, truncated, unknownState}) {
    Record(bad, copy, false);
    EXPECT_FALSE(copy->syncInitialized) << Hex(bad);
  }
  Record(good, copy);
  EXPECT_TRUE(copy->syncInitialized);
}

}  // namespace
