/*
 * Drives the upgrade screens, from picking a category through choosing an item to sending the
 * upgrade or reset request. A display call builds the list and passes it to ShowList. SetItem then
 * stores the choice, and RefreshItemDetail redraws everything from it. That stored choice is the
 * state the redraw and the upgrade button share, and an inventory update runs the same redraw.
 * Requests go through TransactionOperation; the reply only closes dialogs, plays sounds and moves
 * the tutorial on, while new levels show up with the inventory update. The pages must be enabled
 * to receive that update, since they subscribe in OnEnable and unsubscribe in OnDisable.
 */
#include "ui/equipment/upgrade_pages.h"

#include "client/playerdata/operations/transaction_operation.h"
#include "client/playerdata/player_data_manager.h"
#include "content/items/databases.h"
#include "content/localization/localization_message_center.h"
#include "engine/core/debug.h"
#include "engine/core/transform.h"
#include "engine/core/world_local.h"
#include "playerdata/transactions.h"
#include "ui/equipment/ability_data_manager.h"
#include "safezone/safezone_tutorial_manager.h"
#include "ui/toolkit/back_button_detector.h"
#include "ui/toolkit/dialogs.h"
#include "ui/toolkit/game_ui_setting_center.h"
#include "ui/toolkit/multi_message_dialog.h"

namespace Korvane::UI {

namespace {

engine::WorldLocal<UpgradeServices> services;

// Gives the manager only while the upgrade lesson is in progress, so the result serves both as the
// test and as the handle to act on.
SafezoneTutorialManager* UpgradeLesson() {
  SafezoneTutorialManager* tutorial = SafezoneTutorialManager::instance();
  return tutorial && tutorial->IsTutorialInProgress(TutorialMissionType::Upgrade) ? tutorial : nullptr;
}

// Does not check that the lesson is running; callers that mean only the lesson ask UpgradeLesson
// first.
void Report(TutorialInteractionState state, bool ignoreLastState) {
  if (SafezoneTutorialManager* tutorial = SafezoneTutorialManager::instance())
    tutorial->SetTutorialInteraction(state, ignoreLastState);
}

std::string Term(std::string_view term) { return LocalizationMessageCenter::GetTermTranslation(term); }

// An unset or vanished label is skipped, so a page can leave out labels it does not use.
void SetText(const engine::Ref<engine::Text>& label, const std::string& text) {
  if (engine::Text* t = label.Get()) t->text = text;
}

void SetShown(engine::GameObject* object, bool shown) {
  if (object) object->SetActive(shown);
}

// The first text label among the view's children (the view's own included).
engine::Text* FirstLabel(engine::GameObject* view) {
  // Depth first: the view itself, then each child with its whole subtree before the next sibling.
  // Null means no label anywhere below.
  if (!view) return nullptr;
  if (auto* label = view->GetComponent<engine::Text>()) return label;
  engine::Transform* t = view->transform();
  for (int i = 0; i < t->childCount(); ++i)
    if (engine::Text* label = FirstLabel(t->GetChild(i)->gameObject())) return label;
  return nullptr;
}

// One entry per upgrade step, entry L being the price of going from level L to L+1. A null item, a
// missing database or an item without costs gives an empty list, which RefreshItemDetail treats as
// nothing left to upgrade.
std::vector<CurrencyAmount> StepsOf(const ItemSystem::Item* item) {
  const ItemDatabase* items = ItemDatabase::instance();
  if (!item || !items) return {};
  return UpgradeCosts(*items, item->GetID()).value_or(std::vector<CurrencyAmount>{});
}

// A vector of derived pointers does not convert to a vector of base pointers, so the range
// constructor converts them one by one. The items themselves are not copied.
template <class TItem>
std::vector<const UpgradableItem*> Upgradable(const std::vector<const TItem*>& items) {
  return {items.begin(), items.end()};
}

// Falls back to default-built settings while no instance exists. The fallback is static because a
// reference is returned.
const TransactionSettings& Settings() {
  static const TransactionSettings defaults;
  const TransactionSettings* settings = TransactionSettings::instance();
  return settings ? *settings : defaults;
}

}  // namespace

// The reference is mutable: hooks are set through it and read again at each call, so one set late
// still takes effect.
UpgradeServices& UpgradeServices::Get() { return services.Get(); }

void UpgradeServices::PlaySFX(UISoundType type) {
  if (const auto& play = Get().playSound) return play(type);
  UISoundEffectClipManager::PlaySFX(type);
}

// Without a hook this does nothing, unlike PlaySFX, which falls back to the interface's clips.
void UpgradeServices::OpenShoppingCoinUIPanel() {
  if (const auto& open = Get().openShoppingCoinUIPanel) open();
}

std::string FormatCurrencyAmount(uint32_t amount) {
  std::string digits = std::to_string(amount);
  // Commas go in from the right, so the positions still to come on the left do not shift. For
  // 1234567 the size is 7: at 4 it becomes 1234,567 and at 1 it becomes 1,234,567. The position is
  // signed so that short numbers work: two digits start at -1 and the loop never runs.
  for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3) digits.insert(static_cast<std::size_t>(at), ",");
  return digits;
}

