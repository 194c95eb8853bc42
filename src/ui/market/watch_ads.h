#pragma once
// The hub's watch-ads popup: one WatchAdsButton per reward kind, with the master's count of
// rewards left today over the daily maximum. A button is usable while rewards are left, no
// cool-down runs (the master would refuse a claim during one; the label then shows the wait
// too) and, for stamina, while stamina is below full. It asks the master when shown, after a
// finished watch and, for stamina, at each change of the rest record. A watch goes through
// the reward panel (AdRewardUI::WatchAds). Main thread only.

#include <cstdint>

#include "engine/core/behaviour.h"
#include "engine/core/ref.h"
#include "engine/ui/ui.h"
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
