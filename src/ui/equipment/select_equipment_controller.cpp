/*
 * Runs the equipment selection screen for one slot at a time. Opening it reads the slot from
 * EquipmentInventory, shows an equipped item, turns on a suitable preview, adds one scroll list
 * and subscribes to that list's tap event. A tap passes through a RefreshEquipmentDisplay
 * overload, which stores the choice in EquipmentInventory and updates the texts and previews
 * without equipping anything. EquipBtnAction later reads that stored choice, equips it through
 * PlayerDataManager and moves the list's mark. EquipmentInfoHandler supplies the title, level,
 * ability bars and description, and reads the same stored choice.
 */
#include "ui/equipment/select_equipment_controller.h"

#include "client/playerdata/player_data_manager.h"
#include "engine/core/debug.h"
#include "engine/core/object.h"
#include "engine/core/transform.h"
#include "safezone/safezone_tutorial_manager.h"
#include "safezone/safezone_ui_event_handler.h"
#include "ui/equipment/ability_data_manager.h"
#include "ui/equipment/equipment_event_manager.h"
#include "ui/equipment/preview_handlers.h"
#include "ui/legacy/utility.h"
#include "ui/toolkit/game_ui_setting_center.h"
#include "ui/toolkit/ui_helpers.h"

namespace Korvane::EquipmentSetting {

namespace {

// Gathers the star images in child order. A child without an Image is skipped, so an index into
// rankImageList counts images and may differ from the child index. The list is cleared first, so a
// second call does not double the stars, and a record without rankContent ends up with an empty
// list.
void CollectStars(EquipmentRefInSelect& record) {
  record.rankImageList.clear();
  engine::GameObject* content = record.rankContent.Get();
  if (!content) return;
  engine::Transform* t = content->transform();
  for (int i = 0; i < t->childCount(); ++i)
    if (auto* image = t->GetChild(i)->gameObject()->GetComponent<engine::Image>()) record.rankImageList.emplace_back(image);
}

// Both overloads accept null, so callers can pass an unset reference's Get() directly.
void SetActive(engine::GameObject* object, bool active) {
  if (object) object->SetActive(active);
}

// Switches the whole object that carries the text, so anything placed under it goes with it.
void SetActive(engine::Text* text, bool active) {
  if (text) text->gameObject()->SetActive(active);
}

// Name and Description accept a null item, which lets callers refresh a display when nothing is
// chosen.
std::string Name(const ItemSystem::Item* item) { return item ? item->itemName() : ""; }
std::string Description(const ItemSystem::Item* item) { return item ? item->description() : ""; }

// May be null, so every use tests it. The static events such as OnWeaponScrollItem() are reached
// through the class and do not need this instance.
EquipmentEventManager* SceneHub() { return EquipmentEventManager::instance(); }

using CharacterPart = Korvane::UI::SafeZoneCharacterPreviewHandler::PreviewType;

// The close-up the character preview takes for a slot.
CharacterPart CharacterPartOf(Enum_EquipmentMode mode) {
  // OnEnable asks this for whatever slot is open, including those that show no character, so the
  // default must give a valid part. Skin and FullSkin land there too and get Other, not a
  // close-up.
  switch (mode) {
    case Enum_EquipmentMode::Helmet: return CharacterPart::head;
    case Enum_EquipmentMode::Vest:
    case Enum_EquipmentMode::Backpack: return CharacterPart::body;
    default: return CharacterPart::Other;
  }
}

}  // namespace

// ---- information block ------------------------------------------------------------------------

void EquipmentInfoHandler::Awake() { CollectStars(equipmentRefInSelect); }

// Each Add here needs its matching Remove in OnDisable, with the same object and method. Otherwise
// the static events would go on calling a handler that is switched off, and a second opening would
// add it again.
void EquipmentInfoHandler::OnEnable() {
  EquipmentEventManager::OnEquipmentDescription().Add(this, &EquipmentInfoHandler::SetEquipmentDescriptionView);
  EquipmentEventManager::OnRefreshEquipmentDescription().Add(this, &EquipmentInfoHandler::SetRefreshEquipmentDescription);
  Korvane::UI::GameUISettingCenter::OnPriceNoticeAction().Add(this, &EquipmentInfoHandler::SetBankAccountDisplayer);
}

void EquipmentInfoHandler::OnDisable() {
  EquipmentEventManager::OnEquipmentDescription().Remove(this, &EquipmentInfoHandler::SetEquipmentDescriptionView);
  EquipmentEventManager::OnRefreshEquipmentDescription().Remove(this, &EquipmentInfoHandler::SetRefreshEquipmentDescription);
  Korvane::UI::GameUISettingCenter::OnPriceNoticeAction().Remove(this, &EquipmentInfoHandler::SetBankAccountDisplayer);
}

void EquipmentInfoHandler::Setup(Enum_EquipmentMode mode) {
  // Stays null for None and for any value without a case, which is how the check below tells that
  // there is no title to set.
  const char* term = nullptr;
  switch (mode) {
    case Enum_EquipmentMode::PrimaryWeapon: term = "PRIMARY WEAPON"; break;
    case Enum_EquipmentMode::SecondaryWeapon: term = "Secondary Weapon"; break;
    case Enum_EquipmentMode::MeleeWeapon: term = "Melee WEAPON"; break;
    case Enum_EquipmentMode::Helmet: term = "HELMET"; break;
    case Enum_EquipmentMode::Vest: term = "Vest"; break;
    case Enum_EquipmentMode::Grenade: term = "Grenade"; break;
    case Enum_EquipmentMode::Skin: term = "Skin"; break;
    case Enum_EquipmentMode::FullSkin: term = "Costume"; break;
    case Enum_EquipmentMode::Backpack: term = "Backpack"; break;
    case Enum_EquipmentMode::None: break;
  }
  // The current title is left as it was. Log returns nothing, so the call can stand in the return
  // statement of a void method.
  if (!term) return engine::Debug::Log("equipmentMode is none.Please check current mode");
  Korvane::UI::UIExtensions::SetLocalizeText(selectEquipTitleText.Get(), term);
}

void EquipmentInfoHandler::DisplayEquipItemLevel(const ItemSystem::Item* item) {
  // The level needs a real item: null hides both texts, and so does an item whose name key is the
  // word None. RefreshEquipmentDisplay for skins passes null on purpose to get this result.
  const bool shown = item && item->itemNameKey != "None";
  SetActive(levelTitleText.Get(), shown);
  SetActive(itemLevelText.Get(), shown);
  // The text is written only when it is shown, so GetItemLevelStr is never given a null item.
  if (shown && itemLevelText.Get()) itemLevelText.Get()->text = AbilityDataManager::GetItemLevelStr(item);
}

void EquipmentInfoHandler::RefreshEquipmentInfoDisplay(const std::string& name, int32_t rank, int32_t rating) {
  if (auto* text = equipmentRefInSelect.equipmentNameText.Get()) text->text = name;
  SetActive(equipmentRefInSelect.rankContent.Get(), true);
  // Lights the first `rank` stars and darkens the rest: with five stars and rank 4, indices 0 to 3
  // go on and index 4 goes off. Rank 0 or below darkens all of them. The index is cast to a signed
  // type because an unsigned comparison would turn a negative rank into a huge one and light every
  // star.
  for (std::size_t i = 0; i < equipmentRefInSelect.rankImageList.size(); ++i)
    if (auto* star = equipmentRefInSelect.rankImageList[i].Get())
      star->gameObject()->SetActive(static_cast<int64_t>(i) < rank);
  if (auto* text = equipmentRefInSelect.ratingText.Get()) text->text = std::to_string(rating);
}

void EquipmentInfoHandler::RefreshEquipmentInfoDisplay(const std::string& attachmentName) {
  if (auto* text = equipmentRefInSelect.equipmentNameText.Get()) text->text = attachmentName;
  SetActive(equipmentRefInSelect.rankContent.Get(), false);
  RefreshEquipmentAbilityAction();
}

// Without an ability there is nothing to fill in, so the block is hidden; the overload below shows
// it again.
void EquipmentInfoHandler::RefreshEquipmentAbilityAction() { SetActive(abilityContent.Get(), false); }

void EquipmentInfoHandler::RefreshEquipmentAbilityAction(const EquipmentAbility& ability) {
  SetActive(abilityContent.Get(), true);
  // Each bar names the ability it displays, so the order of the bars does not matter. The switch
  // picks the value together with the reference maximum it is measured against: a fireRate equal
  // to WeaponReferenceValue::fireRate fills its slider, and half of it fills half.
  for (const EquipAbilityInSelect& bar : equipmentRefInSelect.selectEquipAbilityRef) {
    float value = 0;
    float scale = 1;
    switch (bar.ability_mode) {
      case Enum_AbilityMode::MaxFirePower: value = ability.maxFirePower, scale = WeaponReferenceValue::maxFirePower; break;
      case Enum_AbilityMode::MinFirePower: value = ability.minFirePower, scale = WeaponReferenceValue::minFirePower; break;
      case Enum_AbilityMode::FireRange: value = ability.fireRange, scale = WeaponReferenceValue::fireRange; break;
      case Enum_AbilityMode::FireRate: value = ability.fireRate, scale = WeaponReferenceValue::fireRate; break;
      case Enum_AbilityMode::Accuracy: value = ability.aaccuracy, scale = WeaponReferenceValue::accuracy; break;
      // Here `continue` belongs to the loop, not the switch, so a bar without a known ability
      // keeps its old text and slider and the remaining bars are still filled.
      case Enum_AbilityMode::None: engine::Debug::Log("is None Ability"); continue;
      default: engine::Debug::Log("have exception case form Enum_AbilityMode"); continue;
    }
    if (auto* text = bar.abilityValueText.Get()) text->text = Utility::FormatRelate::FixedPoint(value, 7);
    // The maximum is set before the value, so that the value is placed on this bar's own scale and
    // not on the one left from before.
    if (auto* slider = bar.abilitySlider.Get()) {
      slider->maxValue = scale;
      slider->SetValue(value);
    }
  }
}

void EquipmentInfoHandler::SetEquipmentDescriptionView(bool show) {
  // The main views and the description take turns: showing one hides the other. The group is
  // switched even when there is no displayer.
  for (const auto& ref : MainEquipViewGroup) SetActive(ref.Get(), !show);
  if (EquipInfoDisplayer* displayer = equipInfoDisplayer.Get()) {
    // Must come before RefreshDescription, which returns at once while the displayer is inactive
    // and would leave the old text in place.
    displayer->gameObject()->SetActive(show);
    if (show) RefreshDescription();
  }
}

void EquipmentInfoHandler::RefreshDescription() {
  EquipInfoDisplayer* displayer = equipInfoDisplayer.Get();
  // Checks the whole hierarchy, so a displayer that is on under a parent that is off also skips
  // the work. Opening the view through SetEquipmentDescriptionView fills the text later.
  if (!displayer || !displayer->gameObject()->activeInHierarchy()) return;
  EquipmentInventory* inventory = EquipmentInventory::instance();
  // A missing inventory is treated as mode None. That also keeps the switch below from touching
  // the null pointer, since the cases that read `inventory` can only be reached when it exists.
  const Enum_EquipmentMode mode = inventory ? inventory->selectEquipmentMode : Enum_EquipmentMode::None;
  const ItemSystem::Item* item = nullptr;
  switch (mode) {
    case Enum_EquipmentMode::PrimaryWeapon:
    case Enum_EquipmentMode::SecondaryWeapon: item = inventory->currentSelectWeaponItem; break;
    case Enum_EquipmentMode::MeleeWeapon: item = inventory->currentSelectMeleeWeaponItem; break;
    case Enum_EquipmentMode::Helmet: item = inventory->currentSelectHelmetItem; break;
    case Enum_EquipmentMode::Vest: item = inventory->currentSelectVestItem; break;
    case Enum_EquipmentMode::Grenade: item = inventory->currentSelectGrenadeItem; break;
    case Enum_EquipmentMode::Skin: item = inventory->currentSelectSkinItem; break;
    case Enum_EquipmentMode::FullSkin: item = inventory->currentSelectFullSkinItem; break;
    case Enum_EquipmentMode::Backpack: item = inventory->currentSelectBagItem; break;
    case Enum_EquipmentMode::None: engine::Debug::Log("Enum_EquipmentMode is None in RefreshDescription"); break;
    default: engine::Debug::Log("exception error : Enum_EquipmentMode in RefreshDescription"); break;
  }
  // Reached in every mode, with a null item when nothing is chosen, so the description of an
  // earlier item does not stay on screen.
  displayer->SetInfoView(Name(item), Description(item));
}

void EquipmentInfoHandler::RefreshInfoDisplay(const WeaponItem* weapon) {
  // Makes the weapon the current choice as well as showing it, so a later EquipBtnAction in a
  // weapon slot acts on it. Unlike RefreshDescription, it writes the text whether or not the
  // displayer is active.
  if (EquipmentInventory* inventory = EquipmentInventory::instance()) inventory->currentSelectWeaponItem = weapon;
  if (EquipInfoDisplayer* displayer = equipInfoDisplayer.Get()) displayer->SetInfoView(Name(weapon), Description(weapon));
}

void EquipmentInfoHandler::SetBankAccountDisplayer(int32_t price) {
  if (auto* text = bankAccountText.Get()) text->text = Utility::FormatRelate::Currency(price);
}

// ---- the controller ---------------------------------------------------------------------------

void SelectEquipmentController::Awake() {
  // Looked up on the same object and may be missing, which is why each use of info_ tests it
  // first.
  info_ = engine::Ref<EquipmentInfoHandler>(gameObject()->GetComponent<EquipmentInfoHandler>());
  CollectStars(equipmentRefInSelect);
}

template <class TList>
TList* SelectEquipmentController::AddList() {
  // Adds the list component to the scroll view and remembers it in list_ as a plain Behaviour,
  // because each slot has its own list type. Returns null without a scroll view, so callers test
  // the result before filling the list.
  engine::GameObject* view = selectScrollView.Get();
  if (!view) return nullptr;
  auto* list = view->AddComponent<TList>();
  list_ = engine::Ref<engine::Behaviour>(list);
  return list;
}

void SelectEquipmentController::Subscribe(Enum_EquipmentMode mode, bool add) {
  // Add and Remove go through the same switch, so the event and method paired for a slot cannot
  // differ between subscribing and unsubscribing. The parameters are `auto` because each event
  // carries its own item type.
  auto apply = [add, this](auto& event, auto method) {
    if (add) event.Add(this, method);
    else event.Remove(this, method);
  };
  using E = EquipmentEventManager;
  using C = SelectEquipmentController;
  switch (mode) {
    case Enum_EquipmentMode::PrimaryWeapon:
    case Enum_EquipmentMode::SecondaryWeapon: apply(E::OnWeaponScrollItem(), &C::SetWeaponDisplayEvent); break;
    case Enum_EquipmentMode::MeleeWeapon: apply(E::OnMeleeWeaponScrollItem(), &C::SetMeleeWeaponDisplayEvent); break;
    case Enum_EquipmentMode::Helmet: apply(E::OnHelmetScrollItem(), &C::SetHelmetDisplayEvent); break;
    case Enum_EquipmentMode::Vest: apply(E::OnVestScrollItem(), &C::SetVestDisplayEvent); break;
    case Enum_EquipmentMode::Grenade: apply(E::OnGrenadeScrollItem(), &C::SetGrenadeDisplayEvent); break;
    case Enum_EquipmentMode::Skin: apply(E::OnSkinScrollItem(), &C::SetSkinDisplayEvent); break;
    case Enum_EquipmentMode::FullSkin: apply(E::OnFullSkinsScrollItem(), &C::SetFullSkinDisplayEvent); break;
    case Enum_EquipmentMode::Backpack: apply(E::OnBagScrollItem(), &C::SetBagDisplayEvent); break;
    case Enum_EquipmentMode::None: break;
  }
  // Remembers which event is held. OnDisable hands this value back instead of reading the
  // inventory's mode, which may have changed while the screen was open; with None the switch does
  // nothing.
  subscribedMode_ = add ? mode : Enum_EquipmentMode::None;
}

void SelectEquipmentController::OnEnable() {
  EquipmentInventory* inventory = EquipmentInventory::instance();
  // Read once, so the title, the preview, the list and the subscription all follow the same slot
  // during this opening.
  const Enum_EquipmentMode mode = inventory ? inventory->selectEquipmentMode : Enum_EquipmentMode::None;
  if (EquipmentInfoHandler* info = info_.Get()) info->Setup(mode);
  // One list at a time, whatever an earlier opening left behind.
  if (engine::GameObject* view = selectScrollView.Get()) {
    // The components are copied into a vector first, so destroying one does not disturb the walk
    // over the rest.
    std::vector<engine::Behaviour*> behaviours;
    view->GetComponents(behaviours);
    // Only list components are destroyed; other behaviours on the scroll view stay. The vest and
    // skin lists have no cast of their own here: EquipmentScrollRectCtrl, the type EquipBtnAction
    // looks them up by, stands for both. A new list type outside these needs its own cast.
    for (engine::Behaviour* b : behaviours)
      if (dynamic_cast<WeaponScrollRectCtrl*>(b) || dynamic_cast<MeleeWeaponScrollRectCtrl*>(b) ||
          dynamic_cast<GrenadeScrollRectCtrl*>(b) || dynamic_cast<HelmetScrollRectCtrl*>(b) ||
          dynamic_cast<BagScrollRectCtrl*>(b) || dynamic_cast<FullSkinScrollRectCtrl*>(b) ||
          dynamic_cast<EquipmentScrollRectCtrl*>(b))
        engine::Object::DestroyImmediate(b);
  }
  // Drops the reference to a list that may just have been destroyed. If no new list is added
  // below, it stays null, and Equip then skips the marks.
  list_ = nullptr;
  // Sets the framing for every slot, before the character preview is switched on below. A helmet
  // gives head, a vest or backpack gives body, the rest give Other.
  if (auto* character = CharacterHandler()) character->SetPreviewType(CharacterPartOf(mode));
  switch (mode) {
    case Enum_EquipmentMode::PrimaryWeapon:
    case Enum_EquipmentMode::SecondaryWeapon: {
      // This one value picks the equipped weapon shown first and the weapons the list is filled
      // with, so the two cannot disagree.
      const WeaponType type =
          mode == Enum_EquipmentMode::PrimaryWeapon ? WeaponType::PrimaryWeapon : WeaponType::SecondaryWeapon;
      // An empty secondary slot is accepted quietly; only an empty primary slot is logged as an
      // error. Either way the list is still built, so the player can choose a weapon.
      if (const WeaponItem* weapon = PlayerDataManager::GetEquippedWeaponItem(0, type)) RefreshEquipmentDisplay(weapon);
      else if (type == WeaponType::PrimaryWeapon) engine::Debug::LogError("primaryItem is null");
      SwitchEquipmentDisplay(PreviewHandlerType::CommonWeapon);
      if (auto* list = AddList<WeaponScrollRectCtrl>()) list->SetWeaponData(type);
      break;
    }
    case Enum_EquipmentMode::MeleeWeapon:
      if (const auto* melee = PlayerDataManager::GetEquippedMeleeWeaponItem(0)) RefreshEquipmentDisplay(melee);
      SwitchEquipmentDisplay(PreviewHandlerType::MeleeWeapon);
      if (auto* list = AddList<MeleeWeaponScrollRectCtrl>()) list->SetMeleeWeaponData();
      break;
    case Enum_EquipmentMode::Helmet:
      if (const auto* helmet = PlayerDataManager::GetEquippedHelmet(0)) RefreshEquipmentDisplay(helmet);
      SwitchEquipmentDisplay(PreviewHandlerType::Character);
      if (auto* list = AddList<HelmetScrollRectCtrl>()) list->SetHelmetData();
      break;
    case Enum_EquipmentMode::Vest:
      if (const auto* vest = PlayerDataManager::GetEquippedVest(0)) RefreshEquipmentDisplay(vest);
      SwitchEquipmentDisplay(PreviewHandlerType::Character);
      if (auto* list = AddList<VestScrollRectCtrl>()) list->SetData();
      break;
    case Enum_EquipmentMode::Grenade: {
      const GrenadeItem* grenade = PlayerDataManager::GetEquippedGrenadeItem(0);
      // With no grenade equipped, the first allowed one is shown instead. RefreshEquipmentDisplay
      // also makes it the current choice, so the equip button acts on it without a tap. With none
      // allowed, the display is left alone.
      if (!grenade) {
        const auto owned = PlayerDataManager::GetAllowedGrenadeItems();
        if (!owned.empty()) grenade = owned.front();
      }
      if (grenade) RefreshEquipmentDisplay(grenade);
      // Grenades have no preview object, and Other switches off all three.
      SwitchEquipmentDisplay(PreviewHandlerType::Other);
      if (auto* list = AddList<GrenadeScrollRectCtrl>()) list->SetGrenadeData();
      break;
    }
    case Enum_EquipmentMode::Skin:
      if (const auto* skin = PlayerDataManager::GetEquippedSkin(0)) RefreshEquipmentDisplay(skin);
      SwitchEquipmentDisplay(PreviewHandlerType::Character);
      if (auto* list = AddList<SkinScrollRectCtrl>()) list->SetData();
      break;
    case Enum_EquipmentMode::FullSkin:
      if (const auto* costume = PlayerDataManager::GetEquippedFullSkin(0)) RefreshEquipmentDisplay(costume);
      SwitchEquipmentDisplay(PreviewHandlerType::Character);
      if (auto* list = AddList<FullSkinScrollRectCtrl>()) list->SetFullSkinsData();
      break;
    case Enum_EquipmentMode::Backpack: {
      const BagItem* bag = PlayerDataManager::GetEquippedBag(0);
      // The same fallback as for grenades: the first allowed bag becomes the shown and chosen one.
      // The other slots have no such fallback and show an item only if one is equipped.
      if (!bag) {
        const auto owned = PlayerDataManager::GetAllowedBagItems();
        if (!owned.empty()) bag = owned.front();
      }
      if (bag) RefreshEquipmentDisplay(bag);
      SwitchEquipmentDisplay(PreviewHandlerType::Character);
      if (auto* list = AddList<BagScrollRectCtrl>()) list->SetBagData();
      break;
    }
    case Enum_EquipmentMode::None: break;
  }
  // Comes after the list is filled, so a tap event raised while filling would not reach this
  // controller in a fresh opening.
  Subscribe(mode, true);
  if (EquipmentSelectorPanel* panel = equipmentSelectorPanel.Get()) panel->RefreshEquipmentButton(Enum_EquipmentPanel::EquipmentPanel);
}

void SelectEquipmentController::OnDisable() {
  if (EquipmentInventory* inventory = EquipmentInventory::instance()) {
    inventory->currentSelectWeaponItem = nullptr;
    inventory->currentSelectHelmetItem = nullptr;
    inventory->currentSelectMeleeWeaponItem = nullptr;
    inventory->currentSelectVestItem = nullptr;
    inventory->currentSelectBagItem = nullptr;
    inventory->currentSelectSkinItem = nullptr;
    inventory->currentSelectFullSkinItem = nullptr;
  }
  // Raised after the choices above are cleared, so a listener that reads them from the inventory
  // finds null.
  if (auto* events = SafeZoneUIEventHandler::instance()) events->onEquipmentPanelClose.Invoke();
  // The tutorial hears of the closing only once its current mission is fulfilled; closing earlier
  // leaves its state alone.
  if (SafezoneTutorialManager* tutorial = SafezoneTutorialManager::instance())
    if (tutorial->CheckFullfilledMission()) tutorial->SetTutorialInteraction(TutorialInteractionState::LoadoutClosed);
  // Other matches none of the three previews, so this turns them all off and the next opening
  // starts from that state.
  SwitchEquipmentDisplay(PreviewHandlerType::Other);
  // Uses the remembered slot, so the event removed is the one OnEnable added.
  Subscribe(subscribedMode_, false);
  if (engine::Behaviour* list = list_.Get()) engine::Object::Destroy(list);
  list_ = nullptr;
}

void SelectEquipmentController::SwitchEquipmentDisplay(PreviewHandlerType type) {
  // Each object is compared with the same type, so at most one preview is on. For example,
  // MeleeWeapon turns the melee preview on and the other two off in one call.
  SetActive(equipmentPreviewHandler.Get(), type == PreviewHandlerType::CommonWeapon);
  SetActive(meleeWeaponPreviewHandler.Get(), type == PreviewHandlerType::MeleeWeapon);
  SetActive(safeZoneCharacterPreviewHandler.Get(), type == PreviewHandlerType::Character);
}

Korvane::UI::SafeZoneCharacterPreviewHandler* SelectEquipmentController::CharacterHandler() const {
  // Looked up on each call and not kept. Null means either no object or no handler on it, and
  // callers skip the character in both cases.
  engine::GameObject* object = safeZoneCharacterPreviewHandler.Get();
  return object ? object->GetComponent<Korvane::UI::SafeZoneCharacterPreviewHandler>() : nullptr;
}

void SelectEquipmentController::ShowName(const ItemSystem::Item* item) {
  if (auto* text = equipmentRefInSelect.equipmentNameText.Get()) text->text = Name(item);
}

void SelectEquipmentController::RefreshEquipmentDisplay(const WeaponItem* item) {
  // Storing the choice is what links a tap to the equip button: EquipBtnAction takes no item and
  // reads this field. The overloads below do the same with the field of their own kind.
  if (EquipmentInventory* inventory = EquipmentInventory::instance()) inventory->currentSelectWeaponItem = item;
  ShowName(item);
  if (auto* hub = SceneHub()) hub->WeaponPreviewReposene(item);
  if (EquipmentInfoHandler* info = info_.Get()) info->DisplayEquipItemLevel(item);
  if (auto* notice = weaponDetailNoticeHandler.Get()) notice->SetWeaponDetail(item, false, false);
}

void SelectEquipmentController::RefreshEquipmentDisplay(const MeleeWeaponItem* item) {
  if (EquipmentInventory* inventory = EquipmentInventory::instance()) inventory->currentSelectMeleeWeaponItem = item;
  ShowName(item);
  if (auto* hub = SceneHub()) hub->MeleeWeaponPreviewReposene(item);
  if (auto* notice = weaponDetailNoticeHandler.Get()) notice->SetMeleeWeaponDetail(item);
  if (EquipmentInfoHandler* info = info_.Get()) info->DisplayEquipItemLevel(item);
}

void SelectEquipmentController::RefreshEquipmentDisplay(const HelmetItem* item) {
  if (EquipmentInventory* inventory = EquipmentInventory::instance()) inventory->currentSelectHelmetItem = item;
  ShowName(item);
  if (auto* notice = weaponDetailNoticeHandler.Get()) notice->SetEquipmentDetail(item, true);
  if (EquipmentInfoHandler* info = info_.Get()) info->DisplayEquipItemLevel(item);
  // The helmet goes to the character preview as soon as it is chosen, although PlayerDataManager
  // equips it only through EquipBtnAction.
  if (auto* character = CharacterHandler()) character->SetEquipItem(item);
}

void SelectEquipmentController::RefreshEquipmentDisplay(const VestItem* item) {
  if (EquipmentInventory* inventory = EquipmentInventory::instance()) inventory->currentSelectVestItem = item;
  ShowName(item);
  if (EquipmentInfoHandler* info = info_.Get()) info->DisplayEquipItemLevel(item);
  if (auto* notice = weaponDetailNoticeHandler.Get()) notice->SetEquipmentDetail(item, true);
  if (auto* character = CharacterHandler()) character->SetEquipItem(item);
}

void SelectEquipmentController::RefreshEquipmentDisplay(const GrenadeItem* item) {
  if (EquipmentInventory* inventory = EquipmentInventory::instance()) inventory->currentSelectGrenadeItem = item;
  ShowName(item);
  if (EquipmentInfoHandler* info = info_.Get()) {
    info->DisplayEquipItemLevel(item);
    // The rank and rating are fixed here and not read from the item: each grenade lights the first
    // four stars and shows 32. The ability block is then hidden, as no bars are filled for a
    // grenade.
    info->RefreshEquipmentInfoDisplay(Name(item), 4, 32);
    info->RefreshEquipmentAbilityAction();
  }
}

void SelectEquipmentController::RefreshEquipmentDisplay(const SkinItem* item) {
  if (EquipmentInventory* inventory = EquipmentInventory::instance()) inventory->currentSelectSkinItem = item;
  ShowName(item);
  if (EquipmentInfoHandler* info = info_.Get()) {
    info->DisplayEquipItemLevel(nullptr);  // a skin has no level to show
    // Fixed values again: five stars and a rating of 75 for each skin.
    info->RefreshEquipmentInfoDisplay(Name(item), 5, 75);
    info->RefreshEquipmentAbilityAction();
  }
  if (auto* character = CharacterHandler()) character->SetEquipItem(item);
}

void SelectEquipmentController::RefreshEquipmentDisplay(const FullSkinItem* item) {
  if (EquipmentInventory* inventory = EquipmentInventory::instance()) inventory->currentSelectFullSkinItem = item;
  ShowName(item);
  if (EquipmentInfoHandler* info = info_.Get()) info->DisplayEquipItemLevel(item);
  if (auto* character = CharacterHandler()) character->SetEquipItem(item);
}

void SelectEquipmentController::RefreshEquipmentDisplay(const BagItem* item) {
  if (EquipmentInventory* inventory = EquipmentInventory::instance()) inventory->currentSelectBagItem = item;
  ShowName(item);
  if (EquipmentInfoHandler* info = info_.Get()) info->DisplayEquipItemLevel(item);
  if (auto* notice = weaponDetailNoticeHandler.Get()) notice->SetEquipmentDetail(item, true);
  if (auto* character = CharacterHandler()) character->SetEquipItem(item);
}

// Shows the chosen weapon again without changing the choice. With no inventory or no choice, the
// weapon is null: the name and level helpers accept that, and the level is hidden.
void SelectEquipmentController::RefreshEquipmentDisplay() {
  EquipmentInventory* inventory = EquipmentInventory::instance();
  const WeaponItem* weapon = inventory ? inventory->currentSelectWeaponItem : nullptr;
  ShowName(weapon);
  if (auto* hub = SceneHub()) hub->WeaponPreviewReposene(weapon);
  if (EquipmentInfoHandler* info = info_.Get()) info->DisplayEquipItemLevel(weapon);
}

// ---- taps -------------------------------------------------------------------------------------

void SelectEquipmentController::SetWeaponDisplayEvent(const WeaponItem* item) {
  // Stores the new choice first, because RefreshDescription reads the item from the inventory;
  // asking for the refresh earlier would show the previous weapon's text. Weapons have their own
  // method because the selector panel must also show the attachments of the tapped gun.
  RefreshEquipmentDisplay(item);
  if (EquipmentSelectorPanel* panel = equipmentSelectorPanel.Get()) panel->DisplayWeaponAttach(item);
  if (auto* hub = SceneHub()) hub->RefreshEquipmentDescriptionReposene();
}

// Generates the tap handlers of the remaining kinds. The parameter type selects the
// RefreshEquipmentDisplay overload: SetHelmetDisplayEvent takes a HelmetItem and so runs the
// helmet one. The choice is again stored before the description is refreshed.
#define KORVANE_DISPLAY_EVENT(Method, Type)                                 \
  void SelectEquipmentController::Method(const Type* item) {               \
    RefreshEquipmentDisplay(item);                                          \
    if (auto* hub = SceneHub()) hub->RefreshEquipmentDescriptionReposene();      \
  }
KORVANE_DISPLAY_EVENT(SetHelmetDisplayEvent, HelmetItem)
KORVANE_DISPLAY_EVENT(SetMeleeWeaponDisplayEvent, MeleeWeaponItem)
KORVANE_DISPLAY_EVENT(SetVestDisplayEvent, VestItem)
KORVANE_DISPLAY_EVENT(SetSkinDisplayEvent, SkinItem)
KORVANE_DISPLAY_EVENT(SetBagDisplayEvent, BagItem)
KORVANE_DISPLAY_EVENT(SetGrenadeDisplayEvent, GrenadeItem)
KORVANE_DISPLAY_EVENT(SetFullSkinDisplayEvent, FullSkinItem)
#undef KORVANE_DISPLAY_EVENT

// ---- equip ------------------------------------------------------------------------------------

namespace {

// The equip of one kind: the current choice, the item equipped now, the equip operation and
// the list's mark operations.
template <class TItem, class TList, class TEquipped, class TEquip, class TRelease, class TSet>
void Equip(const TItem* selected, const char* emptyText, TEquipped equipped, TEquip equip, TList* list,
           TRelease release, TSet set, bool logDone) {
  // Nothing chosen means nothing is equipped and no mark moves.
  if (!selected) return engine::Debug::Log(emptyText);
  // Must be read before the equip, since afterwards equipped() reports the new item and the old
  // mark could not be found. This is why `equipped` is passed as a callable: it is asked twice.
  // The result is null when the slot was empty.
  const TItem* previous = equipped();
  // A refused equip returns before the marks are touched, so the list keeps showing the item that
  // is still equipped.
  if (!equip(selected)) return engine::Debug::Log("Equip failure " + selected->itemName());
  if (logDone) engine::Debug::Log("Equip done " + selected->itemName());
  // The equip itself stands even without a list. With one, the old mark is released before the new
  // one is set: going from A to B clears A and marks B, and equipping A again clears and then
  // marks A, so it stays marked. The reverse order would leave A unmarked. The new mark follows
  // what equipped() now reports, not what was asked for.
  if (!list) return;
  (list->*release)(previous);
  (list->*set)(equipped());
}

}  // namespace

void SelectEquipmentController::EquipBtnAction() {
  EquipmentInventory* inventory = EquipmentInventory::instance();
  if (!inventory) return;
  // The slot decides which stored choice is equipped, so a choice left in another kind's field is
  // ignored.
  switch (inventory->selectEquipmentMode) {
    case Enum_EquipmentMode::None: return engine::Debug::Log("Enum_EquipmentMode is None");
    case Enum_EquipmentMode::PrimaryWeapon:
    case Enum_EquipmentMode::SecondaryWeapon: {
      const bool primary = inventory->selectEquipmentMode == Enum_EquipmentMode::PrimaryWeapon;
      const WeaponType type = primary ? WeaponType::PrimaryWeapon : WeaponType::SecondaryWeapon;
      // One path serves both weapon slots; `type` is captured so that the item read before and
      // after the equip comes from the same slot.
      return Equip(
          inventory->currentSelectWeaponItem, primary ? "is Empty Select PrimaryWeapon" : "is Empty Select SecondaryWeapon",
          [type] { return PlayerDataManager::GetEquippedWeaponItem(0, type); },
          [](const WeaponItem* w) { return PlayerDataManager::EquipWeaponItem(0, w); }, List<WeaponScrollRectCtrl>(),
          &WeaponScrollRectCtrl::ReleaseEquipStatus, &WeaponScrollRectCtrl::SetEquipStatus, true);
    }
    case Enum_EquipmentMode::MeleeWeapon:
      return Equip(
          inventory->currentSelectMeleeWeaponItem, "is Empty Select Melee Weapon",
          [] { return PlayerDataManager::GetEquippedMeleeWeaponItem(0); },
          [](const MeleeWeaponItem* i) { return PlayerDataManager::EquipMeleeWeapon(0, i); },
          List<MeleeWeaponScrollRectCtrl>(), &MeleeWeaponScrollRectCtrl::ReleasMeleeItemStatus,
          &MeleeWeaponScrollRectCtrl::SetMeleeItemStatus, true);
    case Enum_EquipmentMode::Helmet:
      // Equipping a helmet (the mask) is the end of the hub's shop tutorial.
      return Equip(
          inventory->currentSelectHelmetItem, "is Empty Select Helmet", [] { return PlayerDataManager::GetEquippedHelmet(0); },
          [](const HelmetItem* i) {
            // The tutorial step sits inside the equip operation, after the success check, so a
            // refused helmet does not finish the tutorial. Any helmet that is equipped does.
            if (!PlayerDataManager::EquipHelmet(0, i)) return false;
            if (SafezoneTutorialManager* tutorial = SafezoneTutorialManager::instance()) tutorial->SetFinishedShopTutorial();
            return true;
          },
          List<HelmetScrollRectCtrl>(), &HelmetScrollRectCtrl::ReleasHelmetItemStatus,
          &HelmetScrollRectCtrl::SetHelmetItemStatus, true);
    case Enum_EquipmentMode::Vest: {
      // OnEnable added this list as VestScrollRectCtrl. It is looked up here as
      // EquipmentScrollRectCtrl, the type whose mark methods are used below and in the skin case.
      auto* list = List<EquipmentScrollRectCtrl>();
      return Equip(
          inventory->currentSelectVestItem, "is Empty Select Vest", [] { return PlayerDataManager::GetEquippedVest(0); },
          [](const VestItem* i) { return PlayerDataManager::EquipVest(0, i); }, list,
          &EquipmentScrollRectCtrl::ReleaseItemStatus, &EquipmentScrollRectCtrl::SetItemStatus, true);
    }
    case Enum_EquipmentMode::Grenade:
      return Equip(
          inventory->currentSelectGrenadeItem, "is Empty Select Grenade",
          [] { return PlayerDataManager::GetEquippedGrenadeItem(0); },
          [](const GrenadeItem* i) { return PlayerDataManager::EquipGrenade(0, i); }, List<GrenadeScrollRectCtrl>(),
          &GrenadeScrollRectCtrl::ReleasGrenadeItemStatus, &GrenadeScrollRectCtrl::SetGrenadeItemStatus, true);
    case Enum_EquipmentMode::Skin: {
      auto* list = List<EquipmentScrollRectCtrl>();
      return Equip(
          inventory->currentSelectSkinItem, "is Empty Select Skin", [] { return PlayerDataManager::GetEquippedSkin(0); },
          [](const SkinItem* i) { return PlayerDataManager::EquipSkin(0, i); }, list,
          &EquipmentScrollRectCtrl::ReleaseItemStatus, &EquipmentScrollRectCtrl::SetItemStatus, true);
    }
    case Enum_EquipmentMode::FullSkin:
      // The only case that passes false for logDone, so a successful equip is not logged; a
      // failure still is.
      return Equip(
          inventory->currentSelectFullSkinItem, "is Empty Select Boots",
          [] { return PlayerDataManager::GetEquippedFullSkin(0); },
          [](const FullSkinItem* i) { return PlayerDataManager::EquipFullSkin(0, i); }, List<FullSkinScrollRectCtrl>(),
          &FullSkinScrollRectCtrl::ReleasBootsItemStatus, &FullSkinScrollRectCtrl::SetBootsItemStatus, false);
    case Enum_EquipmentMode::Backpack:
      return Equip(
          inventory->currentSelectBagItem, "is Empty Select Bag", [] { return PlayerDataManager::GetEquippedBag(0); },
          [](const BagItem* i) { return PlayerDataManager::EquipBag(0, i); }, List<BagScrollRectCtrl>(),
          &BagScrollRectCtrl::ReleasBagItemStatus, &BagScrollRectCtrl::SetBagItemStatus, true);
  }
}

void SelectEquipmentController::ResetWeaponDetail() {
  EquipmentInventory* inventory = EquipmentInventory::instance();
  const WeaponItem* weapon = inventory ? inventory->currentSelectWeaponItem : nullptr;
  // Passes the current choice to the list, null included. When the open slot has no weapon list,
  // this step is skipped.
  if (auto* list = List<WeaponScrollRectCtrl>()) list->SetWeaponData(weapon);
  // Skipped without a choice, so the name and details on screen are not replaced by those of a
  // null weapon.
  if (weapon) RefreshEquipmentDisplay(weapon);
  // Brings the weapon camera back from an attachment close-up to its default view.
  if (auto* rig = Korvane::UI::EquipmentPreviewHandler::rig()) rig->ResetCameraToDefault();
  if (EquipmentSelectorPanel* panel = equipmentSelectorPanel.Get()) panel->RefreshEquipmentButton(Enum_EquipmentPanel::EquipmentPanel);
}

engine::GameObject* SelectEquipmentController::GetHelmetTutorialObject() const {
  auto* list = List<HelmetScrollRectCtrl>();
  // Both sizes are checked before index 1 is read, so the helmet list needs at least two entries.
  // With one entry the result is null; with two or more it is the button object of the second
  // item's row, or null if that row or its button is missing.
  if (!list || list->scrollRefDict.size() <= 1 || list->itemList.size() <= 1) return nullptr;
  EquipScrollItemReference* row = list->RowOf(list->itemList[1]);
  return row && row->ItemButton() ? row->ItemButton()->gameObject() : nullptr;
}

}  // namespace Korvane::EquipmentSetting

// Placed outside the namespace, so the types are named in full.
KORVANE_DEFINE_TYPE(Korvane::EquipmentSetting::EquipmentInfoHandler)
KORVANE_DEFINE_TYPE(Korvane::EquipmentSetting::SelectEquipmentController)
