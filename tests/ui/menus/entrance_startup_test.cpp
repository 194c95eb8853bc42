// The program's start-up, from bundles served over loopback HTTP, opens the main menu on the
// entrance made from the main-menu bundle's templates.

#include "client/startup/startup_test_support.h"

#include "client/session/korvane_game_manager.h"
#include "ui/menus/character_creation_screen.h"
#include "ui/menus/entrance_screen.h"
#include "ui/menus/entrance_test_support.h"
#include "ui/menus/install.h"

namespace entrancetest {
namespace {

// Runs the whole client start-up in the fixture's world, with pings scripted so that reaching the
// entrance does not depend on a real network, and reads the finished screen through the UI probe.
class EntranceStartupTest : public startuptest::StartupTest {};

TEST_F(EntranceStartupTest, TheMainMenuOpensOnTheEntranceWithTheDownloadedList) {
  Publish();
  NewWorld();
  Korvane::ui::menus::RegisterTypes();
  // The same order in which LoadEntranceScreen loads these templates, with the server list and the
  // character screen ahead of the entrance.
  Korvane::StartupSceneOptions::current().mainMenuExtraUIAssets = {"MasterServerListPanel", "CharacterCreationScreen",
                                                                    "EntranceScreen", "ServerNotification"};
  ScriptedPings pings;
  // One time for each of the three pings counted below; a fourth would find the queue empty and
  // never answer.
  pings.times["127.0.0.1"] = {7, 7, 7};
  pings.Install();
  ASSERT_TRUE(RunToMainMenu()) << status();
  EXPECT_TRUE(Logged("Main Menu UI => Entrance")) << "the template of data/ui, by its bundle";
  ASSERT_TRUE(Run([] { return entrancetest::Shown("Entrance/PreConnect/TapToContinue"); }));
  EXPECT_EQ(Read("Entrance/PreConnect/ServerName").text, "Asia");
  EXPECT_EQ(pings.Started("127.0.0.1"), 3);
  EXPECT_NE(Korvane::UI::SelectCharacterUI::instance(), nullptr);
  EXPECT_FALSE(entrancetest::Shown("CharacterCreation/Content"));
  EXPECT_FALSE(entrancetest::Shown("Dialogs/ErrorDialog/Content"));
}

}  // namespace
}  // namespace entrancetest
