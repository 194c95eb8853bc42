// Dungeons between real processes: the master serving the game's operations over data/ with
// its spawner, and a phone of the game's own client code that signs in as a guest and asks to
// play a level of the test dungeon (data/scenes/DungeonTest.scene).
// - The raid level is played on a game server the master spawns: nobody there stays alive
//   (the test's player template has no soldier), so the dungeon fails 31 s after it began and
//   no stage is completed.
// - The plain level, asked for alone, is the phone's solo game: the phone hosts it, its end
//   goes to the master only as the solo game's end (5513), and the answer's rewards reach the
//   phone. The phone is the server of that game, so its enemies die through its own health
//   code and its soldier walks into the second checkpoint's trigger.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "character/player/player_motor.h"
#include "client/session/mission_counting.h"
#include "combat/health.h"
#include "dungeon_wiring.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "match/check_point.h"
#include "match/check_point_manager.h"
#include "match/dungeon_stage.h"
#include "road_fixture.h"

namespace Vessik::MasterServer {
namespace {

using Korvane::CheckPointStatus;
using Korvane::GameState;
using Korvane::Testing::RoadPlayer;

constexpr std::uint32_t kSoloLevel = 40;
constexpr std::uint32_t kRaidLevel = 41;

class DungeonRoadTest : public Testing::PhoneRoadTest {
 protected:
  // The master with its spawner; the phone signed in as the guest "Ann", the dungeon's
  // counting and services installed in its process as the client role does.
  void SignedInPhone() {
    const int port = StartMasterAndSpawner();
    phone = &NewPlayer();
    phone->In([] {
      Korvane::InstallMissionCounting();
      korvane::InstallDungeonServices();
    });
    SignInAsGuest(*phone, "Ann", port);
  }
  bool MatchLevel(std::uint32_t level) {
    return phone->In([&] { return Korvane::KorvaneGameManager::StartPVEMatching(false, level, true, false); });
  }

  // The status of checkpoint `index` as the phone's world holds it; none before the stage is built.
  std::optional<CheckPointStatus> Status(size_t index) {
    return phone->In([&]() -> std::optional<CheckPointStatus> {
      auto* manager = Korvane::CheckPointManager::instance();
      if (!manager || manager->checkPoints.size() <= index) return std::nullopt;
      return manager->checkPoints[index]->status();
    });
  }
  bool StatusIs(size_t index, CheckPointStatus status) { return Status(index) == status; }

  // The applied ledger rows of one report code for Ann.
  std::size_t AppliedReports(std::int16_t code) { return PhoneRoadTest::AppliedReports(code, "Ann"); }

