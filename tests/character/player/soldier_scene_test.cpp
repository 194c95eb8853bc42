// The soldier on the headless test ground of data/scenes/SoldierTest.scene (a floor, a
// 1 m ledge and a wall), driven only by scripted input.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "character/player/player_camera_controller.h"
#include "character/player/player_controller.h"
#include "engine/core/game_object.h"
#include "engine/scene/scene_document.h"
#include "engine/testing/driver.h"

namespace Korvane {
namespace {

using engine::Vector3;

constexpr double kFrame = 1.0 / 60.0;

struct SoldierScene : ::testing::Test {
  void SetUp() override {
    std::ifstream in(KORVANE_DATA_DIR "/scenes/SoldierTest.scene");
    ASSERT_TRUE(in) << "the test scene is missing";
    std::stringstream text;
    text << in.rdbuf();
    engine::SceneDocument doc;
    ASSERT_TRUE(doc.Parse(text.str(), "scenes/SoldierTest.scene"));
    doc.Instantiate();
    engine::GameObject* go = engine::GameObject::Find("Soldier");
    ASSERT_NE(go, nullptr);
    soldier = go->GetComponent<PlayerController>();
    ASSERT_NE(soldier, nullptr);
    body = soldier->actor();
    ASSERT_NE(body, nullptr);
  }
  engine::testing::Driver d;
  PlayerController* soldier = nullptr;
  Actor* body = nullptr;
};

TEST_F(SoldierScene, VerticalForTwoSecondsWalksTheSoldierAsComputed) {
  d.input().SetAxis("Vertical", 1);
  // Per frame: the smoothed axis rises at 3 per second, a deflection of 0.35 is full speed,
  // the body follows at locomotionSpeed; the first frame also runs the late step's first
  // update, so it moves twice.
  const int frames = 120;
  float expected = 0;
  for (int k = 1; k <= frames; ++k) {
    const float axis = std::min(1.0f, 3.0f * static_cast<float>(k * kFrame));
    const float stick = std::min(1.0f, axis / 0.35f);
    expected += soldier->locomotionSpeed * stick * static_cast<float>(kFrame) * (k == 1 ? 2 : 1);
  }
  d.Steps(frames, kFrame);
  ASSERT_EQ(PlayerController::mine(), soldier);
  EXPECT_NEAR(body->position().z, expected, 0.01f);
  EXPECT_NEAR(body->position().x, 0, 1e-3f);
  EXPECT_NEAR(body->position().y, 0, 0.01f);
  EXPECT_NEAR(body->velocity().z, soldier->locomotionSpeed, 1e-3f);
  EXPECT_TRUE(body->isGrounded());
  EXPECT_NEAR(soldier->globalMoveVector.z, 1, 1e-5f);
  // The camera follows behind the body, looking along it.
  const Vector3 cam = PlayerCameraController::instance()->camera->transform()->position();
  EXPECT_LT(cam.z, body->position().z);

  // Two more seconds: the wall (face at z = 10) stops it a radius short.
  d.Steps(120, kFrame);
  EXPECT_GT(body->position().z, 9.3f);
  EXPECT_LT(body->position().z, 9.55f);
  EXPECT_TRUE(body->isGrounded());
}

TEST_F(SoldierScene, WalkingOffTheLedgeIsAirborneOnlyPastHalfAMetre) {
  d.Step(kFrame);
  soldier->TeleportTo({6, 1, 0}, engine::Quaternion::identity);  // on the ledge, 2 m from its edge
  d.input().SetAxis("Vertical", 1);
  bool airborne = false, airborneTooLow = false, groundedTooHigh = false;
  for (int i = 0; i < 120; ++i) {
    d.Step(kFrame);
    body->CheckGround();
    if (!body->isGrounded()) {
      airborne = true;
      if (body->groundDistance() <= 0.05f) airborneTooLow = true;
    } else if (body->groundDistance() > 0.5f) {
      groundedTooHigh = true;
    }
  }
  EXPECT_TRUE(airborne);
  EXPECT_FALSE(airborneTooLow);
  EXPECT_FALSE(groundedTooHigh);
  EXPECT_TRUE(body->isGrounded());
  EXPECT_NEAR(body->position().y, 0, 0.09f);  // within the controller's skin width of the floor
  EXPECT_GT(body->position().z, 2.5f);
}

TEST_F(SoldierScene, BadInputNeverGivesANaNPosition) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  d.input().SetAxis("Vertical", nan);
  d.input().SetAxis("Horizontal", 1e30f);
  d.input().SetAxis("Mouse X", nan);
  d.input().SetAxis("Mouse Y", 1e30f);
  d.input().TouchDown(7, {nan, nan});
  d.input().TouchMove(99, {5, 5});
  for (int i = 0; i < 30; ++i) d.Step(i % 3 == 0 ? 0.0 : kFrame);  // zero-length frames among them
  const Vector3 p = body->position();
  EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
  EXPECT_GT(p.x, 0.1f);  // the huge horizontal axis counts as full right
  auto* camera = PlayerCameraController::instance();
  EXPECT_TRUE(std::isfinite(camera->horizontal));
  EXPECT_LE(std::abs(camera->vertical), 70);
  const Vector3 c = camera->camera->transform()->position();
  EXPECT_TRUE(std::isfinite(c.x) && std::isfinite(c.y) && std::isfinite(c.z));
}

}  // namespace
}  // namespace Korvane
