/*
 * Scores a free-for-all match by place in the ranking. Results, merits and missions read the
 * ranking afresh through Ranking(), while the award methods search the sorted list their caller
 * hands them. At the end of a match the base rule's own end runs first, then missions, awards and
 * the submission of results. TestRule only adds log lines to the base start and end.
 */
#include "match/free_for_all.h"

#include <algorithm>

#include "engine/core/debug.h"
#include "match/game_manager.h"
#include "match/player_properties.h"
#include "match/score_manager.h"

namespace Korvane {

namespace {

// The index of the record in the ranking (the last match when a name repeats), -1 without.
int RankIndex(const ScoreData* scoreData, const std::vector<ScoreData*>& sorted) {
  for (int i = static_cast<int>(sorted.size()) - 1; i >= 0; --i)
    if (sorted[static_cast<std::size_t>(i)] == scoreData) return i;
  return -1;
}

std::vector<ScoreData*> Ranking() {
  ScoreManager* scores = ScoreManager::instance();
  return scores ? scores->GetSortedScoreDataList() : std::vector<ScoreData*>{};
}

}  // namespace

void FreeForAll::OnGameStart() {
  PvpGameRule::OnGameStart();
  engine::Debug::Log("FreeForAll Started");
  RespawnAll();
}

void FreeForAll::OnGameEnd() {
  engine::Debug::Log("FreeForAll Ended");
  PvpGameRule::OnGameEnd();
  // Custom games advance no missions, but the awards and the submission below still run for them.
  if (!GameManager::serverSettings().serverIsCustomGame) {
    const std::vector<ScoreData*> sorted = Ranking();
    for (std::size_t i = 0; i < sorted.size(); ++i) {
      ProgressMission(sorted[i]->playerName, "FinishMatch");
      if (i < 3) ProgressMission(sorted[i]->playerName, "FinishFreeForAllMatchAsATop3Player");
    }
  }
  GivePlayerGameEndRewards();
  SubmitPlayerResults();
}

GameResult FreeForAll::GetGameResult(PlayerProperties* playerProps) {
  const std::vector<ScoreData*> sorted = Ranking();
  int index = -1;
  // A null playerProps skips the search and keeps index at -1, which counts as a loss.
  for (int i = static_cast<int>(sorted.size()) - 1; i >= 0 && playerProps; --i) {
    if (sorted[static_cast<std::size_t>(i)]->playerProps() == playerProps) {
      index = i;
      break;
    }
  }
  // Half the places, rounded up, but at least five: a count of 8 gives max(5, 4) = 5, and 15 gives
  // 8, so indices 0 to 7 win.
  const int cut = std::max(5, (maxConcurrentPlayerCount() + 1) / 2);
  return index < 0 || index >= cut ? GameResult::Lose : GameResult::Win;
}

std::int32_t FreeForAll::GetPlayerMeritsChanged(PvpScoreData* scoreData, GameResult gameResult) {
  if (gameResult != GameResult::Win) return loserMerits;
  if (!scoreData || !scoreData->playerProps()) return otherWinnerMerits;
  const std::vector<ScoreData*> sorted = Ranking();
  if (!sorted.empty() && sorted.front()->playerProps() == scoreData->playerProps()) return headWinnerMerits;
  return otherWinnerMerits;
}

std::uint32_t FreeForAll::GetPlayerBattleExperienceGain(ScoreData& scoreData, const std::vector<ScoreData*>& sorted) {
  const int index = RankIndex(&scoreData, sorted);
  // The half rounds down: of 5 records, indices 0 and 1 get 1 + 2 = 3 by default and the rest get
  // 1.
  const bool upperHalf = index >= 0 && index < static_cast<int>(sorted.size() / 2);
  return upperHalf ? baseBattleExp + winnerExtraBattleExp : baseBattleExp;
}

std::uint32_t FreeForAll::GetPlayerExperienceGain(std::int32_t /*staminaUsage*/, ScoreData& scoreData,
                                                  const std::vector<ScoreData*>& sorted) {
  const std::int64_t index = RankIndex(&scoreData, sorted);
  // By default index 0 earns 35 and index 3 earns 20; from index 7 on it is 0. The signed 64-bit
  // value lets max cut negatives before the unsigned cast.
  return static_cast<std::uint32_t>(std::max<std::int64_t>(0, firstRankedPlayerExp - index * playerExpDecreaseStep));
}

bool FreeForAll::GetPlayerCurrencyGain(std::int32_t /*staminaUsage*/, ScoreData& scoreData,
                                       const std::vector<ScoreData*>& sorted, CurrencyReward& currencyReward) {
  const std::int64_t index = RankIndex(&scoreData, sorted);
  const std::int64_t coins = std::max<std::int64_t>(0, firstRankedPlayerCoin - index * playerCoinDecreaseStep);
  currencyReward = {};
  // The default steps give 45, 35, 25, 15 and 5 coins; index 5 would come to -5, is cut to 0 and
  // reports no reward.
  if (coins <= 0) return false;
  currencyReward.CoinReward = static_cast<std::uint32_t>(coins);
  return true;
}

void TestRule::OnGameStart() {
  PvpGameRule::OnGameStart();
  engine::Debug::Log("Test Mode Started");
}

void TestRule::OnGameEnd() {
  PvpGameRule::OnGameEnd();
  engine::Debug::Log("Test Mode Ended");
}

}  // namespace Korvane
