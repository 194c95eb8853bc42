/*
 * Keeps one cached player record per world and routes reads and changes to it through static
 * methods that look the state up on each call. A master push goes through ApplyRefreshPlayerData,
 * which decodes the named parts one by one and hands each to its setter; the setter swaps the part
 * and then raises its event. Loadout methods work on the separate saved list, and a change there
 * sets the dirty flag that the hub avatar's upload reads and clears. Owned-item lists are built
 * afresh by matching the inventory's identifiers against the item database.
 */
#include "client/playerdata/player_data_manager.h"

#include "character/equipment/saved_loadouts.h"
#include "content/items/databases.h"
#include "content/settings/settings_documents.h"
#include "safezone/safezone_inventory_update_event_handler.h"

#include "engine/core/debug.h"
#include "engine/core/world_local.h"

namespace Korvane {
namespace {

// The dirty flag in here tells of loadout changes; it is not touched when a new inventory part
// arrives.
struct CacheState {
  // The getters and SetLevelingData dereference the parts without a check, so a record placed here
  // needs every part non-null, even before sign-in.
  PlayerData playerData = PlayerData::GuestData();
  UtcTime registerTime{};
  bool isInventoryDirty = false;
  engine::Event<> onLevelUp;
  engine::Event<> onLevelingDataUpdate;
  engine::Event<> onInventoryDataUpdate;
  engine::Event<> onCurrencyDataUpdate;
  engine::Event<> onVIPSubscriptionDataUpdate;
  engine::Event<> onRestDataUpdate;
};

engine::WorldLocal<CacheState>& Cache() {
  static engine::WorldLocal<CacheState> cache;
  return cache;
}

CacheState& State() { return Cache().Get(); }

// The loadout at the index, or null when it is out of range.
PlayerLoadout* LoadoutAt(int index) {
  // The pointer leads into the vector itself, so it holds only until the list grows or shrinks;
  // callers fetch it anew on each call rather than keep it. With two loadouts, indexes 0 and 1
  // pass and -1 or 2 give null.
  auto& loadouts = SavedLoadouts::playerLoadouts();
  return index >= 0 && static_cast<std::size_t>(index) < loadouts.size() ? &loadouts[static_cast<std::size_t>(index)]
                                                                          : nullptr;
}

// Puts a non-null item into a slot of the loadout at the index and marks the loadouts dirty.
template <class T>
bool Equip(int index, const T* item, const T* PlayerLoadout::*slot) {
  // T is deduced from both the item and the slot, so a helmet paired with the vest field does not
  // compile. A refused call leaves the dirty flag as it was; putting the same item in again still
  // sets it.
  PlayerLoadout* loadout = LoadoutAt(index);
  if (!loadout || !item) return false;
  loadout->*slot = item;
  PlayerDataManager::SetInventoryDirty(true);
  return true;
}

template <class T>
const T* Equipped(int index, const T* PlayerLoadout::*slot) {
  const PlayerLoadout* loadout = LoadoutAt(index);
  return loadout ? loadout->*slot : nullptr;
}

// The owned items of kind T that pass `keep`, in inventory order.
template <class T, class Keep>
std::vector<const T*> Owned(Keep keep) {
  std::vector<const T*> result;
  const ItemDatabase* database = ItemDatabase::instance();
  if (!database) return result;
  for (const OwnedItemInfo& owned : PlayerDataManager::GetOwnedItems()) {
    // dynamic_cast turns a null pointer into null, so an identifier the database lacks and an item
    // of another kind fail the same test below. The pointers handed out are the database's own,
    // while the vector is the caller's.
    const auto* item = dynamic_cast<const T*>(database->GetItemByID(owned.itemID));
    if (item && keep(*item)) result.push_back(item);
  }
  return result;
}
template <class T>
std::vector<const T*> Owned() {
  return Owned<T>([](const T&) { return true; });
}

}  // namespace

PlayerData& PlayerDataManager::playerData() { return State().playerData; }
UtcTime PlayerDataManager::registerTime() { return State().registerTime; }
void PlayerDataManager::SetRegisterTime(UtcTime time) { State().registerTime = time; }
bool PlayerDataManager::isInventoryDirty() { return State().isInventoryDirty; }
void PlayerDataManager::SetInventoryDirty(bool dirty) { State().isInventoryDirty = dirty; }

engine::Event<>& PlayerDataManager::onLevelUp() { return State().onLevelUp; }
engine::Event<>& PlayerDataManager::onLevelingDataUpdate() { return State().onLevelingDataUpdate; }
engine::Event<>& PlayerDataManager::onInventoryDataUpdate() { return State().onInventoryDataUpdate; }
engine::Event<>& PlayerDataManager::onCurrencyDataUpdate() { return State().onCurrencyDataUpdate; }
engine::Event<>& PlayerDataManager::onVIPSubscriptionDataUpdate() { return State().onVIPSubscriptionDataUpdate; }
engine::Event<>& PlayerDataManager::onRestDataUpdate() { return State().onRestDataUpdate; }

// The new part must not be null, since its level is read below.
void PlayerDataManager::SetLevelingData(std::shared_ptr<LevelingData> levelingData) {
  CacheState& state = State();
  // Read before the swap, which may free the old part. Going from level 4 to 6 raises the level
  // event once, not twice, and a level that stays or falls raises none.
  const std::uint32_t before = state.playerData.LevelingData->level;
  state.playerData.LevelingData = std::move(levelingData);
  state.onLevelingDataUpdate.Invoke();
  if (state.playerData.LevelingData->level > before) state.onLevelUp.Invoke();
}

// The swap comes first so that listeners read the new inventory. Item pointers taken from the old
// part must not be kept across this call, as it may be freed here.
void PlayerDataManager::SetInventoryData(std::shared_ptr<InventoryData> inventoryData) {
  State().playerData.InventoryData = std::move(inventoryData);
  State().onInventoryDataUpdate.Invoke();
}

void PlayerDataManager::SetCurrencyData(std::shared_ptr<CurrencyData> currencyData) {
  State().playerData.CurrencyData = std::move(currencyData);
  State().onCurrencyDataUpdate.Invoke();
}

void PlayerDataManager::SetVIPSubscriptionData(std::shared_ptr<VIPSubscriptionData> vipSubscriptionData) {
  State().playerData.VIPSubscriptionData = std::move(vipSubscriptionData);
  State().onVIPSubscriptionDataUpdate.Invoke();
}

void PlayerDataManager::SetRestData(std::shared_ptr<RestData> restData) {
  State().playerData.RestData = std::move(restData);
  State().onRestDataUpdate.Invoke();
}

// Only the record and the register time are replaced: event subscriptions and the dirty flag carry
// over. The hooks set below look the cache up when they run, so they see inventory parts that
// later pushes bring in.
void PlayerDataManager::SetPlayerData(const PlayerData& record, UtcTime accountRegisterTime) {
  State().playerData = record;
  State().registerTime = accountRegisterTime;
  // The hub avatar uploads the loadout from this cache when the equipment panel closes.
  SafeZoneInventoryUpdateEventHandler::clientLoadout.Get() = {
      [] { return isInventoryDirty(); }, [] { ClearInventoryDirtyFlag(); },
      []() -> const InventoryData* { return playerData().InventoryData.get(); }};
}

// Events fire between the parts, not after the last one. When a push names both levelling and
// currency, a levelling listener still reads the old currency.
bool PlayerDataManager::ApplyRefreshPlayerData(std::span<const std::uint8_t> body) {
  engine::NetworkReader reader(body);
  const std::uint32_t mask = reader.ReadPackedUInt32();
  if (reader.Failed()) return false;
  // Each part is read whole before it replaces the cached one; a part cut short is not applied,
  // and the parts before it stay, as each stands on its own.
  const auto apply = [&reader, mask](std::uint32_t bit, auto part, auto set, const char* refreshed) {
    // A part the mask leaves out takes no bytes from the body, so the reader stays at the start of
    // the next named one.
    if ((mask & bit) == 0) return true;
    part->Deserialize(reader);
    if (reader.Failed()) return false;
    set(std::move(part));
    engine::Debug::Log(refreshed);
    return true;
  };
  // The reader has one position, so this order must match the order of the parts in the body. The
  // && chain stops at the first part cut short: with levelling and currency named and the body
  // ending inside currency, levelling stays applied, currency is not, and the result is false.
  return apply(LevelingPart, std::make_shared<LevelingData>(), &SetLevelingData, "LevelingData Refreshed") &&
         apply(InventoryPart, std::make_shared<InventoryData>(), &SetInventoryData, "InventoryData Refreshed") &&
         apply(CurrencyPart, std::make_shared<CurrencyData>(), &SetCurrencyData, "CurrencyData Refreshed") &&
         apply(VIPPart, std::make_shared<VIPSubscriptionData>(), &SetVIPSubscriptionData,
               "VIPSubscriptionData Refreshed") &&
         apply(RestPart, std::make_shared<RestData>(), &SetRestData, "RestData Refreshed");
}

// ---- loadouts

std::vector<PlayerLoadout>& PlayerDataManager::playerLoadouts() { return SavedLoadouts::playerLoadouts(); }

void PlayerDataManager::FixPlayerLoadouts() {
  for (std::size_t i = 0; i < playerLoadouts().size(); ++i) FixPlayerLoadout(static_cast<int>(i));
}

// A missing settings document leaves the loadout as it is. Attachments are not looked at here;
// GetEquippedWeaponAttachmentItems drops the ones not allowed when they are read.
void PlayerDataManager::FixPlayerLoadout(int playerLoadoutIndex) {
  PlayerLoadout* loadout = LoadoutAt(playerLoadoutIndex);
  const CharacterSettings* settings = CharacterSettings::instance();
  if (!loadout || !settings) return;
  const auto owns = [](const ItemSystem::Item* item) { return item && GetOwnedItem(item->id) != nullptr; };
  const int i = playerLoadoutIndex;
  // A null default leaves the slot unchanged, since the equip operations refuse it. The two gun
  // lines choose the slot by the default's own weaponType, so the primary default must be a
  // primary gun to land in the slot tested here. Defaults are not tested for ownership.
  if (!owns(loadout->primaryWeapon)) EquipWeaponItem(i, settings->defaultPrimaryWeapon.get());
  if (!owns(loadout->secondaryWeapon)) EquipWeaponItem(i, settings->defaultSecondaryWeapon.get());
  if (!owns(loadout->meleeWeapon)) EquipMeleeWeapon(i, settings->defaultMeleeWeapon.get());
  if (!owns(loadout->grenade)) EquipGrenade(i, settings->defaultGrenade.get());
  if (!owns(loadout->helmet)) EquipHelmet(i, settings->defaultHelmet.get());
  if (!owns(loadout->vest)) EquipVest(i, settings->defaultVest.get());
  if (!owns(loadout->bag)) EquipBag(i, settings->defaultBag.get());
  if (!owns(loadout->skin)) EquipSkin(i, settings->defaultSkin.get());
  if (!owns(loadout->fullSkin)) EquipFullSkin(i, settings->defaultFullSkin.get());
}

bool PlayerDataManager::EquipWeaponItem(int loadoutIndex, const WeaponItem* weapon) {
  if (!weapon) return false;
  switch (weapon->weaponType) {
    case WeaponType::PrimaryWeapon: return Equip(loadoutIndex, weapon, &PlayerLoadout::primaryWeapon);
    case WeaponType::SecondaryWeapon: return Equip(loadoutIndex, weapon, &PlayerLoadout::secondaryWeapon);
  }
  return false;
}

bool PlayerDataManager::EquipMeleeWeapon(int loadoutIndex, const MeleeWeaponItem* item) {
  return Equip(loadoutIndex, item, &PlayerLoadout::meleeWeapon);
}
bool PlayerDataManager::EquipGrenade(int loadoutIndex, const GrenadeItem* item) {
  return Equip(loadoutIndex, item, &PlayerLoadout::grenade);
}
bool PlayerDataManager::EquipHelmet(int loadoutIndex, const HelmetItem* item) {
  return Equip(loadoutIndex, item, &PlayerLoadout::helmet);
}
bool PlayerDataManager::EquipVest(int loadoutIndex, const VestItem* item) {
  return Equip(loadoutIndex, item, &PlayerLoadout::vest);
}
bool PlayerDataManager::EquipBag(int loadoutIndex, const BagItem* item) {
  return Equip(loadoutIndex, item, &PlayerLoadout::bag);
}
bool PlayerDataManager::EquipSkin(int loadoutIndex, const SkinItem* item) {
  return Equip(loadoutIndex, item, &PlayerLoadout::skin);
}
bool PlayerDataManager::EquipFullSkin(int loadoutIndex, const FullSkinItem* item) {
  return Equip(loadoutIndex, item, &PlayerLoadout::fullSkin);
}

void PlayerDataManager::EquipWeaponAttachmentItem(int loadoutIndex, const WeaponItem* weaponItem,
                                                  const WeaponAttachmentItem* weaponAttachmentItem) {
  PlayerLoadout* loadout = LoadoutAt(loadoutIndex);
  if (!loadout) return;
  loadout->EquipWeaponAttachment(weaponItem, weaponAttachmentItem);
  SetInventoryDirty(true);
}

const WeaponItem* PlayerDataManager::GetEquippedWeaponItem(int loadoutIndex, WeaponType weaponType) {
  switch (weaponType) {
    case WeaponType::PrimaryWeapon: return Equipped(loadoutIndex, &PlayerLoadout::primaryWeapon);
    case WeaponType::SecondaryWeapon: return Equipped(loadoutIndex, &PlayerLoadout::secondaryWeapon);
  }
  return nullptr;
}

std::optional<std::vector<const WeaponAttachmentItem*>> PlayerDataManager::GetEquippedWeaponAttachmentItems(
    int loadoutIndex, const WeaponItem* weaponItem) {
  PlayerLoadout* loadout = LoadoutAt(loadoutIndex);
  // No value means no loadout or no gun; an empty list means a gun for which no attachment is
  // chosen or allowed.
  if (!loadout || !weaponItem) return std::nullopt;
  // The filter below edits this copy in place, so the player's choices stay in the loadout and
  // count again once the level or enhancements allow them.
  std::vector<const WeaponAttachmentItem*> list = *loadout->GetWeaponAttachmentItems(weaponItem);
  const std::vector<const EnhancementItem*> enhancements = GetAllowedEnhancementItems();
  weaponItem->FilterAllowedWeaponAttachments(static_cast<std::int32_t>(GetItemLevel(weaponItem->id)), &enhancements,
                                             list);
  return list;
}

const MeleeWeaponItem* PlayerDataManager::GetEquippedMeleeWeaponItem(int loadoutIndex) {
  return Equipped(loadoutIndex, &PlayerLoadout::meleeWeapon);
}
const GrenadeItem* PlayerDataManager::GetEquippedGrenadeItem(int loadoutIndex) {
  return Equipped(loadoutIndex, &PlayerLoadout::grenade);
}
const HelmetItem* PlayerDataManager::GetEquippedHelmet(int loadoutIndex) {
  return Equipped(loadoutIndex, &PlayerLoadout::helmet);
}
const VestItem* PlayerDataManager::GetEquippedVest(int loadoutIndex) { return Equipped(loadoutIndex, &PlayerLoadout::vest); }
const BagItem* PlayerDataManager::GetEquippedBag(int loadoutIndex) { return Equipped(loadoutIndex, &PlayerLoadout::bag); }
const SkinItem* PlayerDataManager::GetEquippedSkin(int loadoutIndex) { return Equipped(loadoutIndex, &PlayerLoadout::skin); }
const FullSkinItem* PlayerDataManager::GetEquippedFullSkin(int loadoutIndex) {
  return Equipped(loadoutIndex, &PlayerLoadout::fullSkin);
}

std::vector<const EquipmentItem*> PlayerDataManager::GetEquippedItems(int loadoutIndex) {
  std::vector<const EquipmentItem*> items;
  const PlayerLoadout* loadout = LoadoutAt(loadoutIndex);
  if (!loadout) return items;
  // Naming the list's type converts the different pointer types to their shared base, which a
  // plain braced list could not deduce.
  for (const EquipmentItem* item : std::initializer_list<const EquipmentItem*>{
           loadout->helmet, loadout->vest, loadout->bag, loadout->skin, loadout->fullSkin})
    if (item) items.push_back(item);
  return items;
}

// ---- owned items by kind

std::vector<const ItemSystem::Item*> PlayerDataManager::GetAllowedItems() { return Owned<ItemSystem::Item>(); }
std::vector<const WeaponItem*> PlayerDataManager::GetAllowedWeaponItems(WeaponType weaponType) {
  return Owned<WeaponItem>([weaponType](const WeaponItem& weapon) { return weapon.weaponType == weaponType; });
}
std::vector<const MeleeWeaponItem*> PlayerDataManager::GetAllowedMeleeWeaponItemItems() {
  return Owned<MeleeWeaponItem>();
}
std::vector<const GrenadeItem*> PlayerDataManager::GetAllowedGrenadeItems() { return Owned<GrenadeItem>(); }
std::vector<const HelmetItem*> PlayerDataManager::GetAllowedHelmetItems() { return Owned<HelmetItem>(); }
std::vector<const VestItem*> PlayerDataManager::GetAllowedVestItems() { return Owned<VestItem>(); }
std::vector<const BagItem*> PlayerDataManager::GetAllowedBagItems() { return Owned<BagItem>(); }
std::vector<const SkinItem*> PlayerDataManager::GetAllowedSkinItems() { return Owned<SkinItem>(); }
std::vector<const FullSkinItem*> PlayerDataManager::GetAllowedFullSkinItems() { return Owned<FullSkinItem>(); }
std::vector<const EmotionItem*> PlayerDataManager::GetAllowedEmotionItems() { return Owned<EmotionItem>(); }
// GetEquippedWeaponAttachmentItems also uses this list, so a change in it changes which
// attachments count as equipped.
std::vector<const EnhancementItem*> PlayerDataManager::GetAllowedEnhancementItems() { return Owned<EnhancementItem>(); }

}  // namespace Korvane
