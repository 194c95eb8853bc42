/*
 * Queues keys, axes, touches and named on-screen controls through a test driver, steps it frame by
 * frame, and checks what Input and TouchRig report. Queued input shows after the next Step, so the
 * tests follow the order queue, step, read. Expected values depend on the step's length where an
 * axis is smoothed, and on the control's centre, radius and sensitivity where a rig is involved.
 * Bad numbers, unknown names and a rig that has gone away are covered too.
 */
#include "engine/input/input.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/testing/driver.h"

namespace {

using engine::Input;
using engine::KeyCode;
using engine::TouchPhase;
using engine::Vector2;

// What the three button queries should answer in one frame.
struct Frame {
  bool held, down, up;
};

TEST(InputButtons, DownOnlyInThePressFrameAndUpOnlyInTheReleaseFrame) {
  engine::testing::Driver d;
  // Press and release queued together still give a press frame, then a release frame.
  d.input().PressButton("Shoot");
  // Press and release cannot share a frame, or a quick tap would be lost to code that polls once
  // per frame. The release waits for the second Step.
  d.input().ReleaseButton("Shoot");
  d.input().PressKey(KeyCode::Space);
  const Frame expected[] = {{true, true, false}, {false, false, true}, {false, false, false}};
  for (const Frame& f : expected) {
    d.Step();
    EXPECT_EQ(Input::GetButton("Shoot"), f.held);
    EXPECT_EQ(Input::GetButtonDown("Shoot"), f.down);
    EXPECT_EQ(Input::GetButtonUp("Shoot"), f.up);
  }
  // Three frames on, the key is still held because no release was queued for it.
  EXPECT_TRUE(Input::GetKey(KeyCode::Space));
  EXPECT_FALSE(Input::GetKeyDown(KeyCode::Space));  // it went down in the first frame
  d.input().ReleaseKey(KeyCode::Space);
  d.Step();
  EXPECT_TRUE(Input::GetKeyUp(KeyCode::Space));
  EXPECT_FALSE(Input::GetKey(KeyCode::Space));
}

TEST(InputButtons, TheBackKeyIsEscape) {
  engine::testing::Driver d;
  d.input().PressBack();
  d.Step();
  EXPECT_TRUE(Input::backKeyDown());
  EXPECT_TRUE(Input::GetKeyDown(KeyCode::Escape));
  // The back press lasts one frame as a "down", while Escape stays held, as no release was queued.
  d.Step();
  EXPECT_FALSE(Input::backKeyDown());
  EXPECT_TRUE(Input::GetKey(KeyCode::Escape));
}

TEST(InputAxes, SmoothedAxesMoveAtThreePerSecondRawAxesAtOnce) {
  engine::testing::Driver d;
  d.input().SetAxis("Vertical", 1.0f);
  // At 3 per second a step of 0.1 s adds 0.3; the fourth step would reach 1.2 and stops at the
  // target, 1.0.
  const float smoothed[] = {0.3f, 0.6f, 0.9f, 1.0f, 1.0f};
  for (float v : smoothed) {
    d.Step(0.1);
    EXPECT_NEAR(Input::GetAxis("Vertical"), v, 1e-5f);
    EXPECT_EQ(Input::GetAxisRaw("Vertical"), 1.0f);
  }
  d.input().SetAxis("Vertical", -1.0f);
  d.Step(0.1);
  // Reversing goes on from the current value without a jump to zero: 1.0 - 0.3 = 0.7.
  EXPECT_NEAR(Input::GetAxis("Vertical"), 0.7f, 1e-5f);
  EXPECT_EQ(Input::GetAxis("Unknown"), 0.0f);
}

// NaN and infinity become 0, while finite values out of range are clamped to -1..1. The mouse axes
// carry a movement, so 25 passes through whole and at once.
TEST(InputAxes, BadValuesAreCleanedAndDeltaAxesAreNotSmoothed) {
  struct Case {
    const char* axis;
    float value;
    float raw;
    float smoothedAfterOneSecond;
  } cases[] = {
      {"Horizontal", std::numeric_limits<float>::quiet_NaN(), 0.0f, 0.0f},
      {"Horizontal", std::numeric_limits<float>::infinity(), 0.0f, 0.0f},
      {"Horizontal", 1e30f, 1.0f, 1.0f},
      {"Vertical", -7.0f, -1.0f, -1.0f},
      {"Mouse X", 25.0f, 25.0f, 25.0f},
      {"Mouse Y", std::numeric_limits<float>::quiet_NaN(), 0.0f, 0.0f},
  };
  for (const Case& c : cases) {
    // A new driver for each case, so smoothing starts from 0 and not from the previous case's
    // value.
    engine::testing::Driver d;
    d.input().SetAxis(c.axis, c.value);
    // A third of a second at 3 per second covers exactly 1, enough for a smoothed axis to go from
    // rest to either end. That is the moment the last column describes.
    d.Step(1.0 / 3.0);
    EXPECT_EQ(Input::GetAxisRaw(c.axis), c.raw) << c.axis << " " << c.value;
    EXPECT_NEAR(Input::GetAxis(c.axis), c.smoothedAfterOneSecond, 1e-5f) << c.axis << " " << c.value;
  }
}

TEST(InputTouches, PhasesFollowTheFinger) {
  engine::testing::Driver d;
  d.input().TouchDown(3, {100, 100});
  // Were the move merged into the first frame, the finger would begin at (110, 95) and the
  // starting point would be lost.
  d.input().TouchMove(3, {110, 95});  // applies in the next frame
  d.Step();
  ASSERT_EQ(Input::touchCount(), 1);
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Began);
  EXPECT_EQ(Input::GetTouch(0).fingerId, 3);
  d.Step();
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Moved);
  // The difference from the frame before: 110 - 100 and 95 - 100.
  EXPECT_EQ(Input::GetTouch(0).deltaPosition, (Vector2{10, -5}));
  d.Step();
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Stationary);
  d.input().TouchUp(3);
  d.Step();
  // A lifted finger is still listed for one frame, so that Ended can be seen, and is gone in the
  // next.
  ASSERT_EQ(Input::touchCount(), 1);
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);
  d.Step();
  EXPECT_EQ(Input::touchCount(), 0);
  EXPECT_EQ(Input::GetTouch(5).fingerId, 0);  // out of range: a default touch
}

