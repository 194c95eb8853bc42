/*
 * Tests the building blocks of the pose on their own: recoil, weapon-handling corrections, pose
 * smoothing and finger posing. Recoil is read back after stepping the Driver's clock, because its
 * kick and its blends depend on time. The smoother needs a recorded pose before it can start, and
 * then a newly animated pose before each blend step. The hand poser pairs its bones with a source
 * by name, or by name hash when the source carries finger records. Small hierarchies built in code
 * keep the expected numbers simple; the bone scan alone loads a full rig.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "character/animation/hand_poser.h"
#include "character/animation/pose_recoil.h"
#include "character/animation/pose_smoother.h"
#include "engine/core/game_object.h"
#include "engine/core/time.h"
#include "engine/testing/driver.h"
#include "pose_support.h"

namespace Korvane {
namespace {

using engine::Quaternion;
using engine::Transform;
using engine::Vector3;
using namespace testing_support;

// ---- recoil

RecoilControl FlatKick(float lastKey, Vector3 handOffset, float blendTime = 0.1f) {
  RecoilControl c;
  // With equal keys and flat tangents the weight is 1 up to the last key. A kick at magnitude 1
  // then equals the given offset, and any other reading comes from blending or from the kick's
  // end.
  c.recoilWeight = engine::AnimationCurve({{0, 1, 0, 0}, {lastKey, 1, 0, 0}});
  c.handPositionOffset = handOffset;
  c.blendTimeBetweenShots = blendTime;
  return c;
}

// Reads the kick's position and drops its rotation; the identity rotation leaves the offset in its
// own axes. Reading can change the handler, which is why it is taken by non-const reference and
// read once per step.
Vector3 Kick(RecoilHandler& recoil) {
  Vector3 p;
  Quaternion q;
  recoil.GetCurrentRecoil(Quaternion::identity, p, q);
  return p;
}

TEST(RecoilTest, TheKickEndsAtTheCurvesLastKeyAndForgetsItsOffsets) {
  engine::testing::Driver d;
  RecoilHandler recoil;
  recoil.AddRecoil(1, FlatKick(0.3f, {0, 0, -0.1f}));
  // Times are measured from the shot, so the test does not depend on where the Driver's clock
  // starts.
  const float shot = engine::Time::time();
  std::vector<float> kicks;
  while (engine::Time::time() < shot + 0.4f) {
    d.Step(0.05);
    kicks.push_back(Kick(recoil).z);
    // The small margin absorbs rounding in the summed frame times, so the frame meant to fall on
    // 0.3 counts as the end of the kick.
    if (engine::Time::time() >= shot + 0.3f - 1e-4f) {
      EXPECT_FALSE(recoil.lastLocalPositionOffset.has_value());
      EXPECT_FALSE(recoil.lastLocalRotationOffset.has_value());
    }
  }
  // Makes sure that frames from 0.3 on were really sampled. With fewer than six readings the loop
  // below would check the kick but not its end.
  ASSERT_GE(kicks.size(), 7u);
  for (std::size_t i = 0; i < kicks.size(); ++i)
    EXPECT_FLOAT_EQ(kicks[i], i < 5 ? -0.1f : 0.0f) << i;  // frames at 0.05 .. 0.25 kick; 0.3 on, none
}

TEST(RecoilTest, AShotInsideAKickBlendsFromItByTheFrameTimeOverTheBlendTime) {
  engine::testing::Driver d;
  RecoilHandler recoil;
  recoil.AddRecoil(1, FlatKick(0.5f, {0, 0, -0.1f}));
  // The first shot has nothing to blend from and shows its full offset at once. These readings
  // also leave the last offset from which the second shot starts.
  for (int i = 0; i < 5; ++i) {
    d.Step(0.02);
    EXPECT_FLOAT_EQ(Kick(recoil).z, -0.1f);
  }
  recoil.AddRecoil(1, FlatKick(0.5f, {0, 0, -0.3f}));
  EXPECT_FLOAT_EQ(recoil.blendWeight, 0);
  // The weight grows by 0.02 / 0.1 = 0.2 a frame and is applied to the previous result, not to the
  // old kick. From -0.1 toward -0.3, 20 % gives -0.14; 40 % of the remaining -0.16 gives -0.204;
  // at 100 % the new kick is reached.
  const float expected[] = {-0.14f, -0.204f, -0.2616f, -0.29232f, -0.3f};  // 20 %, 40 %, ... of the rest
  for (float e : expected) {
    d.Step(0.02);
    EXPECT_NEAR(Kick(recoil).z, e, 1e-5f);
  }
}

TEST(RecoilTest, SeededShotsRepeatAndKeepTheirRandomPartsInBounds) {
  auto run = []() {
    // The Driver is created inside the run, so both runs draw the same random sequence and can be
    // compared for exact equality.
    engine::testing::Driver d;
    RecoilHandler recoil;
    RecoilControl c = FlatKick(1, {0, 0, 0});
    c.handPositionOffsetRandom = {0.02f, 0.03f, 0.04f};
    c.handRotationOffsetRandom = {5, 6, 7};
    c.lookRotationRandom = {2, 2, 0};
    c.magnitudeRandom = 0.5f;
    std::vector<float> figures;
    for (int shot = 0; shot < 4; ++shot) {
      recoil.AddRecoil(2, c);
      const Vector3 p = recoil.currentHandPositionOffsetRandom;
      const Vector3 r = recoil.currentHandRotationOffsetRandom;
      // The bounds are the random ranges times the shot's magnitude of 2: 0.02 becomes 0.04 and 7
      // degrees become 14. The magnitude's own random part of 0.5 can only add, which gives 2 to
      // 3.
      EXPECT_LE(std::fabs(p.x), 0.04f + 1e-6f);
      EXPECT_LE(std::fabs(p.y), 0.06f + 1e-6f);
      EXPECT_LE(std::fabs(p.z), 0.08f + 1e-6f);
      EXPECT_LE(std::fabs(r.z), 14.0f + 1e-4f);
      EXPECT_GE(recoil.magnitudeMultiplier, 2.0f);
      EXPECT_LE(recoil.magnitudeMultiplier, 3.0f);
      // Five figures are stored per shot, so index 5 is the second shot's x offset, the
      // counterpart of index 0.
      figures.insert(figures.end(), {p.x, p.y, p.z, r.x, recoil.magnitudeMultiplier});
      d.Step(0.05);
    }
    return figures;
  };
  const std::vector<float> first = run();
  EXPECT_EQ(first, run());
  // Drawn per shot, not once.
  EXPECT_NE(first[0], first[5]);
}

TEST(RecoilTest, AControlWithoutAWeightCurveIsIgnored) {
  engine::testing::Driver d;
  RecoilHandler recoil;
  RecoilControl none;
  // A large offset, so that the kick would be plain to see if the shot were accepted. The handler
  // stays finished and the reading stays zero.
  none.handPositionOffset = {1, 1, 1};
  recoil.AddRecoil(1, none);
  EXPECT_TRUE(recoil.isFinished());
  d.Step(0.02);
  EXPECT_FLOAT_EQ(Kick(recoil).magnitude(), 0);
}

// ---- weapon-handling corrections

TEST(CorrectionsTest, LookupInterpolatesBetweenKeysAndHoldsTheLastOutside) {
  WeaponHandlingAnimationCorrections list;
  // The keys are added out of time order on purpose, so the lookup works only if it sorts them
  // itself. The rotation is ten times the position, which shows that both fields are interpolated
  // alike.
  for (auto [t, x] : {std::pair{1.0f, 3.0f}, {0.0f, 0.0f}, {0.5f, 1.0f}}) {
    WeaponHandlingAnimationCorrection c;
    c.normalizedTime = t;
    c.secondaryHandPositionOffset = {x, 0, 0};
    c.magazineMountingOnSecondaryHand.rotationOffset = {0, x * 10, 0};
    list.corrections.push_back(c);
  }
  // Has to run before any lookup, as it prepares the ordered access. The list itself keeps its
  // order, so its first entry is still the key at time 1.
  list.OnAfterDeserialize();
  // 0.25 lies midway between the keys with 0 and 1 and gives 0.5; 0.75 lies midway between 1 and 3
  // and gives 2. Outside the keys the last one holds on both sides, so -0.1 gives 3 and not the
  // first key's 0.
  struct Case {
    float t, x;
  } cases[] = {{0.25f, 0.5f}, {0.75f, 2}, {1.2f, 3}, {-0.1f, 3}, {0.5f, 1}, {1, 3}};
  for (const Case& c : cases) {
    const auto got = list.GetCorrection(c.t);
    EXPECT_FLOAT_EQ(got.secondaryHandPositionOffset.x, c.x) << c.t;
    EXPECT_FLOAT_EQ(got.magazineMountingOnSecondaryHand.rotationOffset.y, c.x * 10) << c.t;
  }
  EXPECT_FLOAT_EQ(list.corrections[0].normalizedTime, 1);  // the stored order is the content's

  // A single key has no neighbour to interpolate with, so it applies before, at and after its own
  // time.
  WeaponHandlingAnimationCorrections one;
  one.corrections.resize(1);
  one.corrections[0].normalizedTime = 0.4f;
  one.corrections[0].secondaryHandPositionOffset = {7, 0, 0};
  one.OnAfterDeserialize();
  for (float t : {0.0f, 0.4f, 5.0f}) EXPECT_FLOAT_EQ(one.GetCorrection(t).secondaryHandPositionOffset.x, 7);

  // An empty list yields a zero correction, so a caller can add the result without testing for
  // entries.
  WeaponHandlingAnimationCorrections empty;
  empty.OnAfterDeserialize();
  EXPECT_FLOAT_EQ(empty.GetCorrection(0.3f).secondaryHandPositionOffset.magnitude(), 0);
}

// ---- pose smoothing

struct SmoothedCharacter {
  engine::GameObject* character;
  Transform* hips;
  Transform* bone;
  PoseSmoother* smoother;
  SmoothedCharacter() {
    character = engine::GameObject::Create("Character");
    // Kept inactive until the root bone and the bone list are set, so the smoother is already
    // configured when it becomes active.
    character->SetActive(false);
    hips = engine::GameObject::Create("Hips", character->transform())->transform();
    hips->SetLocalPosition({0, 1, 0});
    bone = engine::GameObject::Create("Arm", hips)->transform();
    smoother = character->AddComponent<PoseSmoother>();
    smoother->rootBone = hips;
    smoother->bones = {bone};
    character->SetActive(true);
  }
};

// Starting without a recorded pose does nothing, since there is no pose to blend from. A respawn
// ends a running blend, so the pose from before it does not carry over.
TEST(PoseSmootherTest, SmoothingStartsOnlyAfterAPoseWasRecorded) {
  engine::testing::Driver d;
  SmoothedCharacter c;
  c.smoother->StartSmoothing();
  EXPECT_FALSE(c.smoother->IsSmoothing());
  c.smoother->RecordPose();
  c.smoother->StartSmoothing();
  EXPECT_TRUE(c.smoother->IsSmoothing());
  c.smoother->OnRespawn();
  EXPECT_FALSE(c.smoother->IsSmoothing());
}

TEST(PoseSmootherTest, ThreeFramesOfAFifteenHundredthsBlendGiveAThirdTwoThirdsAndAll) {
  engine::testing::Driver d;
  SmoothedCharacter c;
  const Vector3 from{0, 0, 0}, to{0.3f, 0, 0};
  const Quaternion fromRotation = Quaternion::identity, toRotation = Quaternion::Euler(0, 90, 0);
  c.bone->SetLocalPositionAndRotation(from, fromRotation);
  c.smoother->RecordPose();
  c.smoother->StartSmoothing(0.15f);
  // The character moves on meanwhile: the hips are blended relative to it.
  c.character->transform()->SetPosition({1, 0, 0});
  // The hips were recorded at height 1 above a character at the origin. Because that record is
  // kept relative to the character, its move to x = 1 shifts the starting point to (1, 1, 0), and
  // only the height changes during the blend.
  const Vector3 hipsAnimated = c.character->transform()->position() + Vector3{0, 1.2f, 0};
  const float expected[] = {1.0f / 3, 2.0f / 3, 1};
  for (float t : expected) {
    // ApplySmoothing writes its result into the bones, so the animated pose has to be restored
    // each frame. Otherwise the next step would blend toward its own previous output.
    c.bone->SetLocalPositionAndRotation(to, toRotation);  // the animator's pose of the frame
    c.hips->SetPosition(hipsAnimated);
    c.smoother->ApplySmoothing(0.05f);
    c.smoother->RecordPose();  // records nothing while smoothing
    // The start must remain the pose from before the blend. Had the first frame's 0.1 been
    // recorded, the second would give about 0.233 instead of 0.2.
    ExpectNearV(c.bone->localPosition(), Vector3::Lerp(from, to, t));
    ExpectNearQ(c.bone->localRotation(), Quaternion::Lerp(fromRotation, toRotation, t));
    ExpectNearV(c.hips->position(), Vector3::Lerp(Vector3{1, 1, 0}, hipsAnimated, t));
  }
  EXPECT_FALSE(c.smoother->IsSmoothing());
  // A new start at 0.5 proves that recording has resumed: half of a 0.1 second blend toward 1
  // gives 0.75, while the old record at 0 would give 0.5.
  c.bone->SetLocalPosition({0.5f, 0, 0});
  c.smoother->RecordPose();  // recording again once the blend is over
  c.smoother->StartSmoothing(0.1f);
  c.bone->SetLocalPosition({1, 0, 0});
  c.smoother->ApplySmoothing(0.05f);
  ExpectNearV(c.bone->localPosition(), {0.75f, 0, 0});
}

TEST(PoseSmootherTest, TheScanKeepsTheBodyBonesWithoutFingersOrTheRootBone) {
  engine::testing::Driver d;
  engine::GameObject* rig = InstantiatePrefab("character/rigs/HumanRig.prefab", "HumanRig");
  rig->SetActive(false);
  rig->AddComponent<engine::Animator>();
  auto* smoother = rig->AddComponent<PoseSmoother>();
  rig->SetActive(true);
  // Fills the root bone and the bone list, which were left unset here. The hips become the root
  // and stay out of the list because they are blended separately, relative to the character; hands
  // and toes stay in, fingers do not.
  smoother->Scan();
  std::vector<std::string> names;
  for (const auto& b : smoother->bones) names.push_back(b.Get()->name());
  EXPECT_EQ(smoother->rootBone.Get(), Bone(rig, "Hips"));
  auto has = [&](const char* n) { return std::find(names.begin(), names.end(), n) != names.end(); };
  for (const char* kept : {"Spine", "Head", "LeftHand", "RightHand", "LeftToes", "RightToes", "LeftLowerLeg"})
    EXPECT_TRUE(has(kept)) << kept;
  for (const char* dropped : {"Hips", "LeftHandIndex1", "RightHandThumb2", "LeftHandMiddle3"})
    EXPECT_FALSE(has(dropped)) << dropped;
}

// ---- hand poser

struct Hand {
  // A two-bone index finger and a thumb, with names that match those made by GripCopy. Index2 sits
  // at 0.03 here and at 0.5 in the grip, so a copied position cannot be mistaken for the hand's
  // own.
  Transform* hand;
  Transform* index1;
  Transform* index2;
  Transform* thumb;
  HandPoser* poser;
  explicit Hand(bool ignoreThumb = false) {
    engine::GameObject* go = engine::GameObject::Create("Hand");
    go->SetActive(false);
    hand = go->transform();
    index1 = engine::GameObject::Create("Index1", hand)->transform();
    index2 = engine::GameObject::Create("Index2", index1)->transform();
    index2->SetLocalPosition({0.03f, 0, 0});
    thumb = engine::GameObject::Create("Thumb1", hand)->transform();
    poser = go->AddComponent<HandPoser>();
    if (ignoreThumb) poser->ignoredTransforms = {thumb};
    go->SetActive(true);
  }
};

// Builds a source with the same bone names and the bend on both index bones. The thumb stays
// straight unless a test turns it.
Transform* GripCopy(Quaternion bend) {
  Transform* grip = engine::GameObject::Create("Grip")->transform();
  Transform* i1 = engine::GameObject::Create("Index1", grip)->transform();
  Transform* i2 = engine::GameObject::Create("Index2", i1)->transform();
  i2->SetLocalPosition({0.5f, 0, 0});
  engine::GameObject::Create("Thumb1", grip);
  for (Transform* t : {i1, i2}) t->SetLocalRotation(bend);
  return grip;
}

TEST(HandPoserTest, WeightsDecideHowFarTheFingersFollowTheSource) {
  const Quaternion bend = Quaternion::Euler(0, 0, 80);
  // A weight of 0.015 would turn Index2 by 1.2 degrees, more than the tolerance of 0.5; the
  // expected 0 shows that so small a weight is skipped, positions included. At 0.5 the 80 degree
  // bend is halved to 40.
  struct Case {
    float weight, rotationWeight, positionWeight;
    float expectedAngle;  // of Index2's local rotation
    bool positionsCopied;
  } cases[] = {{0.015f, 1, 1, 0, false}, {1, 1, 0, 80, false}, {1, 1, 1, 80, true}, {0.5f, 1, 0, 40, false}};
  for (const Case& c : cases) {
    engine::testing::Driver d;
    Hand h;
    Transform* grip = GripCopy(bend);
    h.poser->poseRoot = grip;
    h.poser->weight = c.weight;
    h.poser->localRotationWeight = c.rotationWeight;
    h.poser->localPositionWeight = c.positionWeight;
    h.poser->Apply();
    EXPECT_NEAR(Quaternion::Angle(h.index2->localRotation(), Quaternion::identity), c.expectedAngle, 0.5f) << c.weight;
    ExpectNearV(h.index2->localPosition(), c.positionsCopied ? Vector3{0.5f, 0, 0} : Vector3{0.03f, 0, 0});
  }
}

TEST(HandPoserTest, UnknownNamesNoSourceAndIgnoredFingersPoseNothing) {
  engine::testing::Driver d;
  Hand h(true);
  // The only child of this source has a name the hand lacks, so nothing is paired, even though a
  // source is set.
  Transform* stranger = engine::GameObject::Create("Other")->transform();
  engine::GameObject::Create("Pinky1", stranger)->transform()->SetLocalRotation(Quaternion::Euler(0, 0, 50));
  h.poser->poseRoot = stranger;
  h.poser->Apply();
  EXPECT_EQ(h.poser->mappedCount(), 0u);

  Transform* grip = GripCopy(Quaternion::Euler(0, 0, 80));
  grip->Find("Thumb1")->SetLocalRotation(Quaternion::Euler(0, 0, 30));
  h.poser->poseRoot = grip;
  h.poser->Apply();
  EXPECT_EQ(h.poser->mappedCount(), 2u);  // the two index bones; the thumb is ignored
  ExpectNearQ(h.thumb->localRotation(), Quaternion::identity);

  // Undoes the previous pose by hand, so the final check shows whether Apply without a source
  // writes to the finger. Clearing the source must also drop the pairs made for the old one.
  h.index1->SetLocalRotation(Quaternion::identity);
  h.poser->poseRoot = nullptr;
  h.poser->Apply();
  EXPECT_EQ(h.poser->mappedCount(), 0u);
  EXPECT_EQ(h.poser->currentPoseRoot(), nullptr);
  ExpectNearQ(h.index1->localRotation(), Quaternion::identity);
}

TEST(HandPoserTest, FingerRecordsRoundTripThroughTheirIdentityCodes) {
  engine::testing::Driver d;
  Transform* grip = GripCopy(Quaternion::Euler(0, 0, 70));
  auto* target = grip->gameObject()->AddComponent<HandPoserTarget>();
  target->ConvertChildTransformsToHandPoserFingers();
  ASSERT_EQ(target->handPoserFingers.size(), 3u);
  // Records are stored depth first, with a parent's index ahead of its children: Index1 is record
  // 0 and Index2 points back to it.
  EXPECT_EQ(target->handPoserFingers[1].parentIndex, 0);
  EXPECT_EQ(target->handPoserFingers[0].fingerHashCode, engine::StringHash("Index1"));

  Transform* rebuilt = engine::GameObject::Create("Rebuilt")->transform();
  auto* copy = rebuilt->gameObject()->AddComponent<HandPoserTarget>();
  copy->handPoserFingers = target->handPoserFingers;
  copy->ConvertHandPoserFingersToChildTransforms();
  ASSERT_EQ(rebuilt->childCount(), 2);
  // A hash cannot be turned back into a name, so the rebuilt bones are named with the code in
  // decimal. Converting them again has to read that number as the code instead of hashing its
  // digits, or the codes would differ.
  EXPECT_EQ(rebuilt->GetChild(0)->name(), std::to_string(engine::StringHash("Index1")));
  EXPECT_EQ(rebuilt->GetChild(0)->GetChild(0)->name(), std::to_string(engine::StringHash("Index2")));
  copy->ConvertChildTransformsToHandPoserFingers();
  for (std::size_t i = 0; i < 3; ++i)
    EXPECT_EQ(copy->handPoserFingers[i].fingerHashCode, target->handPoserFingers[i].fingerHashCode) << i;

  // A hand posed from the records: bones found by their names' hash.
  Hand h;
  // The grip now carries finger records, and the poser uses them in place of the child transforms.
  // They have to be filled before Apply.
  h.poser->poseRoot = grip;
  h.poser->Apply();
  EXPECT_TRUE(h.poser->usingHandPoserTarget());
  ExpectNearQ(h.index2->localRotation(), Quaternion::Euler(0, 0, 70));
}

}  // namespace
}  // namespace Korvane
