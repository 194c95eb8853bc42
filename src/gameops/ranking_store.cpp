/*
 * Folds match results into one score record per user and one ranked record per season and user,
 * and answers pages, places and batches from them. Both writers go through UpdateRecord, which
 * reads, changes and writes back over the version, and AddResult, which keeps the sums and the
 * history. After each change they derive the top-level sort keys from the new sums; the readers
 * sort and count by those keys alone, so a sum changed without its key would leave the ranking
 * stale. Ties go by UsernameKey in pages, places and batches alike.
 */
#include "gameops/ranking_store.h"

#include <algorithm>
#include <chrono>
#include <stdexcept>

#include "masterserver/modules/account_names.h"
#include "playerdata/binary_form.h"

namespace Korvane::GameOps {
namespace {

namespace DocDb = Vessik::MasterServer::DocDb;
using nlohmann::json;

constexpr const char* kScores = "playerScores";
constexpr const char* kRanked = "playerRanked";
// The tie field: the lower-cased name, unique within a collection (and a run).
constexpr const char* kNameKey = "UsernameKey";
constexpr const char* kRankKey = "RankKey";
constexpr std::size_t kHistoryLimit = 20;
constexpr int kAttempts = 5;
// Width of the wins in the rank key. Merits take at most 31 bits, so the key stays within 52 bits
// and passes through a double unchanged.
constexpr std::uint64_t kWinsBits = 21;

std::string RankingKey(const std::string& username) { return Vessik::MasterServer::UsernameKey(username); }

// Sums stay at the 32-bit maximum rather than wrap to a small number, which would drop a top
// player down the ranking.
std::uint32_t SaturatingSum(std::uint32_t a, std::uint32_t b) { return a > UINT32_MAX - b ? UINT32_MAX : a + b; }

// Reads a stored number without throwing: a missing or non-integer field gives 0, -3 gives 0 and
// 5000000000 gives 4294967295.
std::uint32_t U32(const json& object, const char* field) {
  const auto found = object.find(field);
  if (found == object.end() || !found->is_number_integer()) return 0;
  return static_cast<std::uint32_t>(std::clamp<std::int64_t>(found->get<std::int64_t>(), 0, UINT32_MAX));
}

std::int32_t I32(const json& object, const char* field) {
  const auto found = object.find(field);
  if (found == object.end() || !found->is_number_integer()) return 0;
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(found->get<std::int64_t>(), INT32_MIN, INT32_MAX));
}

// The answer refers into `document`, or to one shared empty object when the field is missing or no
// object, so `document` must outlive it.
const json& Object(const json& document, const char* field) {
  static const json kEmpty = json::object();
  const auto found = document.find(field);
  return found != document.end() && found->is_object() ? *found : kEmpty;
}

std::string Text(const json& document, const char* field) {
  const auto found = document.find(field);
  return found != document.end() && found->is_string() ? found->get<std::string>() : std::string();
}

std::int64_t RecordTimeNow() { return TicksOf(std::chrono::system_clock::now()); }

// The fields both kinds of record share, changed by one result.
template <typename Result>
void AddResult(json& document, const Result& result, const char* allTimeField, const char* historyField, json entry) {
  // The latest result's country replaces the stored one.
  document["Country"] = result.country;
  document["TotalGames"] = SaturatingSum(U32(document, "TotalGames"), 1);
  if (result.gameResult == GameResult::Win) document["Wins"] = SaturatingSum(U32(document, "Wins"), 1);
  if (result.gameResult == GameResult::Lose) document["Loses"] = SaturatingSum(U32(document, "Loses"), 1);
  // Worked on as a copy and put back below, which also covers a first result, when the field does
  // not exist yet.
  json allTime = Object(document, allTimeField);
  allTime["killCount"] = SaturatingSum(U32(allTime, "killCount"), result.killCount);
  allTime["assistCount"] = SaturatingSum(U32(allTime, "assistCount"), result.assistCount);
  allTime["deathCount"] = SaturatingSum(U32(allTime, "deathCount"), result.deathCount);
  allTime["score"] = SaturatingSum(U32(allTime, "score"), result.score);
  allTime["recordTime"] = RecordTimeNow();
  document[allTimeField] = allTime;
  json history = document.value(historyField, json::array());
  // A stored value of another type is dropped for an empty list, as push_back would throw on it.
  if (!history.is_array()) history = json::array();
  // Newest at the end; the loop after it drops from the front until 20 are left, so a longer
  // stored list is cut down too.
  history.push_back(std::move(entry));
  while (history.size() > kHistoryLimit) history.erase(history.begin());
  document[historyField] = history;
}

json HistoryEntry(const PlayerPvpResult& result) {
  return {{"killCount", result.killCount},   {"assistCount", result.assistCount},
          {"deathCount", result.deathCount}, {"score", result.score},
          {"gameResult", static_cast<std::uint32_t>(result.gameResult)}, {"recordTime", RecordTimeNow()}};
}

// Finds the record of `filter`, changes it and writes it back over its version; a missing
// one is made from `made`.
void UpdateRecord(DocDb::Collection collection, const DocDb::Filter& filter, const json& made,
                  const std::function<void(json&)>& change) {
  // Each attempt reads the record anew and runs `change` on that copy, so `change` may run several
  // times and must touch nothing but the document it is given.
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    const auto found = collection.FindOne(filter);
    json document = found ? *found : made;
    change(document);
    try {
      if (!found) {
        // The first version; the replace below compares against it, and a record without the field
        // counts as version 0.
        document["Version"] = 0;
        collection.Insert(document);
        return;
      }
      const std::string id = document["_id"].get<std::string>();
      const std::int64_t version = document.value("Version", json(0)).is_number_integer() ? document["Version"].get<std::int64_t>() : 0;
      // The id goes to the replace on its own, not inside the new document.
      document.erase("_id");
      // False means the record changed since it was read; the next attempt starts from the newer
      // one, so no result is lost.
      if (collection.ReplaceIfVersion(id, version, document)) return;
    } catch (const DocDb::DuplicateKeyError& error) {
      // Another writer made the record first: change that one.
      if (error.Field() == "_id") throw;
    }
  }
  throw std::runtime_error("a score record kept changing under its update");
}

