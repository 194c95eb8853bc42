/*
 * Drives the player camera controller directly and compares its yaw, pitch, field of view and
 * position with values worked out by hand. The fixture builds a camera with a list of states, and
 * the driver's steps set the frame time that the controller's limits and blends use. UpdateInput
 * turns look input into yaw and pitch, and UpdateCamera then blends the state, pulls the camera in
 * front of obstacles and applies kicks. Repeated updates without a step in between each apply the
 * same frame time again, which several tests rely on to converge quickly.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "character/player/player_camera_controller.h"
#include "engine/core/game_object.h"
#include "engine/core/object.h"
#include "engine/core/time.h"
#include "engine/testing/driver.h"
#include "player_fixture.h"

namespace Korvane {
namespace {

using engine::Vector3;

// Look input per degree of turn: state sensitivity 7 × the setting 5 ÷ (magnification 1 × 10).
constexpr float kPerDegree = 1.0f / 3.5f;

struct CameraFixture : ::testing::Test {
  // The plain "Default" state is put in front of the given ones, so every test can select it by
  // name. The object is activated only after the states are set, so activation already finds them.
  PlayerCameraController* Make(std::vector<PlayerCameraState> states = {}) {
    engine::GameObject* go = engine::GameObject::Create("PlayerCamera");
    go->SetActive(false);
    auto* cam = go->AddComponent<engine::Camera>();
    auto* c = go->AddComponent<PlayerCameraController>();
    c->camera = cam;
    PlayerCameraState normal;
    normal.name = "Default";
    states.insert(states.begin(), normal);
    c->cameraStates = states;
    go->SetActive(true);
    return c;
  }
  engine::testing::Driver d;
};

TEST_F(CameraFixture, LookInputIsLimitedTo1080DegreesASecondAndPitchTo70) {
  auto* c = Make();
  struct Case {
    float degrees;
    float yaw;
  } cases[] = {{20, 20}, {50, 36}, {-50, -36}, {std::numeric_limits<float>::quiet_NaN(), 0}, {1e30f, 36}};
  // At 30 frames a second the limit is 1080 / 30 = 36 degrees a frame: 20 passes, 50 and 1e30 are
  // cut to 36, and NaN turns nothing.
  for (const Case& k : cases) {
    d.Step(1.0 / 30.0);
    c->horizontal = 0;
    c->UpdateInput(k.degrees * kPerDegree, 0);
    EXPECT_NEAR(c->horizontal, k.yaw, 1e-3f) << k.degrees;
  }
  // A yaw past a full turn comes back by whole turns.
  c->horizontal = 360;
  // 360 + 5 = 365, which wraps to 5.
  c->UpdateInput(5 * kPerDegree, 0);
  EXPECT_NEAR(c->horizontal, 5, 1e-3f);
  // Positive vertical input looks up (negative pitch); the pitch stays within 70 degrees.
  for (int i = 0; i < 10; ++i) c->UpdateInput(0, 30 * kPerDegree);
  // Ten turns of 30 degrees, each below the frame limit, would reach -300 without the clamp.
  EXPECT_EQ(c->vertical, -70);
  for (int i = 0; i < 10; ++i) c->UpdateInput(0, -30 * kPerDegree);
  EXPECT_EQ(c->vertical, 70);
}

TEST_F(CameraFixture, MagnificationSlowsTheTurnAndNarrowsTheFieldOfView) {
  auto* c = Make();
  float seen = 0;
  c->onModifyCameraFOV.Subscribe([&](float& fov) { seen = fov; });
  // The magnification approaches its target gradually, so 200 updates let it settle at 4. The
  // field of view is then 60 / 4 = 15, and the same 20 degrees of input turn only 5.
  for (int i = 0; i < 200; ++i) {
    d.Step(0.02);
    c->UpdateCamera(false, Vector3::zero, Vector3::forward, 0, 4, 10);
  }
  ASSERT_NEAR(c->currentAimMagnifcation, 4, 1e-3f);
  EXPECT_NEAR(seen, 15, 1e-2f);
  EXPECT_NEAR(c->camera->fieldOfView, 15, 1e-2f);
  c->horizontal = 0;
  c->UpdateInput(20 * kPerDegree, 0);
  EXPECT_NEAR(c->horizontal, 5, 1e-2f);
}

TEST_F(CameraFixture, AConstrainedTurnIgnoresHorizontalInputButNotVertical) {
  auto* c = Make();
  d.Step(0.1);
  // The turn runs at 36 degrees per 0.1 s step, so yaw 90 is reached on the third update and held
  // until the half second is over. The input of 100 degrees would show at once if it were applied,
  // while the pitch gathers 4 × -10 = -40.
  c->RotateTo({1, 0.5f, 0}, 0.5f);  // yaw 90, flattened
  const float yaws[] = {36, 72, 90, 90};
  for (float yaw : yaws) {
    c->UpdateInput(100 * kPerDegree, 10 * kPerDegree);
    EXPECT_NEAR(c->horizontal, yaw, 1e-3f);
    d.Step(0.1);
  }
  EXPECT_NEAR(c->vertical, -40, 1e-3f);
  // Once the turn has ended, input turns again.
  d.Step(0.5);
  c->UpdateInput(10 * kPerDegree, 0);
  EXPECT_NEAR(c->horizontal, 100, 1e-3f);
}

TEST_F(CameraFixture, TheFirstUpdateTakesTheStateWholeLaterChangesBlendAtTenASecond) {
  PlayerCameraState aim;
  aim.name = "Aim";
  aim.cameraFOV = 40;
  aim.offset = {0, 0, -1};
  auto* c = Make({aim});
  c->onModifyCameraFOV.Subscribe([](float&) {});
  c->targetCameraState = aim;
  d.Step(0.02);
  // No state has been applied yet, so the target is taken without blending from the defaults.
  c->UpdateCamera(false, Vector3::zero, Vector3::zero, 0, 1, 1);
  EXPECT_EQ(c->currentCameraState.cameraFOV, 40);
  c->SetCameraState("Default", false);
  c->SetCameraState("NoSuchState", false);  // ignored: the target stays
  c->UpdateCamera(false, Vector3::zero, Vector3::zero, 0, 1, 1);
  EXPECT_NEAR(c->currentCameraState.cameraFOV, 44, 1e-3f);  // 40 + (60 - 40) × 0.2
  // The default offset is -1.8 here: -1 + (-1.8 + 1) × 0.2 = -1.16.
  EXPECT_NEAR(c->currentCameraState.offset.z, -1.16f, 1e-4f);
  c->SetCameraState("Aim", true);
  EXPECT_EQ(c->currentCameraState.cameraFOV, 40);
}

// The camera wants to be 2 m behind a pivot 1.5 m up. The culling weight is the fraction of that
// distance it is allowed, 1 being all of it.
struct WallCase : CameraFixture {
  PlayerCameraController* c = nullptr;
  void SetUp() override {
    PlayerCameraState behind;
    behind.name = "Behind";
    behind.pivot = {0, 1.5f, 0};
    behind.offset = {0, 0, -2};
    c = Make({behind});
    c->SetCameraState("Behind", true);
    d.Step(0.02);
  }
  void Update(int times = 1) {
    for (int i = 0; i < times; ++i) c->UpdateCamera(false, Vector3::zero, Vector3::zero, 0, 1, 1);
  }
};

TEST_F(WallCase, AWallOneMetreBehindThePivotPullsTheCameraInAndLetsItGoAtHalfTheRate) {
  engine::BoxCollider* wall = player_test::Box("Wall", {0, 1.5f, -1.5f}, {10, 10, 1});  // face at z = -1
  Update();
  // The camera stops 0.25 m short of the wall's face, so the weight heads for 0.75 / 2 = 0.375.
  // One update covers 0.3 of the way, giving 0.8125.
  EXPECT_NEAR(c->cullingWeight, 1 + (0.375f - 1) * 0.3f, 1e-3f);
  Update(100);
  EXPECT_NEAR(c->cullingWeight, 0.375f, 1e-3f);
  const Vector3 p = c->camera->transform()->position();
  EXPECT_NEAR(p.z, -0.75f, 1e-3f);
  EXPECT_NEAR(p.y, 1.5f + 0.5f * 0.625f, 1e-3f);  // lifted by the culling height
  // Destroyed at once, so that the very next update finds the way free. The weight then recovers
  // by 0.15 of the gap, half the pull-in rate.
  engine::Object::DestroyImmediate(wall->gameObject());
  Update();
  EXPECT_NEAR(c->cullingWeight, 0.375f + 0.625f * 0.15f, 1e-3f);
}

// The collider fills the same space as the wall in the test above, but belongs to a child of the
// controller, so the weight must stay at 1.
TEST_F(WallCase, TheCamerasOwnCollidersNeverPullItIn) {
  engine::GameObject* part = engine::GameObject::Create("Shield", c->transform());
  part->transform()->SetPosition({0, 1.5f, -1.5f});
  part->AddComponent<engine::BoxCollider>()->size = {10, 10, 1};
  Update(20);
  EXPECT_NEAR(c->cullingWeight, 1, 1e-5f);
  EXPECT_NEAR(c->camera->transform()->position().z, -2, 1e-3f);
}

TEST_F(CameraFixture, KicksSpreadOverTimeAndReturnTowardsZero) {
  auto* c = Make();
  d.Step(0.04);
  // Each 0.04 s update takes 0.2 × 0.04 / 0.1 = 0.08 of the kick, and the third only the remaining
  // 0.04. The return factor of 0.8 applies after the share is added: (0.064 + 0.08) × 0.8 =
  // 0.1152.
  c->KickCamera({0, 0, 0.2f}, {0, 0, 0}, 0.1f);
  const float expected[] = {0.064f, 0.1152f, 0.12416f};  // (previous + share) × (1 - 5 × 0.04)
  const size_t kicksLeft[] = {1, 1, 0};
  for (int i = 0; i < 3; ++i) {
    c->UpdateCamera(false, Vector3::zero, Vector3::zero, 0, 1, 1);
    EXPECT_NEAR(c->cameraKickbackPosition.z, expected[i], 1e-5f) << i;
    EXPECT_EQ(c->cameraKicks.size(), kicksLeft[i]) << i;
  }
  c->KickCamera({0, 0.1f, 0}, {2, 0, 0});  // at once
  EXPECT_NEAR(c->cameraKickbackPosition.y, 0.1f, 1e-6f);
  EXPECT_NEAR(c->cameraKickbackRotation.x, 2, 1e-6f);
  // The rotation without recoil is the view's, the camera's carries the kick.
  c->UpdateCamera(false, Vector3::zero, Vector3::zero, 0, 1, 1);
  EXPECT_EQ(c->rotationWithoutRecoil, engine::Quaternion::identity);
  EXPECT_NE(c->camera->transform()->rotation(), engine::Quaternion::identity);
}

TEST_F(CameraFixture, ResetLooksAlongTheDirectionWithThePitchClamped) {
  auto* c = Make();
  d.Step(0.02);
  struct Case {
    Vector3 look;
    float yaw, pitch;
  } cases[] = {{{1, 0, 0}, 90, 0}, {{0, -1, 0.05f}, 0, 70}, {{0, 1, -0.05f}, 180, -70}, {{-1, 1, 0}, 270, -45}};
  for (const Case& k : cases) {
    // Set to a full distance first, so that the zero expected below can only come from Reset.
    c->cullingWeight = 1;
    c->Reset(k.look, "Default");
    // Yaw is reported from 0 to 360, so looking along negative x gives 270, not -90. The nearly
    // vertical directions have a pitch of about 87 degrees and are cut to 70, yet keep the yaw of
    // their small horizontal part.
    EXPECT_NEAR(c->horizontal, k.yaw, 1e-2f) << k.look.x << "," << k.look.y;
    EXPECT_NEAR(c->vertical, k.pitch, 1e-2f) << k.look.x << "," << k.look.y;
    EXPECT_EQ(c->cullingWeight, 0);
    EXPECT_FALSE(c->initializedLastPivotPosition);
  }
  c->Reset({0, 0, 1}, "Default");
  c->UpdateCamera(false, Vector3{3, 0, 0}, Vector3::forward, 0, 1, 1);
  const Vector3 aim = c->GetAimTarget();
  const Vector3 cam = c->camera->transform()->position();
  EXPECT_NEAR((aim - cam).magnitude(), 20, 1e-3f);
  EXPECT_NEAR(c->GetForwardDirection().z, 1, 1e-5f);
}

TEST_F(CameraFixture, SmoothedInputWeighsOlderEntriesFirst) {
  auto* c = Make();
  c->useInputSmoothBuffer = true;
  d.Step(0.05);
  c->UpdateInput(10 * kPerDegree, 0);
  EXPECT_NEAR(c->horizontal, 10, 1e-3f);
  d.Step(0.05);
  // entries: 10 (age 0.05 of 0.1) weight 1, then 20 with weight 0.15 × 0.5.
  c->UpdateInput(20 * kPerDegree, 0);
  // The second turn is the weighted mean 11.5 / 1.075, about 10.7, added to the 10 degrees already
  // turned.
  EXPECT_NEAR(c->horizontal, 10 + (10 + 0.075f * 20) / 1.075f, 1e-3f);
  d.Step(0.2);  // both are now too old and dropped
  c->UpdateInput(30 * kPerDegree, 0);
  // Only the entry just added remains.
  EXPECT_EQ(c->inputsBuffer.size(), 1u);
}

TEST_F(CameraFixture, NonFiniteArgumentsNeverReachThePose) {
  auto* c = Make();
  d.Step(0.02);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // A valid update first gives the camera a finite pose that the bad calls below could spoil.
  c->UpdateCamera(false, Vector3::zero, Vector3::forward, 0, 1, 1);
  c->UpdateCamera(false, {nan, 0, 0}, Vector3::forward, nan, nan, nan);
  // The fifth argument is the magnification, which divides the field of view, so zero is tried
  // here as well as NaN.
  c->UpdateCamera(true, Vector3::zero, {nan, nan, nan}, nan, 0, nan);
  c->KickCamera({nan, 0, 0}, {0, 0, 0}, 0.1f);
  c->RotateTo({nan, 0, 0}, 1);
  c->UpdateInput(nan, nan);
  const Vector3 p = c->camera->transform()->position();
  EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
  EXPECT_TRUE(std::isfinite(c->horizontal) && std::isfinite(c->vertical));
}

}  // namespace
}  // namespace Korvane
