// The hub's visitor fill on a hub server and phones in process, under the driver's clock:
// six visitors appear; joining phones send the oldest away in the frame they arrive; phones
// walk each visitor toward the destination the server gave it; a borrowed name leaves for a
// human of exactly that name; a late answer of the master never takes the count above the
// desired one; a failing master gives invented visitors and visitors without clan.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/debug.h"
#include "engine/net/network_identity.h"
#include "hub_worlds.h"
#include "masterserver/net/incomming_message.h"
#include "match/scripted_master.h"
#include "playerdata/clan_data.h"
#include "playerdata/player_data.h"

namespace Korvane {
namespace safe_zone_rule_test {

using hub_test::HubWorlds;
using match_test::kServer;
constexpr double kFrame = 0.05;
// Six visitors, each at most 20 s after the last, with room to spare.
constexpr int kSixVisitorsFrames = 6 * 25 * 20;

TEST(SafeZoneRule, SixVisitorsComeAndJoiningPhonesSendTheOldestAwayInTheFrameTheyArrive) {
  HubWorlds hub(2);
  auto rule = hub_test::HubRule();
  // Visitors leave after 30 s at the soonest: six come within that.
  rule->spawningBotCooldown = {5, 5};
  hub.Start(rule);
  EXPECT_EQ(hub.Rule().desiredPlayerCount, 6) << "the shipped asset";
  // Visitors never take the room above six, frame by frame.
  bool overFull = false;
  const auto step = [&] {
    hub.m.d.Step(kFrame);
    overFull = overFull || hub.Humans() + hub.Bots() > 6;
  };
  for (int i = 0; i < kSixVisitorsFrames && hub.Bots() < 6; ++i) step();
  ASSERT_EQ(hub.Bots(), 6) << "an empty hub fills with six visitors";
  for (int i = 0; i < 200; ++i) step();
  EXPECT_EQ(hub.Bots(), 6);
  for (const auto& bot : hub.Rule().bots()) {
    EXPECT_TRUE(bot->isFake());
    EXPECT_TRUE(bot->isFakeData()) << "no master: invented profiles";
    EXPECT_EQ(bot->teamID(), 1);
  }
  std::vector<std::uint32_t> order;
  for (const auto& bot : hub.Rule().bots()) order.push_back(bot->netId());

  hub.m.Join(1, "alpha");
  hub.m.Join(2, "bravo");
  int seenHumans = 0;
  for (int i = 0; i < 400 && seenHumans < 2; ++i) {
    step();
    const int humans = hub.Humans();
    if (humans == seenHumans) continue;
    seenHumans = humans;
    // The frame a phone arrives, as many of the oldest visitors go.
    ASSERT_EQ(hub.Bots(), 6 - humans);
    for (int k = 0; k < hub.Bots(); ++k) EXPECT_EQ(hub.Rule().bots()[k]->netId(), order[humans + k]) << k;
  }
  ASSERT_EQ(seenHumans, 2);
  for (int i = 0; i < 100; ++i) step();
  EXPECT_FALSE(overFull);
  EXPECT_EQ(hub.Bots(), 4);
  // Humans stand on team 1 too, and the phones see the four visitors.
  EXPECT_EQ(hub.m.Props(kServer, "alpha")->teamID(), 1);
  EXPECT_EQ(hub.Visitors(1).size(), 4u);

  // Each visitor on phone 1 heads for what the server last gave it.
  const auto inStep = [&] {
    const auto onServer = hub.Visitors(kServer);
    const auto onPhone = hub.Visitors(1);
    if (onServer.size() != 4 || onPhone.size() != 4) return false;
    int moving = 0;
    for (auto* server : onServer) {
      auto* phone = hub.m.In(1, [&]() -> SafeZoneBotCommander* {
        for (auto* c : onPhone)
          if (c->netId() == server->netId()) return c;
        return nullptr;
      });
      if (!phone) return false;
      const engine::Vector3 target = hub.m.In(kServer, [&] { return server->agent()->destination(); });
      const engine::Vector3 there = hub.m.In(1, [&] { return phone->agent()->destination(); });
      if ((target - there).magnitude() > 0.05f) return false;
      if (hub.m.In(kServer, [&] { return server->agent()->hasPath() || server->agent()->pathPending(); })) ++moving;
    }
    return moving > 0;
  };
  EXPECT_TRUE(hub.m.d.RunUntil(inStep, 4000, kFrame)) << "the phone walks the server's destinations";
}

TEST(SafeZoneRule, ABorrowedNameLeavesForAHumanOfExactlyThatName) {
  HubWorlds hub(2);
  std::shared_ptr<match_test::ScriptedMaster> master;
  hub.m.In(kServer, [&] { master = std::make_shared<match_test::ScriptedMaster>(); });
  PlayerData alice;
  alice.Username = "Alice";
  alice.CharacterType = CharacterType::Female;
  alice.LevelingData->level = 12;
  alice.InventoryData->items = {{42, 1}};  // a helmet
  master->randomPlayer = alice;
  hub.Start();
  // The first visitor borrows the name; later ones find it worn and are invented.
  ASSERT_TRUE(hub.m.d.RunUntil([&] { return hub.Bots() == 2; }, kSixVisitorsFrames, kFrame));
  int borrowed = 0;
  for (const auto& bot : hub.Rule().bots()) {
    if (bot->playerName() != "Alice") {
      EXPECT_TRUE(bot->isFakeData());
      continue;
    }
    ++borrowed;
    EXPECT_FALSE(bot->isFakeData());
    EXPECT_EQ(bot->level(), 12u);
    EXPECT_EQ(bot->characterType(), 2);
  }
  ASSERT_EQ(borrowed, 1) << "the name is borrowed once";
  EXPECT_FALSE(master->Of(MasterOperationCodes::GetPlayerClanData).empty()) << "the owner's clan was asked";

  hub.m.Join(1, "alice");
  ASSERT_TRUE(hub.m.d.RunUntil([&] { return hub.m.Props(kServer, "alice") != nullptr; }, 400, kFrame));
  hub.m.Steps(20, kFrame);
  EXPECT_NE(hub.m.Props(kServer, "Alice"), nullptr) << "a name differing in case does not count";

  hub.m.Join(2, "Alice");
  ASSERT_TRUE(hub.m.d.RunUntil(
      [&] {
        int alices = 0;
        for (auto* props : hub.m.In(kServer, [] { return PlayerProperties::playerPropertiesList(); }))
          if (props->playerName() == "Alice") ++alices;
        return alices == 1 && !hub.m.Props(kServer, "Alice")->isFake();
      },
      400, kFrame))
      << "the visitor named Alice left when the human Alice came";
}

// The master's side that holds the random-account answers until the test lets them go.
class HeldMaster {
 public:
  HeldMaster() {
    pump_ = engine::GameObject::Create("Master wire")->AddComponent<match_test::WirePump>();
    pump_->wire = Vessik::Networking::LoopbackPeer::CreatePair();
    pump_->wire.second->MessageReceived().Subscribe([this](const Vessik::Networking::IncommingMessagePtr& message) {
      if (message->OpCode() == MasterOperationCodes::GetRandomPlayerData) held.push_back(message);
      else message->Respond(Vessik::Networking::ResponseStatus::Success);
    });
    MatchMasterOperations::SetConnection(pump_->wire.first);
  }
  std::vector<Vessik::Networking::IncommingMessagePtr> held;

