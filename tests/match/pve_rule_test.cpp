// How the cooperative rule scores enemy kills, assists and self-kills, shows the kill
// notice, answers the level's figures, hands out the lootbox draws of the master (7100)
// through event code 2, and fails a match that runs out of time.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "content/items/databases.h"
#include "content/localization/localization_table.h"
#include "engine/core/time.h"
#include "engine/net/network_client.h"
#include "engine/net/network_server.h"
#include "match/game_manager.h"
#include "match/match_worlds.h"
#include "match/pve_game_rule.h"
#include "match/scripted_master.h"
#include "match/stage_units.h"
#include "playerdata/player_data.h"

namespace {

using Korvane::GameManager;
using Korvane::GameState;
using Korvane::KillInfo;
using Korvane::PveGameRule;
using match_test::MatchWorlds;

using match_test::kServer;
// Drives one server world and two client worlds through real matches, then reads the outcome from
// the server's score entries, the master's request log and what the client callbacks recorded. The
// fixture supplies content with one level and one lootbox, and Start brings a match to Playing.
// The helpers then call the game manager or the rule directly instead of playing out shots.
// GameManager::instance() is reached inside m.In, which selects the world it answers for. Results
// that cross the network are awaited by stepping the simulation.
constexpr std::uint32_t kLevelId = 77;
constexpr std::uint32_t kLootboxId = 900;

// The players of a cooperative match share team 1.
class TeamRule final : public PveGameRule {
 public:
  std::int32_t gameDuration = -1;
  // Copying as TeamRule keeps the overrides and gameDuration in the clone. A copy made as the base
  // type would drop them, and the dynamic_cast in Rule() would give null for it.
  std::unique_ptr<Korvane::GameRule> Clone() const override { return std::make_unique<TeamRule>(*this); }
  // The fixed team puts alpha and bravo on the same side, which the assist test relies on;
  // monsters are on team 2.
  std::uint8_t GetNextPlayerTeamID(engine::NetworkConnection*) override { return 1; }
  std::int32_t GetGameDuration() override { return gameDuration; }
};

// Start joins alpha as world 1 and bravo as world 2, so tests use the name to look a player up and
// the number to look at that player's client.
class PveRule : public ::testing::Test {
 protected:
  PveRule()
      : m(2, nullptr, [this](int, engine::GameObject&) {
          // Each call builds its own databases and points the static instances at them, so the two
          // vectors below gain one entry per call.
          match_test::MakeStageUnitTemplate();
          auto levels = std::make_unique<Korvane::GameLevelDatabase>();
          auto level = std::make_unique<Korvane::GameLevel>();
          level->Setup("level", kLevelId);
          level->baseStaminaUsage = 6;
          level->staminaUsagePerMinute = 3;
          level->rewards.expReward = 1000;
          level->rewards.battleExpReward = 40;
          level->rewards.expDegradationStartLevel = 10;
          level->rewards.expDegradationEndLevel = 20;
          level->rewards.currencyReward.CoinReward = 300;
          levels->items.push_back(std::move(level));
          Korvane::GameLevelDatabase::SetInstance(levels.get());
          auto lootboxes = std::make_unique<Korvane::LootboxDatabase>();
          auto lootbox = std::make_unique<Korvane::LootboxPVE>();
          lootbox->Setup("lootbox", kLootboxId);
          // Two items make 0 and 1 the valid draw indexes, and the different amounts show which
          // item a client received.
          lootbox->items.resize(2);
          lootbox->items[0].amount = 5;
          lootbox->items[1].amount = 9;
          lootboxes->items.push_back(std::move(lootbox));
          Korvane::LootboxDatabase::SetInstance(lootboxes.get());
          // SetInstance was given raw pointers, so the fixture takes ownership to keep the
          // databases alive after the callback returns. Moving a unique_ptr leaves the object at
          // its address.
          levelDatabases_.push_back(std::move(levels));
          lootboxDatabases_.push_back(std::move(lootboxes));
          GameManager::SetServerGameLevelId(kLevelId);
        }) {}

