#include "gameops/install.h"

#include <filesystem>

#include "engine/core/debug.h"
#include "gameops/account_transfer_module.h"
#include "gameops/economy_ops_module.h"
#include "gameops/family_modules.h"
#include "gameops/market_catalog.h"
#include "gameops/mission_ops_module.h"
#include "gameops/results_ops_module.h"
#include "gameops/social_ops_module.h"
#include "gameops/matching_ops_module.h"

namespace Korvane::GameOps {

std::optional<std::string> CheckContent(const ContentSet& content) {
  // The sign-in chain ends with the ranked season data, which needs a season.
  if (!content.battleSettings.currentRankedBattleSeason) return "BattleSettings names no currentRankedBattleSeason";
  return std::nullopt;
}

GameStore GameStoreBeside(Vessik::MasterServer::AuthDbMongo& accounts,
                          const std::shared_ptr<Vessik::MasterServer::DocDb::Database>& accountsConnection,
                          const std::function<std::shared_ptr<Vessik::MasterServer::DocDb::Database>()>& open) {
  if (!accountsConnection->OneWriterAtATime()) return GameStore{open(), nullptr, open()};
  auto commits = std::make_shared<Vessik::MasterServer::DocDb::CommitStage>(accountsConnection);
  commits->OnGroupFailed = [](const std::string& error) {
    engine::Debug::LogError(
        "the accounts and game stores could not commit a group; its requests are answered with an error: " + error);
  };
  accounts.ShareCommits(commits);
  return GameStore{accountsConnection, std::move(commits), open()};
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
  auto* friends = masterObject.AddComponent<FriendsOpsModule>();
  masterObject.AddComponent<NoticesOpsModule>();
  auto* results = masterObject.AddComponent<ResultsOpsModule>();
  auto* matching = masterObject.AddComponent<MatchingOpsModule>();
  auto* economy = masterObject.AddComponent<EconomyOpsModule>();
  masterObject.AddComponent<MissionOpsModule>();
  masterObject.AddComponent<AccountTransferOpsModule>();
  // The market sells what the content folder's market document holds; a deployment handed
  // its content in memory fills the catalog itself.
  if (!settings.contentFolder.empty() && core->Content) {
    const auto file = std::filesystem::path(settings.contentFolder) / "marketdatabase" / "MarketDatabase.json";
    const MarketLoadResult market = LoadMarketContent(file, *core->Content);
    if (market.ok()) {
      economy->Catalog() = market.content->Catalog();
      engine::Debug::Log("korvane: market loaded from " + file.string() + " (" +
                         std::to_string(market.content->items.size()) + " items, " +
                         std::to_string(market.content->currencyItems.size()) + " currency items)");
    } else {
      engine::Debug::LogError("korvane: nothing is for sale, the market document failed to load:\n" +
                              market.ErrorText());
    }
  }
  // A friend shows in a team while the matching family holds one for him.
  friends->InTeam = [matching = engine::Ref<MatchingOpsModule>(matching)](const std::string& username) {
    const MatchingOpsModule* alive = matching.Get();
    return alive && alive->TeamOf(username) != 0;
  };
  // A solo game's end is checked against the grant matching opens when it hands the game out.
  matching->SoloGameOpened = [results = engine::Ref<ResultsOpsModule>(results)](const std::string& username,
                                                                                std::uint32_t levelId) {
    if (ResultsOpsModule* alive = results.Get()) alive->OpenSoloGrant(username, levelId);
  };
  // An advert carries the sender's ladder rank in the running ranked run: the rank its
  // place among the run's players gives now, Undetermined (0) without a ranked record.
  // It is asked on the user's strand, where no handle of the world resolves (the main thread
  // may have another world current, and changes the object table meanwhile): the modules
  // are reached directly. They outlive the work that asks, which runs inside the game
  // operations' gate, and that gate closes, waiting for the work inside, before any module
  // of the object goes.
  matching->LadderRankOf = [core, results, matching](const std::string& username) -> std::uint32_t {
    RankingStore* rankings = results->Rankings();
    if (!rankings) return 0;
    const ContentSet& content = core->GameContent();
    const RankedBattleSeason* season = content.battleSettings.currentRankedBattleSeason.get();
    const auto at = matching->Now();
    const auto run = RankedSeasonOpsModule::CurrentRun(content, at);
    const auto now = std::chrono::floor<std::chrono::seconds>(at);
    if (!season || !run || !season->IsSeasonRunning(now)) return 0;
    const auto place = rankings->RankedPlaceOf(run->info.seasonIdentifier, username);
    if (!place || place->rank == 0) return 0;
    return static_cast<std::uint32_t>(season->GetLadderRank(place->rank, place->total));
  };
  return *core;
}

}  // namespace Korvane::GameOps
