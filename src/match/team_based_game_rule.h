#pragma once
// The team modes: team A (1) against team B (2), 0 meaning no team. TeamBasedGameRule gives
// each joining player a team, sorts the whole match into teams again when play begins
// (parties kept together while their side has room, a team chosen in a custom room always
// honoured), keeps one score per team and replicates both as the rule's data:
//
//   full state  i16 team A, i16 team B
//   change      u8 mask (bit 0: team A follows, bit 1: team B follows), then those scores
//
// Equal scores make team B the winner. TeamDeathmatch counts kills up to its target.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/type_registry.h"
#include "engine/math/color.h"
#include "match/pvp_game_rule.h"

namespace Korvane {

// The colour of a team as this player sees it: its own team allied, the other enemy, and
// neutral for no team or while it has no soldier of its own.
struct TeamColors {
  engine::Color neutralColor{1, 1, 1, 1};
  engine::Color alliedTeamColor{0, 0, 1, 1};
  engine::Color enemyTeamColor{1, 0, 0, 1};
  engine::Color GetTeamColor(std::uint8_t teamID) const;
  static void DeclareFields(engine::Fields<TeamColors>& f) {
    f.Field("neutralColor", &TeamColors::neutralColor)
        .Field("alliedTeamColor", &TeamColors::alliedTeamColor)
        .Field("enemyTeamColor", &TeamColors::enemyTeamColor);
  }
};

class TeamBasedGameRule : public PvpGameRule {
 public:
  static constexpr std::uint8_t kTeamA = 1;
  static constexpr std::uint8_t kTeamB = 2;

  // ---- settings
  std::int32_t winMerits = 3;
  std::int32_t drawMerits = 0;
  std::int32_t loseMerits = -1;
  float minTimeToWait = 15;
  engine::Color alliedTeamColor{0, 0, 1, 1};
  engine::Color enemyTeamColor{1, 0, 0, 1};
  std::uint32_t winnerExp = 25;
  std::uint32_t loserExp = 10;
  std::uint32_t baseBattleExp = 1;
  std::uint32_t winnerExtraBattleExp = 2;
  CurrencyReward winnerCurrencyReward{0, 30, 0, 0, 0, 0};
  CurrencyReward loserCurrencyReward{0, 12, 0, 0, 0, 0};

  // ---- scores
  std::int16_t GetTeamAScore() const { return teamAScore_; }
  std::int16_t GetTeamBScore() const { return teamBScore_; }
  void SetTeamAScore(std::int16_t score);
  void SetTeamBScore(std::int16_t score);
  // Not below 0.
  void ChangeTeamAKillCount(std::int16_t delta);
  void ChangeTeamBKillCount(std::int16_t delta);
  virtual std::uint8_t GetWinnerTeam() const { return teamAScore_ > teamBScore_ ? kTeamA : kTeamB; }
  virtual std::int16_t GetTeamTargetScore() const { return 0; }
  std::uint32_t GetDirtyMask() const { return (teamAScoreDirty_ ? 1u : 0u) | (teamBScoreDirty_ ? 2u : 0u); }
  static bool IsDirty(std::uint32_t mask, int position) { return (mask >> (position & 31)) & 1u; }

  // ---- teams
  // Every scored player of that team (humans and fill-ins), in registry order.
  std::vector<PlayerProperties*> GetTeamList(std::uint8_t teamID) const;
  // Humans only: server connections whose first player is of that team.
  int GetPlayerCount(std::uint8_t teamID) const;
  // The start-of-play assignment of every scored player.
  void Teamup();
  const std::string& neutralColorHexString() const { return neutralColorHexString_; }
  const std::string& alliedTeamColorHexString() const { return alliedTeamColorHexString_; }
  const std::string& enemyTeamColorHexString() const { return enemyTeamColorHexString_; }

  // ---- hooks
  void Initialize(GameManager& gameManager) override;
  bool CanStartGame() override;
  void OnGameStart() override;
  void OnGameRestart() override;
  void HandleKill(engine::NetworkIdentity* killed, engine::NetworkIdentity* killer, bool provideScore,
                  KillInfo& killInfo) override;
  std::uint8_t GetNextPlayerTeamID(engine::NetworkConnection* conn) override;
  std::string GetPlayerRichTextName(PlayerProperties& playerProperties) override;
  GameResult GetGameResult(PlayerProperties* playerProps) override;
  std::uint32_t GetPlayerBattleExperienceGain(ScoreData& scoreData, const std::vector<ScoreData*>& sorted) override;
  std::uint32_t GetPlayerExperienceGain(std::int32_t staminaUsage, ScoreData& scoreData,
                                        const std::vector<ScoreData*>& sorted) override;
  bool GetPlayerCurrencyGain(std::int32_t staminaUsage, ScoreData& scoreData, const std::vector<ScoreData*>& sorted,
                             CurrencyReward& currencyReward) override;
  void OnSerializeGameRuleData(engine::NetworkWriter& writer, bool initialState) override;
  void OnDeserializeGameRuleData(engine::NetworkReader& reader, bool initialState) override;
  std::int32_t GetPlayerMeritsChanged(PvpScoreData* scoreData, GameResult gameResult) override;

 protected:
  TeamBasedGameRule() = default;
  TeamBasedGameRule(const TeamBasedGameRule&) = default;
  // Mission progress of every scored player: "FinishMatch", and winId for the winners.
  void ProgressTeamMissions(const char* winId);

 private:
  bool IsWinner(const ScoreData& scoreData) const;
  // Joins target while it holds fewer than half the room (rounded up), else other.
  void AddPlayerToTeamList(std::vector<PlayerProperties*>& target, std::vector<PlayerProperties*>& other,
                           PlayerProperties* player) const;
  int TeamCap() const;

  std::int16_t teamAScore_ = 0;
  std::int16_t teamBScore_ = 0;
  bool teamAScoreDirty_ = false;
  bool teamBScoreDirty_ = false;
  std::string neutralColorHexString_;
  std::string alliedTeamColorHexString_;
  std::string enemyTeamColorHexString_;
  float timer_ = 0;
  std::vector<PlayerProperties*> playerProps_;
};

class TeamDeathmatch : public TeamBasedGameRule {
 public:
  std::int16_t targetKillCount = 30;
  std::int32_t gameDuration = 600;

  std::unique_ptr<GameRule> Clone() const override { return std::unique_ptr<GameRule>(new TeamDeathmatch(*this)); }
  // Also switches on the mode's HUD root where there is one.
  void Initialize(GameManager& gameManager) override;
  void OnGameStart() override;
  bool IsGameEnded() override;
  void OnGameEnd() override;
  std::int32_t GetGameDuration() override { return gameDuration; }
  std::int16_t GetTeamTargetScore() const override { return targetKillCount; }

  TeamDeathmatch() = default;

 protected:
  TeamDeathmatch(const TeamDeathmatch&) = default;
};

// The same mode, told apart for ranked matches.
class RankedTeamDeathmatch final : public TeamDeathmatch {
 public:
  std::unique_ptr<GameRule> Clone() const override {
    return std::unique_ptr<GameRule>(new RankedTeamDeathmatch(*this));
  }
  RankedTeamDeathmatch() = default;

 private:
  RankedTeamDeathmatch(const RankedTeamDeathmatch&) = default;
};

}  // namespace Korvane
