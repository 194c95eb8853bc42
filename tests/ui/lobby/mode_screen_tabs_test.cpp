// The mode screen's tabs and buttons without a master: titles and tab objects by tab, the
// custom tab's room panels, and a team that keeps ranked and custom play shut.

#include <gtest/gtest.h>

#include "engine/testing/driver.h"
#include "lobby_test_support.h"
#include "ui/lobby/pvp_mode_screen.h"
#include "ui/menus/main_menu_panel_manager.h"
#include "ui/menus/ui_motion_manager.h"

namespace modescreentabstest {
namespace {

using Korvane::UI::PVPDirectlyGameModeUI;
using Korvane::UI::PVPTab;
using lobbytest::Click;
using lobbytest::Read;

// The whole test runs on one screen, so each part starts from the state the part before left.
// Ranked play is checked as locked first, because no master is there to answer.
TEST(ModeScreenTabs, EachTabShowsItsObjectsAndTitles) {
  engine::testing::Driver d;
  ASSERT_TRUE(lobbytest::LoadTemplate("ui/Dialogs.prefab"));
  ASSERT_TRUE(lobbytest::LoadTemplate("ui/PvpLobby.prefab"));
  d.Step();
  Korvane::UI::MainMenuPanelManager::instance()->OpenPVPPanel();
  // Nothing is read until the motion manager reports idle, so no panel is still on its way in when
  // its state is checked.
  ASSERT_TRUE(d.RunUntil([] { return Korvane::UI::UIMotionManager::instance()->idle(); }));
  auto* screen = PVPDirectlyGameModeUI::instance();
  ASSERT_NE(screen, nullptr);
  const std::string at = "PVPPanel/ModeScreen/";
  EXPECT_FALSE(Read(at + "RankUnlocked").active);
  EXPECT_TRUE(Read(at + "RankLocked").active) << "no answer without a master: ranked stays locked";
  EXPECT_FALSE(Read(at + "RankedButton").interactable);

  struct Case {
    const char* button;
    const char* tab;
    const char* title;
    const char* subtitle;
  };
  // The order counts: the first row leaves the casual tab open, the second goes back to the lobby
  // tab from there, and the third leaves the custom tab open for the steps after the loop.
  const std::vector<Case> cases = {
      {"CasualButton", "CasualTab", "CASUAL", "Game Mode"},
      {"BackToLobbyButton", "LobbyTab", "PVP MENU", "GAME TYPE"},
      {"CustomButton", "CustomTab", "CUSTOM GAME", "Game Mode"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button);
    ASSERT_TRUE(Click(at + c.button));
    // The four tab objects are read after each click, so an old tab left active beside the new one
    // fails too. RankedTab is expected inactive in each row.
    for (const char* tab : {"LobbyTab", "CasualTab", "RankedTab", "CustomTab"})
      EXPECT_EQ(Read(at + tab).active, std::string(tab) == c.tab) << tab;
    EXPECT_EQ(Read(at + "Title").text, c.title);
    EXPECT_EQ(Read(at + "SubTitle").text, c.subtitle);
    EXPECT_FALSE(screen->isRanked());
  }
  // The ranked tab is opened by a direct call, because its button was found not interactable above
  // and a click could not lead here.
  screen->SwitchTab(PVPTab::Ranked);
  EXPECT_TRUE(screen->isRanked());
  EXPECT_EQ(Read(at + "Title").text, "RANKED");
  EXPECT_TRUE(Read(at + "RankedTab").active);

  // Called directly, the two openers do not close each other: both panels are active afterwards.
  // Closing the other one is seen only with the custom tab's buttons, in the next test.
  screen->OpenCreateRoomPanel();
  screen->OpenJoinRoomPanel();
  EXPECT_TRUE(Read(at + "CreateRoomPanel").active);
  EXPECT_TRUE(Read(at + "JoinRoomPanel").active);
  // Hidden and shown again: the room panels are closed and the lobby tab is back.
  Korvane::UI::UIProbe::Find("PvpLobby/PVPPanel")->SetActive(false);
  // The driver makes no step between hiding, showing and the reads, so the reset has to happen
  // within the SetActive calls themselves.
  Korvane::UI::UIProbe::Find("PvpLobby/PVPPanel")->SetActive(true);
  EXPECT_FALSE(Read(at + "CreateRoomPanel").active);
  EXPECT_FALSE(Read(at + "JoinRoomPanel").active);
  EXPECT_TRUE(Read(at + "LobbyTab").active);
  EXPECT_FALSE(screen->isRanked());
}

// The custom tab's buttons open the creation or the browser, one at a time.
TEST(ModeScreenTabs, TheCustomTabsButtonsOpenTheCreationOrTheBrowser) {
  engine::testing::Driver d;
  ASSERT_TRUE(lobbytest::LoadTemplate("ui/Dialogs.prefab"));
  ASSERT_TRUE(lobbytest::LoadTemplate("ui/PvpLobby.prefab"));
  d.Step();
  Korvane::UI::MainMenuPanelManager::instance()->OpenPVPPanel();
  ASSERT_TRUE(d.RunUntil([] { return Korvane::UI::UIMotionManager::instance()->idle(); }));
  const std::string at = "PVPPanel/ModeScreen/";
  // Nothing switches this button itself: it reads inactive while its tab is hidden and active once
  // CustomButton has opened the tab.
  EXPECT_FALSE(Read(at + "CustomTab/CreateRoomButton").active) << "with the tab";
  ASSERT_TRUE(Click(at + "CustomButton"));
  ASSERT_TRUE(Read(at + "CustomTab/CreateRoomButton").active);
  ASSERT_TRUE(Click(at + "CustomTab/CreateRoomButton"));
  EXPECT_TRUE(Read(at + "CreateRoomPanel").active);
  EXPECT_FALSE(Read(at + "JoinRoomPanel").active);
  ASSERT_TRUE(Click(at + "CustomTab/JoinRoomButton"));
  EXPECT_FALSE(Read(at + "CreateRoomPanel").active);
  EXPECT_TRUE(Read(at + "JoinRoomPanel").active);
  // Going back to the creation shows that the exclusion works in both directions, not only from
  // creation to browser.
  ASSERT_TRUE(Click(at + "CustomTab/CreateRoomButton"));
  EXPECT_TRUE(Read(at + "CreateRoomPanel").active);
  EXPECT_FALSE(Read(at + "JoinRoomPanel").active);
}

}  // namespace
}  // namespace modescreentabstest
