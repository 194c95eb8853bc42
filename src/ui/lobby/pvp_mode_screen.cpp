/*
 * Drives the PvP menu from card click to matching request. A card hands its mode name to the
 * screen, which looks up the index in the game settings, then sends the start itself or puts a
 * team readiness query in front of it. Two flags, one for matching and one for a running query,
 * span these asynchronous steps, and session events reset them. Answers that can arrive late hold
 * a Ref to the screen and test it before touching anything. Button and session subscriptions last
 * from Awake to OnDestroy, the currency subscription from OnEnable to OnDisable.
 */
#include "ui/lobby/pvp_mode_screen.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>

#include "client/playerdata/player_data_manager.h"
#include "client/session/korvane_game_manager.h"
#include "client/session/network_event_listener.h"
#include "content/localization/localization_message_center.h"
#include "engine/core/debug.h"
#include "engine/core/world_local.h"
#include "ui/lobby/battle_pass_ui.h"
#include "ui/lobby/match_time_info.h"
#include "ui/lobby/rank_reward_ui.h"
#include "ui/lobby/ranked_season_ui.h"
#include "ui/menus/main_menu_panel_manager.h"
#include "ui/toolkit/dialogs.h"
#include "ui/toolkit/ui_helpers.h"
#include "ui/toolkit/ui_sound.h"

namespace Korvane::UI {

namespace pvpmodescreen_detail {

// Filled in Awake and cleared in OnDestroy by the screen that still owns it; instance() reads it.
engine::WorldLocal<engine::Ref<PVPDirectlyGameModeUI>> lastScreen;

void Click() { UISoundEffectClipManager::PlaySFX(UISoundType::StandardButton); }

// Null while there are no game settings, so callers must test it before walking the modes.
const std::vector<GameModeSetting>* Modes() {
  const KorvaneGameSettings* settings = KorvaneGameManager::gameSettings();
  return settings ? &settings->gameModeSettings : nullptr;
}

void Show(const engine::Ref<engine::GameObject>& object, bool shown) {
  if (auto* o = object.Get()) o->SetActive(shown);
}

void SetText(const engine::Ref<engine::Text>& label, const std::string& text) {
  if (auto* l = label.Get()) l->text = text;
}

// "<hours>h <minutes>m" of the span to `time`, days counted into the hours, never below zero.
std::string HoursAndMinutes(UtcTime time, UtcTime now) {
  // The cast drops the seconds and max() turns a past moment into 0. A span of 1565 minutes gives
  // "26h 5m", 90 seconds give "0h 1m".
  const auto span = std::max(std::chrono::duration_cast<std::chrono::minutes>(time - now), std::chrono::minutes{0});
  return std::to_string(span.count() / 60) + "h " + std::to_string(span.count() % 60) + "m";
}

std::string DateAndTime(UtcTime time) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(time);
  std::tm parts{};
  // Breaks the time down in UTC, not local time. gmtime_r fills the caller's struct, so no static
  // buffer is shared. The text takes 19 characters for a four-digit year, well within the 32.
  gmtime_r(&seconds, &parts);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &parts);
  return text;
}

std::string Translated(const std::string& term) { return LocalizationMessageCenter::GetTermTranslation(term); }

}  // namespace pvpmodescreen_detail

namespace pvp = pvpmodescreen_detail;

// ---- the card ----

::ScrollItemScale* PVPDirectlyGameModeComponent::scrollItemScale() {
  // The flag, not the pointer, records that the lookup ran. A card without the component is
  // therefore searched once and keeps answering null, even if the component is added later.
  if (!lookedUp_) {
    scrollItemScale_ = gameObject()->GetComponent<::ScrollItemScale>();
    lookedUp_ = true;
  }
  return scrollItemScale_.Get();
}

// May run again on the same card when the list is refilled. The click handler is attached once,
// and it reads the name and callback at click time, so a later Setup replaces what a click does
// without adding a second handler.
void PVPDirectlyGameModeComponent::Setup(const std::string& sprite, const std::string& modeName, bool isLocked,
                                         std::function<void(const std::string&)> callback) {
  modeName_ = modeName;
  donecallback_ = std::move(callback);
  if (auto* image = gameModeImage.Get()) image->sprite = sprite;
  UIExtensions::SetLocalizeText(modeText.Get(), modeName);
  // The lock is just a picture: the button stays clickable, and SetModeIndex decides whether the
  // name leads anywhere.
  pvp::Show(lockedBg, isLocked);
  if (auto* button = modeBtn.Get(); button && !bound_) {
    button->onClick.Add(this, &PVPDirectlyGameModeComponent::Clicked);
    bound_ = true;
  }
}

