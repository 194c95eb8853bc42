#pragma once
// DungeonRule: the rule of the cooperative staged missions. A group (or one player in a solo
// game the phone hosts for itself) fights through the checkpoints of a level on team 1 and
// spawns at the current checkpoint. A player who stays dead for deadFailDelay has failed;
// the match fails when every player has been dead a second longer, when the fail flag is
// set or when time runs out, and succeeds once an end checkpoint is finished. The first
// respawnLimit deaths are followed by free respawns, later ones by paid ones where the level
// allows them. The end brings back the survivors, progresses missions, asks for lootboxes
// (7100), end rewards (5024) and the stage (5602); a solo game sends only its result (5513).

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "match/pve_game_rule.h"

namespace Korvane {

class CheckPoint;
class CheckPointManager;
struct SoloGameStatistics;

class DungeonRule : public PveGameRule {
 public:
  // What the roles above the match supply; each may be empty (then that step does nothing).
  struct Services {
    // The solo game's user when this process hosts a solo game for the phone.
    std::function<std::optional<std::string>()> soloGameUser;
    // Sends every player's mission progress to the master.
    std::function<void()> submitMissionProgression;
    // The solo user's mission progress in its wire form.
    std::function<std::vector<std::uint8_t>(const std::string& username)> soloMissionProgression;
    // The local player's figures of a solo game (damage, respawns, reloads).
    std::function<void(SoloGameStatistics&)> soloStatistics;
  };
  static void SetServices(Services services);

  DungeonRule() = default;
  std::unique_ptr<GameRule> Clone() const override { return std::unique_ptr<GameRule>(new DungeonRule(*this)); }

  float deadFailDelay = 30;
  std::int32_t respawnLimit = 2;

  CheckPointManager* checkPointManager() const;
  CheckPoint* currentCheckPoint() const;
  bool isFailed() const { return isFailed_; }

  // ---- hooks
  bool CanStartGame() override { return true; }
  void OnGameStart() override;
  void OnGameUpdate(GameState gameState) override;
  bool IsGameEnded() override;
  bool IsGameFailed() override;
  void OnGameEnd() override;
  void OnGameFailed() override;
  bool GetWaitingToStartMessage(std::string& title, std::string& content) override;
  void GetSpawnPoint(std::uint8_t teamID, engine::Vector3& position, engine::Quaternion& rotation) override;
  std::uint8_t GetNextPlayerTeamID(engine::NetworkConnection* /*conn*/) override { return 1; }
  std::int32_t GetGameDuration() override;
  void SetFailFlag(bool failed) override;
  GameResult GetGameResult(PlayerProperties* playerProps) override;
  bool IsPlayerFailed(ScoreData& scoreData) override;
  bool IsAllowedToRespawn(PlayerProperties* playerProperties, bool& isPaidRespawn, CurrencyAmount& fee) override;
  std::int32_t GetRespawnLimit(PlayerProperties* /*playerProperties*/) override { return respawnLimit; }
  void OnScoreDataUnregistered(ScoreData& scoreData) override;
  void ServerRequestPaidRespawn(PlayerProperties* playerProperties, std::function<void(bool)> successCallback) override;

 protected:
  DungeonRule(const DungeonRule&) = default;

 private:
  bool CheckForDeadFail();
  bool IsDungeonFinished() const;
  void EndGame(bool complete);
  void ProgressMission(bool isDungeonFinished);
  void SubmitPveSoloGameResults(bool complete, const std::string& soloUser);
  void CompleteStages(bool complete);
  bool IsSoloGame(std::string* soloUser = nullptr) const;

  bool isFailed_ = false;
  bool wasAllDead_ = false;
  float lastAllDeadTime_ = 0;
  bool ended_ = false;
  // Real time since start-up at which each player was first seen dead; the entries belong
  // to the score manager and leave the map when they unregister.
  std::map<const ScoreData*, float> deadTimeDictionary_;
};

}  // namespace Korvane
