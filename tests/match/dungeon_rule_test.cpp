// The dungeon rule over the in-process transport: the start at once on team 1 at the current
// checkpoint, the dead times of players and of the group, the end checkpoint's success with
// the master's requests for players who did not fail (7100, 5024, 5602), the respawn
// answers and fees, the stamina of a player who leaves, a solo game that sends only 5513,
// and the rule as the content names it.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "content/items/databases.h"
#include "engine/core/time.h"
#include "engine/net/network_server.h"
#include "match/check_point_document.h"
#include "match/check_point_manager.h"
#include "match/dungeon_check_points.h"
#include "match/dungeon_operations.h"
#include "match/dungeon_rule.h"
#include "match/dungeon_support.h"
#include "match/game_manager.h"
#include "match/game_rule_asset.h"
#include "match/match_worlds.h"
#include "match/scripted_master.h"
#include "match/scripted_room.h"
#include "match/stage_units.h"
#include "playerdata/player_data.h"

namespace {

using Korvane::CheckPointManager;
using Korvane::CheckPointStatus;
using Korvane::DungeonRule;
using Korvane::GameManager;
using Korvane::GameState;
using match_test::MatchWorlds;
namespace Codes = Korvane::DungeonOperationCodes;
namespace Op = Korvane::MasterOperationCodes;

using match_test::kServer;
// The level in the database and the id given to GameManager share this value, so the rule runs
// with the level set up below.
constexpr std::uint32_t kLevelId = 310;
constexpr std::int64_t kStageId = 44;
constexpr std::uint32_t kLootboxId = 901;
constexpr std::uint32_t kCryptSceneId = 2;

// One checkpoint that ends the dungeon once its one enemy is dead.
constexpr const char* kCrypt = R"({
  "spawners": [{"id": "ghoul", "type": "MatchTest.StageUnitSpawner"}],
  "processes": [{"id": "guard", "units": [{"spawner": "ghoul", "position": {"x": 5, "y": 0, "z": 5}}]}],
  "checkPoints": [{"name": "Crypt", "type": "Korvane.DungeonCheckPoint", "position": {"x": 0, "y": 1, "z": 0},
                   "size": {"x": 40, "y": 6, "z": 40}, "startProcess": "guard",
                   "spawnPoints": [{"x": 3, "y": 0, "z": -4}]}],
  "endGameCheckPoints": ["Crypt"]
})";

// Fixture that runs a dungeon rule on a server world, with clients joined in process and a
// scripted master and room beside it. Start has to come first in each test, as it creates the
// master and the room; the players join after it. Requests to the master are then read back byte
// by byte, in the order they were written.
class Dungeon : public ::testing::Test {
 protected:
  // World 0 is the server and the clients count from 1. The default of two lets one player die
  // while the other keeps the group alive.
  explicit Dungeon(int clients = 2)
      : m(clients, nullptr, [this](int, engine::GameObject&) {
          match_test::MakeStageUnitTemplate();
          match_test::MakeDungeonSoldier("Player");
          match_test::MakeDungeonSoldier("FemalePlayer");
          auto levels = std::make_unique<Korvane::GameLevelDatabase>();
          auto level = std::make_unique<Korvane::GameLevel>();
          level->Setup("crypt", kLevelId);
          level->duration = 900;
          level->baseStaminaUsage = 6;
          level->staminaUsagePerMinute = 3;
          level->stageToComplete.id = kStageId;
          level->missionToProgress = {"ClearCrypt"};
          // The first amount is diamonds and the second coins; the respawn tests expect 15 and 2
          // back in that order.
          level->paidRespawnFee = {15, 2, 0, 0, 0, 0, 0};
          // The raw pointer is taken before the move on the next line empties the unique_ptr. It
          // stays valid because the move passes on ownership and leaves the level where it is.
          levels_.push_back(level.get());
          levels->items.push_back(std::move(level));
          // The instance is registered by raw pointer; ownership goes to databases_ further down,
          // which keeps the object at the same address.
          Korvane::GameLevelDatabase::SetInstance(levels.get());
          auto lootboxes = std::make_unique<Korvane::LootboxDatabase>();
          auto lootbox = std::make_unique<Korvane::LootboxPVE>();
          lootbox->Setup("chest", kLootboxId);
          // Two items, at index 0 and 1. A draw of index 1 gives the amount 7, and index 2 is
          // already past the end.
          lootbox->items.resize(2);
          lootbox->items[1].amount = 7;
          lootboxes->items.push_back(std::move(lootbox));
          Korvane::LootboxDatabase::SetInstance(lootboxes.get());
          databases_.push_back(std::move(levels));
          lootboxDatabases_.push_back(std::move(lootboxes));
          GameManager::SetServerGameLevelId(kLevelId);
          std::string error;
          auto doc = Korvane::CheckPointDocument::Load(kCrypt, "crypt", error);
          // A fatal assertion returns only from this lambda: if the document does not load, the
          // test is marked as failed and nothing is instantiated, but the fixture's construction
          // goes on.
          ASSERT_TRUE(doc) << error;
          doc->Instantiate(kCryptSceneId);
        }) {}

