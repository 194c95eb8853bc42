#include "ui/lobby/daily_rewards.h"

#include <algorithm>
#include <iterator>

#include "client/playerdata/operations/ad_reward_operations.h"
#include "client/playerdata/operations/battle_pass_manager.h"
#include "client/session/korvane_game_manager.h"
#include "content/localization/composite_format.h"
#include "content/localization/localization_message_center.h"
#include "engine/core/debug.h"
#include "engine/core/world_local.h"
#include "engine/prefs/player_prefs.h"
#include "ui/market/market_services.h"
#include "ui/menus/local_notifications.h"
#include "ui/menus/main_menu_panel_manager.h"
#include "ui/toolkit/game_ui_setting_center.h"

namespace Korvane::UI {

namespace dailyrewards_detail {

engine::WorldLocal<engine::Event<>> onShow;

const std::vector<DailyRewardItem>& Calendar() {
  static const std::vector<DailyRewardItem> none;
  const DailyRewardsDocument* document = DailyRewardsDocument::instance();
  return document ? document->dailyRewardItems : none;
}

void Show(engine::GameObject* object, bool shown) {
  if (object) object->SetActive(shown);
}

std::string DayTitle(int dayNumber) {
  const std::string format = LocalizationMessageCenter::DayString();
  // A translation without its slot still names the day.
  if (format.find("{0}") == std::string::npos) return format + " " + std::to_string(dayNumber);
  return FormatComposite(format, {std::to_string(dayNumber)});
}

}  // namespace dailyrewards_detail

namespace daily = dailyrewards_detail;

void DailyRewardComponent::SetDailyReward(int dayNumber, const std::string& itemIcon, const std::string& rewardName,
                                          engine::Color rewardColor, DailyRewardState state) {
  if (auto* icon = itemIconImage.Get()) icon->sprite = itemIcon;
  if (auto* name = rewardNameText.Get()) {
    name->text = rewardName;
    name->color = rewardColor;
  }
  if (auto* title = dayTitleText.Get()) title->text = daily::DayTitle(dayNumber);
  const bool received = state == DailyRewardState::Received;
  if (auto* mark = checkMark.Get()) mark->gameObject()->SetActive(received);
  if (auto* bg = receivedBackground.Get()) bg->gameObject()->SetActive(received);
  daily::Show(selectedRewardVFX.Get(), state == DailyRewardState::CurrentReward);
}

engine::Event<>& DailyRewardsUI::OnDailyRewardShow() { return daily::onShow.Get(); }

std::string DailyRewardsUI::PreferenceKey() {
  return "LastDailyRewardIndex_" + KorvaneGameManager::state().username.value_or("");
}

void DailyRewardsUI::Awake() {
  Singleton<DailyRewardsUI>::Awake();
  if (instance() != this) return;
  const auto bind = [this](const engine::Ref<engine::Button>& button, std::function<void()> action) {
    if (auto* b = button.Get()) bound_.emplace_back(b, b->onClick.Subscribe(std::move(action)));
  };
  bind(comfirmBtn, [this] { Confirm(); });
  bind(nextButton, [this] { ChangePage(1); });
  bind(prevButton, [this] { ChangePage(-1); });
  maxPage_ = kCycleDays / kDaysPerPage;
}

void DailyRewardsUI::Start() {
  if (auto* b = closeButton.Get()) bound_.emplace_back(b, b->onClick.Subscribe([this] { Close(); }));
  if (auto* b = menuButton.Get()) bound_.emplace_back(b, b->onClick.Subscribe([] {
    if (MainMenuPanelManager* menus = MainMenuPanelManager::instance()) menus->OpenDailyrewardUI();
  }));
}

// Opened from the menu the page is the manager's panel and closes as one; shown by the claim
// it is only the page.
void DailyRewardsUI::Close() {
  MainMenuPanelManager* menus = MainMenuPanelManager::instance();
  engine::GameObject* page = dailyRewardPanel.Get();
  const DailyRewardsPanel* panel = page ? page->GetComponent<DailyRewardsPanel>() : nullptr;
  if (menus && panel && menus->isOpenTargetPanel(panel)) menus->OpenDailyrewardUI();
  else daily::Show(page, false);
}

void DailyRewardsUI::OnDestroy() {
  for (auto& [button, token] : bound_)
    if (auto* b = button.Get()) b->onClick.Unsubscribe(token);
  bound_.clear();
  if (instance() == this) OnDailyRewardShow().Clear();
  Singleton<DailyRewardsUI>::OnDestroy();
}

void DailyRewardsUI::Setup(std::uint32_t rewardIndex) {
  canConfirm_ = true;
  Init(rewardIndex);
  OnDailyRewardShow().Invoke();
  daily::Show(dailyRewardPanel.Get(), true);
}

void DailyRewardsUI::ShowDailyReward() {
  daily::Show(dailyRewardPanel.Get(), true);
  const int stored = engine::PlayerPrefs::GetInt(PreferenceKey(), 0);
  Init(static_cast<std::uint32_t>(std::max(stored, 0)));
}

void DailyRewardsUI::Init(std::uint32_t rewardIndex) {
  if (auto* b = comfirmBtn.Get()) b->gameObject()->SetActive(canConfirm_);
  if (init_) return;
  init_ = true;
  const int index = static_cast<int>(std::min<std::uint32_t>(rewardIndex, kCycleDays - 1));
  currentDay_ = index;
  currentPage_ = std::clamp(index / kDaysPerPage, 0, maxPage_ - 1);
  UpdateDailyRewardUI();
  UpdateDirectionButton();
  engine::PlayerPrefs::SetInt(PreferenceKey(), index);
}

void DailyRewardsUI::UpdateDailyRewardUI() {
  const auto& calendar = daily::Calendar();
  const int first = currentPage_ * kDaysPerPage;
  for (int i = 0; i < static_cast<int>(DailyRewardItemList.size()) && i < kDaysPerPage; ++i) {
    DailyRewardComponent* card = DailyRewardItemList[static_cast<std::size_t>(i)].Get();
    if (!card) continue;
    const int d = first + i;
    // A calendar shorter than the cycle has no entry for the later cards.
    card->gameObject()->SetActive(d < static_cast<int>(calendar.size()));
    if (d >= static_cast<int>(calendar.size())) continue;
    const DailyRewardItem& item = calendar[static_cast<std::size_t>(d)];
    engine::Color colour;
    const std::string icon = GetIconSprite(item.dailyRewardFor, colour);
    const std::string name = " x " + std::to_string(item.amount);
    const DailyRewardState state = d < currentDay_   ? DailyRewardState::Received
                                   : d > currentDay_ ? DailyRewardState::FutureReward
                                                     : DailyRewardState::CurrentReward;
    card->SetDailyReward(d + 1, icon, name, colour, state);
    if (state != DailyRewardState::CurrentReward) continue;
    const auto kind = static_cast<std::size_t>(item.dailyRewardFor);
    const auto& names = EnumNames<DailyRewardFor>::names;
    if (auto* text = todayRewardText.Get())
      text->text = (kind < std::size(names) ? LocalizationMessageCenter::GetTermTranslation(names[kind]) : "") + name;
    if (auto* image = todayRewardIcon.Get()) image->sprite = icon;
  }
}

std::string DailyRewardsUI::GetIconSprite(DailyRewardFor dailyRewardFor, engine::Color& colour) const {
  colour = dailyRewardFor == DailyRewardFor::GoldCoin ? goldRewardColor : standardRewardColor;
  const GameUISettingCenter* center = GameUISettingCenter::instance();
  if (!center) return {};
  switch (dailyRewardFor) {
    case DailyRewardFor::SilverCoin: return center->silverCoinSprite;
    case DailyRewardFor::GoldCoin: return center->goldCoinSprite;
    case DailyRewardFor::Medal: return center->medalsSprite;
    case DailyRewardFor::Copper: return center->copperSprite;
    case DailyRewardFor::Steel: return center->steelSprite;
    case DailyRewardFor::ArenaTicket: return center->arenaTicketSprite;
    default: return {};
  }
}

void DailyRewardsUI::UpdateDirectionButton() {
  if (auto* b = nextButton.Get()) b->interactable = currentPage_ < maxPage_ - 1;
  if (auto* b = prevButton.Get()) b->interactable = currentPage_ > 0;
}

void DailyRewardsUI::ChangePage(int direction) {
  currentPage_ = std::clamp(currentPage_ + (direction >= 1 ? 1 : -1), 0, maxPage_ - 1);
  UpdateDirectionButton();
  UpdateDailyRewardUI();
}

void DailyRewardsUI::Confirm() {
  daily::Show(dailyRewardPanel.Get(), false);
  MarketServices::PlaySFX(UISoundType::ClaimReward);
  CreateNotification();
  canConfirm_ = false;
  OnDailyRewardClose.Invoke();
}

// The phone's reminder of the next reward, counted from the claim.
void DailyRewardsUI::CreateNotification() {
  if (auto* reminder = gameObject()->GetComponent<NotificationObject>()) reminder->Create(true);
}

void DailyRewardsPanel::OpenPanel() {
  SafeZoneUIPanel::OpenPanel();
  if (auto* page = gameObject()->GetComponentInParent<DailyRewardsUI>()) page->ShowDailyReward();
}

void ObtainDailyRewardsHandler::Start() {
  if (KorvaneGameStatusManager::requestedDailyReward()) return;
  KorvaneDailyRewardsManager::SendObtainDailyRewardRequest(
      [page = dailyRewardsUI](bool ok, std::uint32_t currentRewardIndex) {
        if (!ok) return;
        engine::Debug::Log("Daily reward index: " + std::to_string(currentRewardIndex));
        if (DailyRewardsUI* ui = page.Get()) ui->Setup(currentRewardIndex);
        KorvaneGameStatusManager::requestedDailyReward() = true;
      });
}

}  // namespace Korvane::UI

KORVANE_DEFINE_TYPE(Korvane::UI::DailyRewardComponent)
KORVANE_DEFINE_TYPE(Korvane::UI::DailyRewardsUI)
KORVANE_DEFINE_TYPE(Korvane::UI::DailyRewardsPanel)
KORVANE_DEFINE_TYPE(Korvane::UI::ObtainDailyRewardsHandler)
