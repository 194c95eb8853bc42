#include "gameops/install.h"

#include "gameops/economy_ops_module.h"
#include "gameops/family_modules.h"
#include "gameops/mission_ops_module.h"
#include "gameops/results_ops_module.h"
#include "gameops/matching_ops_module.h"

namespace Korvane::GameOps {

std::optional<std::string> CheckContent(const ContentSet& content) {
  // The sign-in chain ends with the ranked season data, which needs a season.
  if (!content.battleSettings.currentRankedBattleSeason) return "BattleSettings names no currentRankedBattleSeason";
  return std::nullopt;
}

GameOpsModule& AddGameOps(engine::GameObject& masterObject, std::shared_ptr<const ContentSet> content,
                          std::shared_ptr<Vessik::MasterServer::DocDb::Database> database,
                          const Vessik::MasterServer::MasterGameOpsSettings& settings) {
  auto* core = masterObject.AddComponent<GameOpsModule>();
  core->Content = std::move(content);
  core->Database = std::move(database);
  core->Settings = settings;
  masterObject.AddComponent<PlayerOpsModule>();
  masterObject.AddComponent<ProgressOpsModule>();
  masterObject.AddComponent<BattleOpsModule>();
  masterObject.AddComponent<RankedSeasonOpsModule>();
  masterObject.AddComponent<ClanOpsModule>();
  masterObject.AddComponent<ResultsOpsModule>();
  masterObject.AddComponent<MatchingOpsModule>();
  masterObject.AddComponent<EconomyOpsModule>();
  masterObject.AddComponent<MissionOpsModule>();
  return *core;
}

}  // namespace Korvane::GameOps
