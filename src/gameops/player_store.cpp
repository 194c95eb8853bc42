/*
 * Keeps player, mission and season records as documents in a database, the store itself holding
 * only the database handle. Changes to player and mission records are optimistic: read, change in
 * memory, replace only if the version is still the same, and otherwise start again, up to
 * kVersionAttempts times. Records are made on first use, and the unique indexes from Setup settle
 * who wins when two callers make the same one. Progress, RemoveProgress and AdoptProgress carry a
 * player's missions and season records from one store to another in a form without store-made
 * fields.
 */
#include "gameops/player_store.h"

#include <random>
#include <stdexcept>

#include "gameops/player_documents.h"
#include "gameops/store_collections.h"
#include "masterserver/modules/account_names.h"

namespace Korvane::GameOps {
namespace {

namespace DocDb = Vessik::MasterServer::DocDb;
using nlohmann::json;

using Collections::kPlayers;
constexpr const char* kCounters = "counters";
using Collections::kMissions;
using Collections::kBattle;
using Collections::kBattlePass;
using Collections::kRankedSeasons;
constexpr const char* kReports = "reports";
// Dotted path to the level inside the LevelingData object that PlayerDataDocument writes; the
// sorted index and RandomPlayer's queries both depend on that nesting.
constexpr const char* kLevelPath = "LevelingData.level";

std::string Key(const std::string& username) { return Vessik::MasterServer::UsernameKey(username); }

// (season, user) in one unique field.
std::string SeasonKey(const std::string& season, const std::string& username) { return season + "\n" + Key(username); }

StoredPlayer StoredOf(const json& document) {
  StoredPlayer stored;
  stored.record = PlayerDataOfDocument(document);
  if (const auto version = document.find("Version"); version != document.end() && version->is_number_integer())
    stored.version = version->get<std::int64_t>();
  if (const auto moved = document.find("Transferred"); moved != document.end() && moved->is_boolean())
    stored.transferred = moved->get<bool>();
  return stored;
}

// Does not hold Version: FindOrCreate adds it as 0 for an insert, and Update hands the expected
// one to ReplaceIfVersion. A new store-only field has to be added here, or an update would write
// the document without it.
json FullDocument(const StoredPlayer& stored) {
  json document = PlayerDataDocument(stored.record);
  document["UsernameKey"] = Key(stored.record.Username.value_or(std::string()));
  document["Transferred"] = stored.transferred;
  return document;
}

std::int64_t NowTicks() { return TicksOf(std::chrono::system_clock::now()); }

// A find-or-make of one document: when another writer made it between the find and the
// insert, the second call finds it.
json FindOrMake(const DocDb::Collection& collection, const DocDb::Filter& filter, const DocDb::Update& update) {
  try {
    return collection.FindAndModify(filter, update, true).value();
  } catch (const DocDb::DuplicateKeyError&) {
    return collection.FindAndModify(filter, update, true).value();
  }
}

// The next user id. The stored counter takes one statement; only the very first record
// makes the counter itself (two at once: the loser's unique name refuses it, and the caller
// tries again).
std::int32_t NextUserId(DocDb::Database& database) {
  const auto counters = database.GetCollection(kCounters);
  const DocDb::Filter filter = {{"name", "UserId"}};
  if (const auto value = counters.Increment(filter, "value", 1)) return static_cast<std::int32_t>(*value);
  return counters.FindAndModify(filter, DocDb::Update{.inc = {{"value", 1}}}, true).value()["value"].get<std::int32_t>();
}

// The fields only the store gives a document: they are made again where it is adopted.
constexpr std::string_view kStoreFields[] = {"_id", "Version", "UsernameKey", "SeasonUserKey", "Username"};

// SeasonIdentifier stays, because AdoptProgress builds the new SeasonUserKey from it and the new
// name.
json Portable(json document) {
  for (const std::string_view field : kStoreFields) document.erase(std::string(field));
  return document;
}

// One bad entry refuses the whole list, and out may already hold the entries before it, so a
// caller must discard out on false, as FromJson does.
bool SeasonDocuments(const json& list, std::vector<json>& out) {
  if (!list.is_array() || list.size() > PlayerProgress::kMaxSeasons) return false;
  for (const json& document : list) {
    const auto season = document.is_object() ? document.find("SeasonIdentifier") : document.end();
    // AdoptProgress reads SeasonIdentifier as a string without a check of its own, so its kind is
    // settled here. A length of 256 bytes passes, 257 does not.
    if (!document.is_object() || season == document.end() || !season->is_string() ||
        season->get_ref<const std::string&>().size() > 256)
      return false;
    out.push_back(Portable(document));
  }
  return true;
}

}  // namespace

json PlayerProgress::ToJson() const {
  return {{"missions", missions ? *missions : json()}, {"battle", battle}, {"battlePass", battlePass}};
}

// All or nothing: the three keys must be there and of the right kind, or no progress is returned.
// Null missions are valid and mean the player has no mission record; empty season lists are valid
// too.
std::optional<PlayerProgress> PlayerProgress::FromJson(const json& form) {
  if (!form.is_object()) return std::nullopt;
  PlayerProgress progress;
  const auto missions = form.find("missions");
  if (missions == form.end() || !(missions->is_null() || missions->is_object())) return std::nullopt;
  if (missions->is_object()) progress.missions = Portable(*missions);
  const auto battle = form.find("battle");
  const auto pass = form.find("battlePass");
  if (battle == form.end() || pass == form.end() || !SeasonDocuments(*battle, progress.battle) ||
      !SeasonDocuments(*pass, progress.battlePass))
    return std::nullopt;
  return progress;
}

json FreshBattleDataDocument(const std::string& season, const std::string& username) {
  PlayerBattleData fresh;
  fresh.Username = username;
  json made = BattleDataDocument(fresh);
  made["SeasonIdentifier"] = season;
  made["Version"] = 0;
  return made;
}

json FreshBattlePassDocument(const std::string& season, const std::string& username,
                             const std::vector<std::string>& passes) {
  PlayerBattlePassSeasonData fresh;
  fresh.Username = username;
  fresh.Initialize(passes);
  json made = BattlePassDocument(fresh);
  made["SeasonIdentifier"] = season;
  made["Version"] = 0;
  return made;
}

PlayerStore::PlayerStore(std::shared_ptr<DocDb::Database> database) : database_(std::move(database)) {}

// The unique indexes turn two writers making the same document into a DuplicateKeyError, which
// FindOrMake and FindOrCreate count on, so this has to run before them. FindOrCreate also tells
// the cases apart by the field's name, so renaming UsernameKey or name here means changing it
// there.
void PlayerStore::Setup() {
  auto players = database_->GetCollection(kPlayers);
  players.CreateUniqueIndex("UsernameKey");
  players.CreateUniqueIndex("UserId");
  players.CreateSortedIndex(kLevelPath);
  database_->GetCollection(kCounters).CreateUniqueIndex("name");
  database_->GetCollection(kMissions).CreateUniqueIndex("UsernameKey");
  database_->GetCollection(kBattle).CreateUniqueIndex("SeasonUserKey");
  database_->GetCollection(kBattlePass).CreateUniqueIndex("SeasonUserKey");
  database_->GetCollection(kRankedSeasons).CreateUniqueIndex("SeasonIdentifier");
  database_->GetCollection(kRankedSeasons).CreateSortedIndex("SeasonNumber");
}

std::optional<StoredPlayer> PlayerStore::Find(const std::string& username) const {
  const auto document = database_->GetCollection(kPlayers).FindOne({{"UsernameKey", Key(username)}});
  if (!document) return std::nullopt;
  return StoredOf(*document);
}

// Looks first and makes the record only when there is none. When another sign-in wins the race,
// the loop goes round and Find returns the winner's record with created still false.
StoredPlayer PlayerStore::FindOrCreate(const std::string& username, const NewPlayerDefaults& defaults, bool& created,
                                       const std::function<void(PlayerData&)>& shape) {
  created = false;
  for (int attempt = 0; attempt < kVersionAttempts; ++attempt) {
    if (auto found = Find(username)) return std::move(*found);
    StoredPlayer stored;
    PlayerData& record = stored.record;
    record.Username = username;
    *record.InventoryData = InventoryData(defaults.defaultItems);
    *record.RestData = RestData(defaults.rest);
    // Runs before the insert so that its changes are stored with the record. It can run once per
    // attempt, each time on a new record, and UserId has not been drawn yet when it does.
    if (shape) shape(record);
    try {
      // One transaction for the id and the insert, so a refused insert does not use up a number.
      // The document is built after UserId is set, or it would store the default id.
      database_->Transaction([&] {
        record.UserId = NextUserId(*database_);
        json document = FullDocument(stored);
        document["Version"] = 0;
        record.Id = database_->GetCollection(kPlayers).Insert(document);
      });
      created = true;
      stored.madeNow = true;
      return stored;
    } catch (const DocDb::DuplicateKeyError& error) {
      // Another sign-in of the same name, here or in another process, made it first; or
      // another first record made the counter itself at the same moment.
      if (error.Field() != "UsernameKey" && error.Field() != "name") throw;
    }
  }
  throw std::runtime_error("the player record could not be made");
}

// The change runs on a copy, which is written only if the stored version is still the one read.
// After a lost race it runs again on a newly read record, so it must work from the record it is
// given and bear being called more than once. The value left in applied is that of the last run.
std::optional<StoredPlayer> PlayerStore::Update(const std::string& username,
                                                const std::function<RecordChange(PlayerData&)>& change,
                                                RecordChange* applied, const StoredPlayer* held) {
  auto players = database_->GetCollection(kPlayers);
  for (int attempt = 0; attempt < kVersionAttempts; ++attempt) {
    // A record the caller already holds saves the first read. If it is out of date the replace is
    // refused, and later attempts read from the database.
    auto stored = attempt == 0 && held ? std::optional<StoredPlayer>(*held) : Find(username);
    if (!stored) return std::nullopt;
    const RecordChange changed = change(stored->record);
    if (applied) *applied = changed;
    if (!changed.Any()) return stored;
    if (players.ReplaceIfVersion(stored->record.Id, stored->version, FullDocument(*stored))) {
      // Keeps the returned copy in step with the stored version. If 7 was read but another writer
      // got to 8 first, the replace at 7 fails, the next attempt reads 8 and returns 9.
      ++stored->version;
      return stored;
    }
  }
  throw std::runtime_error("the player record kept changing under its update");
}

// Starts at a random place among untransferred players of at least minLevel and returns the first
// that usable accepts. It looks at two pages at most, so an empty result does not prove that no
// usable player exists.
std::optional<PlayerData> PlayerStore::RandomPlayer(std::uint32_t minLevel,
                                                    const std::function<bool(const std::string&)>& usable) {
  auto players = database_->GetCollection(kPlayers);
  const DocDb::Filter stay = {{"Transferred", false}};
  // The half keeps the bound between whole levels: for minLevel 10 it is 9.5, so level 10 counts
  // and level 9 does not, however the comparison treats equality.
  const std::size_t count = players.CountWhere(stay, kLevelPath, static_cast<double>(minLevel) - 0.5);
  // Also guards the draw below, where count - 1 would wrap round to a huge number.
  if (count == 0) return std::nullopt;
  constexpr std::size_t kPage = 16;
  thread_local std::mt19937_64 random{std::random_device{}()};
  const std::size_t start = std::uniform_int_distribution<std::size_t>(0, count - 1)(random);
  // The page from the random place on, then from the top, so a run of signed-in players
  // right there does not hide the others.
  for (const std::size_t skip : {start, std::size_t{0}}) {
    for (const auto& document : players.FindSorted(stay, kLevelPath, true, skip, kPage)) {
      PlayerData record = PlayerDataOfDocument(document);
      // Highest levels come first, so the counted players fill places 0 to count - 1, but a page
      // can run past them: with 40 counted and a start of 35, places 40 to 50 hold lower levels
      // and are refused here.
      if (record.LevelingData->level >= minLevel && usable(record.Username.value_or(std::string()))) return record;
    }
  }
  return std::nullopt;
}

PlayerBattleData PlayerStore::FindOrCreateBattleData(const std::string& season, const std::string& username) {
  DocDb::Update update;
  // Used only when the document is made, so an existing record keeps its progress.
  update.setOnInsert = FreshBattleDataDocument(season, username);
  return BattleDataOfDocument(
      FindOrMake(database_->GetCollection(kBattle), {{"SeasonUserKey", SeasonKey(season, username)}}, update));
}

PlayerBattlePassSeasonData PlayerStore::FindOrCreateBattlePass(const std::string& season, const std::string& username,
                                                               const std::vector<std::string>& passes) {
  auto collection = database_->GetCollection(kBattlePass);
  DocDb::Update update;
  update.setOnInsert = FreshBattlePassDocument(season, username, passes);
  auto record = BattlePassOfDocument(FindOrMake(collection, {{"SeasonUserKey", SeasonKey(season, username)}}, update));
  // A season that gained a pass since the record was made shows it too.
  record.Initialize(passes);
  // Passes that Initialize added are in this copy only; the stored document is not written again
  // here.
  return record;
}

// The reading twin of FindOrCreateBattlePass: it stores nothing, so asking about a player leaves
// no record behind.
PlayerBattlePassSeasonData PlayerStore::BattlePass(const std::string& season, const std::string& username,
                                                   const std::vector<std::string>& passes) const {
  const auto stored = database_->GetCollection(kBattlePass).FindOne({{"SeasonUserKey", SeasonKey(season, username)}});
  if (stored) {
    auto record = BattlePassOfDocument(*stored);
    record.Initialize(passes);
    return record;
  }
  // What a first use stores and reads back, made without the trip through its stored form.
  PlayerBattlePassSeasonData fresh;
  fresh.Username = username;
  fresh.Initialize(passes);
  return fresh;
}

std::vector<std::uint32_t> PlayerStore::CompletedStages(const std::string& username) const {
  std::vector<std::uint32_t> stages;
  // The mission record grows with every mission and game; this read needs one list of it.
  static constexpr std::string_view kKept[] = {"CompletedStageRecordList"};
  const auto document = database_->GetCollection(kMissions).FindOne({{"UsernameKey", Key(username)}}, kKept);
  if (!document) return stages;
  if (const auto list = document->find("CompletedStageRecordList"); list != document->end() && list->is_array()) {
    for (const auto& entry : *list) {
      if (entry.is_object() && entry.contains("Id") && entry["Id"].is_number_unsigned())
        stages.push_back(entry["Id"].get<std::uint32_t>());
    }
  }
  return stages;
}

// Returns true only when this call recorded the stage. Each attempt reads the record anew, so if
// another writer recorded the same stage in between, the next pass finds it and returns false.
bool PlayerStore::CompleteStage(const std::string& username, std::uint32_t stageId) {
  auto missions = database_->GetCollection(kMissions);
  for (int attempt = 0; attempt < kVersionAttempts; ++attempt) {
    DocDb::Update made;
    made.setOnInsert = {{"Username", username},
                        {"MissionStateDataList", json::array()},
                        {"CompletedMissionRecordList", json::array()},
                        {"CompletedStageRecordList", json::array()},
                        {"SoloPveRecordList", json::array()},
                        {"Version", 0}};
    json document = FindOrMake(missions, {{"UsernameKey", Key(username)}}, made);
    // A reference into document, so the entry added below is part of what is written back. A
    // missing list appears here as null and becomes an empty array.
    json& list = document["CompletedStageRecordList"];
    if (!list.is_array()) list = json::array();
    for (const auto& entry : list) {
      if (entry.is_object() && entry.value("Id", json()) == stageId) return false;
    }
    list.push_back({{"Id", stageId}, {"CompleteTime", NowTicks()}});
    const std::int64_t version = document.value("Version", json(0)).is_number_integer() ? document["Version"].get<std::int64_t>() : 0;
    const std::string id = document["_id"].get<std::string>();
    // Writes back the whole mission document, which is why it was read in full and not with a
    // field list as in CompletedStages; the other lists would be lost.
    if (missions.ReplaceIfVersion(id, version, document)) return true;
  }
  throw std::runtime_error("the mission record kept changing under its update");
}

std::vector<MissionStateData> PlayerStore::MissionStates(const std::string& username) const {
  static constexpr std::string_view kKept[] = {"MissionStateDataList"};
  const auto document = database_->GetCollection(kMissions).FindOne({{"UsernameKey", Key(username)}}, kKept);
  return document ? MissionStatesOfDocument(*document) : std::vector<MissionStateData>{};
}

PlayerProgress PlayerStore::Progress(const std::string& username) const {
  PlayerProgress progress;
  if (auto missions = database_->GetCollection(kMissions).FindOne({{"UsernameKey", Key(username)}}))
    progress.missions = Portable(std::move(*missions));
  // The season records carry the name as the user signed in with it.
  for (auto& document : database_->GetCollection(kBattle).Find({{"Username", username}}))
    progress.battle.push_back(Portable(std::move(document)));
  for (auto& document : database_->GetCollection(kBattlePass).Find({{"Username", username}}))
    progress.battlePass.push_back(Portable(std::move(document)));
  return progress;
}

// Replaces whatever the name had. The old records go first because the unique keys would refuse
// the new ones, and the fields Portable took off are set again for this name, with Version back at
// 0.
void PlayerStore::AdoptProgress(const std::string& username, const PlayerProgress& progress) {
  RemoveProgress(username);
  if (progress.missions) {
    json document = *progress.missions;
    document["Username"] = username;
    document["UsernameKey"] = Key(username);
    document["Version"] = 0;
    database_->GetCollection(kMissions).Insert(document);
  }
  for (const auto& [collection, documents] : {std::pair{kBattle, &progress.battle}, std::pair{kBattlePass, &progress.battlePass}}) {
    for (json document : *documents) {
      const std::string season = document["SeasonIdentifier"].get<std::string>();
      document["Username"] = username;
      document["SeasonUserKey"] = SeasonKey(season, username);
      document["Version"] = 0;
      // A season twice in one hand-over keeps its first record.
      if (!database_->GetCollection(collection).FindOne({{"SeasonUserKey", SeasonKey(season, username)}}))
        database_->GetCollection(collection).Insert(document);
    }
  }
}

// Matches by the same fields Progress reads by, so it removes just what Progress would hand over.
// The player record itself stays.
void PlayerStore::RemoveProgress(const std::string& username) {
  database_->GetCollection(kMissions).RemoveMany({{"UsernameKey", Key(username)}});
  database_->GetCollection(kBattle).RemoveMany({{"Username", username}});
  database_->GetCollection(kBattlePass).RemoveMany({{"Username", username}});
}

// Highest SeasonNumber first. A run with a missing or odd field is still listed, with that field
// at FinalizedRun's default.
std::vector<PlayerStore::FinalizedRun> PlayerStore::LastFinalizedRuns(std::size_t limit) const {
  std::vector<FinalizedRun> runs;
  for (const auto& document :
       database_->GetCollection(kRankedSeasons).FindSorted({{"Finalized", true}}, "SeasonNumber", true, 0, limit)) {
    FinalizedRun run;
    if (document.value("SeasonItemID", json()).is_number_unsigned()) run.seasonItemId = document["SeasonItemID"].get<std::uint32_t>();
    if (document.value("SeasonIdentifier", json()).is_string()) run.seasonIdentifier = document["SeasonIdentifier"].get<std::string>();
    if (document.value("SeasonNumber", json()).is_number_integer()) run.seasonNumber = document["SeasonNumber"].get<std::int32_t>();
    runs.push_back(std::move(run));
  }
  return runs;
}

// Each report is a new document: Setup puts no unique index on this collection, so the same report
// sent twice is stored twice.
void PlayerStore::AddReport(const std::string& reporter, const std::string& reportType, const std::string& email,
                            const std::string& title, const std::string& content) {
  database_->GetCollection(kReports).Insert({{"Reporter", reporter},
                                              {"ReportType", reportType},
                                              {"Email", email},
                                              {"Title", title},
                                              {"Content", content},
                                              {"Time", NowTicks()}});
}

}  // namespace Korvane::GameOps
