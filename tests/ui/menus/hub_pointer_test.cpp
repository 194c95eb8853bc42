// Taps on the shipped hub screens (data/ui/HubMenu.prefab, data/ui/Dialogs.prefab and the hub
// tutorial's mask, data/safezone/SafeZoneTutorialUI.prefab) go through the event system: what
// lies on top under the point takes them, as the screens' raycasters order their canvases.

#include <gtest/gtest.h>

#include <string>

#include "engine/core/game_object.h"
#include "engine/ui/canvas_raster.h"
#include "engine/testing/driver.h"
#include "engine/ui/event_system.h"
#include "engine/ui/ui.h"
#include "ui/toolkit/focus_mask.h"
#include "ui/menus/ui_motion_manager.h"
#include "ui/toolkit/dialogs.h"
#include "ui/toolkit/probe.h"
#include "ui/toolkit/sorted_graphic_raycaster.h"
#include "ui/toolkit/toolkit_test_support.h"

namespace hubpointertest {
namespace {

using engine::EventSystem;
using Korvane::UI::UIProbe;

class HubPointer : public ::testing::Test {
 protected:
  void SetUp() override {
    // The screens made before the hub's menu come first in hierarchy order; their raycasters'
    // priorities, not the order, put them over it.
    ASSERT_TRUE(toolkittest::LoadTemplate("safezone/SafeZoneTutorialUI.prefab"));
    ASSERT_TRUE(toolkittest::LoadTemplate("ui/Dialogs.prefab"));
    ASSERT_TRUE(toolkittest::LoadTemplate("ui/HubMenu.prefab"));
    d.Step();
    auto* motion = Korvane::UI::UIMotionManager::instance();
    ASSERT_NE(motion, nullptr);
    for (int frame = 0; frame < 200 && !motion->idle(); ++frame) d.Step(0.05);
    market_ = Object("HubMenu/MainMenuBar/MarketButton");
    profile_ = Object("HubMenu/MainMenuBar/ProfileButton");
    Object("HubMenu/MainMenuBar/MarketButton")->GetComponent<engine::Button>()->onClick.Subscribe([this] { ++marketClicks_; });
    Object("HubMenu/MainMenuBar/ProfileButton")->GetComponent<engine::Button>()->onClick.Subscribe([this] { ++profileClicks_; });
  }
  static engine::GameObject* Object(const std::string& path) {
    engine::GameObject* object = UIProbe::Find(path);
    EXPECT_NE(object, nullptr) << path;
    return object;
  }
  static int Priority(const std::string& path) {
    return Object(path)->GetComponent<engine::BaseRaycaster>()->sortOrderPriority();
  }