// One mapping for the indexes, the pages and the places, so they cannot disagree on the field. A
// value outside the three cases sorts by score.
const char* SortPath(PlayerRankingSorting sorting) {
  switch (sorting) {
    case PlayerRankingSorting::Wins: return "WinsKey";
    case PlayerRankingSorting::Kills: return "KillsKey";
    case PlayerRankingSorting::Score: break;
  }
  return "ScoreKey";
}

// The values fill the row by position, so their order has to follow the fields of
// PlayerScoreDataInfo.
PlayerScoreDataInfo ScoreRow(const json& document) {
  const json& allTime = Object(document, "AllTimeScoreData");
  return {Text(document, "Username"), U32(allTime, "score"), U32(document, "Wins"), U32(document, "Loses"),
          U32(document, "TotalGames"), U32(allTime, "killCount"), U32(document, "Country")};
}

PlayerBattleRankingDataInfo RankedRow(const json& document) {
  const json& allTime = Object(document, "AllTimeBattleScoreData");
  return {Text(document, "Username"),   I32(document, "Merits"),     U32(allTime, "score"),
          U32(document, "Wins"),        U32(document, "Loses"),      U32(document, "TotalGames"),
          U32(allTime, "killCount"),    U32(document, "Country")};
}

// Keeps all 64 bits, as a rank key soon exceeds what U32 can hold.
std::int64_t IntOf(const json& document, const char* field) {
  const auto found = document.find(field);
  return found != document.end() && found->is_number_integer() ? found->get<std::int64_t>() : 0;
}

// Rounds up: with 20 rows a page, 40 records give 2 pages, 41 give 3 and none give 0.
std::uint32_t PagesOf(std::size_t total) {
  return static_cast<std::uint32_t>((total + kRankingPageRows - 1) / kRankingPageRows);
}

}  // namespace

RankingStore::RankingStore(std::shared_ptr<DocDb::Database> database) : database_(std::move(database)) {}

void RankingStore::Setup() {
  auto scores = database_->GetCollection(kScores);
  // Besides the lookup, this makes the second of two concurrent first inserts fail, which
  // UpdateRecord answers by changing the record that won.
  scores.CreateUniqueIndex("UsernameKey");
  for (const auto sorting : {PlayerRankingSorting::Score, PlayerRankingSorting::Wins, PlayerRankingSorting::Kills})
    scores.CreateSortedIndex(SortPath(sorting));
  auto ranked = database_->GetCollection(kRanked);
  ranked.CreateUniqueIndex("SeasonUserKey");
  ranked.CreateSortedIndex(kRankKey);
}

void RankingStore::RecordPvpResult(const PlayerPvpResult& result) {
  const std::string key = RankingKey(result.playerName);
  const json made = {{"UsernameKey", key}, {"Username", result.playerName}};
  UpdateRecord(database_->GetCollection(kScores), {{"UsernameKey", key}}, made, [&](json& document) {
    AddResult(document, result, "AllTimeScoreData", "PlayerScoreDataHistory", HistoryEntry(result));
    // The reference stays valid while the keys below are added, because a json object is a
    // std::map and inserting does not move its elements.
    const json& allTime = document["AllTimeScoreData"];
    document["ScoreKey"] = U32(allTime, "score");
    document["WinsKey"] = U32(document, "Wins");
    document["KillsKey"] = U32(allTime, "killCount");
  });
}

