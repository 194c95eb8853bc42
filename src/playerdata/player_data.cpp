/*
 * Implements the player record and the parts it holds by shared pointer: experience gain, item
 * lookup, balances, subscription time and stamina, and the binary form of them all. A record goes
 * out field by field and then part by part, with no tags in between, so the order of calls is the
 * format and both directions must change together. PlayerData's recursive lock covers its copying,
 * reading and writing; RestData has a lock of its own, taken inside that one, while the other
 * parts have none. Reads do not stop at a failure, so values count only once the reader has been
 * checked.
 */
#include "playerdata/player_data.h"

#include <algorithm>
#include <cmath>

#include "content/items/databases.h"
#include "content/items/progression.h"
#include "content/items/weapons.h"

namespace Korvane {

// The step to the next level is 300 times the level, scaled by a factor that rises from 0.5 at
// level 1 to 1 at level 5 and stays there. Level 1 needs 1 * 300 * 0.5 = 150, level 3 needs 3 *
// 300 * 0.75 = 675 and level 5 needs 1500. Level 0 counts as level 1, so a step is never 0.
std::uint32_t PlayerDefinition::GetNextLevelingExperience(std::uint32_t level) {
  const float x = static_cast<float>(std::max<std::uint32_t>(level, 1));
  const float t = std::clamp((x - 1.0F) / 4.0F, 0.0F, 1.0F);
  const float f = 0.5F + 0.5F * t;
  return static_cast<std::uint32_t>(std::ceil(x * 300.0F * f));
}

void LevelingData::GainExperience(std::uint32_t expGain) {
  // In 64 bits, so a large gain cannot wrap around below the step.
  std::uint64_t total = static_cast<std::uint64_t>(experience) + expGain;
  std::uint32_t newLevel = level;
  // Each step is paid before the next is tested, so one gain can cross several levels. From level
  // 1 with no experience, a gain of 600 pays 150, then 375, and ends at level 3 with 75, short of
  // the 675 needed there.
  while (newLevel < PlayerDefinition::maxLevel && total >= PlayerDefinition::GetNextLevelingExperience(newLevel)) {
    total -= PlayerDefinition::GetNextLevelingExperience(newLevel);
    ++newLevel;
  }
  level = newLevel;
  // Below the cap the loop leaves less than one step, which fits easily; only at the cap can the
  // rest exceed 32 bits, and there it is dropped.
  experience = static_cast<std::uint32_t>(std::min<std::uint64_t>(total, UINT32_MAX));
  // Also pulls a level that was already above the cap back to it.
  if (level >= PlayerDefinition::maxLevel) {
    level = PlayerDefinition::maxLevel;
    experience = 0;
  }
}

void LevelingData::Serialize(engine::NetworkWriter& writer) const {
  writer.WritePackedUInt32(level);
  writer.WritePackedUInt32(experience);
}

// Takes both values as they come; the level cap is applied only by the next GainExperience.
void LevelingData::Deserialize(engine::NetworkReader& reader) {
  level = reader.ReadPackedUInt32();
  experience = reader.ReadPackedUInt32();
}

InventoryData::InventoryData(const std::vector<std::uint32_t>& defaultItems) {
  for (const std::uint32_t id : defaultItems) items.push_back({id, 0});
}

// TryAddItem refuses what is already owned, so running this again changes nothing.
void InventoryData::Fix(const std::vector<std::uint32_t>& defaultItems) {
  for (const std::uint32_t id : defaultItems) TryAddItem(id, 0);
}

// The refusal ignores the level: an owned item keeps its old level even if itemLevel is higher.
bool InventoryData::TryAddItem(std::uint32_t itemID, std::uint32_t itemLevel) {
  if (CheckForItem(itemID)) return false;
  items.push_back({itemID, itemLevel});
  return true;
}

// If an identifier is listed twice, the first entry decides. The pointer leads into items, so
// adding or clearing entries can invalidate it.
const OwnedItemInfo* InventoryData::GetOwnedItem(std::uint32_t itemID) const {
  const auto found = std::find_if(items.begin(), items.end(), [itemID](const OwnedItemInfo& item) {
    return item.itemID == itemID;
  });
  return found == items.end() ? nullptr : &*found;
}

// A higher level covers the lower ones: an item owned at level 3 passes for 2 and 3 but fails for
// 4. An item not owned fails even for level 0.
bool InventoryData::CheckForItem(std::uint32_t itemID, std::uint32_t itemLevel) const {
  const OwnedItemInfo* item = GetOwnedItem(itemID);
  return item && item->itemLevel >= itemLevel;
}

// A result of 0 means either not owned or owned at level 0; CheckForItem tells the two apart.
std::uint32_t InventoryData::GetItemLevel(std::uint32_t itemID) const {
  const OwnedItemInfo* item = GetOwnedItem(itemID);
  return item ? item->itemLevel : 0;
}

void InventoryData::GetItemList(const ItemDatabase& database, std::vector<const HelmetItem*>& helmetItems,
                                std::vector<const VestItem*>& vestItems, std::vector<const BagItem*>& bagItems,
                                std::vector<const SkinItem*>& skinItems,
                                std::vector<const FullSkinItem*>& fullSkinItems,
                                std::vector<const WeaponItem*>& primaryWeaponItems,
                                std::vector<const WeaponItem*>& secondaryWeaponItems,
                                std::vector<const GrenadeItem*>& grenadeItems,
                                std::vector<const MeleeWeaponItem*>& meleeWeaponItems) const {
  // The first kind that matches takes the item.
  const auto into = [](const ItemSystem::Item* item, auto& list) {
    using Kind = std::remove_cv_t<std::remove_pointer_t<typename std::remove_reference_t<decltype(list)>::value_type>>;
    // Kind is taken from the list's element type, so the list passed in decides which cast is
    // tried.
    const auto* typed = dynamic_cast<const Kind*>(item);
    if (typed) list.push_back(typed);
    // True ends the || chain below, which keeps an item from landing in two lists.
    return typed != nullptr;
  };
  for (const OwnedItemInfo& owned : items) {
    const ItemSystem::Item* item = database.GetItemByID(owned.itemID);
    if (!item) continue;
    // Weapons are handled apart because one class feeds two lists; any type but PrimaryWeapon goes
    // to the secondary one.
    if (const auto* weapon = dynamic_cast<const WeaponItem*>(item)) {
      (weapon->weaponType == WeaponType::PrimaryWeapon ? primaryWeaponItems : secondaryWeaponItems).push_back(weapon);
      continue;
    }
    (void)(into(item, grenadeItems) || into(item, meleeWeaponItems) || into(item, helmetItems) || into(item, vestItems) ||
        into(item, bagItems) || into(item, skinItems) || into(item, fullSkinItems));
  }
}

void InventoryData::TempFullInventory(const ItemDatabase& database) {
  // Everything owned before is dropped, levels included.
  items.clear();
  for (const auto& item : database.GetItems()) {
    if (!item || dynamic_cast<const MissionItem*>(item.get()) || dynamic_cast<const MissionConditionItem*>(item.get()))
      continue;
    items.push_back({item->id, 0});
  }
}

// Only the entries are written; lastDummyItemResetSeason is not part of the form.
void InventoryData::SerializeOwnedItemInfoList(engine::NetworkWriter& writer, const std::vector<OwnedItemInfo>& list) {
  writer.WritePackedUInt32(static_cast<std::uint32_t>(list.size()));
  for (const OwnedItemInfo& item : list) {
    writer.WritePackedUInt32(item.itemID);
    writer.WritePackedUInt32(item.itemLevel);
  }
}

void InventoryData::DeserializeOwnedItemInfoList(engine::NetworkReader& reader, std::vector<OwnedItemInfo>& list) {
  list.clear();
  // Each entry takes at least two bytes.
  const std::uint32_t count = CheckedCount(reader, reader.ReadPackedUInt32(), 2);
  // The count has been checked against the remaining body by now, so an impossible one fails the
  // reader before memory is reserved for it.
  list.reserve(count);
  for (std::uint32_t i = 0; i < count; ++i) {
    OwnedItemInfo item;
    item.itemID = reader.ReadPackedUInt32();
    item.itemLevel = reader.ReadPackedUInt32();
    list.push_back(item);
  }
}

void CurrencyData::Serialize(engine::NetworkWriter& writer) const {
  // This order is the format. Deserialize lists the same fields in the same order; a swap on one
  // side alone would exchange two balances.
  for (const std::uint32_t balance : {Diamond, Coin, Medal, Steel, Copper, ArenaTicket}) writer.WritePackedUInt32(balance);
}

void CurrencyData::Deserialize(engine::NetworkReader& reader) {
  // Pointers, because a list of the values themselves would fill copies and leave the members
  // unchanged.
  for (std::uint32_t* balance : {&Diamond, &Coin, &Medal, &Steel, &Copper, &ArenaTicket}) {
    *balance = reader.ReadPackedUInt32();
  }
}

bool VIPSubscriptionData::Extend(int hrs) {
  if (hrs < 1) return false;
  const auto now = std::chrono::system_clock::now();
  // Running time is extended from its end, expired time from now, so no bought hour falls in the
  // past. With 5 hours left, 24 more give 29; a subscription that ended 10 hours ago gets the full
  // 24.
  const UtcTime from = subscriptionEndTime > now ? subscriptionEndTime : now;
  subscriptionEndTime = from + std::chrono::hours(hrs);
  return true;
}

// Sends the seconds left, not the end time, and the reader adds them to its own clock, so the two
// clocks need not agree. Expired time goes out as 0.
void VIPSubscriptionData::Serialize(engine::NetworkWriter& writer) const {
  const auto left = std::chrono::duration<double>(GetRemainingTime()).count();
  writer.Write(static_cast<float>(std::max(0.0, left)));
}

void VIPSubscriptionData::Deserialize(engine::NetworkReader& reader) {
  const float seconds = reader.ReadSingle();
  const auto now = std::chrono::system_clock::now();
  // A peer's NaN, infinity or negative value reads as no VIP time rather than as a time
  // the clock cannot hold.
  if (!(seconds > 0.0F) || !std::isfinite(seconds) || seconds > 3.0e9F) {
    // NaN arrives here too: any ordered comparison with it is false, so the negated test holds.
    subscriptionEndTime = now;
    return;
  }
  subscriptionEndTime =
      now + std::chrono::duration_cast<std::chrono::system_clock::duration>(std::chrono::duration<double>(seconds));
}

// Starts with full stamina and both times equal. lastOnlineUtcTime copies lastOfflineUtcTime,
// which works because the latter is declared first and so initialized first.
RestData::RestData(const RestRules& rules)
    : lastOfflineUtcTime(std::chrono::system_clock::now()),
      lastOnlineUtcTime(lastOfflineUtcTime),
      stamina(rules.maxOfflineStamina) {}

// Written by hand because a mutex cannot be copied. Only the source is locked; nobody else can
// reach the new object yet.
RestData::RestData(const RestData& other) {
  std::lock_guard lock(other.lock_);
  lastOfflineUtcTime = other.lastOfflineUtcTime;
  lastOnlineUtcTime = other.lastOnlineUtcTime;
  stamina = other.stamina;
}

RestData& RestData::operator=(const RestData& other) {
  // Needed for more than speed: the mutex is not recursive, so self-assignment must not try to
  // lock it twice.
  if (this == &other) return *this;
  // Takes both locks without deadlock, even if another thread assigns the other way round.
  std::scoped_lock lock(lock_, other.lock_);
  lastOfflineUtcTime = other.lastOfflineUtcTime;
  lastOnlineUtcTime = other.lastOnlineUtcTime;
  stamina = other.stamina;
  return *this;
}

void RestData::RecordOnlineTime() {
  std::lock_guard lock(lock_);
  lastOnlineUtcTime = std::chrono::system_clock::now();
}

void RestData::RecordOfflineTime() {
  std::lock_guard lock(lock_);
  lastOfflineUtcTime = std::chrono::system_clock::now();
}

// Adds whole points for the time since lastOfflineUtcTime, up to the maximum. At 0.5 per minute,
// 37 minutes give 18.5, floored to 18; with stamina 40 and a maximum of 50, only the missing 10
// are added. Stamina already above the maximum is left alone.
void RestData::ObtainStaminaFromOfflineRest(const RestRules& rules) {
  std::lock_guard lock(lock_);
  const std::int64_t missing = std::max<std::int64_t>(0, static_cast<std::int64_t>(rules.maxOfflineStamina) - stamina);
  if (missing == 0) return;
  // A clock set back since then would give negative minutes; they count as 0.
  const double minutes =
      std::max(0.0, std::chrono::duration<double, std::ratio<60>>(std::chrono::system_clock::now() - lastOfflineUtcTime).count());
  const double gained = std::floor(minutes * static_cast<double>(rules.staminaPerOfflineMinutes));
  // Compared as doubles first, so a very long absence is cut to the missing amount before the
  // conversion to an integer.
  const std::int64_t gain = gained >= static_cast<double>(missing) ? missing : static_cast<std::int64_t>(std::max(0.0, gained));
  stamina = static_cast<std::int32_t>(stamina + gain);
}

// Spends or grants stamina and returns the new value. Spending more than there is ends at 0
// without an error, and grants are not held to maxOfflineStamina. The sum is made in 64 bits so
// that it cannot overflow before the clamp.
std::int32_t RestData::ChangeStamina(std::int32_t delta) {
  std::lock_guard lock(lock_);
  const std::int64_t next = std::clamp<std::int64_t>(static_cast<std::int64_t>(stamina) + delta, 0, INT32_MAX);
  stamina = static_cast<std::int32_t>(next);
  return stamina;
}

ReadOnlyRestData RestData::GetReadOnlyData() const {
  std::lock_guard lock(lock_);
  return {lastOfflineUtcTime, stamina};
}

// lastOnlineUtcTime is not written, so Deserialize leaves it as it was.
void RestData::Serialize(engine::NetworkWriter& writer) const {
  std::lock_guard lock(lock_);
  WriteUtcTime(writer, lastOfflineUtcTime);
  writer.Write(stamina);
}

void RestData::Deserialize(engine::NetworkReader& reader) {
  std::lock_guard lock(lock_);
  lastOfflineUtcTime = ReadUtcTime(reader);
  stamina = reader.ReadInt32();
}

// The Korvane:: prefix is required: inside this class the plain names mean the members, not the
// types.
PlayerData::PlayerData()
    : LevelingData(std::make_shared<Korvane::LevelingData>()),
      InventoryData(std::make_shared<Korvane::InventoryData>()),
      CurrencyData(std::make_shared<Korvane::CurrencyData>()),
      VIPSubscriptionData(std::make_shared<Korvane::VIPSubscriptionData>()),
      RestData(std::make_shared<Korvane::RestData>()) {}

// Builds default parts first, so the pointers are already set when the assignment replaces them.
PlayerData::PlayerData(const PlayerData& other) : PlayerData() { *this = other; }

PlayerData& PlayerData::operator=(const PlayerData& other) {
  if (this == &other) return *this;
  std::scoped_lock lock(lock_, other.lock_);
  Id = other.Id;
  UserId = other.UserId;
  Username = other.Username;
  CharacterType = other.CharacterType;
  Country = other.Country;
  // A copy owns parts of its own.
  LevelingData = std::make_shared<Korvane::LevelingData>(*other.LevelingData);
  InventoryData = std::make_shared<Korvane::InventoryData>(*other.InventoryData);
  CurrencyData = std::make_shared<Korvane::CurrencyData>(*other.CurrencyData);
  VIPSubscriptionData = std::make_shared<Korvane::VIPSubscriptionData>(*other.VIPSubscriptionData);
  RestData = std::make_shared<Korvane::RestData>(*other.RestData);
  return *this;
}

PlayerData PlayerData::GuestData() {
  PlayerData guest;
  guest.UserId = 0;
  guest.Username = "GUEST";
  guest.CharacterType = Korvane::CharacterType::Male;
  guest.Country = static_cast<Korvane::Country>(1);
  return guest;
}

// Id stays out of the form. The parts follow the plain fields in the order in which Deserialize
// reads them.
void PlayerData::Serialize(engine::NetworkWriter& writer) const {
  std::lock_guard lock(lock_);
  writer.Write(UserId);
  writer.Write(Username.value_or(std::string()));
  writer.Write(static_cast<std::uint8_t>(CharacterType));
  writer.Write(static_cast<std::uint8_t>(Country));
  LevelingData->Serialize(writer);
  InventoryData->Serialize(writer);
  CurrencyData->Serialize(writer);
  VIPSubscriptionData->Serialize(writer);
  RestData->Serialize(writer);
}

// Holds the lock while the other overload takes it again, which only a recursive mutex allows.
std::vector<std::uint8_t> PlayerData::Serialize() const {
  std::lock_guard lock(lock_);
  engine::NetworkWriter writer;
  Serialize(writer);
  return writer.ToArray();
}

// Id is left untouched. On a failed read the old parts are already replaced, so the record should
// be discarded, not used further.
void PlayerData::Deserialize(engine::NetworkReader& reader) {
  std::lock_guard lock(lock_);
  LevelingData = std::make_shared<Korvane::LevelingData>();
  InventoryData = std::make_shared<Korvane::InventoryData>();
  CurrencyData = std::make_shared<Korvane::CurrencyData>();
  VIPSubscriptionData = std::make_shared<Korvane::VIPSubscriptionData>();
  RestData = std::make_shared<Korvane::RestData>();
  UserId = reader.ReadInt32();
  Username = reader.ReadString();
  CharacterType = static_cast<Korvane::CharacterType>(reader.ReadByte());
  Country = static_cast<Korvane::Country>(reader.ReadByte());
  LevelingData->Deserialize(reader);
  InventoryData->Deserialize(reader);
  CurrencyData->Deserialize(reader);
  VIPSubscriptionData->Deserialize(reader);
  RestData->Deserialize(reader);
}

bool PlayerData::Deserialize(std::span<const std::uint8_t> bytes) {
  std::lock_guard lock(lock_);
  engine::NetworkReader reader(bytes);
  Deserialize(reader);
  return !reader.Failed();
}

// Copies values under the lock, so the view does not follow later changes. The inventory is not
// part of it.
ReadonlyPlayerData PlayerData::GetReadonlyData() const {
  std::lock_guard lock(lock_);
  ReadonlyPlayerData view;
  view.UserId = UserId;
  view.Username = Username.value_or(std::string());
  view.CharacterType = CharacterType;
  view.Country = Country;
  view.LevelingData = LevelingData->GetReadOnlyData();
  view.CurrencyData = CurrencyData->GetReadOnlyData();
  view.VIPSubscriptionData = VIPSubscriptionData->GetReadOnlyData();
  view.RestData = RestData->GetReadOnlyData();
  return view;
}

std::vector<std::uint8_t> PlayerData::SerializeParts(std::uint32_t mask) const {
  std::lock_guard lock(lock_);
  // Unknown bits are cleared before the mask is written, so it names exactly the parts that
  // follow. A mask of 37 (32 + 4 + 1) becomes 5: leveling, then currency.
  mask &= LevelingPart | InventoryPart | CurrencyPart | VIPPart | RestPart;
  engine::NetworkWriter writer;
  writer.WritePackedUInt32(mask);
  if (mask & LevelingPart) LevelingData->Serialize(writer);
  if (mask & InventoryPart) InventoryData->Serialize(writer);
  if (mask & CurrencyPart) CurrencyData->Serialize(writer);
  if (mask & VIPPart) VIPSubscriptionData->Serialize(writer);
  if (mask & RestPart) RestData->Serialize(writer);
  return writer.ToArray();
}

}  // namespace Korvane