// Levels count from 0 but are shown from 1, and N steps lead through N+1 levels, hence the +1 on
// both sides.
std::string UpgradeLevelText(uint32_t level, uint32_t steps) {
  return Term("LV") + "  " + std::to_string(level + 1) + " / " + std::to_string(steps + 1);
}

// ---- the cost view ------------------------------------------------------------------------

void UpgradeRequireItemScrollRect::SetupRequireItem(const CurrencyAmount& upgradeCost) {
  // The view is looked up again by cost type and the first match wins, so each currency should
  // have just one element in the list.
  for (const RequireUIElement& element : elementList) RequireItemProcess(element.costType, upgradeCost);
}

void UpgradeRequireItemScrollRect::ResetRequireItem() {
  for (const RequireUIElement& element : elementList) SetShown(element.requireView.Get(), false);
}

void UpgradeRequireItemScrollRect::RequireItemProcess(RequireCostType costType, const CurrencyAmount& amount) {
  engine::GameObject* view = GetTargetRequireView(costType);
  if (!view) {
    engine::Debug::LogError("can't not find targetView|| mode:" + std::to_string(static_cast<int>(costType)));
    return;
  }
  // Two names differ from the amount they show: Sliver is filled from steel and Gold from
  // diamonds. Only coins are formatted as currency.
  switch (costType) {
    case RequireCostType::Coin: return SetRequireItem(amount.coinAmount, view, true);
    case RequireCostType::Copper: return SetRequireItem(amount.copperAmount, view, false);
    case RequireCostType::Sliver: return SetRequireItem(amount.steelAmount, view, false);
    case RequireCostType::Gold: return SetRequireItem(amount.diamondAmount, view, false);
    case RequireCostType::Medal: return SetRequireItem(amount.medalAmount, view, false);
  }
  // Reached only by a value outside the enumeration, as every named case returns. The amount 0
  // then hides the view.
  engine::Debug::Log("Exception Case ||" + std::to_string(static_cast<int>(costType)));
  SetRequireItem(0, view, false);
}

void UpgradeRequireItemScrollRect::SetRequireItem(uint32_t amount, engine::GameObject* targetView, bool isCurrency) {
  if (!targetView) return;
  // Switches the view back on as well as off, because an earlier item may have left it hidden.
  targetView->SetActive(amount != 0);
  if (amount == 0) return;
  if (engine::Text* label = FirstLabel(targetView))
    label->text = isCurrency ? FormatCurrencyAmount(amount) : "x " + std::to_string(amount);
}

engine::GameObject* UpgradeRequireItemScrollRect::GetTargetRequireView(RequireCostType costType) const {
  for (const RequireUIElement& element : elementList)
    if (element.costType == costType) return element.requireView.Get();
  return nullptr;
}

// ---- the item lists -----------------------------------------------------------------------

void UpgradeItemComponent::Setup(const UpgradableItem* item, std::function<void(const UpgradableItem*)> btnCallback) {
  SetText(itemNameText, item ? item->itemName() : "");
  if (engine::Image* icon = weaponIconImage.Get()) icon->sprite = item ? item->icon.assetName : "";
  if (engine::Button* b = button.Get()) {
    // Setup may run again on the same row. Without the clear, one tap would also fire the handler
    // of the item shown before.
    b->onClick.Clear();
    // The handler keeps the bare item pointer, so the item has to outlive the row's subscription.
    b->onClick.Subscribe([item, btnCallback = std::move(btnCallback)] {
      if (btnCallback) btnCallback(item);
    });
  }
}

void UpgradeItemComponent::OnDestroy() {
  if (engine::Image* icon = weaponIconImage.Get()) icon->sprite.clear();
}

void UpgradeItemScrollRect::SetItemList(std::vector<const UpgradableItem*> items,
                                        std::function<void(const UpgradableItem*)> callback) {
  // The items and the callback are stored before Setup, because SetupCallback reads both when it
  // fills a row.
  list = std::move(items);
  btnCallback = std::move(callback);
  Setup(static_cast<int32_t>(list.size()), [this](engine::GameObject* row, int32_t index) { SetupCallback(row, index); },
        true);
}

