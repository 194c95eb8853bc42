/*
 * Carries a solo game from its grant to its stored result. Open writes the user's single grant
 * document, FindOpen reads it back while it is still valid, and Close or CountRespawn changes it
 * only at the version that was read. ReadSoloGameEnd turns the reported body into a bounded
 * SoloGameEnd, from which SoloRewards computes the payment without touching the record.
 * DrawLootbox does change the record, but only in memory, and tells through its part flags what
 * changed. KeepSoloRecord then writes the game and its mission steps into the player's mission
 * document, retrying when another writer gets in between.
 */
#include "gameops/solo_games.h"

#include <cmath>

#include "gameops/store_collections.h"
#include "masterserver/modules/account_names.h"

namespace Korvane::GameOps {
namespace {

namespace DocDb = Vessik::MasterServer::DocDb;
using nlohmann::json;

constexpr const char* kGrants = "soloGrants";
// Together with kMaxProgressions this bounds a body to 64 entries of 16 steps, 1024 steps in all,
// whatever counts it claims.
constexpr std::uint32_t kMaxMissionInfos = 64;
constexpr std::uint32_t kMaxProgressions = 16;

// Drops the fraction and stays within the range of the type: 5 at a factor of 1.5 gives 7, and a
// product too large gives UINT32_MAX. The negated comparison also turns NaN into 0, where
// converting it to an integer would be undefined. Values above 16777216 may lose their lowest
// digits in the float.
std::uint32_t Scaled(std::uint32_t value, float factor) {
  const float product = static_cast<float>(value) * factor;
  if (!(product > 0)) return 0;
  return product >= 4294967295.0F ? UINT32_MAX : static_cast<std::uint32_t>(product);
}

std::int64_t IntOf(const json& document, const char* field) {
  const auto found = document.find(field);
  return found != document.end() && found->is_number_integer() ? found->get<std::int64_t>() : 0;
}

// Stricter than its name: a negative number is turned down as well.
bool Finite(float value) { return std::isfinite(value) && value >= 0; }

}  // namespace

std::optional<SoloGameEnd> ReadSoloGameEnd(std::span<const std::uint8_t> body) {
  engine::NetworkReader reader(body);
  SoloGameEnd end;
  const std::uint32_t result = reader.ReadPackedUInt32();
  end.infos.Deserialize(reader);
  const std::uint32_t infos = reader.ReadPackedUInt32();
  // The counts are checked before either loop relies on them, and a failed read is caught here
  // before its values are used.
  if (reader.Failed() || result > 1 || infos > kMaxMissionInfos) return std::nullopt;
  for (std::uint32_t i = 0; i < infos && !reader.Failed(); ++i) {
    MissionSteps entry;
    entry.missionItemId = reader.ReadPackedUInt32();
    const std::uint32_t count = reader.ReadPackedUInt32();
    if (count > kMaxProgressions) return std::nullopt;
    bool tooMuch = false;
    for (std::uint32_t c = 0; c < count; ++c) {
      // An entry with an excessive step is still read to its end, so that the next entry starts at
      // the right place. It is then dropped whole, including its acceptable steps.
      entry.steps.push_back(reader.ReadPackedUInt32());
      tooMuch = tooMuch || entry.steps.back() > kMaxMissionStep;
    }
    if (!tooMuch) end.progress.push_back(std::move(entry));
  }
  // Bytes left over reject the body just as missing ones do.
  if (reader.Failed() || reader.Remaining() != 0) return std::nullopt;
  if (!Finite(end.infos.timeSpent) || !Finite(end.infos.totalDamageDealed) || !Finite(end.infos.totalDamageReceived))
    return std::nullopt;
  end.gameResult = static_cast<GameResult>(result);
  return end;
}

SoloGrantStore::SoloGrantStore(std::shared_ptr<DocDb::Database> database) : database_(std::move(database)) {}

void SoloGrantStore::Setup() { database_->GetCollection(kGrants).CreateUniqueIndex("UsernameKey"); }

void SoloGrantStore::Open(const std::string& username, std::uint32_t levelId) {
  DocDb::Update update;
  update.set = {{"Username", username}, {"Level", levelId}, {"Time", TicksOf(std::chrono::system_clock::now())},
                {"State", "open"}, {"Respawns", 0}};
  // Raising the version on each opening makes a grant read earlier go stale. If a caller holds
  // version 4 and the user opens another game, the document moves to 5 and closing with 4 fails.
  update.inc = {{"Version", 1}};
  const DocDb::Filter filter = {{"UsernameKey", Vessik::MasterServer::UsernameKey(username)}};
  try {
    database_->GetCollection(kGrants).FindAndModify(filter, update, true);
  } catch (const DocDb::DuplicateKeyError&) {
    // Two first openings for one user can both try to insert, and the unique index stops one of
    // them. By now the document exists, so the same call updates it.
    database_->GetCollection(kGrants).FindAndModify(filter, update, true);
  }
}

// A grant that fails a check is reported as none but left as it is in the store. An id that is
// unknown, or belongs to an item that is not a GameLevel, also gives none.
std::optional<SoloGrant> SoloGrantStore::FindOpen(const std::string& username, const ContentSet& content,
                                                  UtcTime now) const {
  const auto document =
      database_->GetCollection(kGrants).FindOne({{"UsernameKey", Vessik::MasterServer::UsernameKey(username)}});
  if (!document || document->value("State", json("")) != json("open")) return std::nullopt;
  SoloGrant grant;
  grant.id = (*document)["_id"].get<std::string>();
  grant.levelId = static_cast<std::uint32_t>(IntOf(*document, "Level"));
  grant.time = TimeOfTicks(IntOf(*document, "Time"));
  grant.respawns = static_cast<std::int32_t>(IntOf(*document, "Respawns"));
  grant.version = IntOf(*document, "Version");
  const auto* level = dynamic_cast<const GameLevel*>(content.gameLevelDatabase.GetItemByID(grant.levelId));
  if (!level) return std::nullopt;
  // A level of 300 seconds keeps its grant usable up to and including 900 seconds after opening,
  // with the ten minutes of grace. A negative duration counts as 0.
  if (now > grant.time + std::chrono::seconds(std::max(0, level->duration)) + kGrace) return std::nullopt;
  return grant;
}

// The document is read again only to have a full body to write back. A later Open reuses the same
// document and id, so the version from the grant, not the one just read, is what tells a newer
// game from this one.
bool SoloGrantStore::Close(const SoloGrant& grant) {
  auto grants = database_->GetCollection(kGrants);
  auto document = grants.FindOne({{"_id", grant.id}});
  if (!document) return false;
  (*document)["State"] = "closed";
  document->erase("_id");
  return grants.ReplaceIfVersion(grant.id, grant.version, *document);
}

// Counts up from the number in the grant, which is right because the write succeeds only at that
// grant's version. The limit kMaxPaidRespawns is not applied here.
bool SoloGrantStore::CountRespawn(const SoloGrant& grant) {
  auto grants = database_->GetCollection(kGrants);
  auto document = grants.FindOne({{"_id", grant.id}});
  if (!document) return false;
  (*document)["Respawns"] = grant.respawns + 1;
  document->erase("_id");
  return grants.ReplaceIfVersion(grant.id, grant.version, *document);
}

// The record must have its leveling, rest and VIP data, which are used without a check. The
// reported time is taken as given and not compared with the grant.
PlayerGameEndReward SoloRewards(const ContentSet& content, const GameLevel& level, const PlayerData& record,
                                const SoloGameEnd& end) {
  PlayerGameEndReward reward;
  reward.username = record.Username.value_or(std::string());
  const std::uint32_t playerLevel = record.LevelingData->level;
  const std::int32_t playerStamina = record.RestData->stamina;
  // Computed before the result is looked at, so a lost game costs stamina too; the experience and
  // currency gains below also take it as input.
  reward.staminaUsage = std::max(0, level.GetStaminaUsage(playerLevel, end.infos.timeSpent));
  if (end.gameResult != GameResult::Win) return reward;
  const bool vip = record.VIPSubscriptionData->GetRemainingTime() > std::chrono::seconds(0);
  const VIPSettings& factors = content.vipSettings;
  reward.experience = level.GetPlayerExperienceGain(playerLevel, reward.staminaUsage, playerStamina);
  if (vip) reward.experience = Scaled(reward.experience, factors.gameEndExperienceRewardsFactor);
  // Battle experience gets no VIP factor, unlike experience and the five currencies below.
  reward.battleExperience = level.GetPlayerBattleExperienceGain(playerLevel);
  CurrencyReward currency;
  if (level.GetPlayerCurrencyGain(playerLevel, reward.staminaUsage, playerStamina, currency) && vip) {
    currency.DiamondReward = Scaled(currency.DiamondReward, factors.gameEndDiamondRewardsFactor);
    currency.CoinReward = Scaled(currency.CoinReward, factors.gameEndCoinsRewardsFactor);
    currency.MedalReward = Scaled(currency.MedalReward, factors.gameEndMedalRewardsFactor);
    currency.SteelReward = Scaled(currency.SteelReward, factors.gameEndSteelRewardsFactor);
    currency.CopperReward = Scaled(currency.CopperReward, factors.gameEndCopperRewardsFactor);
  }
  reward.currencyReward = currency;
  return reward;
}

}  // namespace Korvane::GameOps

