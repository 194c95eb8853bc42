#pragma once
// The game's persistent collections on the master: the player records, the counter that
// numbers them, the per-season battle records, the completed stages and the reports.
//
// Every call blocks on the database and is meant for a user's fiber, never the main
// thread. A record is changed only through a versioned replace, retried on a conflict, so
// two writers of one record (two fibers, two master processes) never lose each other's
// change.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "playerdata/battle_data.h"
#include "playerdata/mission_state_data.h"
#include "playerdata/player_data.h"
#include "masterserver/docdb/database.h"

namespace Korvane::GameOps {

// What a new record starts with: the content's default items and stamina rules.
struct NewPlayerDefaults {
  std::vector<std::uint32_t> defaultItems;
  RestRules rest;
};

struct StoredPlayer {
  PlayerData record;
  std::int64_t version = 0;
  bool transferred = false;
  // Made by the FindOrCreate that answered it: the user's other documents cannot be older,
  // so a sign-in may make them without looking for them first.
  bool madeNow = false;
};

// A change to a record: the mask of parts it changed (PlayerDataParts), 0 for none; other
// fields (character, country) count as a change through `changedOther`.
struct RecordChange {
  std::uint32_t parts = 0;
  bool other = false;
  bool Any() const { return parts != 0 || other; }
};

// The stored forms of a season's battle record and pass record as a first use makes them.
nlohmann::json FreshBattleDataDocument(const std::string& season, const std::string& username);
nlohmann::json FreshBattlePassDocument(const std::string& season, const std::string& username,
                                       const std::vector<std::string>& passes);

// A player's progress as one master hands it to another with a transferred account: the
// mission record (with the completed stages) and each season's battle record and pass, without
// their store keys, ids or versions.
struct PlayerProgress {
  std::optional<nlohmann::json> missions;
  std::vector<nlohmann::json> battle;
  std::vector<nlohmann::json> battlePass;

  // The wire form, {"missions": object or null, "battle": [...], "battlePass": [...]}.
  nlohmann::json ToJson() const;
  // None when the form is not that, or holds more than kMaxSeasons seasons of either kind or a
  // season without its identifier.
  static std::optional<PlayerProgress> FromJson(const nlohmann::json& form);
  static constexpr std::size_t kMaxSeasons = 64;
};

class PlayerStore {
 public:
  static constexpr int kVersionAttempts = 5;
  static constexpr std::size_t kHistoryLimit = 20;

  explicit PlayerStore(std::shared_ptr<Vessik::MasterServer::DocDb::Database> database);

  // Makes the collections' indexes; at start-up.
  void Setup();

  // The record of the user, made now when there is none: the next user id and the record
  // go in one transaction, and the unique name key lets only one of two concurrent first
  // sign-ins (in any process) make it. `created` tells which happened.
  // `shape`, when given, changes a new record before it is stored.
  StoredPlayer FindOrCreate(const std::string& username, const NewPlayerDefaults& defaults, bool& created,
                            const std::function<void(PlayerData&)>& shape = {});
  std::optional<StoredPlayer> Find(const std::string& username) const;

  // Applies `change` to the latest stored record and writes it with a versioned replace,
  // reading again on a conflict (kVersionAttempts times, then std::runtime_error). A change
  // that reports nothing writes nothing. None when the user has no record. `held`: the
  // record as the caller has it already, for the first attempt in place of a read (the
  // versioned replace still refuses it when it is not the latest).
  std::optional<StoredPlayer> Update(const std::string& username, const std::function<RecordChange(PlayerData&)>& change,
                                     RecordChange* applied = nullptr, const StoredPlayer* held = nullptr);

  // A record with a level of at least `minLevel`, not transferred and accepted by `usable`
  // (the caller leaves out signed-in players), picked at random; none when there is none.
  std::optional<PlayerData> RandomPlayer(std::uint32_t minLevel, const std::function<bool(const std::string&)>& usable);

  PlayerBattleData FindOrCreateBattleData(const std::string& season, const std::string& username);
  PlayerBattlePassSeasonData FindOrCreateBattlePass(const std::string& season, const std::string& username,
                                                    const std::vector<std::string>& passes);
  // The same record for reading only: a user without one gets the record a first use makes,
  // and nothing is written.
  PlayerBattlePassSeasonData BattlePass(const std::string& season, const std::string& username,
                                        const std::vector<std::string>& passes) const;

  // The stages the user completed, oldest first (tutorial stages included).
  std::vector<std::uint32_t> CompletedStages(const std::string& username) const;
  // Records the stage as completed now; false when it was completed before.
  bool CompleteStage(const std::string& username, std::uint32_t stageId);
  // The mission states the user has in progress, as stored (conditions in stored order).
  std::vector<MissionStateData> MissionStates(const std::string& username) const;

  // The user's progress, for a transfer to another master.
  PlayerProgress Progress(const std::string& username) const;
  // Stores `progress` as the user's, over whatever progress the user had; each document as the
  // user's own (its name and keys).
  void AdoptProgress(const std::string& username, const PlayerProgress& progress);
  // Removes the user's progress (a transferred account taken back).
  void RemoveProgress(const std::string& username);

  // The finalized runs of ranked seasons, newest first, at most `limit`.
  struct FinalizedRun {
    std::uint32_t seasonItemId = 0;
    std::string seasonIdentifier;
    std::int32_t seasonNumber = 0;
  };
  std::vector<FinalizedRun> LastFinalizedRuns(std::size_t limit) const;

  void AddReport(const std::string& reporter, const std::string& reportType, const std::string& email,
                 const std::string& title, const std::string& content);

  Vessik::MasterServer::DocDb::Database& Database() { return *database_; }

 private:
  std::shared_ptr<Vessik::MasterServer::DocDb::Database> database_;
};

}  // namespace Korvane::GameOps
