#pragma once
// FreeForAll: every player against every other, ended by the time limit only. Results,
// awards and merits follow the player's index in the score ranking (0 the best): the best
// five always win, in larger matches the upper half. TestRule never ends by itself and
// neither awards nor submits: it serves test matches.

#include <cstdint>
#include <memory>
#include <vector>

#include "match/pvp_game_rule.h"

namespace Korvane {

class FreeForAll final : public PvpGameRule {
 public:
  std::int32_t headWinnerMerits = 3;
  std::int32_t otherWinnerMerits = 2;
  std::int32_t loserMerits = -1;
  std::int32_t firstRankedPlayerExp = 35;
  std::int32_t playerExpDecreaseStep = 5;
  std::int32_t firstRankedPlayerCoin = 45;
  std::int32_t playerCoinDecreaseStep = 10;
  std::uint32_t baseBattleExp = 1;
  std::uint32_t winnerExtraBattleExp = 2;
  std::int32_t gameDuration = 300;

  FreeForAll() = default;
  std::unique_ptr<GameRule> Clone() const override { return std::unique_ptr<GameRule>(new FreeForAll(*this)); }

  void OnGameStart() override;
  void OnGameEnd() override;
  std::int32_t GetGameDuration() override { return gameDuration; }
  GameResult GetGameResult(PlayerProperties* playerProps) override;
  std::int32_t GetPlayerMeritsChanged(PvpScoreData* scoreData, GameResult gameResult) override;
  std::uint32_t GetPlayerBattleExperienceGain(ScoreData& scoreData, const std::vector<ScoreData*>& sorted) override;
  std::uint32_t GetPlayerExperienceGain(std::int32_t staminaUsage, ScoreData& scoreData,
                                        const std::vector<ScoreData*>& sorted) override;
  bool GetPlayerCurrencyGain(std::int32_t staminaUsage, ScoreData& scoreData, const std::vector<ScoreData*>& sorted,
                             CurrencyReward& currencyReward) override;

 private:
  FreeForAll(const FreeForAll&) = default;
};

class TestRule final : public PvpGameRule {
 public:
  TestRule() = default;
  std::unique_ptr<GameRule> Clone() const override { return std::unique_ptr<GameRule>(new TestRule(*this)); }
  void OnGameStart() override;
  bool IsGameEnded() override { return false; }
  void OnGameEnd() override;

 private:
  TestRule(const TestRule&) = default;
};

}  // namespace Korvane
