// A picture of the shipped entrance, as the program's start-up from the packed bundles
// shows it: the reference resolution, the tap button drawn over the background, and the same
// bytes for the same frame.

#include "client/startup/startup_test_support.h"

#include "engine/core/game_object.h"
#include "engine/ui/canvas_raster.h"
#include "engine/ui/ui.h"
#include "ui/menus/entrance_test_support.h"
#include "ui/toolkit/picture_test_support.h"
#include "ui/toolkit/probe.h"
#include "ui/menus/install.h"

namespace entrancepicturetest {
namespace {

class EntrancePictureTest : public startuptest::StartupTest {};

TEST_F(EntrancePictureTest, AScreenshotOfTheEntranceShowsItsTapButtonAtTheReferenceResolution) {
  Publish();
  NewWorld();
  Korvane::ui::menus::RegisterTypes();
  Korvane::StartupSceneOptions::current().mainMenuExtraUIAssets = {"MasterServerListPanel", "CharacterCreationScreen",
                                                                    "EntranceScreen", "ServerNotification"};
  entrancetest::ScriptedPings pings;
  pings.times["127.0.0.1"] = {7, 7, 7};
  pings.Install();
  ASSERT_TRUE(RunToMainMenu()) << status();
  ASSERT_TRUE(Run([] { return entrancetest::Shown("Entrance/PreConnect/TapToContinue"); }));
  auto* button = Korvane::UI::UIProbe::Find("Entrance/PreConnect/TapToContinue");
  ASSERT_NE(button, nullptr);
  const engine::Rect at = button->GetComponent<engine::RectTransform>()->laidOutRect();
  const auto picture = engine::CanvasRasterizer::Draw();
  ASSERT_EQ(picture.width, 1920);
  ASSERT_EQ(picture.height, 1080);
  // Near the button's left end (clear of its label) against the corner of the screen.
  const int x = static_cast<int>(at.x + 10), y = 1080 - static_cast<int>(at.y + at.height / 2);
  const uint32_t background = picture.At(5, 5);
  EXPECT_NE(picture.At(x, y), background);
  const uint32_t pixel = picture.At(x, y);  // the button's colour, (0.16, 0.52, 0.86)
  EXPECT_NEAR(static_cast<int>((pixel >> 16) & 0xFF), 41, 2);
  EXPECT_NEAR(static_cast<int>((pixel >> 8) & 0xFF), 133, 2);
  EXPECT_NEAR(static_cast<int>(pixel & 0xFF), 219, 2);
  // The server's name is written on the screen.
  int inked = 0;
  const engine::Rect name = Korvane::UI::UIProbe::Find("Entrance/PreConnect/ServerName")->GetComponent<engine::RectTransform>()->laidOutRect();
  for (int px = static_cast<int>(name.x); px < static_cast<int>(name.x + name.width); ++px)
    for (int py = 1080 - static_cast<int>(name.y + name.height); py < 1080 - static_cast<int>(name.y); ++py)
      inked += picture.At(px, py) != background;
  EXPECT_GT(inked, 200);
  EXPECT_EQ(engine::CanvasRasterizer::DrawPng(), engine::CanvasRasterizer::DrawPng());
  picturetest::SaveIfAsked("entrance");
}

// The hub's main panel once its bar has slid open: every menu button drawn on the bar.
TEST(HubPanelPicture, TheOpenMainMenuBarShowsItsButtons) {
  engine::testing::Driver d;
  ASSERT_TRUE(toolkittest::LoadTemplate("ui/Dialogs.prefab"));
  ASSERT_TRUE(toolkittest::LoadTemplate("ui/HubMenu.prefab"));
  d.Steps(120);
  const auto picture = engine::CanvasRasterizer::Draw();
  ASSERT_EQ(picture.width, 1920);
  const uint32_t background = picture.At(5, 5);
  for (const char* button : {"ToggleButton", "MarketButton", "SettingButton"}) {
    const engine::Rect at =
        Korvane::UI::UIProbe::Find(std::string("HubMenu/MainMenuBar/") + button)->GetComponent<engine::RectTransform>()->laidOutRect();
    ASSERT_GE(at.x, 0) << button << " on the screen";
    ASSERT_LE(at.x + at.width, 1920) << button << " on the screen";
    EXPECT_NE(picture.At(static_cast<int>(at.x + 3), 1080 - static_cast<int>(at.y + 3)), background) << button;
  }
  picturetest::SaveIfAsked("hub-main-panel");
}

}  // namespace
}  // namespace entrancepicturetest
