// The match's results at its end: every present human, the players who left as losses, a
// returning player once; the ranked list beside it in ranked matches; nothing in a custom
// match or outside a spawned game server.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "match/game_manager.h"
#include "match/match_worlds.h"
#include "match/pvp_game_rule.h"
#include "match/scripted_master.h"

namespace {

using Korvane::GameManager;
using Korvane::GameResult;
using Korvane::GameState;
using Korvane::MatchMasterOperations::ReadPvpResults;
using Korvane::MatchMasterOperations::ReadRankedBattleResults;
using Korvane::PlayerPvpResult;
using Korvane::PlayerRankedBattleResult;
using match_test::MatchWorlds;
namespace Op = Korvane::MasterOperationCodes;

using match_test::kServer;

// Ends when told; alpha wins, everyone else loses.
class EndingRule final : public Korvane::PvpGameRule {
 public:
  // A clone carries the current value of end and the start settings along, since the whole rule is
  // copied.
  std::unique_ptr<Korvane::GameRule> Clone() const override { return std::make_unique<EndingRule>(*this); }
  bool IsGameEnded() override { return end; }
  void OnGameEnd() override { SubmitPlayerResults(); }
  GameResult GetGameResult(Korvane::PlayerProperties* p) override {
    // A null player counts as a loss too, so the check for p comes before the name is read.
    return p && p->playerName() == "alpha" ? GameResult::Win : GameResult::Lose;
  }
  // Three distinct values show which path was taken: 3 for the winner, -1 for a loser whose score
  // record is passed in, -2 for a loser asked about with a null record.
  std::int32_t GetPlayerMeritsChanged(Korvane::PvpScoreData* s, GameResult r) override {
    return r == GameResult::Win ? 3 : (s ? -1 : -2);
  }
  bool end = false;
};

// Plays a three-player match to its end on a spawned game server and keeps what it sent to the
// scripted master.
class Results : public ::testing::Test {
 protected:
  void SetUp() override { GameManager::SetIsSpawnedProcess(true); }
  void TearDown() override {
    // The flags are put back in the server's world, where the tests set them, so that no test
    // hands its ranked or custom setting to the next one.
    m.In(kServer, [] {
      GameManager::SetIsSpawnedProcess(false);
      GameManager::SetServerIsRankedBattle(false);
      GameManager::SetServerIsCustomGame(false);
    });
  }
  // Runs during while the match is in play, then ends it. A failed ASSERT in here or in the
  // callback returns only from that function, not from the test.
  void PlayAndEnd(const std::function<void()>& during) {
    auto rule = std::make_shared<EndingRule>();
    rule->minPlayerCountToStart = 3;
    rule->gameStartDelay = 0.1f;
    m.StartServer(rule);
    m.Join(1, "alpha");
    m.Join(2, "bravo");
    m.Join(3, "charlie");
    ASSERT_TRUE(m.d.RunUntil([&] { return m.State(kServer) == GameState::Playing; }, 300));
    during();
    // The flag is set on the rule the manager holds, not on the local one, so this works even if
    // the manager runs a clone.
    static_cast<EndingRule*>(m.Manager(kServer)->gameRule())->end = true;
    ASSERT_TRUE(m.d.RunUntil([&] { return m.State(kServer) == GameState::GameEnded; }, 300));
    // The wire to the master is pumped once a frame, so a request sent at the end needs a few more
    // frames to arrive.
    m.Steps(3);
  }
  engine::NetworkIdentity* Id(const std::string& name) { return m.Props(kServer, name)->netIdentity(); }

