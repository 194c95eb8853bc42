/*
 * Keeps the equipment screens' events in one struct per world and hands them out by reference
 * through the static accessors. A subscriber and a raise that go through the same accessor in the
 * same world therefore meet on the same event object, with no hub instance needed to subscribe.
 * The raise methods add no state of their own: they pass their argument to Invoke on the matching
 * event. Only the weapon raise does more, since it also triggers the description refresh.
 */
#include "ui/equipment/equipment_event_manager.h"

#include "engine/core/world_local.h"

namespace Korvane::EquipmentSetting {

namespace {

struct HubEvents {
  EquipmentEventManager::WeaponItemAction weaponScrollItem;
  EquipmentEventManager::HelmetItemAction helmetScrollItem;
  EquipmentEventManager::MeleeWeaponItemAction meleeWeaponScrollItem;
  EquipmentEventManager::VestItemAction vestScrollItem;
  EquipmentEventManager::BagItemAction bagScrollItem;
  EquipmentEventManager::GrenadeItemAction grenadeScrollItem;
  EquipmentEventManager::SkinItemAction skinScrollItem;
  EquipmentEventManager::FullSkinItemAction fullSkinsScrollItem;
  EquipmentEventManager::WeapobnAttachModeAction weaponAttachMode;
  EquipmentEventManager::WeaponAttachmentItemAction weaponAttachmentItem;
  EquipmentEventManager::RefreshEquipmentDescription refreshEquipmentDescription;
  EquipmentEventManager::EquipmentDescriptionAction equipmentDescription;
  EquipmentEventManager::WeaponPreviewAction weaponPreview;
  EquipmentEventManager::MeleeWeaponPreviewAction meleeWeaponPreview;
};

// The static is created on the first call, and C++ makes that creation thread-safe. Get then picks
// the current world's set, so handlers added in one world are not called by a raise in another.
HubEvents& Events() {
  static engine::WorldLocal<HubEvents> events;
  return events.Get();
}

}  // namespace

EquipmentEventManager::WeaponItemAction& EquipmentEventManager::OnWeaponScrollItem() { return Events().weaponScrollItem; }
EquipmentEventManager::HelmetItemAction& EquipmentEventManager::OnHelmetScrollItem() { return Events().helmetScrollItem; }
EquipmentEventManager::MeleeWeaponItemAction& EquipmentEventManager::OnMeleeWeaponScrollItem() {
  return Events().meleeWeaponScrollItem;
}
EquipmentEventManager::VestItemAction& EquipmentEventManager::OnVestScrollItem() { return Events().vestScrollItem; }
EquipmentEventManager::BagItemAction& EquipmentEventManager::OnBagScrollItem() { return Events().bagScrollItem; }
EquipmentEventManager::GrenadeItemAction& EquipmentEventManager::OnGrenadeScrollItem() { return Events().grenadeScrollItem; }
EquipmentEventManager::SkinItemAction& EquipmentEventManager::OnSkinScrollItem() { return Events().skinScrollItem; }
EquipmentEventManager::FullSkinItemAction& EquipmentEventManager::OnFullSkinsScrollItem() {
  return Events().fullSkinsScrollItem;
}
EquipmentEventManager::WeapobnAttachModeAction& EquipmentEventManager::OnWeaponAttachMode() {
  return Events().weaponAttachMode;
}
EquipmentEventManager::WeaponAttachmentItemAction& EquipmentEventManager::OnWeaponAttachmentItemAction() {
  return Events().weaponAttachmentItem;
}
EquipmentEventManager::RefreshEquipmentDescription& EquipmentEventManager::OnRefreshEquipmentDescription() {
  return Events().refreshEquipmentDescription;
}
EquipmentEventManager::EquipmentDescriptionAction& EquipmentEventManager::OnEquipmentDescription() {
  return Events().equipmentDescription;
}
EquipmentEventManager::WeaponPreviewAction& EquipmentEventManager::OnWeaponPreview() { return Events().weaponPreview; }
EquipmentEventManager::MeleeWeaponPreviewAction& EquipmentEventManager::OnMeleeWeaponPreview() {
  return Events().meleeWeaponPreview;
}

void EquipmentEventManager::WeaponItemReposene(const WeaponItem* item) {
  // Tested before the refresh, because otherwise a tap that no weapon handler hears would still
  // refresh the description.
  if (OnWeaponScrollItem().empty()) return;
  // The refresh handlers finish before the first weapon handler runs, so whatever the weapon
  // handlers write to the description is not overwritten by this refresh.
  OnRefreshEquipmentDescription().Invoke();
  OnWeaponScrollItem().Invoke(item);
}

}  // namespace Korvane::EquipmentSetting

KORVANE_DEFINE_TYPE(Korvane::EquipmentSetting::EquipmentEventManager)
