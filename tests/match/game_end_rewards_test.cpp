// Who the end-of-match awards reach: a player the rule reports failed gets nothing and adds
// no stamina, a player without server-side records gets no event but its stamina still goes
// to the master, a player without a client is never named; outside a spawned game server
// nothing happens at all.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "match/game_manager.h"
#include "match/match_worlds.h"
#include "match/pvp_game_rule.h"
#include "match/scripted_master.h"
#include "match/scripted_room.h"

namespace {

using Korvane::GameManager;
using match_test::MatchWorlds;
namespace Op = Korvane::MasterOperationCodes;

using match_test::kServer;

class StaminaRule final : public Korvane::PvpGameRule {
 public:
  std::unique_ptr<Korvane::GameRule> Clone() const override { return std::make_unique<StaminaRule>(*this); }
  std::int32_t GetStaminaUsage(Korvane::ScoreData&) override { return 4; }
  bool IsPlayerFailed(Korvane::ScoreData& s) override { return s.playerName == "bravo"; }
  std::uint32_t GetPlayerExperienceGain(std::int32_t stamina, Korvane::ScoreData&,
                                        const std::vector<Korvane::ScoreData*>&) override {
    return static_cast<std::uint32_t>(stamina) * 10;
  }
};

class Awards : public ::testing::Test {
 protected:
  void SetUp() override {
    GameManager::SetIsSpawnedProcess(true);
    room.records["alpha"] = Korvane::PlayerData();
    room.records["bravo"] = Korvane::PlayerData();
    auto rule = std::make_shared<StaminaRule>();
    rule->minPlayerCountToStart = 99;
    m.StartServer(rule);
    const char* names[] = {"", "alpha", "bravo", "charlie"};
    // alpha's session: level 7 with 25 experience before the match.
    m.In(1, [this] { GameManager::SetLocalPlayerSource([this] {
      GameManager::LocalPlayer local;
      local.level = alphaSession.first;
      local.experience = alphaSession.second;
      return local;
    }); });
    for (int i = 1; i <= 3; ++i) {
      m.Join(i, names[i]);
      m.In(i, [this, i] {
        GameManager::instance()->onObtainGameEndReward.Subscribe(
            [this, i](std::uint32_t level, std::uint32_t experience, std::uint32_t gain, Korvane::CurrencyReward) {
              heard[i] = gain + 1;
              before[i] = {level, experience};
            });
      });
    }
    ASSERT_TRUE(m.d.RunUntil([&] { return m.Props(kServer, "charlie") && m.Props(3, "charlie"); }));
    m.SpawnBare("bot");
  }
  void TearDown() override {
    m.In(kServer, [] { GameManager::SetIsSpawnedProcess(false); });
  }
  void Give() {
    m.In(kServer, [] { GameManager::instance()->gameRule()->GivePlayerGameEndRewards(true); });
    m.Steps(10);
  }

  MatchWorlds m{3};
  match_test::ScriptedRoom room;
  std::shared_ptr<match_test::ScriptedMaster> master = std::make_shared<match_test::ScriptedMaster>();
  std::uint32_t heard[4] = {};  // the gain + 1, 0: nothing heard
  std::pair<std::uint32_t, std::uint32_t> before[4] = {};  // level and experience before the match
  std::pair<std::uint32_t, std::uint32_t> alphaSession = {7, 25};  // what alpha's session holds
};

TEST_F(Awards, FailedPlayersGetNothingPlayersWithoutRecordsOnlyChargeStaminaAndBotsAreNeverNamed) {
  Give();
  EXPECT_EQ(heard[1], 41u) << "alpha: 4 stamina x 10";
  EXPECT_EQ(before[1], std::make_pair(7u, 25u)) << "the figures alpha's session held when the match began";
  EXPECT_EQ(heard[2], 0u) << "bravo failed";
  EXPECT_EQ(heard[3], 0u) << "charlie has no server-side records";
  const auto sent = master->Of(Op::GivePlayersGameEndRewards);
  ASSERT_EQ(sent.size(), 1u);
  engine::NetworkReader r(sent[0].body);
  ASSERT_EQ(r.ReadPackedUInt32(), 2u);
  std::vector<std::string> names;
  std::vector<std::int32_t> stamina;
  std::vector<std::uint32_t> experience;
  for (int i = 0; i < 2; ++i) {
    names.push_back(r.ReadString());
    stamina.push_back(r.ReadInt32());
    experience.push_back(r.ReadPackedUInt32());
    for (int k = 0; k < 6; ++k) r.ReadPackedUInt32();
  }
  EXPECT_FALSE(r.Failed());
  EXPECT_EQ(r.Remaining(), 0);
  // The registry's order among equal scores is its own: compare as a set.
  std::map<std::string, std::pair<std::int32_t, std::uint32_t>> entries;
  for (int i = 0; i < 2; ++i) entries[names[i]] = {stamina[i], experience[i]};
  const std::map<std::string, std::pair<std::int32_t, std::uint32_t>> expected = {{"alpha", {4, 40}},
                                                                                    {"charlie", {4, 0}}};
  EXPECT_EQ(entries, expected);
}

// A phone's next match plays on the match scene's manager of the last one: its award starts
// from what the session holds when that match begins, the last award included.
TEST_F(Awards, ANextMatchOnTheSameManagerStartsItsAwardFromTheSessionsNewFigures) {
  Give();
  ASSERT_EQ(before[1], std::make_pair(7u, 25u));
  GameManager* manager = m.Manager(1);
  m.Leave(1);
  ASSERT_TRUE(m.d.RunUntil([&] { return !m.Props(kServer, "alpha"); }));
  alphaSession = {7, 65};
  heard[1] = 0;
  m.Join(1, "alpha");
  ASSERT_TRUE(m.d.RunUntil([&] { return m.Props(kServer, "alpha") && m.Props(1, "alpha"); }));
  ASSERT_EQ(m.Manager(1), manager) << "the same scene's manager";
  Give();
  EXPECT_EQ(heard[1], 41u);
  EXPECT_EQ(before[1], std::make_pair(7u, 65u)) << "the figures of the session when the second match began";
}

TEST_F(Awards, StaminaIsTakenByNameAndFourByteUsage) {
  m.In(kServer, [] { Korvane::GameRule::ReducePlayerStamina("alpha", 258); });
  m.Steps(3);
  const auto sent = master->Of(Op::ReduceStamina);
  ASSERT_EQ(sent.size(), 1u);
  engine::NetworkWriter expected;
  expected.Write(std::string("alpha"));
  expected.Write(std::int32_t{258});
  EXPECT_EQ(sent[0].body, expected.ToArray());
}

TEST_F(Awards, OutsideASpawnedGameServerNothingHappens) {
  m.In(kServer, [] {
    GameManager::SetIsSpawnedProcess(false);
    Korvane::GameRule::ReducePlayerStamina("alpha", 5);
  });
  Give();
  EXPECT_EQ(heard[1], 0u);
  EXPECT_TRUE(master->requests.empty());
}

}  // namespace
