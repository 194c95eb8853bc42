/*
 * Times deaths, judges whether the match is won or lost, and settles the outcome once. While the
 * match runs, OnGameUpdate notes when each player was first seen dead, and IsPlayerFailed measures
 * a player's delay from that note. CheckForDeadFail keeps a separate clock for the whole group,
 * and IsGameFailed joins it with the fail flag. OnGameEnd and OnGameFailed both lead to EndGame,
 * which revives, then credits missions, then reports by the solo or the group path. OnGameStart
 * has to run first, because it clears what an earlier match left behind.
 */
#include "match/dungeon_rule.h"

#include <exception>
#include <utility>

#include "character/player/unit.h"
#include "combat/health.h"
#include "content/items/progression.h"
#include "engine/core/debug.h"
#include "engine/core/game_object.h"
#include "engine/core/time.h"
#include "engine/core/world_local.h"
#include "engine/net/network_server.h"
#include "match/check_point.h"
#include "match/check_point_manager.h"
#include "match/dungeon_operations.h"
#include "match/game_manager.h"
#include "match/player_properties.h"
#include "match/score_data.h"
#include "match/score_manager.h"

namespace Korvane {

namespace {

// Kept outside the rule, so clones of a rule share it. Its functions may be empty, so callers test
// each one before the call.
engine::WorldLocal<DungeonRule::Services> servicesSlot;

float RealNow() { return engine::Time::realtimeSinceStartup(); }

const Unit* UnitOf(const PlayerProperties* props) { return props ? props->playerUnit() : nullptr; }
// Not the opposite of IsUnitDead: a player without a unit is neither alive nor dead, and both
// answer false.
bool IsUnitAlive(const PlayerProperties* props) {
  const Unit* unit = UnitOf(props);
  return unit && !unit->IsDead();
}
bool IsUnitDead(const PlayerProperties* props) {
  const Unit* unit = UnitOf(props);
  return unit && unit->IsDead();
}

// Without a score manager this refers to a static empty list, so callers can loop over the result
// without a null check.
const std::vector<ScoreData*>& ScoreEntries() {
  static const std::vector<ScoreData*> none;
  ScoreManager* scores = ScoreManager::instance();
  return scores ? scores->GetScoreDataList() : none;
}

}  // namespace

void DungeonRule::SetServices(Services services) { servicesSlot.Get() = std::move(services); }

CheckPointManager* DungeonRule::checkPointManager() const { return CheckPointManager::instance(); }

CheckPoint* DungeonRule::currentCheckPoint() const {
  CheckPointManager* manager = checkPointManager();
  return manager ? manager->currentCheckPoint() : nullptr;
}

// soloUser is written only when the answer is true. An empty service and a service that returns no
// name both mean a group game.
bool DungeonRule::IsSoloGame(std::string* soloUser) const {
  const auto& user = servicesSlot.Get().soloGameUser;
  if (!user) return false;
  const std::optional<std::string> name = user();
  if (!name) return false;
  if (soloUser) *soloUser = *name;
  return true;
}

// ---- start and frame

void DungeonRule::OnGameStart() {
  // lastAllDeadTime_ needs no reset: with wasAllDead_ false, CheckForDeadFail stamps it anew
  // before reading it.
  PveGameRule::OnGameStart();
  isFailed_ = false;
  wasAllDead_ = false;
  ended_ = false;
  deadTimeDictionary_.clear();
  engine::Debug::Log("Dungeon Mode Started");
}

bool DungeonRule::GetWaitingToStartMessage(std::string& title, std::string& content) {
  title.clear();
  content.clear();
  return false;
}

// Without a current checkpoint, or when it has no spawn handler, the base rule chooses the place.
void DungeonRule::GetSpawnPoint(std::uint8_t teamID, engine::Vector3& position, engine::Quaternion& rotation) {
  if (CheckPoint* checkPoint = currentCheckPoint(); checkPoint && checkPoint->spawnPointHandler) {
    checkPoint->spawnPointHandler->GetSpawnPoint(teamID, position, rotation);
    return;
  }
  PveGameRule::GetSpawnPoint(teamID, position, rotation);
}

std::int32_t DungeonRule::GetGameDuration() { return gameLevel() ? gameLevel()->duration : -1; }

void DungeonRule::OnGameUpdate(GameState state) {
  PveGameRule::OnGameUpdate(state);
  // Relies on the order of GameState. Past Playing the map is no longer updated, yet its entries
  // keep ageing because IsPlayerFailed compares them with the present time.
  if (static_cast<int>(state) > static_cast<int>(GameState::Playing)) return;
  for (ScoreData* entry : ScoreEntries()) {
    PlayerProperties* props = entry->playerProps();
    // A player who has properties but no unit matches neither branch, so a death already noted
    // keeps its time while the unit is gone.
    if (!props || IsUnitAlive(props)) {
      deadTimeDictionary_.erase(entry);
    } else if (IsUnitDead(props)) {
      // try_emplace keeps the first time. Overwriting it each frame would hold the age near zero
      // and the player would never fail.
      deadTimeDictionary_.try_emplace(entry, RealNow());
    }
  }
}

// ---- success and failure

bool DungeonRule::IsPlayerFailed(ScoreData& scoreData) {
  // A player who is not in the map has not failed. With the default delay of 30, one first seen
  // dead at 100 has not failed at 130, but has just after.
  const auto found = deadTimeDictionary_.find(&scoreData);
  return found != deadTimeDictionary_.end() && RealNow() - found->second > deadFailDelay;
}

// Must be called repeatedly, as the first call that finds nobody alive starts the clock. With a
// delay of 30 and a first such call at 200, it turns true after 231. One living player clears
// wasAllDead_, so a later wipe is timed from its own start.
bool DungeonRule::CheckForDeadFail() {
  for (ScoreData* entry : ScoreEntries()) {
    if (IsUnitAlive(entry->playerProps())) {
      wasAllDead_ = false;
      return false;
    }
  }
  // Every player is dead (or there is none): the group gets a second more than one player.
  if (!wasAllDead_) lastAllDeadTime_ = RealNow();
  wasAllDead_ = true;
  return RealNow() > lastAllDeadTime_ + deadFailDelay + 1;
}

// Asking is not free of effects: unless the fail flag is set, the call also starts or resets the
// group's clock.
bool DungeonRule::IsGameFailed() {
  if (isFailed_) {
    engine::Debug::Log("isFailed");
    return true;
  }
  if (CheckForDeadFail()) {
    engine::Debug::Log("CheckForDeadFail");
    return true;
  }
  return false;
}

// A finished status is not enough, since checkpoints along the way finish too; the current one
// must also be listed among the end checkpoints.
bool DungeonRule::IsDungeonFinished() const {
  CheckPointManager* manager = checkPointManager();
  CheckPoint* current = currentCheckPoint();
  if (!manager || !current || current->status() != CheckPointStatus::Finished) return false;
  for (const auto& end : manager->endGameCheckPoints)
    if (end.Get() == current) return true;
  return false;
}

bool DungeonRule::IsGameEnded() { return currentCheckPoint() && IsDungeonFinished(); }

void DungeonRule::SetFailFlag(bool failed) {
  // Passing false withdraws an earlier flag but leaves the clock of CheckForDeadFail alone.
  PveGameRule::SetFailFlag(failed);
  isFailed_ = failed;
}

// The group shares one result, so the player is ignored. It is worked out at each call, not
// remembered from EndGame.
GameResult DungeonRule::GetGameResult(PlayerProperties* /*playerProps*/) {
  return IsGameFailed() ? GameResult::Lose : GameResult::Win;
}

// The checkpoint is tested again here, so a match that ends without a finished end checkpoint is
// settled as incomplete.
void DungeonRule::OnGameEnd() {
  PveGameRule::OnGameEnd();
  EndGame(IsDungeonFinished());
}

void DungeonRule::OnGameFailed() {
  PveGameRule::OnGameFailed();
  EndGame(false);
}

// ---- the end

void DungeonRule::EndGame(bool complete) {
  // A solo game stopped by its host may fail after it ended; the end runs once.
  if (ended_) return;
  // Set before the work below, so a call that comes back here from one of these steps returns at
  // once.
  ended_ = true;
  if (complete) {
    // Revives players at zero health who have not failed: with a delay of 30, one dead for 10
    // seconds returns and one dead for 40 does not. A health without PlayerProperties, such as an
    // enemy's, is passed over.
    Health::SyncRespawnAll([this](Health& health) {
      auto* props = health.gameObject()->GetComponent<PlayerProperties>();
      ScoreData* entry = props ? props->scoreData() : nullptr;
      return health.health() == 0 && props && !(entry && IsPlayerFailed(*entry));
    });
  }
  // Has to precede both ways of reporting, because each of them sends the mission progress
  // gathered up to then.
  ProgressMission(complete);
  std::string soloUser;
  if (IsSoloGame(&soloUser)) {
    SubmitPveSoloGameResults(complete, soloUser);
    return;
  }
  if (const auto& submit = servicesSlot.Get().submitMissionProgression) submit();
  GivePlayerLootboxRewards(complete, true);
  GivePlayerGameEndRewards(complete);
  CompleteStages(complete);
  SubmitPlayerResults();
}

void DungeonRule::ProgressMission(bool isDungeonFinished) {
  if (!isDungeonFinished) return;
  for (ScoreData* entry : ScoreEntries()) {
    // A player who failed earns nothing, even when the rest of the group finished the dungeon.
    if (IsPlayerFailed(*entry)) continue;
    ProgressPlayerMission(entry->playerName, "FinishDungeon");
    if (gameLevel())
      for (const std::string& mission : gameLevel()->missionToProgress) ProgressPlayerMission(entry->playerName, mission);
  }
}

void DungeonRule::CompleteStages(bool complete) {
  // A negative identifier means the level completes no stage. It is tested before the cast, which
  // would turn -1 into 4294967295.
  if (!complete || !gameLevel() || gameLevel()->stageToComplete.id < 0) return;
  const auto stage = static_cast<std::uint32_t>(gameLevel()->stageToComplete.id);
  for (ScoreData* entry : ScoreEntries())
    if (!IsPlayerFailed(*entry)) DungeonOperations::CompleteStage(entry->playerName, stage);
}

void DungeonRule::SubmitPveSoloGameResults(bool complete, const std::string& soloUser) {
  try {
    SoloGameStatistics statistics;
    if (const auto& figures = servicesSlot.Get().soloStatistics) figures(statistics);
    // Written after the service has filled the figures, so the rule's own measure of the time
    // replaces any value set there.
    statistics.timeSpent = RealNow() - gameStartTime();
    std::vector<std::uint8_t> missions;
    if (const auto& progression = servicesSlot.Get().soloMissionProgression) missions = progression(soloUser);
    // The callback captures nothing of the rule, which may be gone when the answer arrives; the
    // game manager is looked up at that moment instead.
    DungeonOperations::EndPveSoloGame(
        complete ? 0 : 1, statistics, missions, [](bool isSuccessful, const SoloGameRewards* rewards) {
          // These defaults are what listeners receive on a failure or without rewards: the event
          // still fires, with zero experience and no items.
          std::uint32_t experience = 0;
          CurrencyReward currency;
          std::vector<const LootboxPVEItem*> items;
          if (isSuccessful && rewards) {
            experience = rewards->experienceGain;
            currency = rewards->currencyReward;
            items = ResolveLootboxDraws(rewards->lootboxDraws);
          }
          engine::Debug::Log(std::string("EndPveSoloGame: ") + (isSuccessful ? "True" : "False"));
          GameManager* manager = GameManager::instance();
          if (!manager) return;
          manager->onObtainGameEndReward.Invoke(manager->preGamePlayerLevel, manager->preGamePlayerExperience,
                                                experience, currency);
          manager->ObtainLootboxPveReward(items);
        });
  } catch (const std::exception& e) {
    engine::Debug::LogError(std::string("EndPveSoloGame: ") + e.what());
  }
}

// ---- leaving and respawning

void DungeonRule::OnScoreDataUnregistered(ScoreData& scoreData) {
  PveGameRule::OnScoreDataUnregistered(scoreData);
  if (gameState() == GameState::Playing) {
    const std::int32_t usage = GetStaminaUsage(scoreData);
    if (usage > 0) ReducePlayerStamina(scoreData.playerName, usage);
  }
  // The key is a raw pointer. Left in the map it would dangle, and a new entry at the same address
  // could inherit the old death time.
  deadTimeDictionary_.erase(&scoreData);
}

// The outputs are reset first, so a refusal never leaves a fee behind. The caller must be the
// server or have authority over the player.
bool DungeonRule::IsAllowedToRespawn(PlayerProperties* playerProperties, bool& isPaidRespawn, CurrencyAmount& fee) {
  isPaidRespawn = false;
  fee = {};
  if (!engine::NetworkServer::active() && !(playerProperties && playerProperties->hasAuthority())) return false;
  if (static_cast<int>(gameState()) > static_cast<int>(GameState::Playing)) return false;
  const std::int32_t limit = GetRespawnLimit(playerProperties);
  const ScoreData* entry = playerProperties ? playerProperties->scoreData() : nullptr;
  const std::int64_t deaths = entry ? entry->deathCount : 0;
  // A negative limit means free respawns without end. With a limit of 2, deaths 1 and 2 are free
  // and the third needs a level that allows paid respawns.
  if (limit < 0 || deaths <= limit) return true;
  if (!gameLevel() || !gameLevel()->allowPaidRespawn) return false;
  isPaidRespawn = true;
  fee = gameLevel()->paidRespawnFee;
  return true;
}

void DungeonRule::ServerRequestPaidRespawn(PlayerProperties* playerProperties,
                                           std::function<void(bool)> successCallback) {
  // An empty callback is replaced, so the branches below can call it without a test.
  if (!successCallback) successCallback = [](bool) {};
  // Outside Playing the answer is yes and no charge is requested.
  if (gameState() != GameState::Playing) return successCallback(true);
  if (!gameLevel() || !gameLevel()->allowPaidRespawn || !playerProperties) return successCallback(false);
  std::string soloUser;
  if (!IsSoloGame(&soloUser)) {
    DungeonOperations::ChargeForFee(playerProperties->playerName(), gameLevel()->paidRespawnFee,
                                    std::move(successCallback));
    return;
  }
  // Only the solo game's own player may pay for a respawn. Anyone else is told no: a health
  // left without an answer would keep its request in flight and never ask again.
  if (playerProperties->playerName() != soloUser) return successCallback(false);
  DungeonOperations::RequestPveSoloGamePaidRespawn(std::move(successCallback));
}

}  // namespace Korvane