  // These settings are static and the services and sink capture the fixture or a test's locals, so
  // they are cleared while the fixture still exists; the next test would otherwise inherit them.
  void TearDown() override {
    m.In(kServer, [] {
      GameManager::SetIsSpawnedProcess(false);
      GameManager::SetServerGameLevelId(0);
      DungeonRule::SetServices({});
      Korvane::PveGameRule::SetMissionProgressSink({});
    });
  }

  // Starts the server; the match plays at once, whoever is there.
  void Start(DungeonRule::Services services = {}) {
    auto rule = std::make_shared<DungeonRule>();
    rule->gameStartDelay = 0.1f;
    // With termination and restarts off, the server stays in its final state, so a test can still
    // look at the state, the players and the requests.
    rule->terminateOnGameEnded = false;
    rule->restartOnGameEnded = false;
    rule->restartOnGameFailed = false;
    m.StartServer(rule);
    m.In(kServer, [&] {
      master.emplace();
      room.emplace();
      GameManager::SetIsSpawnedProcess(true);
      DungeonRule::SetServices(std::move(services));
      // Missions are recorded in the order they are reported, which the end checkpoint's test
      // compares as well.
      Korvane::PveGameRule::SetMissionProgressSink(
          [this](const std::string& user, const std::string& id) { missions.emplace_back(user, id); });
    });
    // The wait ends before anyone has joined, so in these tests players enter a match that is
    // already playing.
    ASSERT_TRUE(m.d.RunUntil([&] { return m.State(kServer) == GameState::Playing; }, 60));
  }
  void JoinBoth() {
    // The room must hold a player's record before that player joins, so both are entered first.
    for (const char* name : {"alpha", "bravo"}) m.In(kServer, [&] { room->records[name] = Korvane::PlayerData(); });
    m.Join(1, "alpha");
    m.Join(2, "bravo");
    // The properties can exist before their score data does. Tests dereference the score data
    // right after joining, so the wait covers both.
    ASSERT_TRUE(m.d.RunUntil([&] { return m.Props(kServer, "alpha") && m.Props(kServer, "bravo") &&
                                          m.Props(kServer, "alpha")->hasScoreData() &&
                                          m.Props(kServer, "bravo")->hasScoreData(); },
                             200));
    for (const char* name : {"alpha", "bravo"}) GiveStamina(name, 50);
  }
  void GiveStamina(const std::string& name, std::int32_t stamina) {
    m.In(kServer, [&] {
      auto rest = std::make_shared<Korvane::RestData>();
      rest->stamina = stamina;
      m.Props(kServer, name)->SetPlayerRestData(rest);
    });
  }
  // Dereferences the cast directly, so it is valid only once Start has put a DungeonRule on the
  // server.
  DungeonRule& Rule() { return *dynamic_cast<DungeonRule*>(m.Manager(kServer)->gameRule()); }
  Korvane::Health* HealthOf(const std::string& name) {
    return m.Props(kServer, name)->gameObject()->GetComponent<Korvane::Health>();
  }
  void Kill(const std::string& name) {
    m.In(kServer, [&] { HealthOf(name)->SyncDie(); });
  }
  // Real time, unlike the checkpoint tests' clock: the dead times of players and group run on it,
  // and a test below moves it without running a frame.
  float Now() {
    return m.In(kServer, [] { return engine::Time::realtimeSinceStartup(); });
  }
  // Runs frames of `dt` until `seconds` of real time have passed.
  void Wait(double seconds, double dt = 0.25) { m.Steps(static_cast<int>(seconds / dt + 0.5), dt); }
  void KillTheGuard() {
    // The guard spawns some time after the checkpoint starts. Killing before it exists would do
    // nothing and the dungeon would never end.
    ASSERT_TRUE(m.d.RunUntil([&] { return !Guards().empty(); }, 200));
    m.In(kServer, [&] {
      for (auto* guard : Guards()) guard->GetHealthComp()->SyncDie();
    });
  }
  std::vector<match_test::StageUnit*> Guards() { return m.In(kServer, match_test::LivingStageUnits); }
  // Collects the player names from the requests with one code. As a set it hides repeated
  // requests, so a test that cares about the number has to check the size separately.
  std::set<std::string> NamesOf(std::int16_t opCode) {
    std::set<std::string> names;
    for (const auto& request : master->Of(opCode)) {
      engine::NetworkReader r(request.body);
      // This request puts a number before the name; it has to be read first, or the string would
      // be read from the wrong position.
      if (opCode == Op::GivePveReward) r.ReadPackedUInt32();
      names.insert(r.ReadString());
    }
    return names;
  }

