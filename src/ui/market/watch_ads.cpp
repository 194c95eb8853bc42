/*
 * Fills the watch-ads buttons and dialog from the record answers of PlayerAdRewardOperations and
 * hands each watch to the AdRewardUI panel held by the main menu manager. A button goes unusable
 * when enabled and stays so until SetRecord applies a favourable answer; its click gives the panel
 * a callback that asks again. The dialog queries on opening, and SetReward decides about its watch
 * button. Answer callbacks capture the object together with a shared alive flag, which OnDestroy
 * clears, and test that flag before touching the object.
 */
#include "ui/market/watch_ads.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "client/playerdata/operations/ad_reward_operations.h"
#include "client/playerdata/player_data_manager.h"
#include "content/settings/settings_documents.h"
#include "engine/core/debug.h"
#include "engine/core/game_object.h"
#include "ui/menus/main_menu_panel_manager.h"

namespace Korvane::UI {

namespace watchads_detail {

// Default settings stand in while no instance exists, so callers need no null check.
const KorvaneGameSettings& Settings() {
  static const KorvaneGameSettings defaults;
  const KorvaneGameSettings* settings = KorvaneGameSettings::instance();
  return settings ? *settings : defaults;
}

int MaxStamina() {
  const RestSettings* settings = RestSettings::instance();
  return settings ? settings->maxOfflineStamina : RestSettings{}.maxOfflineStamina;
}

// One reward's share of the stamina capacity, in whole percent.
std::int64_t StaminaPercent(std::int64_t stamina) {
  // A capacity of zero or less counts as 100 percent, which avoids dividing by zero and makes
  // stamina read as full. The division truncates: 119 of 120 gives 99, still below full.
  const int maximum = MaxStamina();
  return maximum > 0 ? stamina * 100 / maximum : 100;
}

std::string Wait(float seconds) {
  // Rounding up keeps the last fraction of a second visible: 0.2 reads "00:01" and 61.5 reads
  // "01:02".
  const long total = static_cast<long>(std::ceil(seconds));
  char text[16];
  std::snprintf(text, sizeof text, "%02ld:%02ld", total / 60 % 100, total % 60);
  return text;
}

}  // namespace watchads_detail

namespace ads = watchads_detail;

void WatchAdsButton::Awake() {
  const KorvaneGameSettings& settings = ads::Settings();
  if (auto* label = rewardCountText.Get()) {
    // A lootbox button keeps whatever text its label already has.
    if (rewardType == AdRewardType::Stamina)
      label->text = "+" + std::to_string(ads::StaminaPercent(settings.adStaminaReward)) + "%";
    else if (rewardType == AdRewardType::ArenaTicket)
      label->text = "+" + std::to_string(settings.adArenaTicketReward);
  }
  // Read once here and printed by OnEnable and SetRecord; a later change of rewardType does not
  // update it.
  maxReward = rewardType == AdRewardType::LootBox   ? settings.adRewardCountPerDay
              : rewardType == AdRewardType::Stamina ? settings.adStaminaRewardCountPerDay
                                                    : settings.adArenaTicketRewardCountPerDay;
  if (auto* button = adsButton.Get()) {
    clickToken_ = button->onClick.Subscribe([this] {
      auto* manager = MainMenuPanelManager::instance();
      auto* panel = manager ? dynamic_cast<AdRewardUI*>(manager->adRewardUI.Get()) : nullptr;
      // With no manager, or a panel of another type, the click does nothing.
      if (panel) panel->WatchAds(rewardType, [this, alive = alive_] { if (*alive) Refresh(); });
    });
  }
}

// Callbacks hold their own share of the flag, so it can still be read after this object is gone.
void WatchAdsButton::OnDestroy() {
  *alive_ = false;
  if (auto* button = adsButton.Get()) button->onClick.Unsubscribe(clickToken_);
}

void WatchAdsButton::OnEnable() {
  // Blocks clicks until the new answer arrives, so a count from an earlier opening cannot be acted
  // on.
  Unusable("--- / " + std::to_string(maxReward));
  Refresh();
  // The flag pairs each Add with one Remove, and OnDisable goes by it instead of by rewardType.
  if (rewardType == AdRewardType::Stamina && !staminaSubscribed_) {
    PlayerDataManager::onRestDataUpdate().Add(this, &WatchAdsButton::RefreshStamina);
    staminaSubscribed_ = true;
  }
}

void WatchAdsButton::OnDisable() {
  if (staminaSubscribed_) PlayerDataManager::onRestDataUpdate().Remove(this, &WatchAdsButton::RefreshStamina);
  staminaSubscribed_ = false;
}

void WatchAdsButton::Unusable(const std::string& count) {
  if (auto* label = remainingText.Get()) label->text = count;
  if (auto* button = adsButton.Get()) button->interactable = false;
  if (auto* object = notAvailableObject.Get()) object->SetActive(true);
}

void WatchAdsButton::Refresh() {
  auto answer = [this, alive = alive_](bool isSuccess, std::int32_t remaining, float cooldown) {
    if (*alive) SetRecord(isSuccess, remaining, cooldown);
  };
  switch (rewardType) {
    case AdRewardType::LootBox: PlayerAdRewardOperations::ObtainAdRewardRecord(answer); break;
    case AdRewardType::Stamina: PlayerAdRewardOperations::ObtainAdStaminaRewardRecord(answer); break;
    case AdRewardType::ArenaTicket: PlayerAdRewardOperations::ObtainAdArenaTicketRewardRecord(answer); break;
  }
}

void WatchAdsButton::SetRecord(bool isSuccess, std::int32_t remaining, float cooldown) {
  // A failed answer shows as 0 left, and without a wait, since that is added only to a positive
  // count.
  if (!isSuccess) remaining = 0;
  // A count below none or a cool-down that is no number reads as nothing left.
  if (!std::isfinite(cooldown)) remaining = 0;
  const bool waiting = std::isfinite(cooldown) && cooldown > 0;
  bool usable = remaining > 0 && !waiting;
  // Full stamina blocks the button even with rewards left; the rest-data subscription leads back
  // here when stamina changes.
  if (usable && rewardType == AdRewardType::Stamina)
    usable = ads::StaminaPercent(PlayerDataManager::GetRestData().stamina) < 100;
  // With 3 of 5 left and 75 seconds to wait the label reads "3 / 5 (01:15)" and the button is off.
  std::string count = (remaining < 0 ? std::string("---") : std::to_string(remaining)) + " / " + std::to_string(maxReward);
  if (waiting && remaining > 0) count += " (" + ads::Wait(cooldown) + ")";
  if (auto* label = remainingText.Get()) label->text = count;
  if (auto* button = adsButton.Get()) button->interactable = usable;
  if (auto* object = notAvailableObject.Get()) object->SetActive(!usable);
}

void WatchAdsDialog::Awake() {
  SingleInstanceDialog::Awake();
  if (auto* button = hideButton.Get()) {
    engine::Ref<WatchAdsDialog> self(this);
    hideToken_ = button->onClick.Subscribe([self] {
      if (WatchAdsDialog* me = self.Get()) me->Close();
    });
  }
}

void WatchAdsDialog::OnDestroy() {
  *alive_ = false;
  if (auto* button = hideButton.Get()) button->onClick.Unsubscribe(hideToken_);
  SingleInstanceDialog::OnDestroy();
}

void WatchAdsDialog::Show(AdRewardType kind, const std::string& icon) {
  // Must be stored before the other Show runs, because that overload picks its query by it.
  rewardType = kind;
  if (!icon.empty()) SetRewardIcon(icon);
  engine::Ref<WatchAdsDialog> self(this);
  Show("", [self](bool confirmed) {
    // Closing the dialog is no request to watch.
    if (!confirmed) return;
    WatchAdsDialog* me = self.Get();
    auto* manager = MainMenuPanelManager::instance();
    auto* panel = manager ? dynamic_cast<AdRewardUI*>(manager->adRewardUI.Get()) : nullptr;
    // No callback is passed: the dialog does not query after the watch, only at its next opening.
    if (me && panel) panel->WatchAds(me->rewardType, nullptr);
  });
}

void WatchAdsDialog::Show(const std::string& message, std::function<void(bool)> onConfirm) {
  SingleInstanceDialog::Show(message, std::move(onConfirm));
  // Hidden before the query goes out, so an answer that arrives at once is not overwritten. A
  // lootbox sends no query and stays in this state.
  ShowWatchButton(false);
  auto answer = [this, alive = alive_](bool isSuccess, std::int32_t remaining, float cooldown) {
    if (!*alive) return;
    const KorvaneGameSettings& settings = ads::Settings();
    SetReward(isSuccess, remaining, cooldown,
              rewardType == AdRewardType::Stamina ? settings.adStaminaReward : settings.adArenaTicketReward);
  };
  if (rewardType == AdRewardType::Stamina) PlayerAdRewardOperations::ObtainAdStaminaRewardRecord(answer);
  else if (rewardType == AdRewardType::ArenaTicket) PlayerAdRewardOperations::ObtainAdArenaTicketRewardRecord(answer);
}

void WatchAdsDialog::SetRewardIcon(const std::string& icon) {
  if (auto* image = rewardIcon.Get()) image->sprite = icon;
}

void WatchAdsDialog::ShowWatchButton(bool shown) {
  if (auto* button = confirmButton.Get()) button->gameObject()->SetActive(shown);
  if (auto* object = notAvailableObject.Get()) object->SetActive(!shown);
}

void WatchAdsDialog::SetReward(bool isSuccess, std::int32_t remainingReward, float cooldown, std::int32_t rewardCount) {
  // A failed answer leaves the dialog as Show set it up, with the watch button hidden.
  if (!isSuccess) return engine::Debug::LogWarning("SetReward error");
  // A count below none or a cool-down that is no number reads as nothing left.
  bool shown = std::isfinite(cooldown) && cooldown <= 0 && remainingReward > 0;
  std::string text = "+ ";
  // With a capacity of 120, a stamina reward of 30 reads "+ 25%"; 2 tickets read "+ 2".
  if (rewardType == AdRewardType::Stamina) {
    text += std::to_string(ads::StaminaPercent(rewardCount)) + "%";
    shown = shown && ads::StaminaPercent(PlayerDataManager::GetRestData().stamina) < 100;
  } else {
    text += std::to_string(rewardCount);
  }
  ShowWatchButton(shown);
  if (auto* label = dialogText.Get()) label->text = text;
}

void WatchAdsPopupPanel::Awake() {
  if (auto* button = closeButton.Get()) {
    // The handler captures nothing of the panel, so no token is kept for unsubscribing.
    button->onClick.Subscribe([] {
      if (auto* manager = MainMenuPanelManager::instance()) manager->CloseWatchAdsPopup();
    });
  }
}

}  // namespace Korvane::UI

KORVANE_DEFINE_TYPE(Korvane::UI::WatchAdsButton)
KORVANE_DEFINE_TYPE(Korvane::UI::WatchAdsPopupPanel)
KORVANE_DEFINE_TYPE(Korvane::UI::WatchAdsDialog)
