// Mirroring poses across a transform's left-right plane: single children with weights,
// poses in variables, whole hierarchies, mirrored copies and their side names.

#include "foundation/mirror_helper.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/core/game_object.h"
#include "engine/math/mathf.h"
#include "engine/testing/driver.h"
#include "foundation/pose_expectations.h"

namespace {

using engine::GameObject;
using engine::Quaternion;
using engine::Transform;
using engine::Vector3;
using Utilities::MirrorHelper;

using foundation_test::ExpectNear;
using foundation_test::ExpectSameRotation;

// The parent is moved away from the origin and turned by 90 degrees, so its local x axis is not
// the world's. Code that reflected in world space by mistake would fail these tests. The fixture
// holds plain pointers and deletes neither object.
class MirrorHelperTest : public ::testing::Test {
 protected:
  MirrorHelperTest() {
    parent = GameObject::Create("Body")->transform();
    parent->SetPositionAndRotation({1, 2, 3}, Quaternion::Euler(0, 90, 0));
    child = GameObject::Create("Hand.L", parent)->transform();
    child->SetLocalPosition({0.2f, 1, 0.5f});
    child->SetLocalRotation(Quaternion::Euler(10, 30, 40));
  }
  // As a member it is constructed before the constructor's body runs, so the driver exists by the
  // time the first object is created.
  engine::testing::Driver d;
  Transform* parent;
  Transform* child;
};

TEST_F(MirrorHelperTest, AChildMovesTowardItsMirrorImageByWeight) {
  const Vector3 start = child->localPosition();
  const Quaternion startRotation = child->localRotation();
  // The reflection of Euler(10, 30, 40) in the local x = 0 plane: yaw and roll change sign.
  const Quaternion mirrored = Quaternion::Euler(10, -30, -40);
  struct Case {
    float weight;
    Vector3 local;
    bool exact;  // the mirrored rotation is taken exactly
  };
  // The mirror of x = 0.2 is -0.2, so weight 0.5 lands on 0. At 0.995 a plain blend would give 0.2
  // - 0.4 * 0.995 = -0.198, which is outside the 1e-4 tolerance, so that row proves the snap.
  const Case cases[] = {
      {0.005f, {0.2f, 1, 0.5f}, false},  // below 0.01: untouched
      {0.5f, {0.0f, 1, 0.5f}, false},    // halfway
      {0.995f, {-0.2f, 1, 0.5f}, true},  // from 0.99: exactly the mirror
      {1.0f, {-0.2f, 1, 0.5f}, true},
  };
  for (const Case& c : cases) {
    // MirrorChildObject writes into the child, so each case must start again from the saved pose
    // or the weights would add up.
    child->SetLocalPosition(start);
    child->SetLocalRotation(startRotation);
    MirrorHelper::MirrorChildObject(child, parent, parent, c.weight);
    ExpectNear(child->localPosition(), c.local, "weight " + std::to_string(c.weight));
    if (c.exact) ExpectSameRotation(child->localRotation(), mirrored, "weight " + std::to_string(c.weight));
  }
  child->SetLocalRotation(startRotation);
  MirrorHelper::MirrorChildObject(child, parent, parent, 0.5f);
  // The rotation blend is a Lerp between the two local rotations, checked here because the table
  // compares rotations just for the exact rows.
  ExpectSameRotation(child->localRotation(), Quaternion::Lerp(startRotation, mirrored, 0.5f), "half blend");
  child->SetLocalRotation(startRotation);
  MirrorHelper::MirrorChildObject(child, parent, parent, 0.005f);
  ExpectSameRotation(child->localRotation(), startRotation, "untouched");
}

TEST_F(MirrorHelperTest, AnotherNewParentTakesTheReflectedOffset) {
  Transform* other = GameObject::Create("Hand.R")->transform();
  // A position and a roll unlike the first parent's make the two frames distinct, so reading the
  // offset in the wrong one would show.
  other->SetPositionAndRotation({-5, 0, 0}, Quaternion::Euler(0, 0, 90));
  Vector3 position = child->position();
  Quaternion rotation = child->rotation();
  // This overload changes the two variables in place: the offset is read relative to the first
  // transform, reflected, and then applied relative to the second.
  MirrorHelper::MirrorChildObject(position, rotation, parent, other, 1.0f);
  ExpectNear(other->InverseTransformPoint(position), {-0.2f, 1, 0.5f}, "offset from the new parent");
  ExpectSameRotation(Quaternion::Inverse(other->rotation()) * rotation, Quaternion::Euler(10, -30, -40),
                     "rotation relative to the new parent");

  Vector3 still = child->position();
  Quaternion stillRotation = child->rotation();
  MirrorHelper::MirrorChildObject(still, stillRotation, parent, other, engine::Mathf::Epsilon);
  ExpectNear(still, child->position(), "not above the smallest float: nothing happens");
  // The previous call left both variables unchanged, so this one also starts at x = 0.2; 0.2 - 0.4
  // * 0.995 gives -0.198.
  MirrorHelper::MirrorChildObject(still, stillRotation, parent, parent, 0.995f);
  ExpectNear(parent->InverseTransformPoint(still), {-0.198f, 1, 0.5f}, "no snap for poses in variables");
}

TEST_F(MirrorHelperTest, SideSuffixesSwapOnlyAtTheEnd) {
  // Just the last two characters count, and case matters. "Arm.L.L" therefore changes its final
  // letter alone, and "L" stays because it has no dot.
  const std::pair<const char*, const char*> cases[] = {
      {"Hand.L", "Hand.R"}, {"Hand.R", "Hand.L"}, {"Finger.L.001", "Finger.L.001"},
      {"Arm.L.L", "Arm.L.R"}, {".L", ".R"}, {"L", "L"}, {"Hand.l", "Hand.l"}, {"", ""},
  };
  for (const auto& [from, to] : cases) {
    child->SetName(from);
    MirrorHelper::AutoNameLeftRight(child);
    EXPECT_EQ(child->name(), to) << from;
  }
}

TEST_F(MirrorHelperTest, AMirroredCopyReflectsTheWholeHierarchyAndSwapsSides) {
  Transform* finger = GameObject::Create("Finger.L.001", child)->transform();
  finger->SetLocalPosition({0.05f, 0, 0.1f});
  finger->SetLocalRotation(Quaternion::Euler(0, 20, 0));
  Transform* tip = GameObject::Create("Tip.L", finger)->transform();
  tip->SetLocalPosition({0.3f, 0.1f, 0});
  // Taken before the copy is made, so the later comparison uses the tip's place in the untouched
  // original.
  const Vector3 tipWorld = tip->position();

  Transform* copy = MirrorHelper::CreateMirrorObject(child, parent);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->name(), "Hand.R");
  EXPECT_EQ(copy->parent(), parent);
  EXPECT_EQ(child->name(), "Hand.L") << "the original is untouched";
  ASSERT_EQ(copy->childCount(), 1);
  Transform* copiedFinger = copy->GetChild(0);
  EXPECT_EQ(copiedFinger->name(), "Finger.L.001") << "its ending is not .L";
  ASSERT_EQ(copiedFinger->childCount(), 1);
  Transform* copiedTip = copiedFinger->GetChild(0);
  // The tip is renamed although the finger above it is not, so a node that keeps its name does not
  // stop the renaming further down.
  EXPECT_EQ(copiedTip->name(), "Tip.R");

  // Every node ends at the reflection of the original across the parent's plane.
  const Vector3 local = parent->InverseTransformPoint(tipWorld);
  // Both points are expressed in the parent's frame, where the reflection is just a change of sign
  // in x. This checks the accumulated result of hand, finger and tip, not each local offset by
  // itself.
  ExpectNear(parent->InverseTransformPoint(copiedTip->position()), {-local.x, local.y, local.z}, "tip");
  ExpectNear(copy->localPosition(), {-0.2f, 1, 0.5f}, "hand");
  const Vector3 fingerLocal = parent->InverseTransformPoint(finger->position());
  ExpectNear(parent->InverseTransformPoint(copiedFinger->position()), {-fingerLocal.x, fingerLocal.y, fingerLocal.z},
             "finger");
}

}  // namespace
