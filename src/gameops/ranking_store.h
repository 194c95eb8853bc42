#pragma once
// The score records of player-against-player matches and the ranked records of each run of
// a ranked season, with their rankings.
//
// Order: the sorted value, higher first, ties by the whole lower-cased name (byte order).
// The documents carry the sorted value as a top-level integer below 2^53 (exact on both
// backends) and the lower-cased name as "UsernameKey", which the database's sorted pages and
// counts take as their tie field, so pages, ranks and the finalization's batches agree.
//
// Every call blocks on the database: for a user's fiber or a worker.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "masterserver/docdb/database.h"
#include "playerdata/match_results.h"

namespace Korvane::GameOps {

inline constexpr std::size_t kRankingPageRows = 20;

struct RankingPage {
  std::uint32_t maxPages = 0;
  std::vector<PlayerScoreDataInfo> rows;
};

struct RankedPage {
  std::uint32_t maxPages = 0;
  std::vector<PlayerBattleRankingDataInfo> rows;
};

struct RankedPlace {
  std::uint32_t rank = 0;
  std::uint32_t total = 0;
  PlayerBattleRankingDataInfo row;
};

// One ranked record in ranking order, for the finalization.
struct RankedEntry {
  std::string username;
  std::uint32_t place = 0;
};

class RankingStore {
 public:
  explicit RankingStore(std::shared_ptr<Vessik::MasterServer::DocDb::Database> database);
  void Setup();

  // 5150: wins, losses and games (a draw only in the games), the all-time sums and the
  // history (the last 20). Inside the caller's transaction.
  void RecordPvpResult(const PlayerPvpResult& result);
  // 5800: the same on the run's ranked record, with the merits changed and floored at 0.
  void RecordRankedResult(const std::string& season, const PlayerRankedBattleResult& result);

  RankingPage Page(PlayerRankingSorting sorting, std::uint32_t page) const;
  // The user's place (1 on) and row; none without a record.
  std::optional<std::pair<std::uint32_t, PlayerScoreDataInfo>> Place(PlayerRankingSorting sorting,
                                                                      const std::string& username) const;

  RankedPage RankedPageOf(const std::string& season, std::uint32_t page) const;
  std::optional<RankedPlace> RankedPlaceOf(const std::string& season, const std::string& username) const;
  std::uint32_t RankedCount(const std::string& season) const;
  // `limit` records of the run from place `skip` + 1 on, in ranking order.
  std::vector<RankedEntry> RankedBatch(const std::string& season, std::size_t skip, std::size_t limit) const;

 private:
  std::shared_ptr<Vessik::MasterServer::DocDb::Database> database_;
};

}  // namespace Korvane::GameOps
