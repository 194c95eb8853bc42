#pragma once
// The market's goods pages and its front page.
//
// Each goods page is a MarketScrollRectBase that picks its catalogue entries when shown and
// forgets them when hidden: the armour page lists helmets (and, unless the hub tutorial
// shows, vests and bags), the gun pages one weapon slot, the melee page melee weapons, the
// skin and costume pages their kinds, the event page the event goods. An entry whose main
// item is in a page's filter never appears. Selecting a row fills the page's ability table
// (valued at the first level) and asks the preview seam (MarketServices::showPreview) to
// dress the page's render-texture slot; the page's loading object shows until the seam says
// the preview is ready (no seam: nothing to wait for).
//
// MarketFeatureUI, the front page: at most four promoted entries in a new order each time it
// shows, never event goods nor the bundle named by targetBundleNameKey (which has a button of
// its own); a card jumps to the tab of its entry. Main thread only.

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/core/ref.h"
#include "engine/ui/ui.h"
#include "ui/market/market_panels.h"
#include "ui/market/market_scroll_rect_base.h"
#include "ui/market/market_services.h"
#include "ui/toolkit/scroll_list_bases.h"

namespace Korvane::UI {

// A goods page with a preview slot: the shared part of the pages below.
class MarketPreviewPage : public ::MarketScrollRectBase {
  KORVANE_DECLARE_TYPE(MarketPreviewPage, ::MarketScrollRectBase, "Korvane.UI.MarketPreviewPage")

 public:
  engine::Ref<engine::RawImage> previewImage;  // the render-texture slot
  engine::Ref<engine::GameObject> characterPreviewLoading;
  std::vector<int32_t> filterItems;  // item identifiers

  static void DeclareFields(engine::Fields<MarketPreviewPage>& f) {
    f.Field("previewImage", &MarketPreviewPage::previewImage)
        .Field("characterPreviewLoading", &MarketPreviewPage::characterPreviewLoading)
        .Field("filterItems", &MarketPreviewPage::filterItems);
  }

 protected:
  // The available entries of `category` whose main item is not filtered.
  std::vector<const MarketItem*> Listed(MarketItemCategory category) const;
  void ShowPreview(MarketPreviewKind kind, const std::vector<const ItemSystem::Item*>& items);
  void OnDisable() override;
};

class MarketArmorUI : public MarketPreviewPage {
  KORVANE_DECLARE_TYPE(MarketArmorUI, MarketPreviewPage, "Korvane.UI.MarketArmorUI")

 public:
  enum class ArmorType : int32_t { Helmet = 0, Vest = 1, Bag = 2 };

  std::string helmetTypeSpr, vestTypeSpr, bagTypeSpr;
  std::map<const MarketItem*, ArmorType> armorTypedictionary;

  static MarketArmorUI* instance();

  void GenArmorItem();
  void RegisterListItem(ArmorType type, const std::vector<const MarketItem*>& entries);
  std::string GetItemTypeSpr(const MarketItem* entry) const;
  // During the shop tutorial the focus mask points at the first row's buy button.
  void CheckBuyTutorial();
  // The first row's object once the list is set up, else none.
  engine::GameObject* GetTutorialBuyButton() const;

  void SetupMarketItemComponent(MarketItemComponent& component, const MarketItemElementInfo& info,
                                std::function<void()> onImageLoaded) override;
  void SetPreview(const MarketItem* entry) override;
  void SetDetailNotice(const ItemSystem::Item* item) override;

  static void DeclareFields(engine::Fields<MarketArmorUI>& f) {
    f.Field("helmetTypeSpr", &MarketArmorUI::helmetTypeSpr)
        .Field("vestTypeSpr", &MarketArmorUI::vestTypeSpr)
        .Field("bagTypeSpr", &MarketArmorUI::bagTypeSpr);
  }

 protected:
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
};

class MarketWeaponUI : public MarketPreviewPage {
  KORVANE_DECLARE_TYPE(MarketWeaponUI, MarketPreviewPage, "MarketWeaponUI")

