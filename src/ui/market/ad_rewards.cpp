#include "ui/market/ad_rewards.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "client/playerdata/operations/ad_reward_operations.h"
#include "content/localization/localization_message_center.h"
#include "content/settings/settings_documents.h"
#include "engine/core/debug.h"
#include "engine/core/game_object.h"
#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/math/random_generator.h"
#include "ui/market/market_services.h"
#include "ui/menus/ad_manager.h"
#include "ui/menus/main_menu_panel_manager.h"
#include "ui/toolkit/dialogs.h"
#include "ui/toolkit/game_ui_setting_center.h"

namespace Korvane::UI {

namespace {

using LMC = ::LocalizationMessageCenter;

// A plain number: no decimals for a whole amount, as few as it needs otherwise.
std::string PlainNumber(double amount) {
  // 15 significant digits hide binary rounding: 250 reads "250", 2.5 reads "2.5" and 0.1 reads
  // "0.1". Whole amounts below 1e15 keep plain digits; from there %g switches to an exponent.
  char text[64];
  std::snprintf(text, sizeof text, "%.15g", amount);
  return text;
}

}  // namespace

// ---- the reward card -------------------------------------------------------------------------

void RewardResult::Setup(uint32_t rewardType, double amount, const ItemSystem::Item* itemReward,
                         std::function<void()> onConfirm) {
  const auto* center = GameUISettingCenter::instance();
  // Takes a pointer to the wanted sprite member, so each case names its field once and a missing
  // setting center gives an empty sprite name instead of a crash.
  const auto sprite = [center](std::string GameUISettingCenter::*field) { return center ? center->*field : std::string(); };
  std::string name, icon, amountText = PlainNumber(amount);
  switch (rewardType) {
    case static_cast<uint32_t>(LootBoxRewardType::SilverCoin):
      name = LMC::SilverCoinString(), icon = sprite(&GameUISettingCenter::silverCoinSprite);
      break;
    case static_cast<uint32_t>(LootBoxRewardType::GoldCoin):
      name = LMC::GoldCoinString(), icon = sprite(&GameUISettingCenter::goldCoinSprite);
      break;
    case static_cast<uint32_t>(LootBoxRewardType::Copper):
      name = LMC::CopperString(), icon = sprite(&GameUISettingCenter::copperSprite);
      break;
    case static_cast<uint32_t>(LootBoxRewardType::Steel):
      name = LMC::SteelString(), icon = sprite(&GameUISettingCenter::steelSprite);
      break;
    case static_cast<uint32_t>(LootBoxRewardType::Medal):
      name = LMC::MedalString(), icon = sprite(&GameUISettingCenter::medalsSprite);
      break;
    case static_cast<uint32_t>(LootBoxRewardType::Stamina): {
      name = LMC::StaminaString(), icon = sprite(&GameUISettingCenter::staminaSprite);
      const auto* rest = RestSettings::instance();
      // Stamina alone is shown as a share of the offline maximum, not as an amount: 30 of a
      // maximum of 120 reads "25%". Missing settings count as a maximum of 0.
      const double max = rest ? rest->maxOfflineStamina : 0;
      // A capacity of 0 would divide by zero: the share reads 0 %.
      const double share = max > 0 ? amount * 100.0 / max : 0;
      char text[64];
      std::snprintf(text, sizeof text, "%.0f%%", share);
      amountText = text;
      break;
    }
    case static_cast<uint32_t>(LootBoxRewardType::ArenaTicket):
      name = LMC::ArenaTicketString(), icon = sprite(&GameUISettingCenter::arenaTicketSprite);
      break;
    case static_cast<uint32_t>(LootBoxRewardType::Item):
      // The comma joins both assignments under the one if, so a null item leaves name and icon
      // empty.
      if (itemReward) name = itemReward->itemName(), icon = itemReward->icon.assetName;
      break;
    default: break;
  }
  // An item prize whose item the content does not hold shows an empty card, not " x 1".
  const bool unknownItem = rewardType == static_cast<uint32_t>(LootBoxRewardType::Item) && !itemReward;
  if (auto* label = rewardName.Get()) label->text = unknownItem ? std::string() : name + " x " + amountText;
  if (auto* image = rewardIcon.Get()) image->sprite = icon;
  // The card is filled anew for each reward, so the former handler is cleared first; otherwise one
  // press would run the confirms of earlier rewards too. An empty onConfirm leaves the button's
  // handlers as they are.
  if (auto* button = confirmButton.Get(); button && onConfirm) {
    button->onClick.Clear();
    button->onClick.Subscribe(std::move(onConfirm));
  }
}

// ---- the lootbox card ------------------------------------------------------------------------

void LootboxUI::Start() {
  // Subscribed once here and never in Setup, so showing several boxes in a row does not stack
  // handlers on the button.
  if (auto* button = getRewardButton.Get()) button->onClick.Subscribe([this] { ShowLootboxAnim(); });
}

// Fills the reward card before the box is opened, so ShowLootboxAnim has only to start the
// animation. The card is activated again because Close hides it after each reward.
void LootboxUI::Setup(const LootboxAds& lootbox, std::function<void()>, bool) {
  gameObject()->SetActive(true);
  if (auto* card = rewardResult.Get()) {
    card->gameObject()->SetActive(true);
    card->Setup(static_cast<uint32_t>(lootbox.rewardType), lootbox.amount, lootbox.item.item, [this] { Close(); });
  }
  Play(notOpenedAnim);
}

// Runs on the box's button. It relies on Setup having filled the card and only makes sure that the
// card is active before the opening state plays.
void LootboxUI::ShowLootboxAnim() {
  MarketServices::PlaySFX(UISoundType::OpenLootbox);
  if (auto* card = rewardResult.Get()) card->gameObject()->SetActive(true);
  Play(openingAnim);
}

// Hides the reward card alone; this object stays active, and the next Setup brings the card back.
void LootboxUI::Close() {
  if (auto* card = rewardResult.Get()) card->gameObject()->SetActive(false);
  MarketServices::PlaySFX(UISoundType::Purchase);
}

void LootboxUI::Play(const std::string& state) {
  if (auto* animator = anim.Get()) animator->Play(state);
}

// ---- the panel -------------------------------------------------------------------------------

std::string AdRewardUI::CooldownText(int32_t remaining, float seconds) {
  // The views are tested before the cool-down, so a player with none left never sees a running
  // clock.
  if (remaining < 1) return LMC::GetTermTranslation("Not available");
  // A negative or non-finite cool-down counts as none.
  if (!std::isfinite(seconds) || seconds < 0) seconds = 0;
  // The cap comes before the cast, which keeps the number in range, and the cast drops the
  // fraction: 3725.9 becomes 3725 and reads 01:02:05, while anything over two hours reads
  // 02:00:00.
  const auto total = static_cast<long long>(std::min(seconds, kMaxCooldownSeconds));
  char text[48];
  std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld", total / 3600, total % 3600 / 60, total % 60);
  return text;
}

void AdRewardUI::Start() {
  if (auto* button = watchButton.Get()) button->onClick.Subscribe([this] { WatchAds(AdRewardType::LootBox, nullptr); });
  if (auto* button = closeButton.Get()) button->onClick.Subscribe([this] { Close(); });
  // subscribed_ records that a manager was there to subscribe to, so OnDestroy removes only what
  // was really added.
  if (AdManager* ads = AdManager::instance()) {
    ads->onVideoRewarded.Add(this, &AdRewardUI::OnVideoRewardFinished);
    subscribed_ = true;
  }
  CheckRemainingAds();
}

void AdRewardUI::OnDestroy() {
  // The manager is looked up again rather than kept, since it may be gone by the time the panel is
  // destroyed.
  if (AdManager* ads = AdManager::instance(); ads && subscribed_) ads->onVideoRewarded.Remove(this, &AdRewardUI::OnVideoRewardFinished);
  SafeZoneUIPanel::OnDestroy();
}

// Opens only when an ad can be shown, and asks the master again each time, since the record may
// have changed while the panel was closed. Otherwise the base panel is not opened at all, and
// answering the notice has the menu manager close this panel.
void AdRewardUI::OpenPanel() {
  AdManager* ads = AdManager::instance();
  if (ads && ads->canShowAds()) {
    SafeZoneUIPanel::OpenPanel();
    if (auto* view = panel.Get()) view->SetActive(true);
    CheckRemainingAds();
    return;
  }
  if (auto* notice = NoticeDialog::instance())
    notice->Show(LMC::GetTermTranslation("No ads to show right now"), [](bool) {
      if (auto* menus = MainMenuPanelManager::instance()) menus->CloseAdRewardUI();
    });
}

void AdRewardUI::ClosePanel() {
  PanelActiveReposene(false);
  if (auto* view = panel.Get()) view->SetActive(false);
}

// Goes through the menu manager instead of calling ClosePanel, so that the popup that offers the
// ads closes along with the panel.
void AdRewardUI::Close() {
  if (auto* menus = MainMenuPanelManager::instance()) {
    menus->CloseAdRewardUI();
    menus->CloseWatchAdsPopup();
  }
}

// Sends one ask for the record. isChecking holds back only the automatic ask in Update; Start and
// OpenPanel ask regardless. The answer reaches the panel through a Ref, because the panel may be
// destroyed before it comes.
void AdRewardUI::CheckRemainingAds() {
  isChecking = true;
  engine::Ref<AdRewardUI> self(this);
  PlayerAdRewardOperations::ObtainAdRewardRecord([self](bool ok, int32_t remaining, float seconds) {
    AdRewardUI* ui = self.Get();
    if (!ui) return;
    // Cleared before the result is looked at, so a failed ask does not block later ones for good.
    ui->isChecking = false;
    if (!ok) {
      engine::Debug::Log("Failed to request update cooldown");
      ui->retryDelay_ = kRetrySeconds;
      return;
    }
    // A NaN, infinite or negative answer is stored as 0, so the countdown in Update starts from a
    // usable number.
    ui->cooldown = std::isfinite(seconds) && seconds > 0 ? seconds : 0;
    ui->remainingReward = remaining;
    ui->ShowWatchButton(ui->cooldown <= 0 && ui->remainingReward > 0);
    ui->UpdateCooldownText();
  });
}

void AdRewardUI::ShowWatchButton(bool on) {
  if (auto* button = watchButton.Get()) button->gameObject()->SetActive(on);
  if (auto* off = watchButtonOff.Get()) off->SetActive(!on);
}

// A missing button counts as not shown.
bool AdRewardUI::WatchButtonShown() const {
  const auto* button = watchButton.Get();
  return button && button->gameObject()->activeSelf();
}

// Counts the cool-down and the retry delay down by frame time. With no views left it does nothing,
// so a new record then comes only from an explicit CheckRemainingAds, as in OpenPanel.
void AdRewardUI::Update() {
  if (remainingReward < 1) return;
  const float dt = engine::Time::deltaTime();
  cooldown -= dt;
  if (retryDelay_ > 0) retryDelay_ -= dt;
  // Asks again once the local cool-down has run out. The button's own state ends the asking: when
  // an answer has shown it, there is nothing left to wait for. retryDelay_ spaces the asks after a
  // failure.
  if (cooldown <= 0 && !isChecking && !WatchButtonShown() && retryDelay_ <= 0) CheckRemainingAds();
  if (auto* view = panel.Get(); view && view->activeInHierarchy()) UpdateCooldownText();
}

void AdRewardUI::UpdateCooldownText() {
  if (auto* label = cooldownText.Get()) label->text = CooldownText(remainingReward, cooldown);
}

// Stores the reward type and the callback before the video starts, because OnVideoRewardFinished
// carries no arguments and reads both from the members.
void AdRewardUI::WatchAds(AdRewardType rewardType, std::function<void()> onFinished) {
  rewardType_ = rewardType;
  onFinished_ = std::move(onFinished);
  if (AdManager* ads = AdManager::instance()) ads->ShowVideoAds();
  MarketServices::PlaySFX(UISoundType::StandardButton);
  Close();
}

void AdRewardUI::OnVideoRewardFinished() {
  engine::Ref<AdRewardUI> self(this);
  const auto* settings = KorvaneGameSettings::instance();
  // Makes the answer handler for claims whose reward is a plain currency. The amount is read from
  // the settings when the claim is sent, and the reward is written to a member so that the pointer
  // given to ObtainReward stays valid after the handler returns.
  const auto currency = [self](LootBoxRewardType type, uint32_t amount) {
    return [self, type, amount](bool ok, const LootboxAds*, const std::string& error) {
      AdRewardUI* ui = self.Get();
      if (!ui) return;
      ui->grantedCurrency_.rewardType = type;
      ui->grantedCurrency_.amount = amount;
      ui->ObtainReward(ok, &ui->grantedCurrency_, false, error);
    };
  };
  switch (rewardType_) {
    case AdRewardType::LootBox:
      PlayerAdRewardOperations::ClaimAdReward([self](bool ok, const LootboxAds* box, const std::string& error) {
        if (AdRewardUI* ui = self.Get()) ui->ObtainReward(ok, box, true, error);
      });
      break;
    case AdRewardType::Stamina:
      PlayerAdRewardOperations::ClaimAdStaminaReward(
          currency(LootBoxRewardType::Stamina, settings ? settings->adStaminaReward : 0));
      break;
    case AdRewardType::ArenaTicket:
      PlayerAdRewardOperations::ClaimAdArenaTicketReward(
          currency(LootBoxRewardType::ArenaTicket, settings ? settings->adArenaTicketReward : 0));
      break;
  }
  // Right after the claim is sent, not after its answer.
  if (onFinished_) onFinished_();
}

// The common end of all three claims. Success without a reward is treated as a failure, since
// there would be nothing to put on the card.
void AdRewardUI::ObtainReward(bool isSuccess, const LootboxAds* reward, bool usingLootboxAnim, const std::string& error) {
  if (!isSuccess || !reward) {
    engine::Debug::Log("Failed to get the ads reward!");
    // The video was watched: the player is told why nothing came of it.
    if (auto* dialog = ErrorDialog::instance()) dialog->Show(error, nullptr);
    return;
  }
  if (auto* card = lootboxUI.Get()) card->Setup(*reward, nullptr, usingLootboxAnim);
}

// ---- the weighted pick -----------------------------------------------------------------------

const LootboxAds* AdRewardManager::GetReward(const std::vector<const LootboxAds*>& rewards) {
  // Draws from the engine's shared generator; the other overload lets the caller supply one, for
  // example a seeded one for repeatable picks.
  return GetReward(rewards, engine::Random::generator());
}

// Walks the entries twice: once to add up the chances, once to find where r falls. With chances
// 50, 0, 30 and 20 the sum is 100; r = 50 passes the running totals 50 and 50 and stops at 80, the
// third entry, while r = 49 gives the first. Null entries are skipped and negative chances count
// as 0 in both walks, which must agree.
const LootboxAds* AdRewardManager::GetReward(const std::vector<const LootboxAds*>& rewards, engine::RandomGenerator& random) {
  long long sum = 0;
  for (const LootboxAds* reward : rewards)
    if (reward) sum += std::max(0, reward->chance);
  if (sum <= 0) return nullptr;
  // r uniform in [0, sum): an entry of chance 0 never wins, and each wins by its share. The
  // draw is 64 bits wide with the uneven top cut off, so no entry is favoured.
  const auto range = static_cast<unsigned long long>(sum);
  // The largest multiple of range that fits. For range 10 the remainder of the largest 64-bit
  // value is 5, so the draws ending the scale are thrown away and each remainder from 0 to 9 is
  // equally likely. The early return above keeps range from being 0.
  const unsigned long long limit = ~0ULL - ~0ULL % range;
  unsigned long long draw = 0;
  do {
    draw = static_cast<unsigned long long>(random.NextUInt()) << 32 | random.NextUInt();
  } while (draw >= limit);
  const auto r = static_cast<long long>(draw % range);
  long long total = 0;
  for (const LootboxAds* reward : rewards) {
    if (!reward) continue;
    total += std::max(0, reward->chance);
    if (total > r) return reward;
  }
  // The running total ends at sum, which is above r, so the loop has returned by now; this line
  // only satisfies the compiler.
  return nullptr;
}

KORVANE_DEFINE_TYPE(RewardResult)
KORVANE_DEFINE_TYPE(LootboxUI)
KORVANE_DEFINE_TYPE(AdRewardUI)

}  // namespace Korvane::UI
