#pragma once
// GameRule: the base of every game mode. A rule asset comes with the content (one per mode);
// each match makes its own copy (Clone) and binds it to the GameManager, which calls the
// hooks below from its state machine, from the death protocol and from the spawn path.
// The defaults never end a match by themselves and let every player respawn unpaid.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "combat/damage_types.h"
#include "content/items/currency.h"
#include "engine/math/quaternion.h"
#include "engine/math/vector3.h"
#include "engine/net/network_writer.h"
#include "match/game_state.h"
#include "playerdata/match_results.h"

namespace engine {
class NetworkConnection;
class NetworkIdentity;
}  // namespace engine

namespace Korvane {

class GameManager;
class PlayerClanData;
class InventoryData;
class PlayerInventoryData;
class PlayerProperties;
class RestData;
class ScoreData;
class EnhancementItem;
class MedalFeedItem;
class SoundItem;

// What a spawn hands to the rule.
struct PlayerSpawnInfo {
  std::string playerName;
  std::uint32_t level = 1;
  std::uint8_t characterType = 0;
  std::uint8_t country = 0;
  std::shared_ptr<const RestData> restData;
  std::shared_ptr<const PlayerInventoryData> inventoryData;
  // What the player owns (its record); null for a spawn that came without one.
  std::shared_ptr<const InventoryData> ownedInventory;
  std::shared_ptr<const PlayerClanData> playerClanData;
  std::vector<const EnhancementItem*> enhancementItems;
};

class GameRule {
 public:
  virtual ~GameRule() = default;
  // The per-match copy of an asset.
  virtual std::unique_ptr<GameRule> Clone() const = 0;

  // ---- settings (the content sets them per mode)
  std::string playerTemplateID = "Player";
  std::string femalePlayerTemplateID = "FemalePlayer";
  bool useAreaOfInterest = false;
  float gameStartDelay = 4;
  std::int32_t minPlayerCountToStart = 2;
  bool allowHealthRecovery = false;
  float healthRecoveryDelay = 5;
  float healthRecoveryRate = 50;
  std::uint32_t suicidePenalty = 300;
  std::uint32_t assistScore = 30;
  std::uint32_t killScore = 100;
  std::uint32_t meleeKillBonusScore = 25;
  std::uint32_t headshotBonusScore = 50;
  std::uint32_t doubleKillBonusScore = 50;
  float doubleKillTimeThreshold = 3;
  bool restartOnGameEnded = true;
  bool restartOnGameFailed = true;
  float restartDelay = 30;
  bool terminateOnGameEnded = true;
  float terminateDelay = 90;
  // The killer's kill effect (content items; none: nothing shown or played).
  const SoundItem* killSound = nullptr;
  const SoundItem* meleeKillSound = nullptr;
  const MedalFeedItem* killMedalFeed = nullptr;
  const MedalFeedItem* headshotMedalFeed = nullptr;
  const MedalFeedItem* meleeKillMedalFeed = nullptr;
  const MedalFeedItem* explosionKillMedalFeed = nullptr;

  // The localized texts of the feeds and kill indications.
  static std::string waitingToStartTitle();
  static std::string waitingToStartContent();
  static std::string killDescription();
  static std::string meleeKillBonusDescription();
  static std::string headshotBonusDescription();
  static std::string doubleKillBonusDescription();
  static std::string suicidePenaltyDescription();
  static std::string assistDescription();
  static std::string beKilledDescription();
  static std::string suicideDescription();
  static std::string killedDescription();

  // ---- per-match state
  GameManager* gameManager() const { return gameManager_; }
  float gameStartTime() const { return gameStartTime_; }
  std::int32_t maxConcurrentPlayerCount() const { return maxConcurrentPlayerCount_; }
  GameState gameState() const;
  void SetGameRuleDataDirty();
  // The end of every player or fill-in spawn: counts the records, then OnSpawnPlayer.
  void OnSpawnPlayerInternal(PlayerProperties& playerProperties);
  // What a restart runs to bring every unit back (the health module fills it).
  static void SetRespawnAllHandler(std::function<void()> handler);
  // Brings every unit back through that handler (the modes' starts).
  static void RespawnAll();

