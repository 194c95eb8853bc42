// Rig interpolation: record and blend per channel in local, world and reference-relative
// space, the channels each mode leaves alone, the two-pass write order, resets, and which
// bones a scan takes.

#include "foundation/rig_interpolator.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/scene/scene_document.h"
#include "engine/testing/driver.h"
#include "foundation/pose_expectations.h"

namespace {

using engine::GameObject;
using engine::Quaternion;
using engine::Transform;
using engine::Vector3;
using QeOptimization::InterpolatableDef;
using QeOptimization::InterpolatableTransform;
using QeOptimization::RigInterpolator;

using foundation_test::ExpectNear;
using foundation_test::ExpectSameRotation;

// Each test poses nodes by hand, calls RecordRig to capture that pose, moves the nodes somewhere
// else and calls Interpolate, so a passing check shows which channels the rig wrote. The fixture
// builds a fresh hierarchy for every test and leaves the entry list empty. Tests that record fill
// the list first and then call Reset, so no earlier record takes part. The scan test looks only at
// the list that Scan builds, and the last test loads a rig from scene text without the fixture.
class RigInterpolatorTest : public ::testing::Test {
 protected:
  // root -> hips -> bone; a separate reference node elsewhere.
  RigInterpolatorTest() {
    root = GameObject::Create("Root")->transform();
    hips = GameObject::Create("Hips", root)->transform();
    bone = GameObject::Create("Bone", hips)->transform();
    reference = GameObject::Create("Reference")->transform();
    // The reference is both shifted and turned, so a pose recorded relative to it has different
    // numbers from the world pose in position and in rotation.
    reference->SetPositionAndRotation({5, 0, 0}, Quaternion::Euler(0, 90, 0));
    rig = GameObject::Create("Rig")->AddComponent<RigInterpolator>();
  }
  // Stores a copy and returns a reference to the stored element, so later edits through it reach
  // the rig. The reference ends when the list is cleared, so fetch a new one for each case.
  InterpolatableTransform& Entry(InterpolatableDef def) {
    InterpolatableTransform e;
    e.transform = bone;
    e.interpolatableDef = def;
    rig->interpolatableTransforms.push_back(e);
    return rig->interpolatableTransforms.back();
  }