  // Declared before m on purpose: m's setup callback fills these containers. Members are built in
  // order of declaration and destroyed in reverse, so the databases exist before the worlds and
  // outlive them.
  std::vector<std::unique_ptr<Korvane::GameLevelDatabase>> databases_;
  std::vector<std::unique_ptr<Korvane::LootboxDatabase>> lootboxDatabases_;
  // Pointers into the levels owned by databases_, one for each run of the setup callback. The
  // respawn test changes the first in place, and the server's rule sees the change.
  std::vector<Korvane::GameLevel*> levels_;
  MatchWorlds m;
  // Empty until Start fills it, as is the room; neither may be used before that.
  std::optional<match_test::ScriptedMaster> master;
  std::optional<match_test::ScriptedRoom> room;
  std::vector<std::pair<std::string, std::string>> missions;
};

TEST_F(Dungeon, StartsAtOnceOnTeamOneAtTheRunningCheckpoint) {
  Start();  // nobody has joined yet: a dungeon needs no minimum
  m.Join(1, "alpha");
  ASSERT_TRUE(m.d.RunUntil([&] { return m.Props(1, "alpha") != nullptr; }, 200));
  Korvane::PlayerProperties* alpha = m.Props(kServer, "alpha");
  EXPECT_EQ(alpha->teamID(), 1);
  const engine::Vector3 at = alpha->transform()->position();
  // The checkpoint's centre is at x 0, z 0, so 3 and -4 show that its listed spawn point was used
  // and not its middle.
  EXPECT_FLOAT_EQ(at.x, 3);
  EXPECT_FLOAT_EQ(at.z, -4);
  EXPECT_EQ(Rule().GetGameDuration(), 900);
  // Both strings start out filled, so finding them empty proves that the call cleared them and did
  // not merely leave them alone.
  std::string title = "x", content = "y";
  EXPECT_FALSE(Rule().GetWaitingToStartMessage(title, content));
  EXPECT_TRUE(title.empty() && content.empty());
  EXPECT_NE(dynamic_cast<Korvane::DungeonCheckPoint*>(Rule().currentCheckPoint()), nullptr);
}

