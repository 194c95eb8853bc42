#pragma once
// SafeZonePlayerEquipmentHandler: dresses a hub character (the avatars and the visitors) from
// its replicated loadout and hangs the loadout's primary gun on the body, unequipped. The gun
// holder follows the mounting point of the first worn piece that offers one (a back strap,
// say); with none, it keeps the pose it has in the template.

#include <vector>

#include "character/equipment/equipment.h"
#include "character/equipment/player_inventory.h"
#include "engine/core/ref.h"
#include "engine/math/quaternion.h"
#include "engine/math/vector3.h"

namespace Korvane {

class SafeZonePlayerEquipmentHandler : public PlayerEquipmentHandler {
  KORVANE_DECLARE_TYPE(SafeZonePlayerEquipmentHandler, PlayerEquipmentHandler, "SafeZonePlayerEquipmentHandler")

 public:
  using PlayerEquipmentHandler::UpdateEquipment;

  // The gun holder's pose relative to its parent when no worn piece offers a mounting point.
  engine::Vector3 weaponMountingPointLocalPosition{0, 0, 0};
  engine::Quaternion weaponMountingPointLocalRotation = engine::Quaternion::identity;

  UnequippedWeaponMountingPoint* unequippedWeaponMountingPoint() const { return unequippedWeaponMountingPoint_.Get(); }

  // The worn equipment and the melee weapon, then the primary gun.
  void UpdateEquipment() override;
  // The loadout's primary gun with its attachments, the player's enhancements and its level.
  void EquipWeapon();
  // Places the gun holder; called every late frame by the hub characters.
  void UpdateUnequippedWeaponMountingPoint();

  void OnFinalizedLoadingEquipments(const std::vector<Equipment*>& equipments) override;

  static void DeclareFields(engine::Fields<SafeZonePlayerEquipmentHandler>& f) {
    f.Field("weaponMountingPointLocalPosition", &SafeZonePlayerEquipmentHandler::weaponMountingPointLocalPosition)
        .Field("weaponMountingPointLocalRotation", &SafeZonePlayerEquipmentHandler::weaponMountingPointLocalRotation);
  }

 private:
  engine::Ref<UnequippedWeaponMountingPoint> unequippedWeaponMountingPoint_;
};

}  // namespace Korvane
