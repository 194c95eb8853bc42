/*
 * Fills the equipment screens' item strips and runs the panels around them. A list controller
 * takes the allowed items from PlayerDataManager, and its View hands each one to a row, which
 * shows name, icon and equipped mark and stores a click action. A tap on most kinds of row goes to
 * the event hub, so rows know nothing of the code that reacts. The panels decide which page is
 * visible, which attachment buttons appear and what the equip and back buttons do.
 * EquipmentInventory's chosen weapon is the state shared between the attachment strip and the
 * selector panel.
 */
#include "ui/equipment/equipment_lists.h"

#include <algorithm>

#include "client/playerdata/player_data_manager.h"
#include "content/items/databases.h"
#include "gameserver/network/qe_unet_hrx_network_manager.h"
#include "safezone/safezone_tutorial_manager.h"
#include "safezone/safezone_ui_event_handler.h"
#include "ui/equipment/equipment_event_manager.h"
#include "ui/equipment/equipment_inventory.h"
#include "ui/equipment/select_equipment_controller.h"
#include "ui/equipment/weapon_attach_select.h"
#include "ui/toolkit/common_messages.h"
#include "ui/toolkit/ui_helpers.h"

namespace Korvane::EquipmentSetting {

namespace {

// Looked up at each tap and not stored in the rows, so a row keeps working when the hub is
// replaced, and a tap does nothing while there is none.
EquipmentEventManager* Hub() { return EquipmentEventManager::instance(); }

// A placeholder item of the content stands for wearing nothing of its kind.
EquipScrollItemType RowType(const ItemSystem::Item* item) {
  // A null item counts as EquipItem, not NoneItem, so its image stays active with an empty sprite.
  return item && item->itemNameKey == "None" ? EquipScrollItemType::NoneItem : EquipScrollItemType::EquipItem;
}

}  // namespace

// Only reports; the owned items are left as they are. Without a database no id can be resolved, so
// each owned item is logged.
void LogUnknownOwnedItems() {
  const ItemDatabase* database = ItemDatabase::instance();
  for (const OwnedItemInfo& owned : PlayerDataManager::GetOwnedItems())
    if (!database || !database->GetItemByID(owned.itemID))
      engine::Debug::LogWarning("The equipment list skips the unknown owned item " + std::to_string(owned.itemID));
}

// ---- rows -------------------------------------------------------------------------------------

void EquipScrollItemReference::HandOverClick(std::function<void()> action) {
  if (engine::Button* button = itemButton.Get()) button->onClick.Clear();
  // Clearing the button drops a focus frame's binding too: the frame left from an earlier
  // filling goes, and the strip's focus manager gives the row a fresh one that binds again.
  auto* displayer = gameObject()->GetComponent<Korvane::UI::ScrollRectFocusDisplayer>();
  // Destroyed at once and not at the end of the frame, so that the LateUpdate call below does not
  // find the old frame and bind the new action to it.
  if (displayer && !displayer->leaving()) engine::Object::DestroyImmediate(displayer);
  // An action still waiting from an earlier filling is replaced here, so a reused row never fires
  // for the item it showed before.
  pendingClick_ = std::move(action);
  LateUpdate();
}

// Hands the waiting click to the row's focus frame. While no frame exists the action stays in
// pendingClick_ and the next call tries again; once it is handed over, later calls return at the
// first line.
void EquipScrollItemReference::LateUpdate() {
  if (!pendingClick_) return;
  auto* displayer = gameObject()->GetComponent<Korvane::UI::ScrollRectFocusDisplayer>();
  if (!displayer) return;  // the strip's focus manager adds it after the rows are filled
  displayer->onButtonClick = std::move(pendingClick_);
  // A moved-from std::function has an unspecified state, so it is emptied explicitly; otherwise
  // the test at the top could pass again and overwrite the binding.
  pendingClick_ = nullptr;
}

void EquipScrollItemReference::ClearSprite() {
  if (engine::Image* image = equipmentImage.Get()) image->sprite.clear();
}

// An empty sprite name hides the image object instead of leaving a blank picture, and a later
// filling with a real name shows it again.
void EquipScrollItemReference::RefeshEquipImage(const std::string& sprite) {
  engine::Image* image = equipmentImage.Get();
  if (!image) return;
  image->gameObject()->SetActive(!sprite.empty());
  image->sprite = sprite;
}

// Leaves the status text in one of three states: equipped shows a green label; not equipped hides
// the text object; not equipped with resetStatusText keeps the object's active state but empties
// the text and turns it white. Attachment rows use the last form, because their mark is switched
// on and off without refilling the row.
void EquipScrollItemReference::SetEquippedView(bool isEquipped, bool resetStatusText) {
  if (engine::GameObject* mask = equippedMask.Get()) mask->SetActive(isEquipped);
  engine::Text* status = statusText.Get();
  if (!status) return;
  if (isEquipped) {
    status->gameObject()->SetActive(true);
    Korvane::UI::UIExtensions::SetLocalizeText(status, "EQUIPPED");
    status->color = engine::Color::green;
  } else if (!resetStatusText) {
    status->gameObject()->SetActive(false);
  } else {
    status->text.clear();
    status->color = engine::Color::white;
  }
}

// Unlike the melee and attachment rows, the image stays active even without an icon. The click
// captures the item pointer itself, so the item must live as long as the row can be tapped.
void EquipScrollItemReference::SetWeaponView(const WeaponItem* item, bool isEquipped) {
  weaponItem = item;
  if (engine::Text* title = equipTittle.Get()) title->text = item ? item->itemName() : "";
  if (engine::Image* image = equipmentImage.Get()) {
    image->gameObject()->SetActive(true);
    image->sprite = item ? item->icon.assetName : "";
  }
  SetEquippedView(isEquipped, false);
  HandOverClick([item] {
    if (auto* hub = Hub()) hub->WeaponItemReposene(item);
  });
}

void EquipScrollItemReference::SetMeleeWeaponView(const MeleeWeaponItem* item, bool isEquipped) {
  if (engine::Text* title = equipTittle.Get()) title->text = item ? item->itemName() : "";
  RefeshEquipImage(item ? item->icon.assetName : "");
  SetEquippedView(isEquipped, false);
  HandOverClick([item] {
    if (auto* hub = Hub()) hub->MeleeWeaponItemReposene(item);
  });
}

void EquipScrollItemReference::SetWeaponAttachment(const WeaponAttachmentItem* item, bool isEquipped) {
  if (engine::Text* title = equipTittle.Get()) title->text = item ? item->itemName() : "";
  RefeshEquipImage(item ? item->icon.assetName : "");
  SetEquippedView(isEquipped, true);
  HandOverClick([item] {
    if (auto* hub = Hub()) hub->WeaponAttachmentItemReposene(item);
  });
}

// Skin rows bypass the hub: the tap goes straight to the caller's callback, and an empty callback
// makes the tap do nothing.
void EquipScrollItemReference::SetWeaponSkin(const WeaponSkinItem* item,
                                             std::function<void(const WeaponSkinItem*)> onClickCallback,
                                             bool isEquipped) {
  if (engine::Text* title = equipTittle.Get()) title->text = item ? item->itemName() : "";
  RefeshEquipImage(item ? item->icon.assetName : "");
  SetEquippedView(isEquipped, false);
  HandOverClick([item, onClickCallback = std::move(onClickCallback)] {
    if (onClickCallback) onClickCallback(item);
  });
}

// Common filling for the kinds that may have a row for wearing nothing. For NoneItem the image is
// hidden and its old sprite is left alone, which does no harm because the next EquipItem filling
// sets the sprite again.
void EquipScrollItemReference::SharedView(const ItemSystem::Item* item, bool isEquipped, EquipScrollItemType type,
                                          std::function<void()> click) {
  if (engine::Text* title = equipTittle.Get()) title->text = item ? item->itemName() : "";
  if (engine::Image* image = equipmentImage.Get()) {
    const bool shown = type == EquipScrollItemType::EquipItem;
    image->gameObject()->SetActive(shown);
    if (shown) image->sprite = item ? item->icon.assetName : "";
  }
  SetEquippedView(isEquipped, false);
  HandOverClick(std::move(click));
}

void EquipScrollItemReference::SetHelmetView(const HelmetItem* item, int32_t scrollIndex, bool isEquipped,
                                             EquipScrollItemType type) {
  SharedView(item, isEquipped, type, [item, scrollIndex] {
    // The hub is raised first, so the selection's handlers have already run when the tutorial step
    // is reported.
    if (auto* hub = Hub()) hub->HelmetItemReposene(item);
    // The shop tutorial points the player at the second helmet row (the mask just bought).
    SafezoneTutorialManager* tutorial = SafezoneTutorialManager::instance();
    if (scrollIndex == 1 && tutorial && tutorial->IsTutorialInProgress(TutorialMissionType::Shop))
      tutorial->SetTutorialInteraction(TutorialInteractionState::EquipMask, true);
  });
}

void EquipScrollItemReference::SetVestView(const VestItem* item, bool isEquipped, EquipScrollItemType type) {
  SharedView(item, isEquipped, type, [item] {
    if (auto* hub = Hub()) hub->VestItemItemReposene(item);
  });
}

void EquipScrollItemReference::SetBagView(const BagItem* item, bool isEquipped, EquipScrollItemType type) {
  SharedView(item, isEquipped, type, [item] {
    if (auto* hub = Hub()) hub->BagItemReposene(item);
  });
}

void EquipScrollItemReference::SetFullSkinView(const FullSkinItem* item, bool isEquipped, EquipScrollItemType type) {
  SharedView(item, isEquipped, type, [item] {
    if (auto* hub = Hub()) hub->FullSkinItemsScrollItemReposene(item);
  });
}

void EquipScrollItemReference::SetSkinView(const SkinItem* item, bool isEquipped, EquipScrollItemType type) {
  SharedView(item, isEquipped, type, [item] {
    if (auto* hub = Hub()) hub->SkinScrollItemReposene(item);
  });
}

void EquipScrollItemReference::SetGrenadeView(const GrenadeItem* item, bool isEquipped, EquipScrollItemType type) {
  SharedView(item, isEquipped, type, [item] {
    if (auto* hub = Hub()) hub->GrenadeItemReposene(item);
  });
}

// ---- list controllers -------------------------------------------------------------------------

void WeaponScrollRectCtrl::SetWeaponData() { Fill(PlayerDataManager::GetAllowedWeaponItems(weaponType), std::nullopt, true); }

// Fills the strip with the given weapon's position in place of the default choice. For allowed
// weapons A, B, C and weapon B the position is 1; a weapon outside the list gives -1. The search
// and Fill use the same local copy, so the position fits the rows.
void WeaponScrollRectCtrl::SetWeaponData(const WeaponItem* weapon) {
  const auto items = PlayerDataManager::GetAllowedWeaponItems(weaponType);
  const auto at = std::find(items.begin(), items.end(), weapon);
  Fill(items, at == items.end() ? -1 : static_cast<int32_t>(at - items.begin()), false);
}

const WeaponItem* WeaponScrollRectCtrl::EquippedItem() const { return PlayerDataManager::GetEquippedWeaponItem(0, weaponType); }

void WeaponScrollRectCtrl::View(EquipScrollItemReference* row, const WeaponItem* item, int32_t, bool isEquipped) {
  row->SetWeaponView(item, isEquipped);
}

// Searches the whole equipped list before the defaults, so a fitted attachment wins and a default
// counts only when nothing of that kind is fitted. Returns null when neither list has one.
const WeaponAttachmentItem* WeaponScrollRectCtrl::GetEquippedWeaponAttachmentItems(
    const std::vector<const WeaponAttachmentItem*>& equipped, const std::vector<const WeaponAttachmentItem*>& defaults,
    Enum_WeaponAttachment attachmentType) {
  for (const auto* list : {&equipped, &defaults})
    for (const WeaponAttachmentItem* item : *list)
      if (IsOfAttachmentKind(item, attachmentType)) return item;
  return nullptr;
}

// The returned pointer refers to this controller's own member, so callers can both read and
// append. Null means the kind has no list, as for None, and callers must test for it unless they
// pass one of the four kinds above.
std::vector<const WeaponAttachmentItem*>* WeaponScrollRectCtrl::KindList(Enum_WeaponAttachment kind) {
  switch (kind) {
    case Enum_WeaponAttachment::WeaponMuzzleItem: return &WeaponMuzzleList;
    case Enum_WeaponAttachment::WeaponScopeItem: return &WeaponScopeList;
    case Enum_WeaponAttachment::WeaponRailItem: return &WeaponRailList;
    case Enum_WeaponAttachment::WeaponSideRailItem: return &WeaponSideRailList;
    default: return nullptr;
  }
}

// The per-kind lists are cleared together with the full list, since they hold the same pointers
// sorted by kind. The row dictionary is separate and is not touched here.
void WeaponScrollRectCtrl::ClearAttachItemList() {
  attachItemList.clear();
  WeaponMuzzleList.clear();
  WeaponScopeList.clear();
  WeaponRailList.clear();
  WeaponSideRailList.clear();
}

namespace {

// The chosen weapon's attachments in loadout 0 (none when no weapon is chosen).
std::vector<const WeaponAttachmentItem*> ChosenWeaponAttachments(const WeaponItem** weapon) {
  EquipmentInventory* inventory = EquipmentInventory::instance();
  *weapon = inventory ? inventory->currentSelectWeaponItem : nullptr;
  // The weapon pointer is written before this return, so callers can tell "no weapon chosen" from
  // "weapon without attachments", although both give an empty list.
  if (!*weapon) return {};
  return PlayerDataManager::GetEquippedWeaponAttachmentItems(0, *weapon).value_or(std::vector<const WeaponAttachmentItem*>{});
}

}  // namespace

// Finds the position of the fitted attachment within the list of the current kind, or -1 when
// there is none. Defaults are not considered. It reads the mode and the kind lists, so both must
// be set before the call.
int32_t WeaponScrollRectCtrl::GetEquippedAttachmentIndex() {
  if (currentWeaponAttachMode == Enum_WeaponAttachment::None) {
    engine::Debug::Log(std::string("it is not attach weapon ||") + AttachmentName(currentWeaponAttachMode));
    return -1;
  }
  const std::vector<const WeaponAttachmentItem*>* kind = KindList(currentWeaponAttachMode);
  if (!kind) return -1;
  const WeaponItem* weapon = nullptr;
  for (const WeaponAttachmentItem* equipped : ChosenWeaponAttachments(&weapon)) {
    if (!IsOfAttachmentKind(equipped, currentWeaponAttachMode)) continue;
    const auto at = std::find(kind->begin(), kind->end(), equipped);
    // The first fitted attachment of the kind decides. If it is not among the listed ones the
    // answer is -1, and no further one is tried.
    return at == kind->end() ? -1 : static_cast<int32_t>(at - kind->begin());
  }
  return -1;
}

// Rebuilds the lists, then the strip. The strip's rows follow attachItemList, while the
// preselected index counts within the kind's list; the two agree when attachList holds only
// attachments of the given mode.
void WeaponScrollRectCtrl::SetWeaponAttachData(const std::vector<const WeaponAttachmentItem*>& attachList,
                                               Enum_WeaponAttachment mode) {
  ClearAttachItemList();
  currentWeaponAttachMode = mode;
  for (const WeaponAttachmentItem* attachment : attachList) {
    attachItemList.push_back(attachment);
    for (Enum_WeaponAttachment kind : {Enum_WeaponAttachment::WeaponMuzzleItem, Enum_WeaponAttachment::WeaponScopeItem,
                                       Enum_WeaponAttachment::WeaponRailItem, Enum_WeaponAttachment::WeaponSideRailItem})
      if (IsOfAttachmentKind(attachment, kind)) KindList(kind)->push_back(attachment);
  }
  Korvane::UI::ScrollRectItemController* strip = Strip();
  if (!strip) return;
  // The strip keeps the row callback and may call it later, so the callback holds a Ref and checks
  // it instead of capturing this.
  engine::Ref<WeaponScrollRectCtrl> self(this);
  strip->Setup(
      static_cast<int32_t>(attachItemList.size()),
      [self](engine::GameObject* row, int32_t index) {
        if (WeaponScrollRectCtrl* alive = self.Get()) alive->AttachmentRow(row, index);
      },
      GetEquippedAttachmentIndex(), true);
}

// Fills one attachment row and marks it when it is the one in use, either fitted or the weapon's
// default. The lists are read again for each row, so a row filled later reflects the attachments
// fitted at that moment.
void WeaponScrollRectCtrl::AttachmentRow(engine::GameObject* row, int32_t index) {
  auto* reference = row ? row->GetComponent<EquipScrollItemReference>() : nullptr;
  // The index comes from the strip, so it is checked against the current list. The negative test
  // must precede the cast, which would turn -1 into a huge unsigned value.
  if (!reference || index < 0 || static_cast<std::size_t>(index) >= attachItemList.size()) return;
  const WeaponAttachmentItem* attachment = attachItemList[static_cast<std::size_t>(index)];
  const WeaponItem* weapon = nullptr;
  const auto equipped = ChosenWeaponAttachments(&weapon);
  const WeaponAttachmentItem* referenceAttachment = nullptr;
  if (currentWeaponAttachMode == Enum_WeaponAttachment::None) {
    engine::Debug::Log(" not setup currentWeaponAttachMode yet");
  } else if (!KindList(currentWeaponAttachMode)) {
    engine::Debug::Log("weaponAttachmentMode is default");
  } else if (weapon) {
    referenceAttachment =
        GetEquippedWeaponAttachmentItems(equipped, weapon->GetDefaultWeaponAttachmentItems(), currentWeaponAttachMode);
  }
  // Reached with null when the mode is None or has no list, when no weapon is chosen, or when the
  // weapon has neither a fitted nor a default attachment of the kind. The row is then neither
  // filled nor remembered.
  if (!referenceAttachment) {
    engine::Debug::LogError(std::string("Can't setup attachment. because attachment is null || Current Mode : ") +
                            AttachmentName(currentWeaponAttachMode));
    return;
  }
  reference->SetWeaponAttachment(attachment, attachment == referenceAttachment);
  // Remembers the row by its attachment, so that SetWeaponAttachStatus and
  // ReleaseWeaponAttachStatus can switch its mark without filling the strip again.
  weaponAttachScrollRefDict.emplace(attachment, engine::Ref<EquipScrollItemReference>(reference));
}

// Does nothing for a null attachment, one without a remembered row, or one whose row has since
// been destroyed. It marks only this row; the previous one is unmarked through
// ReleaseWeaponAttachStatus.
void WeaponScrollRectCtrl::SetWeaponAttachStatus(const WeaponAttachmentItem* attachment) {
  auto found = attachment ? weaponAttachScrollRefDict.find(attachment) : weaponAttachScrollRefDict.end();
  if (found != weaponAttachScrollRefDict.end() && found->second.Get()) found->second.Get()->SetEquippedView(true, true);
}

void WeaponScrollRectCtrl::ReleaseWeaponAttachStatus(const WeaponAttachmentItem* attachment) {
  auto found = attachment ? weaponAttachScrollRefDict.find(attachment) : weaponAttachScrollRefDict.end();
  if (found != weaponAttachScrollRefDict.end() && found->second.Get()) found->second.Get()->SetEquippedView(false, true);
}

void MeleeWeaponScrollRectCtrl::SetMeleeWeaponData() {
  Fill(PlayerDataManager::GetAllowedMeleeWeaponItemItems(), std::nullopt, true);
}
const MeleeWeaponItem* MeleeWeaponScrollRectCtrl::EquippedItem() const { return PlayerDataManager::GetEquippedMeleeWeaponItem(0); }
void MeleeWeaponScrollRectCtrl::View(EquipScrollItemReference* row, const MeleeWeaponItem* item, int32_t, bool isEquipped) {
  row->SetMeleeWeaponView(item, isEquipped);
}

void GrenadeScrollRectCtrl::SetGrenadeData() { Fill(PlayerDataManager::GetAllowedGrenadeItems(), std::nullopt, true); }
const GrenadeItem* GrenadeScrollRectCtrl::EquippedItem() const { return PlayerDataManager::GetEquippedGrenadeItem(0); }
// The type is fixed to EquipItem, so a grenade row keeps its image active even for an item keyed
// "None", unlike helmets, bags, full skins and vests.
void GrenadeScrollRectCtrl::View(EquipScrollItemReference* row, const GrenadeItem* item, int32_t, bool isEquipped) {
  row->SetGrenadeView(item, isEquipped, EquipScrollItemType::EquipItem);
}

void HelmetScrollRectCtrl::SetHelmetData() { Fill(PlayerDataManager::GetAllowedHelmetItems(), std::nullopt, true); }
const HelmetItem* HelmetScrollRectCtrl::EquippedItem() const { return PlayerDataManager::GetEquippedHelmet(0); }
void HelmetScrollRectCtrl::View(EquipScrollItemReference* row, const HelmetItem* item, int32_t index, bool isEquipped) {
  row->SetHelmetView(item, index, isEquipped, RowType(item));
}

void BagScrollRectCtrl::SetBagData() { Fill(PlayerDataManager::GetAllowedBagItems(), std::nullopt, true); }
const BagItem* BagScrollRectCtrl::EquippedItem() const { return PlayerDataManager::GetEquippedBag(0); }
void BagScrollRectCtrl::View(EquipScrollItemReference* row, const BagItem* item, int32_t, bool isEquipped) {
  row->SetBagView(item, isEquipped, RowType(item));
}

void FullSkinScrollRectCtrl::SetFullSkinsData() { Fill(PlayerDataManager::GetAllowedFullSkinItems(), std::nullopt, true); }
const FullSkinItem* FullSkinScrollRectCtrl::EquippedItem() const { return PlayerDataManager::GetEquippedFullSkin(0); }
void FullSkinScrollRectCtrl::View(EquipScrollItemReference* row, const FullSkinItem* item, int32_t, bool isEquipped) {
  row->SetFullSkinView(item, isEquipped, RowType(item));
}

void VestScrollRectCtrl::SetData() {
  EquipmentScrollRectCtrl::SetData();
  const auto vests = PlayerDataManager::GetAllowedVestItems();
  // This controller works on EquipmentItem pointers, so the vests are copied into a vector of the
  // base type; a vector of VestItem pointers does not convert by itself.
  Fill(std::vector<const EquipmentItem*>(vests.begin(), vests.end()), std::nullopt, true);
}
const EquipmentItem* VestScrollRectCtrl::EquippedItem() const { return PlayerDataManager::GetEquippedVest(0); }
void VestScrollRectCtrl::View(EquipScrollItemReference* row, const EquipmentItem* item, int32_t, bool isEquipped) {
  // Casts back to the type the row needs. An item that is not a vest becomes null, which the row
  // shows with an empty title.
  row->SetVestView(dynamic_cast<const VestItem*>(item), isEquipped, RowType(item));
}

void SkinScrollRectCtrl::SetData() {
  EquipmentScrollRectCtrl::SetData();
  const auto skins = PlayerDataManager::GetAllowedSkinItems();
  Fill(std::vector<const EquipmentItem*>(skins.begin(), skins.end()), std::nullopt, true);
}
const EquipmentItem* SkinScrollRectCtrl::EquippedItem() const { return PlayerDataManager::GetEquippedSkin(0); }
void SkinScrollRectCtrl::View(EquipScrollItemReference* row, const EquipmentItem* item, int32_t, bool isEquipped) {
  // RowType is not consulted here, so the row always shows its image.
  row->SetSkinView(dynamic_cast<const SkinItem*>(item), isEquipped, EquipScrollItemType::EquipItem);
}

// ---- panels -----------------------------------------------------------------------------------

void EquipmentPanel::OnEnable() {
  SwitchEquipmentPanel();
  if (SafeZoneUIEventHandler* events = SafeZoneUIEventHandler::instance()) {
    engine::Ref<EquipmentPanel> self(this);
    saveFailureToken_ = events->onLoadoutSaveFailed.Subscribe([self] {
      if (EquipmentPanel* alive = self.Get()) alive->ShowSaveFailure();
    });
    // The token belongs to this particular handler, and the singleton may be a different object by
    // the time the panel is disabled, so the handler itself is remembered.
    listened_ = engine::Ref<SafeZoneUIEventHandler>(events);
  }
  engine::Ref<EquipmentPanel> self(this);
  refusalToken_ = QeHrx::QeUnetHrxNetworkManager::Class().onRefused.Subscribe([self](const std::string& reason) {
    if (EquipmentPanel* alive = self.Get()) alive->ShowRefusal(reason);
  });
}

void EquipmentPanel::OnDisable() {
  if (SafeZoneUIEventHandler* events = listened_.Get()) events->onLoadoutSaveFailed.Unsubscribe(saveFailureToken_);
  listened_ = nullptr;
  QeHrx::QeUnetHrxNetworkManager::Class().onRefused.Unsubscribe(refusalToken_);
  refusalToken_ = {};
}

void EquipmentPanel::ShowSaveFailure() { Float("Loadout Not Saved"); }

void EquipmentPanel::ShowRefusal(const std::string& reason) { Float(reason); }

// Shows the term in the failure text. The message manager presents it when there is one; otherwise
// the text object is simply switched on, and nothing here switches it off again.
void EquipmentPanel::Float(const std::string& term) {
  engine::Text* text = saveFailureText.Get();
  if (!text) return;
  Korvane::UI::UIExtensions::SetLocalizeText(text, term);
  if (CommonMessageManager* messages = CommonMessageManager::instance()) messages->ShowVerticalMeassge(text, 0, 80, 2);
  else text->gameObject()->SetActive(true);
}

// Passing null hides all three pages. Pages that are not assigned are skipped.
void EquipmentPanel::ShowOnly(engine::GameObject* shown) {
  // Hiding first, so that a page leaving tells its listeners before the next one opens.
  for (engine::GameObject* page : {equipmentPanelObj.Get(), selectorPanelObj.Get(), upgradePanelObj.Get()})
    if (page && page != shown) page->SetActive(false);
  if (shown) shown->SetActive(true);
}

// Tells the tutorial that the page was left, but only while the shop mission is in progress. A
// mission whose conditions are already met reports UpgradeClosed, otherwise ShopClosed.
void EquipmentSelectorPanel::OnDisable() {
  SafezoneTutorialManager* tutorial = SafezoneTutorialManager::instance();
  if (!tutorial || !tutorial->IsTutorialInProgress(TutorialMissionType::Shop)) return;
  const bool fulfilled = tutorial->IsTutorialFulfilled(static_cast<int>(TutorialMissionType::Shop));
  tutorial->SetTutorialInteraction(
      fulfilled ? TutorialInteractionState::UpgradeClosed : TutorialInteractionState::ShopClosed, true);
}

// A weapon chosen earlier brings its attachment buttons back when the page reopens; with none
// chosen, the four buttons are hidden.
void EquipmentSelectorPanel::OnEnable() {
  EquipmentInventory* inventory = EquipmentInventory::instance();
  if (inventory && inventory->currentSelectWeaponItem) DisplayWeaponAttach(inventory->currentSelectWeaponItem);
  else ResetPreviewButton();
}

engine::Button* EquipmentSelectorPanel::KindButton(Enum_WeaponAttachment kind) const {
  switch (kind) {
    case Enum_WeaponAttachment::WeaponMuzzleItem: return weaponMuzzleBtn.Get();
    case Enum_WeaponAttachment::WeaponScopeItem: return WeaponScopeBtn.Get();
    case Enum_WeaponAttachment::WeaponRailItem: return weaponRailBtn.Get();
    case Enum_WeaponAttachment::WeaponSideRailItem: return weaponSideRailBtn.Get();
    default: return nullptr;
  }
}

// Lists the attachments of one kind that the weapon may use at its current item level with the
// player's enhancements. A null weapon gives an empty list, which in turn hides the kind's button
// in DisplayWeaponAttach.
std::vector<const WeaponAttachmentItem*> EquipmentSelectorPanel::GetTargetWeaponAttachmentItems(
    const WeaponItem* weapon, Enum_WeaponAttachment type) const {
  std::vector<const WeaponAttachmentItem*> list;
  if (!weapon) return list;
  const std::vector<const EnhancementItem*> enhancements = PlayerDataManager::GetAllowedEnhancementItems();
  const auto level = static_cast<int32_t>(PlayerDataManager::GetItemLevel(weapon->GetID()));
  for (const WeaponAttachmentItem* item : weapon->GetAllowedWeaponAttachmentItems(level, &enhancements))
    if (IsOfAttachmentKind(item, type)) list.push_back(item);
  // Sorting by id gives the same order on each call, whatever order the weapon returns them in.
  std::sort(list.begin(), list.end(), [](auto* a, auto* b) { return a->GetID() < b->GetID(); });
  return list;
}

// True when the list holds something beyond the ids in attachmentIds. For a list with ids 4, 7, 9
// and attachmentIds 4, 9 the count goes from 3 to 1, so the result is true; with attachmentIds 4,
// 7, 9 it reaches 0 and the result is false.
bool EquipmentSelectorPanel::IsAttachmentExist(const std::vector<const WeaponAttachmentItem*>& list) const {
  // Signed on purpose of the subtraction: an id repeated in attachmentIds is subtracted twice and
  // can take the count below zero, which an unsigned type would turn into a large positive number.
  auto count = static_cast<int64_t>(list.size());
  for (uint32_t id : attachmentIds)
    if (std::any_of(list.begin(), list.end(), [id](const WeaponAttachmentItem* a) { return a && a->GetID() == id; })) --count;
  return count > 0;
}

void EquipmentSelectorPanel::DisplayWeaponAttach(const WeaponItem* weapon) {
  for (Enum_WeaponAttachment kind : {Enum_WeaponAttachment::WeaponMuzzleItem, Enum_WeaponAttachment::WeaponScopeItem,
                                     Enum_WeaponAttachment::WeaponRailItem, Enum_WeaponAttachment::WeaponSideRailItem})
    if (engine::Button* button = KindButton(kind))
      button->gameObject()->SetActive(IsAttachmentExist(GetTargetWeaponAttachmentItems(weapon, kind)));
}

void EquipmentSelectorPanel::ResetPreviewButton() {
  for (Enum_WeaponAttachment kind : {Enum_WeaponAttachment::WeaponMuzzleItem, Enum_WeaponAttachment::WeaponScopeItem,
                                     Enum_WeaponAttachment::WeaponRailItem, Enum_WeaponAttachment::WeaponSideRailItem})
    if (engine::Button* button = KindButton(kind)) button->gameObject()->SetActive(false);
  _isWeaponAttachActive = false;
}

// Switches the object that contains the muzzle button, so everything under that parent appears or
// disappears together. Which single buttons show inside it remains the work of
// DisplayWeaponAttach.
void EquipmentSelectorPanel::ToggleAttachmentButton(bool isShow) {
  engine::Button* muzzle = weaponMuzzleBtn.Get();
  if (muzzle && muzzle->transform()->parent()) muzzle->transform()->parent()->gameObject()->SetActive(isShow);
}

void EquipmentSelectorPanel::RefreshEquipmentButton(Enum_EquipmentPanel mode) {
  // InfoPanel stops here, so the equip and back buttons keep the actions of the previous mode. For
  // the other two modes both buttons are rebound together and cannot end up serving different
  // modes.
  if (mode != Enum_EquipmentPanel::EquipmentPanel && mode != Enum_EquipmentPanel::AttachmentPanel) return;
  RegisterEquipmentButton(mode);
  RegisterBackbuttonListen(mode);
}

void EquipmentSelectorPanel::RegisterEquipmentButton(Enum_EquipmentPanel mode) {
  engine::Button* button = equipBtn.Get();
  // Cleared before adding, because a handler added twice runs twice and the other mode's action
  // would otherwise stay bound. If the needed controller is missing, the button is left without an
  // action.
  if (button) button->onClick.Clear();
  switch (mode) {
    case Enum_EquipmentPanel::EquipmentPanel:
      if (auto* controller = gameObject()->GetComponent<SelectEquipmentController>(); controller && button)
        button->onClick.Add(controller, &SelectEquipmentController::EquipBtnAction);
      return;
    case Enum_EquipmentPanel::AttachmentPanel:
      if (auto* controller = gameObject()->GetComponent<Korvane::UI::WeaponAttachSelectController>(); controller && button)
        button->onClick.Add(controller, &Korvane::UI::WeaponAttachSelectController::EquipAttachBtnAction);
      return;
    case Enum_EquipmentPanel::InfoPanel:
      engine::Debug::Log(" exception ERROR :InfoPanel is not EquipmentButton");
      return;
  }
  // Each enumerator above returns, so this line is reached only by a value outside the
  // enumeration.
  engine::Debug::Log(" exception ERROR : RegisterEquipmentButton");
}

void EquipmentSelectorPanel::RegisterBackbuttonListen(Enum_EquipmentPanel mode) {
  engine::Button* button = backButton.Get();
  if (button) button->onClick.Clear();
  if (!button) return;
  engine::Ref<EquipmentSelectorPanel> self(this);
  switch (mode) {
    case Enum_EquipmentPanel::EquipmentPanel:
      // The page is switched before the close event is raised, so its listeners already find the
      // equipment page selected.
      button->onClick.Subscribe([self] {
        EquipmentSelectorPanel* alive = self.Get();
        if (!alive) return;
        if (EquipmentPanel* panel = alive->equipmentPanel.Get()) panel->SwitchEquipmentPanel();
        if (auto* events = SafeZoneUIEventHandler::instance()) events->onEquipmentPanelClose.Invoke();
      });
      return;
    case Enum_EquipmentPanel::AttachmentPanel:
      // Steps back from attachments to the weapon. This handler resets the detail and the
      // attachment selection, and unlike the one above it neither calls SwitchEquipmentPanel nor
      // raises the close event.
      button->onClick.Subscribe([self] {
        EquipmentSelectorPanel* alive = self.Get();
        if (!alive) return;
        if (auto* controller = alive->gameObject()->GetComponent<SelectEquipmentController>()) controller->ResetWeaponDetail();
        if (auto* attach = alive->gameObject()->GetComponent<Korvane::UI::WeaponAttachSelectController>())
          attach->ResetWeaponAttach();
        if (auto* strip = alive->scrollRectItemController.Get())
          if (auto* weapons = strip->gameObject()->GetComponent<WeaponScrollRectCtrl>()) weapons->ClearWeaponAttachScrollRefDict();
        if (EquipmentInventory* inventory = EquipmentInventory::instance())
          alive->DisplayWeaponAttach(inventory->currentSelectWeaponItem);
      });
      return;
    case Enum_EquipmentPanel::InfoPanel: break;
  }
  // Reached for InfoPanel or a value outside the enumeration. The old action has been cleared by
  // now, so the back button does nothing until a valid mode is registered.
  engine::Debug::Log(" exception ERROR : RegisterBackbuttonListen");
}

}  // namespace Korvane::EquipmentSetting

