// The stacked score-box harness from its template, fed by scripted presses of the primary
// pointer button at a fixed frame time and read back through the boxes' transforms and the
// probe's opacity.

#include <cmath>
#include <string>

#include "../toolkit/toolkit_test_support.h"
#include "engine/core/transform.h"
#include "engine/input/input.h"
#include "ui/legacy/hit_count.h"

namespace hitcounttest {
namespace {

using Korvane::HitCount_Controller;
using Korvane::HitCountBoxComponent;
using Korvane::UI::UIProbe;

constexpr float kHeight = 80;  // the box template's height

// Owns the engine driver and runs each frame at one fixed length, so the timing checks do not
// depend on a default. The driver is a member and so exists before the constructor body loads the
// template.
class Harness {
 public:
  explicit Harness(double dt) : dt_(dt) {
    EXPECT_TRUE(toolkittest::LoadTemplate("legacy/HitCountHarness.prefab"));
    d.Step(dt_);
    controller = UIProbe::Find("HitCountHarness")->GetComponent<HitCount_Controller>();
  }
  // The button is down for exactly one frame. That frame already advances the new box, so a test
  // reading right after a press sees the first step of its animation.
  void Press() {
    d.input().PressKey(engine::KeyCode::Mouse0);
    d.Step(dt_);
    d.input().ReleaseKey(engine::KeyCode::Mouse0);
  }
  void Wait(double seconds) {
    // Rounds up to whole frames: 0.2 s at 1/60 is 12 frames, or 13 when the summed time lands just
    // under 0.2.
    for (double t = 0; t < seconds; t += dt_) d.Step(dt_);
  }
  // An index past the list throws, so the tests check the list's size before they read a box.
  HitCountBoxComponent* box(std::size_t i) const { return controller->scoreBoxList.at(i).Get(); }
  float y(std::size_t i) const { return box(i)->transform()->localPosition().y; }
  float scale(std::size_t i) const { return box(i)->transform()->localScale().x; }
  bool shown(std::size_t i) const { return box(i)->gameObject()->activeSelf(); }

  engine::testing::Driver d;
  HitCount_Controller* controller = nullptr;

 private:
  double dt_;
};

TEST(HitCountHarness, TheFirstScorePopsAtTheTopAndTheSecondDropsItByTheBoxHeight) {
  Harness h(1.0 / 60);
  ASSERT_NE(h.controller, nullptr);
  h.Press();
  ASSERT_EQ(h.controller->scoreBoxList.size(), 1u);
  const auto reading = UIProbe::Read(h.box(0)->transform()->Find("name")->gameObject());
  EXPECT_EQ(reading.text, HitCount_Controller::kName);
  const int score = std::stoi(UIProbe::Read(h.box(0)->transform()->Find("score")->gameObject()).text);
  EXPECT_GE(score, 0);
  EXPECT_LE(score, 50);
  EXPECT_GT(h.scale(0), 1.0f) << "it grows from the first frame";
  h.Wait(0.2);
  EXPECT_FLOAT_EQ(h.scale(0), 1.3f);
  EXPECT_FLOAT_EQ(h.y(0), 0) << "the new box stays where it appeared";

  h.Press();
  ASSERT_EQ(h.controller->scoreBoxList.size(), 2u) << "the first is still shown";
  h.Wait(0.3);
  EXPECT_LE(h.y(0), -kHeight);
  // The drop may overshoot by part of a step. With a step of 80 / 6, about 13.33, the accepted
  // range is from just above -93.34 up to -80.
  EXPECT_GT(h.y(0), -kHeight - kHeight / 6 - 0.01f) << "past its place by less than one step";
  EXPECT_FLOAT_EQ(h.scale(0), 1.0f);
  EXPECT_FLOAT_EQ(h.y(1), 0);
  EXPECT_FLOAT_EQ(h.scale(1), 1.3f);
  EXPECT_LT(UIProbe::Read(h.box(0)->gameObject()).alpha, 1.0f) << "fading since its first step";
  for (const auto& line : h.d.logs()) EXPECT_EQ(line.severity, engine::LogSeverity::Info) << line.text;
}

TEST(HitCountHarness, AfterEveryBoxFadedTheFirstIsReusedAtTheTop) {
  Harness h(1.0 / 60);
  h.Press();
  h.Wait(0.2);
  h.Press();
  h.d.RunUntil([&] { return !h.shown(0) && !h.shown(1); }, 200, 1.0 / 60);
  h.Press();
  // Both boxes are hidden by now, so the press has two to choose from and must take the first in
  // the list.
  ASSERT_EQ(h.controller->scoreBoxList.size(), 2u) << "no box is made while one is free";
  EXPECT_TRUE(h.shown(0));
  EXPECT_FALSE(h.shown(1));
  EXPECT_FLOAT_EQ(h.y(0), 0);
  EXPECT_EQ(h.box(0)->GetData().boxIndex, 1);
  EXPECT_GT(UIProbe::Read(h.box(0)->gameObject()).alpha, 0.95f) << "shown again at full opacity, fading anew";
}

// Game time from the press until the box has faded and hidden.
double FadeTime(double dt) {
  // The count starts after the press's own frame. The 5 s limit ends the loop for a box that never
  // hides, and the result then fails the comparison with 1 s.
  Harness h(dt);
  h.Press();
  double elapsed = 0;
  while (h.shown(0) && elapsed < 5) {
    h.d.Step(dt);
    elapsed += dt;
  }
  return elapsed;
}

TEST(HitCountHarness, TheFadeLastsTheSameGameTimeAtThirtyAndSixtyFramesASecond) {
  const double at60 = FadeTime(1.0 / 60);
  const double at30 = FadeTime(1.0 / 30);
  EXPECT_NEAR(at60, 1.0, 1.0 / 30) << "disapperTime is 1 s";
  // Each run can only end on a frame boundary, so one frame of each rate is allowed between them:
  // 0.05 s.
  EXPECT_NEAR(at30, at60, 1.0 / 30 + 1.0 / 60);
}

TEST(HitCountHarness, AZeroFadeTimeIsLoggedOnceAndTheBoxVanishesInAFrame) {
  engine::testing::Driver d;
  ASSERT_TRUE(toolkittest::LoadTemplate("legacy/HitCountHarness.prefab"));
  auto* controller = UIProbe::Find("HitCountHarness")->GetComponent<HitCount_Controller>();
  // Set before the first frame runs, which the harness class would already have stepped.
  controller->disapperTime = 0;
  // Three presses tell one warning in total from one per press, and show the same box being reused
  // each time.
  for (int press = 0; press < 3; ++press) {
    d.input().PressKey(engine::KeyCode::Mouse0);
    d.Step();
    d.input().ReleaseKey(engine::KeyCode::Mouse0);
    d.Steps(2);
    EXPECT_FALSE(controller->scoreBoxList.at(0).Get()->gameObject()->activeSelf()) << press;
  }
  int warnings = 0;
  for (const auto& line : d.logs()) warnings += line.severity == engine::LogSeverity::Warning;
  EXPECT_EQ(warnings, 1);
  EXPECT_EQ(controller->scoreBoxList.size(), 1u);
}

}  // namespace
}  // namespace hitcounttest
