/*
 * Fills the equipment overview and the loadout page from the player's equipped items and manages
 * the character rig shown beside them. Both pages walk the same slot order, look up the item of a
 * slot and write its name and icon. They share the rig and the chosen slot through
 * EquipmentInventory: a page spawns the rig when none is stored, and destroys and clears it when
 * disabled. Choosing a slot stores its mode there before the selector opens. The row container at
 * the end builds list rows and tracks the selected row of each item type.
 */
#include "ui/equipment/loadout_pages.h"

#include "character/equipment/saved_loadouts.h"
#include "client/playerdata/player_data_manager.h"
#include "engine/core/debug.h"
#include "engine/core/object.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/core/world_local.h"
#include "safezone/safezone_tutorial_manager.h"
#include "ui/legacy/panel_framework.h"
#include "ui/toolkit/game_ui_setting_center.h"

namespace Korvane::EquipmentSetting {

namespace {

// The hooks that build and dress the rig, held per world. SpawnRig and DressRig test them before
// calling, so the pages still show their texts and icons when no hook is set.
engine::WorldLocal<CharacterPreviewSeam> previewSeam;

// The order in which the pages fill their slots.
constexpr Enum_EquipmentMode kSlotOrder[] = {
    Enum_EquipmentMode::PrimaryWeapon, Enum_EquipmentMode::SecondaryWeapon, Enum_EquipmentMode::MeleeWeapon,
    Enum_EquipmentMode::Helmet,        Enum_EquipmentMode::Vest,            Enum_EquipmentMode::Skin,
    Enum_EquipmentMode::FullSkin,      Enum_EquipmentMode::Grenade,         Enum_EquipmentMode::Backpack};

// The channels 247, 99 and 49 brought into the 0 to 1 range, roughly 0.97, 0.39 and 0.19.
constexpr engine::Color kNameOrange{247 / 255.0f, 99 / 255.0f, 49 / 255.0f, 1};

// Pairs an item with its level. An empty slot gives null and level 0 without a level lookup, since
// the ID is read through the pointer.
template <class TItem>
EquippedItem<TItem> Worn(const TItem* item) {
  return {item, item ? PlayerDataManager::GetItemLevel(item->GetID()) : 0};
}

// A true result also means that the tutorial manager exists, which OnDisable of the overview
// relies on.
bool ShopTutorialRuns() {
  SafezoneTutorialManager* tutorial = SafezoneTutorialManager::instance();
  return tutorial && tutorial->IsTutorialInProgress(TutorialMissionType::Shop);
}

void SetTutorial(TutorialInteractionState state) {
  if (SafezoneTutorialManager* tutorial = SafezoneTutorialManager::instance()) tutorial->SetTutorialInteraction(state);
}

// Looks at direct children in their order and leaves out those without an Image, so an index in
// the result can differ from the child index.
std::vector<engine::Ref<engine::Image>> ChildImages(engine::GameObject* parent) {
  std::vector<engine::Ref<engine::Image>> images;
  if (!parent) return images;
  engine::Transform* t = parent->transform();
  for (int i = 0; i < t->childCount(); ++i)
    if (auto* image = t->GetChild(i)->gameObject()->GetComponent<engine::Image>())
      images.emplace_back(image);
  return images;
}

// The icon is a sprite name here, so it is there as soon as the item is: shown when it has one.
void ShowIcon(engine::Image* image, const ItemSystem::Item* item) {
  if (!image) return;
  // Hidden first, so an empty slot returns with the picture off even though the previous sprite
  // name is still stored.
  image->gameObject()->SetActive(false);
  if (!item) return;
  image->sprite = item->icon.assetName;
  image->gameObject()->SetActive(!image->sprite.empty());
}

// Returns null when no spawn hook is set, so callers check the stored rig again before using it.
engine::GameObject* SpawnRig(const CharacterPreviewSpot& spot) {
  const auto& spawn = previewSeam.Get().spawn;
  return spawn ? spawn(spot) : nullptr;
}

// The outfit is gathered after both checks, so a missing rig or hook costs no lookups.
void DressRig(engine::GameObject* rig, WeaponType weaponType, bool async) {
  const auto& dress = previewSeam.Get().dress;
  if (rig && dress) dress(rig, LoadoutDress::FromLoadout(weaponType), async);
}

}  // namespace

CharacterPreviewSeam& CharacterPreviewSeam::Get() { return previewSeam.Get(); }

// Collects the outfit of loadout 0 with the weapon of the asked type in hand. Armour, bag and
// skins do not depend on that type.
LoadoutDress LoadoutDress::FromLoadout(WeaponType weaponType) {
  LoadoutDress dress;
  dress.weapon = PlayerDataManager::GetEquippedWeaponItem(0, weaponType);
  if (dress.weapon) {
    // The lookup may return no list at all; value_or turns that into an empty one, so the dress
    // hook need not tell the two apart.
    dress.attachments = PlayerDataManager::GetEquippedWeaponAttachmentItems(0, dress.weapon).value_or(
        std::vector<const WeaponAttachmentItem*>{});
    dress.weaponLevel = PlayerDataManager::GetItemLevel(dress.weapon->GetID());
  }
  dress.enhancements = PlayerDataManager::GetAllowedEnhancementItems();
  dress.helmet = Worn(PlayerDataManager::GetEquippedHelmet(0));
  dress.vest = Worn(PlayerDataManager::GetEquippedVest(0));
  dress.bag = Worn(PlayerDataManager::GetEquippedBag(0));
  dress.skin = Worn(PlayerDataManager::GetEquippedSkin(0));
  dress.fullSkin = Worn(PlayerDataManager::GetEquippedFullSkin(0));
  return dress;
}

void ShowSlotName(engine::Text* label, const ItemSystem::Item* item) {
  if (!label) return;
  label->text = item ? item->itemName() : "None";
  label->color = item ? kNameOrange : engine::Color::grey;
}

// The one mapping from a slot to its item in loadout 0, used by both pages. Null means an empty
// slot, but also None or an unknown mode.
const ItemSystem::Item* EquippedInSlot(Enum_EquipmentMode mode) {
  switch (mode) {
    case Enum_EquipmentMode::PrimaryWeapon: return PlayerDataManager::GetEquippedWeaponItem(0, WeaponType::PrimaryWeapon);
    case Enum_EquipmentMode::SecondaryWeapon:
      return PlayerDataManager::GetEquippedWeaponItem(0, WeaponType::SecondaryWeapon);
    case Enum_EquipmentMode::MeleeWeapon: return PlayerDataManager::GetEquippedMeleeWeaponItem(0);
    case Enum_EquipmentMode::Helmet: return PlayerDataManager::GetEquippedHelmet(0);
    case Enum_EquipmentMode::Vest: return PlayerDataManager::GetEquippedVest(0);
    case Enum_EquipmentMode::Grenade: return PlayerDataManager::GetEquippedGrenadeItem(0);
    case Enum_EquipmentMode::Skin: return PlayerDataManager::GetEquippedSkin(0);
    case Enum_EquipmentMode::FullSkin: return PlayerDataManager::GetEquippedFullSkin(0);
    case Enum_EquipmentMode::Backpack: return PlayerDataManager::GetEquippedBag(0);
    default: return nullptr;
  }
}

void ShowSlotDetail(UpgradeDetailNoticeHandler* notice, Enum_EquipmentMode mode) {
  if (!notice) return;
  switch (mode) {
    case Enum_EquipmentMode::PrimaryWeapon:
    case Enum_EquipmentMode::SecondaryWeapon:
      // An empty slot reaches the notice as null, because dynamic_cast of a null pointer gives
      // null. The same holds for the helmet and vest below.
      notice->SetWeaponDetail(dynamic_cast<const WeaponItem*>(EquippedInSlot(mode)), false, false);
      return;
    case Enum_EquipmentMode::MeleeWeapon: notice->SetMeleeWeaponDetail(PlayerDataManager::GetEquippedMeleeWeaponItem(0)); return;
    case Enum_EquipmentMode::Helmet:
    case Enum_EquipmentMode::Vest:
      notice->SetEquipmentDetail(dynamic_cast<const EquipmentItem*>(EquippedInSlot(mode)), true);
      return;
    // Grenade, the two skins and the backpack end up here along with None, so choosing one of them
    // clears the details of the slot shown before.
    default:
      engine::Debug::Log("not AbilityDetail");
      notice->ResetItemDetail();
  }
}

// ---- the overview -------------------------------------------------------------------------

void EquipmentController::Awake() {
  Singleton::Awake();
  for (EquipmentReference& reference : equipmentReferencesList) {
    // The map keeps pointers into equipmentReferencesList, so that list must not be reallocated
    // after this. If two references share a mode, the later one is kept.
    equipmentReferenceDict[reference.equipmentMode] = &reference;
    if (reference.rankContetnt) reference.rankImageList = ChildImages(reference.rankContetnt.Get());
  }
}

void EquipmentController::OnEnable() {
  EquipmentInventory* inventory = EquipmentInventory::instance();
  // A rig that is already stored is reused. Spawning can fail and store null, which is why the
  // pointer is tested again below.
  if (inventory && !inventory->characterPreviewManager()) {
    inventory->SetCharacterPreviewManager(SpawnRig(
        {renderTextureConsumer.Get(), rotationGestureHandler.Get(), cameraLocalPosition, cameraRotationX}));
  }
  if (inventory && inventory->characterPreviewManager()) inventory->characterPreviewManager()->SetActive(true);
  RefreshCharacterPreview(false);
  RefreshEquipmentDetail();
  if (auto* notice = upgradeDetailNoticeHandler.Get()) {
    // Slots with nothing worn stay in the list as null, so the positions remain helmet, vest, bag.
    const std::vector<const EquipmentItem*> worn = {PlayerDataManager::GetEquippedHelmet(0),
                                                    PlayerDataManager::GetEquippedVest(0),
                                                    PlayerDataManager::GetEquippedBag(0)};
    notice->SetWeaponAndEquipmentDetail(PlayerDataManager::GetEquippedWeaponItem(0, WeaponType::PrimaryWeapon), &worn);
  }
  // Coming back from the selector is not the screen opening again: the selector has told
  // the tutorial where the player stands.
  if (ShopTutorialRuns() && !openedSelector_) SetTutorial(TutorialInteractionState::SelectMaskButton);
  // Cleared once it has been tested, so that the next enable counts as a fresh opening unless
  // OnDisable sets it again.
  openedSelector_ = false;
}

void EquipmentController::OnDisable() {
  for (EquipmentReference& reference : equipmentReferencesList)
    if (auto* image = reference.equipmentImage.Get()) image->sprite.clear();
  // The stored pointer is cleared together with the rig; otherwise the next OnEnable would find a
  // destroyed rig and spawn no new one.
  if (EquipmentInventory* inventory = EquipmentInventory::instance(); inventory && inventory->characterPreviewManager()) {
    engine::Object::Destroy(inventory->characterPreviewManager());
    inventory->SetCharacterPreviewManager(nullptr);
  }
  // Making way for the selector of a chosen slot is not the screen closing.
  openedSelector_ = EquipmentInventory::instance() &&
                    EquipmentInventory::instance()->selectEquipmentMode != Enum_EquipmentMode::None;
  if (ShopTutorialRuns() && !openedSelector_) {
    // Needs no null check, since ShopTutorialRuns has just found the instance. Which closing state
    // is sent depends on whether the shop mission is already fulfilled.
    SafezoneTutorialManager* tutorial = SafezoneTutorialManager::instance();
    SetTutorial(tutorial->IsTutorialFulfilled(static_cast<int>(TutorialMissionType::Shop))
                    ? TutorialInteractionState::LoadoutClosed
                    : TutorialInteractionState::ShopClosed);
  }
}

void EquipmentController::RefreshCharacterPreview(WeaponType weaponType, bool async) {
  if (EquipmentInventory* inventory = EquipmentInventory::instance())
    DressRig(inventory->characterPreviewManager(), weaponType, async);
}

void EquipmentController::RefreshEquipmentDetail() {
  for (Enum_EquipmentMode mode : kSlotOrder) RefreshEquipmentDetail(mode, EquippedInSlot(mode));
}

// A slot without an entry in the map is passed over, so a layout may leave slots out.
void EquipmentController::RefreshEquipmentDetail(Enum_EquipmentMode mode, const ItemSystem::Item* item) {
  const auto at = equipmentReferenceDict.find(mode);
  if (at == equipmentReferenceDict.end()) return;
  EquipmentReference& slot = *at->second;
  ShowSlotName(slot.equipmentNameText.Get(), item);
  slot.isEmptyEquipment = item == nullptr;
  ShowIcon(slot.equipmentImage.Get(), item);
}

void EquipmentController::ResetAbilityDetail() {
  if (auto* notice = upgradeDetailNoticeHandler.Get()) notice->ResetItemDetail();
}

void EquipmentController::UpdateAbilityDisplay(const std::vector<engine::Ref<engine::Image>>& images, float ratio) {
  // The cast cuts the fraction off: 5 images at a ratio of 0.5 give 2.5, so 2 are lit, at indices
  // 0 and 1. A ratio of 0 lights none and 1 or more lights them all.
  const int lit = static_cast<int>(static_cast<float>(images.size()) * ratio);
  for (int i = 0; i < static_cast<int>(images.size()); ++i) {
    engine::Image* image = images[static_cast<std::size_t>(i)].Get();
    // What is switched is the first child of the image, not the image itself. One without children
    // is skipped but still counts towards the size above.
    if (!image || image->transform()->childCount() == 0) continue;
    image->transform()->GetChild(0)->gameObject()->SetActive(i < lit);
  }
}

void EquipmentController::OnPointerEvent(engine::PointerEventType type, engine::PointerEventData& data) {
  if (type == engine::PointerEventType::Down) {
    // The slot whose touch area lies under the pointer, or one of its children.
    engine::GameObject* hit = data.pointerCurrentRaycast;
    // Climbs from the object hit towards this page and stops before the page itself, so the
    // nearest touch area wins and a hit outside the slots does nothing.
    for (engine::Transform* t = hit ? hit->transform() : nullptr; t && t != transform(); t = t->parent()) {
      for (const EquipmentReference& reference : equipmentReferencesList)
        if (reference.equipmentPressTray.Get() == t->gameObject()) return PressSlot(t->gameObject());
    }
  } else {
    // Event types other than Down are all taken as a release, which has no effect when no tray is
    // held.
    ReleaseSlot();
  }
}

// Runs the whole press in one call, from the lookup to opening the selector. An object that is not
// the tray of a listed slot is ignored.
void EquipmentController::PressSlot(engine::GameObject* pressed) {
  if (!pressed) return;
  const EquipmentReference* slot = nullptr;
  for (const EquipmentReference& reference : equipmentReferencesList)
    if (reference.equipmentPressTray.Get() == pressed) {
      slot = &reference;
      break;
    }
  if (!slot) return;
  const bool shopTutorial = ShopTutorialRuns();
  // While the shop tutorial runs, the helmet is the one slot that reacts. The test comes before
  // the mode or the highlight is touched, so a refused press leaves no trace.
  if (shopTutorial && slot->equipmentMode != Enum_EquipmentMode::Helmet) return;
  const Enum_EquipmentMode mode = slot->equipmentMode;
  // Stored before the panel is switched, because OnDisable reads this mode to tell a move to the
  // selector from closing the screen.
  if (EquipmentInventory* inventory = EquipmentInventory::instance()) inventory->selectEquipmentMode = mode;
  currentPressTray_ = engine::Ref<engine::GameObject>(pressed);
  pressed->transform()->SetAsFirstSibling();
  if (engine::Image* highlight = pressedImage.Get()) {
    highlight->transform()->SetParent(pressed->transform(), false);
    highlight->gameObject()->SetActive(true);
  }
  // The highlight ends at once: the selector opens on the press itself.
  pressed->transform()->SetAsLastSibling();
  if (engine::Image* highlight = pressedImage.Get()) highlight->gameObject()->SetActive(false);
  // With the tray cleared, a later release returns early in ReleaseSlot and leaves the chosen mode
  // in the inventory for the selector.
  currentPressTray_ = nullptr;
  if (EquipmentPanel* panel = equipmentPanel.Get()) panel->SwitchSelectorPanel();
  // Sent after the switch, using the answer taken before it, so a change of tutorial state during
  // the switch does not affect this press.
  if (mode == Enum_EquipmentMode::Helmet && shopTutorial) SetTutorial(TutorialInteractionState::SelectMaskObject);
  RefreshAbilityDetail(mode);
}

// Undoes a press that is still held: the chosen mode goes back to None and the highlight is
// hidden. Without a held tray it must leave the mode alone.
void EquipmentController::ReleaseSlot() {
  engine::GameObject* pressed = currentPressTray_.Get();
  if (!pressed) return;
  if (EquipmentInventory* inventory = EquipmentInventory::instance())
    inventory->selectEquipmentMode = Enum_EquipmentMode::None;
  pressed->transform()->SetAsLastSibling();
  if (engine::Image* highlight = pressedImage.Get()) highlight->gameObject()->SetActive(false);
  currentPressTray_ = nullptr;
}

void EquipmentController::BackOnClick() {
  if (PanelManager* panels = PanelManager::instance()) panels->OpenMainUIPanel();
  // Runs even when there is no panel manager, so leaving by this button saves the loadouts either
  // way.
  SavedLoadouts::Save();
}

// ---- the loadout page ---------------------------------------------------------------------

void LoadoutEquipmentButton::Awake() {
  rankImageList = ChildImages(rankParent.Get());
  UpdatePressedBar();
}

void LoadoutEquipmentButton::Setup(std::function<void()> pressed, std::function<void(LoadoutEquipmentButton*)> down) {
  onButtonPressed = std::move(pressed);
  onPointerDown = std::move(down);
}

void LoadoutEquipmentButton::Setup(const ItemSystem::Item* item) {
  ShowSlotName(equipmentNameText.Get(), item);
  ShowIcon(equipmentImage.Get(), item);
}

void LoadoutEquipmentButton::PointerDown() {
  isPressed = true;
  if (onPointerDown) onPointerDown(this);
}

void LoadoutEquipmentButton::PointerUp() {
  isPressed = false;
  currentPressedDuration = 0;
  UpdatePressedBar();
  if (EquipmentInventory* inventory = EquipmentInventory::instance())
    inventory->selectEquipmentMode = Enum_EquipmentMode::None;
}

// Ends a hold as PointerUp does, but keeps the mode stored in the inventory.
void LoadoutEquipmentButton::Reset() {
  isPressed = false;
  currentPressedDuration = 0;
  UpdatePressedBar();
}

void LoadoutEquipmentButton::Update() {
  if (isPressed) {
    currentPressedDuration += engine::Time::deltaTime();
    // The time has to exceed the limit, not just reach it. With a limit of 1 second and frames of
    // 0.25, the fourth frame stands at exactly 1 and the fifth fires.
    if (currentPressedDuration > pressedDuration) {
      // The mode is stored before the callback, which opens the selector. The hold is cleared
      // before it as well, so one press fires once.
      if (EquipmentInventory* inventory = EquipmentInventory::instance()) inventory->selectEquipmentMode = equipmentMode;
      isPressed = false;
      currentPressedDuration = 0;
      if (onButtonPressed) onButtonPressed();
    }
  }
  UpdatePressedBar();
}

void LoadoutEquipmentButton::UpdatePressedBar() {
  // The bar takes the seconds held, capped at 1, and not a share of pressedDuration: 0.4 seconds
  // gives 0.4.
  if (engine::Slider* bar = pressedBar.Get()) bar->SetValue(std::min(currentPressedDuration, 1.0f));
}

void LoadoutEquipment::Awake() {
  Singleton::Awake();
  for (const auto& button : equipments)
    if (LoadoutEquipmentButton* b = button.Get())
      b->Setup([this] { SwitchToSelectorPanel(true); }, [this](LoadoutEquipmentButton* down) { OnButtonPointerDown(down); });
}

// A wired inventory takes precedence over the shared instance. The result can still be null, which
// the callers test.
EquipmentInventory* LoadoutEquipment::Inventory() const {
  return equipmentInventory ? equipmentInventory.Get() : EquipmentInventory::instance();
}

engine::GameObject* LoadoutEquipment::characterPreview() const {
  EquipmentInventory* inventory = Inventory();
  return inventory ? inventory->characterPreviewManager() : nullptr;
}

void LoadoutEquipment::OnEnable() {
  SpawnCharacterPreviewer();
  RefreshEquipmentDetail();
  RefreshAbilityDetail(Enum_EquipmentMode::PrimaryWeapon);
}

void LoadoutEquipment::OnDisable() { DestroyCharacterPreviewer(); }

// Shows one of the two panels and hides the other; an unset panel is skipped.
void LoadoutEquipment::SwitchToSelectorPanel(bool isSelectorPanel) {
  if (engine::GameObject* selector = selectorPanel.Get()) selector->SetActive(isSelectorPanel);
  if (engine::GameObject* page = equipmentPanel.Get()) page->SetActive(!isSelectorPanel);
}

void LoadoutEquipment::OnButtonPointerDown(LoadoutEquipmentButton* button) {
  if (button) RefreshAbilityDetail(button->equipmentMode);
}

void LoadoutEquipment::RefreshEquipmentDetail() {
  for (Enum_EquipmentMode mode : kSlotOrder) RefreshEquipmentDetail(mode, EquippedInSlot(mode));
}

void LoadoutEquipment::RefreshEquipmentDetail(Enum_EquipmentMode mode, const ItemSystem::Item* item) {
  // Stops at the first button with this mode, so a second button for the same slot would keep its
  // old contents.
  for (const auto& button : equipments)
    if (LoadoutEquipmentButton* b = button.Get(); b && b->equipmentMode == mode) return b->Setup(item);
}

void LoadoutEquipment::RefreshCharacterPreview(WeaponType weaponType, bool async) {
  DressRig(characterPreview(), weaponType, async);
}

// Reuses a stored rig or spawns one, then activates it and dresses it with the primary weapon.
// When spawning yields null, the page stays without a preview.
void LoadoutEquipment::SpawnCharacterPreviewer() {
  EquipmentInventory* inventory = Inventory();
  if (!inventory) return;
  if (!inventory->characterPreviewManager())
    inventory->SetCharacterPreviewManager(SpawnRig(
        {renderTextureConsumer.Get(), rotationGestureHandler.Get(), cameraLocalPosition, cameraRotationX}));
  engine::GameObject* rig = inventory->characterPreviewManager();
  if (!rig) return;
  rig->SetActive(true);
  RefreshCharacterPreview(WeaponType::PrimaryWeapon, true);
}

void LoadoutEquipment::DestroyCharacterPreviewer() {
  EquipmentInventory* inventory = Inventory();
  if (!inventory || !inventory->characterPreviewManager()) return;
  engine::Object::Destroy(inventory->characterPreviewManager());
  // Cleared so that SpawnCharacterPreviewer sees an empty place and builds a new rig on the next
  // enable.
  inventory->SetCharacterPreviewManager(nullptr);
}

// ---- the loadout page's row container ---------------------------------------------------------

void LoadoutEquipmentList::Setup(int32_t itemCount) {
  engine::GameObject* sample = itemSample.Get();
  engine::GameObject* content = contentRect.Get();
  if (!sample || !content) return;
  // Rows are added behind those already there, and a count of 0 or less adds none. The names are
  // the indices of this call, so 3 rows are called 0, 1 and 2.
  for (int32_t i = 0; i < itemCount; ++i) {
    engine::GameObject* row = engine::Object::Instantiate(sample, content->transform(), false);
    row->SetName(std::to_string(i));
    row->transform()->SetLocalScale(engine::Vector3{1, 1, 1});
    row->SetActive(true);
    // The sample must carry an EquipScrollItemReference, because OnDisable reaches the rows to
    // destroy through it.
    equipmentItems.emplace_back(row->GetComponent<EquipScrollItemReference>());
  }
}

void LoadoutEquipmentList::OnDisable() {
  for (const auto& row : equipmentItems)
    if (EquipScrollItemReference* r = row.Get()) engine::Object::Destroy(r->gameObject());
  equipmentItems.clear();
}

// Keeps one selected row per item type, so selecting a row of one type leaves the marks of other
// types alone. The old mark is removed before the new one is set, so choosing the same row again
// leaves it marked. A null row just clears the mark.
void LoadoutEquipmentList::SetSelectedItem(const std::string& itemType, EquipScrollItemReference* row) {
  if (auto at = lastSelectedItem.find(itemType); at != lastSelectedItem.end())
    if (EquipScrollItemReference* last = at->second.Get()) last->SetEquippedView(false, false);
  lastSelectedItem[itemType] = engine::Ref<EquipScrollItemReference>(row);
  if (!row) return;
  row->SetEquippedView(true, false);
  SetFocusImage(row);
}

// There is a single focus image, and moving it under the row takes it away from the previous one,
// so selections of different types still share one focus.
void LoadoutEquipmentList::SetFocusImage(EquipScrollItemReference* row) {
  UI::GameUISettingCenter* center = UI::GameUISettingCenter::instance();
  engine::Image* focus = center ? center->focusImage() : nullptr;
  if (!focus || !row) return;
  focus->transform()->SetParent(row->transform(), false);
  // Set after the move because local values count from the new parent: zero and scale 1 lay the
  // image on the row.
  focus->transform()->SetLocalPosition(engine::Vector3{0, 0, 0});
  focus->transform()->SetLocalScale(engine::Vector3{1, 1, 1});
}

}  // namespace Korvane::EquipmentSetting

KORVANE_DEFINE_TYPE(Korvane::EquipmentSetting::EquipmentController)
KORVANE_DEFINE_TYPE(Korvane::EquipmentSetting::LoadoutEquipmentButton)
KORVANE_DEFINE_TYPE(Korvane::EquipmentSetting::LoadoutEquipment)
KORVANE_DEFINE_TYPE(Korvane::EquipmentSetting::LoadoutEquipmentList)
