// The hub's menu shell assembled from data/ui/HubMenu.prefab, stepped frame by frame on the
// driver's clock: grouped slides, delays and dropped motions, the back key, the main menu's
// buttons and the tutorial's lock on them.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/input/input.h"
#include "engine/scene/scene_document.h"
#include "engine/services/services.h"
#include "engine/testing/driver.h"
#include "ui/menus/main_menu_panel_manager.h"
#include "ui/menus/ui_motion_manager.h"
#include "ui/toolkit/multi_message_dialog.h"
#include "ui/toolkit/probe.h"
#include "ui/toolkit/toolkit_test_support.h"

namespace hubmenutest {
namespace {

using Korvane::UI::MainMenuButtonType;
using Korvane::UI::MainMenuPanelManager;
using Korvane::UI::SafeZoneUIPanel;
using Korvane::UI::UIMotionManager;
using Korvane::UI::UIProbe;

// Templates of data/ load as the toolkit's tests load them.
using toolkittest::LoadTemplate;

// Loads the dialogs and the hub menu into a stepped engine and checks the order, timing and end
// state of panel motions. Requests reach the panels through the panel manager, the motion manager
// directly, the back key or a menu button. Settle then steps the driver until no motion is left,
// and the static helpers read the outcome from the live objects. Tests concerned with single
// frames step the driver themselves and sample after each step. Both managers are singletons found
// only after loading, so SetUp has to succeed before a helper is used.
class HubMenu : public ::testing::Test {
 protected:
  // A failed ASSERT here returns at once and GoogleTest skips the test body, so the tests can use
  // both managers without null checks. The step before the checks gives the newly loaded objects
  // their first frame.
  void SetUp() override {
    ASSERT_TRUE(LoadTemplate("ui/Dialogs.prefab"));
    ASSERT_TRUE(LoadTemplate("ui/HubMenu.prefab"));
    d.Step();
    ASSERT_NE(manager(), nullptr);
    ASSERT_NE(motion(), nullptr);
    Settle();  // the main menu's bar slides open when the hub shows
  }
  static MainMenuPanelManager* manager() { return MainMenuPanelManager::instance(); }
  static UIMotionManager* motion() { return UIMotionManager::instance(); }
  // Gives null when the object or its panel component is absent. X dereferences the result
  // unchecked, so it needs the name of an existing panel.
  static SafeZoneUIPanel* Panel(const std::string& name) {
    auto* object = UIProbe::Find("HubMenu/" + name);
    return object ? object->GetComponent<SafeZoneUIPanel>() : nullptr;
  }
  static float X(const std::string& name) { return Panel(name)->rectTransform()->anchoredPosition.x; }
  static bool Active(const std::string& name) { return UIProbe::Read("HubMenu/" + name).active; }
  static bool ButtonBarShown() { return UIProbe::Read("HubMenu/SafeZoneButtons/ButtonBar").active; }
  // Bounded at 200 frames of 0.05 s, ten simulated seconds, so a motion that never ends fails the
  // test instead of hanging it. The ASSERT leaves only this helper; the calling test records the
  // failure and runs on.
  void Settle() {
    for (int frame = 0; frame < 200 && !motion()->idle(); ++frame) d.Step(0.05);
    ASSERT_TRUE(motion()->idle());
  }
  // Press and release each get a frame of their own, so two calls in a row count as two separate
  // presses. A call therefore also advances running motions by 0.1 s.
  void Back() {
    d.input().PressBack();
    d.Step(0.05);
    d.input().ReleaseBack();
    d.Step(0.05);
  }
  // The enumerator's value indexes the name table, so the table must keep the enum's order, and
  // its spellings must match the prefab's objects, "Equpment" included. The click goes straight to
  // the button component, without a tap through the event system.
  void Click(MainMenuButtonType type) {
    static const char* names[] = {"Market", "Profile", "Rank", "Equpment", "News",
                                  "Team",   "Emoji",   "Friend", "BattlePass", "Setting"};
    auto* object = UIProbe::Find(std::string("HubMenu/MainMenuBar/") + names[static_cast<int>(type)] + "Button");
    ASSERT_NE(object, nullptr);
    object->GetComponent<engine::Button>()->Click();
  }

