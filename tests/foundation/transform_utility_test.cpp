// Empty nodes made from code: at the root, or under a parent at the world origin.

#include "foundation/transform_utility.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/testing/driver.h"

namespace {

using engine::Quaternion;
using engine::Transform;
using engine::Vector3;
using Korvane::TransformUtility;

// Distance covers all three axes with one 1e-4 tolerance, and the check is non-fatal, so a miss is
// reported and the remaining cases still run.
void ExpectNear(Vector3 actual, Vector3 expected, const char* what) {
  EXPECT_LT(Vector3::Distance(actual, expected), 1e-4f) << what << ": (" << actual.x << ", " << actual.y << ", "
                                                       << actual.z << ")";
}

TEST(TransformUtilityTest, CreatesAnActiveEmptyRootInTheActiveScene) {
  engine::testing::Driver d;
  engine::Scene scene = d.world().CreateScene("Level");
  // Must come before the nodes are made: each one's scene is compared with this one.
  d.world().SetActiveScene(scene);
  // Leaving out the parent and passing nullptr must both give a root.
  for (Transform* t : {TransformUtility::CreateTransform("Anchor"), TransformUtility::CreateTransform("Anchor", nullptr)}) {
    EXPECT_EQ(t->name(), "Anchor");
    EXPECT_EQ(t->parent(), nullptr);
    EXPECT_EQ(t->gameObject()->scene(), scene);
    EXPECT_TRUE(t->gameObject()->activeInHierarchy());
    EXPECT_EQ(t->gameObject()->componentCount(), 1) << "only its Transform";
    ExpectNear(t->position(), Vector3::zero, "position");
    EXPECT_LT(Quaternion::Angle(t->rotation(), Quaternion::identity), 1e-3f);
  }
}

TEST(TransformUtilityTest, UnderAParentItKeepsTheWorldOriginWhateverThePose) {
  engine::testing::Driver d;
  struct Case {
    const char* name;
    Vector3 position;
    Vector3 euler;
    Vector3 scale;
  };
  // Uneven scale is paired only with an unturned parent. Under a turned one the node would be
  // sheared, which position, rotation and scale cannot express.
  const std::vector<Case> cases = {
      {"identity", {0, 0, 0}, {0, 0, 0}, {1, 1, 1}},
      {"moved", {1, 2, 3}, {0, 0, 0}, {1, 1, 1}},
      {"moved and turned", {-4, 0.5f, 9}, {10, 90, 30}, {1, 1, 1}},
      {"scaled", {2, 0, 0}, {0, 45, 0}, {2, 2, 2}},
      {"unevenly scaled", {0, 1, 0}, {0, 0, 0}, {2, 0.5f, 4}},
  };
  for (const Case& c : cases) {
    Transform* parent = TransformUtility::CreateTransform("Parent");
    parent->SetPosition(c.position);
    parent->SetEulerAngles(c.euler);
    parent->SetLocalScale(c.scale);
    // Created only after the parent is posed, because a child follows later moves of its parent
    // and would leave the origin.
    Transform* t = TransformUtility::CreateTransform("Node", parent);
    EXPECT_EQ(t->name(), "Node") << c.name;
    EXPECT_EQ(t->parent(), parent) << c.name;
    ExpectNear(t->position(), Vector3::zero, c.name);
    EXPECT_LT(Quaternion::Angle(t->rotation(), Quaternion::identity), 1e-2f) << c.name;
    // The node's local scale has to undo the parent's: (2, 0.5, 4) needs (0.5, 2, 0.25).
    ExpectNear(t->lossyScale(), Vector3::one, c.name);
    // The world origin in the parent's space: a parent moved to (1, 2, 3) gives (-1, -2, -3).
    ExpectNear(t->localPosition(), parent->InverseTransformPoint(Vector3::zero), c.name);
  }
}

}  // namespace
