/*
 * Feeds the hub's small displays from the player data managers: level-up notices, stamina bars,
 * the VIP lock, currency amounts and the loading screen's background. Level-ups travel from static
 * event handlers into a queue kept per world, and UILevelUp takes them out again one at a time,
 * woken by an event, by the daily calendar closing or by its own timer. The stamina, VIP and
 * currency widgets share a pattern: read the current data once on start or enable, then refresh on
 * each data event until they are disabled or destroyed. The remembered background index is per
 * world too, so it passes from one loading screen to the next.
 */
#include "ui/lobby/hub_status.h"

#include <algorithm>
#include <chrono>
#include <deque>

#include "client/playerdata/operations/battle_data_manager.h"
#include "client/playerdata/player_data_manager.h"
#include "content/localization/localization_message_center.h"
#include "content/settings/settings_documents.h"
#include "engine/core/debug.h"
#include "engine/core/game_object.h"
#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/core/world_local.h"
#include "ui/lobby/daily_rewards.h"
#include "ui/market/market_services.h"
#include "ui/menus/main_menu_panel_manager.h"
#include "ui/menus/rest_panel.h"
#include "ui/toolkit/dialogs.h"
#include "ui/toolkit/ui_sound.h"

namespace Korvane::UI {

namespace hubstatus_detail {

// Kept outside LevelUpHandler because the static event handlers fill it even while no handler
// instance exists. The flag stops a later handler in the same world from subscribing again, which
// would queue every level-up twice.
struct LevelUpQueue {
  std::deque<LevelUpHandler::Entry> entries;
  bool isEventRegistered = false;
};
engine::WorldLocal<LevelUpQueue> levelUps;
// Offset by one so that the world's fresh zero reads as no pick.
engine::WorldLocal<int> lastLoadingIndexPlusOne;

// Ignores null, so callers can pass an unset reference or an empty pick directly.
void Show(engine::GameObject* object, bool shown) {
  if (object) object->SetActive(shown);
}

std::string LevelText(std::uint32_t level) { return "Lv " + std::to_string(level); }

// Without loaded rest settings the default-constructed record supplies the maximum.
int MaxStamina() {
  const RestSettings* settings = RestSettings::instance();
  return settings ? settings->maxOfflineStamina : RestSettings{}.maxOfflineStamina;
}

}  // namespace hubstatus_detail

namespace status = hubstatus_detail;

// ---- level-up notices

void LevelUpHandler::Awake() {
  Singleton::Awake();
  status::LevelUpQueue& queue = status::levelUps.Get();
  if (queue.isEventRegistered) return;
  queue.isEventRegistered = true;
  PlayerDataManager::onLevelUp() += &LevelUpHandler::OnPlayerLevelUp;
  PlayerBattleDataManager::instance().onLevelingDataUpdated += &LevelUpHandler::OnBattlePassLevelUp;
}

// The entry goes into the queue before the event fires, because a listening UILevelUp dequeues
// inside that very call. With no handler instance the entry simply waits for the next UILevelUp to
// start.
void LevelUpHandler::OnPlayerLevelUp() {
  status::levelUps.Get().entries.emplace_back(LocalizationMessageCenter::GetTermTranslation("LEVEL UP"),
                                              status::LevelText(PlayerDataManager::GetLevelingData().level));
  if (auto* handler = instance()) handler->OnPlayerLevelUpEvent.Invoke();
}

void LevelUpHandler::OnBattlePassLevelUp() {
  status::levelUps.Get().entries.emplace_back(
      LocalizationMessageCenter::GetTermTranslation("BattlePassLevelUp"),
      status::LevelText(PlayerBattleDataManager::instance().GetLevelingData().level));
  if (auto* handler = instance()) handler->OnBattlePassLevelUpEvent.Invoke();
}

int LevelUpHandler::LevelUpCount() { return static_cast<int>(status::levelUps.Get().entries.size()); }

LevelUpHandler::Entry LevelUpHandler::Dequeue() {
  auto& entries = status::levelUps.Get().entries;
  if (entries.empty()) return {};
  Entry entry = std::move(entries.front());
  entries.pop_front();
  return entry;
}

void UILevelUpObject::Setup(const std::string& title, const std::string& level) {
  if (auto* label = titleText.Get()) label->text = title;
  if (auto* label = levelText.Get()) label->text = level;
  time = 0;
}

void UILevelUpObject::Update() {
  time += engine::Time::deltaTime();
  if (time >= destroyTime) engine::Object::Destroy(gameObject());
}

// Takes a snapshot of the queue length. Update tests this copy, not the queue itself, so the timer
// stays idle until Spawn has refreshed it.
void UILevelUp::UpdateLevelUpCount() { levelUpCount = LevelUpHandler::LevelUpCount(); }

// Counts afresh first, since several triggers can call this and an earlier one may have emptied
// the queue; an empty queue then makes no sound and leaves the timer alone. The second count at
// the end tells Update whether another notice is due.
void UILevelUp::Spawn() {
  UpdateLevelUpCount();
  if (levelUpCount == 0) return;
  const LevelUpHandler::Entry entry = LevelUpHandler::Dequeue();
  if (auto* prefab = levelUpPrefab.Get()) {
    UILevelUpObject* notice = engine::Object::Instantiate(prefab, levelUpParent.Get());
    notice->transform()->SetLocalPosition({0, 0, 0});
    notice->Setup(entry.first, entry.second);
    notice->gameObject()->SetActive(true);
  }
  UISoundEffectClipManager::PlaySFX(UISoundType::MissionComplete);
  lastSpawnTime = engine::Time::time();
  UpdateLevelUpCount();
}

void UILevelUp::Start() {
  if (auto* calendar = DailyRewardsUI::instance()) {
    // The references are kept so that OnDestroy unsubscribes from the same objects it subscribed
    // to, whatever instance() returns by then.
    calendar_ = calendar;
    calendarToken_ = calendar->OnDailyRewardClose.Subscribe([this] { Spawn(); });
  }
  if (auto* handler = LevelUpHandler::instance()) {
    handler_ = handler;
    handler->OnPlayerLevelUpEvent.Add(this, &UILevelUp::Spawn);
    handler->OnBattlePassLevelUpEvent.Add(this, &UILevelUp::Spawn);
  }
  auto* calendar = DailyRewardsUI::instance();
  const bool calendarShown = calendar && calendar->dailyRewardPanel && calendar->dailyRewardPanel->activeInHierarchy();
  // While the calendar is open levelUpCount stays 0, so Update does not play waiting entries
  // either; the close event's Spawn sets them going.
  if (!calendarShown) Spawn();
}

void UILevelUp::Update() {
  // With a duration of 5 and a last notice at time 10, the next one comes at the first frame from
  // 15 on.
  if (levelUpCount >= 1 && engine::Time::time() >= lastSpawnTime + duration) Spawn();
}

void UILevelUp::OnDestroy() {
  if (auto* calendar = calendar_.Get()) calendar->OnDailyRewardClose.Unsubscribe(calendarToken_);
  if (auto* handler = handler_.Get()) {
    handler->OnPlayerLevelUpEvent.Remove(this, &UILevelUp::Spawn);
    handler->OnBattlePassLevelUpEvent.Remove(this, &UILevelUp::Spawn);
  }
  Singleton::OnDestroy();
}

// ---- stamina

void StaminaUI::Start() {
  PlayerDataManager::onRestDataUpdate().Add(this, &StaminaUI::OnRestDataUpdate);
  RestPanel::onRest().Add(this, &StaminaUI::Rest);
  subscribed_ = true;
  // Reads the stamina at once: currentStamina begins at 0, and the first Update would otherwise
  // take that for exhausted stamina and warn.
  OnRestDataUpdate();
}

void StaminaUI::OnDestroy() {
  // An object destroyed before its Start ran has nothing to remove.
  if (subscribed_) {
    PlayerDataManager::onRestDataUpdate().Remove(this, &StaminaUI::OnRestDataUpdate);
    RestPanel::onRest().Remove(this, &StaminaUI::Rest);
  }
  Singleton::OnDestroy();
}

// Checking every frame at 0 lets a dialog held back by an open panel appear once that panel
// closes. A frame with stamina above 0 arms the dialog again.
void StaminaUI::Update() {
  if (currentStamina <= 0) {
    CheckStamina();
  } else {
    canShowWarning = true;
  }
}

void StaminaUI::OnRestDataUpdate() {
  currentStamina = static_cast<float>(PlayerDataManager::GetRestData().stamina);
  CheckStamina();
  UpdateStaminaBar();
}

// Returns true while stamina is left. The warning object follows the stamina on each call, whereas
// the dialog also needs canShowWarning, which is cleared here so that the per-frame calls do not
// reopen it.
bool StaminaUI::CheckStamina() {
  const bool none = currentStamina <= 0;
  status::Show(warning.Get(), none);
  auto* panels = MainMenuPanelManager::instance();
  if (none && canShowWarning && !(panels && panels->hasPanelActive())) {
    if (auto* dialog = WarningDialog::instance()) {
      dialog->Show(LocalizationMessageCenter::GetTermTranslation("NoStaminaNoReward"), nullptr);
    }
    canShowWarning = false;
  }
  return !none;
}

void StaminaUI::UpdateStaminaBar() {
  // A content without a positive maximum shows every stamina as a full bar.
  const int maximum = status::MaxStamina();
  const float share = maximum > 0 ? currentStamina / static_cast<float>(maximum) : (currentStamina > 0 ? 1.f : 0.f);
  if (auto* main = bar.Get()) main->SetValue(share);
  // Shows only the part above the maximum: 150 stamina of 100 gives a share of 1.5, so this bar
  // stands at 0.5 and the label reads 150%.
  if (auto* extra = extraBar.Get()) extra->SetValue(std::clamp(share - 1.f, 0.f, 1.f));
  // The cast cuts off the fraction, so 2 of 3 reads 66%.
  if (auto* label = percentageText.Get()) label->text = std::to_string(static_cast<long long>(share * 100.f)) + "%";
}

// ---- VIP lock

void ButtonVIPLock::OnEnable() {
  // Updates that came while the button was disabled were not heard, so the state is read again on
  // each enable.
  RefreshVIPLock();
  PlayerDataManager::onVIPSubscriptionDataUpdate().Add(this, &ButtonVIPLock::RefreshVIPLock);
}

void ButtonVIPLock::OnDisable() {
  PlayerDataManager::onVIPSubscriptionDataUpdate().Remove(this, &ButtonVIPLock::RefreshVIPLock);
}

void ButtonVIPLock::RefreshVIPLock() {
  const bool running = PlayerDataManager::GetVIPSubscriptionData().GetRemainingTime() > std::chrono::seconds::zero();
  if (auto* b = button.Get()) b->interactable = running;
  status::Show(lockObject.Get(), !running);
}

// ---- loading backgrounds


void SceneLoadingBackGroundManager::RegisterLoadingContent() {
  // A missing loadingContent logs an error and leaves the list and the flag as they were. Clearing
  // first keeps repeated showings from listing the same child twice.
  auto* content = loadingContent.Get();
  if (!content) {
    engine::Debug::LogError("loading content not here");
    return;
  }
  loadingContentList.clear();
  for (int i = 0; i < content->childCount(); ++i) loadingContentList.emplace_back(content->GetChild(i)->gameObject());
  initalized = true;
}

void SceneLoadingBackGroundManager::DisplayLoadingBackground() {
  RegisterLoadingContent();
  if (!initalized) return;
  // Hides every background first, so one left active in the template or by an earlier showing does
  // not stay beside the pick.
  for (auto& background : loadingContentList) status::Show(background.Get(), false);
  status::Show(GetRandomSceneLoading(), true);
}

engine::GameObject* SceneLoadingBackGroundManager::GetRandomSceneLoading() {
  const int count = static_cast<int>(loadingContentList.size());
  if (count == 0) return nullptr;
  int& remembered = status::lastLoadingIndexPlusOne.Get();
  // If index 2 was remembered it is stored as 3 and comes back as 2. The clamp covers a later
  // screen with fewer backgrounds: with two children, 2 becomes 1. When recording is off, the 0
  // written below makes the next call pick at random.
  const int pick = remembered == 0 ? engine::Random::Range(0, count) : std::clamp(remembered - 1, 0, count - 1);
  remembered = recordLastLoadingContent ? pick + 1 : 0;
  return loadingContentList[static_cast<std::size_t>(pick)].Get();
}

}  // namespace Korvane::UI

