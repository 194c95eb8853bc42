#pragma once
// The end of a ranked season's run: every ranked player's place gives a ladder rank, and
// the rank's reward is granted once. The run is read in batches in ranking order; each
// player's reward row and grant go in one transaction, and the row's unique key (run,
// user) makes a resumed finalization skip whoever was granted before. The run's document
// keeps how far the batches got, and Finalized once all are done.
//
// Blocks on the database: for a worker, never the main thread.

#include <cstdint>
#include <functional>
#include <string>

#include "content/items/progression.h"
#include "gameops/player_store.h"
#include "gameops/ranking_store.h"

namespace Korvane::GameOps {

inline constexpr std::size_t kFinalizationBatch = 1000;

struct RankedRun {
  const RankedBattleSeason* season = nullptr;
  std::string identifier;
  std::int32_t number = 0;
};

struct LadderGrant {
  std::string username;
  LadderRank rank = LadderRank::Undetermined;
  std::optional<StoredPlayer> player;  // the record as committed with the reward
  std::uint32_t parts = 0;
};

// Finalizes the run; `granted` hears each grant once its batch is durable (from this
// thread). `groupCommit` flushes a batch at once: only on a connection nobody else writes
// through, as the group would hold their writes too. Returns
// the number of grants made now (a resumed run counts only the new ones).
std::size_t FinalizeRankedRun(Vessik::MasterServer::DocDb::Database& database, PlayerStore& players,
                              const RankingStore& rankings, const RankedRun& run,
                              const std::function<void(const LadderGrant&)>& granted,
                              std::size_t batchSize = kFinalizationBatch, bool groupCommit = false);

// Whether the run's document says it is finalized.
bool IsRunFinalized(Vessik::MasterServer::DocDb::Database& database, const std::string& identifier);

// Makes the rewards' indexes: one grant per run and user, and the user's own rewards found
// at each sign-in without reading everyone's.
void SetupRankedRewards(Vessik::MasterServer::DocDb::Database& database);

// The rewards of users not yet told (their ladder rank), marked told.
std::vector<LadderRank> TakeUnnotifiedRewards(Vessik::MasterServer::DocDb::Database& database, const std::string& username);
// Whether the user has a ladder rank not told yet; reads only.
bool HasUnnotifiedRewards(Vessik::MasterServer::DocDb::Database& database, const std::string& username);

}  // namespace Korvane::GameOps