void PVPDirectlyGameModeComponent::Clicked() {
  // A copy runs: the callback may refill the list this card belongs to.
  if (auto callback = donecallback_) callback(modeName_);
}

void PVPDirectlyGameModeComponent::OnDestroy() {
  // Removes the handler only if Setup attached it and the button still exists.
  if (auto* button = modeBtn.Get(); button && bound_) button->onClick.Remove(this, &PVPDirectlyGameModeComponent::Clicked);
}

// ---- the screen ----

PVPDirectlyGameModeUI* PVPDirectlyGameModeUI::instance() { return pvp::lastScreen.Get().Get(); }

// Keeps the token beside the button so OnDestroy can undo the subscription. Many of the actions
// capture this, so a subscription must not outlive the screen. An unassigned button is skipped.
void PVPDirectlyGameModeUI::Bind(const engine::Ref<engine::Button>& button, std::function<void()> action) {
  if (auto* b = button.Get()) bound_.emplace_back(b, b->onClick.Subscribe(std::move(action)));
}

void PVPDirectlyGameModeUI::Awake() {
  // A screen woken later takes the slot over; the earlier one stays registered with the session.
  pvp::lastScreen.Get() = engine::Ref<PVPDirectlyGameModeUI>(this);
  KorvaneGameManager::RegisterEventListener(this);
  Bind(backToLobbyButton, [this] {
    SwitchTab(PVPTab::Lobby);
    pvp::Click();
  });
  Bind(casualGameType, [this] { SwitchToCasual(); });
  Bind(rankedGameType, [this] {
    // Ranked and custom play are for players without a team. This start skips the Ranked tab and
    // passes true directly, so isRanked_ keeps the value the current tab gave it.
    if (NetworkEventListener::teamStatus() != TeamStatus::NotInTeam) return;
    StartPVP(true);
    pvp::Click();
  });
  Bind(customGameType, [this] {
    if (NetworkEventListener::teamStatus() != TeamStatus::NotInTeam) return;
    SwitchTab(PVPTab::Custom);
    pvp::Click();
  });
  Bind(standingButton, [] {
    if (auto* manager = MainMenuPanelManager::instance()) manager->OpenStandingUI();
  });
  Bind(rankButton, [] {
    if (auto* manager = MainMenuPanelManager::instance()) manager->OpenRankUI();
  });
  // Both screens come back here.
  Bind(battlePassButton, [] {
    if (BattlePassUI* screen = BattlePassUI::instance()) screen->Show(typeid(PVPDirectlyGameModeUI));
  });
  Bind(rankRewardButton, [] {
    if (RankRewardUI* screen = RankRewardUI::instance()) screen->Show(typeid(PVPDirectlyGameModeUI));
  });
  // One of the two at a time: the browser's rows would lie under the creation form.
  Bind(createRoomButton, [this] {
    pvp::Show(joinRoomPanel, false);
    OpenCreateRoomPanel();
    pvp::Click();
  });
  Bind(joinRoomButton, [this] {
    pvp::Show(createRoomPanel, false);
    OpenJoinRoomPanel();
    pvp::Click();
  });
}

void PVPDirectlyGameModeUI::OnDestroy() {
  KorvaneGameManager::UnregisterEventListener(this);
  for (auto& [button, token] : bound_)
    if (auto* b = button.Get()) b->onClick.Unsubscribe(token);
  bound_.clear();
  // Clears the slot only when it still points here. If a newer screen has taken it, that one must
  // stay reachable.
  if (instance() == this) pvp::lastScreen.Get() = nullptr;
}

