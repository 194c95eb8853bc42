/*
 * Lets the player browse the skins a weapon allows, try one on the preview model and equip it. A
 * toggle drives it: switching on builds the sorted list and its rows, tapping a row previews a
 * skin, and the skin button stores it in loadout 0. Skins are kept among the weapon's attachments,
 * so the equipped one is found by type. The row callback fills a map from skin to row, which
 * equipping later uses to move the mark, so the map must be emptied before the list is set up
 * again.
 */
#include "ui/equipment/weapon_skin_ui.h"

#include <algorithm>

#include "client/playerdata/player_data_manager.h"
#include "combat/character_generic_weapon.h"
#include "engine/core/debug.h"
#include "ui/equipment/equipment_inventory.h"
#include "ui/equipment/preview_handlers.h"
#include "ui/equipment/select_equipment_controller.h"

using Korvane::PlayerDataManager;
using Korvane::WeaponSkinItem;
using namespace Korvane::EquipmentSetting;

// Either component may be missing from the object; the uses below test for that.
void SelectWeaponSkinUI::Awake() {
  selectEquipmentController_ = engine::Ref<SelectEquipmentController>(gameObject()->GetComponent<SelectEquipmentController>());
  selectorPanel_ = engine::Ref<EquipmentSelectorPanel>(gameObject()->GetComponent<EquipmentSelectorPanel>());
}

// Subscribes here and not in OnEnable, because Start runs once while OnEnable runs at each showing
// and would stack up handlers, equipping several times per click.
void SelectWeaponSkinUI::Start() {
  if (engine::Button* button = weaponSkinBtn.Get()) {
    engine::Ref<SelectWeaponSkinUI> self(this);
    button->onClick.Subscribe([self] {
      if (SelectWeaponSkinUI* alive = self.Get()) alive->EquipWeaponSkin();
    });
  }
}

void SelectWeaponSkinUI::OnEnable() {
  SwitchButtonActive(false);
  ToggleSkinToggle(true);
  // Must come after ToggleSkinToggle(true), since it hides the toggle again when the mode is not a
  // primary or secondary weapon.
  RegisterWeaponSkinToggle();
}

Enum_EquipmentMode SelectWeaponSkinUI::equipmentMode() const {
  const EquipmentInventory* inventory = EquipmentInventory::instance();
  return inventory ? inventory->selectEquipmentMode : Enum_EquipmentMode::None;
}

const Korvane::WeaponItem* SelectWeaponSkinUI::weaponItem() const {
  const EquipmentInventory* inventory = EquipmentInventory::instance();
  return inventory ? inventory->currentSelectWeaponItem : nullptr;
}

// The first skin among the attachments equipped in loadout 0, or null. The cast gives null for
// other attachments, which are passed over.
const WeaponSkinItem* SelectWeaponSkinUI::equippedWeaponSkin() const {
  if (auto equipped = PlayerDataManager::GetEquippedWeaponAttachmentItems(0, weaponItem()))
    for (const Korvane::WeaponAttachmentItem* item : *equipped)
      if (const auto* skin = dynamic_cast<const WeaponSkinItem*>(item)) return skin;
  return nullptr;
}

void SelectWeaponSkinUI::ToggleSkinToggle(bool show) {
  if (engine::Toggle* toggle = weaponSkinToggle.Get()) toggle->gameObject()->SetActive(show);
}

// The skin button and the normal equip button swap places, so they are not both shown after this
// call.
void SelectWeaponSkinUI::SwitchButtonActive(bool active) {
  if (engine::Button* button = weaponSkinBtn.Get()) button->gameObject()->SetActive(active);
  if (engine::Button* button = equipBtn.Get()) button->gameObject()->SetActive(!active);
}

