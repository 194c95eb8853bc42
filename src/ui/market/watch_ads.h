#pragma once
// The hub's watch-ads popup: one WatchAdsButton per reward kind, with the master's count of
// rewards left today over the daily maximum. A button is usable while rewards are left, no
// cool-down runs (the master would refuse a claim during one; the label then shows the wait
// too) and, for stamina, while stamina is below full. It asks the master when shown, after a
// finished watch and, for stamina, at each change of the rest record. A watch goes through
// the reward panel (AdRewardUI::WatchAds).
//
// WatchAdsDialog offers one reward kind: opened for stamina or arena tickets it asks the master
// for that kind's record and shows its watch button only while rewards are left and no cool-down
// runs (for stamina, below full stamina too); opened for the lootbox it never shows it. Only its
// confirmation starts a video: closing it through its hide button does not.
// Main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/core/behaviour.h"
#include "engine/core/ref.h"
#include "engine/ui/ui.h"
#include "ui/toolkit/dialogs.h"
#include "ui/market/ad_rewards.h"
#include "ui/menus/safe_zone_ui_panel.h"

namespace Korvane::UI {

class WatchAdsButton : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(WatchAdsButton, engine::Behaviour, "Korvane.UI.WatchAdsButton")

 public:
  AdRewardType rewardType = AdRewardType::LootBox;
  engine::Ref<engine::Button> adsButton;
  engine::Ref<engine::GameObject> notAvailableObject;
  engine::Ref<engine::Text> remainingText;
  engine::Ref<engine::Text> rewardCountText;
  std::uint32_t maxReward = 0;

  void Refresh();
  // Applies a record answer: rewards left today and the cool-down in seconds.
  void SetRecord(bool isSuccess, std::int32_t remaining, float cooldown);

  static void DeclareFields(engine::Fields<WatchAdsButton>& f) {
    f.Field("rewardType", &WatchAdsButton::rewardType)
        .Field("adsButton", &WatchAdsButton::adsButton)
        .Field("notAvailableObject", &WatchAdsButton::notAvailableObject)
        .Field("remainingText", &WatchAdsButton::remainingText)
        .Field("rewardCountText", &WatchAdsButton::rewardCountText);
  }

 protected:
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  void Unusable(const std::string& count);
  void RefreshStamina() { Refresh(); }
  engine::EventToken clickToken_{};
  bool staminaSubscribed_ = false;
  // Answers that come after the button went are dropped.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

class WatchAdsDialog : public SingleInstanceDialog<WatchAdsDialog> {
  KORVANE_DECLARE_TYPE(WatchAdsDialog, Dialog, "Korvane.UI.WatchAdsDialog")

 public:
  engine::Ref<engine::Button> hideButton;
  engine::Ref<engine::Image> rewardIcon;
  engine::Ref<engine::GameObject> notAvailableObject;
  AdRewardType rewardType = AdRewardType::LootBox;

  // Opens for that kind; a non-empty icon replaces the reward picture.
  void Show(AdRewardType kind, const std::string& icon);
  void Show(const std::string& message, std::function<void(bool)> onConfirm) override;
  void SetRewardIcon(const std::string& icon);
  void SetReward(bool isSuccess, std::int32_t remainingReward, float cooldown, std::int32_t rewardCount);

  static void DeclareFields(engine::Fields<WatchAdsDialog>& f) {
    f.Field("hideButton", &WatchAdsDialog::hideButton)
        .Field("rewardIcon", &WatchAdsDialog::rewardIcon)
        .Field("notAvailableObject", &WatchAdsDialog::notAvailableObject)
        .Field("rewardType", &WatchAdsDialog::rewardType);
  }

 protected:
  void Awake() override;
  void OnDestroy() override;

 private:
  void ShowWatchButton(bool shown);
  engine::EventToken hideToken_{};
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

class WatchAdsPopupPanel : public SafeZoneUIPanel {
  KORVANE_DECLARE_TYPE(WatchAdsPopupPanel, SafeZoneUIPanel, "Korvane.UI.WatchAdsPopupPanel")

 public:
  engine::Ref<engine::Button> closeButton;

  static void DeclareFields(engine::Fields<WatchAdsPopupPanel>& f) {
    f.Field("closeButton", &WatchAdsPopupPanel::closeButton);
  }

 protected:
  void Awake() override;
};

}  // namespace Korvane::UI