TEST_F(Dungeon, APlayerDeadThirtySecondsHasFailedAndTheGroupFailsOneSecondAfterTheLastDeath) {
  Start();
  JoinBoth();
  Kill("alpha");
  // Half a second past the 30 a dead player has. Alpha has failed by then, yet the match goes on
  // because bravo lives.
  Wait(30.5);
  EXPECT_TRUE(m.In(kServer, [&] { return Rule().IsPlayerFailed(*m.Props(kServer, "alpha")->scoreData()); }));
  EXPECT_FALSE(m.In(kServer, [&] { return Rule().IsPlayerFailed(*m.Props(kServer, "bravo")->scoreData()); }));
  EXPECT_EQ(m.State(kServer), GameState::Playing);

  Kill("bravo");
  const float lastDeath = Now();
  // Bravo has now been dead longer than 30 seconds, but the group gets 31 from the last death, so
  // the match must still be playing at 30.75.
  Wait(30.75);
  EXPECT_EQ(m.State(kServer), GameState::Playing);
  ASSERT_TRUE(m.d.RunUntil([&] { return m.State(kServer) == GameState::GameFailed; }, 20, 0.25));
  const float failedAfter = Now() - lastDeath;
  EXPECT_GT(failedAfter, 31);
  // Frames last 0.25 seconds here, so the upper limit allows three frames after the 31 seconds are
  // over.
  EXPECT_LE(failedAfter, 31.75);
  // Leaves time for a request to reach the master, so that the empty lists below mean nothing was
  // sent.
  m.Steps(5);
  // A failed dungeon completes no stage and asks for no lootbox or end rewards.
  EXPECT_TRUE(master->Of(Codes::CompleteStage).empty());
  EXPECT_TRUE(master->Of(Op::GivePveReward).empty());
  EXPECT_TRUE(master->Of(Op::GivePlayersGameEndRewards).empty());
  EXPECT_TRUE(missions.empty());
  EXPECT_EQ(m.In(kServer, [&] { return Rule().GetGameResult(nullptr); }), Korvane::GameResult::Lose);
}

TEST_F(Dungeon, ARespawnBeforeTheGroupsTimeRunsOutKeepsTheDungeonGoing) {
  Start();
  JoinBoth();
  Kill("alpha");
  Kill("bravo");
  // The two waits add up to 40 seconds, more than the group's 31, so the match survives only if
  // the respawn stops the time that began with the deaths.
  Wait(20);
  m.In(kServer, [&] { Korvane::Health::SyncRespawnAll(); });
  Wait(20);
  EXPECT_EQ(m.State(kServer), GameState::Playing);
}

TEST_F(Dungeon, WithNobodyInTheRegistryTheDungeonFailsAfterThirtyOneSeconds) {
  Start();
  // With no death to count from, the time runs from the start of play; an empty group is treated
  // like one whose members are all dead.
  const float start = Now();
  ASSERT_TRUE(m.d.RunUntil([&] { return m.State(kServer) == GameState::GameFailed; }, 200, 0.25));
  EXPECT_GT(Now() - start, 31);
  EXPECT_LE(Now() - start, 31.75);
}

