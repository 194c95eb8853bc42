#pragma once
// EquipmentEventManager: the message hub of the equipment screens. List rows say which item
// was tapped, the attachment-kind buttons which kind was chosen, and the selection controller
// asks for the description and the previews to refresh. The events are class-wide (one set
// per world), so subscribers reach them without a hub and they outlive a destroyed one; the
// raise operations belong to the scene's hub.
//
// Each raise calls the event's handlers in subscription order; without subscribers it does
// nothing. WeaponItemReposene raises the description refresh and then the weapon event, and
// neither when nobody listens to weapons. A handler added twice runs twice; removing one
// never added changes nothing (handlers compare by receiver and method).
// Raised and subscribed on the main thread; adding and removing are safe from any thread.

#include "content/items/weapons.h"
#include "engine/core/event.h"
#include "foundation/singleton.h"
#include "ui/equipment/equipment_types.h"

namespace Korvane::EquipmentSetting {

class EquipmentEventManager : public Singleton<EquipmentEventManager> {
  KORVANE_DECLARE_TYPE(EquipmentEventManager, engine::Behaviour, "Korvane.EquipmentSetting.EquipmentEventManager")

 public:
  using WeaponItemAction = engine::Event<const WeaponItem*>;
  using HelmetItemAction = engine::Event<const HelmetItem*>;
  using MeleeWeaponItemAction = engine::Event<const MeleeWeaponItem*>;
  using VestItemAction = engine::Event<const VestItem*>;
  using BagItemAction = engine::Event<const BagItem*>;
  using GrenadeItemAction = engine::Event<const GrenadeItem*>;
  using SkinItemAction = engine::Event<const SkinItem*>;
  using FullSkinItemAction = engine::Event<const FullSkinItem*>;
  using WeapobnAttachModeAction = engine::Event<Enum_WeaponAttachment>;
  using WeaponAttachmentItemAction = engine::Event<const WeaponAttachmentItem*>;
  using RefreshEquipmentDescription = engine::Event<>;
  using EquipmentDescriptionAction = engine::Event<bool>;
  using WeaponPreviewAction = engine::Event<const WeaponItem*>;
  using MeleeWeaponPreviewAction = engine::Event<const MeleeWeaponItem*>;

  static WeaponItemAction& OnWeaponScrollItem();
  static HelmetItemAction& OnHelmetScrollItem();
  static MeleeWeaponItemAction& OnMeleeWeaponScrollItem();
  static VestItemAction& OnVestScrollItem();
  static BagItemAction& OnBagScrollItem();
  static GrenadeItemAction& OnGrenadeScrollItem();
  static SkinItemAction& OnSkinScrollItem();
  static FullSkinItemAction& OnFullSkinsScrollItem();
  static WeapobnAttachModeAction& OnWeaponAttachMode();
  static WeaponAttachmentItemAction& OnWeaponAttachmentItemAction();
  static RefreshEquipmentDescription& OnRefreshEquipmentDescription();
  static EquipmentDescriptionAction& OnEquipmentDescription();
  static WeaponPreviewAction& OnWeaponPreview();
  static MeleeWeaponPreviewAction& OnMeleeWeaponPreview();

  void WeaponItemReposene(const WeaponItem* item);
  void HelmetItemReposene(const HelmetItem* item) { OnHelmetScrollItem().Invoke(item); }
  void MeleeWeaponItemReposene(const MeleeWeaponItem* item) { OnMeleeWeaponScrollItem().Invoke(item); }
  void VestItemItemReposene(const VestItem* item) { OnVestScrollItem().Invoke(item); }
  void BagItemReposene(const BagItem* item) { OnBagScrollItem().Invoke(item); }
  void GrenadeItemReposene(const GrenadeItem* item) { OnGrenadeScrollItem().Invoke(item); }
  void SkinScrollItemReposene(const SkinItem* item) { OnSkinScrollItem().Invoke(item); }
  void FullSkinItemsScrollItemReposene(const FullSkinItem* item) { OnFullSkinsScrollItem().Invoke(item); }
  void WeaponAttachReposene(Enum_WeaponAttachment mode) { OnWeaponAttachMode().Invoke(mode); }
  void WeaponAttachmentItemReposene(const WeaponAttachmentItem* item) { OnWeaponAttachmentItemAction().Invoke(item); }
  void RefreshEquipmentDescriptionReposene() { OnRefreshEquipmentDescription().Invoke(); }
  void EquipmentDescriptionReposene(bool show) { OnEquipmentDescription().Invoke(show); }
  void WeaponPreviewReposene(const WeaponItem* item) { OnWeaponPreview().Invoke(item); }
  void MeleeWeaponPreviewReposene(const MeleeWeaponItem* item) { OnMeleeWeaponPreview().Invoke(item); }
};

}  // namespace Korvane::EquipmentSetting
