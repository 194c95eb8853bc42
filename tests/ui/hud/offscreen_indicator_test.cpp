// The off-screen arrow of the HUD template through a fixed camera: a unit in view shows no
// arrow; behind the camera the arrow is pinned to the edge, turned the canvas's way and faded
// by distance, opaque at 5 m and gone at 20 m.
#include <gtest/gtest.h>

#include "engine/core/transform.h"
#include "engine/render/camera.h"
#include "hud_test_support.h"
#include "ui/hud/indicators.h"
#include "ui/hud/offscreen_indicator.h"

namespace {

using Korvane::UI::OffScreenEnemyIndicator;

class OffScreenArrow : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(hudtest::LoadTemplate("ui/MatchHUD.prefab"));
    auto* camera = engine::GameObject::Create("Camera")->AddComponent<engine::Camera>();
    canvas = Korvane::UI::IndicatorCanvas::instance();
    ASSERT_NE(canvas, nullptr);
    canvas->SetupMainCamera(camera);
    enemy = engine::GameObject::Create("Enemy")->transform();
    arrow = canvas->InstantiateIndicator(hudtest::At<OffScreenEnemyIndicator>("MatchHUD/MatchHUDTemplates/EnemyArrow"), enemy);
    ASSERT_NE(arrow, nullptr);
  }
  float Alpha() const { return arrow->arrowCanvasGroup->alpha(); }
  float Scale() const { return arrow->visualContent->transform()->localScale().x; }

  engine::testing::Driver d;
  Korvane::UI::IndicatorCanvas* canvas = nullptr;
  engine::Transform* enemy = nullptr;
  OffScreenEnemyIndicator* arrow = nullptr;
};

TEST_F(OffScreenArrow, AUnitInViewShowsNoArrow) {
  enemy->SetPosition({0, 0, 10});
  d.Steps(2);
  EXPECT_FALSE(arrow->isOffScreen());
  EXPECT_FALSE(arrow->isVisualContentEnabled());
}

TEST_F(OffScreenArrow, BehindTheCameraTheArrowIsPinnedTurnedAndFadedByDistance) {
  const struct {
    float metres, alpha, scale;
  } cases[] = {{3, 1, 1}, {5, 1, 1}, {12.5f, 0.5f, 0.85f}, {20, 0, 0.7f}, {30, 0, 0.7f}};
  for (const auto& c : cases) {
    enemy->SetPosition({0.6f * c.metres, 0, -0.8f * c.metres});  // behind, off to the right
    d.Steps(2);
    EXPECT_TRUE(arrow->isOffScreen()) << c.metres;
    EXPECT_TRUE(arrow->isVisualContentEnabled()) << c.metres;
    EXPECT_NEAR(Alpha(), c.alpha, 1e-3) << c.metres;
    EXPECT_NEAR(Scale(), c.scale, 1e-3) << c.metres;
    EXPECT_EQ(arrow->arrow->rotation(), arrow->offscreenDirection()) << c.metres;
  }
  // Back in view: no longer pinned, and hidden.
  enemy->SetPosition({0, 0, 10});
  d.Steps(2);
  EXPECT_FALSE(arrow->isOffScreen());
  EXPECT_FALSE(arrow->isVisualContentEnabled());
}

TEST_F(OffScreenArrow, ANearLimitHidesTheArrowCloserThanIt) {
  arrow->minDistanceToTracingTarget = 4;
  enemy->SetPosition({0, 0, -3});
  d.Steps(2);
  EXPECT_TRUE(arrow->isOffScreen());
  EXPECT_FALSE(arrow->isVisualContentEnabled());
  enemy->SetPosition({0, 0, -5});
  d.Steps(2);
  EXPECT_TRUE(arrow->isVisualContentEnabled());
}

}  // namespace