TEST(InputTouches, UnknownFingersAndBadPositionsAreIgnoredOrClamped) {
  engine::testing::Driver d;  // a 1920 x 1080 screen
  d.input().TouchMove(9, {5, 5});
  d.input().TouchUp(9);
  d.input().TouchDown(1, {std::numeric_limits<float>::quiet_NaN(), 3});
  d.input().TouchDown(2, {-50, 5000});
  d.Step();
  // Of the four calls one leaves a touch: finger 9 was never down, and finger 1 has no usable
  // position. Finger 2 is clamped to the screen's edge.
  ASSERT_EQ(Input::touchCount(), 1);
  EXPECT_EQ(Input::GetTouch(0).fingerId, 2);
  EXPECT_EQ(Input::GetTouch(0).position, (Vector2{0, 1080}));
  d.input().TouchDown(2, {10, 10});  // already down: ignored
  d.input().TouchMove(2, {1e9f, 20});
  d.Step();
  ASSERT_EQ(Input::touchCount(), 1);
  // The second TouchDown did not restart the finger, and the move after it was clamped in x alone.
  EXPECT_EQ(Input::GetTouch(0).position, (Vector2{1920, 20}));
}

// An active rig with a stick, a button and a look pad. The local controls end with the
// constructor, so tests reach them by name through the rig.
struct RigFixture : ::testing::Test {
  RigFixture() {
    engine::TouchControl stick;
    stick.name = "Move";
    stick.kind = engine::TouchControlKind::Joystick;
    stick.center = {200, 200};
    stick.radius = 100;
    stick.axisX = "Horizontal";
    stick.axisY = "Vertical";
    rig.Add(stick);
    engine::TouchControl shoot;
    shoot.name = "ShootButton";
    shoot.center = {1700, 300};
    shoot.radius = 60;
    shoot.button = "Shoot";
    rig.Add(shoot);
    engine::TouchControl pad;
    pad.name = "Look";
    pad.kind = engine::TouchControlKind::TouchPad;
    pad.center = {1400, 600};
    pad.radius = 400;
    pad.axisX = "Mouse X";
    pad.axisY = "Mouse Y";
    pad.sensitivity = 0.5f;
    rig.Add(pad);
    engine::TouchRig::SetActive(&rig);
  }
  engine::testing::Driver d;
  // Declared after the driver and so destroyed before it; the rig goes away while the driver is
  // still there.
  engine::TouchRig rig;
};

