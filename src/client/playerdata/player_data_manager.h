#pragma once
// The client's copy of the signed-in player's record, replaced a part at a time by the
// master's pushes, with one event per replaced part. It lives in the world (one per client
// role), holds the guest record until the first sign-in, and nothing clears it on
// disconnection: the next sign-in replaces it.
//
// Main thread, except that subscribing to and leaving an event is safe from any thread.
// The saved loadouts that the same cache keeps come with the equipment's loadout records.

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "playerdata/player_data.h"
#include "character/equipment/player_loadout.h"
#include "content/items/weapons.h"
#include "engine/core/event.h"

namespace Korvane {

class PlayerDataManager {
 public:
  static PlayerData& playerData();
  static UtcTime registerTime();
  static void SetRegisterTime(UtcTime time);
  static bool isInventoryDirty();
  static void SetInventoryDirty(bool dirty);
  static void ClearInventoryDirtyFlag() { SetInventoryDirty(false); }

  static engine::Event<>& onLevelUp();
  static engine::Event<>& onLevelingDataUpdate();
  static engine::Event<>& onInventoryDataUpdate();
  static engine::Event<>& onCurrencyDataUpdate();
  static engine::Event<>& onVIPSubscriptionDataUpdate();
  static engine::Event<>& onRestDataUpdate();

  static CharacterType GetCharacterType() { return playerData().CharacterType; }
  static Country GetCountry() { return playerData().Country; }
  static ReadOnlyLevelingData GetLevelingData() { return playerData().LevelingData->GetReadOnlyData(); }
  static ReadOnlyCurrencyData GetCurrencyData() { return playerData().CurrencyData->GetReadOnlyData(); }
  static ReadOnlyVIPSubscriptionData GetVIPSubscriptionData() {
    return playerData().VIPSubscriptionData->GetReadOnlyData();
  }
  static ReadOnlyRestData GetRestData() { return playerData().RestData->GetReadOnlyData(); }
  static std::vector<OwnedItemInfo>& GetOwnedItems() { return playerData().InventoryData->GetOwnedItems(); }
  static const OwnedItemInfo* GetOwnedItem(std::uint32_t itemID) { return playerData().InventoryData->GetOwnedItem(itemID); }
  static std::uint32_t GetItemLevel(std::uint32_t itemID) { return playerData().InventoryData->GetItemLevel(itemID); }

  // The part replacements of a push; each raises its event after the change. A level
  // event follows the levelling one only when the level rose.
  static void SetLevelingData(std::shared_ptr<LevelingData> levelingData);
  static void SetInventoryData(std::shared_ptr<InventoryData> inventoryData);
  static void SetCurrencyData(std::shared_ptr<CurrencyData> currencyData);
  static void SetVIPSubscriptionData(std::shared_ptr<VIPSubscriptionData> vipSubscriptionData);
  static void SetRestData(std::shared_ptr<RestData> restData);
  static void SetCharacterType(CharacterType characterType) { playerData().CharacterType = characterType; }
  static void SetCountry(Country country) { playerData().Country = country; }

  // After sign-in: the record replaces the cached one without an event.
  static void SetPlayerData(const PlayerData& record, UtcTime accountRegisterTime);

  // ---- the saved loadouts (the equipment's own list), worked on by index; every caller
  // uses 0. The equip operations check neither ownership nor kind beyond a gun's type:
  // screens offer only owned items. Each that changes a slot marks the loadouts dirty.
  static std::vector<PlayerLoadout>& playerLoadouts();
  // Every slot whose item the player does not own (an empty slot counts as not owned) takes
  // the character settings' default for it, through its equip operation.
  static void FixPlayerLoadouts();
  static void FixPlayerLoadout(int playerLoadoutIndex);
  // A secondary gun goes into the secondary slot, a primary one into the primary slot.
  static bool EquipWeaponItem(int loadoutIndex, const WeaponItem* weapon);
  static bool EquipMeleeWeapon(int loadoutIndex, const MeleeWeaponItem* item);
  static bool EquipGrenade(int loadoutIndex, const GrenadeItem* item);
  static bool EquipHelmet(int loadoutIndex, const HelmetItem* item);
  static bool EquipVest(int loadoutIndex, const VestItem* item);
  static bool EquipBag(int loadoutIndex, const BagItem* item);
  static bool EquipSkin(int loadoutIndex, const SkinItem* item);
  static bool EquipFullSkin(int loadoutIndex, const FullSkinItem* item);
  // The attachment replaces the gun's attachments of its kind; a null gun or attachment
  // changes nothing (the mark is set all the same when the index is in range).
  static void EquipWeaponAttachmentItem(int loadoutIndex, const WeaponItem* weaponItem,
                                        const WeaponAttachmentItem* weaponAttachmentItem);
  static const WeaponItem* GetEquippedWeaponItem(int loadoutIndex, WeaponType weaponType);
  // A copy of the gun's chosen attachments, less those its owned level and the owned
  // enhancements do not allow; none for an index out of range or a null gun.
  static std::optional<std::vector<const WeaponAttachmentItem*>> GetEquippedWeaponAttachmentItems(
      int loadoutIndex, const WeaponItem* weaponItem);
  static const MeleeWeaponItem* GetEquippedMeleeWeaponItem(int loadoutIndex);
  static const GrenadeItem* GetEquippedGrenadeItem(int loadoutIndex);
  static const HelmetItem* GetEquippedHelmet(int loadoutIndex);
  static const VestItem* GetEquippedVest(int loadoutIndex);
  static const BagItem* GetEquippedBag(int loadoutIndex);
  static const SkinItem* GetEquippedSkin(int loadoutIndex);
  static const FullSkinItem* GetEquippedFullSkin(int loadoutIndex);
  // Helmet, vest, bag, skin and full skin, in that order, leaving out empty slots.
  static std::vector<const EquipmentItem*> GetEquippedItems(int loadoutIndex);

  // ---- owned items by kind: new lists, in inventory order, of the item database's items of
  // that kind (or one derived from it); identifiers the database lacks are left out.
  static std::vector<const ItemSystem::Item*> GetAllowedItems();
  static std::vector<const WeaponItem*> GetAllowedWeaponItems(WeaponType weaponType);
  static std::vector<const MeleeWeaponItem*> GetAllowedMeleeWeaponItemItems();
  static std::vector<const GrenadeItem*> GetAllowedGrenadeItems();
  static std::vector<const HelmetItem*> GetAllowedHelmetItems();
  static std::vector<const VestItem*> GetAllowedVestItems();
  static std::vector<const BagItem*> GetAllowedBagItems();
  static std::vector<const SkinItem*> GetAllowedSkinItems();
  static std::vector<const FullSkinItem*> GetAllowedFullSkinItems();
  static std::vector<const EmotionItem*> GetAllowedEmotionItems();
  static std::vector<const EnhancementItem*> GetAllowedEnhancementItems();

  // Applies the body of push 5025: the mask, then each part it names in bit order. False
  // when the body ends early; the parts read before stay applied.
  static bool ApplyRefreshPlayerData(std::span<const std::uint8_t> body);
};

}  // namespace Korvane