// Starts each showing from a clean state. The element list has to be complete before Setup,
// because Setup gets its size and SetupCallback reads it by index.
void PVPDirectlyGameModeUI::OnEnable() {
  isMatching_ = false;
  pvp::Show(createRoomPanel, false);
  pvp::Show(joinRoomPanel, false);
  gameModeUIElementList_.clear();
  if (const auto* modes = pvp::Modes()) {
    for (const GameModeSetting& mode : *modes) {
      if (mode.mapType != MapType::PVP) continue;
      // The display name doubles as the key: the card passes it back and SetModeIndex searches the
      // settings for the same string.
      gameModeUIElementList_.push_back({mode.displayName, mode.icon.assetName, false});
    }
  }
  gameModeUIElementList_.insert(gameModeUIElementList_.end(), futureGameModeList.begin(), futureGameModeList.end());
  Setup(static_cast<int32_t>(gameModeUIElementList_.size()),
        [this](engine::GameObject* item, int32_t index) { SetupCallback(item, index); }, true);
  CheckForRankedPvpAvailablity();
  SwitchTab(PVPTab::Lobby);
  UpdateSeasonTime();
  // Pairs with OnDisable: the flag keeps one currency subscription at a time, and a hidden screen
  // gets no ticket updates.
  if (!currencySubscribed_) {
    PlayerDataManager::onCurrencyDataUpdate().Add(this, &PVPDirectlyGameModeUI::UpdateTicket);
    currencySubscribed_ = true;
  }
}

void PVPDirectlyGameModeUI::OnDisable() {
  ScrollRectBase::OnDisable();
  pvp::Show(createRoomPanel, false);
  pvp::Show(joinRoomPanel, false);
  if (currencySubscribed_) {
    PlayerDataManager::onCurrencyDataUpdate().Remove(this, &PVPDirectlyGameModeUI::UpdateTicket);
    currencySubscribed_ = false;
  }
}

void PVPDirectlyGameModeUI::SetupCallback(engine::GameObject* itemObj, int32_t index) {
  // An index outside the list leaves the item unfilled, but the base callback below still runs for
  // it.
  if (itemObj && index >= 0 && index < static_cast<int32_t>(gameModeUIElementList_.size())) {
    if (auto* card = itemObj->GetComponent<PVPDirectlyGameModeComponent>()) {
      const PVPGameModeUIElement& element = gameModeUIElementList_[static_cast<std::size_t>(index)];
      card->Setup(element.sprite, element.modeName, element.isLocked,
                  [this](const std::string& name) { SetModeIndex(name); });
      // The scaling component gets the midpoint's position as it is now, not a reference that
      // follows it.
      if (auto* scale = card->scrollItemScale(); scale && midPoint.Get()) scale->Setup(midPoint.Get()->transform()->position());
    }
  }
  ScrollRectBase::SetupCallback(itemObj, index);
}

// Hides the objects of all four tabs before showing the chosen one's. This order matters for an
// object listed under several tabs: hiding last would switch off something the chosen tab needs.
// Several entries for one tab are all applied.
void PVPDirectlyGameModeUI::SwitchTab(PVPTab tab) {
  for (PVPTab each : {PVPTab::Casual, PVPTab::Lobby, PVPTab::Ranked, PVPTab::Custom})
    for (const PVPTabElement& element : tabs)
      if (element.tab == each)
        for (const auto& object : element.toggleObject) pvp::Show(object, false);
  for (const PVPTabElement& element : tabs)
    if (element.tab == tab)
      for (const auto& object : element.toggleObject) pvp::Show(object, true);
  // SetModeIndex reads this later, so the open tab decides whether a chosen card starts a ranked
  // or a casual matching.
  isRanked_ = tab == PVPTab::Ranked;
  static const char* const titles[][2] = {
      {"PVP MENU", "GAME TYPE"}, {"CASUAL", "Game Mode"}, {"RANKED", "Game Mode"}, {"CUSTOM GAME", "Game Mode"}};
  // The titles follow the enum's numbers: Lobby 0, Casual 1, Ranked 2, Custom 3. A new tab needs
  // its own row and a wider clamp, or it would show the title of row 3.
  const int row = std::clamp(static_cast<int>(tab), 0, 3);
  pvp::SetText(titleText, pvp::Translated(titles[row][0]));
  pvp::SetText(subTitleText, pvp::Translated(titles[row][1]));
}

// Has no team test, unlike the ranked and custom buttons, so team members reach the cards and
// StartPVP sorts out their roles.
void PVPDirectlyGameModeUI::SwitchToCasual() {
  SwitchTab(PVPTab::Casual);
  pvp::Click();
}