void UpgradeItemScrollRect::SetupCallback(engine::GameObject* itemObj, int32_t index) {
  if (index >= 0 && index < static_cast<int32_t>(list.size()))
    if (auto* row = itemObj->GetComponent<UpgradeItemComponent>())
      row->Setup(list[static_cast<std::size_t>(index)], btnCallback);
  // Runs even for an index outside the list, where the row is left unfilled.
  ScrollRectBase::SetupCallback(itemObj, index);
}

// ---- the unlock list ---------------------------------------------------------------------

void UpgradeUnlockItemComponent::Setup(const WeaponAttachmentItem* item,
                                       std::function<void(const WeaponAttachmentItem*)> btnCallback,
                                       const std::string& bgSprite) {
  if (engine::Image* bg = bgImage.Get()) bg->sprite = bgSprite;
  if (engine::Image* icon = image.Get()) icon->sprite = item ? item->icon.assetName : "";
  SetText(itemNameText, item ? item->itemName() : "");
  if (engine::Button* b = button.Get()) {
    b->onClick.Clear();
    b->onClick.Subscribe([item, btnCallback = std::move(btnCallback)] {
      if (btnCallback) btnCallback(item);
    });
  }
}

void UpgradeUnlockItemComponent::OnDestroy() {
  if (engine::Image* icon = image.Get()) icon->sprite.clear();
}

void UpgradeUnlockItemScrollRect::SetupUnlockItem(std::vector<const WeaponAttachmentItem*> itemList,
                                                  std::function<void(const WeaponAttachmentItem*)> callback) {
  list = std::move(itemList);
  btnCallback = std::move(callback);
  Setup(static_cast<int32_t>(list.size()), [this](engine::GameObject* row, int32_t index) { SetupCallback(row, index); },
        true);
}

void UpgradeUnlockItemScrollRect::SetupCallback(engine::GameObject* itemObj, int32_t index) {
  // A row outside the list is left as it is.
  if (index < 0 || index >= static_cast<int32_t>(list.size())) return;
  if (auto* row = itemObj->GetComponent<UpgradeUnlockItemComponent>())
    row->Setup(list[static_cast<std::size_t>(index)], btnCallback, index == 0 ? firstBgSprite : middleBgSprite);
}

// ---- the pages ----------------------------------------------------------------------------

void UpgradePageBase::Awake() {
  // Subscribed once, without rewiring per item: UpgradeButtonCallback reads the current choice at
  // the moment of the tap.
  if (engine::Button* b = unlockButton.Get()) b->onClick.Subscribe([this] { UpgradeButtonCallback(); });
}

void UpgradePageBase::OnEnable() {
  // This subscription is what makes a finished upgrade or reset visible. The token has to be kept,
  // since OnDisable needs it to unsubscribe.
  inventoryToken_ = PlayerDataManager::onInventoryDataUpdate().Subscribe([this] { RefreshItemDetail(); });
}

void UpgradePageBase::OnDisable() { PlayerDataManager::onInventoryDataUpdate().Unsubscribe(inventoryToken_); }

void UpgradePageBase::ShowList(const std::string& typeTerm, std::vector<const UpgradableItem*> items,
                               const UpgradableItem* chosen) {
  // The costume page passes an empty term, which leaves the type label untouched.
  if (!typeTerm.empty()) SetText(typeText, Term(typeTerm));
  SetText(nameText, "");
  SetText(levelText, "");
  // Forgets the previous page's item, so that an inventory update cannot redraw it while nothing
  // new is chosen.
  chosen_ = nullptr;
  if (UpgradeItemScrollRect* list = upgradeItemScrollRect.Get())
    list->SetItemList(std::move(items), [this](const UpgradableItem* item) { SetItem(item); });
  // With a choice, SetItem fills the labels, costs, details and reset box. The lines below handle
  // only the case without one.
  if (chosen) return SetItem(chosen);
  SetText(nameText, "-------");
  if (auto* costs = upgradeRequireItemScrollRect.Get()) costs->ResetRequireItem();
  SetShown(unlockButton ? unlockButton->gameObject() : nullptr, false);
  // A null item makes the reset box hide itself.
  if (auto* reset = upgradeLevelReset.Get()) reset->Setup(nullptr);
}

// The choice is stored first because the redraw and the OnChosen hook both read it. On the weapon
// page that hook is the tutorial check.
void UpgradePageBase::SetItem(const UpgradableItem* item) {
  chosen_ = item;
  RefreshItemDetail();
  OnChosen();
}

