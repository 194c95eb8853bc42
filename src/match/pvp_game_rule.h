#pragma once
// PvpGameRule: the base of every player-against-player mode. It scores kills, assists,
// suicides and double kills into PvpScoreData, fills the match up to desiredPlayerCount
// with computer-driven fill-ins whose profiles are borrowed from the master (5029) or
// invented, and submits every player's result at the end (5150; 5800 in ranked matches).

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/ref.h"
#include "foundation/cooldown_timer.h"
#include "match/fill_in_profile.h"
#include "match/game_rule.h"
#include "match/master_operations.h"
#include "match/score_data.h"
#include "playerdata/player_inventory_data.h"
#include "playerdata/player_inventory_data_list.h"

namespace engine {
class GameObject;
}

namespace Korvane {

class PlayerData;

class PvpGameRule : public GameRuleOf<PvpScoreData> {
 public:
  PvpGameRule();
  std::unique_ptr<GameRule> Clone() const override { return std::unique_ptr<GameRule>(new PvpGameRule(*this)); }

  // ---- settings
  bool enableSpawningFakePlayer = false;
  std::int32_t desiredPlayerCount = 6;
  RandomCooldownTimer spawningFakePlayerCooldown{5, 15};
  std::string fakePlayerTemplateID = "FakePlayer";
  std::string fakeFemalePlayerTemplateID = "FakeFemalePlayer";
  // Names of invented profiles; "Unknown" without any.
  std::vector<std::string> nameList;
  // Shown to the author of a double kill; none: nothing.
  const MedalFeedItem* killstreakMedalFeed = nullptr;
  // Preset fill-in loadouts with their chances and random pools; none: no presets.
  std::shared_ptr<const PlayerInventoryDataList> playerInventoryDataList;

  // ---- per-match state
  const std::vector<engine::Ref<PlayerProperties>>& fakePlayers() const { return fakePlayers_; }
  bool isSpawningBot() const { return isSpawningBot_; }
  bool isFailed() const { return isFailed_; }

  // ---- hooks
  void Initialize(GameManager& gameManager) override;
  void SetFailFlag(bool failed) override { isFailed_ = failed; }
  bool IsGameFailed() override { return isFailed_; }
  void OnGameFailed() override;
  void OnGameUpdate(GameState gameState) override;
  void HandleKill(engine::NetworkIdentity* killed, engine::NetworkIdentity* killer, bool provideScore,
                  KillInfo& killInfo) override;
  bool HandleAssist(engine::NetworkIdentity* killed, engine::NetworkIdentity* killer,
                    engine::NetworkIdentity* assistant, bool provideScore) override;
  void SubmitPlayerResults() override;
  void ShowKillEffect(std::int32_t item, const KillInfo& killInfo) override;
  void IndicateKill(engine::NetworkIdentity* killer, engine::NetworkIdentity* killed, std::int32_t killerItem,
                    const KillInfo& killInfo) override;

  // ---- own operations
  std::vector<PvpScoreData*> GetPvpScoreDatas(bool includeFakePlayers) const;
  std::vector<const PvpScoreDataRecord*> GetPvpScoreDataRecords() const;
  virtual std::int32_t GetPlayerMeritsChanged(PvpScoreData* /*scoreData*/, GameResult /*gameResult*/) { return 0; }
  virtual PlayerProperties* GetFakePlayerToRemove() const;
  virtual std::uint32_t GetRandomLevel();
  virtual std::uint8_t GetRandomCountry();
  virtual std::string GetRandomName();
  virtual std::shared_ptr<PlayerInventoryData> GetRandomInventoryData();
  virtual std::shared_ptr<PlayerInventoryData> GetRandomInventoryData(const PlayerData& borrowed);

  // Mission progress of a player ("KillPlayer", "DoubleKill", ...); the mission counter
  // subscribes here.
  static void SetMissionProgressSink(std::function<void(const std::string& username, const std::string& id)> sink);

 protected:
  PvpGameRule(const PvpGameRule&) = default;
  static void ProgressMission(const std::string& username, const char* id);

 private:
  void SpawnBot();
  void OnRandomPlayerData(std::shared_ptr<PlayerData> data);
  void SpawnBotWith(const FillInProfile& profile);

  // The master's answers may come after this match's rule is gone: they hold this weakly.
  std::shared_ptr<int> lifeToken_;
  std::map<std::uint32_t, float> lastKillTimeDictionary_;  // by the killer's netId
  std::vector<engine::Ref<PlayerProperties>> fakePlayers_;
  bool isFailed_ = false;
  bool isSpawningBot_ = false;
  // A borrowed profile failed to build: the next attempt, after its cooldown, invents one.
  bool inventNextProfile_ = false;
  // Ends a failed attempt: the next one waits a full cooldown.
  void FailAttempt(const std::string& what);
};

}  // namespace Korvane
