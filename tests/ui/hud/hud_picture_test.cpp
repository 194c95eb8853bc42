// A picture of the shipped match HUD: its touch controls drawn over the camera's clear colour.

#include <gtest/gtest.h>

#include "engine/core/game_object.h"
#include "engine/render/camera.h"
#include "engine/render/render_settings.h"
#include "engine/testing/driver.h"
#include "engine/ui/canvas_raster.h"
#include "engine/ui/ui.h"
#include "hud_test_support.h"
#include "ui/toolkit/picture_test_support.h"
#include "ui/toolkit/probe.h"

namespace hudpicturetest {
namespace {

TEST(HudPicture, TheTouchControlsAreDrawnOverTheClearColour) {
  engine::testing::Driver d;
  auto* camera = engine::GameObject::Create("Main Camera");
  camera->SetTag("MainCamera");
  camera->AddComponent<engine::Camera>()->backgroundColor = {0.3f, 0.35f, 0.3f, 1};
  // The background pixel is sampled before the HUD is loaded, when only the camera's colour is
  // there. Taken later, a control covering that corner could become the reference.
  const uint32_t clear = engine::CanvasRasterizer::Draw().At(0, 0);
  ASSERT_TRUE(hudtest::LoadTemplate("ui/MatchHUD.prefab"));
  d.Steps(3);
  const auto picture = engine::CanvasRasterizer::Draw();
  ASSERT_EQ(picture.width, engine::Screen::width());
  const auto* fire = Korvane::UI::UIProbe::Find("MatchHUD/TouchControls/Fire");
  ASSERT_NE(fire, nullptr);
  if (fire->activeInHierarchy()) {
    const engine::Rect at = fire->GetComponent<engine::RectTransform>()->laidOutRect();
    // The layout's y runs up from the bottom and the picture's rows run down from the top, so y is
    // subtracted from the height: in a picture 720 high, y = 100 gives row 618. The offset of 2
    // moves the sample off the control's edge.
    EXPECT_NE(picture.At(static_cast<int>(at.x + 2), picture.height - static_cast<int>(at.y + 2)), clear);
  }
  // The team's strip along the top.
  EXPECT_NE(picture.At(picture.width / 2, 3), clear);
  EXPECT_GT(picturetest::Inked(picture, clear), 1000);
  picturetest::SaveIfAsked("match-hud");
}

}  // namespace
}  // namespace hudpicturetest
