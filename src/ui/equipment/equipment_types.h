#pragma once
// What the equipment screens share: the slot a screen works on, the attachment kinds, and the
// marker a weapon model carries at each attachment point (where the attachment buttons float
// and the preview camera turns to). An attachment belongs to a kind when its class is the
// kind's class or derives from it.

#include <cstdint>

#include "content/items/weapons.h"
#include "engine/core/behaviour.h"
#include "engine/core/transform.h"
#include "engine/math/vector3.h"

namespace Korvane::EquipmentSetting {

enum class Enum_EquipmentMode : int32_t {
  None = 0,
  PrimaryWeapon = 1,
  SecondaryWeapon = 2,
  MeleeWeapon = 3,
  Helmet = 4,
  Vest = 5,
  Grenade = 6,
  Skin = 7,
  FullSkin = 8,
  Backpack = 9,
};

enum class Enum_WeaponAttachment : int32_t {
  None = 0,
  WeaponMuzzleItem = 1,
  WeaponScopeItem = 2,
  WeaponRailItem = 3,
  WeaponSideRailItem = 4,
};

// False for None, an unknown kind or no attachment.
bool IsOfAttachmentKind(const WeaponAttachmentItem* attachment, Enum_WeaponAttachment kind);
const char* ModeName(Enum_EquipmentMode mode);
const char* AttachmentName(Enum_WeaponAttachment kind);

}  // namespace Korvane::EquipmentSetting

namespace Korvane::UI {

enum class WeaponAttachmentType : int32_t {
  None = 0,
  WeaponMuzzleItem = 1,
  WeaponScopeItem = 2,
  WeaponRailItem = 3,
  WeaponSideRailItem = 4,
};

}  // namespace Korvane::UI

class WeaponAttachButtonPoint : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(WeaponAttachButtonPoint, engine::Behaviour, "WeaponAttachButtonPoint")

 public:
  Korvane::EquipmentSetting::Enum_WeaponAttachment attachmentType = Korvane::EquipmentSetting::Enum_WeaponAttachment::None;
  int32_t fieldOfView = 10;
  engine::Vector3 targetPointPos() const { return transform()->position(); }

  static void DeclareFields(engine::Fields<WeaponAttachButtonPoint>& f) {
    f.Field("attachmentType", &WeaponAttachButtonPoint::attachmentType)
        .Field("fieldOfView", &WeaponAttachButtonPoint::fieldOfView);
  }
};
