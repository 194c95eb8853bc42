#pragma once
// The market panel: ShoppingPanel holds a page area run by MarketPanelManager (one page open
// at a time, its title shown) and the tab menu MarketMenuMotionController (ten tabs, one per
// MarketMenuType in order, each opening its page; other screens jump to a tab with a chosen
// entry through SelectTargetMenu). The pages are records on the page objects (MarketUIPanel
// kinds); a record the manager's template does not name is found among the loaded scenes by
// its kind, so pages made by their own templates take part too.
//
// During the shop tutorial the market narrows to the Gear tab: the other tabs and the back
// button are not usable, and the armour page shows. Closing the shop in the tutorial moves it
// on (ShopClosed) once the player has two helmets, else back to OpenShop. Main thread only.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/ref.h"
#include "engine/routines/routine.h"
#include "engine/ui/ui.h"
#include "foundation/singleton.h"
#include "ui/market/market_database.h"
#include "ui/menus/safe_zone_ui_panel.h"

class MarketScrollRectBase;

namespace Korvane::UI {

enum class MarketMenuType : int32_t {
  HotSale = 0,
  Bunble = 1,
  Coin = 2,
  PrimaryWeapon = 3,
  SecondaryWeapon = 4,
  MeleeWeapon = 5,
  Gear = 6,
  Skin = 7,
  FullSkin = 8,
  EventShop = 9,
};
inline constexpr int kMarketMenuTypeCount = 10;

}  // namespace Korvane::UI

class MarketUIPanel : public Korvane::UI::SafeZoneUIPanel {
  KORVANE_DECLARE_TYPE(MarketUIPanel, Korvane::UI::SafeZoneUIPanel, "MarketUIPanel")

 public:
  std::string panelName;  // the title's term

  void OpenPanel() override;
  void ClosePanel() override;

  static void DeclareFields(engine::Fields<MarketUIPanel>& f) { f.Field("panelName", &MarketUIPanel::panelName); }
};

class MarketBundlePanel : public MarketUIPanel {
  KORVANE_DECLARE_TYPE(MarketBundlePanel, MarketUIPanel, "MarketBundlePanel")
};
class MarketCoinPanel : public MarketUIPanel {
  KORVANE_DECLARE_TYPE(MarketCoinPanel, MarketUIPanel, "MarketCoinPanel")
};
class MarketPrimaryWeaponPanel : public MarketUIPanel {
  KORVANE_DECLARE_TYPE(MarketPrimaryWeaponPanel, MarketUIPanel, "MarketPrimaryWeaponPanel")
};
class MarketSecondaryWeaponPanel : public MarketUIPanel {
  KORVANE_DECLARE_TYPE(MarketSecondaryWeaponPanel, MarketUIPanel, "MarketSecondaryWeaponPanel")
};
class MarketMeleeWeaponPanel : public MarketUIPanel {
  KORVANE_DECLARE_TYPE(MarketMeleeWeaponPanel, MarketUIPanel, "MarketMeleeWeaponPanel")
};
class MarketArmorPanel : public MarketUIPanel {
  KORVANE_DECLARE_TYPE(MarketArmorPanel, MarketUIPanel, "MarketArmorPanel")
};
class MarketSkinPanel : public MarketUIPanel {
  KORVANE_DECLARE_TYPE(MarketSkinPanel, MarketUIPanel, "MarketSkinPanel")
};
class MarketCostumePanel : public MarketUIPanel {
  KORVANE_DECLARE_TYPE(MarketCostumePanel, MarketUIPanel, "MarketCostumePanel")
};
class MarketEventShopPanel : public MarketUIPanel {
  KORVANE_DECLARE_TYPE(MarketEventShopPanel, MarketUIPanel, "MarketEventShopPanel")
};

// The front page opens to the right of where it rests.
class MarketFeaturePanel : public MarketUIPanel {
  KORVANE_DECLARE_TYPE(MarketFeaturePanel, MarketUIPanel, "MarketFeaturePanel")

 public:
  float openMainMenuPosX() override;
};

namespace Korvane::UI {

#define KORVANE_MARKET_PAGE_FIELDS(X)                                                                        \
  X(marketFeaturePanel, MarketFeaturePanel) X(marketBundlePanel, MarketBundlePanel)                            \
  X(marketPrimaryWeaponPanel, MarketPrimaryWeaponPanel) X(marketSecondaryWeaponPanel, MarketSecondaryWeaponPanel) \
  X(marketMeleeWeaponPanel, MarketMeleeWeaponPanel) X(marketArmorPanel, MarketArmorPanel)                      \
  X(marketCoinPanel, MarketCoinPanel) X(marketSkinPanel, MarketSkinPanel)                                      \
  X(marketCostumePanel, MarketCostumePanel) X(marketEventShopPanel, MarketEventShopPanel)

class MarketPanelManager : public Korvane::Singleton<MarketPanelManager> {
  KORVANE_DECLARE_TYPE(MarketPanelManager, engine::Behaviour, "Korvane.UI.MarketPanelManager")

