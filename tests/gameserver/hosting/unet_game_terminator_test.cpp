// The game terminator of a spawned game server on the test driver's clock: its watchdogs,
// the pending end after the last player left, and its settings.

#include "gameserver/hosting/unet_game_terminator.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "engine/core/application.h"
#include "engine/core/debug.h"
#include "engine/core/game_object.h"
#include "engine/testing/driver.h"
#include "gameserver/hosting/terminator_players.h"
#include "gameserver/hosting/game_server_settings.h"
#include "gameserver/network/qe_unet_hrx_network_manager.h"

namespace QeHrx {
namespace {


// The object pointers are null until Make has run, so each test calls it before Join, Leave or any
// look at the terminator.
class TerminatorTest : public ::testing::Test {
 protected:
  engine::testing::Driver driver;
  QeUnetHrxNetworkManager* manager = nullptr;
  UnetGameTerminator* terminator = nullptr;
  int playerCount = 0;

  // The spawn code marks the process as a spawned one; without it the terminator removes itself,
  // as the last test shows.
  TerminatorTest() { engine::Application::SetCommandLineArgs({"korvane", "-hrxSpawnCode", "code"}); }

  // The match scene's two objects; `configure` sets the terminator's fields before it wakes.
  void Make(const std::function<void(UnetGameTerminator&)>& configure = {}) {
    engine::GameObject* managerObject = engine::GameObject::Create("NetworkManager");
    // Both objects are built inactive, so that their components wake only at SetActive(true), with
    // their fields already set.
    managerObject->SetActive(false);
    manager = managerObject->AddComponent<QeUnetHrxNetworkManager>();
    manager->installGameTransport = false;
    managerObject->SetActive(true);
    engine::GameObject* object = engine::GameObject::Create("Terminator");
    object->SetActive(false);
    terminator = object->AddComponent<UnetGameTerminator>();
    terminator->networkManager = manager;
    // No master is connected in these tests, so this watch would end each of them at its first
    // check. `configure` runs afterwards and can turn it on again.
    terminator->terminateIfNotConnected = false;
    if (configure) configure(*terminator);
    object->SetActive(true);
    QeUnetHrxNetworkManager::Class().isRoomRegistered = true;
    driver.Step();
  }

  PlayerPtr Join(const std::string& name) { return Testing::JoinPlayer(*manager, ++playerCount, name); }
  void Leave(const PlayerPtr& player) { Testing::LeavePlayer(*manager, player); }