KORVANE_DEFINE_TYPE(Korvane::EquipmentSetting::EquipmentUIPanel)
KORVANE_DEFINE_TYPE(Korvane::EquipmentSetting::EquipScrollItemReference)
KORVANE_DEFINE_TYPE(Korvane::EquipmentSetting::WeaponScrollRectCtrl)
KORVANE_DEFINE_TYPE(Korvane::EquipmentSetting::MeleeWeaponScrollRectCtrl)
KORVANE_DEFINE_TYPE(Korvane::EquipmentSetting::GrenadeScrollRectCtrl)
KORVANE_DEFINE_TYPE(Korvane::EquipmentSetting::HelmetScrollRectCtrl)
KORVANE_DEFINE_TYPE(Korvane::EquipmentSetting::BagScrollRectCtrl)
KORVANE_DEFINE_TYPE(Korvane::EquipmentSetting::FullSkinScrollRectCtrl)
KORVANE_DEFINE_TYPE(Korvane::EquipmentSetting::EquipmentScrollRectCtrl)
KORVANE_DEFINE_TYPE(Korvane::EquipmentSetting::VestScrollRectCtrl)
KORVANE_DEFINE_TYPE(Korvane::EquipmentSetting::SkinScrollRectCtrl)
KORVANE_DEFINE_TYPE(Korvane::EquipmentSetting::EquipInfoDisplayer)
KORVANE_DEFINE_TYPE(Korvane::EquipmentSetting::EquipmentPanel)
KORVANE_DEFINE_TYPE(Korvane::EquipmentSetting::EquipmentSelectorPanel)