void RankingStore::RecordRankedResult(const std::string& season, const PlayerRankedBattleResult& result) {
  const std::string key = RankingKey(result.playerName);
  // One record per season and user; the newline keeps season and name from running together.
  const std::string seasonUser = season + "\n" + key;
  const json made = {{"SeasonUserKey", seasonUser}, {"SeasonIdentifier", season}, {"UsernameKey", key},
                     {"Username", result.playerName}, {"Merits", 0}};
  UpdateRecord(database_->GetCollection(kRanked), {{"SeasonUserKey", seasonUser}}, made,
               [&](json& document) {
                 json entry = {{"killCount", result.killCount},
                               {"assistCount", result.assistCount},
                               {"deathCount", result.deathCount},
                               {"score", result.score},
                               {"meritsChanged", result.meritsChanged},
                               {"gameResult", static_cast<std::uint32_t>(result.gameResult)},
                               {"recordTime", RecordTimeNow()}};
                 AddResult(document, result, "AllTimeBattleScoreData", "PlayerBattleScoreDataHistory", std::move(entry));
                 // Summed in 64 bits, so a large change cannot overflow before the clamp: 30
                 // merits with a change of -50 give 0. The history entry keeps the -50 as
                 // reported.
                 const std::int64_t merits =
                     std::clamp<std::int64_t>(static_cast<std::int64_t>(I32(document, "Merits")) + result.meritsChanged, 0,
                                              INT32_MAX);
                 document["Merits"] = merits;
                 // Wins beyond 2097151 are cut for the key only; more would spill into the merits
                 // bits.
                 const std::uint64_t wins = std::min<std::uint64_t>(U32(document, "Wins"), (1ULL << kWinsBits) - 1);
                 // Merits decide and wins break ties: 3 merits and 5 wins give 3 * 2097152 + 5 =
                 // 6291461, below the 8388608 of 4 merits without a win.
                 document[kRankKey] = static_cast<std::int64_t>((static_cast<std::uint64_t>(merits) << kWinsBits) | wins);
               });
}

RankingPage RankingStore::Page(PlayerRankingSorting sorting, std::uint32_t page) const {
  auto scores = database_->GetCollection(kScores);
  const char* path = SortPath(sorting);
  RankingPage answer;
  // The keys are never negative, so the bound of -1 leaves no record out.
  answer.maxPages = PagesOf(scores.CountWhere({}, path, -1));
  const auto documents =
      scores.FindSorted({}, path, true, static_cast<std::size_t>(page) * kRankingPageRows, kRankingPageRows, kNameKey);
  for (const auto& document : documents) answer.rows.push_back(ScoreRow(document));
  return answer;
}

std::optional<std::pair<std::uint32_t, PlayerScoreDataInfo>> RankingStore::Place(PlayerRankingSorting sorting,
                                                                                  const std::string& username) const {
  auto scores = database_->GetCollection(kScores);
  const auto document = scores.FindOne({{"UsernameKey", RankingKey(username)}});
  if (!document) return std::nullopt;
  const char* path = SortPath(sorting);
  // Counts the records with a higher key, and those with an equal key whose name comes first; two
  // such records make this user third.
  const std::size_t ahead =
      scores.CountAhead({}, path, static_cast<double>(IntOf(*document, path)), kNameKey, Text(*document, kNameKey));
  return std::make_pair(static_cast<std::uint32_t>(ahead + 1), ScoreRow(*document));
}

RankedPage RankingStore::RankedPageOf(const std::string& season, std::uint32_t page) const {
  auto ranked = database_->GetCollection(kRanked);
  RankedPage answer;
  answer.maxPages = PagesOf(RankedCount(season));
  const auto documents = ranked.FindSorted({{"SeasonIdentifier", season}}, kRankKey, true,
                                           static_cast<std::size_t>(page) * kRankingPageRows, kRankingPageRows, kNameKey);
  for (const auto& document : documents) answer.rows.push_back(RankedRow(document));
  return answer;
}

std::optional<RankedPlace> RankingStore::RankedPlaceOf(const std::string& season, const std::string& username) const {
  auto ranked = database_->GetCollection(kRanked);
  const auto document = ranked.FindOne({{"SeasonUserKey", season + "\n" + RankingKey(username)}});
  if (!document) return std::nullopt;
  const std::size_t ahead = ranked.CountAhead({{"SeasonIdentifier", season}}, kRankKey,
                                              static_cast<double>(IntOf(*document, kRankKey)), kNameKey,
                                              Text(*document, kNameKey));
  // The total comes from a count of its own, so a result recorded in between can show in one
  // number and not the other.
  return RankedPlace{static_cast<std::uint32_t>(ahead + 1), RankedCount(season), RankedRow(*document)};
}

std::uint32_t RankingStore::RankedCount(const std::string& season) const {
  return static_cast<std::uint32_t>(
      database_->GetCollection(kRanked).CountWhere({{"SeasonIdentifier", season}}, kRankKey, -1));
}

std::vector<RankedEntry> RankingStore::RankedBatch(const std::string& season, std::size_t skip, std::size_t limit) const {
  // Names are unique within a run, so the order has no open ties, and successive batches neither
  // repeat nor miss a player while the ranking stands still.
  const auto documents =
      database_->GetCollection(kRanked).FindSorted({{"SeasonIdentifier", season}}, kRankKey, true, skip, limit, kNameKey);
  std::vector<RankedEntry> batch;
  batch.reserve(documents.size());
  // The place is taken from the batch's size before the push: with `skip` 1000 the first entry
  // gets 1001.
  for (const auto& document : documents)
    batch.push_back({Text(document, "Username"), static_cast<std::uint32_t>(skip + batch.size() + 1)});
  return batch;
}

}  // namespace Korvane::GameOps