TEST_F(Dungeon, TheEndCheckpointEndsTheDungeonAndTheMasterHearsOfThePlayersWhoDidNotFail) {
  int submissions = 0;
  DungeonRule::Services services;
  services.submitMissionProgression = [&submissions] { ++submissions; };
  Start(std::move(services));
  JoinBoth();
  // Has to be in place before the guard dies, because the master is asked for the lootbox as soon
  // as the dungeon ends.
  master->pveDraws = std::vector<Korvane::LootboxDraw>{{kLootboxId, 1}};
  Kill("alpha");  // stays dead: fails
  Wait(21);
  Kill("bravo");  // dead, but not long enough to fail
  // By now alpha has been dead for 31 seconds and has failed. Bravo has been dead for 10, which is
  // short of both the player's 30 and the group's 31.
  Wait(10);
  KillTheGuard();
  ASSERT_TRUE(m.d.RunUntil([&] { return m.State(kServer) == GameState::GameEnded; }, 20));
  m.Steps(5);

  // bravo is brought back; alpha, who failed, is not.
  EXPECT_GT(HealthOf("bravo")->health(), 0u);
  EXPECT_EQ(HealthOf("alpha")->health(), 0u);
  const std::set<std::string> bravo = {"bravo"};
  EXPECT_EQ(NamesOf(Op::GivePveReward), bravo);
  EXPECT_EQ(NamesOf(Codes::CompleteStage), bravo);
  // The set of names would not show a second request for the same player, so the number is checked
  // too.
  ASSERT_EQ(master->Of(Codes::CompleteStage).size(), 1u);
  // Kept in a local so that the body lives as long as the reader that walks through it.
  const auto completed = master->Of(Codes::CompleteStage);
  engine::NetworkReader stage(completed[0].body);
  stage.ReadString();
  EXPECT_EQ(stage.ReadPackedUInt32(), static_cast<std::uint32_t>(kStageId));
  // Nothing may follow the stage id: the body is the player's name and that one number.
  EXPECT_EQ(stage.Remaining(), 0);
  const auto rewards = master->Of(Op::GivePlayersGameEndRewards);
  ASSERT_EQ(rewards.size(), 1u);
  engine::NetworkReader list(rewards[0].body);
  // This body is a list: the number of players comes first, then their names. Alpha, who failed,
  // is not counted.
  EXPECT_EQ(list.ReadPackedUInt32(), 1u);
  EXPECT_EQ(list.ReadString(), "bravo");
  // The general mission comes before the level's own, and the comparison depends on that order.
  const std::vector<std::pair<std::string, std::string>> expected = {{"bravo", "FinishDungeon"},
                                                                     {"bravo", "ClearCrypt"}};
  EXPECT_EQ(missions, expected);
  // Two missions were reported, but they are submitted together in a single call.
  EXPECT_EQ(submissions, 1);
  EXPECT_EQ(m.In(kServer, [&] { return Rule().GetGameResult(nullptr); }), Korvane::GameResult::Win);
  EXPECT_TRUE(master->Of(Codes::EndPveSoloGame).empty());
}

TEST_F(Dungeon, FinishingInTheFrameTheGroupRunsOutIsASuccess) {
  Start();
  m.Join(1, "alpha");
  ASSERT_TRUE(m.d.RunUntil([&] { return m.Props(kServer, "alpha") != nullptr; }, 200));
  Kill("alpha");
  // The server has to notice the death before the clock jumps, so that the group's time starts
  // running from here.
  m.Steps(2);
  // Moves the clock past the group's 31 seconds without running a frame. The guard dies before the
  // next one, so a single step finds both the failure and the success due, and the success must
  // win.
  m.In(kServer, [&] { m.d.AdvanceRealTime(40); });
  m.In(kServer, [&] {
    for (auto* guard : Guards()) guard->GetHealthComp()->SyncDie();
  });
  m.d.Step();
  EXPECT_EQ(m.State(kServer), GameState::GameEnded);
}

