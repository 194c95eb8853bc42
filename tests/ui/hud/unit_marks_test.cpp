// The unit marks of the HUD template through a fixed camera: an ally's label fades its name
// in over 0.3 s once observed while the unobserved mark fades out, the damage numbers take
// their template, colour and scale by criticality, and each hit keeps the hit mark 0.8 s.
#include <gtest/gtest.h>

#include "character/player/unit.h"
#include "combat/health.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/render/camera.h"
#include "hud_test_support.h"
#include "ui/hud/indicators.h"
#include "ui/hud/unit_marks.h"

namespace {

using Korvane::Relationship;
using Korvane::UI::UIProbe;
using Korvane::UI::UnitIndicator;

// A unit whose relationship and observed state are plain fields, so a test can switch them between
// two frames without teams, a line of sight or a match. Its health is whatever Health component
// sits on the same object; the label test adds none.
class Mate final : public Korvane::Unit {
  KORVANE_TYPE(Mate, Korvane::Unit, "HudTest.Mate")

 public:
  bool observed = false;
  Relationship relationship = Relationship::Allied;
  std::string GetName() const override { return "charlie"; }
  bool IsObserved() const override { return observed; }
  Relationship GetRelationship() const override { return relationship; }
  std::int8_t GetTeamID() const override { return 1; }
  Korvane::Health* GetHealthComp() override { return GetComponent<Korvane::Health>(); }
};

// Leads from the health back to its unit. It looks for the Mate on its own object, so it has to be
// added to the object that carries one.
class MateHealth final : public Korvane::Health {
  KORVANE_TYPE(MateHealth, Korvane::Health, "HudTest.MateHealth")

 public:
  Korvane::ITeamIdentity* teamIdentity() const override { return GetComponent<Mate>(); }
};

// Loads the HUD, then hands its indicator canvas a camera that no test moves; the tests place
// their units and numbers at {0, 0, 10}. The template comes first because the canvas instance is
// looked up right after it.
class Marks : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(hudtest::LoadTemplate("ui/MatchHUD.prefab"));
    camera = engine::GameObject::Create("Camera")->AddComponent<engine::Camera>();
    canvas = Korvane::UI::IndicatorCanvas::instance();
    ASSERT_NE(canvas, nullptr);
    canvas->SetupMainCamera(camera);
    d.Step();
  }
  engine::testing::Driver d;
  engine::Camera* camera = nullptr;
  Korvane::UI::IndicatorCanvas* canvas = nullptr;
};

TEST_F(Marks, AnUnobservedAllyShowsItsMarkAndTheNameFadesInOverAThirdOfASecondOnceObserved) {
  Mate* mate = engine::GameObject::Create("Mate")->AddComponent<Mate>();
  mate->transform()->SetPosition({0, 0, 10});
  mate->visible = true;
  // The object under MatchHUDTemplates is the pattern for the copy; the test works on the returned
  // label, which follows the mate's transform.
  auto* label = canvas->InstantiateIndicator(hudtest::At<UnitIndicator>("MatchHUD/MatchHUDTemplates/UnitLabel"),
                                             mate->transform());
  ASSERT_NE(label, nullptr);
  label->SetupUnit(mate);
  d.Steps(3);
  EXPECT_EQ(label->nameText->text, "charlie");
  EXPECT_FLOAT_EQ(label->nameCanvasGroup->alpha(), 0);
  EXPECT_FLOAT_EQ(label->unobservedAlliedCanvasGroup->alpha(), 1) << "the unobserved ally's mark";
  EXPECT_TRUE(label->unobservedAlliedCanvasGroup->gameObject()->activeSelf());
  EXPECT_EQ(label->nameText->color, label->alliedColor);

  mate->observed = true;
  // The fade runs on frame time: 0.15 s of 0.3 s brings the name from 0 to 0.5 and the mark from 1
  // down to 0.5 in the same frame.
  d.Step(0.15);
  EXPECT_NEAR(label->nameCanvasGroup->alpha(), 0.5f, 0.01f) << "half way after 0.15 s";
  EXPECT_NEAR(label->unobservedAlliedCanvasGroup->alpha(), 0.5f, 0.01f);
  d.Step(0.15);
  EXPECT_NEAR(label->nameCanvasGroup->alpha(), 1, 0.001f);
  // Once faded out, the mark's object is switched off as well, not just left at alpha 0.
  EXPECT_FALSE(label->unobservedAlliedCanvasGroup->gameObject()->activeSelf());

  // The unit stays observed, so this changes the relationship alone; the colour has to follow in
  // the next frame without another SetupUnit.
  mate->relationship = Relationship::Enemy;
  d.Step();
  EXPECT_EQ(label->nameText->color, label->enemyColor);
  EXPECT_FLOAT_EQ(label->unobservedAlliedCanvasGroup->alpha(), 0) << "no ally mark for an enemy";
}

