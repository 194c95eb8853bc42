#pragma once
// The hub's login calendar.
//
// ObtainDailyRewardsHandler claims the day's reward once per run of the client when the hub
// starts (7000): the master grants it and answers today's index in the 28-day cycle; the page
// (DailyRewardsUI) then shows the seven day cards of that index's week, the days before it as
// received, and the player confirms. A refused claim (already taken today, or no calendar)
// shows nothing and leaves the next hub start to try again. The index is kept in the phone's
// preference "LastDailyRewardIndex_<user>", from which the hub menu reopens the page later,
// then without the confirm button. A calendar shorter than the cycle shows the days it has and
// hides the other cards.
//
// The hub tutorial, the level-up popup and the battle-pass news follow the page through
// OnDailyRewardShow (world-wide) and OnDailyRewardClose (the page's). Main thread only.

#include <cstdint>
#include <string>
#include <vector>

#include "content/items/lootbox.h"
#include "engine/core/event.h"
#include "engine/core/game_object.h"
#include "engine/core/ref.h"
#include "engine/ui/ui.h"
#include "foundation/singleton.h"
#include "ui/menus/safe_zone_ui_panel.h"

namespace Korvane::UI {

enum class DailyRewardState : int32_t { Received = 0, CurrentReward = 1, FutureReward = 2 };

class DailyRewardComponent : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(DailyRewardComponent, engine::Behaviour, "Korvane.UI.DailyRewardComponent")
 public:
  engine::Ref<engine::Text> dayTitleText;
  engine::Ref<engine::Image> itemIconImage, receivedBackground, checkMark;
  engine::Ref<engine::Text> rewardNameText;
  engine::Ref<engine::GameObject> selectedRewardVFX;

  void SetDailyReward(int dayNumber, const std::string& itemIcon, const std::string& rewardName,
                      engine::Color rewardColor, DailyRewardState state);

  static void DeclareFields(engine::Fields<DailyRewardComponent>& f) {
    f.Field("dayTitleText", &DailyRewardComponent::dayTitleText)
        .Field("itemIconImage", &DailyRewardComponent::itemIconImage)
        .Field("receivedBackground", &DailyRewardComponent::receivedBackground)
        .Field("checkMark", &DailyRewardComponent::checkMark)
        .Field("rewardNameText", &DailyRewardComponent::rewardNameText)
        .Field("selectedRewardVFX", &DailyRewardComponent::selectedRewardVFX);
  }
};

class DailyRewardsUI : public Korvane::Singleton<DailyRewardsUI> {
  KORVANE_DECLARE_TYPE(DailyRewardsUI, engine::Behaviour, "Korvane.UI.DailyRewardsUI")
 public:
  // The days of the cycle; the pages hold seven each.
  static constexpr int kCycleDays = 28;
  static constexpr int kDaysPerPage = 7;

  std::vector<engine::Ref<DailyRewardComponent>> DailyRewardItemList;
  engine::Ref<engine::GameObject> dailyRewardPanel;
  engine::Ref<engine::Image> todayRewardIcon;
  engine::Ref<engine::Text> todayRewardText;
  engine::Ref<engine::Button> comfirmBtn, nextButton, prevButton, closeButton;
  // The hub's button that reopens the page.
  engine::Ref<engine::Button> menuButton;
  engine::Color standardRewardColor = engine::Color::white, goldRewardColor = engine::Color::white;

  static engine::Event<>& OnDailyRewardShow();
  engine::Event<> OnDailyRewardClose;

  int currentDay() const { return currentDay_; }
  int currentPage() const { return currentPage_; }
  int maxPage() const { return maxPage_; }
  bool canConfirm() const { return canConfirm_; }
  static std::string PreferenceKey();

  void Setup(std::uint32_t rewardIndex);
  void ShowDailyReward();
  void Init(std::uint32_t rewardIndex);
  void UpdateDailyRewardUI();
  void UpdateDirectionButton();
  void ChangePage(int direction);
  std::string GetIconSprite(DailyRewardFor dailyRewardFor, engine::Color& colour) const;
  void Confirm();
  void Close();
  void CreateNotification();

  static void DeclareFields(engine::Fields<DailyRewardsUI>& f) {
    f.Field("DailyRewardItemList", &DailyRewardsUI::DailyRewardItemList)
        .Field("dailyRewardPanel", &DailyRewardsUI::dailyRewardPanel)
        .Field("todayRewardIcon", &DailyRewardsUI::todayRewardIcon)
        .Field("todayRewardText", &DailyRewardsUI::todayRewardText)
        .Field("comfirmBtn", &DailyRewardsUI::comfirmBtn)
        .Field("nextButton", &DailyRewardsUI::nextButton)
        .Field("prevButton", &DailyRewardsUI::prevButton)
        .Field("closeButton", &DailyRewardsUI::closeButton)
        .Field("menuButton", &DailyRewardsUI::menuButton)
        .Field("standardRewardColor", &DailyRewardsUI::standardRewardColor)
        .Field("goldRewardColor", &DailyRewardsUI::goldRewardColor);
  }

 protected:
  void Awake() override;
  void Start() override;
  void OnDestroy() override;

 private:
  int currentDay_ = 0;
  int currentPage_ = 0;
  int maxPage_ = kCycleDays / kDaysPerPage;
  bool canConfirm_ = false;
  bool init_ = false;
  std::vector<std::pair<engine::Ref<engine::Button>, engine::EventToken>> bound_;
};

// The hub panel below the page; opening it shows the page again.
class DailyRewardsPanel : public SafeZoneUIPanel {
  KORVANE_DECLARE_TYPE(DailyRewardsPanel, SafeZoneUIPanel, "Korvane.UI.DailyRewardsPanel")
 public:
  void OpenPanel() override;
};

class ObtainDailyRewardsHandler : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(ObtainDailyRewardsHandler, engine::Behaviour, "Korvane.UI.ObtainDailyRewardsHandler")
 public:
  engine::Ref<DailyRewardsUI> dailyRewardsUI;
  static void DeclareFields(engine::Fields<ObtainDailyRewardsHandler>& f) {
    f.Field("dailyRewardsUI", &ObtainDailyRewardsHandler::dailyRewardsUI);
  }

 protected:
  void Start() override;
};

}  // namespace Korvane::UI