  RoadPlayer* phone = nullptr;
};

TEST_F(DungeonRoadTest, OnTheGameServerADungeonWhereNobodyStaysAliveFailsAfterThirtyOneSecondsWithoutAStage) {
  SignedInPhone();
  if (HasFatalFailure()) return;
  ASSERT_TRUE(MatchLevel(kRaidLevel));
  ASSERT_TRUE(Pump([&] { return phone->Player("Ann") != nullptr; })) << program.text;
  EXPECT_TRUE(Logged("\"-gameLevelId\" \"41\"")) << program.text;
  EXPECT_EQ(Testing::ChildrenOf(program.pid).size(), 1u);
  ASSERT_TRUE(Pump([&] { return Logged("Dungeon Mode Started"); })) << program.text;
  const auto started = std::chrono::steady_clock::now();

  // The game server's stage reaches the phone: the gate starts after its delay.
  ASSERT_TRUE(Pump([&] { return StatusIs(0, CheckPointStatus::Started); })) << program.text;
  ASSERT_TRUE(Pump([&] { return phone->State() == GameState::GameFailed; })) << program.text;
  // Seen from here, up to the time the game server's log takes to arrive.
  EXPECT_GE(std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count(), 30.0);
  EXPECT_TRUE(Logged("CheckForDeadFail")) << program.text;
  EXPECT_FALSE(StatusIs(2, CheckPointStatus::Finished));

  // The phone hears its end without an award, and the game server ends; a failed dungeon
  // asks the master for no rewards, no lootbox and no stage.
  ASSERT_TRUE(Pump([&] { return phone->rewardEvents > 0; })) << program.text;
  EXPECT_EQ(phone->awardedExperience, 0u);
  EXPECT_EQ(phone->awardedCoins, 0u);
  ASSERT_TRUE(Pump([&] { return Logged("its spawner reports the process gone"); })) << program.text;
  EXPECT_TRUE(Logged("its process ended with code 0; telling the master")) << program.text;
  EXPECT_EQ(AppliedReports(5024), 0u);
  EXPECT_EQ(AppliedReports(5602), 0u);
  EXPECT_EQ(AppliedReports(7100), 0u);
  EXPECT_EQ(logs.Count(engine::LogSeverity::Info, "EndPveSoloGame"), 0u);
}

TEST_F(DungeonRoadTest, AloneOnAPlainLevelThePhoneHostsTheDungeonAndSendsOnlyItsEnd) {
  SignedInPhone();
  if (HasFatalFailure()) return;
  const auto coins = phone->Currency().coin;
  ASSERT_TRUE(MatchLevel(kSoloLevel));
  ASSERT_TRUE(Pump([&] { return phone->Player("Ann") != nullptr; })) << program.text;
  EXPECT_TRUE(phone->In([] { return Korvane::GameManager::instance()->isServer(); }));
  EXPECT_TRUE(Testing::ChildrenOf(program.pid).empty());
  // The test's player template is no soldier: the phone's own player becomes one, with a
  // body the checkpoint triggers see.
  phone->In([&] {
    engine::GameObject* own = phone->Player("Ann")->gameObject();
    own->AddComponent<Korvane::PlayerMotor>();
    own->AddComponent<engine::CapsuleCollider>();
    own->AddComponent<engine::Rigidbody>()->isKinematic = true;
  });

  const auto killEnemies = [&] {
    phone->In([] {
      for (Korvane::Unit* unit : std::vector(Korvane::Unit::units()))
        if (auto* enemy = dynamic_cast<Korvane::DungeonEnemy*>(unit); enemy && !enemy->IsDead())
          enemy->GetHealthComp()->SyncDie();
    });
  };
  ASSERT_TRUE(Pump([&] { return StatusIs(0, CheckPointStatus::Started); })) << program.text;
  ASSERT_TRUE(Pump([&] {
    killEnemies();
    return StatusIs(0, CheckPointStatus::Finished);
  })) << program.text;
  phone->In([&] { phone->Player("Ann")->gameObject()->transform()->SetPosition({10, 0, 0}); });
  ASSERT_TRUE(Pump([&] { return StatusIs(1, CheckPointStatus::Started); })) << program.text;
  ASSERT_TRUE(Pump([&] {
    killEnemies();
    return phone->State() == GameState::GameEnded;
  })) << program.text;

  // The solo game's end goes to the master, whose answer carries the level's rewards.
  ASSERT_TRUE(Pump([&] { return phone->rewardEvents > 0 && phone->Currency().coin != coins; })) << program.text;
  EXPECT_EQ(phone->rewardEvents, 1);
  EXPECT_GT(phone->awardedExperience, 0u);
  EXPECT_GT(phone->awardedCoins, 0u);
  // The lootbox drawn with them, or a new level, may bring coins of their own.
  EXPECT_GE(phone->Currency().coin, coins + phone->awardedCoins);
  EXPECT_EQ(logs.Count(engine::LogSeverity::Info, "EndPveSoloGame: True"), 1u);
  for (std::int16_t code : {5024, 5602, 7100, 5150}) EXPECT_EQ(AppliedReports(code), 0u) << code;
}

}  // namespace
}  // namespace Vessik::MasterServer
