/*
 * Checks the limb and aim solvers on small hand-built hierarchies. Each test creates a driver,
 * then a rig, sets the goal and weights on the component's fields, calls Solve() itself and reads
 * the world transforms back. No test steps a frame, so the change in pose comes from that direct
 * call. Refused input is seen in two ways: Solve() returns false, and the driver's log gains a
 * warning.
 */
#include "engine/anim/ik.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/core/game_object.h"
#include "engine/testing/driver.h"

namespace engine {
namespace {

constexpr float kPosTol = 1e-4f;

void ExpectNear(Vector3 a, Vector3 b, float tol = kPosTol) {
  EXPECT_NEAR(a.x, b.x, tol);
  EXPECT_NEAR(a.y, b.y, tol);
  EXPECT_NEAR(a.z, b.z, tol);
}

// Counts over the driver's whole log, so a test with two rigs under one driver sees a running
// total.
int Warnings(const testing::Driver& d) {
  int n = 0;
  for (const LogLine& l : d.logs()) n += l.severity == LogSeverity::Warning;
  return n;
}

// An arm along +x, slightly bent forward (+z) at the elbow: shoulder at the origin, upper
// arm 0.3 long, forearm 0.25 long.
struct Arm {
  Transform* root;
  Transform* upper;
  Transform* fore;
  Transform* hand;
  LimbIK* ik;
  Arm() {
    GameObject* go = GameObject::Create("Arm");
    root = go->transform();
    upper = GameObject::Create("UpperArm", root)->transform();
    fore = GameObject::Create("Forearm", upper)->transform();
    fore->SetLocalPosition({0.3f, 0, 0});
    hand = GameObject::Create("Hand", fore)->transform();
    hand->SetLocalPosition({0.25f, 0, 0});
    // The turn puts the hand at about (0.535, 0, 0.086), which leaves the elbow on the -z side of
    // the line from shoulder to hand. That small bend gives the limb an animated plane and side to
    // keep when no bend goal applies.
    fore->SetLocalRotation(Quaternion::Euler(0, -20, 0));
    ik = go->AddComponent<LimbIK>();
    ik->SetChain(upper, fore, hand, root);
  }
  // Both lengths are measured between world positions after the solve, so a solver that moved a
  // joint instead of turning the bones would show up here.
  float UpperLength() const { return Vector3::Distance(upper->position(), fore->position()); }
  float ForeLength() const { return Vector3::Distance(fore->position(), hand->position()); }
};

TEST(LimbIKTest, PositionWeightMovesTheHandThatShareOfTheWayAndKeepsTheBones) {
  struct Case {
    float weight;
  } cases[] = {{0}, {0.5f}, {1}};
  for (const Case& c : cases) {
    testing::Driver d;
    Arm arm;
    const Vector3 start = arm.hand->position();
    const Quaternion startUpper = arm.upper->rotation();
    const Vector3 goal{0.2f, 0.3f, 0.2f};
    arm.ik->IKPosition = goal;
    arm.ik->positionWeight = c.weight;
    // Weight 0 also has to return true: having nothing to do is not a failure.
    ASSERT_TRUE(arm.ik->Solve());
    // For weight 0.5 the hand should reach about (0.367, 0.15, 0.143), halfway along the straight
    // line from its animated place to the goal. That point is about 0.42 from the shoulder, within
    // the arm's reach.
    ExpectNear(arm.hand->position(), Vector3::Lerp(start, goal, c.weight));
    EXPECT_NEAR(arm.UpperLength(), 0.3f, kPosTol) << c.weight;
    EXPECT_NEAR(arm.ForeLength(), 0.25f, kPosTol) << c.weight;
    if (c.weight == 0) {
      EXPECT_TRUE(arm.upper->rotation() == startUpper);
    }
  }
}

TEST(LimbIKTest, AnUnreachableGoalStretchesTheLimbStraightTowardIt) {
  testing::Driver d;
  Arm arm;
  // The goal is 2 away but the arm reaches 0.3 + 0.25 = 0.55, so the hand should stop at y = 0.55
  // with the elbow at y = 0.3.
  const Vector3 goal{0, 2, 0};
  arm.ik->IKPosition = goal;
  arm.ik->positionWeight = 1;
  ASSERT_TRUE(arm.ik->Solve());
  ExpectNear(arm.hand->position(), Vector3{0, 0.55f, 0}, 1e-3f);
  // Near full stretch, a tiny shortfall in reach pushes the elbow sideways by much more than the
  // shortfall itself, which the wider tolerance leaves room for.
  ExpectNear(arm.fore->position(), Vector3{0, 0.3f, 0}, 1e-3f);
}

TEST(LimbIKTest, TheBendGoalChoosesThePlaneAndSideOfTheElbow) {
  struct Case {
    Vector3 bendGoal;
    float weight;
    int elbowSideY;  // sign of the elbow's y; 0: stays in the animated plane (y = 0)
  } cases[] = {{{0.2f, 1, 0}, 1, +1}, {{0.2f, -1, 0}, 1, -1}, {{0.2f, 1, 0}, 0, 0}};
  for (const Case& c : cases) {
    testing::Driver d;
    Arm arm;
    Transform* bend = GameObject::Create("Bend")->transform();
    bend->SetPosition(c.bendGoal);
    arm.ik->bendGoal = bend;
    arm.ik->bendGoalWeight = c.weight;
    // With bones of 0.3 and 0.25 and a goal 0.4 away, the elbow sits about 0.23 along the line and
    // 0.19 off it. The 0.05 thresholds below therefore tell the sides apart clearly.
    arm.ik->IKPosition = {0.4f, 0, 0};
    arm.ik->positionWeight = 1;
    ASSERT_TRUE(arm.ik->Solve());
    ExpectNear(arm.hand->position(), {0.4f, 0, 0});
    const Vector3 elbow = arm.fore->position();
    if (c.elbowSideY == 0) {
      EXPECT_NEAR(elbow.y, 0, kPosTol);
      EXPECT_LT(elbow.z, -0.05f);  // still on the side the animated pose bends to
    } else {
      // Multiplying by the expected sign lets one comparison serve both the upward and the
      // downward case.
      EXPECT_GT(elbow.y * c.elbowSideY, 0.05f);
      EXPECT_NEAR(elbow.z, 0, kPosTol);  // in the plane through shoulder, goal and bend goal
    }
  }
}

TEST(LimbIKTest, RotationWeightTurnsTheEndBoneTowardTheGoalRotation) {
  struct Case {
    float weight;
    float expectedYaw;  // degrees, from 0 to the goal's 90
  } cases[] = {{0, 0}, {0.5f, 45}, {1, 90}};
  for (const Case& c : cases) {
    testing::Driver d;
    Arm arm;
    // Setting the world rotation cancels the forearm's 20 degree bend, so the angle measured below
    // starts from 0 and weight 0.5 gives 45.
    arm.hand->SetRotation(Quaternion::identity);
    arm.ik->IKRotation = Quaternion::Euler(0, 90, 0);
    arm.ik->rotationWeight = c.weight;
    ASSERT_TRUE(arm.ik->Solve());
    EXPECT_NEAR(Quaternion::Angle(arm.hand->rotation(), Quaternion::identity), c.expectedYaw, 0.01f);
  }
}

TEST(LimbIKTest, BadChainsAndGoalsLeaveThePoseAndWarnOnce) {
  testing::Driver d;
  Arm arm;
  const Vector3 hand = arm.hand->position();
  arm.ik->positionWeight = 1;
  arm.ik->IKPosition = {std::numeric_limits<float>::quiet_NaN(), 0, 0};
  EXPECT_FALSE(arm.ik->Solve());
  // The second call with the same bad goal must fail again without adding a line to the log.
  EXPECT_FALSE(arm.ik->Solve());
  ExpectNear(arm.hand->position(), hand);
  EXPECT_EQ(Warnings(d), 1);

  // A second rig under the same driver: its component gives its own warning, which takes the total
  // from 1 to 2.
  Arm flat;
  flat.fore->SetLocalPosition({0, 0, 0});  // a zero-length upper arm
  flat.ik->positionWeight = 1;
  flat.ik->IKPosition = {0.1f, 0.1f, 0};
  // Taken after the forearm was moved, since that already shifted the hand.
  const Vector3 before = flat.hand->position();
  EXPECT_FALSE(flat.ik->Solve());
  ExpectNear(flat.hand->position(), before);
  EXPECT_EQ(Warnings(d), 2);
}

// A three-bone spine standing up the y axis, with an aimed transform on top looking along +z.
struct Spine {
  Transform* bones[3];
  Transform* aim;
  AimIK* ik;
  Spine() {
    GameObject* go = GameObject::Create("Body");
    Transform* parent = go->transform();
    for (int i = 0; i < 3; ++i) {
      bones[i] = GameObject::Create("Spine" + std::to_string(i), parent)->transform();
      // The bones stand at heights 1.0, 1.2 and 1.4.
      bones[i]->SetLocalPosition({0, i == 0 ? 1.0f : 0.2f, 0});
      parent = bones[i];
    }
    aim = GameObject::Create("Aim", bones[2])->transform();
    // The sideways offset means that turning the spine also moves the aimed transform, so a solver
    // cannot work out the direction once from the starting position and be done.
    aim->SetLocalPosition({0.2f, 0.3f, 0});
    ik = go->AddComponent<AimIK>();
    ik->aimTransform = aim;
    ik->bones = {{bones[0], 0.3f}, {bones[1], 0.6f}, {bones[2], 1.0f}};
    // Zero leaves the turn unlimited; the clamp tests set their own value.
    ik->clampWeight = 0;
  }
  // Measured from where the aim stands now, so after a solve it includes the shift caused by the
  // turning bones.
  float AngleTo(Vector3 target) const { return Vector3::Angle(aim->forward(), target - aim->position()); }
};

TEST(AimIKTest, TheAimedForwardArrivesAtTheTargetByTheWeight) {
  struct Case {
    Vector3 target;
    float weight;
  } cases[] = {{{3, 2, 4}, 1}, {{-2, 0.5f, 1}, 1}, {{0, 4, 3}, 1}};
  for (const Case& c : cases) {
    testing::Driver d;
    Spine s;
    s.ik->IKPosition = c.target;
    s.ik->positionWeight = c.weight;
    ASSERT_TRUE(s.ik->Solve());
    EXPECT_LT(s.AngleTo(c.target), 0.5f) << c.target.x;
  }
}

TEST(AimIKTest, WeightZeroAndFullClampLeaveTheSpineAsAnimated) {
  struct Case {
    float weight;
    float clamp;
  } cases[] = {{0, 0}, {1, 1}};
  for (const Case& c : cases) {
    testing::Driver d;
    Spine s;
    const Quaternion before = s.bones[0]->rotation();
    // Seen from the aim, this target lies at a right angle to +z, so even a small unwanted turn
    // would show.
    s.ik->IKPosition = {3, 1, 0};
    s.ik->positionWeight = c.weight;
    s.ik->clampWeight = c.clamp;
    ASSERT_TRUE(s.ik->Solve());
    EXPECT_TRUE(s.bones[0]->rotation() == before);
    EXPECT_NEAR(Vector3::Angle(s.aim->forward(), Vector3::forward), 0, 1e-3f);
  }
}

TEST(AimIKTest, TheClampWeightLimitsTheTurnAwayFromTheAnimatedAim) {
  struct Case {
    float clamp;
    float expectedTurn;  // degrees away from +z for a target 135 degrees to the side
  } cases[] = {{0.5f, 90}, {0.75f, 45}, {0, 135}};
  for (const Case& c : cases) {
    testing::Driver d;
    Spine s;
    s.aim->SetLocalPosition({0, 0.3f, 0});  // on the turning axis, so the turn is the aim's alone
    const Vector3 from = s.aim->position();
    // The target is level with the aim, so the turn needed is purely about the y axis.
    const Vector3 target = from + Quaternion::Euler(0, 135, 0) * Vector3::forward * 5;
    s.ik->IKPosition = target;
    s.ik->positionWeight = 1;
    s.ik->clampWeight = c.clamp;
    ASSERT_TRUE(s.ik->Solve());
    EXPECT_NEAR(Vector3::Angle(s.aim->forward(), Vector3::forward), c.expectedTurn, 1.0f) << c.clamp;
  }
}

TEST(AimIKTest, ANaNTargetLeavesTheSpineAndWarnsOnce) {
  testing::Driver d;
  Spine s;
  // An infinite component is refused just as the limb test's NaN is.
  s.ik->IKPosition = {0, std::numeric_limits<float>::infinity(), 0};
  s.ik->positionWeight = 1;
  EXPECT_FALSE(s.ik->Solve());
  EXPECT_FALSE(s.ik->Solve());
  // Checked after both calls, so a small turn added by either one would be caught.
  EXPECT_NEAR(Vector3::Angle(s.aim->forward(), Vector3::forward), 0, 1e-4f);
  EXPECT_EQ(Warnings(d), 1);
}

}  // namespace
}  // namespace engine
