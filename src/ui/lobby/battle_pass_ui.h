#pragma once
// The hub's battle-pass screen.
//
// BattlePassUI: the season's header (level, points against the next level's, the fill), one
// row per level with a cell per track (the free track and the charged epic pass), the claim
// buttons and the epic-pass offers. The rewards are the content's; the level, the owned passes
// and the claimed levels are the master's, cached by PlayerBattlePassManager and redrawn from
// its pushes. While shown the screen holds one subscription to each of its update events.
//
// The claim rule: a cell's button is interactable once the player's level reached the cell's
// and the level is not claimed; on a charged track it reacts only once the pass is owned, so a
// pass bought later opens its cells without rebuilding the rows. A claim (5705) makes its
// button non-interactable; a failure gives it back and shows the floating error text; success
// leaves the rest to the master's push.
//
// The preview of a reward item is the screen's preview area showing the item's picture and
// name; pressing the catcher or the list closes it. A cell whose pass the content lacks, or
// whose item id the content does not know, hides its content (the unknown item logged once).
// Main thread only.

#include <cstdint>
#include <optional>
#include <string>
#include <typeindex>
#include <vector>

#include "content/items/progression.h"
#include "ui/market/market_database.h"
#include "engine/core/event.h"
#include "engine/core/game_object.h"
#include "engine/core/ref.h"
#include "engine/ui/ui.h"
#include "ui/menus/safe_zone_ui_panel.h"

namespace Korvane::UI {

class BattlePassUI;

class BattlePassItemUIComponent : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(BattlePassItemUIComponent, engine::Behaviour, "Korvane.UI.BattlePassItemUIComponent")
 public:
  engine::Ref<engine::GameObject> normalRewardParent, contentParent;
  engine::Ref<engine::Button> normalRewardButton, bannerButton, getRewardButton;
  engine::Ref<engine::Image> normalRewardIcon, bannerIcon;
  engine::Ref<engine::Text> normalRewardCount;
  BattlePassType type = BattlePassType::Free;
  std::string rewardIdentifier;

  int level() const { return level_; }
  void Setup(int level);
  void RefreshEpicPassButton(bool hasNormalReward);
  bool SetNormalReward(const BattleLevelRewardCotent& content);
  void SetBannerReward(const BattleLevelRewardCotent& content);
  // The item meant for the player's character, none when nothing matches.
  static const ItemSystem::Item* GetRewardItem(const BattleLevelRewardCotent& content);
  void ToggleContent(bool isActive);

  static void DeclareFields(engine::Fields<BattlePassItemUIComponent>& f) {
    f.Field("normalRewardParent", &BattlePassItemUIComponent::normalRewardParent)
        .Field("normalRewardButton", &BattlePassItemUIComponent::normalRewardButton)
        .Field("contentParent", &BattlePassItemUIComponent::contentParent)
        .Field("normalRewardIcon", &BattlePassItemUIComponent::normalRewardIcon)
        .Field("bannerIcon", &BattlePassItemUIComponent::bannerIcon)
        .Field("normalRewardCount", &BattlePassItemUIComponent::normalRewardCount)
        .Field("bannerButton", &BattlePassItemUIComponent::bannerButton)
        .Field("getRewardButton", &BattlePassItemUIComponent::getRewardButton)
        .Field("type", &BattlePassItemUIComponent::type)
        .Field("rewardIdentifier", &BattlePassItemUIComponent::rewardIdentifier);
  }

 protected:
  void OnDestroy() override;

 private:
  const BattlePass* Pass() const;
  void OnClaim();
  void OnShowNormal();
  void OnShowBanner();
  void Wire();

  int level_ = 0;
  bool wired_ = false;
  bool claimable_ = false;
  const ItemSystem::Item* normalItem_ = nullptr;
  const ItemSystem::Item* bannerItem_ = nullptr;
  std::vector<std::pair<engine::Ref<engine::Button>, engine::EventToken>> bound_;
};

