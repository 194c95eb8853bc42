#include <gtest/gtest.h>

#include <cmath>

#include "character/player/player_input.h"
#include "engine/core/game_object.h"
#include "engine/core/time.h"
#include "engine/math/mathf.h"
#include "engine/testing/driver.h"
#include "player_fixture.h"

namespace Korvane {
namespace touch_input_test {

using engine::Vector2;

constexpr double kFrame = 0.035;  // no step lands exactly on a threshold

struct TouchInput : ::testing::Test {
  TouchInput() {
    auto add = [&](const char* name, engine::TouchControlKind kind, Vector2 at, const char* axisX, const char* axisY,
                   const char* button) { player_test::AddTouchControl(rig, name, kind, at, axisX, axisY, button); };
    using K = engine::TouchControlKind;
    add("Stick", K::Joystick, {200, 200}, "Horizontal", "Vertical", "");
    add("ShootButton", K::Button, {1700, 200}, "", "", "Shoot");
    add("AimPad", K::TouchPad, {1500, 500}, "Aim", "", "Aim");
    add("ActionButton", K::Button, {1700, 400}, "", "", "Action");
    add("ReloadButton", K::Button, {1500, 200}, "", "", "Reload");
    add("GrenadeButton", K::Button, {1300, 200}, "", "", "ThrowGrenade");
    engine::TouchRig::SetActive(&rig);
    receiver = engine::GameObject::Create("Input")->AddComponent<PlayerInputReceiver>();
    Step();  // Start: allowed to control, the aim control found
  }
  // One simulation step of the local player: a frame, then the receiver's update.
  void Step() {
    d.Step(kFrame);
    receiver->UpdateInput();
  }
  // Steps for `seconds` of game time; when sprint first showed, counted from the first step
  // (the one that sees the press); -1 when never.
  float SprintFrom(float seconds) {
    Step();
    const float start = engine::Time::time();
    float first = receiver->playerInput.sprint.value() ? 0 : -1;
    while (engine::Time::time() - start < seconds - 1e-4f) {
      Step();
      if (first < 0 && receiver->playerInput.sprint.value()) first = engine::Time::time() - start;
    }
    return first;
  }
  PlayerInput& in() { return receiver->playerInput; }