void PVPDirectlyGameModeUI::SetModeIndex(const std::string& modeName) {
  const auto* modes = pvp::Modes();
  if (!modes) return;
  const auto found = std::find_if(modes->begin(), modes->end(),
                                  [&modeName](const GameModeSetting& mode) { return mode.displayName == modeName; });
  // An announced mode, or a card naming nothing configured, starts nothing.
  if (found == modes->end()) return;
  // The position in the whole settings array, not in the card list. With one PvE mode followed by
  // PvP modes A and B, B is card 1 but gets index 2. If two modes share a display name, the first
  // wins.
  gameModeIndex_ = static_cast<int32_t>(found - modes->begin());
  StartPVP(isRanked_);
  pvp::Click();
}

void PVPDirectlyGameModeUI::SendStart(bool isRanked, bool withTeam) {
  bool sent = false;
  if (isRanked) {
    sent = KorvaneGameManager::StartRankedPVPMatching(withTeam);
  } else {
    // Clamped to the array here: a wider index would wrap in the byte the session sends.
    const auto* modes = pvp::Modes();
    const int32_t last = modes && !modes->empty() ? static_cast<int32_t>(modes->size()) - 1 : 0;
    // With three modes, index 7 becomes 2 and the initial -1 becomes 0. With 300 modes the limit
    // is 255, since 256 would turn into 0 in a byte. Missing or empty settings give 0.
    const int32_t index = std::clamp(gameModeIndex_, 0, std::min(last, 255));
    sent = KorvaneGameManager::StartPVPMatching(withTeam, static_cast<std::uint8_t>(index));
  }
  // A start the session refused (no connection, a matching already running) is no matching.
  if (!sent) isMatching_ = false;
}

// Without team members the start goes out at once. A leader first asks the team, and SendStart
// runs from the second callback. A plain member, or a leader whose query is still running, just
// gets the panel.
void PVPDirectlyGameModeUI::StartPVP(bool isRanked) {
  // Set before anything is sent, because SendStart clears it again when the session refuses.
  isMatching_ = true;
  const auto& members = NetworkEventListener::teamMembers();
  if (members.empty()) {
    SendStart(isRanked, false);
  } else if (NetworkEventListener::teamStatus() == TeamStatus::TeamLeader && !queryingForReadiness_) {
    queryingForReadiness_ = true;
    // Both callbacks can fire after the screen is gone, so they hold a Ref and test it. isRanked
    // is captured by value, so changing tabs during the query does not change the kind of matching
    // requested.
    engine::Ref<PVPDirectlyGameModeUI> self(this);
    KorvaneGameManager::InitiateTeamReadinessQuery(
        [self](bool ok, const OptionalText& error) {
          if (ok) return;
          // A query that failed to start must release the flag, or the leader could not ask again.
          if (auto* screen = self.Get()) screen->queryingForReadiness_ = false;
          if (auto* dialog = ErrorDialog::instance()) dialog->Show(error.value_or("Unknown error"), nullptr);
        },
        [self, isRanked] {
          if (auto* screen = self.Get()) screen->SendStart(isRanked, true);
        });
  }
  if (auto* manager = MainMenuPanelManager::instance()) manager->OpenPVPPanel();
}

// These two show their own panel and leave the other alone. The button handlers in Awake hide the
// other one first, and a new caller has to do the same.
void PVPDirectlyGameModeUI::OpenCreateRoomPanel() { pvp::Show(createRoomPanel, true); }
void PVPDirectlyGameModeUI::OpenJoinRoomPanel() { pvp::Show(joinRoomPanel, true); }

