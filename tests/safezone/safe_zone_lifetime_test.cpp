// The hub process's lifetime as the hub scene's own terminator and network manager run it
// (data/scenes/SafeZone.scene), on the driver's clock, as a table: an emptied hub younger than
// its hour stays on the master's count of 10 spare hubs and ends on 11; one older ends at its
// next check without asking; after a bad-message error it ends 300 s later unless a player
// joins first.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/application.h"
#include "engine/core/game_object.h"
#include "engine/scene/scene_document.h"
#include "engine/testing/driver.h"
#include "gameserver/hosting/safe_zone_terminator.h"
#include "gameserver/hosting/terminator_players.h"
#include "gameserver/network/korvane_network_manager.h"
#include "hub_worlds.h"
#include "gameserver/hosting/install.h"

namespace Korvane {
namespace safe_zone_lifetime_test {

struct LifetimeCase {
  const char* what;
  double ageWhenEmptied;             // s of the hub's life with a player in it
  std::optional<std::int32_t> spareHubs;  // the master's answer; none: not asked
  bool serverError = false;
  bool playerJoinsAfterError = false;
  bool ends;
  double endsAfter = 0;  // s after the hub emptied (or the error), when it ends
};

class SafeZoneLifetime : public ::testing::TestWithParam<LifetimeCase> {
 protected:
  SafeZoneLifetime() {
    engine::Application::SetCommandLineArgs({"korvane", "-hrxSpawnCode", "code"});
    SafeZoneTerminator::AskRoomCount() = [this](std::uint8_t mapType, std::int32_t slots,
                                                std::function<void(std::int32_t)> answer) {
      EXPECT_EQ(mapType, 2);
      EXPECT_EQ(slots, 5);
      ++asked;
      if (GetParam().spareHubs) answer(*GetParam().spareHubs);
    };
    Korvane::gameserver::hosting::RegisterTypes();
    // The scene's manager and terminator; the manager keeps the in-process transport.
    nlohmann::json objects = nlohmann::json::parse(hub_test::SceneObjects({"NetworkManager", "GameTerminator"}));
    for (auto& object : objects["objects"])
      for (auto& component : object["components"])
        if (component["type"] == "Korvane.KorvaneNetworkManager") component["fields"]["installGameTransport"] = false;
    engine::SceneDocument hub;
    EXPECT_TRUE(hub.Parse(objects.dump(), "SafeZone.scene"));
    hub.Instantiate();
    manager = KorvaneNetworkManager::instance();
    terminator = dynamic_cast<SafeZoneTerminator*>(QeHrx::UnetGameTerminator::instance());
    // The test holds no master connection.
    if (terminator) terminator->terminateIfNotConnected = false;
    QeHrx::QeUnetHrxNetworkManager::Class().isRoomRegistered = true;
    driver.Step();
  }
  ~SafeZoneLifetime() override { SafeZoneTerminator::AskRoomCount() = nullptr; }

  void Run(double seconds) {
    for (double passed = 0; passed < seconds && !Quitting(); passed += 0.5) driver.Step(0.5);
  }
  bool Quitting() { return driver.world().quitRequested(); }

  engine::testing::Driver driver;
  KorvaneNetworkManager* manager = nullptr;
  SafeZoneTerminator* terminator = nullptr;
  int asked = 0;
};

TEST_P(SafeZoneLifetime, EndsOrStaysAsTheTableSays) {
  const LifetimeCase& c = GetParam();
  ASSERT_NE(manager, nullptr);
  ASSERT_NE(terminator, nullptr) << "the hub scene's terminator is the hub's own";
  const QeHrx::PlayerPtr ann = QeHrx::Testing::JoinPlayer(*manager, 1, "ann");
  Run(c.ageWhenEmptied);
  if (c.serverError) manager->OnServerError(nullptr, 5);
  QeHrx::Testing::LeavePlayer(*manager, ann);
  if (c.playerJoinsAfterError) {
    Run(200);
    QeHrx::Testing::JoinPlayer(*manager, 2, "bob");
  }
  if (c.ends) {
    Run(c.endsAfter - 1);
    EXPECT_FALSE(Quitting()) << c.what;
    Run(2);
    EXPECT_TRUE(Quitting()) << c.what;
  } else {
    Run(400);
    EXPECT_FALSE(Quitting()) << c.what;
  }
  EXPECT_EQ(asked > 0, c.spareHubs.has_value()) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SafeZoneLifetime,
    ::testing::Values(
        // Pending 15 s after the last player left, then a question every 15 s.
        LifetimeCase{"young, 10 spare hubs", 10, 10, false, false, false},
        LifetimeCase{"young, 11 spare hubs", 10, 11, false, false, true, 15.5},
        LifetimeCase{"older than an hour", 3600, std::nullopt, false, false, true, 15.5},
        LifetimeCase{"a bad-message error", 10, std::nullopt, true, false, true, 300},
        LifetimeCase{"a bad-message error, then a player", 10, std::nullopt, true, true, false}));

}  // namespace safe_zone_lifetime_test
}  // namespace Korvane