// Runs on a new choice and on each inventory update, so it reads the level and the costs afresh
// and keeps nothing between calls. It does not call OnChosen, so an update alone does not run the
// tutorial check.
void UpgradePageBase::RefreshItemDetail() {
  const UpgradableItem* item = chosen_;
  if (!item) return;
  const std::vector<CurrencyAmount> steps = StepsOf(item);
  const uint32_t level = PlayerDataManager::GetItemLevel(item->GetID());
  SetText(nameText, item->itemName());
  SetText(levelText, LevelLabel(level, static_cast<uint32_t>(steps.size())));
  // With 10 steps, level 2 reads 3 / 11 and steps[2] is the next price. At level 10 the test
  // fails, so the button and the costs are hidden and steps is not indexed past its end.
  const bool canUpgrade = level < steps.size();
  SetShown(unlockButton ? unlockButton->gameObject() : nullptr, canUpgrade);
  if (auto* costs = upgradeRequireItemScrollRect.Get()) {
    SetShown(costs->gameObject(), canUpgrade);
    if (canUpgrade) costs->SetupRequireItem(steps[level]);
    else costs->ResetRequireItem();
  }
  ShowDetail(item);
  if (auto* reset = upgradeLevelReset.Get()) reset->Setup(item);
}

// Asks for confirmation and then sends the request. A quiet page still gets the confirmation
// dialog, but no sounds and no loading box.
void UpgradePageBase::UpgradeButtonCallback() {
  const UpgradableItem* item = chosen_;
  if (!item) return;
  CommonConfirmDialog* confirm = CommonConfirmDialog::instance();
  const bool quiet = quietRequest();
  if (!quiet) {
    UpgradeServices::PlaySFX(UISoundType::Popup);
    // The lesson's blocker gives way to the dialog; outside the lesson the tutorial's state
    // is left alone.
    if (UpgradeLesson()) Report(TutorialInteractionState::DisableTheBlocker, true);
  }
  // The reply can arrive after the page is gone, so the lambdas hold a Ref and check it before
  // calling the page, instead of capturing this.
  engine::Ref<UpgradePageBase> page(this);
  // The ID is taken now, so the request is for the item that was confirmed even if the choice
  // changes while the dialog is open.
  const std::uint32_t itemID = item->GetID();
  auto send = [page, itemID, quiet] {
    if (LoadingDialog* loading = LoadingDialog::instance(); loading && !quiet) loading->Show("Processing", nullptr);
    TransactionOperation::InitiateItemUpgradeTransaction(itemID, [page, quiet](bool ok, const OptionalText& error) {
      // Closed before the result is looked at, so success and refusal both clear the loading box.
      if (LoadingDialog* loading = LoadingDialog::instance(); loading && !quiet) loading->Close();
      if (!ok) {
        const std::string text = error.value_or("Unknown error");
        if (quiet) {
          if (ErrorDialog* dialog = ErrorDialog::instance()) dialog->Show(text, nullptr);
          return;
        }
        if (WarningDialog* warning = WarningDialog::instance()) warning->Show(text, nullptr);
        UpgradeServices::PlaySFX(UISoundType::Error);
        return;
      }
      if (UpgradeNotificationUI* notice = UpgradeNotificationUI::instance()) notice->Show(true, "Gears");
      // Only the page's hook runs here. The labels and costs are left to the inventory update.
      if (UpgradePageBase* shown = page.Get()) shown->OnUpgraded();
      if (!quiet) UpgradeServices::PlaySFX(UISoundType::MissionComplete);
    });
  };
  // Without a confirmation dialog the request goes out at once.
  if (!confirm) return send();
  confirm->Show({LocalizationMessageCenter::UpgradeString(), LocalizationMessageCenter::AreYouSureString()},
                {[send](CommonConfirmDialog&) { send(); }});
}

void UpgradeWeaponsUI::DisplayUpgradeWeaponsList(WeaponType weaponType) {
  currentWeaponMode = weaponType;
  const WeaponItem* equipped = PlayerDataManager::GetEquippedWeaponItem(0, weaponType);
  if (!equipped) engine::Debug::Log("weaponItem is null");
  ShowList(weaponType == WeaponType::SecondaryWeapon ? "SecondaryWeapon" : "PrimaryWeapon",
           Upgradable(PlayerDataManager::GetAllowedWeaponItems(weaponType)), equipped);
  if (equipped) return;
  SetText(nameText, "");  // a gun page without a gun reads nothing
  // With nothing chosen, ShowDetail has not run, so the unlock list of an earlier weapon has to be
  // hidden here.
  if (UpgradeUnlockItemScrollRect* unlocks = upgradeUnlockItemScrollRect.Get()) unlocks->gameObject()->SetActive(false);
}

