#include "gameops/economy_store.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>

#include "gameops/economy_rules.h"
#include "gameops/player_documents.h"
#include "gameops/request_forms.h"
#include "gameops/store_collections.h"
#include "masterserver/modules/account_names.h"
#include "playerdata/binary_form.h"

namespace Korvane::GameOps {
namespace {

namespace DocDb = Vessik::MasterServer::DocDb;
using nlohmann::json;

using Collections::kPlayers;
constexpr const char* kDailyRewards = "dailyRewards";
constexpr const char* kAdRewards = "adRewards";
using Collections::kMissions;
using Collections::kBattle;
using Collections::kBattlePass;
constexpr const char* kRedeemCodes = "redeemCodes";
constexpr const char* kRedeemUses = "redeemUses";
constexpr std::size_t kRedeemCodeMaxBytes = 64;

std::string Key(const std::string& username) { return Vessik::MasterServer::UsernameKey(username); }
std::string SeasonKey(const std::string& season, const std::string& username) { return season + "\n" + Key(username); }

std::int64_t VersionOf(const json& document) {
  const auto version = document.find("Version");
  return version != document.end() && version->is_number_integer() ? version->get<std::int64_t>() : 0;
}

// Another writer changed a side document between our read and our write.
struct StepConflict {};

constexpr int kClaimAttempts = 64;

// A user's document of a collection keyed by the user, as a step starts from it when the
// user has none.
json FreshUserDocument(const std::string& username, json fields) {
  fields["Username"] = username;
  fields["UsernameKey"] = Key(username);
  return fields;
}

json AmountDocument(const CurrencyAmount& amount) {
  return {{"diamondAmount", amount.diamondAmount}, {"coinAmount", amount.coinAmount},
          {"medalAmount", amount.medalAmount},     {"steelAmount", amount.steelAmount},
          {"copperAmount", amount.copperAmount},   {"staminaAmount", amount.staminaAmount},
          {"arenaTicketAmount", amount.arenaTicketAmount}};
}

CurrencyAmount AmountOf(const json& document) {
  CurrencyAmount amount;
  const auto field = [&document](const char* name) -> std::uint32_t {
    const json value = document.is_object() ? document.value(name, json()) : json();
    return value.is_number_unsigned() ? value.get<std::uint32_t>() : 0;
  };
  amount.diamondAmount = field("diamondAmount");
  amount.coinAmount = field("coinAmount");
  amount.medalAmount = field("medalAmount");
  amount.steelAmount = field("steelAmount");
  amount.copperAmount = field("copperAmount");
  amount.staminaAmount = field("staminaAmount");
  amount.arenaTicketAmount = field("arenaTicketAmount");
  return amount;
}

// Writes the player's record over itself, which holds its row until the transaction ends
// (PostgreSQL) or the whole database (SQLite): every step of the user's that touches side
// documents begins this way, so two of them, in two processes, run one after the other
// instead of reading the same side documents and one of them failing late, again and
// again. False when the user has no record; a writer that got in first is a conflict.
bool ClaimRecord(DocDb::Database& database, const std::string& username) {
  auto players = database.GetCollection(kPlayers);
  // A claim that waited for another writer's commit finds a new version: it reads again
  // inside the same transaction, so the writer that waited is next in line rather than
  // starting over behind a writer that never waits.
  for (int attempt = 0; attempt < kClaimAttempts; ++attempt) {
    auto document = players.FindOne({{"UsernameKey", Key(username)}});
    if (!document) return false;
    const std::string id = (*document)["_id"].get<std::string>();
    const std::int64_t version = VersionOf(*document);
    document->erase("_id");
    if (players.ReplaceIfVersion(id, version, *document)) return true;
  }
  throw StepConflict{};
}

}  // namespace

EconomyStore::EconomyStore(std::shared_ptr<DocDb::Database> database, PlayerStore& players)
    : database_(std::move(database)), players_(players) {}

void EconomyStore::Setup() {
  database_->GetCollection(kDailyRewards).CreateUniqueIndex("UsernameKey");
  database_->GetCollection(kAdRewards).CreateUniqueIndex("UsernameKey");
  database_->GetCollection(kRedeemCodes).CreateUniqueIndex("Code");
  database_->GetCollection(kRedeemUses).CreateUniqueIndex("CodeUserKey");
}

StepResult EconomyStore::Step(const std::string& username, const std::vector<SideDocument>& sides, const Rule& rule,
                               const StoredPlayer* held) {
  // Only where nobody else can have written the record since the caller held it.
  if (!database_->OneWriterAtATime()) held = nullptr;
  for (int attempt = 0; attempt < kStepAttempts; ++attempt) {
    StepResult result;
    // Whether this attempt inserts a document from its fresh form: another writer that made
    // it first (another master on PostgreSQL) makes the step read again.
    bool insertsFresh = false;
    try {
      database_->Transaction([&] {
        result = StepResult{};
        // Where one writer at a time holds the whole store for the transaction, nobody can
        // get in between and the claim would only write the record once more.
        if (!sides.empty() && !database_->OneWriterAtATime() && !ClaimRecord(*database_, username)) {
          result.noRecord = true;
          return;
        }
        std::vector<json> read;
        std::vector<bool> missing;
        for (const auto& side : sides) {
          auto document = database_->GetCollection(side.collection).FindOne({{side.keyField, side.key}});
          missing.push_back(!document && side.fresh.is_object());
          read.push_back(document ? std::move(*document) : missing.back() ? side.fresh : json());
        }
        std::vector<json> working;
        const char* refusal = nullptr;
        RecordChange change;
        // The record's own versioned update, inside this transaction: when it has to read
        // again, the rule runs again on the fresh record and fresh copies of the sides.
        auto stored = players_.Update(username, [&](PlayerData& record) {
          working = read;
          change = {};
          refusal = rule(record, working, change);
          return refusal ? RecordChange{} : change;
        }, nullptr, attempt == 0 ? held : nullptr);
        if (!stored) {
          result.noRecord = true;
          return;
        }
        result.player = std::move(stored);
        result.refusal = refusal;
        if (refusal) {
          result.sides = std::move(read);
          return;
        }
        result.change = change;
        for (std::size_t i = 0; i < sides.size(); ++i) {
          if (working[i] == read[i]) continue;
          auto collection = database_->GetCollection(sides[i].collection);
          json body = working[i];
          body.erase("_id");
          body[sides[i].keyField] = sides[i].key;
          if (read[i].is_null() || missing[i]) {
            body["Version"] = 0;
            insertsFresh = insertsFresh || missing[i];
            working[i]["_id"] = collection.Insert(body);
            working[i]["Version"] = 0;
          } else if (collection.ReplaceIfVersion(read[i]["_id"].get<std::string>(), VersionOf(read[i]), body)) {
            working[i]["Version"] = VersionOf(read[i]) + 1;
          } else {
            throw StepConflict{};
          }
        }
        result.sides = std::move(working);
      });
      return result;
    } catch (const StepConflict&) {
    } catch (const DocDb::DuplicateKeyError&) {
      if (!insertsFresh) throw;
    }
  }
  throw std::runtime_error("the economy step kept meeting other writers");
}

std::optional<json> EconomyStore::InsertMade(const SideDocument& side, const json& made) {
  json body = made;
  body.erase("_id");
  body[side.keyField] = side.key;
  body["Version"] = 0;
  json stored = made;
  try {
    stored["_id"] = database_->GetCollection(side.collection).Insert(body);
  } catch (const DocDb::DuplicateKeyError& error) {
    if (error.Field() != side.keyField) throw;
    return std::nullopt;
  }
  stored["Version"] = 0;
  return stored;
}

SideDocument EconomyStore::DailyRewards(const std::string& username) {
  return {kDailyRewards, "UsernameKey", Key(username),
          FreshUserDocument(username, {{"signRewardDate", 0}, {"currentIndex", 0}})};
}

SideDocument EconomyStore::AdRewards(const std::string& username) {
  return {kAdRewards, "UsernameKey", Key(username),
          FreshUserDocument(username, {{"lastRefreshAdRewardTime", 0},
                                       {"nextObtainAdRewardTime", 0},
                                       {"remainingAdRewardCount", 0},
                                       {"remainingAdStaminaRecoveryCount", 0},
                                       {"remainingAdArenaTickRewardCount", 0}})};
}

SideDocument EconomyStore::Missions(const std::string& username) {
  return {kMissions, "UsernameKey", Key(username),
          FreshUserDocument(username, {{"MissionStateDataList", json::array()},
                                       {"CompletedMissionRecordList", json::array()},
                                       {"CompletedStageRecordList", json::array()},
                                       {"SoloPveRecordList", json::array()},
                                       {"DailyDate", 0},
                                       {"DailyAccepted", 0}})};
}

SideDocument EconomyStore::BattleData(const std::string& season, const std::string& username) {
  return {kBattle, "SeasonUserKey", SeasonKey(season, username), FreshBattleDataDocument(season, username)};
}

SideDocument EconomyStore::BattlePass(const std::string& season, const std::string& username,
                                      const std::vector<std::string>& passes) {
  return {kBattlePass, "SeasonUserKey", SeasonKey(season, username), FreshBattlePassDocument(season, username, passes)};
}

std::optional<std::string> EconomyStore::NormalizeCode(const std::string& typed) {
  const auto isSpace = [](unsigned char c) { return std::isspace(c) != 0; };
  auto begin = std::find_if_not(typed.begin(), typed.end(), isSpace);
  auto end = std::find_if_not(typed.rbegin(), std::string::const_reverse_iterator(begin), isSpace).base();
  std::string code(begin, end);
  if (code.empty() || !IsBoundedText(code, kRedeemCodeMaxBytes) || code.size() > kRedeemCodeMaxBytes) return std::nullopt;
  for (char& c : code) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return code;
}

void EconomyStore::AddRedeemCode(const std::string& code, const RedeemReward& reward, std::uint32_t maxUses,
                                 UtcTime expiry) {
  const auto normalized = NormalizeCode(code);
  if (!normalized) throw std::invalid_argument("a redeem code must be 1 to 64 bytes of text");
  database_->GetCollection(kRedeemCodes)
      .Insert({{"Code", *normalized},
               {"Reward", {{"currencyAmount", AmountDocument(reward.currencyAmount)}, {"items", reward.items}}},
               {"Uses", 0},
               {"MaxUses", maxUses},
               {"Expiry", TicksOf(expiry)},
               {"Version", 0}});
}

StepResult EconomyStore::Redeem(const std::string& username, const std::string& code, UtcTime now) {
  const std::string useKey = code + "\n" + Key(username);
  const std::vector<SideDocument> sides = {{kRedeemCodes, "Code", code, {}}, {kRedeemUses, "CodeUserKey", useKey, {}}};
  const std::int64_t nowTicks = TicksOf(now);
  try {
    return Step(username, sides, [&](PlayerData& record, std::vector<json>& docs, RecordChange& change) -> const char* {
      json& codeDoc = docs[0];
      json& use = docs[1];
      if (codeDoc.is_null() || !use.is_null()) return EconomyMsg::InvalidCode;
      const std::int64_t expiry = codeDoc.value("Expiry", json(0)).is_number_integer() ? codeDoc["Expiry"].get<std::int64_t>() : 0;
      const std::uint64_t uses = codeDoc.value("Uses", json(0)).is_number_unsigned() ? codeDoc["Uses"].get<std::uint64_t>() : 0;
      const std::uint64_t maxUses =
          codeDoc.value("MaxUses", json(0)).is_number_unsigned() ? codeDoc["MaxUses"].get<std::uint64_t>() : 0;
      if (expiry <= nowTicks || (maxUses != 0 && uses >= maxUses)) return EconomyMsg::InvalidCode;
      const json reward = codeDoc.value("Reward", json::object());
      Grant grant;
      grant.currencyAmount = AmountOf(reward.value("currencyAmount", json::object()));
      if (const auto items = reward.find("items"); items != reward.end() && items->is_array()) {
        for (const auto& item : *items) {
          if (!item.is_number_unsigned()) continue;
          BattleLevelRewardItem entry;
          entry.item.id = item.get<std::uint32_t>();
          grant.items.push_back(entry);
        }
      }
      change.parts |= GiveGrant(record, grant);
      // A code that gives nothing still counts as used.
      change.other = true;
      codeDoc["Uses"] = uses + 1;
      use = json{{"Username", username}, {"Time", nowTicks}};
      return nullptr;
    });
  } catch (const DocDb::DuplicateKeyError&) {
    // Another master took the same use between our read and our insert.
    StepResult refused;
    refused.refusal = EconomyMsg::InvalidCode;
    return refused;
  }
}

}  // namespace Korvane::GameOps
