#pragma once
// The selector page of the equipment screen. SelectEquipmentController fills the list of the
// slot chosen on the overview (EquipmentInventory::selectEquipmentMode) with the items owned
// for it, shows the equipped one (a grenade or bag page with nothing equipped shows the first
// owned one), listens to the hub for the row the player taps (one handler, of the mode it
// opened in) and writes the tapped item into loadout 0 when Equip is pressed, moving the
// equipped mark; a failed equip changes neither the marks nor the loadout. Hiding the page
// clears the choices (the grenade's stays), tells the hub that the equipment panel closed (the
// hub then uploads and saves a changed loadout) and hides every preview.
//
// EquipmentInfoHandler is the page's information block: the title of the slot, the name,
// stars and rating, the level label ("Max" for items without upgrade steps, none for skins),
// the ability bars, the description view and the balance.
// The preview handlers are optional objects of the page, shown one at a time. Main thread only.

#include <string>
#include <vector>

#include "content/items/weapons.h"
#include "engine/core/behaviour.h"
#include "engine/core/game_object.h"
#include "engine/core/ref.h"
#include "engine/ui/ui.h"
#include "ui/equipment/detail_notices.h"
#include "ui/equipment/equipment_inventory.h"
#include "ui/equipment/equipment_lists.h"

namespace Korvane::UI {
class SafeZoneCharacterPreviewHandler;
}

namespace Korvane::EquipmentSetting {

enum class PreviewHandlerType : int32_t { CommonWeapon = 0, MeleeWeapon = 1, Character = 2, Other = 3 };

class EquipmentInfoHandler : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(EquipmentInfoHandler, engine::Behaviour, "Korvane.EquipmentSetting.EquipmentInfoHandler")

 public:
  engine::Ref<engine::Text> selectEquipTitleText;
  EquipmentRefInSelect equipmentRefInSelect;
  engine::Ref<engine::Text> bankAccountText;
  engine::Ref<EquipInfoDisplayer> equipInfoDisplayer;
  std::vector<engine::Ref<engine::GameObject>> MainEquipViewGroup;
  engine::Ref<engine::Text> itemLevelText;
  engine::Ref<engine::Text> levelTitleText;
  engine::Ref<engine::GameObject> abilityContent;

  void Setup(Enum_EquipmentMode mode);
  void DisplayEquipItemLevel(const ItemSystem::Item* item);
  void RefreshEquipmentInfoDisplay(const std::string& name, int32_t rank, int32_t rating);
  void RefreshEquipmentInfoDisplay(const std::string& attachmentName);
  void RefreshEquipmentAbilityAction();
  void RefreshEquipmentAbilityAction(const EquipmentAbility& ability);
  void SetEquipmentDescriptionView(bool show);
  void RefreshDescription();
  void SetRefreshEquipmentDescription() { RefreshDescription(); }
  void RefreshInfoDisplay(const WeaponItem* weapon);
  void SetBankAccountDisplayer(int32_t price);
  void ClearDescription() {}

  static void DeclareFields(engine::Fields<EquipmentInfoHandler>& f) {
    f.Field("selectEquipTitleText", &EquipmentInfoHandler::selectEquipTitleText)
        .Field("equipmentRefInSelect", &EquipmentInfoHandler::equipmentRefInSelect)
        .Field("bankAccountText", &EquipmentInfoHandler::bankAccountText)
        .Field("equipInfoDisplayer", &EquipmentInfoHandler::equipInfoDisplayer)
        .Field("MainEquipViewGroup", &EquipmentInfoHandler::MainEquipViewGroup)
        .Field("itemLevelText", &EquipmentInfoHandler::itemLevelText)
        .Field("levelTitleText", &EquipmentInfoHandler::levelTitleText)
        .Field("abilityContent", &EquipmentInfoHandler::abilityContent);
  }

 protected:
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  engine::EventToken priceToken_;
};