TEST_F(Marks, ADamageNumberTakesItsKindsTemplateColourAndScale) {
  auto* digits = Korvane::UI::DigitIndicatorCanvas::instance();
  ASSERT_NE(digits, nullptr);
  const struct {
    bool critical;
    float scale;
  } cases[] = {{true, 1.0f}, {false, 0.85f}};
  for (const auto& c : cases) {
    Korvane::UI::DigitIndicator* number = digits->IndicateDamageDigit({0, 0, 10}, 42, c.critical);
    ASSERT_NE(number, nullptr);
    d.Step();
    EXPECT_EQ(number->digitText->text, "42");
    EXPECT_FLOAT_EQ(number->scale, c.scale) << c.critical;
    // Compared with the canvas's own colours, so restyling the template does not break the test.
    EXPECT_EQ(number->digitText->color, c.critical ? digits->criticalDigitColor : digits->normalDigitColor);
    // The scale has to reach the transform, not just the number's own field.
    EXPECT_FLOAT_EQ(number->digitTransform->transform()->localScale().x, c.scale);
  }
}

// The second hit at 0.5 s starts the 0.8 s afresh, so the mark ends at 0.5 + 0.8 = 1.3 s. Ignoring
// that hit would end it at 0.8 s, and adding the times up would give 1.6 s.
TEST_F(Marks, TwoHitsHalfASecondApartKeepTheHitMarkForOnePointThreeSeconds) {
  auto shown = [] { return UIProbe::Read("MatchHUD/Widgets/HitMark/Marks").active; };
  EXPECT_FALSE(shown());
  const float start = engine::Time::time();
  Korvane::HitIndication::Show();
  d.Step();
  EXPECT_TRUE(shown());
  while (engine::Time::time() < start + 0.5f) d.Step(0.05);
  Korvane::HitIndication::Show();
  float lastShown = 0;
  // Runs well past the expected end, so a mark that stayed on or came back would push lastShown
  // towards 2 s.
  while (engine::Time::time() < start + 2) {
    d.Step(0.05);
    if (shown()) lastShown = engine::Time::time();
  }
  // The time is sampled every 0.05 s, so the tolerance is a little more than one step.
  EXPECT_NEAR(lastShown - start, 1.3f, 0.06f);
}

TEST_F(Marks, AHurtUnitsBarFadesInAndOutAndAFallPastTwoFlaresPlaysOnlyTheFirst) {
  Mate* mate = engine::GameObject::Create("Mate")->AddComponent<Mate>();
  mate->visible = mate->observed = true;
  mate->transform()->SetPosition({0, 0, 10});
  auto* hp = mate->gameObject()->AddComponent<MateHealth>();
  hp->maxHealth = 200;
  // 120 of 200 is the 0.6 that the slider shows below, above both flare thresholds.
  hp->SetHealth(120);
  while (engine::Time::time() < 2) d.Step(0.1);  // long after any damage
  auto* bar = canvas->InstantiateIndicator(hudtest::At<Korvane::UI::HealthIndicator>("MatchHUD/MatchHUDTemplates/HealthBar"),
                                           mate->transform());
  ASSERT_NE(bar, nullptr);
  bar->Setup(mate);
  d.Steps(2);
  EXPECT_FLOAT_EQ(bar->healthCanvasGroup->alpha(), 0) << "not hurt lately";
  EXPECT_FLOAT_EQ(bar->healthSlider->value(), 0.6f);
  EXPECT_FALSE(bar->lastFlare) << "the first reading plays no flare";

  const float hurt = engine::Time::time();
  // The bar's fade counts from this recorded time, and the health change after it moves the slider
  // and sets off the flare.
  hp->RecordLocalLastDamagedTime();
  hp->SetHealth(40);  // 60 % to 20 %, past the 50 % and the 25 % flares
  d.Step(0.15);
  EXPECT_NEAR(bar->healthCanvasGroup->alpha(), 0.5f, 0.01f) << "half way in after 0.15 s";
  ASSERT_TRUE(bar->lastFlare);
  // The value is the flare's index. The drop from 0.6 to 0.2 crosses both thresholds in one
  // reading, and index 0 wins over index 1.
  EXPECT_EQ(*bar->lastFlare, 0u) << "only the first matching flare";
  EXPECT_FLOAT_EQ(bar->healthSlider->value(), 0.2f);
  d.Step(0.15);
  EXPECT_NEAR(bar->healthCanvasGroup->alpha(), 1, 0.001f);
  while (engine::Time::time() < hurt + 0.95f) d.Step(0.05);
  EXPECT_NEAR(bar->healthCanvasGroup->alpha(), 1, 0.001f) << "kept for 1 s after the damage";
  while (engine::Time::time() < hurt + 1.35f) d.Step(0.05);
  // The bar holds until 1 s after the damage and needs 0.3 s to fade, so it is gone at 1.3 s; 1.35
  // s leaves one step of 0.05 s to spare.
  EXPECT_FLOAT_EQ(bar->healthCanvasGroup->alpha(), 0) << "faded out over 0.3 s";
}

}  // namespace