TEST_F(Dungeon, FreeRespawnsComeFirstThenPaidOnesWhereTheLevelAllowsThem) {
  Start();
  JoinBoth();
  // With 0 or 2 deaths the respawn is free. At 3 deaths the free ones are used up, and the level
  // decides between a paid respawn and none.
  struct Case {
    std::uint32_t deaths;
    bool levelAllowsPaid;
    bool allowed;
    bool paid;
  } cases[] = {{0, true, true, false}, {2, true, true, false}, {3, true, true, true}, {3, false, false, false}};
  for (const Case& c : cases) {
    m.In(kServer, [&] {
      levels_[0]->allowPaidRespawn = c.levelAllowsPaid;
      Korvane::PlayerProperties* alpha = m.Props(kServer, "alpha");
      alpha->scoreData()->deathCount = c.deaths;
      // Both outputs start with wrong values, the opposite flag and a fee of ones, so each case
      // shows that the call writes them, even when it refuses.
      bool paid = !c.paid;
      Korvane::CurrencyAmount fee{1, 1, 1, 1, 1, 1, 1};
      EXPECT_EQ(Rule().IsAllowedToRespawn(alpha, paid, fee), c.allowed) << c.deaths;
      EXPECT_EQ(paid, c.paid) << c.deaths;
      EXPECT_EQ(fee.diamondAmount, c.paid ? 15 : 0) << c.deaths;
      EXPECT_EQ(fee.coinAmount, c.paid ? 2 : 0) << c.deaths;
    });
  }
}

TEST_F(Dungeon, APaidRespawnIsChargedWhilePlayingAndGrantedFreeOutsideIt) {
  Start();
  JoinBoth();
  std::vector<bool> answers;
  auto answer = [&answers](bool ok) { answers.push_back(ok); };
  m.In(kServer, [&] {
    // An empty body is still an answer and means the fee was accepted; nullopt further down stands
    // for a refusal.
    master->answers[Codes::ChargeForFee] = std::vector<std::uint8_t>{};
    Rule().ServerRequestPaidRespawn(m.Props(kServer, "alpha"), answer);
  });
  // The callback runs only once the master has replied, which takes some frames.
  ASSERT_TRUE(m.d.RunUntil([&] { return answers.size() == 1; }, 20));
  EXPECT_TRUE(answers[0]);
  ASSERT_EQ(master->Of(Codes::ChargeForFee).size(), 1u);
  const auto charged = master->Of(Codes::ChargeForFee);
  engine::NetworkReader fee(charged[0].body);
  EXPECT_EQ(fee.ReadString(), "alpha");
  EXPECT_EQ(fee.ReadPackedUInt32(), 15u);
  EXPECT_EQ(fee.ReadPackedUInt32(), 2u);

  m.In(kServer, [&] {
    master->answers[Codes::ChargeForFee] = std::nullopt;  // the master refuses: no respawn
    Rule().ServerRequestPaidRespawn(m.Props(kServer, "bravo"), answer);
  });
  ASSERT_TRUE(m.d.RunUntil([&] { return answers.size() == 2; }, 20));
  EXPECT_FALSE(answers[1]);

  // Fails the dungeon directly instead of waiting out the group's dead time.
  m.In(kServer, [&] { Rule().SetFailFlag(true); });
  ASSERT_TRUE(m.d.RunUntil([&] { return m.State(kServer) == GameState::GameFailed; }, 5));
  m.In(kServer, [&] { Rule().ServerRequestPaidRespawn(m.Props(kServer, "alpha"), answer); });
  // No frame runs between the request and this check, so outside play the answer must come from
  // within the call itself.
  ASSERT_EQ(answers.size(), 3u);
  EXPECT_TRUE(answers[2]);
  // The two requests are alpha's charge and the one refused for bravo; the free respawn added
  // none.
  EXPECT_EQ(master->Of(Codes::ChargeForFee).size(), 2u);
}

TEST_F(Dungeon, APlayerWhoLeavesWhilePlayingIsChargedTheStaminaOfTheTimePlayed) {
  Start();
  JoinBoth();
  // Two minutes of play in frames of 0.25 seconds. Both players are alive, so the dungeon does not
  // fail meanwhile.
  Wait(120);
  m.Leave(1);
  ASSERT_TRUE(m.d.RunUntil([&] { return !master->Of(Op::ReduceStamina).empty(); }, 100));
  const auto sent = master->Of(Op::ReduceStamina);
  // Only the player who left is charged; bravo, still in the match, causes no request.
  ASSERT_EQ(sent.size(), 1u);
  engine::NetworkReader r(sent[0].body);
  EXPECT_EQ(r.ReadString(), "alpha");
  // Checks only that something is charged, so a change to the level's stamina values does not
  // break this test.
  EXPECT_GT(r.ReadInt32(), 0);
}

