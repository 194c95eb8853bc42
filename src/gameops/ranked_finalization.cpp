/*
 * Grants the ladder rewards of a ended run in batches and later hands each player's rank out at
 * sign-in. FinalizeRankedRun takes up the run's document in the seasons collection, walks the
 * ranking from the stored FinalizedThrough, and for each entry writes a reward row and changes the
 * player record in one transaction. A batch's grants are reported only after its commits, and the
 * progress is stored last, so a stop in between repeats the batch and the rows' unique key turns
 * the repeats into skips. The same rows start with Notified false, which the sign-in functions
 * look for and flip.
 */
#include "gameops/ranked_finalization.h"

#include <chrono>

#include "gameops/store_collections.h"
#include "masterserver/modules/account_names.h"
#include "playerdata/binary_form.h"

namespace Korvane::GameOps {
namespace {

namespace DocDb = Vessik::MasterServer::DocDb;
using nlohmann::json;

constexpr const char* kRewards = "rankedRewards";
constexpr const char* kSeasons = Collections::kRankedSeasons;

// Stops at the 32-bit maximum instead of wrapping: the test compares with UINT32_MAX - b, which
// cannot itself overflow.
std::uint32_t Add(std::uint32_t a, std::uint32_t b) { return a > UINT32_MAX - b ? UINT32_MAX : a + b; }

// The reward on the record: items not owned at level 0, the compensation of owned ones
// where the content gives one, and the amounts.
std::uint32_t GrantLadderReward(PlayerData& record, const LadderRankReward& reward) {
  std::uint32_t parts = 0;
  CurrencyAmount amount = reward.content.currencyAmount;
  for (const auto& entry : reward.content.items) {
    // An id outside 32 bits would become another item's id in the cast below, so the entry is
    // passed over, its compensation included.
    if (entry.item.id < 0 || entry.item.id > UINT32_MAX) continue;
    if (record.InventoryData->TryAddItem(static_cast<std::uint32_t>(entry.item.id), 0)) {
      parts |= InventoryPart;
    } else if (entry.enableCompensation) {
      // Joins the reward's own amount, so compensation goes through the same capped sums and
      // stamina step below.
      amount = amount + entry.compensation;
    }
  }
  CurrencyData& balance = *record.CurrencyData;
  const std::uint32_t before[] = {balance.Diamond, balance.Coin, balance.Medal, balance.Steel, balance.Copper,
                                  balance.ArenaTicket};
  balance.Diamond = Add(balance.Diamond, amount.diamondAmount);
  balance.Coin = Add(balance.Coin, amount.coinAmount);
  balance.Medal = Add(balance.Medal, amount.medalAmount);
  balance.Steel = Add(balance.Steel, amount.steelAmount);
  balance.Copper = Add(balance.Copper, amount.copperAmount);
  balance.ArenaTicket = Add(balance.ArenaTicket, amount.arenaTicketAmount);
  const std::uint32_t after[] = {balance.Diamond, balance.Coin, balance.Medal, balance.Steel, balance.Copper,
                                 balance.ArenaTicket};
  // The mask names currency only when a balance really moved; a balance already at the maximum
  // does not count. With a mask of 0 the store writes no record.
  if (!std::equal(std::begin(before), std::end(before), std::begin(after))) parts |= CurrencyPart;
  if (amount.staminaAmount > 0) {
    // ChangeStamina gets a signed value; without the cap a large amount would turn negative in the
    // cast.
    record.RestData->ChangeStamina(static_cast<std::int32_t>(std::min<std::uint32_t>(amount.staminaAmount, INT32_MAX)));
    parts |= RestPart;
  }
  return parts;
}

// Gives the run's document, made on first use; since the fields are set on insert only, progress
// already stored stays as it is. When another process makes it at the same moment, the duplicate
// key error means it now exists, and the second call finds it.
json RunDocument(DocDb::Database& database, const RankedRun& run) {
  DocDb::Update made;
  made.setOnInsert = {{"SeasonItemID", run.season->id}, {"SeasonNumber", run.number}, {"Finalized", false},
                      {"FinalizedThrough", 0}};
  auto seasons = database.GetCollection(kSeasons);
  try {
    return seasons.FindAndModify({{"SeasonIdentifier", run.identifier}}, made, true).value();
  } catch (const DocDb::DuplicateKeyError&) {
    return seasons.FindAndModify({{"SeasonIdentifier", run.identifier}}, made, true).value();
  }
}

}  // namespace

void SetupRankedRewards(DocDb::Database& database) {
  auto rewards = database.GetCollection(kRewards);
  rewards.CreateUniqueIndex("Key");
  rewards.CreateIndex("UsernameKey");
}

// A missing document, a missing field or a value other than true all read as not finalized.
bool IsRunFinalized(DocDb::Database& database, const std::string& identifier) {
  const auto document = database.GetCollection(kSeasons).FindOne({{"SeasonIdentifier", identifier}});
  return document && document->value("Finalized", json(false)) == json(true);
}

std::size_t FinalizeRankedRun(DocDb::Database& database, PlayerStore& players, const RankingStore& rankings,
                              const RankedRun& run,
                              const std::function<void(const LadderGrant&)>& granted, std::size_t batchSize,
                              bool groupCommit) {
  // With a batch size of 0 the loop would never end, as no batch can be smaller than it.
  if (!run.season || batchSize == 0) return 0;
  // The unique index on Key has to stand before the first insert: it alone makes a repeated grant
  // fail.
  SetupRankedRewards(database);
  auto rewards = database.GetCollection(kRewards);
  auto seasons = database.GetCollection(kSeasons);
  const json document = RunDocument(database, run);
  if (document.value("Finalized", json(false)) == json(true)) return 0;
  // Batches before this one were granted whole; the ranking cannot change once the run has
  // ended, so the places stay.
  std::size_t skip = document.value("FinalizedThrough", json(0)).is_number_unsigned()
                         ? document["FinalizedThrough"].get<std::size_t>()
                         : 0;
  const std::uint32_t total = rankings.RankedCount(run.identifier);
  std::size_t made = 0;
  while (true) {
    const auto batch = rankings.RankedBatch(run.identifier, skip, batchSize);
    // With a connection of its own, one flush for the batch where the backend can (each
    // grant stays its own transaction inside it); nothing of a batch is told before it is
    // durable.
    std::vector<LadderGrant> committed;
    if (groupCommit) database.BeginGroup();
    // Closes the group when an exception leaves the batch. It swallows errors because a throw
    // during unwinding would end the process, and it starts as ended when no group was begun.
    struct GroupEnd {
      DocDb::Database& database;
      bool ended = false;
      ~GroupEnd() {
        if (ended) return;
        try {
          database.EndGroup();
        } catch (...) {
        }
      }
    } group{database, !groupCommit};
    for (const RankedEntry& entry : batch) {
      LadderGrant grant;
      grant.username = entry.username;
      grant.rank = run.season->GetLadderRank(entry.place, total);
      // Null when the rank has no reward; the row is still written, so the player is told the
      // rank.
      const LadderRankReward* reward = run.season->GetLadderRankReward(grant.rank);
      // The newline keeps the parts apart: run "S1" with "2bob" and run "S12" with "bob" would
      // otherwise share a key.
      const std::string key = run.identifier + "\n" + Vessik::MasterServer::UsernameKey(entry.username);
      try {
        database.Transaction([&] {
          // Comes before the record is touched, so a player granted earlier fails here and gets
          // nothing twice.
          rewards.Insert({{"Key", key},
                          {"Username", entry.username},
                          {"SeasonItemID", run.season->id},
                          {"SeasonNumber", run.number},
                          {"SeasonIdentifier", run.identifier},
                          {"Rewarded", true},
                          {"LadderRank", static_cast<std::int32_t>(grant.rank)},
                          {"Notified", false},
                          {"UsernameKey", Vessik::MasterServer::UsernameKey(entry.username)}});
          if (!reward) return;
          RecordChange applied;
          grant.player = players.Update(
              entry.username, [&](PlayerData& record) { return RecordChange{GrantLadderReward(record, *reward), false}; }, &applied);
          grant.parts = applied.parts;
        });
      } catch (const DocDb::DuplicateKeyError& error) {
        // Only a clash on Key means an earlier grant; any other duplicate is a real error.
        if (error.Field() != "Key") throw;
        continue;  // granted by an earlier run of the finalization
      }
      committed.push_back(std::move(grant));
    }
    if (groupCommit) {
      // Set before the call, so that a failing EndGroup is not called again by the destructor.
      group.ended = true;
      database.EndGroup();
    }
    made += committed.size();
    if (granted) {
      for (const LadderGrant& grant : committed) granted(grant);
    }
    skip += batch.size();
    // With 2500 players and batches of 1000 the third batch, of 500, is the last; with 2000 an
    // empty third one ends the run. A run without players is finalized at once.
    const bool done = batch.size() < batchSize;
    seasons.FindAndModify({{"SeasonIdentifier", run.identifier}},
                          DocDb::Update{.set = {{"FinalizedThrough", skip}, {"Finalized", done},
                                                {"FinalizingTime", TicksOf(std::chrono::system_clock::now())}}});
    if (done) break;
  }
  return made;
}

bool HasUnnotifiedRewards(DocDb::Database& database, const std::string& username) {
  // Whether there is one, not what it holds.
  return database.GetCollection(kRewards)
      .FindOne({{"UsernameKey", Vessik::MasterServer::UsernameKey(username)}, {"Notified", false}}, DocDb::Fields())
      .has_value();
}

std::vector<LadderRank> TakeUnnotifiedRewards(DocDb::Database& database, const std::string& username) {
  std::vector<LadderRank> ranks;
  auto rewards = database.GetCollection(kRewards);
  for (const auto& document : rewards.Find({{"UsernameKey", Vessik::MasterServer::UsernameKey(username)}, {"Notified", false}})) {
    // Taken by whoever flips it: a second sign-in at the same moment pushes nothing twice.
    const auto taken = rewards.FindAndModify({{"_id", document["_id"]}, {"Notified", false}},
                                             DocDb::Update{.set = {{"Notified", true}}});
    // Nothing was taken when another sign-in flipped the row first. A row whose rank is not an
    // integer is marked told but adds no rank.
    if (taken && (*taken)["LadderRank"].is_number_integer())
      ranks.push_back(static_cast<LadderRank>((*taken)["LadderRank"].get<std::int32_t>()));
  }
  return ranks;
}

}  // namespace Korvane::GameOps