class SelectEquipmentController : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(SelectEquipmentController, engine::Behaviour, "Korvane.EquipmentSetting.SelectEquipmentController")

 public:
  engine::Ref<engine::Text> selectEquipTitleText;
  EquipmentRefInSelect equipmentRefInSelect;
  engine::Ref<EquipmentPanel> equipmentPanel;
  engine::Ref<engine::GameObject> selectScrollView;
  engine::Ref<EquipmentSelectorPanel> equipmentSelectorPanel;
  engine::Ref<UpgradeDetailNoticeHandler> weaponDetailNoticeHandler;
  engine::Ref<engine::GameObject> equipmentPreviewHandler;
  engine::Ref<engine::GameObject> safeZoneCharacterPreviewHandler;
  engine::Ref<engine::GameObject> meleeWeaponPreviewHandler;

  void EquipBtnAction();
  void ResetWeaponDetail();
  void SwitchEquipmentDisplay(PreviewHandlerType type);
  void RefreshEquipmentDisplay(const WeaponItem* item);
  void RefreshEquipmentDisplay(const MeleeWeaponItem* item);
  void RefreshEquipmentDisplay(const HelmetItem* item);
  void RefreshEquipmentDisplay(const VestItem* item);
  void RefreshEquipmentDisplay(const GrenadeItem* item);
  void RefreshEquipmentDisplay(const SkinItem* item);
  void RefreshEquipmentDisplay(const FullSkinItem* item);
  void RefreshEquipmentDisplay(const BagItem* item);
  void RefreshEquipmentDisplay();

  void SetWeaponDisplayEvent(const WeaponItem* item);
  void SetHelmetDisplayEvent(const HelmetItem* item);
  void SetMeleeWeaponDisplayEvent(const MeleeWeaponItem* item);
  void SetVestDisplayEvent(const VestItem* item);
  void SetSkinDisplayEvent(const SkinItem* item);
  void SetBagDisplayEvent(const BagItem* item);
  void SetGrenadeDisplayEvent(const GrenadeItem* item);
  void SetFullSkinDisplayEvent(const FullSkinItem* item);

  engine::GameObject* GetHelmetTutorialObject() const;
  // The list controller of the current opening, or null.
  engine::Behaviour* currentList() const { return list_.Get(); }
  EquipmentInfoHandler* equipmentInfoHandler() const { return info_.Get(); }

  static void DeclareFields(engine::Fields<SelectEquipmentController>& f) {
    f.Field("selectEquipTitleText", &SelectEquipmentController::selectEquipTitleText)
        .Field("equipmentRefInSelect", &SelectEquipmentController::equipmentRefInSelect)
        .Field("equipmentPanel", &SelectEquipmentController::equipmentPanel)
        .Field("selectScrollView", &SelectEquipmentController::selectScrollView)
        .Field("equipmentSelectorPanel", &SelectEquipmentController::equipmentSelectorPanel)
        .Field("weaponDetailNoticeHandler", &SelectEquipmentController::weaponDetailNoticeHandler)
        .Field("equipmentPreviewHandler", &SelectEquipmentController::equipmentPreviewHandler)
        .Field("safeZoneCharacterPreviewHandler", &SelectEquipmentController::safeZoneCharacterPreviewHandler)
        .Field("meleeWeaponPreviewHandler", &SelectEquipmentController::meleeWeaponPreviewHandler);
  }

 protected:
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  template <class TList>
  TList* AddList();
  void Subscribe(Enum_EquipmentMode mode, bool add);
  void ShowName(const ItemSystem::Item* item);
  Korvane::UI::SafeZoneCharacterPreviewHandler* CharacterHandler() const;
  template <class TList>
  TList* List() const {
    return dynamic_cast<TList*>(list_.Get());
  }

  engine::Ref<EquipmentInfoHandler> info_;
  engine::Ref<engine::Behaviour> list_;
  Enum_EquipmentMode subscribedMode_ = Enum_EquipmentMode::None;
};

}  // namespace Korvane::EquipmentSetting