  // ---- hooks
  virtual void Initialize(GameManager& gameManager);
  virtual std::unique_ptr<ScoreData> CreateScoreData(PlayerProperties& playerProperties) = 0;
  virtual bool CanStartGame();
  virtual void OnGameReadyToStart() {}
  virtual void OnGameStart();
  virtual void OnGameRestart();
  virtual void OnGameUpdate(GameState /*gameState*/) {}
  virtual bool IsGameEnded() { return false; }
  virtual bool IsGameFailed() { return false; }
  virtual bool ShouldTreatTimeoutAsGameFailed() { return false; }
  virtual void OnGameEnd() {}
  virtual void OnGameFailed() {}
  virtual bool GetWaitingToStartMessage(std::string& title, std::string& content);
  virtual void HandleKill(engine::NetworkIdentity* /*killed*/, engine::NetworkIdentity* /*killer*/,
                          bool /*provideScore*/, KillInfo& /*killInfo*/) {}
  virtual bool HandleAssist(engine::NetworkIdentity* /*killed*/, engine::NetworkIdentity* /*killer*/,
                            engine::NetworkIdentity* /*assistant*/, bool /*provideScore*/) {
    return false;
  }
  virtual void GetSpawnPoint(std::uint8_t teamID, engine::Vector3& position, engine::Quaternion& rotation);
  virtual std::uint8_t GetNextPlayerTeamID(engine::NetworkConnection* /*conn*/) { return 0; }
  // Seconds; -1: no time limit.
  virtual std::int32_t GetGameDuration() { return -1; }
  virtual void SetFailFlag(bool /*failed*/) {}
  // The killer's client: the score feed lines and the medal and sound of a kill (item: the
  // killer's item identifier, -1 none).
  virtual void ShowAssistScoreFeed();
  virtual void ShowKillScoreFeed(std::int32_t item, const KillInfo& killInfo);
  virtual void ShowKillEffect(std::int32_t item, const KillInfo& killInfo);
  virtual void IndicateKill(engine::NetworkIdentity* /*killer*/, engine::NetworkIdentity* /*killed*/,
                            std::int32_t /*killerItem*/, const KillInfo& /*killInfo*/) {}
  virtual float GetInvulnerableDurationAfterRespawn(engine::NetworkIdentity* /*identity*/) { return 3; }
  virtual std::string GetPlayerRichTextName(PlayerProperties& playerProperties);
  virtual GameResult GetGameResult(PlayerProperties* /*playerProps*/) { return GameResult::Win; }
  virtual void SubmitPlayerResults() {}
  virtual void OnSerializeGameRuleData(engine::NetworkWriter& /*writer*/, bool /*initialState*/) {}
  virtual void OnDeserializeGameRuleData(engine::NetworkReader& /*reader*/, bool /*initialState*/) {}
  virtual void OnFixedUpdate() {}
  virtual bool IsPlayerFailed(ScoreData& /*scoreData*/) { return false; }
  virtual void SpawnPlayer(engine::NetworkConnection* conn, std::int16_t playerControllerId,
                           const PlayerSpawnInfo& info);
  virtual void OnSpawnPlayer(PlayerProperties& /*playerProperties*/) {}
  virtual bool IsAllowedToRespawn(PlayerProperties* /*playerProperties*/, bool& isPaidRespawn, CurrencyAmount& fee) {
    isPaidRespawn = false;
    fee = {};
    return true;
  }
  // -1: unlimited.
  virtual std::int32_t GetRespawnLimit(PlayerProperties* /*playerProperties*/) { return -1; }
  virtual void OnScoreDataRegistered(ScoreData& /*scoreData*/) {}
  virtual void OnScoreDataUnregistered(ScoreData& /*scoreData*/) {}
  virtual void ServerRequestPaidRespawn(PlayerProperties* /*playerProperties*/, std::function<void(bool)> callback) {
    if (callback) callback(true);
  }

  // ---- end-of-match awards (game_rule_events.cpp); the modes override the amounts
  virtual std::int32_t GetStaminaUsage(ScoreData& /*scoreData*/) { return 0; }
  virtual std::uint32_t GetPlayerExperienceGain(std::int32_t /*staminaUsage*/, ScoreData& /*scoreData*/,
                                                const std::vector<ScoreData*>& /*sorted*/) {
    return 0;
  }
  virtual std::uint32_t GetPlayerBattleExperienceGain(ScoreData& /*scoreData*/,
                                                      const std::vector<ScoreData*>& /*sorted*/) {
    return 0;
  }
  // False: no currency (the output is zeroed).
  virtual bool GetPlayerCurrencyGain(std::int32_t /*staminaUsage*/, ScoreData& /*scoreData*/,
                                     const std::vector<ScoreData*>& /*sorted*/, CurrencyReward& currencyReward) {
    currencyReward = {};
    return false;
  }
  // A client's rule event (message 1001); the base handles the reward event (code 0), the
  // modes call it first and then handle their own codes.
  virtual void OnGameRuleEventCall(std::uint8_t eventCode, engine::NetworkReader& reader);
  // Awards unless the server hosts a custom game.
  void GivePlayerGameEndRewards();
  // Server of a spawned process only: every rewarded player hears its reward event; with
  // `award` the amounts are the hooks' and the master gets the list (5024), else zeros and
  // nothing is sent.
  void GivePlayerGameEndRewards(bool award);
  void HandleExperienceAwardEvent(engine::NetworkReader& reader);
  // A spawned game server only: asks the master to take that stamina (a player who leaves
  // a costly match early).
  static void ReducePlayerStamina(const std::string& playerName, std::int32_t staminaUsage);
  static void SendGameEndRewardEvent(engine::NetworkConnection* conn, std::uint32_t experienceGain,
                                     const CurrencyReward& currencyReward);

 protected:
  GameRule() = default;
  GameRule(const GameRule&) = default;
  GameRule& operator=(const GameRule&) = default;
  // Creates the player object from a template at the spawn point and fills its record.
  PlayerProperties* InternalSpawnPlayer(engine::NetworkConnection* conn, std::int16_t playerControllerId,
                                        const PlayerSpawnInfo& info);
  // The score of a kill: killScore with the melee and headshot bonuses.
  std::uint32_t KillPoints(const KillInfo& killInfo) const;
  // A self-kill's flags: a suicide, with no headshot, double or regional kill.
  static void MarkSuicide(KillInfo& killInfo);
  // The victim of a self-kill: one more death, the score down by suicidePenalty, never below 0.
  void ChargeSuicide(ScoreData& victim) const;
  // The male template for character types 1 and 3, the female one for the others.
  const std::string& PlayerTemplateFor(std::uint8_t characterType) const;

 private:
  std::vector<PlayerProperties*> propsList_;
  GameManager* gameManager_ = nullptr;
  float gameStartTime_ = 0;
  std::int32_t maxConcurrentPlayerCount_ = 0;
  float explosionKillMeedFeedCooldownTimer_ = 0;  // process clock until which no explosion medal shows
};

// A rule whose score records are of one kind.
template <class TScoreData>
class GameRuleOf : public GameRule {
 public:
  std::unique_ptr<ScoreData> CreateScoreData(PlayerProperties& playerProperties) override;
  TScoreData* GetPlayerScoreData(PlayerProperties* playerProperties) const;

 protected:
  GameRuleOf() = default;
};

}  // namespace Korvane