 public:
  WeaponType weaponType = WeaponType::PrimaryWeapon;
  bool isMeleeWeapon = false;

  void GenWeaponItem();
  void SetPreview(const MarketItem* entry) override;
  void SetDetailNotice(const ItemSystem::Item* item) override;

  static void DeclareFields(engine::Fields<MarketWeaponUI>& f) {
    f.Field("weaponType", &MarketWeaponUI::weaponType).Field("isMeleeWeapon", &MarketWeaponUI::isMeleeWeapon);
  }

 protected:
  void OnEnable() override;
};

// The skin page (skins); the costume page below lists full skins.
class MarketSkinUI : public MarketPreviewPage {
  KORVANE_DECLARE_TYPE(MarketSkinUI, MarketPreviewPage, "MarketSkinUI")

 public:
  bool fullSkins = false;  // the costume page

  void SetPreview(const MarketItem* entry) override;

  static void DeclareFields(engine::Fields<MarketSkinUI>& f) { f.Field("fullSkins", &MarketSkinUI::fullSkins); }

 protected:
  void OnEnable() override;
};

class MarketCostumeUI : public MarketSkinUI {
  KORVANE_DECLARE_TYPE(MarketCostumeUI, MarketSkinUI, "MarketCostumeUI")

 public:
  MarketCostumeUI() { fullSkins = true; }
};

class MarketEventShopUI : public MarketPreviewPage {
  KORVANE_DECLARE_TYPE(MarketEventShopUI, MarketPreviewPage, "MarketEventShopUI")

 public:
  void GenEventItem();
  void RefreshOwnedItemView() override;
  void SetPreview(const MarketItem* entry) override;

 protected:
  void OnEnable() override;
};

class MarketFeatureComponent : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(MarketFeatureComponent, engine::Behaviour, "MarketFeatureComponent")

 public:
  engine::Ref<engine::Image> featureTypeImage, featureImage;
  engine::Ref<engine::Text> featureText;
  engine::Ref<engine::Button> button;

  const MarketItem* marketItem() const { return marketItem_; }
  void Setup(const MarketItem* entry, std::function<void(const MarketItem*)> callback);

  static void DeclareFields(engine::Fields<MarketFeatureComponent>& f) {
    f.Field("featureTypeImage", &MarketFeatureComponent::featureTypeImage)
        .Field("featureImage", &MarketFeatureComponent::featureImage)
        .Field("featureText", &MarketFeatureComponent::featureText)
        .Field("button", &MarketFeatureComponent::button);
  }

 private:
  const MarketItem* marketItem_ = nullptr;
};

class MarketFeatureUI : public ScrollRectBase {
  KORVANE_DECLARE_TYPE(MarketFeatureUI, ScrollRectBase, "MarketFeatureUI")

 public:
  static constexpr std::size_t kShownCards = 4;

  engine::Ref<MarketMenuMotionController> marketMenuMotionController;
  engine::Ref<engine::Button> moretBtn, bundleItem;
  engine::Ref<engine::Text> bundleItemPriceText;
  std::string targetBundleNameKey = "Epic Pass";
  std::vector<const MarketItem*> featureList;

  void GenFeatureData();
  void DisplayFeatureItem(std::vector<const MarketItem*> list);
  void FeatureCallback(const MarketItem* entry);
  void SetupCallback(engine::GameObject* itemObj, int32_t index) override;

  static void DeclareFields(engine::Fields<MarketFeatureUI>& f) {
    f.Field("marketMenuMotionController", &MarketFeatureUI::marketMenuMotionController)
        .Field("moretBtn", &MarketFeatureUI::moretBtn)
        .Field("bundleItem", &MarketFeatureUI::bundleItem)
        .Field("bundleItemPriceText", &MarketFeatureUI::bundleItemPriceText)
        .Field("targetBundleNameKey", &MarketFeatureUI::targetBundleNameKey);
  }

 protected:
  void Start() override;
  void OnEnable() override;
};

}  // namespace Korvane::UI
