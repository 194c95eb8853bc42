// The indicator canvas of the HUD template projecting its markers through a fixed camera: on
// their point inside the area, pinned to its edge with an arrow outside (mirrored behind the
// camera), or hidden.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/object.h"
#include "engine/core/transform.h"
#include "engine/render/camera.h"
#include "hud_test_support.h"
#include "ui/hud/indicators.h"

namespace {

using Korvane::UI::Indicator;
using Korvane::UI::IndicatorCanvas;
using Korvane::UI::LocationIndicator;

// Runs the indicator canvas against a fixed camera and reads back where each marker landed and
// what it shows. SetUp loads the HUD template, hands the canvas its camera and looks up two
// markers that serve as templates for InstantiateIndicator. Each test then changes one input, such
// as a tracked position, the followed object or the camera, and calls d.Step(), since the expected
// placement is read only after a step. GoogleTest builds a new fixture for each test, so no marker
// carries over.
class Indicators : public ::testing::Test {
 protected:
  void SetUp() override {
    // Must come first: the canvas instance and both marker paths below are looked up after the
    // template is loaded. A fatal assertion here also keeps the test body from running on null
    // pointers.
    ASSERT_TRUE(hudtest::LoadTemplate("ui/MatchHUD.prefab"));
    // The camera at the origin looking down +z over a 1920 x 1080 screen.
    camera = engine::GameObject::Create("Camera")->AddComponent<engine::Camera>();
    canvas = IndicatorCanvas::instance();
    ASSERT_NE(canvas, nullptr);
    canvas->SetupMainCamera(camera);
    marker = hudtest::At<LocationIndicator>("MatchHUD/MatchHUDTemplates/LocationMarker");
    enemy = hudtest::At<Indicator>("MatchHUD/MatchHUDTemplates/EnemyMarker");
    ASSERT_TRUE(marker && enemy);
    d.Step();
  }
  // Read as screen pixels: the expectations put the centre of the 1920 x 1080 screen at (960,
  // 540).
  engine::Vector3 At(const Indicator* indicator) { return indicator->transform()->position(); }
  // Reads the arrow's own active flag, so a hidden parent does not change the answer.
  bool ArrowShown(const LocationIndicator* indicator) { return indicator->arrow->gameObject()->activeSelf(); }

