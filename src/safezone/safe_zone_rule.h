#pragma once
// SafeZoneRule: the game rule of a hub process. The match starts at once and never ends,
// keeps no scores and puts everybody on team 1; on the game server it keeps humans plus
// computer-driven visitors at desiredPlayerCount. Visitors borrow a real player's profile
// from the master (5029, with its clan record 6016) or get an invented one, as the match's
// fill-ins do (match/fill_in_profile.h); surplus visitors leave at once, oldest first, and a
// visitor wearing a borrowed name leaves when a human of exactly that name is in the room.
// Humans are never removed.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/anim/animation_curve.h"
#include "engine/core/ref.h"
#include "foundation/cooldown_timer.h"
#include "foundation/range.h"
#include "match/fill_in_profile.h"
#include "match/game_rule.h"
#include "match/score_data.h"
#include "playerdata/player_inventory_data_list.h"

namespace Korvane {

class PlayerData;
class InventoryData;

class SafeZoneRule : public GameRule {
 public:
  // The hub's map type among the game modes (SafeZone).
  static constexpr std::uint8_t MapType = 2;

  SafeZoneRule();
  std::unique_ptr<GameRule> Clone() const override { return std::unique_ptr<GameRule>(new SafeZoneRule(*this)); }

  // ---- settings
  bool enableSpawningBot = true;
  std::int32_t desiredPlayerCount = 6;
  Range spawningBotCooldown{5, 20};
  // Visitor density by the server's local hour (0 to 23); a density of 1 keeps the cooldown.
  engine::AnimationCurve botDensityOverTime;
  std::string botPrefabID = "SafeZoneBot";
  std::string femaleBotPrefabID = "SafeZoneFemaleBot";
  // Names of invented visitors; "Unknown" without any.
  std::vector<std::string> nameList;
  std::shared_ptr<const PlayerInventoryDataList> playerInventoryDataList;

  // ---- per-hub state
  // Visitors spawned by this rule, oldest first.
  const std::vector<engine::Ref<PlayerProperties>>& bots() const { return bots_; }
  bool isSpawningBot() const { return isSpawningBot_; }
  const FixedCooldownTimer& spawningBotCooldownTimer() const { return spawningBotCooldownTimer_; }

  // ---- hooks
  void Initialize(GameManager& gameManager) override;
  std::unique_ptr<ScoreData> CreateScoreData(PlayerProperties&) override { return nullptr; }
  bool CanStartGame() override { return true; }
  void OnGameStart() override;
  void OnGameUpdate(GameState gameState) override;
  bool IsGameEnded() override { return false; }
  void OnGameEnd() override;
  bool GetWaitingToStartMessage(std::string& title, std::string& content) override;
  void HandleKill(engine::NetworkIdentity*, engine::NetworkIdentity*, bool, KillInfo&) override {}
  std::uint8_t GetNextPlayerTeamID(engine::NetworkConnection*) override { return 1; }
  void ShowKillScoreFeed(std::int32_t, const KillInfo&) override {}

  // ---- own operations
  virtual std::uint32_t GetRandomLevel();
  virtual std::uint8_t GetRandomCountry();
  virtual std::shared_ptr<PlayerInventoryData> GetRandomInventoryData();
  // A visitor's loadout from what a borrowed profile owns; without an owned inventory the
  // preset pick. Throws without a preset.
  virtual std::shared_ptr<PlayerInventoryData> GetRandomInventoryData(const PlayerData& borrowed);
  virtual std::string GetRandomName();

  // The pause after a visitor came: a cooldown draw divided by the density at `hour`
  // (floored at 0.05).
  float CooldownAfterSpawn(int hour) const;
  // The server's local hour of the day; a test sets its own.
  static std::function<int()>& LocalHour();

 protected:
  SafeZoneRule(const SafeZoneRule&) = default;

 private:
  void SpawnBot();
  void OnRandomPlayerData(std::shared_ptr<PlayerData> data);
  void SpawnBotWith(const FillInProfile& profile);
  void FailAttempt(const std::string& what);

  // The master's answers may come after this hub's rule is gone: they hold this weakly.
  std::shared_ptr<int> lifeToken_;
  std::vector<engine::Ref<PlayerProperties>> bots_;
  FixedCooldownTimer spawningBotCooldownTimer_{0};
  bool isSpawningBot_ = false;
};

}  // namespace Korvane
