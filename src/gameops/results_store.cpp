/*
 * Applies the entries of match reports to stored player and season records and keeps an entry from
 * counting twice. ApplyOnce opens a transaction, looks up the entry's ledger row, runs the effect
 * it is given and records it; GiveGameEndReward, ReduceStamina and Charge fit as such effects,
 * each returning an EntryOutcome and filling a CommittedReward. Player records change through
 * PlayerStore, season records through a versioned replace retried here. A lost race for the ledger
 * row abandons the transaction and starts again from a fresh read.
 */
#include "gameops/results_store.h"

#include <algorithm>
#include <stdexcept>

#include "gameops/player_documents.h"
#include "gameops/store_collections.h"
#include "masterserver/modules/account_names.h"
#include "playerdata/binary_form.h"

namespace Korvane::GameOps {
namespace {

namespace DocDb = Vessik::MasterServer::DocDb;
using nlohmann::json;

constexpr const char* kReports = "gameReports";
using Collections::kBattle;
using Collections::kBattlePass;
constexpr std::int64_t kTicksPerSecond = 10'000'000;

std::string SeasonUserKey(const std::string& season, const std::string& username) {
  return season + "\n" + Vessik::MasterServer::UsernameKey(username);
}

std::int64_t VersionOf(const json& document) {
  const auto version = document.find("Version");
  return version != document.end() && version->is_number_integer() ? version->get<std::int64_t>() : 0;
}

// A ledger row taken by another writer between our read and our write: read again.
struct LedgerConflict {};

// Applies `change` to a season record (battle level or battle pass) with a versioned
// replace; the record is made first when missing. Inside the caller's transaction.
template <typename Record>
Record UpdateSeasonRecord(PlayerStore& players, DocDb::Database& database, const char* collectionName,
                          const std::string& season, const std::string& username,
                          const std::function<Record(const json&)>& read, const std::function<json(const Record&)>& write,
                          const std::function<void(Record&)>& change) {
  auto collection = database.GetCollection(collectionName);
  const std::string key = SeasonUserKey(season, username);
  // Each attempt reads the document anew and runs `change` on that reading, so a gain is added to
  // another writer's result instead of overwriting it. `change` may therefore run several times
  // and should depend on nothing but the record it gets.
  for (int attempt = 0; attempt < PlayerStore::kVersionAttempts; ++attempt) {
    auto document = collection.FindOne({{"SeasonUserKey", key}});
    if (!document) {
      if (std::string(collectionName) == kBattle) {
        players.FindOrCreateBattleData(season, username);
      } else {
        players.FindOrCreateBattlePass(season, username, {});
      }
      document = collection.FindOne({{"SeasonUserKey", key}});
      if (!document) throw std::runtime_error("a season record could not be made");
    }
    Record record = read(*document);
    change(record);
    json replaced = *document;
    // Merging over the stored document keeps the fields that `write` does not produce. The _id is
    // dropped because it selects the document and is passed separately.
    replaced.update(write(record));
    replaced.erase("_id");
    if (collection.ReplaceIfVersion((*document)["_id"].get<std::string>(), VersionOf(*document), replaced)) return record;
  }
  throw std::runtime_error("a season record kept changing under its update");
}

}  // namespace

// Comparing with UINT32_MAX - b tests for overflow without overflowing: for a = 4294967290 and b =
// 10 the limit is 4294967285, a lies above it, and the result is 4294967295 instead of a wrapped
// 4.
std::uint32_t SaturatingAdd(std::uint32_t a, std::uint32_t b) { return a > UINT32_MAX - b ? UINT32_MAX : a + b; }

PlayerGameEndReward ClampReward(const PlayerGameEndReward& entry, const ResultCaps& caps, bool& clamped) {
  PlayerGameEndReward out = entry;
  clamped = false;
  const auto cap = [&clamped](std::uint32_t& value, std::uint32_t limit) {
    if (value > limit) {
      value = limit;
      clamped = true;
    }
  };
  // Stamina is signed, so it needs a lower bound as well: with a cap of 100, 130 becomes 100 and
  // -5 becomes 0. The cap must not be negative, as std::clamp requires its bounds in order.
  if (out.staminaUsage < 0 || out.staminaUsage > caps.stamina) {
    out.staminaUsage = std::clamp(out.staminaUsage, 0, caps.stamina);
    clamped = true;
  }
  cap(out.experience, caps.experience);
  cap(out.battleExperience, caps.battleExperience);
  CurrencyReward& c = out.currencyReward;
  for (std::uint32_t* amount : {&c.DiamondReward, &c.CoinReward, &c.MedalReward, &c.SteelReward, &c.CopperReward,
                                &c.ArenaTicketReward})
    cap(*amount, caps.currency);
  return out;
}

ResultsStore::ResultsStore(std::shared_ptr<DocDb::Database> database, PlayerStore& players)
    : database_(std::move(database)), players_(players) {}

void ResultsStore::Setup() {
  auto reports = database_->GetCollection(kReports);
  // The unique key makes the second of two racing first inserts for one entry fail in ApplyOnce;
  // the index on Time serves PruneLedger's oldest-first read.
  reports.CreateUniqueIndex("Key");
  reports.CreateSortedIndex("Time");
}

std::size_t ResultsStore::PruneLedger(std::chrono::system_clock::time_point before, std::size_t batch) {
  auto reports = database_->GetCollection(kReports);
  const std::int64_t cutoff = TicksOf(before);
  std::size_t removed = 0;
  // Rows come oldest first, so the first one at or past the cutoff ends the pass. One call reads
  // at most `batch` rows, so a longer backlog takes several calls.
  for (const auto& row : reports.FindSorted({}, "Time", false, 0, batch)) {
    const json& time = row["Time"];
    if (!time.is_number_integer() || time.get<std::int64_t>() >= cutoff) break;
    // The time in the filter keeps a row that a later match's entry rewrote since the read.
    removed += reports.RemoveMany({{"_id", row["_id"]}, {"Time", time}});
  }
  return removed;
}

EntryOutcome ResultsStore::ApplyOnce(const std::string& roomUid, std::int16_t code, const std::string& username,
                                     std::chrono::seconds minInterval, const std::function<EntryOutcome()>& effect,
                                     std::string* payload) {
  auto reports = database_->GetCollection(kReports);
  const std::string key = roomUid + "\n" + std::to_string(code) + "\n" + Vessik::MasterServer::UsernameKey(username);
  for (int attempt = 0; attempt < PlayerStore::kVersionAttempts; ++attempt) {
    EntryOutcome outcome = EntryOutcome::Duplicate;
    try {
      database_->Transaction([&] {
        const auto row = reports.FindOne({{"Key", key}});
        const std::int64_t now = TicksOf(std::chrono::system_clock::now());
        if (row) {
          // A row without an integer Time counts as written at 0, long past the interval, so the
          // entry applies and rewrites the row. With an interval of 60 seconds, or 600,000,000
          // ticks, a row 45 seconds old makes a duplicate, while one exactly 60 seconds old does
          // not.
          const std::int64_t at = row->value("Time", json(0)).is_number_integer() ? (*row)["Time"].get<std::int64_t>() : 0;
          if (now - at < minInterval.count() * kTicksPerSecond) {
            if (payload) *payload = row->value("Payload", json("")).is_string() ? (*row)["Payload"].get<std::string>() : "";
            outcome = EntryOutcome::Duplicate;
            return;
          }
        }
        // The effect runs before the row is written so that it can fill `payload`, which is stored
        // below. It may run once per attempt, so whatever it changes outside the transaction must
        // bear repeating.
        outcome = effect();
        // This leaves the transaction without an exception, so nothing undoes what the effect
        // wrote; an effect has to refuse before its first write.
        if (outcome != EntryOutcome::Applied) return;
        json written = {{"Key", key},
                        {"RoomUid", roomUid},
                        {"Code", code},
                        {"UsernameKey", Vessik::MasterServer::UsernameKey(username)},
                        {"Time", now},
                        {"Payload", payload ? *payload : std::string()}};
        // A first row relies on the unique key against a concurrent insert, a later one on the
        // version read above. Throwing out of the transaction keeps the effect from being
        // committed without its ledger row.
        if (!row) {
          reports.Insert(written);
        } else if (!reports.ReplaceIfVersion((*row)["_id"].get<std::string>(), VersionOf(*row), written)) {
          throw LedgerConflict{};
        }
      });
      return outcome;
    } catch (const LedgerConflict&) {
      // Another writer took the row: the next read sees it.
    } catch (const DocDb::DuplicateKeyError& error) {
      // A clash on Key is a lost race for the ledger row and is tried again; one on another field
      // comes from the effect and goes to the caller.
      if (error.Field() != "Key") throw;
    }
  }
  throw std::runtime_error("a report's ledger row kept changing under its update");
}

EntryOutcome ResultsStore::GiveGameEndReward(const PlayerGameEndReward& entry, const BattleSeasons& seasons,
                                             CommittedReward& committed) {
  RecordChange applied;
  committed.player = players_.Update(
      entry.username,
      [&entry](PlayerData& record) {
        std::uint32_t parts = 0;
        if (entry.staminaUsage > 0) {
          record.RestData->ChangeStamina(-entry.staminaUsage);
          parts |= RestPart;
        }
        if (entry.experience > 0) {
          record.LevelingData->GainExperience(entry.experience);
          parts |= LevelingPart;
        }
        const CurrencyReward& c = entry.currencyReward;
        CurrencyData& balance = *record.CurrencyData;
        if (!c.IsZero()) {
          balance.Diamond = SaturatingAdd(balance.Diamond, c.DiamondReward);
          balance.Coin = SaturatingAdd(balance.Coin, c.CoinReward);
          balance.Medal = SaturatingAdd(balance.Medal, c.MedalReward);
          balance.Steel = SaturatingAdd(balance.Steel, c.SteelReward);
          balance.Copper = SaturatingAdd(balance.Copper, c.CopperReward);
          balance.ArenaTicket = SaturatingAdd(balance.ArenaTicket, c.ArenaTicketReward);
          parts |= CurrencyPart;
        }
        // Nothing to change still writes the ledger row: the entry counted.
        return RecordChange{parts, false};
      },
      &applied);
  // Leaving before the season records are touched keeps the rule that an outcome other than
  // Applied has written nothing.
  if (!committed.player) return EntryOutcome::NoRecord;
  committed.parts = applied.parts;
  // Both records get the full gain, not a share: 200 battle experience adds 200 to the battle
  // level and 200 to the pass. An empty season name skips that record and leaves its level in
  // `committed` unset.
  if (entry.battleExperience > 0) {
    const std::uint32_t gain = entry.battleExperience;
    if (!seasons.battleSeason.empty()) {
      committed.battleLevel =
          UpdateSeasonRecord<PlayerBattleData>(
              players_, *database_, kBattle, seasons.battleSeason, entry.username, BattleDataOfDocument,
              BattleDataDocument, [gain](PlayerBattleData& record) { record.LevelingData.GainExperience(gain); })
              .LevelingData;
    }
    if (!seasons.passSeason.empty()) {
      committed.passLevel = UpdateSeasonRecord<PlayerBattlePassSeasonData>(
                                players_, *database_, kBattlePass, seasons.passSeason, entry.username,
                                BattlePassOfDocument, BattlePassDocument,
                                [gain](PlayerBattlePassSeasonData& record) { record.LevelingData.GainExperience(gain); })
                                .LevelingData;
    }
  }
  return EntryOutcome::Applied;
}

EntryOutcome ResultsStore::ReduceStamina(const std::string& username, std::int32_t stamina, CommittedReward& committed) {
  RecordChange applied;
  committed.player = players_.Update(
      username,
      [stamina](PlayerData& record) {
        // Nothing to take still ends as Applied with no parts when the player exists, so ApplyOnce
        // records the entry.
        if (stamina <= 0) return RecordChange{};
        record.RestData->ChangeStamina(-stamina);
        return RecordChange{RestPart, false};
      },
      &applied);
  if (!committed.player) return EntryOutcome::NoRecord;
  committed.parts = applied.parts;
  return EntryOutcome::Applied;
}

EntryOutcome ResultsStore::Charge(const std::string& username, const CurrencyAmount& fee, CommittedReward& committed) {
  bool affordable = true;
  RecordChange applied;
  committed.player = players_.Update(
      username,
      [&](PlayerData& record) {
        CurrencyData& balance = *record.CurrencyData;
        const std::int32_t stamina = record.RestData->stamina;
        // All amounts are tested before any is taken: with 500 coins and 3 medals, a fee of 200
        // coins and 5 medals fails on the medals and the coins stay at 500. Stamina is compared in
        // 64 bits so that the signed balance and the fee both keep their values.
        affordable = balance.Diamond >= fee.diamondAmount && balance.Coin >= fee.coinAmount &&
                     balance.Medal >= fee.medalAmount && balance.Steel >= fee.steelAmount &&
                     balance.Copper >= fee.copperAmount && balance.ArenaTicket >= fee.arenaTicketAmount &&
                     static_cast<std::int64_t>(stamina) >= static_cast<std::int64_t>(fee.staminaAmount);
        if (!affordable || fee.IsZero()) return RecordChange{};
        balance.Diamond -= fee.diamondAmount;
        balance.Coin -= fee.coinAmount;
        balance.Medal -= fee.medalAmount;
        balance.Steel -= fee.steelAmount;
        balance.Copper -= fee.copperAmount;
        balance.ArenaTicket -= fee.arenaTicketAmount;
        std::uint32_t parts = CurrencyPart;
        if (fee.staminaAmount > 0) {
          record.RestData->ChangeStamina(-static_cast<std::int32_t>(fee.staminaAmount));
          parts |= RestPart;
        }
        return RecordChange{parts, false};
      },
      &applied);
  if (!committed.player) return EntryOutcome::NoRecord;
  // An unaffordable fee and a zero fee both return an empty change from the update, so this flag
  // is what tells them apart.
  if (!affordable) return EntryOutcome::NotAffordable;
  committed.parts = applied.parts;
  return EntryOutcome::Applied;
}

}  // namespace Korvane::GameOps