  engine::testing::Driver d;
  engine::Camera* camera = nullptr;
  IndicatorCanvas* canvas = nullptr;
  LocationIndicator* marker = nullptr;
  Indicator* enemy = nullptr;
};

TEST_F(Indicators, AClampedMarkerSitsOnItsPointInsideAndIsPinnedToTheEdgeOutside) {
  LocationIndicator* m = canvas->InstantiateIndicator(marker, engine::Vector3{0, 0, 10});
  ASSERT_NE(m, nullptr);
  EXPECT_FALSE(m->isContentEnabled()) << "a template-made marker shows nothing before its first placement";
  d.Step();
  EXPECT_TRUE(m->isContentEnabled());
  EXPECT_NEAR(At(m).x, 960, 0.01);
  EXPECT_NEAR(At(m).y, 540, 0.01);
  EXPECT_FALSE(ArrowShown(m));
  EXPECT_FALSE(m->isOffScreen);

  // Straight above, beyond the top edge: the middle of the top edge, the arrow pointing up.
  m->SetTrackedPosition({0, 100, 10});
  d.Step();
  EXPECT_NEAR(At(m).x, 960, 0.01);
  // Half the height above the centre, y = 1080, although the point itself projects far higher.
  EXPECT_NEAR(At(m).y, 540 + 540, 0.01);
  EXPECT_TRUE(ArrowShown(m));
  EXPECT_TRUE(m->isOffScreen) << "pinned to the edge";
  // A second step with nothing moved shows that the flag is a lasting state, not a pulse on the
  // frame of leaving.
  d.Step();
  EXPECT_TRUE(m->isOffScreen) << "kept while it stays pinned";
  m->SetTrackedPosition({0, 0, 10});
  d.Step();
  EXPECT_FALSE(m->isOffScreen) << "back on its point";
  m->SetTrackedPosition({0, 100, 10});
  d.Step();
  const engine::Vector3 up = m->arrow->up();
  EXPECT_NEAR(up.x, 0, 1e-4);
  EXPECT_NEAR(up.y, 1, 1e-4);

  // Behind the camera and to the right: never on screen, pinned to the edge through the centre.
  m->SetTrackedPosition({3, 0, -10});
  d.Step();
  EXPECT_TRUE(m->isContentEnabled());
  EXPECT_TRUE(ArrowShown(m));
  const engine::Vector3 p = At(m);
  // Accepts any of the four edges: x at 0 or 1920, or y at 0 or 1080.
  EXPECT_TRUE(std::fabs(std::fabs(p.x - 960) - 960) < 0.01 || std::fabs(std::fabs(p.y - 540) - 540) < 0.01)
      << "on an edge: " << p.x << ", " << p.y;
}

TEST_F(Indicators, AnUnclampedMarkerHidesOffScreenAndBehindTheCamera) {
  Indicator* e = canvas->InstantiateIndicator(enemy, engine::Vector3{0, 0, 10});
  d.Step();
  EXPECT_TRUE(e->isContentEnabled());
  e->SetTrackedPosition({0, 0, -10});
  d.Step();
  EXPECT_FALSE(e->isContentEnabled());
  // The same point that pins the clamped marker to the top edge; here the content is hidden
  // instead.
  e->SetTrackedPosition({0, 100, 10});
  d.Step();
  EXPECT_FALSE(e->isContentEnabled());
}

TEST_F(Indicators, AMarkerNearerThanItsLimitHidesItsVisualAndShowsTheDistanceInWholeMetres) {
  LocationIndicator* m = canvas->InstantiateIndicator(marker, engine::Vector3{0, 0, 1.5f});
  d.Step();
  EXPECT_FALSE(m->isVisualContentEnabled()) << "1.5 m with a limit of 2 m";
  // Exactly at the limit the visual shows, so only distances below 2 m hide it.
  m->SetTrackedPosition({0, 0, 2});
  d.Step();
  EXPECT_TRUE(m->isVisualContentEnabled());
  EXPECT_FLOAT_EQ(m->visualContent->transform()->localScale().x, 1);
  m->SetTrackedPosition({0, 0, 12.2f});
  d.Step();
  // 12.2 gives 13, so the distance is rounded up, not to the nearest metre.
  EXPECT_EQ(m->distanceText->text, "13 m");
  // The scale falls linearly from 1 at 5 m to 0.7 at 20 m and is held beyond both ends. At 12.2 m,
  // t = 7.8 / 15 = 0.52 and the scale is 0.856; at 2 m t would be 1.2, yet the scale stays 1.
  const float t = (20 - 12.2f) / 15;
  EXPECT_NEAR(m->visualContent->transform()->localScale().x, 0.7f + 0.3f * t, 1e-4);
  m->SetTrackedPosition({0, 0, 40});
  d.Step();
  EXPECT_NEAR(m->visualContent->transform()->localScale().x, 0.7f, 1e-5);
}

TEST_F(Indicators, DestroyingTheFollowedObjectDestroysItsMarkerAtTheNextPlacement) {
  auto* target = engine::GameObject::Create("Target");
  target->transform()->SetPosition({0, 0, 10});
  auto* location = target->AddComponent<Korvane::UI::Location>();
  location->locationIndicatorPrefab = engine::Ref<LocationIndicator>(marker);
  d.Step();
  ASSERT_NE(location->locationIndicator(), nullptr);
  // Held as a Ref because it tests false once the marker is destroyed, which a raw pointer could
  // not tell.
  engine::Ref<LocationIndicator> made(location->locationIndicator());
  d.Step();
  EXPECT_EQ(canvas->indicators().size(), 1u);
  EXPECT_TRUE(made->isContentEnabled());
  engine::Object::DestroyImmediate(target);
  d.Step();
  d.Step();
  EXPECT_TRUE(canvas->indicators().empty());
  EXPECT_FALSE(made) << "the marker went with its object";
}

TEST_F(Indicators, AnIdentifierTheCanvasCannotSpawnGivesNoMarkerAndOneLogLine) {
  d.ClearLogs();
  // The explicit std::string selects lookup by identifier instead of by template pointer.
  EXPECT_EQ(canvas->InstantiateIndicator(std::string("NoSuchMarker"), engine::Vector3{0, 0, 5}), nullptr);
  EXPECT_EQ(hudtest::CountLogs(d.logs(), "NoSuchMarker"), 1);
}

TEST_F(Indicators, WithoutACameraTheCanvasHidesItsContent) {
  canvas->SetupMainCamera(nullptr);
  // Cleared after the camera is removed, so the single line counted below has to come from the
  // steps.
  d.ClearLogs();
  // Three steps but one expected line: the message is not repeated each frame.
  d.Steps(3);
  EXPECT_FALSE(Korvane::UI::UIProbe::Read("MatchHUD/Indicators/Content").active);
  EXPECT_EQ(hudtest::CountLogs(d.logs(), "IndicatorCanvas: no camera"), 1);
}

}  // namespace