void UpgradeWeaponsUI::ShowDetail(const UpgradableItem* item) {
  const auto* weapon = dynamic_cast<const WeaponItem*>(item);
  if (UpgradeUnlockItemScrollRect* unlocks = upgradeUnlockItemScrollRect.Get()) {
    const auto* generic = dynamic_cast<const GenericWeaponItem*>(item);
    const uint32_t level = item ? PlayerDataManager::GetItemLevel(item->GetID()) : 0;
    // Only a GenericWeaponItem carries upgradeInfos; any other item gets no unlock list. The test
    // also keeps the index below in range.
    const bool canUpgrade = generic && level < generic->upgradeInfos.size();
    unlocks->gameObject()->SetActive(canUpgrade);
    // At level 2 this collects upgradeInfos[2], the attachments the next step brings. Entries
    // without an item are skipped, so the list can be shown empty.
    std::vector<const WeaponAttachmentItem*> next;
    if (canUpgrade)
      for (const auto& unlock : generic->upgradeInfos[level].weaponAttachmentItemUnlocks)
        if (unlock.item) next.push_back(unlock.item);
    if (canUpgrade) unlocks->SetupUnlockItem(std::move(next), [this](const WeaponAttachmentItem* a) { UnlockItemCallback(a); });
    else unlocks->ResetInitiatedItem();
  }
  if (auto* notice = upgradeDetailNoticeHandler.Get()) notice->SetWeaponDetail(weapon, false, true);
}

void UpgradeWeaponsUI::UnlockItemCallback(const WeaponAttachmentItem* attachment) {
  // Mounting it on the weapon preview is the preview rig's; the notice shows what it adds.
  const auto* weapon = dynamic_cast<const WeaponItem*>(currentSelectItem());
  if (auto* notice = upgradeDetailNoticeHandler.Get(); notice && weapon && attachment)
    notice->IncreaseAbilityValue(AbilityDataManager::GetWeaponAttachAbilityValue(weapon, attachment), nullptr);
}

// Runs on each choice. Picking a weapon already above level 0 during the lesson counts as having
// done it, so the lesson does not demand another upgrade.
void UpgradeWeaponsUI::CheckTutorial() {
  const UpgradableItem* item = currentSelectItem();
  if (!item || !UpgradeLesson() || PlayerDataManager::GetItemLevel(item->GetID()) == 0) return;
  SafezoneTutorialManager::SetFinishedMission(TutorialMissionType::Upgrade);
  // Report does not ask whether the lesson is running, so this goes through even once the mission
  // is marked finished.
  Report(TutorialInteractionState::WeaponUpgraded, false);
}

// Does not look at the level, so finishing the lesson does not depend on whether the inventory
// update has already arrived.
void UpgradeWeaponsUI::OnUpgraded() {
  if (!UpgradeLesson()) return;
  SafezoneTutorialManager::SetFinishedMission(TutorialMissionType::Upgrade);
  Report(TutorialInteractionState::WeaponUpgraded, false);
}

void UpgradeEquipmentUI::DisplayUpgradeEquipmentList(UpgradeEquipmentType equipmentType) {
  currentEquipmentMode = equipmentType;
  const bool helmet = equipmentType == UpgradeEquipmentType::Helmet;
  std::vector<const UpgradableItem*> items = helmet ? Upgradable(PlayerDataManager::GetAllowedHelmetItems())
                                                    : Upgradable(PlayerDataManager::GetAllowedVestItems());
  // The cast gives both branches a common type; pointers to a helmet and to a vest have none of
  // their own.
  const UpgradableItem* equipped = helmet ? static_cast<const UpgradableItem*>(PlayerDataManager::GetEquippedHelmet(0))
                                          : PlayerDataManager::GetEquippedVest(0);
  // The content keeps the helmet 31 and the vest 32 out of the upgrade choice: the first
  // listed piece is offered in their place.
  const std::uint32_t starting = helmet ? 31 : 32;
  // Also covers having nothing equipped. This has to come before the list is moved into ShowList
  // below; the pointer stays good because the vector does not own the items.
  if (!equipped || equipped->GetID() == starting) equipped = items.empty() ? nullptr : items.front();
  ShowList(helmet ? "Helmet" : "Vest", std::move(items), equipped);
  // ShowList and the redraw only show or hide the button, so whether it can be pressed is set
  // here.
  if (engine::Button* b = unlockButton.Get()) b->interactable = equipped != nullptr;
}

void UpgradeEquipmentUI::ShowDetail(const UpgradableItem* item) {
  if (auto* notice = upgradeDetailNoticeHandler.Get())
    notice->SetEquipmentDetail(dynamic_cast<const EquipmentItem*>(item), false);
}