  engine::testing::Driver d;
};

TEST_F(HubMenu, OpeningAnotherPanelClosesTheFirstBeforeTheSecondSlidesIn) {
  manager()->OpenProfileUIPanel();
  Settle();
  EXPECT_TRUE(Active("ProfilePanel"));
  // The closed position is x = 1000 and the panel is 600 wide, hence 1000 - 600 = 400.
  EXPECT_FLOAT_EQ(X("ProfilePanel"), 400) << "slid left by its own width";
  EXPECT_FALSE(ButtonBarShown());

  manager()->OpenShoppingUIPanel();
  // One sample per step, taken after the step, so the order of closing, bar and opening can be
  // judged once the whole sequence has played.
  struct Frame {
    bool profileActive, shopActive, barShown;
    float profileX;
  };
  std::vector<Frame> frames;
  for (int i = 0; i < 40 && !motion()->idle(); ++i) {
    d.Step(0.05);
    frames.push_back({Active("ProfilePanel"), Active("ShoppingPanel"), ButtonBarShown(), X("ProfilePanel")});
  }
  ASSERT_TRUE(motion()->idle());
  // Index of the first sample with the profile off; it splits the samples into before, at and
  // after the close.
  std::size_t closed = 0;
  while (closed < frames.size() && frames[closed].profileActive) ++closed;
  // Demands at least one sample after the closing one. Without it frames[closed] could lie past
  // the end, or the last loop could pass without checking anything.
  ASSERT_LT(closed + 1, frames.size());
  for (std::size_t i = 0; i < closed; ++i) {
    EXPECT_FALSE(frames[i].shopActive) << "frame " << i << ": the shop waits for the profile to close";
    EXPECT_FALSE(frames[i].barShown) << "frame " << i;
  }
  EXPECT_FLOAT_EQ(frames[closed].profileX, 1000);
  // The bar is visible for this single sample: hidden while the profile slides out, and hidden
  // again as soon as the shop is on.
  EXPECT_TRUE(frames[closed].barShown) << "the bar shows once the profile has closed";
  EXPECT_FALSE(frames[closed].shopActive);
  for (std::size_t i = closed + 1; i < frames.size(); ++i) {
    EXPECT_TRUE(frames[i].shopActive) << "frame " << i;
    EXPECT_FALSE(frames[i].barShown) << "frame " << i << ": hidden from the shop's first frame on";
  }
  EXPECT_FLOAT_EQ(X("ShoppingPanel"), 400);
  EXPECT_EQ(manager()->currentPanels().size(), 1u);
}

TEST_F(HubMenu, DelaysCountFromAMotionsFirstFrameAndSlidesEaseAndSnap) {
  // Sliding, delay 1, on 0.1 s frames of a 0.3 s slide from 1000 to 400.
  const auto s = [](float t) { return t * t * (3 - 2 * t); };
  // The delay counts frames, not seconds: frame 1 is the delay, frame 2 starts the slide at time
  // 0, and frames 3 to 5 stand at 0.1, 0.2 and 0.3 s. With s(1/3) = 7/27 and s(2/3) = 20/27 the
  // positions are about 844.4 and 555.6, then 400.
  motion()->OpenPanel(Panel("RankingPanel"), 1);
  const std::vector<float> expected = {1000, 1000, 1000 - 600 * s(1.0f / 3), 1000 - 600 * s(2.0f / 3), 400};
  for (std::size_t frame = 0; frame < expected.size(); ++frame) {
    d.Step(0.1);
    SCOPED_TRACE("frame " + std::to_string(frame + 1));
    EXPECT_TRUE(Active("RankingPanel")) << "on from the event's first frame";
    EXPECT_NEAR(X("RankingPanel"), expected[frame], 1e-3);
  }
  EXPECT_TRUE(motion()->idle());

  // A close with delay 0 counts time from its second frame: at 50 frames a second its
  // 0.3 s end on the sixteenth, exactly on target.
  motion()->ClosePanel(Panel("RankingPanel"), 0);
  int frames = 0;
  while (!motion()->idle() && frames < 100) {
    d.Step(0.02);
    ++frames;
  }
  // The first frame adds no time, and the following 15 frames of 0.02 s make up the 0.3 s, giving
  // 1 + 15 = 16.
  EXPECT_EQ(frames, 16);
  EXPECT_FLOAT_EQ(X("RankingPanel"), 1000);
  EXPECT_FALSE(Active("RankingPanel"));

  // Without a slide, delay 1: on in the event's second frame.
  motion()->OpenPanel(Panel("EmotesPanel"), 1);
  d.Step(0.05);
  EXPECT_FALSE(Active("EmotesPanel"));
  d.Step(0.05);
  EXPECT_TRUE(Active("EmotesPanel"));
  EXPECT_TRUE(motion()->idle());
  // Closed with delay 0: off in its first frame.
  motion()->ClosePanel(Panel("EmotesPanel"), 0);
  d.Step(0.05);
  EXPECT_FALSE(Active("EmotesPanel"));
}

TEST_F(HubMenu, AnOpenRequestDropsAQueuedCloseOfThatPanel) {
  manager()->OpenFriendPanel();
  Settle();
  // The team panel's opening plays; the friend panel's close waits behind it.
  motion()->OpenPanel(Panel("TeamPanel"), 1);
  // Queued straight on the motion manager, so it has to wait for the team panel's opening instead
  // of sharing a group with it.
  motion()->ClosePanel(Panel("FriendPanel"), 0);
  d.Step(0.05);
  // The opening that is already playing is not counted; the one left is the friend panel's close.
  EXPECT_EQ(motion()->queuedEventCount(), 1u);
  motion()->OpenPanel(Panel("FriendPanel"), 1);
  for (int i = 0; i < 40 && !motion()->idle(); ++i) {
    d.Step(0.05);
    // Checked on every frame, since a close followed by a reopening would end in the same state
    // and go unnoticed by a check at the end.
    EXPECT_TRUE(Active("FriendPanel"));
    EXPECT_FLOAT_EQ(X("FriendPanel"), 400) << "never closing";
  }
  EXPECT_TRUE(motion()->idle());

  // An empty group still plays, for one frame.
  { auto group = motion()->CreateSimulatenousEvents(); }
  // The group has left its scope by now, with no motion put into it, and still counts as a queued
  // event until a frame is stepped.
  EXPECT_EQ(motion()->queuedEventCount(), 1u);
  d.Step(0.05);
  EXPECT_TRUE(motion()->idle());
}

TEST_F(HubMenu, TheBackKeyClosesDialogsThenPanelsAndOffersToLeave) {
  // A dialog takes the key first.
  Korvane::UI::CommonConfirmDialog* confirm = Korvane::UI::CommonConfirmDialog::instance();
  ASSERT_NE(confirm, nullptr);
  manager()->OpenProfileUIPanel();
  // OpenPanel adds the settings beside the profile, which gives the back key two panels to close
  // at once later on.
  manager()->OpenPanel({Panel("SettingPanel")});
  Settle();
  confirm->Show({"t", "q"}, {});
  ASSERT_TRUE(UIProbe::Read("Dialogs/CommonConfirmDialog/Content").active);
  Back();
  EXPECT_FALSE(UIProbe::Read("Dialogs/CommonConfirmDialog/Content").active);
  EXPECT_EQ(manager()->currentPanels().size(), 2u) << "the panels stay";

  // Then both panels close in one group.
  bool menuClosed = false;
  manager()->onMenuOpened.Subscribe([&](bool opened) { menuClosed = !opened; });
  Back();
  // Read before Settle: the list is emptied and the subscribers are told while the 0.3 s slides
  // are still under way, as Back covers only 0.1 s.
  EXPECT_TRUE(manager()->currentPanels().empty());
  EXPECT_TRUE(menuClosed);
  Settle();
  EXPECT_FALSE(Active("ProfilePanel"));
  EXPECT_FALSE(Active("SettingPanel"));
  EXPECT_TRUE(ButtonBarShown());

  // The piano holds the key.
  manager()->OpenPianoUIPanel();
  Settle();
  Back();
  // Lets a close that Back might have started run to its end, so the piano being active afterwards
  // shows that none was started.
  Settle();
  EXPECT_TRUE(Active("PianoPanel"));
  ASSERT_EQ(manager()->currentPanels().size(), 1u);
  manager()->ClosePianoUIPanel();
  Settle();

  // Nothing open: the leave-game question, whose confirmation quits.
  ASSERT_FALSE(manager()->hasPanelActive());
  Back();
  EXPECT_TRUE(UIProbe::Read("Dialogs/CommonConfirmDialog/Content").active);
  EXPECT_EQ(UIProbe::Read("Dialogs/CommonConfirmDialog/Content/Title").text, "LEAVING GAME");
  EXPECT_EQ(UIProbe::Read("Dialogs/CommonConfirmDialog/Content/Question").text, "Are you sure you want to Exit");
  UIProbe::Find("Dialogs/CommonConfirmDialog/Content/ConfirmButton")->GetComponent<engine::Button>()->Click();
  d.Step(0.05);
  // The headless device counts quit requests, so the test process lives on and can check that
  // exactly one was made.
  EXPECT_EQ(engine::HeadlessDevice::current().quitCount, 1);
}

TEST_F(HubMenu, AMenuButtonTogglesItsPanelAndClosingAClosedPanelTellsNothing) {
  Click(MainMenuButtonType::Profile);
  Settle();
  EXPECT_TRUE(Active("ProfilePanel"));
  Click(MainMenuButtonType::Profile);
  Settle();
  EXPECT_FALSE(Active("ProfilePanel"));
  EXPECT_FALSE(manager()->hasPanelActive()) << "the second press opens nothing";

  // Every button reaches its own panel.
  const std::vector<std::pair<MainMenuButtonType, std::string>> table = {
      {MainMenuButtonType::Market, "ShoppingPanel"}, {MainMenuButtonType::Rank, "RankingPanel"},
      {MainMenuButtonType::Equpment, "EquipmentPanel"}, {MainMenuButtonType::News, "MailBoxPanel"},
      {MainMenuButtonType::Team, "TeamPanel"},         {MainMenuButtonType::Emoji, "EmotesPanel"},
      {MainMenuButtonType::Friend, "FriendPanel"},     {MainMenuButtonType::BattlePass, "BattlePassPanel"},
      {MainMenuButtonType::Setting, "SettingPanel"}};
  // Nothing is closed between rounds, so the single entry in currentPanels also proves that each
  // button replaces the panel of the round before. Profile is missing here because the toggle
  // above covers it. The last round leaves SettingPanel open, which the checks after the loop rely
  // on.
  for (const auto& [type, panel] : table) {
    SCOPED_TRACE(panel);
    Click(type);
    Settle();
    EXPECT_TRUE(Active(panel));
    ASSERT_EQ(manager()->currentPanels().size(), 1u);
    EXPECT_EQ(manager()->currentPanels().front().Get(), Panel(panel));
  }

  // Closing a panel that is not open leaves the open one and tells nothing.
  int told = 0;
  manager()->onMenuOpened.Subscribe([&](bool) { ++told; });
  manager()->ClosePanel({Panel("ProfilePanel")});
  Settle();
  EXPECT_EQ(told, 0);
  EXPECT_TRUE(Active("SettingPanel"));
  manager()->ClosePanel({Panel("SettingPanel")});
  // No Settle is needed, because subscribers are told within the ClosePanel call.
  EXPECT_EQ(told, 1);
}

TEST_F(HubMenu, TheTutorialLockLeavesTheChosenButtonProfileAndSettingsUsable) {
  auto* bar = UIProbe::Find("HubMenu/MainMenuBar")->GetComponent<Korvane::UI::MainMenuMotionController>();
  auto usable = [](const char* name) { return UIProbe::Read(std::string("HubMenu/MainMenuBar/") + name + "Button").interactable; };
  // Switched off beforehand so that lifting the lock can be told apart from leaving the button
  // alone: had it started on, it would read as usable at the end either way.
  UIProbe::Find("HubMenu/MainMenuBar/NewsButton")->GetComponent<engine::Button>()->interactable = false;
  bar->EnableButton(MainMenuButtonType::Market, true);
  for (const char* name : {"Market", "Profile", "Setting"}) EXPECT_TRUE(usable(name)) << name;
  for (const char* name : {"Rank", "Equpment", "Team", "Emoji", "Friend", "BattlePass"}) EXPECT_FALSE(usable(name)) << name;
  EXPECT_FALSE(usable("News")) << "the news button keeps its state";
  // Passing false lifts the lock for the whole bar; the button type given does not limit it to
  // Market.
  bar->EnableButton(MainMenuButtonType::Market, false);
  for (const char* name : {"Market", "Profile", "Rank", "Equpment", "Team", "Emoji", "Friend", "BattlePass", "Setting"})
    EXPECT_TRUE(usable(name)) << name;
  EXPECT_FALSE(usable("News"));

  // The bar slid open on show, so far that its first button still shows; it toggles.
  EXPECT_EQ(bar->panelMode(), Korvane::UI::PanelMode::OpenMode);
  // The closed bar rests at 800, and opening moves it left by its width of 1200 less 140, to -260.
  EXPECT_FLOAT_EQ(bar->rectTransform()->anchoredPosition.x, 800 - 1200 + 140);
  bar->CloseMainMenuNavigation();
  Settle();
  EXPECT_FLOAT_EQ(bar->rectTransform()->anchoredPosition.x, 800);
  EXPECT_TRUE(UIProbe::Read("HubMenu/MainMenuBar").active) << "the bar only slides";
}

}  // namespace
}  // namespace hubmenutest