// One row: its level label and a cell per track.
class BattlePassItemViewsHolder : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(BattlePassItemViewsHolder, engine::Behaviour, "Korvane.UI.BattlePassItemViewsHolder")
 public:
  engine::Ref<engine::Text> levelText;
  void Setup(int level);
  void RefreshEpicPassStatus();
  std::vector<BattlePassItemUIComponent*> cells() const;
  static void DeclareFields(engine::Fields<BattlePassItemViewsHolder>& f) {
    f.Field("levelText", &BattlePassItemViewsHolder::levelText);
  }
};

// The level list: a row per level of the season's first pass, made from the row template.
class BattlePassUIController : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(BattlePassUIController, engine::Behaviour, "Korvane.UI.BattlePassUIController")
 public:
  engine::Ref<engine::RectTransform> content;
  engine::Ref<BattlePassItemViewsHolder> itemPrefab;
  engine::Ref<engine::Button> listArea;
  engine::Ref<engine::Scrollbar> scrollbar;

  int battlePassCount() const { return static_cast<int>(rows_.size()); }
  const std::vector<engine::Ref<BattlePassItemViewsHolder>>& rows() const { return rows_; }
  void Init();
  void FocusToCurrentLevel();
  void RefreshEpicPassStatus();

  static void DeclareFields(engine::Fields<BattlePassUIController>& f) {
    f.Field("content", &BattlePassUIController::content)
        .Field("itemPrefab", &BattlePassUIController::itemPrefab)
        .Field("listArea", &BattlePassUIController::listArea)
        .Field("scrollbar", &BattlePassUIController::scrollbar);
  }

 protected:
  void Start() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  std::vector<engine::Ref<BattlePassItemViewsHolder>> rows_;
  engine::EventToken purchasedToken_{}, listToken_{};
  bool started_ = false;
};

// A charged pass on sale: its market entry is the catalogue's good that unlocks the pass.
struct EpicPassComponent {
  engine::Ref<engine::Button> buyButton;
  engine::Ref<engine::Text> titleText, costText, requiredText;
  engine::Ref<engine::GameObject> unavailableObj, cardIcon;
  std::string rewardIdentifier;
  static void DeclareFields(engine::Fields<EpicPassComponent>& f) {
    f.Field("buyButton", &EpicPassComponent::buyButton)
        .Field("titleText", &EpicPassComponent::titleText)
        .Field("costText", &EpicPassComponent::costText)
        .Field("requiredText", &EpicPassComponent::requiredText)
        .Field("unavailableObj", &EpicPassComponent::unavailableObj)
        .Field("cardIcon", &EpicPassComponent::cardIcon)
        .Field("rewardIdentifier", &EpicPassComponent::rewardIdentifier);
  }
};

class BattlePassUI : public SafeZoneUIPanel {
  KORVANE_DECLARE_TYPE(BattlePassUI, SafeZoneUIPanel, "Korvane.UI.BattlePassUI")
 public:
  engine::Ref<engine::Text> seasonTitle, daysRemaining;
  engine::Ref<engine::Button> backButton;
  engine::Ref<engine::Text> battlePassLevel, battlePassPoints;
  // The fill towards the next level.
  engine::Ref<engine::Slider> battlePassProgress;
  engine::Ref<engine::GameObject> disablePreviewerArea;
  engine::Ref<engine::Image> previewIcon;
  engine::Ref<engine::Text> previewName;
  // The floating line a failed claim writes its reason into.
  engine::Ref<engine::Text> claimErrorText;
  std::vector<EpicPassComponent> epicPassComponents;

  // The battlePassPanel of the hub's panel manager.
  static BattlePassUI* instance();
  const ItemSystem::Item* previewedItem() const { return previewedItem_; }
  int levelingSubscriptions() const;