// The page fills itself when enabled, as its list needs no category. The base call comes first to
// subscribe to inventory updates.
void UpgradeCostumeUI::OnEnable() {
  UpgradePageBase::OnEnable();
  DisplayUpgradeCostumeList();
}

void UpgradeCostumeUI::DisplayUpgradeCostumeList() {
  std::vector<const UpgradableItem*> items;
  for (const FullSkinItem* skin : PlayerDataManager::GetAllowedFullSkinItems())
    if (skin->GetID() != filterItemID) items.push_back(skin);
  const UpgradableItem* worn = PlayerDataManager::GetEquippedFullSkin(0);
  // Only the filtered skin is replaced by the first listed one. Wearing no skin stays no choice,
  // unlike on the equipment page.
  if (worn && worn->GetID() == filterItemID) worn = items.empty() ? nullptr : items.front();
  ShowList("", std::move(items), worn);
  // Has to follow ShowList, which blanks the level label.
  if (!worn) SetText(levelText, "--");
}

// Level 2 of 10 steps reads 3 and level 10 reads Max. A skin without any steps reads Max from the
// start.
std::string UpgradeCostumeUI::LevelLabel(uint32_t level, uint32_t steps) const {
  return level < steps ? std::to_string(level + 1) : "Max";
}

void UpgradeNotificationUI::Show(bool flag, const std::string& equipmentType) {
  SetText(equipmentText, equipmentType);
  engine::GameObject* notice = panel.Get();
  if (!notice) return;
  // Switched off first, so a notice that is still up goes through a real change from inactive to
  // active. With a false flag it just stays hidden.
  notice->SetActive(false);
  if (flag) notice->SetActive(true);
}

// ---- the panel ----------------------------------------------------------------------------

void UpgradeUIPanel::OnEnable() { OpenSelectUpgradePanel(true); }

void UpgradeUIPanel::OnDisable() {
  SafezoneTutorialManager* tutorial = SafezoneTutorialManager::instance();
  if (!tutorial) return;
  // Leaving with the lesson unfinished switches the event mask back off, which
  // OpenSelectUpgradePanel switched on. The closed state is reported only once the mission is
  // fulfilled; otherwise nothing happens.
  if (tutorial->IsTutorialInProgress(TutorialMissionType::Upgrade)) {
    tutorial->SetTalkToMaria(false);
    tutorial->ToggleUIEventMask(false);
  } else if (tutorial->IsTutorialFulfilled(static_cast<int>(TutorialMissionType::Upgrade))) {
    tutorial->SetTutorialInteraction(TutorialInteractionState::UpgradeClosed, true);
  }
}

// The panel's start state, entered each time it is enabled. Both pages are hidden here, and the
// two open calls rely on that, since each shows its own page without hiding the other.
void UpgradeUIPanel::OpenSelectUpgradePanel(bool playUISound) {
  SetShown(upgradeSelectCategoryUI.Get(), true);
  SetShown(upgradeWeaponsUI ? upgradeWeaponsUI->gameObject() : nullptr, false);
  SetShown(upgradeEquipmentUI ? upgradeEquipmentUI->gameObject() : nullptr, false);
  SetShown(infoPanel.Get(), false);
  if (SafezoneTutorialManager* tutorial = UpgradeLesson()) {
    tutorial->SetTutorialInteraction(TutorialInteractionState::SelectPrimaryWeapon, true);
    tutorial->ToggleUIEventMask(true);
  }
  if (playUISound) UpgradeServices::PlaySFX(UISoundType::StandardButton);
}

void UpgradeUIPanel::OpenUpgradeWeaponPanel(WeaponType weaponType) {
  SetShown(upgradeSelectCategoryUI.Get(), false);
  if (UpgradeWeaponsUI* page = upgradeWeaponsUI.Get()) {
    // The page is activated before it is filled.
    page->gameObject()->SetActive(true);
    page->DisplayUpgradeWeaponsList(weaponType);
  }
  SetShown(infoPanel.Get(), true);
  UpgradeServices::PlaySFX(UISoundType::StandardButton);
}

void UpgradeUIPanel::OpenUpgradeEquipmentPanel(UpgradeEquipmentType equipmentType) {
  SetShown(upgradeSelectCategoryUI.Get(), false);
  if (UpgradeEquipmentUI* page = upgradeEquipmentUI.Get()) {
    page->gameObject()->SetActive(true);
    page->DisplayUpgradeEquipmentList(equipmentType);
  }
  SetShown(infoPanel.Get(), true);
  UpgradeServices::PlaySFX(UISoundType::StandardButton);
}

