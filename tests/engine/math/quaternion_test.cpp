/*
 * Fixes the rotation conventions: the order and sense of Euler angles, the order of products and
 * the range of angles read back. Tests either rotate known vectors and compare where they land, or
 * compare rotations by the angle between them, since q and -q turn everything alike. Random
 * rotations supplement the hand-picked tables for the Euler round trip. Degenerate input such as
 * zero directions, opposite vectors and zero-length quaternions has a defined result that is
 * checked too.
 */
#include "engine/math/quaternion.h"

#include <gtest/gtest.h>

#include <type_traits>
#include <vector>

#include "engine/math/random_generator.h"
#include "near.h"

namespace engine {
namespace {

static_assert(std::is_trivially_copyable_v<Quaternion> && std::is_aggregate_v<Quaternion>);

// Where Euler(x, y, z) sends a direction. The order (z, then x, then y) and the handedness
// both show in these rows.
TEST(QuaternionEuler, OrderAndHandedness) {
  struct Case { Vector3 euler; Vector3 in; Vector3 out; };
  // For (90,90,0) the pitch takes up to forward and the yaw then takes forward to right. With the
  // yaw first, up would stay put and end at forward.
  const std::vector<Case> cases = {
      {{0, 90, 0}, Vector3::forward, Vector3::right},   // positive yaw: +Z toward +X
      {{0, -90, 0}, Vector3::forward, Vector3::left},
      {{90, 0, 0}, Vector3::forward, Vector3::down},    // positive pitch looks down
      {{90, 0, 0}, Vector3::up, Vector3::forward},
      {{0, 0, 90}, Vector3::right, Vector3::up},        // positive roll: +X toward +Y
      {{90, 90, 0}, Vector3::up, Vector3::right},       // x before y
      {{0, 90, 90}, Vector3::right, Vector3::up},       // z before y
      {{90, 0, 90}, Vector3::right, Vector3::forward},  // z before x
      {{0, 180, 0}, Vector3::forward, Vector3::back},
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(Near(Quaternion::Euler(c.euler) * c.in, c.out))
        << "Euler(" << c.euler.x << ", " << c.euler.y << ", " << c.euler.z << ")";
  }
}

TEST(QuaternionEuler, GoldenValues) {
  // Components are compared one by one, so the overall sign is fixed as well; the row with a
  // negative w shows that the result is not flipped to make w positive. A yaw of 90 gives sin and
  // cos of the half angle 45, both 0.7071068.
  struct Case { Vector3 euler; Quaternion q; };
  const std::vector<Case> cases = {
      {{0, 0, 0}, {0, 0, 0, 1}},
      {{0, 90, 0}, {0, 0.7071068f, 0, 0.7071068f}},
      {{90, 0, 0}, {0.7071068f, 0, 0, 0.7071068f}},
      {{0, 0, 90}, {0, 0, 0.7071068f, 0.7071068f}},
      {{30, 60, 45}, {0.3919038f, 0.3604234f, 0.2005621f, 0.8223632f}},
      {{-20, 170, 80}, {0.6190197f, 0.7612640f, 0.1876876f, -0.0454433f}},
      {{10, -45, 0}, {0.0805214f, -0.3812272f, 0.0333531f, 0.9203639f}},
  };
  for (const Case& c : cases) {
    const Quaternion q = Quaternion::Euler(c.euler.x, c.euler.y, c.euler.z);
    EXPECT_NEAR(q.x, c.q.x, 1e-6f);
    EXPECT_NEAR(q.y, c.q.y, 1e-6f);
    EXPECT_NEAR(q.z, c.q.z, 1e-6f);
    EXPECT_NEAR(q.w, c.q.w, 1e-6f);
    // The rightmost factor acts first, so this product spells out roll, then pitch, then yaw.
    EXPECT_EQ(q, Quaternion::AngleAxis(c.euler.y, Vector3::up) *
                     Quaternion::AngleAxis(c.euler.x, Vector3::right) *
                     Quaternion::AngleAxis(c.euler.z, Vector3::forward));
  }
}

TEST(QuaternionProduct, RightOperandAppliesFirst) {
  const Quaternion yaw = Quaternion::Euler(0, 90, 0);
  const Quaternion pitch = Quaternion::Euler(90, 0, 0);
  EXPECT_TRUE(Near((yaw * pitch) * Vector3::up, yaw * (pitch * Vector3::up)));
  // Pitch turns up to forward, then yaw turns that to right. Swapped, the yaw leaves up alone and
  // the result is forward.
  EXPECT_TRUE(Near((yaw * pitch) * Vector3::up, Vector3::right));
  EXPECT_TRUE(Near((pitch * yaw) * Vector3::up, Vector3::forward));
  EXPECT_EQ(Quaternion::identity * yaw, yaw);
  EXPECT_TRUE(Near(Quaternion::identity * Vector3{1, 2, 3}, {1, 2, 3}));
}

TEST(QuaternionEulerAngles, EachInZeroTo360) {
  // Near compares plain numbers and knows nothing of wrapping, so a full turn has to come back
  // near 0; 359.99 would fail.
  struct Case { Vector3 in; Vector3 out; };
  const std::vector<Case> cases = {
      {{0, 0, 0}, {0, 0, 0}},
      {{-30, -45, -10}, {330, 315, 350}},
      {{30, 60, 45}, {30, 60, 45}},
      {{0, 360, 0}, {0, 0, 0}},
      {{0, -0.0001f, 0}, {0, 359.9999f, 0}},
      {{45, 400, 0}, {45, 40, 0}},
      {{90, 30, 0}, {90, 30, 0}},        // straight down: roll folds into yaw
      {{-90, 30, 0}, {270, 30, 0}},
      {{0, 180, 0}, {0, 180, 0}},
  };
  for (const Case& c : cases) {
    const Vector3 e = Quaternion::Euler(c.in).eulerAngles();
    EXPECT_TRUE(Near(e, c.out, 2e-3f)) << "Euler(" << c.in.x << ", " << c.in.y << ", " << c.in.z << ")";
  }
  // Pitch beyond 90 comes back as a different but equal triple.
  const Vector3 e = Quaternion::Euler(120, 0, 0).eulerAngles();
  // Pitch is read back as at most 90 degrees from level: 120 becomes 180 - 120 = 60, with yaw and
  // roll each turned by 180 to make up for it.
  EXPECT_TRUE(Near(e, {60, 180, 180}, 2e-3f));
}

TEST(QuaternionEulerAngles, RoundTripsArbitraryRotations) {
  // A fixed seed, so that a failing rotation can be reproduced.
  RandomGenerator random(7);
  for (int i = 0; i < 500; ++i) {
    // The order in which the three arguments are evaluated is unspecified, so a draw may land on a
    // different axis with another compiler. The checks below hold for any assignment.
    const Quaternion q =
        Quaternion::Euler(random.Range(-720.0f, 720.0f), random.Range(-720.0f, 720.0f),
                          random.Range(-720.0f, 720.0f));
    const Vector3 e = q.eulerAngles();
    for (int axis = 0; axis < 3; ++axis) {
      ASSERT_GE(e[axis], 0.0f);
      // The upper end is excluded: an angle that rounds to 360 has to become 0.
      ASSERT_LT(e[axis], 360.0f);
    }
    // Angles are not compared directly because different triples can describe one rotation; only
    // the rebuilt rotation has to match.
    ASSERT_TRUE(SameRotation(Quaternion::Euler(e), q, 0.05f));
  }
}

TEST(QuaternionEulerAngles, YawOfADirectionIsAtan2XZ) {
  // Yaw is atan2(x, z) brought into 0..360: (-1,0,1) gives -45, hence 315. The row with y = 5
  // shows that height does not affect it.
  struct Case { Vector3 direction; float yaw; };
  const std::vector<Case> cases = {
      {{1, 0, 1}, 45}, {{1, 0, 0}, 90}, {{0, 0, -1}, 180}, {{-1, 0, 0}, 270}, {{-1, 0, 1}, 315},
      {{1, 5, 1}, 45},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(Quaternion::LookRotation(c.direction).eulerAngles().y, c.yaw, 1e-3f);
  }
}

TEST(QuaternionLookRotation, TurnsForwardOntoTheDirection) {
  // The vertical entries are parallel to the default up vector and the last one nearly so. A cross
  // product with up is then zero or tiny, and the result must still be a unit rotation onto the
  // direction.
  const std::vector<Vector3> directions = {
      {0, 0, 1}, {1, 0, 0}, {0, 0, -1}, {3, 4, 5}, {-1, -2, 0.5f}, {0, 1, 0}, {0, -3, 0},
      {0.001f, 1, 0},
  };
  for (const Vector3& d : directions) {
    const Quaternion q = Quaternion::LookRotation(d);
    EXPECT_TRUE(Near(q * Vector3::forward, d.normalized()));
    EXPECT_NEAR(Quaternion::Dot(q, q), 1.0f, 1e-5f);
    // Up stays on the upper side whenever the direction allows it.
    if (std::fabs(d.normalized().y) < 0.99f) {
      EXPECT_GT((q * Vector3::up).y, 0.0f);
    }
  }
  EXPECT_TRUE(SameRotation(Quaternion::LookRotation(Vector3::right), Quaternion::Euler(0, 90, 0)));
  // Here the up hint is right, and a roll of -90 is what carries up onto right.
  EXPECT_TRUE(SameRotation(Quaternion::LookRotation(Vector3::forward, Vector3::right),
                           Quaternion::Euler(0, 0, -90)));
  // A zero direction has nothing to look at and gives identity, whatever the up hint.
  EXPECT_EQ(Quaternion::LookRotation(Vector3::zero), Quaternion::identity);
  EXPECT_EQ(Quaternion::LookRotation(Vector3::zero, Vector3::right), Quaternion::identity);
}

TEST(QuaternionFromTo, ShortestTurn) {
  struct Case { Vector3 from, to; };
  // Inputs need not have unit length. For opposite vectors many axes are equally good, so no
  // particular quaternion is expected, only where the vector lands and how far it turned.
  const std::vector<Case> cases = {
      {{1, 0, 0}, {0, 1, 0}}, {{0, 0, 1}, {0, 0, -1}}, {{1, 0, 0}, {-2, 0, 0}}, {{1, 2, 3}, {-3, 1, 0}},
      {{0, 0, 1}, {0, 0, 5}},
  };
  for (const Case& c : cases) {
    const Quaternion q = Quaternion::FromToRotation(c.from, c.to);
    EXPECT_TRUE(Near(q * c.from.normalized(), c.to.normalized()));
    // Rules out a rotation that reaches the target but adds a twist, since that would turn further
    // than the angle between the vectors.
    EXPECT_NEAR(Quaternion::Angle(Quaternion::identity, q), Vector3::Angle(c.from, c.to), 0.01f);
  }
}

TEST(QuaternionInverse, UndoesTheRotation) {
  const Quaternion q = Quaternion::Euler(30, 60, 45);
  EXPECT_EQ(q * Quaternion::Inverse(q), Quaternion::identity);
  EXPECT_TRUE(Near(Quaternion::Inverse(q) * (q * Vector3{1, 2, 3}), {1, 2, 3}));
}

TEST(QuaternionAngle, BetweenRotations) {
  const Quaternion yaw90 = Quaternion::Euler(0, 90, 0);
  EXPECT_NEAR(Quaternion::Angle(Quaternion::identity, yaw90), 90, 1e-3f);
  EXPECT_NEAR(Quaternion::Angle(yaw90, Quaternion::Euler(0, -90, 0)), 180, 1e-2f);
  const Quaternion negated{-yaw90.x, -yaw90.y, -yaw90.z, -yaw90.w};
  // Exactly zero is required, although acos is steep near 1: a dot product short by 6e-8 would
  // already read as about 0.04 degrees. The sign of the dot product must not count either.
  EXPECT_EQ(Quaternion::Angle(yaw90, negated), 0.0f);
  EXPECT_EQ(Quaternion::Angle(yaw90, yaw90), 0.0f);
  // The axis (1,1,1) is not of unit length, so AngleAxis has to normalise it.
  EXPECT_NEAR(Quaternion::Angle(Quaternion::AngleAxis(30, {1, 1, 1}), Quaternion::identity), 30, 1e-3f);
}

TEST(QuaternionInterpolation, SlerpAndLerpClampAndNormalise) {
  const Quaternion a = Quaternion::identity;
  const Quaternion b = Quaternion::Euler(0, 90, 0);
  EXPECT_TRUE(SameRotation(Quaternion::Slerp(a, b, 0.5f), Quaternion::Euler(0, 45, 0)));
  EXPECT_TRUE(SameRotation(Quaternion::Slerp(a, b, 2.0f), b));
  EXPECT_TRUE(SameRotation(Quaternion::Slerp(a, b, -1.0f), a));
  EXPECT_TRUE(SameRotation(Quaternion::SlerpUnclamped(a, b, 2.0f), Quaternion::Euler(0, 180, 0)));
  // A quarter of the way tells the two methods apart, which the midpoint cannot: a normalised Lerp
  // would give about 27.8 degrees instead of 30.
  EXPECT_TRUE(SameRotation(Quaternion::Slerp(a, Quaternion::Euler(0, 120, 0), 0.25f),
                           Quaternion::Euler(0, 30, 0)));

  EXPECT_TRUE(SameRotation(Quaternion::Lerp(a, b, 2.0f), b));
  EXPECT_TRUE(SameRotation(Quaternion::Lerp(a, b, -1.0f), a));
  for (float t : {0.0f, 0.1f, 0.5f, 0.9f, 1.0f}) {
    const Quaternion q = Quaternion::Lerp(a, b, t);
    // A plain mix halfway between these two has a squared length of about 0.85, so Lerp has to
    // normalise its result.
    EXPECT_NEAR(Quaternion::Dot(q, q), 1.0f, 1e-6f) << t;
  }
  // Both take the short way even when b is given with the opposite sign.
  const Quaternion flipped{-b.x, -b.y, -b.z, -b.w};
  // The dot product of a and flipped is negative. Without negating one of them the path would be
  // 270 degrees the other way, with -135 at its middle.
  EXPECT_TRUE(SameRotation(Quaternion::Slerp(a, flipped, 0.5f), Quaternion::Euler(0, 45, 0)));
  EXPECT_TRUE(SameRotation(Quaternion::Lerp(a, flipped, 0.5f), Quaternion::Euler(0, 45, 0)));
}

TEST(QuaternionRotateTowards, StepsByAtMostTheAngle) {
  const Quaternion to = Quaternion::Euler(0, 90, 0);
  EXPECT_TRUE(SameRotation(Quaternion::RotateTowards(Quaternion::identity, to, 30), Quaternion::Euler(0, 30, 0)));
  // Only 90 degrees remain, so a step of 200 ends on the target and does not pass it.
  EXPECT_TRUE(SameRotation(Quaternion::RotateTowards(Quaternion::identity, to, 200), to));
  // The angle left is 0, so the step must not be divided by it.
  EXPECT_EQ(Quaternion::RotateTowards(to, to, 5), to);
}

TEST(QuaternionEquality, ByDotProduct) {
  const Quaternion q = Quaternion::Euler(10, 20, 30);
  // Equality accepts a dot product close enough to 1: a hundredth of a degree differs by about
  // 4e-9, one degree by about 4e-5. EXPECT_EQ on quaternions is therefore a tolerant check
  // throughout these tests.
  EXPECT_EQ(q, Quaternion::Euler(10, 20, 30.01f));
  EXPECT_NE(q, Quaternion::Euler(10, 20, 31));
  EXPECT_EQ((Quaternion{0, 0, 0, 2}).normalized(), Quaternion::identity);
  // A zero quaternion has no length to divide by and becomes identity.
  EXPECT_EQ((Quaternion{0, 0, 0, 0}).normalized(), Quaternion::identity);
}

}  // namespace
}  // namespace engine