  engine::testing::Driver d;
  engine::GameObject *market_ = nullptr, *profile_ = nullptr;
  int marketClicks_ = 0, profileClicks_ = 0;
};

TEST_F(HubPointer, ATapOnAButtonUnderAnOpenDialogsBlockerReachesTheBlocker) {
  ASSERT_TRUE(EventSystem::Tap(market_).Reached(market_));
  EXPECT_EQ(marketClicks_, 1) << "nothing covers it";

  Korvane::UI::ErrorDialog::instance()->Show("Connection lost", nullptr);
  ASSERT_TRUE(UIProbe::Read("Dialogs/ScreenBlocker/Blocker").active);
  engine::TapResult tap = EventSystem::Tap(market_);
  ASSERT_NE(tap.hit, nullptr);
  EXPECT_EQ(tap.hit, Object("Dialogs/ScreenBlocker/Blocker"));
  EXPECT_EQ(tap.clicked, nullptr);
  EXPECT_EQ(marketClicks_, 1) << "the covered button is not pressed";

  // The dialog's own button lies over the blocker.
  tap = EventSystem::Tap(Object("Dialogs/ErrorDialog/Content/ConfirmButton"));
  EXPECT_EQ(tap.clicked, Object("Dialogs/ErrorDialog/Content/ConfirmButton"));
  EXPECT_FALSE(UIProbe::Read("Dialogs/ErrorDialog/Content").active);
  EXPECT_FALSE(UIProbe::Read("Dialogs/ScreenBlocker/Blocker").active);
  EventSystem::Tap(market_);
  EXPECT_EQ(marketClicks_, 2) << "the blocker is down again";
}

TEST_F(HubPointer, TheRaycasterOfHigherSortPriorityTakesTheTapOverTheLaterCanvas) {
  ASSERT_EQ(Priority("HubMenu"), 0);
  ASSERT_EQ(Priority("HubCanvas"), 1) << "the tutorial's canvas";
  ASSERT_EQ(Priority("Dialogs"), 2);
  ASSERT_NE(Object("HubMenu")->GetComponent<Korvane::SortedGraphicRaycaster>(), nullptr);

  // While the tutorial's mask has a target it covers the screen: the hub's buttons lie under
  // it although the hub's canvas comes later.
  KorvaneUI::UIEventMask* mask = KorvaneUI::UIEventMask::instance();
  ASSERT_NE(mask, nullptr);
  mask->SetTarget(profile_);
  engine::TapResult tap = EventSystem::Tap(market_);
  EXPECT_EQ(tap.hit, mask->gameObject());
  EXPECT_EQ(marketClicks_, 0);
  EventSystem::Tap(profile_);
  EXPECT_EQ(profileClicks_, 1) << "the mask passes its target's tap on";

  // The dialogs lie over the mask.
  Korvane::UI::ErrorDialog::instance()->Show("Connection lost", nullptr);
  tap = EventSystem::Tap(Object("Dialogs/ErrorDialog/Content/ConfirmButton"));
  EXPECT_EQ(tap.clicked, Object("Dialogs/ErrorDialog/Content/ConfirmButton"));
  EXPECT_FALSE(UIProbe::Read("Dialogs/ErrorDialog/Content").active);

  mask->ClearTargets();
  EventSystem::Tap(market_);
  EXPECT_EQ(marketClicks_, 1) << "without targets the mask is never hit";
}

TEST_F(HubPointer, ACanvasGroupWithBlocksRaycastsOffLetsTheTapThrough) {
  Korvane::UI::ErrorDialog::instance()->Show("Connection lost", nullptr);
  auto* group = Object("Dialogs")->GetComponent<engine::CanvasGroup>();
  ASSERT_NE(group, nullptr);
  EventSystem::Tap(market_);
  EXPECT_EQ(marketClicks_, 0);
  group->blocksRaycasts = false;  // as while the dialogs fade
  const engine::TapResult tap = EventSystem::Tap(market_);
  EXPECT_TRUE(tap.Reached(market_));
  EXPECT_EQ(marketClicks_, 1);
  EXPECT_TRUE(UIProbe::Read("Dialogs/ErrorDialog/Content").active) << "the dialog saw nothing";
}

// What a picture of the screen shows at a point is what a tap there reaches: the bar's
// buttons where they are drawn, the bar itself just above them.
TEST_F(HubPointer, ATapReachesWhatThePictureShowsAtThePoint) {
  const engine::Picture picture = engine::CanvasRasterizer::Draw();
  ASSERT_EQ(picture.height, 1080);
  const auto pixel = [&](engine::Vector2 p) { return picture.At(static_cast<int>(p.x), 1079 - static_cast<int>(p.y)); };
  engine::GameObject* bar = Object("HubMenu/MainMenuBar");
  for (const char* name : {"MarketButton", "ProfileButton", "SettingButton"}) {
    engine::GameObject* button = Object(std::string("HubMenu/MainMenuBar/") + name);
    const engine::Vector2 centre = button->GetComponent<engine::RectTransform>()->screenRect().center();
    const engine::Vector2 above{centre.x, centre.y + 60};
    EXPECT_EQ(EventSystem::TopMost(centre), button) << name;
    EXPECT_EQ(EventSystem::TopMost(above), bar) << name;
    EXPECT_NE(pixel(centre), pixel(above)) << name << " is drawn where it is hit";
  }
}

}  // namespace
}  // namespace hubpointertest