  // Runs frames of 0.1 s until `seconds` of game time have passed or the process quits.
  void Run(double seconds) {
    // The steps of 0.1 add up with rounding errors, so a run may be a frame longer than asked. The
    // tests therefore stop about half a second before and after a deadline, never on it.
    for (double passed = 0; passed < seconds && !Quitting(); passed += 0.1) driver.Step(0.1);
  }
  bool Quitting() { return driver.world().quitRequested(); }
  bool Logged(engine::LogSeverity severity, const std::string& text) { return driver.capture().Contains(severity, text); }
};

TEST_F(TerminatorTest, TheRoomMustBeRegisteredByItsCheckHoweverLate) {
  // With the first-player watch off, only the room check at 30 s could end the process.
  Make([](UnetGameTerminator& t) { t.firstPlayerTimeoutSecs = 0; });
  QeUnetHrxNetworkManager::Class().isRoomRegistered = false;
  // The room is still missing at 29.5 s and is registered just before the check. The next 5 s pass
  // the check, which looks only at the state it finds then.
  Run(29.5);
  QeUnetHrxNetworkManager::Class().isRoomRegistered = true;
  Run(5);
  EXPECT_FALSE(Quitting());
}

TEST_F(TerminatorTest, WithoutItsRoomInTimeTheProcessQuits) {
  Make([](UnetGameTerminator& t) { t.firstPlayerTimeoutSecs = 0; });
  QeUnetHrxNetworkManager::Class().isRoomRegistered = false;
  Run(29.5);
  EXPECT_FALSE(Quitting());
  Run(1);
  EXPECT_TRUE(Quitting());
}

TEST_F(TerminatorTest, WithoutAFirstPlayerInTimeTheProcessQuitsAndZeroTurnsTheWatchOff) {
  Make();
  // The default limit is 120 s: at 119.5 s the process still runs, at 120.5 s it has quit.
  Run(119.5);
  EXPECT_FALSE(Quitting());
  Run(1);
  EXPECT_TRUE(Quitting());
  EXPECT_TRUE(Logged(engine::LogSeverity::Error, "Terminated game server because first player didn't show up"));
}

TEST_F(TerminatorTest, AZeroFirstPlayerTimeoutNeverEndsAnUnvisitedServer) {
  Make([](UnetGameTerminator& t) { t.firstPlayerTimeoutSecs = 0; });
  // Before any admission the empty check does not count either.
  Run(300);
  EXPECT_FALSE(Quitting());
  EXPECT_FALSE(terminator->terminationPended());
}

TEST_F(TerminatorTest, TheLastPlayerLeavingEndsTheProcessAfterTheDelayUnlessOneComesBack) {
  Make();
  const PlayerPtr ann = Join("ann");
  Leave(ann);
  EXPECT_TRUE(terminator->terminationPended());
  EXPECT_TRUE(Logged(engine::LogSeverity::Info, "Termination Pended: 15"));
  // Bob comes 10 s into the 15 s delay. The 20 s after that run past the old end, which shows that
  // it was cancelled and not just postponed by a moment.
  Run(10);
  const PlayerPtr bob = Join("bob");
  EXPECT_FALSE(terminator->terminationPended());
  EXPECT_TRUE(Logged(engine::LogSeverity::Info, "Cancelled Termination"));
  Run(20);
  EXPECT_FALSE(Quitting());

  Leave(bob);
  // Kept to show that asking again does not push the end back; otherwise repeated requests could
  // keep an empty server alive.
  const double end = terminator->terminationTime();
  // A second request keeps the first one's time.
  terminator->PendForTermination();
  EXPECT_EQ(terminator->terminationTime(), end);
  Run(14.5);
  EXPECT_FALSE(Quitting());
  Run(1);
  EXPECT_TRUE(Quitting());
}

TEST_F(TerminatorTest, TheEmptyCheckEndsAnEmptiedServerWhenLeavingDoesNot) {
  // Leaving no longer starts the delay, so only the periodic check can.
  Make([](UnetGameTerminator& t) { t.terminateWhenLastPlayerQuits = false; });
  const PlayerPtr ann = Join("ann");
  Run(30);
  Leave(ann);
  EXPECT_FALSE(terminator->terminationPended());
  Run(30.5);  // the check at 60 s
  EXPECT_TRUE(terminator->terminationPended());
  EXPECT_TRUE(
      Logged(engine::LogSeverity::Error, "Terminating game server because it's empty at the time of an interval check."));
  // The end was set at the 60 s check, so it is due at 75 s; this run reaches 76 s.
  Run(15.5);
  EXPECT_TRUE(Quitting());
}

TEST_F(TerminatorTest, LosingTheMasterEndsTheProcessFromTheFirstCheckOn) {
  // `configure` runs after Make has switched this off, so the watch is on here, with no master
  // connected. The first check is at 5 s, between the two runs.
  Make([](UnetGameTerminator& t) { t.terminateIfNotConnected = true; });
  Run(4.5);
  EXPECT_FALSE(Quitting());
  Run(1);
  EXPECT_TRUE(Quitting());
  EXPECT_TRUE(Logged(engine::LogSeverity::Error, "Terminating game server, no connection"));
}

TEST_F(TerminatorTest, TheSettingsReplaceTheScenesTimings) {
  std::string error;
  auto settings = Korvane::GameServerSettings::FromText(
      R"({"terminator": {"firstPlayerTimeoutSecs": 2, "terminationDelay": 0.5, "unknown": 1}})", error);
  ASSERT_TRUE(settings) << error;
  // The settings must be in use before Make, because the terminator takes them over when it wakes.
  Korvane::GameServerSettings::Use(*settings);
  Make();
  EXPECT_EQ(terminator->firstPlayerTimeoutSecs, 2.0F);
  EXPECT_EQ(terminator->terminationDelay, 0.5F);
  // A field the settings do not mention keeps its own value, and the unknown key did no harm.
  EXPECT_EQ(terminator->roomRegistrationTimeoutSecs, 30.0F);
  Run(2.5);
  EXPECT_TRUE(Quitting());
}

TEST_F(TerminatorTest, OutsideASpawnedProcessTheTerminatorRemovesItself) {
  // Replaces the constructor's arguments before Make wakes the terminator, so no spawn code is
  // found.
  engine::Application::SetCommandLineArgs({"korvane"});
  Make();
  driver.Step();
  EXPECT_EQ(UnetGameTerminator::instance(), nullptr);
  // Well past the 120 s first-player limit, which would have ended the process had the terminator
  // stayed.
  Run(200);
  EXPECT_FALSE(Quitting());
}

}  // namespace
}  // namespace QeHrx