TEST_F(RigFixture, NamedControlsDriveTheirButtonsAndAxes) {
  ASSERT_TRUE(d.input().PressControl("ShootButton"));
  EXPECT_FALSE(d.input().PressControl("NoSuchControl"));
  // Beyond the rim on purpose: (0.3, 2.0) has a length of about 2.02 and is scaled to about
  // (0.148, 0.989), which keeps the direction, 0.3 / 2.0 = 0.15.
  d.input().MoveControl("Move", {0.3f, 2.0f});
  d.Step();
  EXPECT_TRUE(rig.GetButton("Shoot"));
  EXPECT_TRUE(rig.GetButtonDown("Shoot"));
  EXPECT_FALSE(Input::GetButton("Shoot"));  // the engine's own button is not the rig's
  EXPECT_EQ(rig.GetAxis("Vertical"), 0.0f);  // the stick's finger is on its centre
  d.Step();                                  // and moves in the next frame
  EXPECT_FALSE(rig.GetButtonDown("Shoot"));
  const Vector2 stick = rig.Find("Move")->value();
  EXPECT_NEAR(stick.magnitude(), 1.0f, 1e-5f);  // pushed past the rim: length 1
  EXPECT_NEAR(rig.GetAxisRaw("Horizontal") / rig.GetAxisRaw("Vertical"), 0.15f, 1e-5f);
  d.input().ReleaseControl("ShootButton");
  d.input().ReleaseControl("Move");
  d.Step();
  EXPECT_TRUE(rig.GetButtonUp("Shoot"));
  EXPECT_EQ(rig.GetAxis("Horizontal"), 0.0f);
  // Without a finger on the stick the rig reads the engine's axis.
  d.input().SetAxis("Horizontal", 1.0f);
  d.Step(0.1);
  // The fallback is the smoothed axis: 3 per second for 0.1 s.
  EXPECT_NEAR(rig.GetAxis("Horizontal"), 0.3f, 1e-5f);
}

TEST_F(RigFixture, TouchPadsReportTheMoveOfTheFrame) {
  d.input().TouchDown(1, {1400, 600});
  d.Step();
  d.input().TouchMove(1, {1420, 590});
  d.Step();
  // The finger's move times the pad's sensitivity: 20 * 0.5 and -10 * 0.5. A finger that rests
  // gives 0, even away from the pad's centre.
  EXPECT_EQ(rig.GetAxis("Mouse X"), 10.0f);
  EXPECT_EQ(rig.GetAxis("Mouse Y"), -5.0f);
  d.Step();
  EXPECT_EQ(rig.GetAxis("Mouse X"), 0.0f);
}

TEST_F(RigFixture, HitTestsUseTheRadiusAndHiddenRigsTakeNoTouches) {
  struct Case {
    // Around the centre (1700, 300) with radius 60, a distance of 60 still hits and 61 misses.
    // (1742, 342) is 42 off both ways, about 59.4 away, so it hits.
    Vector2 at;
    bool hits;
  } cases[] = {{{1700, 300}, true}, {{1760, 300}, true}, {{1761, 300}, false}, {{1742, 342}, true}};
  int finger = 10;
  for (const Case& c : cases) {
    d.input().TouchDown(finger, c.at);
    d.Step();
    EXPECT_EQ(rig.GetButton("Shoot"), c.hits) << c.at.x << "," << c.at.y;
    // The next case gets a new finger id, and the Step below lets this release take effect first.
    d.input().TouchUp(finger++);
    d.Step();
  }
  // A finger that starts outside and slides in does not take the control.
  d.input().TouchDown(20, {1500, 100});
  d.Step();
  d.input().TouchMove(20, {1700, 300});
  d.Step();
  EXPECT_FALSE(rig.GetButton("Shoot"));

  d.input().PressControl("ShootButton");
  d.Step();
  ASSERT_TRUE(rig.GetButton("Shoot"));
  rig.Show(false);  // hiding lets go at once
  EXPECT_FALSE(rig.GetButton("Shoot"));
  // Lifts the finger that hiding cut off, so the next press is a fresh touch and shows that a
  // hidden rig refuses new ones.
  d.input().ReleaseControl("ShootButton");
  d.Step();
  d.input().PressControl("ShootButton");
  d.Step();
  EXPECT_FALSE(rig.GetButton("Shoot"));
  d.input().ReleaseControl("ShootButton");
  rig.Show(true);
  // Lets the release go through before the next press, which must start a new touch on the visible
  // rig.
  d.Step();
  d.input().PressControl("ShootButton");
  d.Step();
  EXPECT_TRUE(rig.GetButton("Shoot"));
  rig.Find("ShootButton")->ReleaseTouches();  // the finger stays down but drives nothing
  d.Step();
  EXPECT_FALSE(rig.GetButton("Shoot"));
  // The lookup matches a control's second axis as well as its first.
  EXPECT_EQ(rig.FindByAxis("Mouse Y")->name, "Look");
}