void SelectWeaponSkinUI::RegisterWeaponSkinToggle() {
  engine::Toggle* toggle = weaponSkinToggle.Get();
  if (!toggle) return;
  const Enum_EquipmentMode mode = equipmentMode();
  toggle->gameObject()->SetActive(mode == Enum_EquipmentMode::PrimaryWeapon || mode == Enum_EquipmentMode::SecondaryWeapon);
  // OnEnable comes here at each showing; without clearing, one change of the toggle would run
  // OnSkinToggle several times.
  toggle->onValueChanged.Clear();
  // Set without notifying and before subscribing, so that showing the page does not run the
  // closing branch of OnSkinToggle.
  toggle->SetIsOnWithoutNotify(false);
  engine::Ref<SelectWeaponSkinUI> self(this);
  toggle->onValueChanged.Subscribe([self](bool on) {
    if (SelectWeaponSkinUI* alive = self.Get()) alive->OnSkinToggle(on);
  });
}

// On builds the skin list and shows the skin button; off returns to the weapon's details and gives
// the back button to the equipment panel again.
void SelectWeaponSkinUI::OnSkinToggle(bool on) {
  if (on) {
    // Emptied before the weapon is checked, so that without a weapon the list shows no rows
    // instead of those of the last one.
    weaponSkinList.clear();
    const Korvane::WeaponItem* gun = weaponItem();
    if (gun) {
      const std::vector<const Korvane::EnhancementItem*> enhancements = PlayerDataManager::GetAllowedEnhancementItems();
      const auto& allowed =
          gun->GetAllowedWeaponAttachmentItems(static_cast<int32_t>(PlayerDataManager::GetItemLevel(gun->GetID())), &enhancements);
      // The set has no order of its own: the skins follow the content's order of items.
      std::vector<const WeaponSkinItem*> skins;
      for (const Korvane::WeaponAttachmentItem* item : allowed)
        if (const auto* skin = dynamic_cast<const WeaponSkinItem*>(item)) skins.push_back(skin);
      std::sort(skins.begin(), skins.end(), [](const WeaponSkinItem* a, const WeaponSkinItem* b) { return a->GetID() < b->GetID(); });
      weaponSkinList = std::move(skins);
    }
    // Stays -1 when no skin is equipped or the equipped one is not in the list. With IDs 7, 3 and
    // 12 sorted to 3, 7, 12 and skin 7 equipped, it becomes 1.
    int32_t equippedIndex = -1;
    const WeaponSkinItem* equipped = equippedWeaponSkin();
    for (std::size_t i = 0; i < weaponSkinList.size(); ++i)
      if (weaponSkinList[i] == equipped) equippedIndex = static_cast<int32_t>(i);
    // Old rows are forgotten before Setup, whose callback records the new ones; clearing
    // afterwards could throw away rows just recorded.
    equipComponentDict.clear();
    equipReference = nullptr;
    if (auto* list = weaponScrollRect.Get()) {
      engine::Ref<SelectWeaponSkinUI> self(this);
      list->Setup(static_cast<int32_t>(weaponSkinList.size()),
                  [self](engine::GameObject* row, int32_t index) {
                    if (SelectWeaponSkinUI* alive = self.Get()) alive->WeaponSkinCallback(row, index);
                  },
                  equippedIndex, false);
    }
    if (engine::Button* back = equipBackBtn.Get()) {
      // Replaces the back button's handlers, so that back leaves the skin list first. Switching
      // the toggle off notifies OnSkinToggle, whose other branch does the rest.
      back->onClick.Clear();
      engine::Ref<engine::Toggle> toggle = weaponSkinToggle;
      back->onClick.Subscribe([toggle] {
        if (engine::Toggle* alive = toggle.Get()) alive->SetIsOn(false);
      });
    }
    SwitchButtonActive(true);
  } else {
    SwitchButtonActive(false);
    if (auto* controller = selectEquipmentController_.Get()) controller->ResetWeaponDetail();
    if (auto* panel = selectorPanel_.Get()) panel->RegisterBackbuttonListen(Enum_EquipmentPanel::EquipmentPanel);
  }
  // Runs in both directions: the attachment button is hidden while skins are listed and comes back
  // afterwards.
  if (auto* panel = selectorPanel_.Get()) panel->ToggleAttachmentButton(!on);
}