  // The master is in place before the first player joins, and the match needs both players to
  // start. A failed ASSERT in here leaves Start alone, not the test that called it.
  void Start(std::int32_t duration = -1) {
    auto rule = std::make_shared<TeamRule>();
    rule->minPlayerCountToStart = 2;
    rule->gameStartDelay = 0.2f;
    rule->gameDuration = duration;
    m.StartServer(rule);
    m.In(kServer, [&] { master.emplace(); });
    // Keeps the reports in the order the rule makes them, because the kill test compares the order
    // as well as the ids.
    PveGameRule::SetMissionProgressSink(
        [this](const std::string& user, const std::string& id) { missions.emplace_back(user, id); });
    m.Join(1, "alpha");
    m.Join(2, "bravo");
    ASSERT_TRUE(m.d.RunUntil([&] { return m.State(kServer) == GameState::Playing; }, 300));
  }
  engine::NetworkIdentity* Id(const std::string& name) { return m.Props(kServer, name)->netIdentity(); }
  // Dereferences at once, so the player must already have a score entry on the server. Tests
  // ensure that with Start or by waiting for scoreData().
  Korvane::ScoreData& Score(const std::string& name) { return *m.Props(kServer, name)->scoreData(); }
  TeamRule& Rule() { return *dynamic_cast<TeamRule*>(m.Manager(kServer)->gameRule()); }
  // A monster of team 2 on the server.
  engine::NetworkIdentity* Monster() {
    return m.In(kServer, [] {
      engine::GameObject* go = engine::Object::Instantiate(
          Korvane::SpawnablePrefabManager::GetSpawnablePrefab("StageUnit"), engine::Vector3{}, engine::Quaternion::identity);
      engine::NetworkServer::Spawn(go);
      return go->GetComponent<engine::NetworkIdentity>();
    });
  }
  // Takes info by value and returns that copy after HandleKill has worked on it. The caller can
  // inspect the flags the call changed while its own struct stays reusable.
  KillInfo Kill(engine::NetworkIdentity* victim, engine::NetworkIdentity* killer, KillInfo info = {}) {
    m.In(kServer, [&] { GameManager::instance()->HandleKill(victim, killer, true, info); });
    return info;
  }
  // The lootbox items each client's result screen learned, one list per event.
  std::vector<std::vector<std::uint32_t>> Rewards(int world) {
    return m.In(world, [] { return rewards.Get(); });
  }
  // Call it after Start, when the clients have a game manager, and before rewards are given, since
  // earlier events are not recorded. An event without items still adds an empty list, which
  // separates a player told of nothing from one not told at all.
  void ListenForRewards() {
    for (int world : {1, 2})
      m.In(world, [] {
        GameManager::instance()->onObtainLootboxPveItemReward.Subscribe(
            [](const std::vector<const Korvane::LootboxPVEItem*>& items) {
              std::vector<std::uint32_t> amounts;
              for (const auto* item : items) amounts.push_back(item->amount);
              rewards.Get().push_back(amounts);
            });
      });
  }
  void GiveStamina(const std::string& name, std::int32_t stamina) {
    m.In(kServer, [&] {
      auto rest = std::make_shared<Korvane::RestData>();
      rest->stamina = stamina;
      m.Props(kServer, name)->SetPlayerRestData(rest);
    });
  }

  // Static so that the captureless lambdas above can reach it; Get() picks the list of the world
  // it is called in.
  static inline engine::WorldLocal<std::vector<std::vector<std::uint32_t>>> rewards;
  // Both vectors are declared before m, so they exist when m's constructor receives the callback
  // that fills them, and they are destroyed after m.
  std::vector<std::unique_ptr<Korvane::GameLevelDatabase>> levelDatabases_;
  std::vector<std::unique_ptr<Korvane::LootboxDatabase>> lootboxDatabases_;
  MatchWorlds m;
  std::optional<match_test::ScriptedMaster> master;
  std::vector<std::pair<std::string, std::string>> missions;
  std::vector<std::string> notices;
};

// The bonuses add to a base of 100: a headshot gives 50 more, a melee kill 25, a grenade nothing.
// The missions list holds the plain kill first and the special one after it.
TEST_F(PveRule, AnEnemyKillScoresItsBonusesAndADeathByAnEnemyCountsOnlyForThePlayer) {
  Start();
  engine::NetworkIdentity* monster = Monster();
  struct Case {
    const char* name;
    KillInfo info;
    std::uint32_t points;
    std::vector<std::string> missions;
  };
  KillInfo headshot, melee, grenade;
  headshot.headshot = true;
  melee.meleeKill = true;
  grenade.explosionKill = true;
  const std::vector<Case> cases = {
      {"plain", {}, 100, {"KillEnemy"}},
      {"headshot", headshot, 150, {"KillEnemy", "KillEnemyByHeadshot"}},
      {"melee", melee, 125, {"KillEnemy", "KillEnemyByMelee"}},
      {"grenade", grenade, 100, {"KillEnemy", "KillEnemyByGrenade"}},
  };
  // One monster serves all four cases and the counters keep growing, so each case compares with
  // the values read just before its kill.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::uint32_t before = Score("alpha").score;
    const std::uint32_t kills = Score("alpha").killCount;
    missions.clear();
    Kill(monster, Id("alpha"), c.info);
    EXPECT_EQ(Score("alpha").score - before, c.points);
    EXPECT_EQ(Score("alpha").killCount, kills + 1);
    std::vector<std::string> ids;
    for (const auto& [user, id] : missions) {
      EXPECT_EQ(user, "alpha");
      ids.push_back(id);
    }
    EXPECT_EQ(ids, c.missions);
  }
  // The monster has no score entry to credit, so the death shows on bravo alone and alpha stays at
  // the four kills from the loop.
  Kill(Id("bravo"), monster);
  EXPECT_EQ(Score("bravo").deathCount, 1u);
  EXPECT_EQ(Score("alpha").killCount, 4u);
  EXPECT_EQ(Score("bravo").killCount, 0u);
}