TEST_F(RigFixture, OnlyActiveShownEnabledControlsTakeTouches) {
  engine::TouchControl* shoot = rig.Find("ShootButton");
  // Ways to take a control out of use and back. The lambdas capture nothing, so they convert to
  // plain function pointers.
  struct Case {
    const char* what;
    void (*change)(engine::TouchControl&);
    void (*undo)(engine::TouchControl&);
  } cases[] = {
      {"hidden", [](engine::TouchControl& c) { c.Hide(true); }, [](engine::TouchControl& c) { c.Show(false); }},
      {"disabled", [](engine::TouchControl& c) { c.SetEnabled(false); }, [](engine::TouchControl& c) { c.SetEnabled(true); }},
      {"inactive", [](engine::TouchControl& c) { c.SetActive(false); }, [](engine::TouchControl& c) { c.SetActive(true); }},
  };
  for (const Case& c : cases) {
    d.input().PressControl("ShootButton");
    d.Step();
    ASSERT_TRUE(rig.GetButton("Shoot")) << c.what;
    c.change(*shoot);  // lets go of the finger at once
    // Read without a Step in between: the change itself must let go, not the next frame.
    EXPECT_FALSE(shoot->pressed()) << c.what;
    d.input().ReleaseControl("ShootButton");
    d.Step();
    d.input().PressControl("ShootButton");
    d.Step();
    EXPECT_FALSE(rig.GetButton("Shoot")) << c.what;
    d.input().ReleaseControl("ShootButton");
    d.Step();
    // The next case begins by asserting that a press works, so the control must be usable again by
    // then.
    c.undo(*shoot);
  }
  EXPECT_FALSE(shoot->isHidden());
  EXPECT_FALSE(shoot->lastChangeSkippedAnim());  // the last show was animated
  shoot->ForceInitialize();
  EXPECT_EQ(shoot->initializations(), 1);
}

// The inner block destroys the rig while it is active. The active pointer must then be null, a
// press by name must report failure, and a frame must still run.
TEST(InputRig, AnActiveRigThatGoesAwayIsForgotten) {
  engine::testing::Driver d;
  {
    engine::TouchRig rig;
    engine::TouchRig::SetActive(&rig);
    EXPECT_EQ(engine::TouchRig::active(), &rig);
  }
  EXPECT_EQ(engine::TouchRig::active(), nullptr);
  EXPECT_FALSE(d.input().PressControl("Any"));
  d.Step();
}

}  // namespace

TEST(InputGyroscope, ReadsOnlyOnceEnabledOnADeviceThatHasOneAndKeepsTheLastGoodReading) {
  engine::testing::Driver d;
  d.Step();
  EXPECT_FALSE(Input::gyroscopeSupported()) << "no reading yet: no gyroscope";
  d.input().SetGravity({0.5f, -0.8f, 0});
  d.Step();
  EXPECT_TRUE(Input::gyroscopeSupported());
  EXPECT_EQ(Input::gravity(), engine::Vector3::zero) << "off until the program turns it on";
  // No Step follows: enabling exposes the reading that had already arrived while the gyroscope was
  // off.
  Input::EnableGyroscope(true);
  EXPECT_EQ(Input::gravity(), engine::Vector3(0.5f, -0.8f, 0));
  for (int i = 0; i < 3; ++i) {
    d.input().SetGravity({std::nanf(""), 0, 0});
    d.Step();
  }
  EXPECT_EQ(Input::gravity(), engine::Vector3(0.5f, -0.8f, 0)) << "a reading that is no number is ignored";
  int warnings = 0;
  // The comparison adds 1 for a warning and 0 for other lines. Three bad readings may leave one
  // warning in all.
  for (const auto& line : d.logs()) warnings += line.severity == engine::LogSeverity::Warning;
  EXPECT_EQ(warnings, 1) << "and logged once";
  d.input().SetGravity({-1, 0, 0});
  d.Step();
  EXPECT_EQ(Input::gravity(), engine::Vector3(-1, 0, 0));
}

// Ten bad values go in, from two axes over five frames, NaN on one and infinity on the other. The
// single warning is shared between the axes, not given once for each.
TEST(InputAxes, AnAxisThatIsNoNumberReadsZeroAndIsLoggedOnlyOnce) {
  engine::testing::Driver d;
  for (int i = 0; i < 5; ++i) {
    d.input().SetAxis("Vertical", std::numeric_limits<float>::quiet_NaN());
    d.input().SetAxis("Mouse X", std::numeric_limits<float>::infinity());
    d.Step();
    EXPECT_EQ(Input::GetAxisRaw("Vertical"), 0.0f);
    EXPECT_EQ(Input::GetAxis("Mouse X"), 0.0f);
  }
  int warnings = 0;
  for (const auto& line : d.logs()) warnings += line.severity == engine::LogSeverity::Warning;
  EXPECT_EQ(warnings, 1) << "a script or device that keeps sending them does not fill the log";
}
