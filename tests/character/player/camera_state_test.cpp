// The local soldier's animator state chooses the camera state and holds the aim during a
// grenade throw from cover.

#include <gtest/gtest.h>

#include "character/animation/soldier_support.h"
#include "character/player/player_camera_controller.h"
#include "character/player/player_camera_state_controller.h"
#include "engine/testing/driver.h"
#include "soldier_fixture.h"

namespace Korvane {
namespace {

using engine::Vector3;

// Builds a camera with two states and a local soldier whose setup maps two cover animator states
// to "Cover". The camera object stays inactive until its states are assigned, so that activation
// already finds them, and it exists before the soldier that drives it.
struct AnimatedSoldier : ::testing::Test {
  AnimatedSoldier() {
    engine::GameObject::Create("Input")->AddComponent<PlayerInputReceiver>();
    engine::GameObject* go = engine::GameObject::Create("Camera");
    go->SetActive(false);
    go->AddComponent<engine::Camera>();
    camera = go->AddComponent<PlayerCameraController>();
    PlayerCameraState normal, cover;
    normal.name = "Default";
    cover.name = "Cover";
    cover.cameraFOV = 45;
    camera->cameraStates = {normal, cover};
    go->SetActive(true);
    soldier = player_test::MakeSoldier({0, 0, 0}, false, 0, "Local", true, testing_support::SoldierController());
    CameraStateSetup setup;
    setup.cameraState = "Cover";
    setup.animatorStates.fullPaths = {"Base.CoverIdle", "Base.GoingToCover"};
    // Called once the paths are filled in, since it prepares the set from them.
    setup.animatorStates.Init();
    soldier->cameraStateController()->cameraStateSetups = {setup};
    d.Step();
  }
  engine::testing::Driver d;
  PlayerCameraController* camera = nullptr;
  player_test::TestSoldier* soldier = nullptr;
};

// Animator states that no setup lists, such as Locomotion and Sprint, give "Default". During a
// transition the destination is enough to match.
TEST_F(AnimatedSoldier, TheAnimatorStateChoosesTheCameraState) {
  engine::Animator* a = soldier->animator();
  ASSERT_NE(a, nullptr);
  struct Case {
    const char* from;
    const char* to;
    const char* state;
  } cases[] = {{"Locomotion", nullptr, "Default"},
               {"CoverIdle", nullptr, "Cover"},
               {"Locomotion", "GoingToCover", "Cover"},  // fading into a listed state
               {"Sprint", nullptr, "Default"}};
  for (const Case& c : cases) {
    testing_support::Pose(a, 0, c.from, c.to, 0.3f);
    EXPECT_EQ(soldier->cameraStateController()->ChooseCameraState(), c.state) << c.from;
    // Choosing only returns a name; this call passes the choice on to the camera as its target
    // state.
    soldier->UpdateCameraState();
    EXPECT_EQ(camera->targetCameraState.name, c.state) << c.from;
  }
}

// The marker value survives a step while the throw is posed. Once the soldier is back in
// Locomotion, the next step overwrites it with the camera's own aim target.
TEST_F(AnimatedSoldier, AGrenadeThrowFromCoverKeepsTheAimTarget) {
  engine::Animator* a = soldier->animator();
  testing_support::Pose(a, 0, "ThrowFromCover");
  ASSERT_TRUE(soldier->IsThrowingGrenadeFromCover());
  soldier->aimTarget = {1, 2, 3};
  d.Step();
  EXPECT_EQ(soldier->aimTarget, (Vector3{1, 2, 3}));
  testing_support::Pose(a, 0, "Locomotion");
  EXPECT_FALSE(soldier->IsThrowingGrenadeFromCover());
  d.Step();
  EXPECT_NEAR((soldier->aimTarget - camera->GetAimTarget()).magnitude(), 0, 1e-4f);
}

}  // namespace
}  // namespace Korvane