void UpgradeSelectCategoryUI::RegisterSelectButtonListener() {
  const auto wire = [](const engine::Ref<engine::Button>& button, std::function<void()> action) {
    if (engine::Button* b = button.Get()) {
      // Cleared first, so registering again replaces the action instead of adding a second one.
      b->onClick.Clear();
      b->onClick.Subscribe(std::move(action));
    }
  };
  wire(primaryWeaponBtn, [this] {
    if (UpgradeUIPanel* panel = upgradeUIPanel.Get()) panel->OpenUpgradeWeaponPanel(WeaponType::PrimaryWeapon);
    // Asked after the page has opened, because choosing an already upgraded weapon there runs
    // CheckTutorial, which may finish the lesson.
    if (UpgradeLesson()) Report(TutorialInteractionState::UpgradeWeapon, false);
  });
  wire(secondaryWeaponBtn, [this] {
    if (UpgradeUIPanel* panel = upgradeUIPanel.Get()) panel->OpenUpgradeWeaponPanel(WeaponType::SecondaryWeapon);
  });
  wire(helmeltBtn, [this] {
    if (UpgradeUIPanel* panel = upgradeUIPanel.Get()) panel->OpenUpgradeEquipmentPanel(UpgradeEquipmentType::Helmet);
  });
  wire(vestBtn, [this] {
    if (UpgradeUIPanel* panel = upgradeUIPanel.Get()) panel->OpenUpgradeEquipmentPanel(UpgradeEquipmentType::Vest);
  });
}

void UpgradeSelectCategoryUI::OnEnable() {
  const bool lesson = SafezoneTutorialManager::IsShowingTutorial(false);
  // Set on every enable, so the buttons locked during a tutorial are usable again the next time
  // the page is shown after it.
  for (const auto* button : {&secondaryWeaponBtn, &helmeltBtn, &vestBtn})
    if (engine::Button* b = button->Get()) b->interactable = !lesson;
  if (engine::Button* b = primaryWeaponBtn.Get()) b->interactable = true;
  if (lesson) Report(TutorialInteractionState::SelectPrimaryWeapon, false);
}

// ---- the level reset ----------------------------------------------------------------------

void UpgradeLevelReset::Setup(const ItemSystem::Item* item) {
  // Cleared before the checks, so if the item cannot be reset, ResetOnClick finds nothing and
  // returns.
  item_ = nullptr;
  const ItemDatabase* items = ItemDatabase::instance();
  const uint32_t level = item ? PlayerDataManager::GetItemLevel(item->GetID()) : 0;
  CurrencyAmount cost, gain;
  // The calculation fills cost and gain, so both are used only when it succeeds. No item or no
  // database counts as not resettable.
  const bool resettable =
      item && items && CalculateDisintegrationCostAndGain(Settings(), *items, item->GetID(), level, cost, gain);
  gameObject()->SetActive(resettable);
  if (!resettable) return;
  item_ = item;
  // Kept for ResetOnClick, which compares it with the balance at the time of the tap.
  cost_ = cost;
  SetText(currentLevelText, std::to_string(level + 1));
  SetText(resetCostText, FormatCurrencyAmount(cost.coinAmount));
  SetText(copperReturnCount, "x " + std::to_string(gain.copperAmount));
  SetText(steelReturnCount, "x " + std::to_string(gain.steelAmount));
  if (engine::Button* b = resetButton.Get()) {
    b->onClick.Clear();
    b->onClick.Subscribe([this] { ResetOnClick(); });
  }
}

void UpgradeLevelReset::ResetOnClick() {
  if (!item_) return;
  UpgradeServices::PlaySFX(UISoundType::Popup);
  const ReadOnlyCurrencyData balance = PlayerDataManager::GetCurrencyData();
  // A shortage of either currency offers the way to the coin page instead, and no reset is sent.
  if (balance.diamond < cost_.diamondAmount || balance.coin < cost_.coinAmount) {
    if (CommonConfirmDialog* confirm = CommonConfirmDialog::instance())
      confirm->Show({Term(LocalizationMessageCenter::NoticeString()),
                     LocalizationMessageCenter::YouDonTHaveEnoughCoinsDoYouWishToProceedToCoinMarket()},
                    {[](CommonConfirmDialog&) { UpgradeServices::OpenShoppingCoinUIPanel(); }});
    return;
  }
  LevelResetDialog* dialog = LevelResetDialog::instance();
  if (!dialog) return;
  const std::string lv = Term("LV");
  // Reuses the label that Setup filled. At level 3 it holds 4, so with LV as the translated term
  // the dialog reads LV 4 >> LV 1.
  const std::string shown = currentLevelText ? currentLevelText->text : "";
  GameUISettingCenter* center = GameUISettingCenter::instance();
  const std::string price = FormatCurrencyAmount(cost_.coinAmount);
  // Only the ID goes into the callbacks, so they depend neither on this box still existing nor on
  // its item staying the same.
  const std::uint32_t itemID = item_->GetID();
  dialog->Show(lv + " " + shown + " >> " + lv + " 1", center ? center->ConvertCoinColorStr(price) : price,
               copperReturnCount ? copperReturnCount->text : "", steelReturnCount ? steelReturnCount->text : "",
               [itemID] {
                 TransactionOperation::InitiateItemDisintegrateTransaction(itemID, [](bool ok, const OptionalText& error) {
                   // Success only plays a sound; the page redraws with the inventory update.
                   if (ok) return UpgradeServices::PlaySFX(UISoundType::Purchase);
                   if (ErrorDialog* dialog = ErrorDialog::instance()) dialog->Show(error.value_or("Unknown error"), nullptr);
                   UpgradeServices::PlaySFX(UISoundType::Error);
                 });
               });
}

