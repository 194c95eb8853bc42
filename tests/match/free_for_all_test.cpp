// Free-for-all's ranking: who wins by rank index against the match's size, the merits of
// the best and the other winners, the experience, coins and battle experience by index;
// and the test rule, which never ends by itself.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "match/free_for_all.h"
#include "match/game_manager.h"
#include "match/match_worlds.h"
#include "match/score_manager.h"

namespace {

using Korvane::FreeForAll;
using Korvane::GameResult;
using Korvane::PlayerProperties;
using Korvane::ScoreData;
using match_test::MatchWorlds;

// A server with a free-for-all match of `count` players, the first with the highest score;
// the rule sees them as one spawn.
class RankedMatch {
 public:
  explicit RankedMatch(int count) {
    auto rule = std::make_shared<FreeForAll>();
    // More than the eleven players of the largest match below, so the head count never reaches the
    // rule's minimum.
    rule->minPlayerCountToStart = 99;
    m.StartServer(rule);
    for (int i = 0; i < count; ++i) {
      players.push_back(m.SpawnBare("p" + std::to_string(i)));
      // Scores fall by ten per player (1000, 990, 980 and so on), so there are no ties and a
      // player's index in players is also its rank index. The cast is unsigned, so a count above
      // 101 would wrap to a huge score.
      players.back()->scoreData()->score = static_cast<std::uint32_t>(1000 - 10 * i);
    }
    // Runs after every score is set, and needs a count of at least 1 because back() on an empty
    // vector is undefined.
    Rule().OnSpawnPlayerInternal(*players.back());
  }
  // The cast is unchecked; it holds because the constructor started the server with a FreeForAll.
  FreeForAll& Rule() { return *static_cast<FreeForAll*>(m.Manager(MatchWorlds::kServer)->gameRule()); }
  std::vector<ScoreData*> Sorted() { return Korvane::ScoreManager::instance()->GetSortedScoreDataList(); }

  MatchWorlds m{0};
  // Plain pointers to players spawned in m, to be used only while m lives.
  std::vector<PlayerProperties*> players;
};

TEST(Ranking, TheBestFiveAlwaysWinAndInLargerMatchesTheUpperHalf) {
  struct Case {
    int players;
    int firstLoser;  // the players count when everyone wins
  };
  // With 11 players six win, so the middle one counts as upper half. With 8 the half is only four
  // and the minimum of five decides. With 4 nobody loses.
  for (const Case c : {Case{11, 6}, Case{8, 5}, Case{4, 4}}) {
    SCOPED_TRACE(c.players);
    RankedMatch match(c.players);
    for (int i = 0; i < c.players; ++i)
      EXPECT_EQ(match.Rule().GetGameResult(match.players[i]), i < c.firstLoser ? GameResult::Win : GameResult::Lose)
          << i;
    EXPECT_EQ(match.Rule().GetGameResult(nullptr), GameResult::Lose);
  }
}

TEST(Ranking, AwardsAndMeritsFollowTheRankIndex) {
  RankedMatch match(8);
  FreeForAll& rule = match.Rule();
  const auto& players = match.players;
  const auto sorted = match.Sorted();
  struct Row {
    std::uint32_t experience;
    std::uint32_t coins;  // 0: no currency at all
    std::uint32_t battle;
  };
  // Indexed by rank. From index 5 on the coins are 0, and there GetPlayerCurrencyGain must return
  // false.
  const Row table[] = {{35, 45, 3}, {30, 35, 3}, {25, 25, 3}, {20, 15, 3}, {15, 5, 1}, {10, 0, 1}, {5, 0, 1}, {0, 0, 1}};
  for (std::size_t i = 0; i < sorted.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(rule.GetPlayerExperienceGain(0, *sorted[i], sorted), table[i].experience);
    // Fresh for each row, so coins from a better rank cannot carry over into the comparison.
    Korvane::CurrencyReward reward;
    EXPECT_EQ(rule.GetPlayerCurrencyGain(0, *sorted[i], sorted, reward), table[i].coins != 0);
    Korvane::CurrencyReward expected;
    expected.CoinReward = table[i].coins;
    EXPECT_EQ(reward, expected);
    EXPECT_EQ(rule.GetPlayerBattleExperienceGain(*sorted[i], sorted), table[i].battle) << "upper half: 8 / 2";
  }
  auto* best = static_cast<Korvane::PvpScoreData*>(players[0]->scoreData());
  auto* second = static_cast<Korvane::PvpScoreData*>(players[1]->scoreData());
  EXPECT_EQ(rule.GetPlayerMeritsChanged(best, GameResult::Win), 3);
  EXPECT_EQ(rule.GetPlayerMeritsChanged(second, GameResult::Win), 2);
  EXPECT_EQ(rule.GetPlayerMeritsChanged(nullptr, GameResult::Win), 2);
  // The result passed in outweighs the rank: even the best player drops a merit on anything but a
  // win.
  EXPECT_EQ(rule.GetPlayerMeritsChanged(best, GameResult::Lose), -1);
  EXPECT_EQ(rule.GetPlayerMeritsChanged(nullptr, GameResult::Draw), -1);
}

TEST(Ranking, FiveRecordsGiveTheExtraBattleExperienceToTheFirstTwo) {
  RankedMatch match(5);
  const auto sorted = match.Sorted();
  // The half is rounded down here: 5 / 2 gives 2, so the middle record at index 2 gets 1.
  for (std::size_t i = 0; i < sorted.size(); ++i)
    EXPECT_EQ(match.Rule().GetPlayerBattleExperienceGain(*sorted[i], sorted), i < 2 ? 3u : 1u) << i;
}

TEST(TestRule, NeverEndsByItselfAndHasNoTimeLimit) {
  Korvane::TestRule rule;
  EXPECT_FALSE(rule.IsGameEnded());
  EXPECT_EQ(rule.GetGameDuration(), -1);
  FreeForAll ffa;
  EXPECT_FALSE(ffa.IsGameEnded()) << "free-for-all ends by its time limit only";
  EXPECT_EQ(ffa.GetGameDuration(), 300);
}

}  // namespace