// ---- currencies

void SafeZoneEconomyDisplayer::OnEnable() {
  RefreshCurrentcyText();
  Korvane::PlayerDataManager::onCurrencyDataUpdate().Add(this, &SafeZoneEconomyDisplayer::RefreshCurrentcyText);
  // OnDisable removes the same handlers; without that pairing each re-enable would add another,
  // and one tap would open the shop several times.
  for (const auto& ref : addCurrencyButtons)
    if (engine::Button* button = ref.Get()) button->onClick.Add(this, &SafeZoneEconomyDisplayer::OpenCoinShop);
}

void SafeZoneEconomyDisplayer::OnDisable() {
  Korvane::PlayerDataManager::onCurrencyDataUpdate().Remove(this, &SafeZoneEconomyDisplayer::RefreshCurrentcyText);
  for (const auto& ref : addCurrencyButtons)
    if (engine::Button* button = ref.Get()) button->onClick.Remove(this, &SafeZoneEconomyDisplayer::OpenCoinShop);
}

void SafeZoneEconomyDisplayer::OpenCoinShop() { Korvane::MarketServices::OpenShoppingCoinUIPanel(); }

void SafeZoneEconomyDisplayer::RefreshCurrentcyText() {
  const auto currency = Korvane::PlayerDataManager::GetCurrencyData();
  const auto write = [](const engine::Ref<engine::Text>& label, std::uint32_t amount) {
    if (auto* text = label.Get()) text->text = std::to_string(amount);
  };
  write(diamondText, currency.diamond);
  write(coinText, currency.coin);
  write(medalText, currency.medal);
  write(copperText, currency.copper);
  write(silverText, currency.steel);
}

// These lines stand outside any namespace, hence the qualified names; each pairs with a
// KORVANE_DECLARE_TYPE in the header, so a new type needs both.
KORVANE_DEFINE_TYPE(Korvane::UI::LevelUpHandler)
KORVANE_DEFINE_TYPE(Korvane::UI::UILevelUpObject)
KORVANE_DEFINE_TYPE(Korvane::UI::UILevelUp)
KORVANE_DEFINE_TYPE(Korvane::UI::StaminaUI)
KORVANE_DEFINE_TYPE(Korvane::UI::ButtonVIPLock)
KORVANE_DEFINE_TYPE(Korvane::UI::SceneLoadingBackGroundManager)
KORVANE_DEFINE_TYPE(SafeZoneEconomyDisplayer)