TEST_F(PveRule, ASelfKillIsASuicideThatCostsThePenaltyButNeverBelowZero) {
  Start();
  Kill(nullptr, Id("alpha"));  // nothing without a victim
  engine::NetworkIdentity* monster = Monster();
  Kill(monster, Id("alpha"));  // 100 points
  KillInfo grenade;
  grenade.explosionKill = true;
  grenade.headshot = true;
  // The same identity as victim and killer makes it a suicide: the flag is set, the explosion is
  // kept and the headshot is dropped.
  const KillInfo sent = Kill(Id("alpha"), Id("alpha"), grenade);
  EXPECT_TRUE(sent.suicide);
  EXPECT_TRUE(sent.explosionKill);
  EXPECT_FALSE(sent.headshot);
  EXPECT_EQ(Score("alpha").score, 0u);  // 100 - 300, held at 0
  EXPECT_EQ(Score("alpha").deathCount, 1u);
}

TEST_F(PveRule, AnAssistCountsOnlyForATeammateOfTheKiller) {
  Start();
  engine::NetworkIdentity* monster = Monster();
  engine::NetworkIdentity* otherMonster = Monster();
  auto assist = [&](engine::NetworkIdentity* killer, engine::NetworkIdentity* assistant) {
    // The monster is the victim in all three calls, so the killer and the assistant alone decide
    // the result.
    return m.In(kServer, [&] { return GameManager::instance()->HandleAssist(monster, killer, assistant, true); });
  };
  EXPECT_TRUE(assist(Id("alpha"), Id("bravo")));
  EXPECT_EQ(Score("bravo").assistCount, 1u);
  EXPECT_EQ(Score("bravo").score, 30u);
  EXPECT_EQ(missions.back(), (std::pair<std::string, std::string>{"bravo", "AssistKillEnemy"}));
  EXPECT_FALSE(assist(otherMonster, Id("bravo")));  // another team than the killer's
  EXPECT_FALSE(assist(Id("alpha"), otherMonster));  // an assistant without a score entry
  EXPECT_EQ(Score("bravo").assistCount, 1u);
}

// Sets the match up by hand because Start insists on reaching Playing. Two players against a
// minimum of three keep it waiting.
TEST_F(PveRule, KillsOutsidePlayChangeNoCounters) {
  auto rule = std::make_shared<TeamRule>();
  rule->minPlayerCountToStart = 3;  // never starts
  m.StartServer(rule);
  m.Join(1, "alpha");
  m.Join(2, "bravo");
  // Props is tested before scoreData() because bravo may not have spawned yet, and Score below
  // dereferences both.
  ASSERT_TRUE(m.d.RunUntil([&] { return m.Props(kServer, "bravo") && m.Props(kServer, "bravo")->scoreData(); }, 300));
  Kill(Id("bravo"), Id("alpha"));
  EXPECT_EQ(Score("alpha").killCount, 0u);
  EXPECT_EQ(Score("bravo").deathCount, 0u);
}

TEST_F(PveRule, TheKillNoticeNamesAPlayerWhoDiesAndNoEnemy) {
  Start();
  engine::NetworkIdentity* monster = Monster();
  // Gives the monster time to reach client 1, where it is looked up by net id.
  m.Steps(5);
  m.In(1, [&] {
    Korvane::LocalizationTable::instance().Reset({"English"});
    Korvane::LocalizationTable::instance().SetTerm("beKilledDescription", {"{0} was killed"});
    PveGameRule::SetKillIndicator([&](const std::string& text) { notices.push_back(text); });
    auto* alpha = m.Props(1, "alpha")->netIdentity();
    auto* enemy = engine::ClientScene::FindLocalObject(monster->netId());
    // The victim comes first. The enemy's death adds no notice, so the list ends up with alpha's
    // alone, with the name filled in for {0}.
    GameManager::instance()->IndicateKill(enemy, alpha, -1, {});
    GameManager::instance()->IndicateKill(alpha, enemy, -1, {});
  });
  EXPECT_EQ(notices, (std::vector<std::string>{"alpha was killed"}));
}

TEST_F(PveRule, ATimeOutFailsTheMatch) {
  Start(1);
  // Waits for any state other than Playing and checks which one afterwards, so a wrong ending is
  // reported as itself and not as a timeout.
  ASSERT_TRUE(m.d.RunUntil([&] { return m.State(kServer) != GameState::Playing; }, 200));
  EXPECT_EQ(m.State(kServer), GameState::GameFailed);
}

