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
  auto* results = masterObject.AddComponent<ResultsOpsModule>();
  auto* matching = masterObject.AddComponent<MatchingOpsModule>();
  masterObject.AddComponent<EconomyOpsModule>();
  masterObject.AddComponent<MissionOpsModule>();
  // A solo game's end is checked against the grant matching opens when it hands the game out.
  matching->SoloGameOpened = [results = engine::Ref<ResultsOpsModule>(results)](const std::string& username,
                                                                                std::uint32_t levelId) {
    if (ResultsOpsModule* alive = results.Get()) alive->OpenSoloGrant(username, levelId);
  };
  return *core;
}

}  // namespace Korvane::GameOps
