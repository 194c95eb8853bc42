// The touch-control adapters: group show/hide and enable rules, the flag-kept control, the
// aim button that follows the local gun, the one-hint-per-frame canvas, and the shake record.

#include "character/player/touch_controls.h"

#include <gtest/gtest.h>

#include "engine/testing/driver.h"
#include "content/items/weapons.h"
#include "soldier_fixture.h"

namespace Korvane {
namespace {

// Exercises touch controls on a rig that the fixture fills with one aim button and a group of two
// controls, and makes active before each test body runs. The group helpers are called directly and
// judged by the state the controls record, while the activator, the aim button and the hint canvas
// are components on game objects, driven by frame steps. Those tests change a flag, a gun answer
// or a request first, then mostly step the driver and read the result. The last two tests use no
// rig, and the shake one only compares records.
struct TouchRigFixture : ::testing::Test {
  TouchRigFixture() {
    engine::TouchControl aim;
    aim.name = "AimButton";
    aim.center = {1600, 500};
    aim.radius = 60;
    aim.axisX = "Aim";
    aim.button = "Aim";
    // The returned reference is kept as a pointer while more controls are added, so the tests rely
    // on the rig leaving earlier controls in place.
    aimControl = &rig.Add(aim);
    for (float x : {200.0f, 400.0f}) {
      engine::TouchControl c;
      // The cast drops the decimals: 200.0f gives "Control200", not "Control200.000000".
      c.name = "Control" + std::to_string(static_cast<int>(x));
      c.center = {x, 200};
      group.push_back(&rig.Add(c));
    }
    engine::TouchRig::SetActive(&rig);
  }
  // Members are built in declaration order, so the driver exists before the rig and is destroyed
  // after it.
  engine::testing::Driver d;
  engine::TouchRig rig;
  engine::TouchControl* aimControl = nullptr;
  TouchControlsReference::Controls group;
};

TEST_F(TouchRigFixture, GroupsChangeOnlyWhatDiffersUnlessForced) {
  engine::TouchControl& a = *group[0];
  engine::TouchControl& b = *group[1];
  b.Hide(false);
  // Unforced: only the hidden one is shown; the shown one is left alone (its last change stays).
  a.Show(false);
  // The flags are show, skip the animation, and force. Both controls last changed with animation,
  // so a skipped animation on b can only come from this call.
  TouchControlsReference::ShowOrHideTouchControls(group, true, true, false);
  EXPECT_FALSE(a.isHidden());
  EXPECT_FALSE(a.lastChangeSkippedAnim());
  EXPECT_FALSE(b.isHidden());
  EXPECT_TRUE(b.lastChangeSkippedAnim());
  // Forced: reapplied to both.
  TouchControlsReference::ShowOrHideTouchControls(group, true, false, true);
  EXPECT_FALSE(a.lastChangeSkippedAnim());
  // Asking for the opposite animation proves the reapplication: a is already shown, and its record
  // turns from false to true only if it is shown again.
  TouchControlsReference::ShowOrHideTouchControls(group, true, true, true);
  EXPECT_TRUE(a.lastChangeSkippedAnim());
  EXPECT_TRUE(b.lastChangeSkippedAnim());

  struct Case {
    bool enable, force, aBefore, bBefore, aAfter, bAfter;
  } cases[] = {
      {false, false, true, true, true, true},    // an unforced disable changes nothing
      {true, false, false, true, true, true},    // an unforced enable reaches disabled ones
      {false, true, true, true, false, false},   // forced: every control
      {true, true, false, false, true, true},
  };
  // Both controls are set anew for each row, so no row depends on what the one before it left.
  for (const Case& c : cases) {
    a.SetEnabled(c.aBefore);
    b.SetEnabled(c.bBefore);
    TouchControlsReference::EnableOrDisableTouchControls(group, c.enable, c.force);
    EXPECT_EQ(a.enabled(), c.aAfter) << c.enable << c.force;
    EXPECT_EQ(b.enabled(), c.bAfter) << c.enable << c.force;
  }
  group.push_back(nullptr);  // a missing control in the content is skipped
  TouchControlsReference::ShowOrHideTouchControls(group, false, true, true);
  TouchControlsReference::EnableOrDisableTouchControls(group, false, true);
  EXPECT_TRUE(a.isHidden());
}

TEST_F(TouchRigFixture, AnActivatorKeepsItsControlToTheFlag) {
  engine::TouchControl& c = *group[0];
  engine::GameObject* go = engine::GameObject::Create("Activator");
  // While the object is inactive, the component can receive its control and flag. Activated first,
  // it could start without them.
  go->SetActive(false);
  auto* activator = go->AddComponent<TouchControlActivator>();
  activator->tocuhControl = &c;
  activator->isActivated = false;
  go->SetActive(true);
  d.Step();
  EXPECT_TRUE(c.isHidden());
  EXPECT_TRUE(c.lastChangeSkippedAnim());  // the start applies without animation
  // Activation and start together set the control up once; only the later enable brings the count
  // to 2.
  EXPECT_EQ(c.initializations(), 1);

  activator->RequestActivate(true);
  d.Step();
  EXPECT_FALSE(c.isHidden());
  EXPECT_FALSE(c.lastChangeSkippedAnim());  // per-frame changes animate unless noAnim
  activator->noAnim = true;
  activator->RequestActivate(false);
  d.Step();
  EXPECT_TRUE(c.isHidden());
  EXPECT_TRUE(c.lastChangeSkippedAnim());

  // Enabled again after its start: the flag is applied at once and the control set up again.
  activator->RequestActivate(true);
  activator->SetEnabled(false);
  // No step follows, so the control, hidden until now, must be shown by the enable itself and not
  // by the per-frame update.
  activator->SetEnabled(true);
  EXPECT_FALSE(c.isHidden());
  EXPECT_EQ(c.initializations(), 2);
}

// A gun the aim button asks about.
class HandGun : public IPlayerWeapon {
 public:
  // These two answers vary and the others are fixed, so with a local player present the button
  // depends only on them and on autoAimDisabled.
  bool aimable = true, autoAim = false;
  bool CanShoot() override { return true; }
  bool CanAim() override { return true; }
  bool CanUseScope() override { return false; }
  bool CanWeaponAim() override { return aimable; }
  bool CanWeaponAutoAim() override { return autoAim; }
  void WhileAiming(bool, bool) override {}
  bool WhileShooting(bool, float) override { return false; }
  float detectionRange() const override { return 0; }
};

TEST_F(TouchRigFixture, TheAimButtonShowsOnlyForAGunAimedByHand) {
  HandGun gun;
  // The hook ignores which motor asks and captures gun by reference, so changes to its fields
  // count from the next step on.
  PlayerMotor::currentWeaponOf.Get() = [&gun](const PlayerMotor&) { return &gun; };
  engine::GameObject::Create("Input")->AddComponent<PlayerInputReceiver>();
  auto* button = engine::GameObject::Create("Aim")->AddComponent<AimButton>();
  // The test never hands the control over; it is already found when AddComponent returns. All
  // later checks watch aimControl, so a mismatch ends the test here.
  ASSERT_EQ(button->aimButton, aimControl);
  d.Step();
  EXPECT_FALSE(aimControl->activeSelf()) << "no local player yet";

  player_test::MakeSoldier({0, 0, 0}, false);
  // The rows follow shown = aimable and (not autoAim or autoAimDisabled). The third gives true and
  // (false or true), so the button shows; the second gives true and (false or false), so it does
  // not.
  struct Case {
    bool aimable, autoAim, autoAimDisabled, shown;
  } cases[] = {
      {true, false, false, true},
      {true, true, false, false},   // the gun zooms in by itself
      {true, true, true, true},     // the player switched that off
      {false, false, false, false},
  };
  for (const Case& c : cases) {
    gun.aimable = c.aimable;
    gun.autoAim = c.autoAim;
    PlayerMotor::autoAimDisabled.Get() = c.autoAimDisabled;
    d.Step();
    EXPECT_EQ(aimControl->activeSelf(), c.shown) << c.aimable << c.autoAim << c.autoAimDisabled;
  }

  // A finger resting on the button loses it when auto-aim takes over.
  gun.aimable = true;
  gun.autoAim = false;
  // The last row left the button hidden and autoAimDisabled false. This step brings it back, so
  // that it can be pressed and autoAim alone can then take it away.
  d.Step();
  d.input().PressControl("AimButton");
  d.Step();
  ASSERT_TRUE(aimControl->pressed());
  gun.autoAim = true;
  d.Step();
  EXPECT_FALSE(aimControl->pressed());
  EXPECT_FALSE(aimControl->activeSelf());
}

TEST(ActionHints, OnlyTheLastRequestOfAFrameShows) {
  engine::testing::Driver d;
  auto* canvas = engine::GameObject::Create("Hints")->AddComponent<ActionIndicatorCanvas>();
  canvas->vaulting = engine::GameObject::Create("Vault");
  canvas->climbing = engine::GameObject::Create("Climb");
  canvas->cover = engine::GameObject::Create("Cover");
  // One string covers all three objects, so "H" also says that the vaulting and climbing hints are
  // off.
  auto shown = [&] {
    return std::string(canvas->vaulting->activeSelf() ? "V" : "") + (canvas->climbing->activeSelf() ? "C" : "") +
           (canvas->cover->activeSelf() ? "H" : "");
  };
  d.Step();
  EXPECT_EQ(shown(), "");

  canvas->EnableVaulting(true);
  canvas->EnableCover(true);
  d.Step();
  EXPECT_EQ(shown(), "H");
  d.Step();
  EXPECT_EQ(shown(), "") << "a hint shows only while it is requested every frame";

  canvas->EnableClimbing(true);
  canvas->EnableVaulting(false);  // false clears only its own request
  d.Step();
  EXPECT_EQ(shown(), "C");
  canvas->EnableClimbing(true);
  // This time the cleared request is the pending one, so the frame has nothing to show.
  canvas->EnableClimbing(false);
  d.Step();
  EXPECT_EQ(shown(), "");
}

TEST(ShakeOptionsRecord, TheConstructorTakesTheFieldsInRecordOrder) {
  const ShakeOptions made(3, {1, 1, 1}, {1, 1, 1}, 0.015f, 50, 0.2f, true);
  const ShakeOptions d = ShakeOptions::Default();
  EXPECT_EQ(made.numberOfShakes, d.numberOfShakes);
  EXPECT_EQ(made.shakeAmount, d.shakeAmount);
  EXPECT_EQ(made.rotationAmount, d.rotationAmount);
  EXPECT_FLOAT_EQ(made.distance, d.distance);
  EXPECT_FLOAT_EQ(made.speed, d.speed);
  EXPECT_FLOAT_EQ(made.decay, d.decay);
  EXPECT_EQ(made.multiplyByTimeScale, d.multiplyByTimeScale);
  // The defaults use equal shake and rotation amounts, so swapping those two arguments would go
  // unnoticed above. The distinct values here reveal a swap of the vectors or among distance,
  // speed and decay.
  const ShakeOptions other(7, {1, 2, 3}, {4, 5, 6}, 0.5f, 9, 0.75f, false);
  EXPECT_EQ(other.shakeAmount, (engine::Vector3{1, 2, 3}));
  EXPECT_EQ(other.rotationAmount, (engine::Vector3{4, 5, 6}));
  EXPECT_FLOAT_EQ(other.distance, 0.5f);
  EXPECT_FLOAT_EQ(other.speed, 9);
  EXPECT_FLOAT_EQ(other.decay, 0.75f);
  EXPECT_FALSE(other.multiplyByTimeScale);
}

}  // namespace
}  // namespace Korvane
