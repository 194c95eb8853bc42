/*
 * Turns player, battle and battle pass records into JSON documents and back, and packs mission
 * states into bytes. Writers list their fields outright; readers start from a newly built record
 * and overwrite a field only when the stored value is of the right kind, so a partial or odd
 * document still gives a record. Mission states go one way here: MissionStatesOfDocument reads
 * them and MissionStateListBytes lays them out by the content database. No player data is kept
 * between calls.
 */
#include "gameops/player_documents.h"

#include <limits>

namespace Korvane::GameOps {
namespace {

using nlohmann::json;

// Leaves out as it was unless the field is an integer that T can hold. T's own limits have to fit
// in int64, as both are cast to it for the comparison.
template <class T>
void Read(const json& object, const char* key, T& out) {
  const auto found = object.find(key);
  // A fraction such as 5.0 is skipped. On a value that is not an object find gives end, so it
  // reads as one with no fields.
  if (found == object.end() || !found->is_number_integer()) return;
  const auto value = found->get<std::int64_t>();
  // Compared while still 64 bits wide: for a uint8_t field a stored 300 is refused here, where a
  // plain cast would make it 44.
  if (value < static_cast<std::int64_t>(std::numeric_limits<T>::min()) ||
      value > static_cast<std::int64_t>(std::numeric_limits<T>::max()))
    return;
  out = static_cast<T>(value);
}

// Ticks of 0 or less count as no time and leave out alone; a missing field takes the same path,
// since ticks starts at 0.
void ReadTime(const json& object, const char* key, UtcTime& out) {
  std::int64_t ticks = 0;
  Read(object, key, ticks);
  if (ticks > 0) out = TimeOfTicks(ticks);
}

// Gives callers something to read from in every case, so a missing section just leaves its fields
// untouched. The result refers into the document or to one shared empty object, so it must not
// outlive the document.
const json& Part(const json& document, const char* key) {
  static const json kEmpty = json::object();
  const auto found = document.find(key);
  return found != document.end() && found->is_object() ? *found : kEmpty;
}

json Levels(const std::vector<std::uint32_t>& levels) { return json(levels); }

// Bad entries are dropped one by one and the rest keep their order and duplicates: [3, -1, 3]
// gives 3, 3.
std::vector<std::uint32_t> LevelsOf(const json& object, const char* key) {
  std::vector<std::uint32_t> levels;
  const auto found = object.find(key);
  if (found == object.end() || !found->is_array()) return levels;
  for (const auto& value : *found) {
    // Checked as 64 bits first, or 4294967296 would be read as level 0.
    if (value.is_number_unsigned() && value.get<std::uint64_t>() <= UINT32_MAX) levels.push_back(value.get<std::uint32_t>());
  }
  return levels;
}

}  // namespace

// The section pointers are followed without a check, so the record needs all of them set. A record
// with no Username is written with an empty one and reads back as having an empty name.
json PlayerDataDocument(const PlayerData& record) {
  json items = json::array();
  for (const auto& item : record.InventoryData->items) items.push_back({{"itemID", item.itemID}, {"itemLevel", item.itemLevel}});
  const CurrencyData& currency = *record.CurrencyData;
  const RestData& rest = *record.RestData;
  return {
      {"UserId", record.UserId},
      {"Username", record.Username.value_or(std::string())},
      {"CharacterType", static_cast<int>(record.CharacterType)},
      {"Country", static_cast<int>(record.Country)},
      {"LevelingData", {{"level", record.LevelingData->level}, {"experience", record.LevelingData->experience}}},
      {"InventoryData", {{"items", items}, {"lastDummyItemResetSeason", record.InventoryData->lastDummyItemResetSeason}}},
      {"CurrencyData",
       {{"Diamond", currency.Diamond},
        {"Coin", currency.Coin},
        {"Medal", currency.Medal},
        {"Steel", currency.Steel},
        {"Copper", currency.Copper},
        {"ArenaTicket", currency.ArenaTicket}}},
      {"VIPSubscriptionData", {{"subscriptionEndTime", TicksOf(record.VIPSubscriptionData->subscriptionEndTime)}}},
      {"RestData",
       {{"lastOfflineUtcTime", TicksOf(rest.lastOfflineUtcTime)},
        {"lastOnlineUtcTime", TicksOf(rest.lastOnlineUtcTime)},
        {"stamina", rest.stamina}}},
  };
}

// Takes Id from _id, which PlayerDataDocument does not write. The sections of a new PlayerData are
// followed without a check, so its constructor has to make them.
PlayerData PlayerDataOfDocument(const json& document) {
  PlayerData record;
  if (const auto id = document.find("_id"); id != document.end() && id->is_string()) record.Id = id->get<std::string>();
  Read(document, "UserId", record.UserId);
  if (const auto name = document.find("Username"); name != document.end() && name->is_string())
    record.Username = name->get<std::string>();
  int characterType = 0;
  Read(document, "CharacterType", characterType);
  if (characterType >= 0 && characterType < static_cast<int>(CharacterType::Limit))
    record.CharacterType = static_cast<CharacterType>(characterType);
  std::uint8_t country = 0;
  Read(document, "Country", country);
  if (country < kCountryCount) record.Country = static_cast<Country>(country);

  const json& leveling = Part(document, "LevelingData");
  Read(leveling, "level", record.LevelingData->level);
  Read(leveling, "experience", record.LevelingData->experience);

  const json& inventory = Part(document, "InventoryData");
  if (const auto items = inventory.find("items"); items != inventory.end() && items->is_array()) {
    for (const auto& item : *items) {
      // An entry that is not an object is skipped, but an object that lacks itemID or itemLevel
      // still adds an item with that field's default.
      if (!item.is_object()) continue;
      OwnedItemInfo owned;
      Read(item, "itemID", owned.itemID);
      Read(item, "itemLevel", owned.itemLevel);
      record.InventoryData->items.push_back(owned);
    }
  }
  Read(inventory, "lastDummyItemResetSeason", record.InventoryData->lastDummyItemResetSeason);

  const json& currency = Part(document, "CurrencyData");
  CurrencyData& balances = *record.CurrencyData;
  Read(currency, "Diamond", balances.Diamond);
  Read(currency, "Coin", balances.Coin);
  Read(currency, "Medal", balances.Medal);
  Read(currency, "Steel", balances.Steel);
  Read(currency, "Copper", balances.Copper);
  Read(currency, "ArenaTicket", balances.ArenaTicket);

  ReadTime(Part(document, "VIPSubscriptionData"), "subscriptionEndTime", record.VIPSubscriptionData->subscriptionEndTime);

  const json& rest = Part(document, "RestData");
  ReadTime(rest, "lastOfflineUtcTime", record.RestData->lastOfflineUtcTime);
  ReadTime(rest, "lastOnlineUtcTime", record.RestData->lastOnlineUtcTime);
  Read(rest, "stamina", record.RestData->stamina);
  return record;
}

// SeasonIdentifier and Version are not part of this form; FreshBattleDataDocument adds them.
json BattleDataDocument(const PlayerBattleData& record) {
  return {{"Username", record.Username},
          {"IsEpicPass", record.IsEpicPass},
          {"LevelingData", {{"level", record.LevelingData.level}, {"experience", record.LevelingData.experience}}},
          {"RewardedLevels", Levels(record.RewardedLevels)}};
}

PlayerBattleData BattleDataOfDocument(const json& document) {
  PlayerBattleData record;
  if (const auto id = document.find("_id"); id != document.end() && id->is_string()) record.Id = id->get<std::string>();
  if (const auto name = document.find("Username"); name != document.end() && name->is_string())
    record.Username = name->get<std::string>();
  if (const auto epic = document.find("IsEpicPass"); epic != document.end() && epic->is_boolean())
    record.IsEpicPass = epic->get<bool>();
  const json& leveling = Part(document, "LevelingData");
  Read(leveling, "level", record.LevelingData.level);
  Read(leveling, "experience", record.LevelingData.experience);
  record.RewardedLevels = LevelsOf(document, "RewardedLevels");
  // Called once the stored fields are in place, so it works on the stored level and rewards and
  // not on a new record's.
  record.OnObtain();
  return record;
}

json BattlePassDocument(const PlayerBattlePassSeasonData& record) {
  json passes = json::array();
  for (const auto& pass : record.BattlePasses) {
    passes.push_back({{"Identifier", pass.Identifier},
                      {"Purchased", pass.Purchased},
                      {"RewardedLevels", Levels(pass.RewardedLevels)}});
  }
  return {{"Username", record.Username},
          {"LevelingData", {{"level", record.LevelingData.level}, {"experience", record.LevelingData.experience}}},
          {"BattlePasses", passes}};
}

PlayerBattlePassSeasonData BattlePassOfDocument(const json& document) {
  PlayerBattlePassSeasonData record;
  if (const auto id = document.find("_id"); id != document.end() && id->is_string()) record.Id = id->get<std::string>();
  if (const auto name = document.find("Username"); name != document.end() && name->is_string())
    record.Username = name->get<std::string>();
  const json& leveling = Part(document, "LevelingData");
  Read(leveling, "level", record.LevelingData.level);
  Read(leveling, "experience", record.LevelingData.experience);
  // Has to follow the reads, or it would work on the new record's level and not on the stored one.
  record.LevelingData.ClampBattlePassLevel();
  if (const auto passes = document.find("BattlePasses"); passes != document.end() && passes->is_array()) {
    for (const auto& entry : *passes) {
      if (!entry.is_object()) continue;
      PlayerBattlePassData pass;
      if (const auto id = entry.find("Identifier"); id != entry.end() && id->is_string()) pass.Identifier = id->get<std::string>();
      if (const auto bought = entry.find("Purchased"); bought != entry.end() && bought->is_boolean())
        pass.Purchased = bought->get<bool>();
      pass.RewardedLevels = LevelsOf(entry, "RewardedLevels");
      record.BattlePasses.push_back(std::move(pass));
    }
  }
  return record;
}

std::vector<MissionStateData> MissionStatesOfDocument(const json& document) {
  std::vector<MissionStateData> states;
  const auto list = document.find("MissionStateDataList");
  if (list == document.end() || !list->is_array()) return states;
  for (const auto& entry : *list) {
    if (!entry.is_object() || !entry.value("MissionItemID", json()).is_number_unsigned()) continue;
    MissionStateData state;
    state.MissionItemID = entry["MissionItemID"].get<std::uint32_t>();
    if (const auto conditions = entry.find("MissionConditionStateDataList");
        conditions != entry.end() && conditions->is_array()) {
      for (const auto& condition : *conditions) {
        if (!condition.is_object()) continue;
        const json id = condition.value("MissionConditionItemID", json());
        const json progression = condition.value("Progression", json());
        if (id.is_number_unsigned() && progression.is_number_unsigned())
          state.MissionConditionStateDataList.push_back({id.get<std::uint32_t>(), progression.get<std::uint32_t>()});
      }
    }
    states.push_back(std::move(state));
  }
  return states;
}

std::vector<std::uint8_t> MissionStateListBytes(const MissionItemDatabase& missions,
                                                const std::vector<MissionStateData>& states) {
  // The count goes first in the result but is known only after the skips below, so the states are
  // written to a buffer of their own and appended to it.
  engine::NetworkWriter written;
  std::uint32_t count = 0;
  for (const auto& state : states) {
    // A null from the lookup stays null through dynamic_cast, so an unknown identifier and an item
    // that is not a mission are both skipped.
    const auto* mission = dynamic_cast<const MissionItem*>(missions.GetItemByID(state.MissionItemID));
    if (!mission) continue;
    written.WritePackedUInt32(state.MissionItemID);
    // Writes one number per condition and no condition count, so a reader has to know the
    // mission's conditions to find the next state. With conditions 4 and 7 and stored entries 7:2
    // and 7:5, the numbers are 0 and 5.
    for (const auto& condition : mission->missionConditions) {
      // A condition's last stored entry counts; one not stored is at 0.
      std::uint32_t progression = 0;
      for (const auto& stored : state.MissionConditionStateDataList) {
        // A negative id would turn into a large unsigned number in the cast, -1 into 4294967295,
        // and could match a stored entry, so it is ruled out first.
        if (condition.id >= 0 && stored.MissionConditionItemID == static_cast<std::uint32_t>(condition.id))
          progression = stored.Progression;
      }
      written.WritePackedUInt32(progression);
    }
    ++count;
  }
  engine::NetworkWriter list;
  list.WritePackedUInt32(count);
  list.WriteBytes(written.AsSpan());
  return list.ToArray();
}

}  // namespace Korvane::GameOps
