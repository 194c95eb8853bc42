/*
 * Stands between the player's properties and the inventory, looking up the components it needs at
 * the time of each call. Awake registers this object as the equipment handler; loadouts then come
 * in through RefreshEquipment, are kept in loadout_, and are open to the inventory through the
 * pointer from inventoryData(). A lookup that finds no component gives null, a default or no
 * action.
 */
#include "match/soldier_equipment.h"

#include "combat/player_health.h"
#include "combat/player_soldier.h"
#include "engine/core/game_object.h"

namespace Korvane {

void PlayerSoldierEquipment::Awake() {
  if (auto* props = GetComponent<PlayerProperties>()) props->SetEquipmentHandler(this);
}

void PlayerSoldierEquipment::WriteLoadout(engine::NetworkWriter& writer, const PlayerInventoryData& loadout) const {
  loadout.SerializeInventoryData(writer);
}

void PlayerSoldierEquipment::ReadLoadout(engine::NetworkReader& reader, PlayerInventoryData& loadout) const {
  // Decoding goes into a local first, so a failed read leaves the caller's loadout as it was.
  PlayerInventoryData read;
  read.DeserializeInventoryData(reader);
  if (!reader.Failed()) loadout = read;
}

void PlayerSoldierEquipment::RefreshEquipment(const PlayerInventoryData& loadout) {
  loadout_ = loadout;
  auto* inventory = GetComponent<PlayerInventory>();
  // Before its start the inventory mounts from this loadout by itself.
  if (!inventory || !inventory->started()) return;
  inventory->UpdateEquipment();
  inventory->ResetAmmo();
  inventory->ApplyWeaponSwitch(true);
}

const std::vector<const EnhancementItem*>* PlayerSoldierEquipment::enhancementItems() {
  auto* props = GetComponent<PlayerProperties>();
  return props ? &props->enhancementItems() : nullptr;
}

CharacterType PlayerSoldierEquipment::characterType() {
  auto* props = GetComponent<PlayerProperties>();
  // Missing properties count as 0. That, negative numbers and values from Limit up fall back to
  // Male, so the cast yields nothing outside the enum's range.
  const int type = props ? props->characterType() : 0;
  return type > 0 && type < static_cast<int>(CharacterType::Limit) ? static_cast<CharacterType>(type)
                                                                   : CharacterType::Male;
}

IDamageDealer* PlayerSoldierEquipment::damageDealer() { return GetComponent<PlayerSoldier>(); }

IAfterSuccessfulShootingCallbackReceiver* PlayerSoldierEquipment::afterSuccessfulShootingCallbackReceiver() {
  return GetComponent<PlayerSoldier>();
}

void PlayerSoldierEquipment::RecordReload() {
  if (auto* handler = GetComponent<PlayerDamageDealingHandler>()) handler->RecordReload();
}

}  // namespace Korvane

KORVANE_DEFINE_TYPE(Korvane::PlayerSoldierEquipment)