void LevelResetDialog::Awake() {
  Singleton::Awake();
  if (engine::Button* b = yesButton.Get()) b->onClick.Subscribe([this] { Confirm(); });
  for (const auto* button : {&noButton, &closeButton})
    if (engine::Button* b = button->Get()) b->onClick.Subscribe([this] { Close(true); });
}

void LevelResetDialog::OnDestroy() {
  // The back action holds a pointer to this dialog, so it has to go even if the dialog is
  // destroyed while open.
  AndriodBackButtonDetector::OnAndriodDialogBackAction().Remove(this, &LevelResetDialog::BackKey);
  Singleton::OnDestroy();
}

void LevelResetDialog::Show(const std::string& levelDesc, const std::string& cost, const std::string& copperCount,
                            const std::string& steelCount, std::function<void()> onConfirm) {
  // A second Show while the dialog is open is ignored, which keeps the pending confirmation and
  // adds the back key handler only once.
  if (shown() || !content) return;
  onConfirm_ = std::move(onConfirm);
  SetText(levelDescText, levelDesc);
  SetText(costText, cost);
  SetText(copperCountText, copperCount);
  SetText(steelCountText, steelCount);
  AndriodBackButtonDetector::OnAndriodDialogBackAction().Add(this, &LevelResetDialog::BackKey);
  // The active state of content is what shown() reads, so from here on the dialog counts as open.
  content->SetActive(true);
}

void LevelResetDialog::Confirm() {
  // Calls a copy, because Close empties onConfirm_ and the callback could lead there while it is
  // still running.
  if (auto confirm = onConfirm_) confirm();
  // If the callback has already closed the dialog, this does nothing.
  Close(false);
}

void LevelResetDialog::Close(bool playSound) {
  // Makes a repeated close harmless: no second sound and no second removal of the back key
  // handler.
  if (!shown()) return;
  if (playSound) UpgradeServices::PlaySFX(UISoundType::StandardButton);
  AndriodBackButtonDetector::OnAndriodDialogBackAction().Remove(this, &LevelResetDialog::BackKey);
  content->SetActive(false);
  // Drops whatever the callback captured and leaves the dialog ready for the next Show.
  onConfirm_ = nullptr;
}

}  // namespace Korvane::UI

// Each class declared with KORVANE_DECLARE_TYPE in the header has its counterpart here, so a new
// one needs a line too. They stand outside the namespace and therefore use full names.
KORVANE_DEFINE_TYPE(Korvane::UI::UpgradeRequireItemScrollRect)
KORVANE_DEFINE_TYPE(Korvane::UI::UpgradeItemComponent)
KORVANE_DEFINE_TYPE(Korvane::UI::UpgradeItemScrollRect)
KORVANE_DEFINE_TYPE(Korvane::UI::UpgradeUnlockItemComponent)
KORVANE_DEFINE_TYPE(Korvane::UI::UpgradeUnlockItemScrollRect)
KORVANE_DEFINE_TYPE(Korvane::UI::UpgradePageBase)
KORVANE_DEFINE_TYPE(Korvane::UI::UpgradeWeaponsUI)
KORVANE_DEFINE_TYPE(Korvane::UI::UpgradeEquipmentUI)
KORVANE_DEFINE_TYPE(Korvane::UI::UpgradeCostumeUI)
KORVANE_DEFINE_TYPE(Korvane::UI::UpgradeNotificationUI)
KORVANE_DEFINE_TYPE(Korvane::UI::UpgradeUIPanel)
KORVANE_DEFINE_TYPE(Korvane::UI::UpgradeSelectCategoryUI)
KORVANE_DEFINE_TYPE(Korvane::UI::UpgradeLevelReset)
KORVANE_DEFINE_TYPE(Korvane::UI::LevelResetDialog)