// The same setup with a single client, for games that supply a solo user.
class SoloDungeon : public Dungeon {
 protected:
  SoloDungeon() : Dungeon(1) {}
};

TEST_F(SoloDungeon, ASoloGameSendsOnlyItsResultAndHandsTheAnswersRewardsOn) {
  DungeonRule::Services services;
  // Naming a solo user is what makes this a solo game; the tests above leave it out and get the
  // ordinary requests.
  services.soloGameUser = [] { return std::optional<std::string>("alpha"); };
  services.soloMissionProgression = [](const std::string& user) {
    return std::vector<std::uint8_t>(user.begin(), user.end());
  };
  services.soloStatistics = [](Korvane::SoloGameStatistics& s) {
    s.totalDamageDealed = 420;
    s.totalRespawnCount = 2;
  };
  Start(std::move(services));
  engine::NetworkWriter answer;
  answer.WritePackedUInt32(1);
  answer.WritePackedUInt32(120);  // experience
  Korvane::CurrencyReward coins;
  coins.CoinReward = 30;
  coins.Serialize(answer);
  // Two draws follow, each a lootbox id and an item index. Index 1 exists and has the amount 7;
  // index 2 does not.
  answer.WritePackedUInt32(2);
  answer.WritePackedUInt32(kLootboxId);
  answer.WritePackedUInt32(1);
  answer.WritePackedUInt32(kLootboxId);
  answer.WritePackedUInt32(2);  // past the list: skipped
  std::vector<std::uint32_t> heard;
  std::vector<std::uint32_t> items;
  m.In(kServer, [&] {
    // The answer is laid out before the player joins, as the request goes out as soon as the
    // dungeon ends.
    master->answers[Codes::EndPveSoloGame] = answer.ToArray();
    room->records["alpha"] = Korvane::PlayerData();
    GameManager::instance()->onObtainGameEndReward.Subscribe(
        [&heard](std::uint32_t, std::uint32_t, std::uint32_t experience, Korvane::CurrencyReward currency) {
          heard = {experience, currency.CoinReward};
        });
    GameManager::instance()->onObtainLootboxPveItemReward.Subscribe(
        [&items](const std::vector<const Korvane::LootboxPVEItem*>& won) {
          for (const auto* item : won) items.push_back(item->amount);
        });
  });
  m.Join(1, "alpha");
  ASSERT_TRUE(m.d.RunUntil([&] { return m.Props(kServer, "alpha") != nullptr; }, 200));
  GiveStamina("alpha", 50);
  KillTheGuard();
  ASSERT_TRUE(m.d.RunUntil([&] { return m.State(kServer) == GameState::GameEnded; }, 20));
  // The state changes before the master's answer arrives, so the rewards need a wait of their own.
  ASSERT_TRUE(m.d.RunUntil([&] { return !heard.empty(); }, 20));

  std::set<std::int16_t> sent;
  // Gathers the codes of all requests of the whole game, so a reward, stage or stamina request of
  // the ordinary kind would show up here.
  for (const auto& request : master->requests) sent.insert(request.opCode);
  EXPECT_EQ(sent, (std::set<std::int16_t>{Codes::EndPveSoloGame}));
  const auto ended = master->Of(Codes::EndPveSoloGame);
  engine::NetworkReader r(ended[0].body);
  EXPECT_EQ(r.ReadPackedUInt32(), 0u);  // a win
  EXPECT_GT(r.ReadSingle(), 0);         // time spent
  // The damage of 420 and the 2 respawns come from the statistics service; the two fields it
  // leaves alone go out as 0.
  EXPECT_EQ(r.ReadSingle(), 420);
  EXPECT_EQ(r.ReadSingle(), 0);
  EXPECT_EQ(r.ReadPackedUInt32(), 2u);
  EXPECT_EQ(r.ReadPackedUInt32(), 0u);
  // The mission data fills the rest of the body with no length before it. The service returned the
  // user's name as bytes, so exactly the five letters of alpha must remain.
  std::vector<std::uint8_t> rest(static_cast<size_t>(r.Remaining()));
  for (auto& byte : rest) byte = r.ReadByte();
  EXPECT_EQ(rest, (std::vector<std::uint8_t>{'a', 'l', 'p', 'h', 'a'}));
  EXPECT_EQ(heard, (std::vector<std::uint32_t>{120, 30}));
  // The draw past the list is dropped without costing the valid one: of two draws, one item is
  // handed on.
  EXPECT_EQ(items, (std::vector<std::uint32_t>{7}));
}