  // Members are built before the constructor body runs, so the driver already exists when the body
  // creates its objects.
  engine::testing::Driver d;
  Transform *root, *hips, *bone, *reference;
  RigInterpolator* rig;
};

TEST_F(RigInterpolatorTest, BlendsBetweenTheLastTwoRecordsAndHoldsStillAfterTheFirst) {
  Entry(InterpolatableDef::BothPositionAndRotation);
  rig->Reset();
  bone->SetLocalPositionAndRotation({0, 0, 0}, Quaternion::identity);
  rig->Interpolate(0.5f);  // nothing recorded: nothing written
  // A pose away from zero is used here, so that writing a default pose with no record present
  // would show in the check below.
  bone->SetLocalPosition({9, 9, 9});
  rig->Interpolate(0.5f);
  ExpectNear(bone->localPosition(), {9, 9, 9}, "before the first record");

  bone->SetLocalPositionAndRotation({1, 0, 0}, Quaternion::Euler(0, 20, 0));
  rig->RecordRig();
  // The bone is pushed off the recorded pose, so the next checks pass only if Interpolate really
  // writes the single record back.
  bone->SetLocalPositionAndRotation({5, 5, 5}, Quaternion::identity);
  rig->Interpolate(0.5f);
  ExpectNear(bone->localPosition(), {1, 0, 0}, "one record: held at the recorded pose");
  ExpectSameRotation(bone->localRotation(), Quaternion::Euler(0, 20, 0), "one record");

  bone->SetLocalPositionAndRotation({3, 0, 0}, Quaternion::Euler(0, 60, 0));
  rig->RecordRig();
  struct Case {
    float t;
    Vector3 position;
    float yaw;
  };
  // Halfway gives x = 1 + 0.5 * (3 - 1) = 2 and yaw = 20 + 0.5 * (60 - 20) = 40. The last two
  // cases show that t is clamped to 0..1: unclamped, t = 2 would give x = 5 and t = -1 would give
  // x = -1.
  const Case cases[] = {{0, {1, 0, 0}, 20}, {0.5f, {2, 0, 0}, 40}, {1, {3, 0, 0}, 60}, {2, {3, 0, 0}, 60}, {-1, {1, 0, 0}, 20}};
  for (const Case& c : cases) {
    rig->Interpolate(c.t);
    ExpectNear(bone->localPosition(), c.position, "t " + std::to_string(c.t));
    ExpectSameRotation(bone->localRotation(), Quaternion::Euler(0, c.yaw, 0), "t " + std::to_string(c.t));
  }

  rig->Reset();  // a teleport: no blend across it
  bone->SetLocalPositionAndRotation({100, 0, 0}, Quaternion::identity);
  rig->RecordRig();
  // t = 0 picks the start of the blend. Had the reset kept the older records, the start would be
  // the previous one at x = 3.
  rig->Interpolate(0.0f);
  ExpectNear(bone->localPosition(), {100, 0, 0}, "the first record after a reset is start and end");
}

TEST_F(RigInterpolatorTest, EachModeBlendsOnlyItsChannels) {
  struct Case {
    InterpolatableDef def;
    bool positionMoves, rotationMoves;
  };
  const Case cases[] = {
      {InterpolatableDef::RotationOnly, false, true},
      {InterpolatableDef::PositionOnly, true, false},
      {InterpolatableDef::BothPositionAndRotation, true, true},
  };
  for (const Case& c : cases) {
    // One entry per case: an entry left from the previous mode would write the same bone and hide
    // a channel that the current mode leaves alone.
    rig->interpolatableTransforms.clear();
    Entry(c.def);
    rig->Reset();
    bone->SetLocalPositionAndRotation({0, 0, 0}, Quaternion::identity);
    rig->RecordRig();
    bone->SetLocalPositionAndRotation({2, 0, 0}, Quaternion::Euler(0, 90, 0));
    rig->RecordRig();
    // This pose is neither end of the blend nor its middle, so a channel that was left alone can
    // be told from one that was written.
    const Vector3 other{7, 7, 7};
    const Quaternion otherRotation = Quaternion::Euler(30, 0, 0);
    bone->SetLocalPositionAndRotation(other, otherRotation);
    rig->Interpolate(0.5f);
    const std::string name = "mode " + std::to_string(static_cast<int>(c.def));
    // The middle of x 0 and 2 is 1, and the middle of yaw 0 and 90 is 45. A channel outside the
    // mode must still hold the pose set just before the blend.
    ExpectNear(bone->localPosition(), c.positionMoves ? Vector3{1, 0, 0} : other, name);
    ExpectSameRotation(bone->localRotation(), c.rotationMoves ? Quaternion::Euler(0, 45, 0) : otherRotation, name);
  }
}

TEST_F(RigInterpolatorTest, WorldAndReferenceChannelsKeepTheirPoseWhileTheParentMoves) {
  struct Case {
    const char* name;
    bool world;
    bool byReference;
  };
  const Case cases[] = {{"local", false, false}, {"world", true, false}, {"reference", false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    rig->interpolatableTransforms.clear();
    InterpolatableTransform& e = Entry(InterpolatableDef::BothPositionAndRotation);
    e.recordPositionInWorldSpace = e.recordRotationInWorldSpace = c.world;
    if (c.byReference) e.positionTransformSpace = e.rotationTransformSpace = reference;
    // Reset follows the space settings because it also refreshes the flags that say whether an
    // entry has a reference space, which the scene test below checks.
    rig->Reset();
    hips->SetLocalPositionAndRotation({0, 1, 0}, Quaternion::identity);
    bone->SetLocalPositionAndRotation({1, 0, 0}, Quaternion::identity);
    rig->RecordRig();
    bone->SetLocalPositionAndRotation({3, 0, 0}, Quaternion::Euler(0, 90, 0));
    rig->RecordRig();
    // With the hips at (0, 1, 0) and unturned, local x of 1 and 3 are the world points (1, 1, 0)
    // and (3, 1, 0), whose middle is (2, 1, 0).
    const Vector3 worldMid{2, 1, 0};
    const Quaternion rotationMid = Quaternion::Euler(0, 45, 0);

    // Move the parent (and the reference with it for the reference case) between record and blend.
    hips->SetLocalPositionAndRotation({0, 1, 10}, Quaternion::Euler(0, 180, 0));
    // The reference is not put back afterwards. A second reference case in the table would record
    // against this moved pose and no longer match the old pose rebuilt below.
    if (c.byReference) reference->SetPositionAndRotation({5, 0, 10}, Quaternion::Euler(0, 180, 0));
    rig->Interpolate(0.5f);
    if (c.world) {
      ExpectNear(bone->position(), worldMid, "stays where it was in the world");
      ExpectSameRotation(bone->rotation(), rotationMid, "world rotation");
    } else if (c.byReference) {
      // Recorded relative to the reference at (5, 0, 0) turned 90: it follows the reference.
      const Transform* oldReference = GameObject::Create("Old")->transform();
      // Rebuilds the pose the reference had while recording, since the real node has moved by now.
      // The offset starts as (2, 1, 0) - (5, 0, 0) = (-3, 1, 0) and is then turned back by the 90
      // degrees.
      const_cast<Transform*>(oldReference)->SetPositionAndRotation({5, 0, 0}, Quaternion::Euler(0, 90, 0));
      const Vector3 offset = oldReference->InverseTransformPoint(worldMid);
      ExpectNear(reference->InverseTransformPoint(bone->position()), offset, "same offset from the moved reference");
      ExpectSameRotation(Quaternion::Inverse(reference->rotation()) * bone->rotation(),
                         Quaternion::Inverse(oldReference->rotation()) * rotationMid, "same rotation relative to it");
    } else {
      ExpectNear(bone->localPosition(), {2, 0, 0}, "moves with its parent");
      ExpectSameRotation(bone->localRotation(), rotationMid, "local rotation");
    }
  }
}

TEST_F(RigInterpolatorTest, WorldBonesAreWrittenAfterEveryLocalBone) {
  // The child is listed first and recorded in world space; its parent is local. Were the
  // child written first, moving the parent afterwards would carry it off its world pose.
  InterpolatableTransform child;
  child.transform = bone;
  child.interpolatableDef = InterpolatableDef::PositionOnly;
  child.recordPositionInWorldSpace = true;
  InterpolatableTransform parent;
  parent.transform = hips;
  parent.interpolatableDef = InterpolatableDef::PositionOnly;
  rig->interpolatableTransforms = {child, parent};
  rig->Reset();
  hips->SetLocalPosition({0, 0, 0});
  bone->SetLocalPosition({1, 0, 0});
  rig->RecordRig();
  hips->SetLocalPosition({0, 4, 0});
  // SetPosition works in world space, so the child stays at (1, 0, 0) although its parent has
  // risen by 4; its local position becomes (1, -4, 0).
  bone->SetPosition({1, 0, 0});
  rig->RecordRig();
  rig->Interpolate(1.0f);
  ExpectNear(hips->localPosition(), {0, 4, 0}, "parent");
  ExpectNear(bone->position(), {1, 0, 0}, "child keeps its world position");
}

TEST_F(RigInterpolatorTest, ScanTakesChildrenLevelByLevelAndLeavesOutEndBonesAndIgnoredSubtrees) {
  // Root: Hips (Spine (Head), LegL (FootL)), Prop (Gun); Hips already has Bone (a leaf).
  Transform* spine = GameObject::Create("Spine", hips)->transform();
  GameObject::Create("Head", spine);
  Transform* leg = GameObject::Create("LegL", hips)->transform();
  GameObject::Create("FootL", leg);
  Transform* prop = GameObject::Create("Prop", root)->transform();
  GameObject::Create("Gun", prop);
  rig->rigTransform = root;
  rig->ignoredTransforms = {prop};

  // Reads the list anew on each call, so the same lambda serves after every scan.
  const auto names = [&] {
    std::vector<std::string> out;
    for (const auto& e : rig->interpolatableTransforms) out.push_back(e.transform->name());
    return out;
  };
  rig->includeEndBone = false;
  rig->Scan();
  // Bone, Head and FootL have no children and are left out as end bones. The root itself is not
  // listed, and Prop is missing although it has a child, because it is ignored.
  EXPECT_EQ(names(), (std::vector<std::string>{"Hips", "Spine", "LegL"}));
  rig->includeEndBone = true;
  rig->Scan();
  // Level by level means Head comes after LegL; a depth-first walk would put it straight after
  // Spine. Six names, not nine, also show that a new scan replaces the old list.
  EXPECT_EQ(names(), (std::vector<std::string>{"Hips", "Bone", "Spine", "LegL", "Head", "FootL"}));
  for (const auto& e : rig->interpolatableTransforms) {
    EXPECT_EQ(e.interpolatableDef, InterpolatableDef::RotationOnly);
    // This holds even though the entries blend rotation only: it tells in which space a position
    // would be taken, not whether the mode blends it.
    EXPECT_TRUE(e.HasLocalPosition());
  }
  // Without a root the scan still clears the list, so no entries from the earlier root remain.
  rig->rigTransform = nullptr;
  rig->Scan();
  EXPECT_TRUE(rig->interpolatableTransforms.empty());
}

}  // namespace

namespace {

TEST(RigInterpolatorSceneTest, BoneEntriesComeFromTheSceneWithTheirReferences) {
  engine::testing::Driver d;
  engine::SceneDocument doc;
  // Fields name transforms by their transformId: 1 is Body and 2 is Arm, so the entry blends Arm
  // with its position taken relative to Body.
  ASSERT_TRUE(doc.Parse(R"({"objects": [
    {"name": "Body", "transformId": 1, "children": [{"name": "Arm", "transformId": 2}]},
    {"name": "Rig", "components": [{"type": "QeOptimization.RigInterpolator", "fields": {
      "rigTransform": 1, "includeEndBone": true,
      "interpolatableTransforms": [{"transform": 2, "InterpolatableDef": 2, "positionTransformSpace": 1}]}}]}]})",
                        "rig.scene"));
  doc.Instantiate();
  auto* rig = GameObject::Find("Rig")->GetComponent<RigInterpolator>();
  ASSERT_NE(rig, nullptr);
  // Asserted rather than expected, because the next line indexes the list.
  ASSERT_EQ(rig->interpolatableTransforms.size(), 1u);
  const InterpolatableTransform& e = rig->interpolatableTransforms[0];
  EXPECT_EQ(e.transform.Get(), GameObject::Find("Body/Arm")->transform());
  // Scanning Body with end bones would also give one entry for Arm, but as RotationOnly. This mode
  // shows that the entry is the one written in the scene.
  EXPECT_EQ(e.interpolatableDef, InterpolatableDef::BothPositionAndRotation);
  EXPECT_TRUE(e.hasPositionTransformSpace) << "refreshed by the reset at creation";
  EXPECT_FALSE(e.hasRotationTransformSpace);
  // The scene text has no such field, so this back pointer is filled in when the rig is set up.
  EXPECT_EQ(e.rigInterpolator, rig);
  EXPECT_FALSE(e.HasLocalPosition());
}

}  // namespace