void SelectWeaponSkinUI::WeaponSkinCallback(engine::GameObject* row, int32_t index) {
  auto* reference = row ? row->GetComponent<EquipScrollItemReference>() : nullptr;
  // The list can be rebuilt between Setup and a row callback, so the index is checked against its
  // present size.
  if (!reference || index < 0 || index >= static_cast<int32_t>(weaponSkinList.size())) return;
  const WeaponSkinItem* equipped = equippedWeaponSkin();
  // Starting from the equipped skin gives the skin button something to work on before a row is
  // tapped.
  currentSelectWeaponSkinItem = equipped;
  const WeaponSkinItem* skin = weaponSkinList[static_cast<std::size_t>(index)];
  engine::Ref<SelectWeaponSkinUI> self(this);
  reference->SetWeaponSkin(skin, [self](const WeaponSkinItem* tapped) {
    if (SelectWeaponSkinUI* alive = self.Get()) alive->SetWeaponSkin(tapped);
  }, skin == equipped);
  // EquipWeaponSkin looks up the row by skin here to move the mark.
  equipComponentDict[skin] = engine::Ref<EquipScrollItemReference>(reference);
  if (skin == equipped) equipReference = engine::Ref<EquipScrollItemReference>(reference);
}

// Previews a tapped skin without equipping it. The choice is stored first, so it can still be
// equipped when there is no rig to show it on.
void SelectWeaponSkinUI::SetWeaponSkin(const WeaponSkinItem* skin) {
  currentSelectWeaponSkinItem = skin;
  Korvane::UI::SelectWeaponPreviewManager* rig = Korvane::UI::EquipmentPreviewHandler::rig();
  Korvane::CharacterWeaponProxy* proxy = rig ? rig->currentWeaponProxy() : nullptr;
  const Korvane::WeaponItem* gun = weaponItem();
  if (!proxy || !gun) return;
  if (Korvane::CharacterWeaponModel* model = proxy->weapon()) {
    const std::vector<const Korvane::EnhancementItem*> enhancements = PlayerDataManager::GetAllowedEnhancementItems();
    model->SetupWeaponAttachment(PlayerDataManager::GetItemLevel(gun->GetID()),
                                 PlayerDataManager::GetEquippedWeaponAttachmentItems(0, gun).value_or(
                                     std::vector<const Korvane::WeaponAttachmentItem*>{}),
                                 &enhancements);
    // Comes after the equipped attachments are mounted, since that set can hold the equipped skin
    // and would otherwise be applied over the tapped one.
    if (auto* generic = dynamic_cast<Korvane::CharacterGenericWeapon*>(model)) generic->SetupWeaponSkin({skin});
  }
  proxy->LoadMaterial(skin, true, nullptr);
}

void SelectWeaponSkinUI::EquipWeaponSkin() {
  const WeaponSkinItem* skin = currentSelectWeaponSkinItem;
  const Korvane::WeaponItem* gun = weaponItem();
  // Nothing tapped and nothing equipped: nothing to equip.
  if (!skin || !gun) return engine::Debug::Log("currentSelectWeaponSkinItem is null");
  // Stored before the rows are touched, so the skin is equipped even if its row is not found
  // below.
  PlayerDataManager::EquipWeaponAttachmentItem(0, gun, skin);
  // The old mark goes first: when the same skin is equipped again, both steps hit the same row and
  // it ends up marked.
  if (auto* previous = equipReference.Get()) previous->SetEquippedView(false, false);
  equipReference = nullptr;
  auto found = equipComponentDict.find(skin);
  if (found == equipComponentDict.end() || !found->second.Get())
    return engine::Debug::Log("equipComponentDict not contains " + skin->itemName());
  found->second.Get()->SetEquippedView(true, false);
  // Remembered so that the next equip knows which row to unmark.
  equipReference = found->second;
}

KORVANE_DEFINE_TYPE(SelectWeaponSkinUI)
