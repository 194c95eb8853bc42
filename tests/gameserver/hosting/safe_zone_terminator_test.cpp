// The hub's terminator on the test driver's clock: an emptied hub kept while the master counts
// few spare hubs, its lifetime, a player joining while the count is asked, and the network
// manager's reaction to a bad-message error.

#include "gameserver/hosting/safe_zone_terminator.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/application.h"
#include "engine/core/debug.h"
#include "engine/core/game_object.h"
#include "engine/core/object.h"
#include "engine/testing/driver.h"
#include "gameserver/hosting/terminator_players.h"
#include "gameserver/network/korvane_network_manager.h"

namespace Korvane {
namespace {


class SafeZoneTerminatorTest : public ::testing::Test {
 protected:
  engine::testing::Driver driver;
  KorvaneNetworkManager* manager = nullptr;
  QeHrx::UnetGameTerminator* terminator = nullptr;
  SafeZoneTerminator* hub = nullptr;
  int playerCount = 0;

  // The questions asked of the master, each with its answer still to give.
  struct Question {
    std::uint8_t mapType = 0;
    std::int32_t leastAvailableSlots = 0;
    std::function<void(std::int32_t)> answer;
  };
  std::vector<Question> questions;

  SafeZoneTerminatorTest() {
    engine::Application::SetCommandLineArgs({"korvane", "-hrxSpawnCode", "code"});
    SafeZoneTerminator::AskRoomCount() = [this](std::uint8_t mapType, std::int32_t slots,
                                                std::function<void(std::int32_t)> answer) {
      questions.push_back({mapType, slots, std::move(answer)});
    };
  }
  ~SafeZoneTerminatorTest() override { SafeZoneTerminator::AskRoomCount() = nullptr; }

  // The hub scene's manager and terminator (a match's plain one without `safeZone`);
  // `configure` sets the hub's fields before it wakes.
  void Make(bool safeZone = true, const std::function<void(SafeZoneTerminator&)>& configure = {}) {
    engine::GameObject* managerObject = engine::GameObject::Create("NetworkManager");
    managerObject->SetActive(false);
    manager = managerObject->AddComponent<KorvaneNetworkManager>();
    manager->installGameTransport = false;
    managerObject->SetActive(true);
    engine::GameObject* object = engine::GameObject::Create("Terminator");
    object->SetActive(false);
    if (safeZone) {
      hub = object->AddComponent<SafeZoneTerminator>();
      if (configure) configure(*hub);
      terminator = hub;
    } else {
      terminator = object->AddComponent<QeHrx::UnetGameTerminator>();
    }
    terminator->networkManager = manager;
    terminator->terminateIfNotConnected = false;
    object->SetActive(true);
    QeHrx::QeUnetHrxNetworkManager::Class().isRoomRegistered = true;
    driver.Step();
  }

  QeHrx::PlayerPtr Join(const std::string& name) { return QeHrx::Testing::JoinPlayer(*manager, ++playerCount, name); }
  void Leave(const QeHrx::PlayerPtr& player) { QeHrx::Testing::LeavePlayer(*manager, player); }
  // A player came and went: the base's end is pending, due 15 s later.
  void Emptied() {
    Leave(Join("ann"));
    ASSERT_TRUE(terminator->terminationPended());
  }