void PVPDirectlyGameModeUI::CheckForRankedPvpAvailablity() {
  // Ranked play stays locked until an answer opens it. For a player in a team no question is sent,
  // so the lock remains.
  if (auto* ranked = rankedGameType.Get()) ranked->interactable = false;
  pvp::Show(rankLocked, true);
  pvp::Show(rankAvailableTime, false);
  if (NetworkEventListener::teamStatus() != TeamStatus::NotInTeam) return;
  engine::Ref<PVPDirectlyGameModeUI> self(this);
  KorvaneGameManager::CheckForRankedMatchAvailabitiy([self](bool available, const MatchingAvailability& availability) {
    auto* screen = self.Get();
    if (!screen) return;
    // Needs both an open window and enough to pay. With the window open but the cost out of reach,
    // the lock shows while the times stay hidden, since those depend on available alone.
    const bool open = available && availability.affordable;
    if (auto* ranked = screen->rankedGameType.Get()) ranked->interactable = open;
    pvp::Show(screen->rankLocked, !open);
    pvp::Show(screen->rankUnlocked, open);
    pvp::Show(screen->rankAvailableTime, !available);
    engine::Debug::Log("Start Time: " + pvp::DateAndTime(availability.startTime));
    engine::Debug::Log("End Time: " + pvp::DateAndTime(availability.endTime));
    const UtcTime now = LobbyClock::Now();
    pvp::SetText(screen->rankStartTimeText, pvp::HoursAndMinutes(availability.startTime, now));
    pvp::SetText(screen->rankRemainingTimeText, pvp::HoursAndMinutes(availability.endTime, now));
    // Has to follow the line that shows the times for a closed window: with nothing scheduled
    // there is no countdown to show, so this overrides it.
    if (availability.noScheduledTime) pvp::Show(screen->rankAvailableTime, false);
    if (const auto& info = KorvaneGameManager::state().currentRankedBattleSeasonInfo)
      if (const auto* season = KorvaneGameManager::SeasonOf(*info))
        pvp::SetText(screen->rankBattleCost, std::to_string(season->arenaTicketCost));
  });
}

void PVPDirectlyGameModeUI::UpdateSeasonTime() {
  const auto& info = KorvaneGameManager::state().currentRankedBattleSeasonInfo;
  if (!info) return;
  if (const auto* season = KorvaneGameManager::SeasonOf(*info)) {
    DateTime start{}, end{};
    season->GetSeasonStartEndTime(info->seasonNumber, start, end);
    pvp::SetText(roundText, SeasonRoundText(info->seasonNumber) + " : " + SeasonDate(start) + " - " + SeasonDate(end));
  }
  UpdateTicket();
}

void PVPDirectlyGameModeUI::UpdateTicket() {
  // Tested before the currency is read. Until the data has arrived, the label keeps its present
  // text.
  if (!PlayerDataManager::playerData().CurrencyData) return;
  pvp::SetText(ownedTicketCount, std::to_string(PlayerDataManager::GetCurrencyData().arenaTicket));
}

void PVPDirectlyGameModeUI::OnDisconnected() {
  isMatching_ = false;
  queryingForReadiness_ = false;
}

void PVPDirectlyGameModeUI::OnRefreshTeamReadinessState(const std::vector<PlayerTeamReadinessInfo>*,
                                                       RefreshTeamReadinessQueryStatus status) {
  // Other statuses leave the query running; after End the leader can start a new one.
  if (status == RefreshTeamReadinessQueryStatus::End) queryingForReadiness_ = false;
}

void PVPDirectlyGameModeUI::OnRefreshTeamInfo(TeamStatus status, std::uint64_t, const std::vector<PlayerTeamMemberInfo>&,
                                             const std::vector<PlayerTeamMemberInfo>&) {
  // A player who no longer leads has no query of their own to wait for. Clearing the flag lets
  // them ask afresh if they lead again.
  if (status != TeamStatus::TeamLeader) queryingForReadiness_ = false;
}

// ---- the panel ----

void PVPPanel::AddAbortListener(std::function<void()> callback) {
  if (auto* notice = loadingNotice.Get()) notice->AddAbortListener(std::move(callback));
}

void PVPPanel::SetLoadingStatus(const std::string& message, LoadingMenuMode mode) {
  // Close also carries a message, which the notice receives as its closing text; other modes just
  // set the message.
  if (mode == LoadingMenuMode::Close) CloseLoadingMeassage(message);
  else SetLoadingMeassage(message);
}

void PVPPanel::SetLoadingMeassage(const std::string& message) {
  // Stored even when no notice is assigned, so currentMessage holds the last text either way.
  currentMessage = message;
  if (auto* notice = loadingNotice.Get()) notice->SetLoadingMeassage(message);
}

void PVPPanel::CloseLoadingMeassage(const std::string& message) {
  currentMessage = message;
  if (auto* notice = loadingNotice.Get()) notice->CloseLoadingMeassage(message);
}

}  // namespace Korvane::UI

KORVANE_DEFINE_TYPE(Korvane::UI::PVPDirectlyGameModeComponent)
KORVANE_DEFINE_TYPE(Korvane::UI::PVPDirectlyGameModeUI)
KORVANE_DEFINE_TYPE(Korvane::UI::PVPPanel)