  void GetReward(engine::Button* sender, const std::string& battlePassIdentifier, int level);
  void ShowReward(engine::Button* buttonSender, const ItemSystem::Item* item);
  void UpdateUI();
  void CheckBattlePassStatus();
  // Each offer's title, price and "required" line from its market entry.
  void UpdateEpicPassText();
  // The catalogue's good that unlocks the pass, none without a catalogue or such a good.
  static const MarketItem* GetEpicPassMarketItem(const EpicPassComponent& offer);
  // Opened from another panel, Back returns to it when that is the mode screen.
  void Show(std::type_index sender);
  void Back();

  static void DeclareFields(engine::Fields<BattlePassUI>& f);

 protected:
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  void Subscribe();
  void Unsubscribe();
  void Buy(const EpicPassComponent& offer);

  const ItemSystem::Item* previewedItem_ = nullptr;
  std::optional<std::type_index> lastOpenedUI_;
  engine::EventToken purchasedToken_{}, rewardedToken_{}, levelingToken_{};
  bool subscribed_ = false;
  std::vector<std::pair<engine::Ref<engine::Button>, engine::EventToken>> bound_;
};

// The news that advertises the pass once the day's login reward closes (not while a hub
// tutorial is to be done). Its screen is the content's template (BattleSettings.battlePassNews:
// "BattlePassNews" of the "ui" bundle), made under the panel's content the first time the
// panel opens; a template whose bundle is not loaded leaves the content empty, with a line in
// the log. The panel's own object stays on, so that it follows the calendar from the hub's
// start; opening and closing show and hide its content.
struct BattlePassNewsItem {
  std::vector<std::string> backgroundImages;
  static void DeclareFields(engine::Fields<BattlePassNewsItem>& f) {
    f.Field("backgroundImages", &BattlePassNewsItem::backgroundImages);
  }
};

class BattlePassNewsComponent : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(BattlePassNewsComponent, engine::Behaviour, "Korvane.UI.BattlePassNewsComponent")
 public:
  engine::Ref<engine::Image> background;
  engine::Ref<engine::Text> titleText;
  engine::Ref<engine::Button> buyButton, backButton;
  void Setup(const BattlePassNewsItem& item);
  void SetBackground();
  static void DeclareFields(engine::Fields<BattlePassNewsComponent>& f) {
    f.Field("background", &BattlePassNewsComponent::background)
        .Field("titleText", &BattlePassNewsComponent::titleText)
        .Field("buyButton", &BattlePassNewsComponent::buyButton)
        .Field("backButton", &BattlePassNewsComponent::backButton);
  }

 protected:
  void OnEnable() override { SetBackground(); }
  void OnDestroy() override;

 private:
  std::optional<BattlePassNewsItem> item_;
  std::vector<std::pair<engine::Ref<engine::Button>, engine::EventToken>> bound_;
};

class BattlePassNewsUI : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(BattlePassNewsUI, engine::Behaviour, "Korvane.UI.BattlePassNewsUI")
 public:
  std::vector<BattlePassNewsItem> items;
  static void DeclareFields(engine::Fields<BattlePassNewsUI>& f) { f.Field("items", &BattlePassNewsUI::items); }

 protected:
  void Awake() override;
};

class BattlePassNewsPanel : public SafeZoneUIPanel {
  KORVANE_DECLARE_TYPE(BattlePassNewsPanel, SafeZoneUIPanel, "Korvane.UI.BattlePassNewsPanel")
 public:
  engine::Ref<BattlePassNewsUI> newsUI;
  engine::Ref<engine::GameObject> content;
  bool isOpen() const { return content.Get() && content.Get()->activeSelf(); }
  // Follows the login calendar's closing, unless a hub tutorial is to be done.
  void ShowUI();
  void OpenPanel() override;
  void ClosePanel() override;
  static void DeclareFields(engine::Fields<BattlePassNewsPanel>& f) {
    f.Field("newsUI", &BattlePassNewsPanel::newsUI).Field("content", &BattlePassNewsPanel::content);
  }

 protected:
  void Start() override;
  void OnDestroy() override;

 private:
  void MakeNews();
  engine::Ref<engine::Behaviour> followed_;
  engine::EventToken closeToken_{};
};

}  // namespace Korvane::UI