namespace hubmenutest {
namespace {

TEST_F(HubMenu, ShowPanelKeepsTheGivenPanelsAndATogglePanelFlips) {
  manager()->OpenPanel({Panel("ProfilePanel"), Panel("SettingPanel")});
  EXPECT_EQ(manager()->currentPanels().size(), 2u) << "opening alongside closes nothing";
  Settle();
  EXPECT_TRUE(Active("ProfilePanel"));
  EXPECT_TRUE(Active("SettingPanel"));

  // Of the open pair, Profile is not in the new list and closes, Setting is in both and stays, and
  // Ranking is added.
  manager()->ShowPanel({Panel("SettingPanel"), Panel("RankingPanel")});
  Settle();
  EXPECT_FALSE(Active("ProfilePanel"));
  EXPECT_TRUE(Active("SettingPanel"));
  EXPECT_FLOAT_EQ(X("SettingPanel"), 400) << "kept where it was";
  EXPECT_TRUE(Active("RankingPanel"));
  EXPECT_TRUE(manager()->isOpenTargetPanel(Panel("RankingPanel")));
  EXPECT_FALSE(manager()->isOpenTargetPanel(Panel("ProfilePanel")));

  manager()->TogglePanel(Panel("FriendPanel"));
  Settle();
  EXPECT_TRUE(Active("FriendPanel"));
  manager()->TogglePanel(Panel("FriendPanel"));
  Settle();
  EXPECT_FALSE(Active("FriendPanel"));
  // Setting and Ranking remain: toggling the friend panel twice touches no other panel.
  EXPECT_EQ(manager()->currentPanels().size(), 2u);

  // The ads button opens the watch-ads popup, which switches at once, alone.
  manager()->CloseOthersAndOpenPanel({});
  Settle();
  UIProbe::Find("HubMenu/SafeZoneButtons/ButtonBar/AdsButton")->GetComponent<engine::Button>()->Click();
  EXPECT_TRUE(Active("WatchAdsPopup")) << "without a slide it opens in the call";
  ASSERT_EQ(manager()->currentPanels().size(), 1u);
  manager()->CloseWatchAdsPopup();
  Settle();
  EXPECT_FALSE(Active("WatchAdsPopup"));

  // Opened and closed without a step in between, so both changes must take effect inside the
  // calls.
  manager()->OpenTeamInviteNotice();
  EXPECT_TRUE(Active("TeamInviteNotice"));
  manager()->CloseTeamInviteNotice();
  EXPECT_FALSE(Active("TeamInviteNotice"));
}

}  // namespace
}  // namespace hubmenutest