  engine::testing::Driver d;
  engine::TouchRig rig;
  PlayerInputReceiver* receiver = nullptr;
};

TEST_F(TouchInput, AnActionTapActsAndAnActionHoldSprints) {
  ASSERT_EQ(receiver->aimTouchControl, rig.Find("AimPad"));
  d.input().PressControl("ActionButton");
  Step();
  Step();
  Step();
  d.input().ReleaseControl("ActionButton");  // after about 0.1 s
  Step();
  EXPECT_TRUE(in().action.value());
  EXPECT_FALSE(in().sprint.value());

  in().action.Reset();
  d.input().PressControl("ActionButton");
  const float first = SprintFrom(0.5f);
  EXPECT_NEAR(first, 0.21f, 1e-3f);  // the first step after 0.2 s of hold
  d.input().ReleaseControl("ActionButton");
  Step();
  EXPECT_FALSE(in().action.value());
  EXPECT_FALSE(in().sprint.value());
}

TEST_F(TouchInput, AFullStickPushCloseToStraightAheadSprintsAfterThreeTenths) {
  struct Case {
    float degrees;
    float deflection;
    bool aiming;
    bool sprints;
  } cases[] = {{30, 1.0f, false, true}, {85, 1.0f, false, false}, {0, 0.97f, false, false}, {0, 1.0f, true, false}};
  for (const Case& c : cases) {
    const float r = c.degrees * engine::Mathf::Deg2Rad;
    if (c.aiming) d.input().PressControl("AimPad");
    d.input().MoveControl("Stick", Vector2{std::sin(r), std::cos(r)} * c.deflection);
    Step();  // the finger comes down on the stick's centre
    const float first = SprintFrom(0.45f);
    if (c.sprints)
      EXPECT_NEAR(first, 0.315f, 1e-3f) << c.degrees;  // the first step after 0.3 s of push
    else
      EXPECT_LT(first, 0) << c.degrees << " " << c.deflection;
    d.input().ReleaseControl("Stick");
    d.input().ReleaseControl("AimPad");
    Step();
    Step();
  }
  // While aiming, an Action hold still sprints.
  d.input().PressControl("AimPad");
  d.input().PressControl("ActionButton");
  EXPECT_GT(SprintFrom(0.4f), 0);
}

TEST_F(TouchInput, SmallDeflectionsAlreadyMeanFullSpeed) {
  const float deflections[] = {0.2f, 0.35f, 0.5f, 1.0f};
  const float lengths[] = {0.2f / 0.35f, 1.0f, 1.0f, 1.0f};
  for (int i = 0; i < 4; ++i) {
    d.input().MoveControl("Stick", {0, deflections[i]});
    Step();
    Step();
    EXPECT_NEAR(in().moveVector.magnitude(), lengths[i], 1e-4f) << deflections[i];
    EXPECT_NEAR(in().rawMoveVector.magnitude(), lengths[i], 1e-4f) << deflections[i];
    d.input().ReleaseControl("Stick");
    Step();
    EXPECT_EQ(in().moveVector, Vector2::zero);
  }
  // Engine axes (a scripted "Vertical") go the same way, smoothed at 3 per second.
  d.input().SetAxis("Vertical", 1);
  Step();
  EXPECT_NEAR(in().moveVector.y, 3 * 0.035f / 0.35f, 1e-4f);
  EXPECT_NEAR(in().rawMoveVector.y, 1, 1e-6f);
}

TEST_F(TouchInput, LatchedPressesExpireAfterHalfASecondOfRealTime) {
  d.input().PressControl("ReloadButton");
  Step();
  d.input().ReleaseControl("ReloadButton");
  EXPECT_TRUE(in().reload.value());
  for (int i = 0; i < 14; ++i) Step();  // 0.49 s later
  EXPECT_TRUE(in().reload.value());
  Step();
  EXPECT_FALSE(in().reload.value());
  d.input().PressControl("ReloadButton");
  Step();
  EXPECT_TRUE(in().reload.value());
  in().reload.Reset();  // consumed
  EXPECT_FALSE(in().reload.value());
  // Real time runs on while the game is paused.
  d.input().ReleaseControl("ReloadButton");
  Step();
  d.input().PressControl("GrenadeButton");
  Step();
  EXPECT_TRUE(in().throwGrenade.value());
  d.AdvanceRealTime(0.6);
  EXPECT_FALSE(in().throwGrenade.value());
}

TEST_F(TouchInput, ARefusingMatchClearsTheRecordAndLetsGoOfTheAimControl) {
  d.input().PressControl("AimPad");
  d.input().PressControl("ShootButton");
  d.input().MoveControl("Stick", {0, 1});
  Step();
  Step();
  ASSERT_TRUE(in().aim.value());
  ASSERT_GT(in().moveVector.magnitude(), 0);
  bool allow = false;
  PlayerInputReceiver::gameManagerAllowsControl.Get() = [&] { return allow; };
  Step();
  EXPECT_EQ(in().moveVector, Vector2::zero);
  EXPECT_EQ(in().rawMoveVector, Vector2::zero);
  EXPECT_FALSE(in().aim.value());
  EXPECT_FALSE(in().shoot.value());
  EXPECT_FALSE(rig.Find("AimPad")->pressed());
  EXPECT_TRUE(rig.Find("ShootButton")->pressed());  // only the aim control is let go
  allow = true;
  receiver->allowedToControl = false;  // the tutorial's guides
  Step();
  EXPECT_FALSE(in().shoot.value());
  receiver->allowedToControl = true;
  Step();
  EXPECT_TRUE(in().shoot.value());
}

TEST_F(TouchInput, OnADesktopEscapeFreesTheCursorClearsInputAndShowsResume) {
  engine::TouchRig::SetMobileMode(false);
  receiver->LockCursor(true);
  d.input().PressButton("Shoot");  // the engine's own button, read through the rig
  d.input().SetAxis("Mouse X", 4);
  Step();
  EXPECT_TRUE(in().shoot.value());
  EXPECT_EQ(in().lookVector.x, 4);  // look sensitivity 1 on a desktop
  EXPECT_FALSE(receiver->IsResumeShown());
  d.input().PressBack();
  Step();
  EXPECT_FALSE(receiver->IsCursorLocked());
  EXPECT_TRUE(receiver->IsResumeShown());
  EXPECT_FALSE(in().shoot.value());
  EXPECT_EQ(in().lookVector, Vector2::zero);
  receiver->PressResume();
  Step();
  EXPECT_TRUE(receiver->IsCursorLocked());
  EXPECT_TRUE(in().shoot.value());
  engine::TouchRig::SetMobileMode(true);
  Step();
  EXPECT_EQ(in().lookVector.x, 2);  // 0.5 on a phone
}

TEST_F(TouchInput, EmotionActionsLatch) {
  receiver->TakeEmotionAction("Wave");
  EXPECT_EQ(in().emotionActionType, "Wave");
  EXPECT_TRUE(in().emotionAction.value());
  d.AdvanceRealTime(0.51);
  EXPECT_FALSE(in().emotionAction.value());
}

}  // namespace touch_input_test
}  // namespace Korvane
