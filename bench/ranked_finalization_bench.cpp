// Finalizing a ranked run of 100,000 players on SQLite: batches of 1,000 in ranking order,
// one transaction per grant, each batch flushed once on the finalization's own connection.
// Reports the time and the process's peak resident memory (VmHWM) after the run. Figures
// from a shared machine are upper bounds.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "gameops/player_documents.h"
#include "gameops/player_store.h"
#include "gameops/ranked_finalization.h"
#include "gameops/ranking_store.h"
#include "masterserver/docdb/open_database.h"
#include "masterserver/modules/account_names.h"

namespace {

using namespace Korvane;
using namespace Korvane::GameOps;

// Skips the six characters of the label and lets stod read the number up to its unit: "VmHWM:
// 204800 kB" gives 200. The mark covers the whole process and never falls, so seeding the players
// counts too. Gives 0 when the file or the line is absent.
double PeakResidentMiB() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
  }
  return 0;
}

void BM_FinalizeRankedRun(benchmark::State& state) {
  const auto players = static_cast<int>(state.range(0));
  std::random_device random;
  const auto folder = std::filesystem::temp_directory_path() / ("korvane-finalize-bench-" + std::to_string(random()));
  std::filesystem::create_directories(folder);
  RankedBattleSeason season;
  season.id = 7;
  season.generalRankReward.content.currencyAmount.diamondAmount = 100;
  season.privateRankReward.content.currencyAmount.coinAmount = 10;
  // Called after the rewards are filled in, so whatever it derives from them sees the final
  // amounts.
  season.OnLoaded();
  int run = 0;
  for (auto _ : state) {
    state.PauseTiming();
    // A new file for each iteration, so no grant from an earlier one is found. File and identifier
    // share a number: run0.sqlite3 goes with bench_0.
    auto database = Vessik::MasterServer::DocDb::OpenSqliteDatabase(folder / ("run" + std::to_string(run) + ".sqlite3"));
    PlayerStore store(database);
    store.Setup();
    RankingStore rankings(database);
    rankings.Setup();
    const std::string identifier = "bench_" + std::to_string(run++);
    database->BeginGroup();
    // The fixed seed gives the same merits each time. They fall in 0 to 499, so 100,000 players
    // produce many ties.
    std::mt19937 merits(1);
    for (int i = 0; i < players; ++i) {
      const std::string name = "player" + std::to_string(i);
      PlayerData record;
      record.Username = name;
      record.UserId = i + 1;
      auto document = PlayerDataDocument(record);
      // The record goes straight into the collection, past PlayerStore, so these fields are added
      // by hand.
      document["UsernameKey"] = Vessik::MasterServer::UsernameKey(name);
      document["Transferred"] = false;
      document["Version"] = 0;
      database->GetCollection("playerData").Insert(document);
      PlayerRankedBattleResult result;
      result.playerName = name;
      result.gameResult = i % 3 == 0 ? GameResult::Win : GameResult::Lose;
      result.meritsChanged = static_cast<std::int32_t>(merits() % 500);
      rankings.RecordRankedResult(identifier, result);
    }
    database->EndGroup();
    state.ResumeTiming();
    const std::size_t made = FinalizeRankedRun(*database, store, rankings, RankedRun{&season, identifier, 1}, nullptr,
                                               kFinalizationBatch, true);
    // Each player must get exactly one grant; otherwise the timing would describe a smaller job.
    if (made != static_cast<std::size_t>(players)) state.SkipWithError("not every player was granted");
  }
  state.counters["players"] = players;
  state.counters["peak_MiB"] = PeakResidentMiB();
  std::error_code ignored;
  // The error_code overload keeps a failed cleanup from throwing.
  std::filesystem::remove_all(folder, ignored);
}
BENCHMARK(BM_FinalizeRankedRun)->Arg(100000)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace
