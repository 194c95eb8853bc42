/*
 * Runs the market's page area, its tab menu and the panel that hosts them. A tab's toggle event
 * calls an opener on MarketPanelManager, which first fills empty page refs and then closes the
 * current page before opening the wanted one; currentPanel_ decides what counts as already open.
 * Jumps from elsewhere go through SelectTargetMenu, which sets the toggles silently, raises the
 * wanted tab's event itself and then hands the chosen entry to the page. That needs the toggles
 * wired by Init, so a jump made earlier is held back and run at the end of Init.
 */
#include "ui/market/market_panels.h"

#include "client/playerdata/player_data_manager.h"
#include "content/bundles/resources_helper.h"
#include "engine/core/debug.h"
#include "engine/core/game_object.h"
#include "engine/ui/ui.h"
#include "ui/market/market_scroll_rect_base.h"
#include "ui/market/market_services.h"
#include "ui/toolkit/ui_helpers.h"

// ---- page records ----------------------------------------------------------------------------

void MarketUIPanel::OpenPanel() {
  // The base OpenPanel is not called here: the object is switched on first, so PanelActiveReposene
  // runs on an active object.
  gameObject()->SetActive(true);
  PanelActiveReposene(true);
}

void MarketUIPanel::ClosePanel() {
  // A page's pictures and previews are not needed once it closes.
  AssetBundles::ResourcesHelper::UnloadUnusedAssetsAsync(false, false);
  SafeZoneUIPanel::ClosePanel();
}

// With a closed x of 0 and a menu width of 300 the page opens at 300.
float MarketFeaturePanel::openMainMenuPosX() { return closeMainMenuPosX() + menuWidth(); }

