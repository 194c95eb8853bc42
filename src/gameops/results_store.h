#pragma once
// The stored side of match results: the ledger that lets every entry of a game server's
// report apply once, and the effects the entries have on the player records, the battle
// records and the score records.
//
// Once per match: an applied entry writes its ledger row (room, code, user) in the same
// transaction as its effect. An entry whose row is younger than the minimum interval is a
// duplicate and changes nothing; so a resent report never counts twice, even when the
// master died between the commit and the answer, while the next match of a restarted room
// is paid. Two masters racing on one entry: the row's unique key or its version lets one
// of them commit.
//
// Every call blocks on the database: for a user's fiber, never the main thread.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "content/items/currency.h"
#include "gameops/player_store.h"
#include "masterserver/docdb/database.h"
#include "playerdata/match_results.h"

namespace Korvane::GameOps {

// What one entry may bring at most; above is clamped (and logged by the caller).
struct ResultCaps {
  std::uint32_t experience = 5000;
  std::uint32_t battleExperience = 500;
  std::uint32_t currency = 10000;
  std::int32_t stamina = 100;
  std::chrono::seconds reportMinInterval{60};
};

enum class EntryOutcome {
  Applied,
  Duplicate,     // the ledger holds it: nothing changed
  NoRecord,      // the user has no player record
  NotAffordable  // a charge the balance does not cover: nothing changed
};

// The battle records an entry's battle experience feeds.
struct BattleSeasons {
  std::string battleSeason;  // the battle level's season ("" when there is none)
  std::string passSeason;    // the battle pass's season ("" when there is none)
};

// What an applied reward committed, for the pushes that follow it.
struct CommittedReward {
  std::optional<StoredPlayer> player;
  std::uint32_t parts = 0;
  std::optional<PlayerBattleLevelingData> battleLevel;
  std::optional<PlayerBattlePassSeasonLevelingData> passLevel;
};

// An entry as clamped to the caps; `clamped` tells whether anything was cut.
PlayerGameEndReward ClampReward(const PlayerGameEndReward& entry, const ResultCaps& caps, bool& clamped);

class ResultsStore {
 public:
  // `players` works on the same connection, so its updates share an entry's transaction.
  ResultsStore(std::shared_ptr<Vessik::MasterServer::DocDb::Database> database, PlayerStore& players);

  // The ledger's and the score collections' indexes; at start-up.
  void Setup();

  // Runs `effect` and writes the ledger row of (roomUid, code, username) in one
  // transaction, unless the row is younger than the interval. An effect that answers
  // anything but Applied leaves no row and must have written nothing. `payload`, when
  // given, is kept in the row and handed back to a duplicate (the draw of a lootbox).
  EntryOutcome ApplyOnce(const std::string& roomUid, std::int16_t code, const std::string& username,
                         std::chrono::seconds minInterval, const std::function<EntryOutcome()>& effect,
                         std::string* payload = nullptr);

  // Removes up to `batch` ledger rows written before `before`, oldest first; returns how
  // many went. A row rewritten meanwhile by a later match's entry is kept. Rows older than
  // the minimum interval can no longer make an entry a duplicate, so pruning them behind
  // that interval changes no outcome.
  std::size_t PruneLedger(std::chrono::system_clock::time_point before, std::size_t batch);

  // 5024: stamina, experience (VIP already applied by the game server), five currencies
  // and battle experience on both battle records. The entry must be clamped already.
  EntryOutcome GiveGameEndReward(const PlayerGameEndReward& entry, const BattleSeasons& seasons,
                                 CommittedReward& committed);
  // 5027: takes the stamina (clamped by the caller).
  EntryOutcome ReduceStamina(const std::string& username, std::int32_t stamina, CommittedReward& committed);
  // 5901 and 5900: takes the fee when every amount is covered; all or nothing.
  EntryOutcome Charge(const std::string& username, const CurrencyAmount& fee, CommittedReward& committed);

  PlayerStore& Players() { return players_; }
  Vessik::MasterServer::DocDb::Database& Database() { return *database_; }

 private:
  std::shared_ptr<Vessik::MasterServer::DocDb::Database> database_;
  PlayerStore& players_;
};

// uint32 addition that stops at the maximum.
std::uint32_t SaturatingAdd(std::uint32_t a, std::uint32_t b);

}  // namespace Korvane::GameOps