namespace Korvane::GameOps {

// Adds to the bits already in `parts` rather than resetting them, so one set of flags can collect
// several changes. The record must have its inventory, currency and rest data.
std::optional<LootboxPveInfo> DrawLootbox(const GameLevel& level, PlayerData& record, const RandomValueSource& random,
                                          std::uint32_t& parts) {
  const LootboxPVE* box = level.PickLootboxRandomly(random);
  if (!box || box->items.empty()) return std::nullopt;
  std::vector<std::uint32_t> owned;
  for (const auto& item : record.InventoryData->items) owned.push_back(item.itemID);
  const LootboxPVEItem* entry = nullptr;
  box->PickRandomly(random, &owned, entry);
  if (!entry) return std::nullopt;
  // Subtracting the pointers gives the index only because the entry picked lies inside the box's
  // own item array.
  const auto index = static_cast<std::uint32_t>(entry - box->items.data());
  CurrencyData& balance = *record.CurrencyData;
  const auto add = [&parts](std::uint32_t& value, std::uint32_t amount) {
    // Stops at the maximum instead of wrapping: a balance 10 below UINT32_MAX that gains 25 ends
    // at UINT32_MAX, not at 14.
    value = value > UINT32_MAX - amount ? UINT32_MAX : value + amount;
    parts |= CurrencyPart;
  };
  switch (entry->rewardType) {
    case LootBoxRewardType::SilverCoin: add(balance.Coin, entry->amount); break;
    case LootBoxRewardType::GoldCoin: add(balance.Diamond, entry->amount); break;
    case LootBoxRewardType::Copper: add(balance.Copper, entry->amount); break;
    case LootBoxRewardType::Steel: add(balance.Steel, entry->amount); break;
    case LootBoxRewardType::Medal: add(balance.Medal, entry->amount); break;
    case LootBoxRewardType::ArenaTicket: add(balance.ArenaTicket, entry->amount); break;
    case LootBoxRewardType::Stamina:
      // Capped before the cast, since a larger unsigned amount would turn negative and take
      // stamina away.
      record.RestData->ChangeStamina(static_cast<std::int32_t>(std::min<std::uint32_t>(entry->amount, INT32_MAX)));
      parts |= RestPart;
      break;
    case LootBoxRewardType::Item:
      // The id is checked against the 32-bit range before it is narrowed, or a larger one could
      // end up as a different item. When the item is not added, the inventory flag stays unset but
      // the draw is still returned.
      if (entry->item.id >= 0 && entry->item.id <= UINT32_MAX &&
          record.InventoryData->TryAddItem(static_cast<std::uint32_t>(entry->item.id), 0))
        parts |= InventoryPart;
      break;
  }
  return LootboxPveInfo{box->id, index};
}

void KeepSoloRecord(DocDb::Database& database, const ContentSet& content, const std::string& username,
                    const PlayerGameEndReward& reward, const SoloGameEnd& end) {
  const EndGameInfos& infos = end.infos;
  auto missions = database.GetCollection(Collections::kMissions);
  const DocDb::Filter filter = {{"UsernameKey", Vessik::MasterServer::UsernameKey(username)}};
  const CurrencyReward& c = reward.currencyReward;
  const json entry = {{"Reward",
                       {{"DiamondReward", c.DiamondReward}, {"CoinReward", c.CoinReward}, {"MedalReward", c.MedalReward},
                        {"SteelReward", c.SteelReward}, {"CopperReward", c.CopperReward},
                        {"ArenaTicketReward", c.ArenaTicketReward}}},
                      {"EndGameInfos",
                       {{"timeSpent", infos.timeSpent}, {"totalDamageDealed", infos.totalDamageDealed},
                        {"totalDamageReceived", infos.totalDamageReceived}, {"totalRespawnCount", infos.totalRespawnCount},
                        {"totalReloadCount", infos.totalReloadCount}}},
                      {"CompleteTime", TicksOf(std::chrono::system_clock::now())}};
  // Each attempt starts from a newly read document, so the steps added in a failed attempt are
  // discarded with it and the game counts once. Losing the race to insert the first document also
  // uses up an attempt. After five the function throws, having stored nothing.
  for (int attempt = 0; attempt < 5; ++attempt) {
    auto document = missions.FindOne(filter);
    if (!document) {
      // No mission record: no mission in progress for the steps to count toward.
      json made = {{"UsernameKey", filter[0].value}, {"Username", username}, {"MissionStateDataList", json::array()},
                   {"CompletedMissionRecordList", json::array()}, {"CompletedStageRecordList", json::array()},
                   {"SoloPveRecordList", json::array({entry})}, {"Version", 0}};
      try {
        missions.Insert(made);
        return;
      } catch (const DocDb::DuplicateKeyError&) {
        continue;
      }
    }
    json& list = (*document)["SoloPveRecordList"];
    if (!list.is_array()) list = json::array();
    json withId = entry;
    // Numbered from the last entry and not from the list's length, which stops growing at 20. A
    // full list with ids 18 to 37 gains 38 and then loses 18.
    withId["Id"] = list.empty() ? 1 : IntOf(list.back(), "Id") + 1;
    list.push_back(withId);
    while (list.size() > 20) list.erase(list.begin());
    AddMissionSteps(content, *document, end.progress);
    const std::string id = (*document)["_id"].get<std::string>();
    const std::int64_t version = IntOf(*document, "Version");
    document->erase("_id");
    if (missions.ReplaceIfVersion(id, version, *document)) return;
  }
  throw std::runtime_error("the mission record kept changing under its update");
}

}  // namespace Korvane::GameOps