namespace Korvane::UI {

namespace {

// A ref that already resolves is kept, so a page named by the template wins over one found in the
// scenes. Inactive objects are searched too, because a page may be switched off until its
// OpenPanel runs.
template <class T>
void FindIfEmpty(engine::Ref<T>& field) {
  if (!field.Get()) field = engine::Ref<T>(engine::GameObject::FindObjectOfType<T>(/*includeInactive=*/true));
}

}  // namespace

// ---- the manager -----------------------------------------------------------------------------

void MarketPanelManager::FindPages() {
#define KORVANE_MARKET_PAGE_FIND(name, Type) FindIfEmpty(name);
  // Expands to one lookup per entry of KORVANE_MARKET_PAGE_FIELDS, so a page added to that list is
  // found without a change here. The openers call this each time, and a page that stays missing
  // costs a scene search on each of those calls.
  KORVANE_MARKET_PAGE_FIELDS(KORVANE_MARKET_PAGE_FIND)
#undef KORVANE_MARKET_PAGE_FIND
}

::MarketScrollRectBase* MarketPanelManager::GetCurrentPanelScrollRect() const {
  // Null when no page is open, and also when the open page's object carries no scroll rect, so
  // callers must check.
  MarketUIPanel* page = currentPanel_.Get();
  return page ? page->gameObject()->GetComponent<::MarketScrollRectBase>() : nullptr;
}

void MarketPanelManager::CloseOthersAndOpenPanel(MarketUIPanel* page, bool showPreviewText) {
  // A missing page leaves the open one in place. Asking for the current page does nothing, so its
  // title and caption are not written again either.
  if (!page || page == currentPanel_.Get()) return;
  // The old page closes before the new one opens, and currentPanel_ changes only afterwards: code
  // that runs inside OpenPanel still reads the old page from currentPanel().
  if (MarketUIPanel* current = currentPanel_.Get()) current->ClosePanel();
  page->OpenPanel();
  currentPanel_ = engine::Ref<MarketUIPanel>(page);
  UIExtensions::SetLocalizeText(panelNameText.Get(), page->panelName);
  if (auto* caption = previewText.Get()) caption->SetActive(showPreviewText);
}

// Takes a page that is not the current one as well. The ref is dropped only on a match; if it
// stayed, the same-page check in CloseOthersAndOpenPanel would swallow the next request for that
// page.
void MarketPanelManager::ClosePanel(MarketUIPanel* page) {
  if (!page) return;
  page->ClosePanel();
  if (page == currentPanel_.Get()) currentPanel_ = nullptr;
}

// Forgetting the page lets the first request after the manager is enabled again do a real open.
void MarketPanelManager::OnDisable() {
  if (MarketUIPanel* current = currentPanel_.Get()) current->ClosePanel();
  currentPanel_ = nullptr;
}

// The comma operator finishes FindPages before the page ref is read, so a page found just now is
// used at once. The feature, bundle and coin pages hide the preview caption; the other pages show
// it.
void MarketPanelManager::OpenMarketFeaturePanel() { FindPages(), CloseOthersAndOpenPanel(marketFeaturePanel.Get(), false); }
void MarketPanelManager::OpenMarketBundlePanel() { FindPages(), CloseOthersAndOpenPanel(marketBundlePanel.Get(), false); }
void MarketPanelManager::OpenMarketCoinPanel() { FindPages(), CloseOthersAndOpenPanel(marketCoinPanel.Get(), false); }
void MarketPanelManager::OpenMarketPrimaryWeaponPanel() {
  FindPages(), CloseOthersAndOpenPanel(marketPrimaryWeaponPanel.Get(), true);
}
void MarketPanelManager::OpenMarketSecondaryWeaponPanel() {
  FindPages(), CloseOthersAndOpenPanel(marketSecondaryWeaponPanel.Get(), true);
}
void MarketPanelManager::OpenMaretMeleeWeaponPanel() { FindPages(), CloseOthersAndOpenPanel(marketMeleeWeaponPanel.Get(), true); }
void MarketPanelManager::OpenMarketSkinPanel() { FindPages(), CloseOthersAndOpenPanel(marketSkinPanel.Get(), true); }
void MarketPanelManager::OpenMarketCostumePanel() { FindPages(), CloseOthersAndOpenPanel(marketCostumePanel.Get(), true); }
void MarketPanelManager::OpenMarketEventShopPanel() { FindPages(), CloseOthersAndOpenPanel(marketEventShopPanel.Get(), true); }

void MarketPanelManager::OpenMarketArmorPanel(const ItemSystem::Item*) {
  FindPages(), CloseOthersAndOpenPanel(marketArmorPanel.Get(), true);
}

void MarketPanelManager::OpenMarketArmorPanel() {
  // Passing nullptr selects the overload that opens directly; only the shop tutorial takes the
  // routine below.
  if (!MarketServices::ShopTutorialInProgress()) return OpenMarketArmorPanel(nullptr);
  FindPages();
  // The routine is started on this object, so the object is switched on first.
  gameObject()->SetActive(true);
  StartCoroutine(ReopenMarketArmorPanel());
}

// The tutorial's focus mask finds the first row only on a page built afresh: the page is
// opened, closed and opened again a frame apart.
engine::Routine MarketPanelManager::ReopenMarketArmorPanel() {
  MarketUIPanel* armour = marketArmorPanel.Get();
  if (!armour) co_return;
  // This first opening bypasses CloseOthersAndOpenPanel, so currentPanel_ is not set by it.
  armour->OpenPanel();
  co_await engine::WaitForEndOfFrame{};
  // The page can go away during a frame's wait, so the ref is read again after each one.
  if (!marketArmorPanel.Get()) co_return;
  armour->ClosePanel();
  // If the armour page was current before the routine began, the final CloseOthersAndOpenPanel
  // would return early and leave it closed unless the ref is cleared here.
  if (armour == currentPanel_.Get()) currentPanel_ = nullptr;
  co_await engine::WaitForEndOfFrame{};
  if (MarketUIPanel* page = marketArmorPanel.Get()) CloseOthersAndOpenPanel(page, true);
}

// ---- the tab menu ----------------------------------------------------------------------------

void MarketMenuMotionController::ReadToggles() {
  // Rebuilt from nothing, so repeated calls add no duplicates, and left empty without a toggle
  // group. Positions in this list are used as MarketMenuType values, so the toggles must come in
  // the enum's order.
  toggleList_.clear();
  if (auto* group = toggleGroup.Get()) group->gameObject()->GetComponentsInChildren(toggleList_, /*includeInactive=*/true);
}

void MarketMenuMotionController::Awake() { ReadToggles(); }

void MarketMenuMotionController::Start() { Init(); }

void MarketMenuMotionController::Init() {
  // Start and an early SelectTargetMenu both come here; the flag keeps each handler from being
  // subscribed twice.
  if (initialized_) return;
  ReadToggles();
  panelMode_ = PanelMode::CloseMode;
  // With any count but ten, positions could not be matched to tabs. Nothing is wired, initialized_
  // stays false so that a later Init tries again, and a held jump stays held.
  if (static_cast<int>(toggleList_.size()) != kMarketMenuTypeCount) {
    engine::Debug::LogError("toggle and enum is not match" + std::to_string(kMarketMenuTypeCount) + "||" +
                            std::to_string(toggleList_.size()));
    return;
  }
  for (int i = 0; i < kMarketMenuTypeCount; ++i) RegisterToggleEvent(static_cast<MarketMenuType>(i));
  if (auto* back = backFeaturebtn.Get()) {
    back->onClick.Subscribe([this] {
      if (panelMode_ != PanelMode::CloseMode) SetMotion(PanelMode::CloseMode);
      if (MarketPanelManager* manager = MarketPanelManager::instance()) manager->OpenMarketFeaturePanel();
      MarketServices::PlaySFX(UISoundType::StandardButton);
    });
  }
  // Set before the held jump runs, so a SelectTargetMenu made from inside it runs directly instead
  // of being held again.
  initialized_ = true;
  // Moved to a local and the member emptied before the call, so the jump runs once and can't be
  // overwritten while it runs.
  if (auto callback = std::move(delayCallback_)) {
    delayCallback_ = nullptr;
    callback();
  }
}

void MarketMenuMotionController::RegisterToggleEvent(MarketMenuType type) {
  using Opener = void (MarketPanelManager::*)();
  // The type of this pointer matters for Gear: it picks the OpenMarketArmorPanel without
  // arguments, the one that knows the tutorial's reopening.
  Opener opener = nullptr;
  switch (type) {
    case MarketMenuType::HotSale: opener = &MarketPanelManager::OpenMarketFeaturePanel; break;
    case MarketMenuType::Bunble: opener = &MarketPanelManager::OpenMarketBundlePanel; break;
    case MarketMenuType::Coin: opener = &MarketPanelManager::OpenMarketCoinPanel; break;
    case MarketMenuType::PrimaryWeapon: opener = &MarketPanelManager::OpenMarketPrimaryWeaponPanel; break;
    case MarketMenuType::SecondaryWeapon: opener = &MarketPanelManager::OpenMarketSecondaryWeaponPanel; break;
    case MarketMenuType::MeleeWeapon: opener = &MarketPanelManager::OpenMaretMeleeWeaponPanel; break;
    case MarketMenuType::Gear: opener = &MarketPanelManager::OpenMarketArmorPanel; break;
    case MarketMenuType::Skin: opener = &MarketPanelManager::OpenMarketSkinPanel; break;
    case MarketMenuType::FullSkin: opener = &MarketPanelManager::OpenMarketCostumePanel; break;
    case MarketMenuType::EventShop: opener = &MarketPanelManager::OpenMarketEventShopPanel; break;
  }
  // No range check is made here; Init calls this only after finding exactly ten toggles.
  engine::Toggle* toggle = toggleList_[static_cast<std::size_t>(type)];
  // A toggle also reports going off, which must not open a page. The manager is looked up at the
  // time of the event, so none needs to exist when the menu is wired.
  toggle->onValueChanged.Subscribe([opener](bool on) {
    if (!on) return;
    MarketPanelManager* manager = MarketPanelManager::instance();
    if (!manager || !opener) return engine::Debug::LogError(" Toggle onClick event is null");
    (manager->*opener)();
  });
}

// The toggles are set without notice, so this lights a tab but opens no page; ShoppingPanel asks
// the manager for the page itself.
void MarketMenuMotionController::OnEnable() {
  if (MarketServices::ShopTutorialInProgress()) {
    if (auto* back = backFeaturebtn.Get()) back->interactable = false;
    SetActiveToggle(MarketMenuType::Gear, true, false);
    MarketServices::SetTutorialInteraction(SafezoneTutorialState::BuyMaskOnShop, false);
  } else {
    if (auto* back = backFeaturebtn.Get()) back->interactable = true;
    SetActiveToggle(MarketMenuType::HotSale, false, true);
  }
}

void MarketMenuMotionController::SetActiveToggle(MarketMenuType type, bool disableOther, bool forceOffAnother) {
  // ShoppingPanel can call this before Awake has read the toggles. For Gear with disableOther true
  // and forceOffAnother false, toggle 6 goes on and usable, while the other nine become unusable
  // but keep their on or off state.
  if (toggleList_.empty()) ReadToggles();
  if (forceOffAnother)
    for (engine::Toggle* toggle : toggleList_) toggle->SetIsOnWithoutNotify(false);
  for (std::size_t i = 0; i < toggleList_.size(); ++i) {
    engine::Toggle* toggle = toggleList_[i];
    if (static_cast<int>(i) == static_cast<int>(type)) {
      toggle->SetIsOnWithoutNotify(true);
      toggle->interactable = true;
    } else {
      toggle->interactable = !disableOther;
      if (forceOffAnother) toggle->SetIsOnWithoutNotify(false);
    }
  }
}

void MarketMenuMotionController::SetMotion(PanelMode mode) {
  if (mode == panelMode_) return;
  // Stored before the panel call, so a nested request for the same mode returns at once.
  panelMode_ = mode;
  if (mode == PanelMode::CloseMode) ClosePanel();
  else OpenPanel();
}

void MarketMenuMotionController::SelectDefaultMenu() { SelectTargetMenu(MarketMenuType::Bunble, nullptr); }

void MarketMenuMotionController::SelectTargetMenu(MarketMenuType type, const MarketItem* entry) {
  lastSelectedMenu_ = type;
  lastSelectItem_ = entry;
  // The step holds the raw entry pointer, which must stay valid until the step runs, at the latest
  // at the end of Init.
  auto step = [this, type, entry] {
    SetMotion(PanelMode::OpenMode);
    for (std::size_t i = 0; i < toggleList_.size(); ++i)
      toggleList_[i]->SetIsOnWithoutNotify(static_cast<int>(i) == static_cast<int>(type));
    // Raised even when the tab was on already, so that its page opens.
    if (engine::Toggle* target = ToggleOf(type)) target->onValueChanged.Invoke(true);
    // Must follow the raised event: GetCurrentPanelScrollRect reads the page which that event made
    // current.
    if (entry)
      if (MarketPanelManager* manager = MarketPanelManager::instance())
        if (::MarketScrollRectBase* page = manager->GetCurrentPanelScrollRect()) page->SetCurrentSelectedItem(entry);
  };
  if (initialized_) return step();
  // One jump is held at most, so of several early ones the last wins.
  delayCallback_ = std::move(step);
  Init();
}

engine::Toggle* MarketMenuMotionController::GetActiveToggle() const {
  for (engine::Toggle* toggle : toggleList_)
    if (toggle->isOn()) return toggle;
  return nullptr;
}

engine::Toggle* MarketMenuMotionController::ToggleOf(MarketMenuType type) const {
  // A negative value turns into a huge index and gives null, like one past the end.
  const auto index = static_cast<std::size_t>(type);
  return index < toggleList_.size() ? toggleList_[index] : nullptr;
}

// ---- the shopping panel ----------------------------------------------------------------------

void ShoppingPanel::OpenPanel() {
  // Read before the base call, which may switch the object on. Opening a market that is already
  // active keeps the page the player was on.
  const bool wasActive = gameObject()->activeSelf();
  SafeZoneUIPanel::OpenPanel();
  if (!wasActive) OpenMarketFeaturePanel();
}

void ShoppingPanel::OpenMarketFeaturePanel() {
  MarketPanelManager* manager = marketPanelManager.Get();
  if (!MarketServices::HubTutorialShowing()) {
    if (manager) manager->OpenMarketFeaturePanel();
    return;
  }
  // The menu is opened and narrowed to Gear before the page is asked for. Menu and manager are
  // each optional, so one works without the other.
  if (auto* menu = marketMenuMotionController.Get()) {
    menu->SetMotion(PanelMode::OpenMode);
    menu->SetActiveToggle(MarketMenuType::Gear, true, false);
  }
  if (manager) manager->OpenMarketArmorPanel();
}

void ShoppingPanel::DirectOpenMarketCoinPanel() {
  engine::Debug::Log("DirectOpenMarketCoinPanel");
  // Going through the menu lights the tab and opens its page by the same event as a click; the
  // null entry leaves the choice of row to the page.
  if (auto* menu = marketMenuMotionController.Get()) menu->SelectTargetMenu(MarketMenuType::Coin, nullptr);
}

void ShoppingPanel::DirectOpenBundlePanel() {
  if (auto* menu = marketMenuMotionController.Get()) menu->SelectTargetMenu(MarketMenuType::Bunble, nullptr);
}

void ShoppingPanel::OnDisable() {
  if (!MarketServices::ShopTutorialInProgress()) return;
  // A count of 0 or 1 sends the tutorial back to OpenShop; 2 is the first that moves it on.
  if (PlayerDataManager::GetAllowedHelmetItems().size() > 1)
    MarketServices::SetTutorialInteraction(SafezoneTutorialState::ShopClosed, false);
  else
    MarketServices::SetTutorialInteraction(SafezoneTutorialState::OpenShop, true);
}

KORVANE_DEFINE_TYPE(MarketPanelManager)
KORVANE_DEFINE_TYPE(MarketMenuMotionController)
KORVANE_DEFINE_TYPE(ShoppingPanel)

}  // namespace Korvane::UI

// The page kinds are declared in the global namespace, so their definitions stand outside
// Korvane::UI.
KORVANE_DEFINE_TYPE(MarketUIPanel)
KORVANE_DEFINE_TYPE(MarketFeaturePanel)
KORVANE_DEFINE_TYPE(MarketBundlePanel)
KORVANE_DEFINE_TYPE(MarketCoinPanel)
KORVANE_DEFINE_TYPE(MarketPrimaryWeaponPanel)
KORVANE_DEFINE_TYPE(MarketSecondaryWeaponPanel)
KORVANE_DEFINE_TYPE(MarketMeleeWeaponPanel)
KORVANE_DEFINE_TYPE(MarketArmorPanel)
KORVANE_DEFINE_TYPE(MarketSkinPanel)
KORVANE_DEFINE_TYPE(MarketCostumePanel)
KORVANE_DEFINE_TYPE(MarketEventShopPanel)