 public:
  engine::Ref<engine::Text> panelNameText;
  engine::Ref<engine::GameObject> previewText;
#define KORVANE_MARKET_PAGE_FIELD(name, Type) engine::Ref<::Type> name;
  KORVANE_MARKET_PAGE_FIELDS(KORVANE_MARKET_PAGE_FIELD)
#undef KORVANE_MARKET_PAGE_FIELD

  MarketUIPanel* currentPanel() const { return currentPanel_.Get(); }
  ::MarketScrollRectBase* GetCurrentPanelScrollRect() const;
  void CloseOthersAndOpenPanel(MarketUIPanel* page, bool showPreviewText);
  void ClosePanel(MarketUIPanel* page);

  void OpenMarketFeaturePanel();
  void OpenMarketBundlePanel();
  void OpenMarketCoinPanel();
  void OpenMarketPrimaryWeaponPanel();
  void OpenMarketSecondaryWeaponPanel();
  void OpenMaretMeleeWeaponPanel();
  void OpenMarketArmorPanel();
  // The form taking an item ignores it and skips the tutorial's reopening.
  void OpenMarketArmorPanel(const ItemSystem::Item*);
  void OpenMarketSkinPanel();
  void OpenMarketCostumePanel();
  void OpenMarketEventShopPanel();

  static void DeclareFields(engine::Fields<MarketPanelManager>& f) {
    f.Field("panelNameText", &MarketPanelManager::panelNameText).Field("previewText", &MarketPanelManager::previewText);
#define KORVANE_MARKET_PAGE_DECLARE(name, Type) f.Field(#name, &MarketPanelManager::name);
    KORVANE_MARKET_PAGE_FIELDS(KORVANE_MARKET_PAGE_DECLARE)
#undef KORVANE_MARKET_PAGE_DECLARE
  }

 protected:
  void OnDisable() override;

 private:
  // Fills the records the template left empty from the loaded scenes.
  void FindPages();
  engine::Routine ReopenMarketArmorPanel();

  engine::Ref<MarketUIPanel> currentPanel_;
};

class MarketMenuMotionController : public SafeZoneUIPanel {
  KORVANE_DECLARE_TYPE(MarketMenuMotionController, SafeZoneUIPanel, "Korvane.UI.MarketMenuMotionController")

 public:
  engine::Ref<engine::ToggleGroup> toggleGroup;
  engine::Ref<engine::Button> backFeaturebtn;

  const std::vector<engine::Toggle*>& toggleList() const { return toggleList_; }
  PanelMode panelMode() const { return panelMode_; }
  bool initialized() const { return initialized_; }
  MarketMenuType lastSelectedMenu() const { return lastSelectedMenu_; }

  void Init();
  void SetActiveToggle(MarketMenuType type, bool disableOther, bool forceOffAnother);
  void SetMotion(PanelMode mode);
  void SelectDefaultMenu();
  void SelectTargetMenu(MarketMenuType type, const MarketItem* entry);
  engine::Toggle* GetActiveToggle() const;
  engine::Toggle* ToggleOf(MarketMenuType type) const;

  static void DeclareFields(engine::Fields<MarketMenuMotionController>& f) {
    f.Field("toggleGroup", &MarketMenuMotionController::toggleGroup)
        .Field("backFeaturebtn", &MarketMenuMotionController::backFeaturebtn);
  }

 protected:
  void Awake() override;
  void Start() override;
  void OnEnable() override;

 private:
  void ReadToggles();
  void RegisterToggleEvent(MarketMenuType type);

  std::vector<engine::Toggle*> toggleList_;
  PanelMode panelMode_ = PanelMode::CloseMode;
  bool initialized_ = false;
  std::function<void()> delayCallback_;
  MarketMenuType lastSelectedMenu_ = MarketMenuType::HotSale;
  const MarketItem* lastSelectItem_ = nullptr;
};

class ShoppingPanel : public SafeZoneUIPanel {
  KORVANE_DECLARE_TYPE(ShoppingPanel, SafeZoneUIPanel, "Korvane.UI.ShoppingPanel")

 public:
  engine::Ref<MarketMenuMotionController> marketMenuMotionController;
  engine::Ref<MarketPanelManager> marketPanelManager;

  // Opening the market shows its front page (the armour page in the hub tutorial).
  void OpenPanel() override;
  void OpenMarketFeaturePanel();
  void DirectOpenMarketCoinPanel();
  void DirectOpenBundlePanel();

  static void DeclareFields(engine::Fields<ShoppingPanel>& f) {
    f.Field("marketMenuMotionController", &ShoppingPanel::marketMenuMotionController)
        .Field("marketPanelManager", &ShoppingPanel::marketPanelManager);
  }

 protected:
  void OnDisable() override;
};

}  // namespace Korvane::UI
