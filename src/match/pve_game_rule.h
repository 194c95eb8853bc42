#pragma once
// PveGameRule: the base of the cooperative modes, where the players of one team fight
// computer-driven enemies through a staged level. It scores enemy kills, assists and
// self-kills into PveScoreData, shows the kill notice when a player dies, answers the
// level's stamina, experience and currency figures, asks the master for each player's
// lootbox draws (7100) and tells each player through event code 2; a time-out is a failure.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "content/items/currency.h"
#include "match/game_rule.h"
#include "match/master_operations.h"
#include "match/score_data.h"

namespace engine {
class NetworkReader;
}

namespace Korvane {

class GameLevel;
struct LootboxPVEItem;

class PveGameRule : public GameRuleOf<PveScoreData> {
 public:
  PveGameRule() = default;
  std::unique_ptr<GameRule> Clone() const override { return std::unique_ptr<GameRule>(new PveGameRule(*this)); }

  const GameLevel* gameLevel() const { return gameLevel_; }

  // ---- hooks
  void Initialize(GameManager& gameManager) override;
  void OnGameRuleEventCall(std::uint8_t eventCode, engine::NetworkReader& reader) override;
  bool ShouldTreatTimeoutAsGameFailed() override { return true; }
  void HandleKill(engine::NetworkIdentity* killed, engine::NetworkIdentity* killer, bool provideScore,
                  KillInfo& killInfo) override;
  bool HandleAssist(engine::NetworkIdentity* killed, engine::NetworkIdentity* killer,
                    engine::NetworkIdentity* assistant, bool provideScore) override;
  void IndicateKill(engine::NetworkIdentity* killer, engine::NetworkIdentity* killed, std::int32_t killerItem,
                    const KillInfo& killInfo) override;

  // ---- the end-of-match figures (each 0, or no reward, without a level)
  std::int32_t GetStaminaUsage(ScoreData& scoreData) override;
  std::uint32_t GetPlayerBattleExperienceGain(ScoreData& scoreData,
                                              const std::vector<ScoreData*>& sortedScoreDataList) override;
  std::uint32_t GetPlayerExperienceGain(std::int32_t staminaUsage, ScoreData& scoreData,
                                        const std::vector<ScoreData*>& sortedScoreDataList) override;
  bool GetPlayerCurrencyGain(std::int32_t staminaUsage, ScoreData& scoreData,
                             const std::vector<ScoreData*>& sortedScoreDataList,
                             CurrencyReward& currencyReward) override;

  // ---- lootbox rewards (server)
  // Every player with a rest record either gets the master's draws or, when not eligible,
  // an empty event at once.
  void GivePlayerLootboxRewards(bool award, bool requireStamina);
  void SendLootboxRewardEvent(engine::NetworkConnection* connection, const std::vector<LootboxDraw>& infos);

  // Mission progress of a player ("KillEnemy", "AssistKillEnemy", ...).
  static void SetMissionProgressSink(std::function<void(const std::string& username, const std::string& id)> sink);
  // The HUD's kill indicator; none on a process without one.
  static void SetKillIndicator(std::function<void(const std::string& text)> indicator);

 protected:
  PveGameRule(const PveGameRule&) = default;
  // Through the mission progress sink; nothing for an empty name.
  static void ProgressPlayerMission(const std::string& username, const std::string& id);
  // The won items of (lootbox identifier, item index) pairs: pairs naming no cooperative
  // lootbox, or an index past its list, are skipped.
  static std::vector<const LootboxPVEItem*> ResolveLootboxDraws(
      const std::vector<std::pair<std::uint32_t, std::uint32_t>>& draws);

 private:
  const GameLevel* gameLevel_ = nullptr;
  // The master's answers may come after this match's rule is gone: they hold this weakly.
  std::shared_ptr<int> lifeToken_ = std::make_shared<int>(0);
};

}  // namespace Korvane