  void Run(double seconds) {
    for (double passed = 0; passed < seconds && !Quitting(); passed += 0.1) driver.Step(0.1);
  }
  bool Quitting() { return driver.world().quitRequested(); }
};

TEST_F(SafeZoneTerminatorTest, AnEmptiedHubStaysWhileFewSpareHubsAreCountedAndEndsOnMore) {
  Make();
  Emptied();
  Run(14.5);
  EXPECT_TRUE(questions.empty()) << "nothing is asked before the end is due";
  // The first question comes on the first due frame: the master is asked for hub rooms
  // (map type 2) with 5 free places.
  Run(1);
  ASSERT_EQ(questions.size(), 1u);
  EXPECT_EQ(questions[0].mapType, 2);
  EXPECT_EQ(questions[0].leastAvailableSlots, 5);
  EXPECT_TRUE(hub->checkingConcurrentRoomCount());
  // One question at a time.
  Run(30);
  EXPECT_EQ(questions.size(), 1u);

  questions[0].answer(10);
  EXPECT_FALSE(hub->checkingConcurrentRoomCount());
  EXPECT_FALSE(Quitting());
  // Then every checkInterval (15 s) from the last question: the next frame asks again, as
  // the first question was more than 15 s ago.
  driver.Step(0.1);
  EXPECT_EQ(questions.size(), 2u);
  questions[1].answer(10);
  Run(14.8);
  EXPECT_EQ(questions.size(), 2u);
  Run(1);
  ASSERT_EQ(questions.size(), 3u);
  questions[2].answer(11);
  EXPECT_TRUE(Quitting());
}

TEST_F(SafeZoneTerminatorTest, AHubPastItsLifetimeEndsAtItsNextCheckWithoutAsking) {
  int asked = 0;
  SafeZoneTerminator::AskRoomCount() = [&asked](std::uint8_t, std::int32_t, std::function<void(std::int32_t)> answer) {
    ++asked;
    answer(0);
  };
  Make(true, [](SafeZoneTerminator& t) { t.lifeTime = 100; });
  EXPECT_NEAR(hub->safeZoneTermiateTime(), 100, 1);
  Emptied();
  // Asked at 15, 30, ... 90 s: younger than its lifetime, the hub stays.
  Run(95);
  EXPECT_FALSE(Quitting());
  EXPECT_EQ(asked, 6);
  Run(20);
  EXPECT_TRUE(Quitting());
  EXPECT_EQ(asked, 6) << "the check past the lifetime does not ask";
}

TEST_F(SafeZoneTerminatorTest, APlayerJoiningWhileTheCountIsAskedKeepsTheHubWhateverTheAnswer) {
  Make();
  Emptied();
  Run(16);
  ASSERT_EQ(questions.size(), 1u);
  const QeHrx::PlayerPtr bob = Join("bob");
  questions[0].answer(50);
  EXPECT_FALSE(Quitting());
  // The end is cancelled: no more questions until the hub empties again.
  Run(60);
  EXPECT_EQ(questions.size(), 1u);
  EXPECT_FALSE(Quitting());
}

TEST_F(SafeZoneTerminatorTest, WithoutAMasterToAskTheEmptiedHubStays) {
  SafeZoneTerminator::AskRoomCount() = nullptr;
  Make();
  Emptied();
  Run(100);
  EXPECT_FALSE(Quitting());
}

TEST_F(SafeZoneTerminatorTest, ABadMessageErrorEndsTheHubAfterFiveMinutesUnlessAPlayerJoins) {
  Make();
  const QeHrx::PlayerPtr ann = Join("ann");
  manager->OnServerError(nullptr, 5);
  EXPECT_TRUE(driver.capture().Contains(engine::LogSeverity::Error, "Server Error: BadMessage"));
  EXPECT_TRUE(manager->serverErrorOccurred());
  EXPECT_EQ(hub->checkInterval, 0.0F);
  EXPECT_EQ(hub->terminationDelay, 300.0F);
  EXPECT_TRUE(hub->terminationPended());
  EXPECT_TRUE(driver.capture().Contains(engine::LogSeverity::Info, "Termination Pended: 300"));
  // A joining player cancels it; the next time the hub empties it ends without asking.
  Run(200);
  const QeHrx::PlayerPtr bob = Join("bob");
  EXPECT_FALSE(hub->terminationPended());
  Run(200);
  EXPECT_FALSE(Quitting());
  Leave(ann);
  Leave(bob);
  ASSERT_TRUE(hub->terminationPended());
  Run(299);
  EXPECT_FALSE(Quitting());
  Run(2);
  EXPECT_TRUE(Quitting());
  EXPECT_TRUE(questions.empty());
}

TEST_F(SafeZoneTerminatorTest, OtherErrorsAndOtherTerminatorsAreLeftAlone) {
  Make();
  manager->OnServerError(nullptr, 7);
  EXPECT_FALSE(manager->serverErrorOccurred());
  EXPECT_FALSE(hub->terminationPended());
  EXPECT_EQ(hub->checkInterval, 15.0F);

  // A match's plain terminator: the error makes the room private and nothing more.
  engine::Object::DestroyImmediate(hub->gameObject());
  engine::Object::DestroyImmediate(manager->gameObject());
  Make(/*safeZone=*/false);
  Join("ann");
  manager->OnServerError(nullptr, 5);
  EXPECT_TRUE(manager->serverErrorOccurred());
  EXPECT_FALSE(terminator->terminationPended());
  EXPECT_EQ(terminator->terminationDelay, 15.0F);
}

}  // namespace
}  // namespace Korvane