 private:
  match_test::WirePump* pump_ = nullptr;
};

TEST(SafeZoneRule, AVisitorAnswerAfterTheRoomFilledWithHumansIsDropped) {
  HubWorlds hub(2);
  std::unique_ptr<HeldMaster> master;
  hub.m.In(kServer, [&] { master = std::make_unique<HeldMaster>(); });
  auto rule = hub_test::HubRule();
  rule->desiredPlayerCount = 2;  // two phones fill the room
  hub.Start(rule);
  ASSERT_TRUE(hub.m.d.RunUntil([&] { return !master->held.empty(); }, 1000, kFrame));
  EXPECT_TRUE(hub.Rule().isSpawningBot());
  hub.m.Join(1, "alpha");
  hub.m.Join(2, "bravo");
  ASSERT_TRUE(hub.m.d.RunUntil([&] { return hub.Humans() == 2; }, 400, kFrame));
  PlayerData late;
  late.Username = "Late";
  hub.m.In(kServer, [&] { master->held.front()->Respond(late.Serialize(), Vessik::Networking::ResponseStatus::Success); });
  hub.m.Steps(40, kFrame);
  EXPECT_EQ(hub.Bots(), 0);
  EXPECT_FALSE(hub.Rule().isSpawningBot());
  EXPECT_EQ(hub.m.Props(kServer, "Late"), nullptr);
  EXPECT_EQ(master->held.size(), 1u) << "a full room asks for nobody";
}

struct MasterAnswerCase {
  const char* what;
  std::optional<std::vector<std::uint8_t>> randomAccount;  // none: a failed answer
  std::optional<std::vector<std::uint8_t>> clan;
  bool invented;
};

class SafeZoneRuleMasterAnswers : public ::testing::TestWithParam<MasterAnswerCase> {};

TEST_P(SafeZoneRuleMasterAnswers, GiveAnInventedVisitorOrOneWithoutClan) {
  const MasterAnswerCase& c = GetParam();
  HubWorlds hub(0);
  std::shared_ptr<match_test::ScriptedMaster> master;
  hub.m.In(kServer, [&] { master = std::make_shared<match_test::ScriptedMaster>(); });
  master->answers[MasterOperationCodes::GetRandomPlayerData] = c.randomAccount;
  master->answers[MasterOperationCodes::GetPlayerClanData] = c.clan;
  hub.Start();
  ASSERT_TRUE(hub.m.d.RunUntil([&] { return hub.Bots() == 1; }, 1000, kFrame)) << c.what;
  const PlayerProperties* visitor = hub.Rule().bots().front().Get();
  EXPECT_EQ(visitor->isFakeData(), c.invented) << c.what;
  if (!c.invented) {
    EXPECT_EQ(visitor->playerName(), "Borrowed") << c.what;
  }
  EXPECT_EQ(visitor->playerClanData(), nullptr) << c.what;
}

std::vector<std::uint8_t> BorrowedAccount() {
  PlayerData data;
  data.Username = "Borrowed";
  return data.Serialize();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SafeZoneRuleMasterAnswers,
    ::testing::Values(MasterAnswerCase{"a failed account request", std::nullopt, std::nullopt, true},
                      MasterAnswerCase{"an account that does not read", std::vector<std::uint8_t>{1, 2, 3}, std::nullopt, true},
                      MasterAnswerCase{"a failed clan request", BorrowedAccount(), std::nullopt, false},
                      MasterAnswerCase{"a clan record that does not read", BorrowedAccount(),
                                       std::vector<std::uint8_t>{9}, false}));

TEST(SafeZoneRule, TheDensityOfTheHourScalesThePauseAfterAVisitor) {
  engine::testing::Driver driver;
  SafeZoneRule rule;
  rule.spawningBotCooldown = {10, 10};
  for (auto [density, pause] : std::vector<std::pair<float, float>>{{1, 10}, {2, 5}, {0.05f, 200}, {0, 200}, {-3, 200}}) {
    rule.botDensityOverTime = engine::AnimationCurve({engine::CurveKey{0, density, 0, 0}});
    EXPECT_FLOAT_EQ(rule.CooldownAfterSpawn(12), pause) << density;
  }
}

TEST(SafeZoneRule, AnswersTheMatchAsAnEndlessScorelessOneTeamRoom) {
  engine::testing::Driver driver;
  auto rule = hub_test::HubRule();
  ASSERT_TRUE(rule);
  EXPECT_TRUE(rule->CanStartGame());
  EXPECT_FALSE(rule->IsGameEnded());
  EXPECT_EQ(rule->GetNextPlayerTeamID(nullptr), 1);
  std::string title = "x", content = "y";
  EXPECT_FALSE(rule->GetWaitingToStartMessage(title, content));
  for (int i = 0; i < 50; ++i) {
    const auto level = rule->GetRandomLevel();
    EXPECT_GE(level, 1u);
    EXPECT_LE(level, 4u);
  }
  rule->nameList.clear();
  EXPECT_EQ(rule->GetRandomName(), "Unknown");
  EXPECT_EQ(rule->GetRandomInventoryData(), nullptr) << "no preset list";
  std::string error;
  EXPECT_FALSE(LoadGameRuleAsset(R"({"type": "Korvane.SafeZoneRule", "fields": {"desiredPlayerCount": 500}})", "x", &error));
  EXPECT_FALSE(LoadGameRuleAsset(R"({"type": "Korvane.SafeZoneRule", "fields": {"botDensityOverTime": [{"time": 3}]}})",
                                 "x", &error));
}

}  // namespace safe_zone_rule_test
}  // namespace Korvane
