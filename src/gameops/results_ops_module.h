#pragma once
// The family of match results, solo games and rankings, a module beside GameOpsModule:
//   reports of game servers  5024 rewards, 5027 stamina, 5901 paid respawn fee, 5602 stage,
//                            5150 results, 5800 ranked results (each entry applies once:
//                            results_store.h);
//   cooperative draws        7100 a lootbox draw for a player of a level's room (once);
//   solo games (phones)      5513 the end, once per open grant, 5900 a paid respawn;
//   rankings                 5151 page, 5152 the sender's page, 5153 the sender's place,
//                            5801 a player's ranked place, 5802 a ranked page;
//   ranked seasons           a finished run is finalized in batches, 5805 tells each player
//                            the ladder rank (at once when online, else at the next sign-in).
//
// A report names players; each must have been admitted to the sender's room, which the
// room index tells (ReportRooms). Entries of other names (fill-ins' borrowed names) are
// skipped and logged; a sender without a registered room is refused "NP".

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "gameops/family_modules.h"
#include "gameops/ranked_finalization.h"
#include "gameops/ranking_store.h"
#include "gameops/results_store.h"
#include "gameops/solo_games.h"

namespace Vessik::MasterServer {
class AuthModule;
}

namespace Korvane::GameOps {

// What the room index knows of a game server's room, for its reports.
struct ReportRoom {
  std::string uid;                 // the room's 128-bit id, as text; stable for the room's match
  std::uint32_t gameLevelId = 0;   // the level of a cooperative room, 0 for none
  std::string rankedSeason;        // the run identifier of a ranked room, empty otherwise
  bool customGame = false;         // custom rooms give no rewards
};

// Main thread. The lead fills it from the room index.
struct ReportRooms {
  // Whether the game server has a registered room.
  std::function<bool(Vessik::Networking::IPeer& gameServer)> HasRoom;
  // The sender's room to which the user was admitted (now or earlier in its match).
  std::function<std::optional<ReportRoom>(Vessik::Networking::IPeer& gameServer, const std::string& username)> RoomOf;
};

class ResultsOpsModule final : public GameOpsFamily {
  KORVANE_DECLARE_TYPE(ResultsOpsModule, GameOpsFamily, "Korvane.GameOps.ResultsOpsModule")

 public:
  static constexpr std::size_t kMaxReportEntries = 64;
  static constexpr std::size_t kSeasonIdentifierMaxBytes = 64;
  static constexpr float kFinalizationCheckSeconds = 60;
  // Ledger rows outlive the report interval by this much before the minute's pruning takes
  // them: past the interval a row no longer makes an entry a duplicate.
  static constexpr std::chrono::hours kLedgerKeptBeyondInterval{1};
  static constexpr std::size_t kLedgerPruneBatch = 500;

  ResultsOpsModule();

  // Set before the host initializes the module.
  ReportRooms& Rooms() { return state_->rooms; }
  ResultCaps& Caps() { return state_->caps; }

  // Null before the module is initialized.
  ResultsStore* Results() { return state_->results.get(); }
  RankingStore* Rankings() { return state_->rankings.get(); }
  // The solo games' grants; blocking calls, for the user's strand.
  SoloGrantStore* SoloGrants() { return state_->solo.get(); }
  // Main thread: opens the user's grant for a solo game of that level on the user's strand,
  // so that the game's end, which comes later on the same strand, finds it.
  void OpenSoloGrant(const std::string& username, std::uint32_t levelId);

  // Finalizes the run on a worker unless it is finalized; `done` (main thread) hears how
  // many grants were made. The scheduler calls it for the run before the current one.
  void Finalize(const RankedRun& run, std::function<void(std::size_t)> done = {});
  // Removes the ledger rows written before `before` on a worker, in batches; `done` (main
  // thread) hears how many went. The minute's check calls it with the keeping time past.
  void PruneLedger(std::chrono::system_clock::time_point before, std::function<void(std::size_t)> done = {});

 protected:
  void Register(GameOpsModule& core) override;
  void OnDestroy() override;

 private:
  void RegisterReports(GameOpsModule& core);
  void RegisterRankings(GameOpsModule& core);
  void RegisterSoloGames(GameOpsModule& core);
  engine::Routine WatchFinishedRuns();

  // What the handlers and the work on other threads share; it outlives the module while
  // work holds it, and the work checks `stopping` between batches.
  struct State {
    ReportRooms rooms;
    ResultCaps caps;
    engine::Ref<GameOpsModule> core;
    std::shared_ptr<PlayerStore> players;
    std::shared_ptr<ResultsStore> results;
    std::shared_ptr<RankingStore> rankings;
    std::shared_ptr<SoloGrantStore> solo;
    ThreadSafeRandom random;
    std::atomic<bool> stopping{false};
    bool finalizing = false;  // main thread
    bool pruning = false;     // main thread
  };

  std::shared_ptr<State> state_;
  engine::EventToken loggedInToken_;
  engine::Ref<Vessik::MasterServer::AuthModule> auth_;
};

}  // namespace Korvane::GameOps