  // Members are built in this order: the worlds must exist before the master, which creates its
  // wire object in the server's world.
  MatchWorlds m{3};
  std::shared_ptr<match_test::ScriptedMaster> master = std::make_shared<match_test::ScriptedMaster>();
};

TEST_F(Results, PresentPlayersThenTheOnesWhoLeftAsLossesAndAReturningPlayerOnce) {
  PlayAndEnd([&] {
    Korvane::KillInfo info;
    m.In(kServer, [&] { GameManager::instance()->HandleKill(Id("bravo"), Id("alpha"), true, info); });
    m.Leave(3);  // charlie stays away
    m.Leave(2);  // bravo comes back
    // Both must be gone from the server before bravo joins again, or the wait after the join would
    // be met by the old player object.
    ASSERT_TRUE(m.d.RunUntil([&] { return !m.Props(kServer, "bravo") && !m.Props(kServer, "charlie"); }));
    m.Join(2, "bravo");
    ASSERT_TRUE(m.d.RunUntil([&] { return m.Props(kServer, "bravo") != nullptr; }));
  });
  const auto sent = master->Of(Op::SubmitPlayerPvpResults);
  ASSERT_EQ(sent.size(), 1u);
  std::vector<PlayerPvpResult> results;
  ASSERT_TRUE(ReadPvpResults(sent[0].body, results));
  // Alpha's kill gives the 1 and the 100. Bravo's death is still counted after the return, and
  // bravo has a single row; charlie, who is absent, comes last.
  const std::vector<PlayerPvpResult> expected = {
      {"alpha", 3, 1, 0, 0, 100, GameResult::Win},
      {"bravo", 3, 0, 0, 1, 0, GameResult::Lose},
      {"charlie", 3, 0, 0, 0, 0, GameResult::Lose},
  };
  EXPECT_EQ(results, expected);
  EXPECT_TRUE(master->Of(Op::SubmitPlayerRankedBattleResults).empty()) << "not a ranked match";
}

TEST_F(Results, ARankedMatchAlsoSendsTheMeritsOfEveryPlayerAndTheLosingMeritsOfTheOnesWhoLeft) {
  m.In(kServer, [] { GameManager::SetServerIsRankedBattle(true); });
  PlayAndEnd([&] {
    m.Leave(3);
    ASSERT_TRUE(m.d.RunUntil([&] { return !m.Props(kServer, "charlie"); }));
  });
  const auto sent = master->Of(Op::SubmitPlayerRankedBattleResults);
  ASSERT_EQ(sent.size(), 1u);
  std::vector<PlayerRankedBattleResult> ranked;
  ASSERT_TRUE(ReadRankedBattleResults(sent[0].body, ranked));
  ASSERT_EQ(ranked.size(), 3u);
  EXPECT_EQ(ranked[0].playerName, "alpha");
  EXPECT_EQ(ranked[0].meritsChanged, 3);
  EXPECT_EQ(ranked[1].playerName, "bravo");
  EXPECT_EQ(ranked[1].meritsChanged, -1);
  EXPECT_EQ(ranked[2].playerName, "charlie");
  EXPECT_EQ(ranked[2].gameResult, GameResult::Lose);
  EXPECT_EQ(ranked[2].meritsChanged, -2) << "asked with no score record";
}

TEST_F(Results, ACustomMatchSubmitsNothing) {
  // The spawned flag from SetUp stays on, so only the custom flag can hold the results back.
  m.In(kServer, [] { GameManager::SetServerIsCustomGame(true); });
  PlayAndEnd([] {});
  EXPECT_TRUE(master->requests.empty());
}

TEST_F(Results, AMatchOutsideASpawnedGameServerSubmitsNothing) {
  m.In(kServer, [] { GameManager::SetIsSpawnedProcess(false); });
  PlayAndEnd([] {});
  EXPECT_TRUE(master->requests.empty());
}

TEST(ResultForms, AResultsBodyThatDoesNotReadWholeIsRejected) {
  // Five different numbers make a swap of two fields between writer and reader show up.
  const std::vector<PlayerPvpResult> one = {{"alpha", 1, 2, 3, 4, 5, GameResult::Draw}};
  auto body = Korvane::MatchMasterOperations::WritePvpResults(one);
  std::vector<PlayerPvpResult> read;
  ASSERT_TRUE(ReadPvpResults(body, read));
  EXPECT_EQ(read, one);
  body.pop_back();
  EXPECT_FALSE(ReadPvpResults(body, read));
  auto extra = Korvane::MatchMasterOperations::WritePvpResults(one);
  extra.push_back(0);
  EXPECT_FALSE(ReadPvpResults(extra, read)) << "trailing bytes";
  engine::NetworkWriter huge;
  // The body is only a count of 1073741824 with no records behind it, so the reader has to refuse
  // it.
  huge.WritePackedUInt32(1u << 30);
  EXPECT_FALSE(ReadPvpResults(huge.ToArray(), read)) << "a count no match holds";
}

}  // namespace
