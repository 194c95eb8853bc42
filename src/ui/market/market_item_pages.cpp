/*
 * Drives the market's goods pages and front page: each picks catalogue entries, hands them to a
 * scrolling list and reacts to a tap. On a goods page, enabling runs the base class first, then
 * Listed gathers a category and DisplayMarketItem shows it; SetPreview later sends the chosen
 * entry's items to ShowPreview. The front page instead fills cards whose taps open a menu tab.
 * Entries are handled as raw pointers from MarketDatabase, so they must outlive the rows, maps and
 * button handlers that hold them.
 */
#include "ui/market/market_item_pages.h"

#include <algorithm>

#include "content/items/weapons.h"
#include "engine/core/debug.h"
#include "engine/core/game_object.h"
#include "engine/core/world_local.h"
#include "ui/market/market_panels.h"
#include "ui/market/market_services.h"
#include "ui/toolkit/focus_mask.h"
#include "ui/toolkit/game_ui_setting_center.h"

namespace Korvane::UI {

namespace {

// Written in Awake only, so the armour page that woke last in this world is the one instance()
// returns.
engine::WorldLocal<engine::Ref<MarketArmorUI>> lastArmorPage;

// Keeps the goods' order and skips goods with no item as well as placeholders, so the result can
// be empty.
std::vector<const ItemSystem::Item*> GoodsItems(const MarketItem& entry) {
  std::vector<const ItemSystem::Item*> items;
  for (const TransactionItem& good : entry.transactionItems)
    if (good.item.item && !IsPlaceholderGood(good.item.item)) items.push_back(good.item.item);
  return items;
}

}  // namespace

// ---- what the goods pages share --------------------------------------------------------------

std::vector<const MarketItem*> MarketPreviewPage::Listed(MarketItemCategory category) const {
  std::vector<const MarketItem*> listed;
  const MarketDatabase* market = MarketDatabase::instance();
  if (!market) return listed;
  for (const MarketItem* entry : market->GetMarketItems(category)) {
    // Only the main item is tested. With 1201 in filterItems, an entry whose main item has that
    // identifier is dropped, while an entry with no main item always stays.
    const ItemSystem::Item* main = entry->mainItem();
    const bool filtered = main && std::find(filterItems.begin(), filterItems.end(), static_cast<int32_t>(main->GetID())) !=
                                      filterItems.end();
    if (!filtered) listed.push_back(entry);
  }
  return listed;
}

void MarketPreviewPage::ShowPreview(MarketPreviewKind kind, const std::vector<const ItemSystem::Item*>& items) {
  const auto& show = MarketServices::Get().showPreview;
  engine::GameObject* loading = characterPreviewLoading.Get();
  if (!show) {
    // With no preview service no callback will ever come to hide the indicator, so it is hidden
    // here.
    if (loading) loading->SetActive(false);
    return;
  }
  // Switched on before the request, because a callback that ran at once would otherwise be undone
  // by this line.
  if (loading) loading->SetActive(true);
  // The callback holds only this reference, not the page, and looks the object up again when it
  // runs, as that may be much later.
  engine::Ref<engine::GameObject> indicator(loading);
  show(kind, items, previewImage.Get(), [indicator] {
    if (auto* obj = indicator.Get()) obj->SetActive(false);
  });
}

void MarketPreviewPage::OnDisable() {
  // A preview may still be pending when the page closes; hiding the indicator here keeps it from
  // showing on the next visit before anything is selected.
  if (auto* loading = characterPreviewLoading.Get()) loading->SetActive(false);
  ::MarketScrollRectBase::OnDisable();
}

// ---- armour ----------------------------------------------------------------------------------

MarketArmorUI* MarketArmorUI::instance() { return lastArmorPage.Get().Get(); }

void MarketArmorUI::Awake() {
  ::MarketScrollRectBase::Awake();
  lastArmorPage.Get() = engine::Ref<MarketArmorUI>(this);
}

void MarketArmorUI::OnEnable() {
  ::MarketScrollRectBase::OnEnable();
  // Must come before the tutorial check, which points at the first row of the list built here.
  GenArmorItem();
  CheckBuyTutorial();
}

void MarketArmorUI::CheckBuyTutorial() {
  if (!MarketServices::ShopTutorialInProgress() || marketComponentDict.empty()) return;
  auto* row = marketComponentDict.front().second.Get();
  KorvaneUI::UIEventMask* mask = KorvaneUI::UIEventMask::instance();
  // Needs both a first row and a live mask; if either is absent the tutorial target stays as it
  // was.
  if (row && mask) mask->SetTarget(row->GetBuyButton());
}

void MarketArmorUI::OnDisable() {
  MarketPreviewPage::OnDisable();
  // The keys are entry pointers, so the types are forgotten together with the list and registered
  // afresh on the next enable.
  armorTypedictionary.clear();
  itemList.clear();
}

void MarketArmorUI::GenArmorItem() {
  itemList.clear();
  // The order of these calls is the order handed to the list: helmets, then vests, then bags.
  RegisterListItem(ArmorType::Helmet, Listed(MarketItemCategory::Helmet));
  if (!MarketServices::HubTutorialShowing()) {
    RegisterListItem(ArmorType::Vest, Listed(MarketItemCategory::Vest));
    RegisterListItem(ArmorType::Bag, Listed(MarketItemCategory::Bags));
  }
  // A separate copy, so the argument stays intact whatever DisplayMarketItem does to itemList.
  const std::vector<const MarketItem*> entries = itemList;
  DisplayMarketItem(entries);
}

void MarketArmorUI::RegisterListItem(ArmorType type, const std::vector<const MarketItem*>& entries) {
  for (const MarketItem* entry : entries) {
    // An entry registered twice gets one row, and emplace keeps its first type: one listed under
    // Helmet and then Vest stays a Helmet. Types must be registered before the list is displayed,
    // since setting up a row looks them up.
    if (std::find(itemList.begin(), itemList.end(), entry) == itemList.end()) itemList.push_back(entry);
    armorTypedictionary.emplace(entry, type);
  }
}

std::string MarketArmorUI::GetItemTypeSpr(const MarketItem* entry) const {
  const auto found = armorTypedictionary.find(entry);
  // An entry that was never registered is logged and gets an empty sprite name instead of stopping
  // the row's set-up.
  if (found == armorTypedictionary.end()) {
    engine::Debug::LogError("not ContainsKey equipmentItem" + (entry ? entry->name() : std::string()));
    return {};
  }
  switch (found->second) {
    case ArmorType::Helmet: return helmetTypeSpr;
    case ArmorType::Vest: return vestTypeSpr;
    case ArmorType::Bag: return bagTypeSpr;
  }
  return {};
}

engine::GameObject* MarketArmorUI::GetTutorialBuyButton() const {
  if (marketComponentDict.empty()) return nullptr;
  auto* row = marketComponentDict.front().second.Get();
  return row ? row->gameObject() : nullptr;
}

void MarketArmorUI::SetupMarketItemComponent(MarketItemComponent& component, const MarketItemElementInfo& info,
                                             std::function<void()> onImageLoaded) {
  // The incoming info is const, so the type sprite goes into a copy and the base class does the
  // rest of the set-up with it.
  MarketItemElementInfo typed = info;
  typed.itemTypeSpr = GetItemTypeSpr(info.marketItem);
  ::MarketScrollRectBase::SetupMarketItemComponent(component, typed, std::move(onImageLoaded));
}

void MarketArmorUI::SetPreview(const MarketItem* entry) {
  // Only entries registered since the page was last enabled can be previewed; after OnDisable the
  // map is empty and any selection ends here.
  if (!entry || !armorTypedictionary.contains(entry)) {
    engine::Debug::LogError("Not ContainsKey" + (entry ? entry->name() : std::string()));
    return;
  }
  const ItemSystem::Item* main = entry->mainItem();
  if (!main) return;
  ShowPreview(MarketPreviewKind::Character, {main});
  SetDetailNotice(main);
}

void MarketArmorUI::SetDetailNotice(const ItemSystem::Item* item) {
  auto* notice = marketDetailNoticeHandler.Get();
  if (!notice) return;
  // Only equipment fills the table, but the notice is shown for any item.
  if (const auto* equipment = dynamic_cast<const EquipmentItem*>(item)) notice->SetEquipmentDetail(equipment, true);
  notice->Show(true);
}

// ---- guns and melee weapons ------------------------------------------------------------------

void MarketWeaponUI::OnEnable() {
  ::MarketScrollRectBase::OnEnable();
  GenWeaponItem();
}

void MarketWeaponUI::GenWeaponItem() {
  // isMeleeWeapon wins over weaponType, which then has no effect. Otherwise any slot other than
  // PrimaryWeapon lists the secondary weapons.
  const MarketItemCategory category = isMeleeWeapon                               ? MarketItemCategory::MeleeWeapon
                                      : weaponType == WeaponType::PrimaryWeapon ? MarketItemCategory::PrimaryWeapon
                                                                                : MarketItemCategory::SecondaryWeapon;
  DisplayMarketItem(Listed(category));
}

void MarketWeaponUI::SetPreview(const MarketItem* entry) {
  const ItemSystem::Item* main = entry ? entry->mainItem() : nullptr;
  if (!main) {
    engine::Debug::LogError("marketItem is null");
    return;
  }
  const bool melee = dynamic_cast<const MeleeWeaponItem*>(main) != nullptr;
  const bool gun = dynamic_cast<const WeaponItem*>(main) != nullptr;
  // An item of the other kind leaves the loading indicator on.
  if (auto* loading = characterPreviewLoading.Get()) loading->SetActive(true);
  // The item must match the page's kind. A melee weapon on a gun page returns here, so neither the
  // preview nor the ability table changes.
  if (isMeleeWeapon ? !melee : !gun) return;
  ShowPreview(isMeleeWeapon ? MarketPreviewKind::Melee : MarketPreviewKind::Gun, {main});
  SetDetailNotice(main);
}

void MarketWeaponUI::SetDetailNotice(const ItemSystem::Item* item) {
  auto* notice = marketDetailNoticeHandler.Get();
  if (!notice) return;
  if (const auto* gun = dynamic_cast<const WeaponItem*>(item)) {
    notice->SetWeaponDetail(gun, true, false);
  } else if (dynamic_cast<const MeleeWeaponItem*>(item)) {
    // A melee weapon has no gun details to show, so the table is reset rather than left with those
    // of the last gun.
    notice->ResetItemDetail();
    notice->SetMaxLevelText(0);
  }
  notice->Show(true);
}

// ---- skins and costumes ----------------------------------------------------------------------

void MarketSkinUI::OnEnable() {
  ::MarketScrollRectBase::OnEnable();
  DisplayMarketItem(Listed(fullSkins ? MarketItemCategory::FullSkin : MarketItemCategory::Skin));
}

void MarketSkinUI::SetPreview(const MarketItem* entry) {
  const ItemSystem::Item* main = entry ? entry->mainItem() : nullptr;
  // Casting a null item gives null, so a null entry or one without a main item simply fails the
  // test and the current preview stays.
  const bool fits = fullSkins ? dynamic_cast<const FullSkinItem*>(main) != nullptr
                              : dynamic_cast<const SkinItem*>(main) != nullptr;
  if (fits) ShowPreview(MarketPreviewKind::Character, {main});
}

// ---- event goods -----------------------------------------------------------------------------

void MarketEventShopUI::OnEnable() {
  ::MarketScrollRectBase::OnEnable();
  GenEventItem();
}

void MarketEventShopUI::GenEventItem() { DisplayMarketItem(Listed(MarketItemCategory::Event)); }

// Lists the goods again from the database, so the rows are rebuilt rather than updated in place.
void MarketEventShopUI::RefreshOwnedItemView() { GenEventItem(); }

void MarketEventShopUI::SetPreview(const MarketItem* entry) {
  if (!entry) return;
  // Unlike the other pages, all the real goods of the entry are previewed together, not just the
  // main item.
  const std::vector<const ItemSystem::Item*> items = GoodsItems(*entry);
  ShowPreview(MarketPreviewKind::Character, items);
  auto* notice = marketDetailNoticeHandler.Get();
  if (!notice) return;
  notice->SetMaxLevelText(0);
  // The first flagged good wins. For an unflagged token, a flagged gun and a flagged helmet, the
  // gun's details are shown. If none is flagged, stats stays null, both casts below fail and the
  // table is reset.
  const ItemSystem::Item* stats = nullptr;
  for (const TransactionItem& good : entry->transactionItems)
    if (good.showStatsInPreview && good.item.item && !IsPlaceholderGood(good.item.item)) {
      stats = good.item.item;
      break;
    }
  if (const auto* gun = dynamic_cast<const WeaponItem*>(stats)) {
    notice->SetWeaponDetail(gun, true, false);
    notice->Show(true);
  } else if (const auto* equipment = dynamic_cast<const EquipmentItem*>(stats)) {
    notice->SetEquipmentDetail(equipment, false);
    notice->Show(true);
  } else {
    notice->ResetItemDetail();
  }
}

// ---- the front page --------------------------------------------------------------------------

void MarketFeatureComponent::Setup(const MarketItem* entry, std::function<void(const MarketItem*)> callback) {
  // Stored before the null check, so a null entry clears marketItem() but leaves the card's
  // pictures and tap handler alone.
  marketItem_ = entry;
  if (!entry) return;
  const ItemSystem::Item* main = entry->mainItem();
  const auto* center = GameUISettingCenter::instance();
  // An entry without a main item falls back on its own sprite and name and hides the type badge;
  // the other branch turns the badge on again for a card that is reused.
  if (main) {
    if (auto* image = featureImage.Get()) image->sprite = main->icon.assetName;
    if (auto* badge = featureTypeImage.Get()) {
      badge->sprite = center ? center->GetItemTypeSprite(main) : std::string();
      badge->gameObject()->SetActive(true);
    }
    if (auto* label = featureText.Get()) label->text = main->itemName();
  } else {
    if (auto* image = featureImage.Get()) image->sprite = entry->displayInfo.sprite.assetName;
    if (auto* label = featureText.Get()) label->text = entry->name();
    if (auto* badge = featureTypeImage.Get()) badge->gameObject()->SetActive(false);
  }
  if (auto* tap = button.Get()) {
    // The list may set up the same card again, and without clearing, one tap would also run the
    // handler of the earlier entry.
    tap->onClick.Clear();
    tap->onClick.Subscribe([entry, callback = std::move(callback)] {
      if (callback) callback(entry);
    });
  }
}

void MarketFeatureUI::Start() {
  auto* menu = marketMenuMotionController.Get();
  if (menu && moretBtn.Get()) {
    moretBtn.Get()->onClick.Clear();
    moretBtn.Get()->onClick.Subscribe([this] {
      // Looked up again at the tap, since the controller found in Start may be gone by then.
      if (auto* m = marketMenuMotionController.Get()) {
        m->SetMotion(PanelMode::OpenMode);
        m->SelectDefaultMenu();
      }
      MarketServices::PlaySFX(UISoundType::StandardButton);
    });
  }
  const MarketDatabase* market = MarketDatabase::instance();
  // Looked up once, here; the handler below keeps this result, so changing targetBundleNameKey
  // later does not change the button's target.
  const MarketItem* target = market ? market->GetMarketItemByKey(targetBundleNameKey) : nullptr;
  if (auto* button = bundleItem.Get()) {
    button->onClick.Subscribe([this, target] {
      if (auto* m = marketMenuMotionController.Get()) {
        m->SetMotion(PanelMode::OpenMode);
        m->SelectTargetMenu(MarketMenuType::Bunble, target);
      }
      MarketServices::PlaySFX(UISoundType::StandardButton);
    });
  }
  if (!target) engine::Debug::Log("target bundle is null");
  else if (auto* label = bundleItemPriceText.Get()) label->text = std::to_string(target->saleInfo.diamondNeeded);
}

// Runs on each showing, which is what draws a new shuffled selection.
void MarketFeatureUI::OnEnable() { GenFeatureData(); }

void MarketFeatureUI::GenFeatureData() {
  std::vector<const MarketItem*> list;
  if (const MarketDatabase* market = MarketDatabase::instance())
    for (const MarketItem* entry : market->GetPromotedMarketItems({}, /*shuffle=*/true))
      if (entry->category != MarketItemCategory::Event && entry->nameKey != targetBundleNameKey) list.push_back(entry);
  // Cut after filtering, so excluded entries take no place: of seven promoted entries with two
  // event goods and the target bundle among them, four remain and all are shown.
  if (list.size() > kShownCards) list.resize(kShownCards);
  DisplayFeatureItem(std::move(list));
}

void MarketFeatureUI::DisplayFeatureItem(std::vector<const MarketItem*> list) {
  // Stored before Setup, because the row callback reads featureList by index.
  featureList = std::move(list);
  Setup(static_cast<int32_t>(featureList.size()), [this](engine::GameObject* row, int32_t index) { SetupCallback(row, index); },
        false);
}

void MarketFeatureUI::SetupCallback(engine::GameObject* itemObj, int32_t index) {
  ScrollRectBase::SetupCallback(itemObj, index);
  auto* card = itemObj ? itemObj->GetComponent<MarketFeatureComponent>() : nullptr;
  if (!card || index < 0 || index >= static_cast<int32_t>(featureList.size())) return;
  card->Setup(featureList[static_cast<std::size_t>(index)], [this](const MarketItem* entry) { FeatureCallback(entry); });
}

void MarketFeatureUI::FeatureCallback(const MarketItem* entry) {
  if (!entry) return;
  auto* menu = marketMenuMotionController.Get();
  if (menu) menu->SetMotion(PanelMode::OpenMode);
  const ItemSystem::Item* main = entry->mainItem();
  // The first matching test decides, so the bundle check has to stay ahead of the item casts. The
  // battle pass test comes last and catches entries whose main item is missing or of none of the
  // kinds above.
  std::optional<MarketMenuType> tab;
  // A bundle's first good may be of any kind (a token, a helmet): its card opens the bundles.
  if (entry->category == MarketItemCategory::Bundle)
    tab = MarketMenuType::Bunble;
  else if (const auto* gun = dynamic_cast<const WeaponItem*>(main))
    tab = gun->weaponType != WeaponType::PrimaryWeapon ? MarketMenuType::SecondaryWeapon : MarketMenuType::PrimaryWeapon;
  else if (dynamic_cast<const SkinItem*>(main))
    tab = MarketMenuType::Skin;
  else if (dynamic_cast<const EquipmentItem*>(main))
    tab = MarketMenuType::Gear;
  else if (entry->battlePassToPurchase.item)
    tab = MarketMenuType::Bunble;
  // No test matched: the menu has already been set to open mode, but no tab is selected and no
  // sound plays.
  if (!tab) return engine::Debug::LogError("other FeatureCallback");
  // Follows SetMotion, the same order the front page's other buttons use. The entry goes along
  // with the tab so the menu receives the tapped entry itself.
  if (menu) menu->SelectTargetMenu(*tab, entry);
  MarketServices::PlaySFX(UISoundType::StandardButton);
}

KORVANE_DEFINE_TYPE(MarketPreviewPage)
KORVANE_DEFINE_TYPE(MarketArmorUI)
KORVANE_DEFINE_TYPE(MarketWeaponUI)
KORVANE_DEFINE_TYPE(MarketSkinUI)
KORVANE_DEFINE_TYPE(MarketCostumeUI)
KORVANE_DEFINE_TYPE(MarketEventShopUI)
KORVANE_DEFINE_TYPE(MarketFeatureComponent)
KORVANE_DEFINE_TYPE(MarketFeatureUI)

}  // namespace Korvane::UI