TEST_F(PveRule, TheLevelsFiguresUseThePlayersLevelStaminaAndTimePlayed) {
  Start();
  GiveStamina("alpha", 4);
  m.d.Step(0);
  const Korvane::GameLevel* level = m.In(kServer, [] { return GameManager::instance()->GetGameLevel(); });
  ASSERT_NE(level, nullptr);
  m.In(kServer, [&] {
    auto& entry = Score("alpha");
    // Taken in the same call as the rule's answer, with no step in between, so both measure the
    // same time played.
    const float played = engine::Time::realtimeSinceStartup() - Rule().gameStartTime();
    EXPECT_EQ(Rule().GetStaminaUsage(entry), level->GetStaminaUsage(7, played));
    EXPECT_EQ(Rule().GetPlayerBattleExperienceGain(entry, {}), 40u);
    // The 6 is passed through unchanged; the rule adds the player's level, 7, and the stamina of 4
    // set above.
    EXPECT_EQ(Rule().GetPlayerExperienceGain(6, entry, {}), level->GetPlayerExperienceGain(7, 6, 4));
    Korvane::CurrencyReward reward, expected;
    EXPECT_TRUE(Rule().GetPlayerCurrencyGain(6, entry, {}, reward));
    level->GetPlayerCurrencyGain(7, 6, 4, expected);
    EXPECT_EQ(reward.CoinReward, expected.CoinReward);
    // Without this, two zero rewards would satisfy the comparison above.
    EXPECT_GT(reward.CoinReward, 0u);
  });
}

TEST_F(PveRule, EligiblePlayersGetTheMastersDrawsAndTheOthersAnEmptyList) {
  Start();
  ListenForRewards();
  GiveStamina("alpha", 50);
  GiveStamina("bravo", 0);
  // Item 1 holds amount 9. Index 2 is one past the end of the two items, and no lootbox has id 5.
  master->pveDraws = std::vector<Korvane::LootboxDraw>{{kLootboxId, 1}, {kLootboxId, 2}, {5, 0}};
  m.In(kServer, [&] { Rule().GivePlayerLootboxRewards(true, true); });
  ASSERT_TRUE(m.d.RunUntil([&] { return !Rewards(1).empty() && !Rewards(2).empty(); }, 100));
  // Only alpha has the stamina: one request, for alpha on the level.
  const auto requests = master->Of(Korvane::MasterOperationCodes::GivePveReward);
  ASSERT_EQ(requests.size(), 1u);
  engine::NetworkReader body(requests[0].body);
  // The reads must follow the order of the body: the packed level id, then the user name.
  EXPECT_EQ(body.ReadPackedUInt32(), kLevelId);
  EXPECT_EQ(body.ReadString(), "alpha");
  // The index equal to the lootbox's count and an unknown lootbox add nothing; the phone that
  // got them logs each.
  EXPECT_EQ(Rewards(1), (std::vector<std::vector<std::uint32_t>>{{9}}));
  EXPECT_EQ(Rewards(2), (std::vector<std::vector<std::uint32_t>>{{}}));
  int unknown = 0;
  // Each matching line adds one, so the two bad draws give 2.
  for (const auto& line : m.d.logs()) unknown += line.text.find("is not in the content") != std::string::npos;
  EXPECT_EQ(unknown, 2);
}

// No draws are scripted here, so both requests fail, yet each client still gets an event with an
// empty list.
TEST_F(PveRule, AFailedDrawAndAWithheldAwardStillTellThePlayers) {
  Start();
  ListenForRewards();
  GiveStamina("alpha", 50);
  GiveStamina("bravo", 50);
  m.In(kServer, [&] { Rule().GivePlayerLootboxRewards(true, false); });  // the master fails
  ASSERT_TRUE(m.d.RunUntil([&] { return !Rewards(1).empty() && !Rewards(2).empty(); }, 100));
  EXPECT_EQ(master->Of(Korvane::MasterOperationCodes::GivePveReward).size(), 2u);
  m.In(kServer, [&] { Rule().GivePlayerLootboxRewards(false, false); });  // no award: nobody asked
  // The lists still hold the first round's event, so the second has arrived when the size is 2.
  ASSERT_TRUE(m.d.RunUntil([&] { return Rewards(1).size() == 2 && Rewards(2).size() == 2; }, 100));
  EXPECT_EQ(master->Of(Korvane::MasterOperationCodes::GivePveReward).size(), 2u);
  const std::vector<std::vector<std::uint32_t>> twoEmpty = {{}, {}};
  EXPECT_EQ(Rewards(1), twoEmpty);
  EXPECT_EQ(Rewards(2), twoEmpty);
}

}  // namespace