TEST_F(SoloDungeon, OnlyTheSoloPlayerMayPayForARespawn) {
  DungeonRule::Services services;
  services.soloGameUser = [] { return std::optional<std::string>("alpha"); };
  Start(std::move(services));
  m.Join(1, "alpha");
  ASSERT_TRUE(m.d.RunUntil([&] { return m.Props(kServer, "alpha") != nullptr; }, 200));
  std::vector<bool> answers;
  m.In(kServer, [&] {
    master->answers[Codes::RequestPveSoloGamePaidRespawn] = std::vector<std::uint8_t>{};
    // A player placed directly in the server's world, with no client and a name other than the
    // solo user's.
    Korvane::PlayerProperties* stranger = m.SpawnBare("mallory", 1);
    Rule().ServerRequestPaidRespawn(stranger, [&answers](bool ok) { answers.push_back(ok); });
    Rule().ServerRequestPaidRespawn(m.Props(kServer, "alpha"), [&answers](bool ok) { answers.push_back(ok); });
  });
  // The stranger is refused at once, the solo player charged by the master.
  ASSERT_TRUE(m.d.RunUntil([&] { return answers.size() == 2; }, 20));
  // A few more frames, to show that neither request is answered twice.
  m.Steps(5);
  EXPECT_EQ(answers, (std::vector<bool>{false, true}));
  EXPECT_EQ(master->Of(Codes::RequestPveSoloGamePaidRespawn).size(), 1u);
  // The solo charge has a code of its own, so the ordinary fee request must not be sent as well.
  EXPECT_TRUE(master->Of(Codes::ChargeForFee).empty());
}

}  // namespace

namespace {

TEST(DungeonRuleAsset, TheContentNamesTheKindAndItsDelaysAndRefusesANegativeDelay) {
  std::string error;
  // Zero is accepted as a start delay and -1 as a respawn limit, so the refusal of negative values
  // below concerns the delay and not every number.
  auto rule = Korvane::LoadGameRuleAsset(
      R"({"type": "Korvane.DungeonRule", "fields": {"deadFailDelay": 20, "respawnLimit": -1, "gameStartDelay": 0}})",
      "Dungeon.json", &error);
  // Points into the object that rule owns, so it is valid only as long as rule is.
  auto* dungeon = dynamic_cast<const DungeonRule*>(rule.get());
  ASSERT_NE(dungeon, nullptr) << error;
  EXPECT_FLOAT_EQ(dungeon->deadFailDelay, 20);
  EXPECT_EQ(dungeon->respawnLimit, -1);
  EXPECT_EQ(Korvane::LoadGameRuleAsset(R"({"type": "Korvane.DungeonRule", "fields": {"deadFailDelay": -1}})",
                                       "Dungeon.json", &error),
            nullptr);
  // The message has to name the field, so that whoever edits the content can find the wrong value.
  EXPECT_NE(error.find("deadFailDelay"), std::string::npos) << error;
}

}  // namespace
