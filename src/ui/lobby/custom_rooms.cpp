/*
 * Lets a player create, find, join and wait in custom PvP rooms. The creation form and the browser
 * send their requests through KorvaneGameManager and then open the PvP panel, while the lobby
 * registers as a matching listener and redraws from each room record it is given. Modes and maps
 * travel as indexes into the game settings' lists, so indexes from a room record are checked
 * before use. Answers may come after a screen is gone, so callbacks hold an engine::Ref and test
 * it. Text from other players is escaped before it reaches a label.
 */
#include "ui/lobby/custom_rooms.h"

#include <algorithm>
#include <cmath>

#include "client/session/korvane_game_manager.h"
#include "client/session/network_event_listener.h"
#include "content/localization/localization_message_center.h"
#include "engine/core/debug.h"
#include "engine/core/time.h"
#include "match/game_rule_asset.h"
#include "match/team_based_game_rule.h"
#include "ui/menus/entrance_text.h"
#include "ui/menus/main_menu_panel_manager.h"
#include "ui/toolkit/dialogs.h"
#include "ui/toolkit/game_ui_setting_center.h"
#include "ui/toolkit/ui_sound.h"

namespace Korvane::UI {

namespace customrooms_detail {

void Click() { UISoundEffectClipManager::PlaySFX(UISoundType::StandardButton); }
void Show(const engine::Ref<engine::GameObject>& object, bool shown) {
  if (auto* o = object.Get()) o->SetActive(shown);
}
void SetText(const engine::Ref<engine::Text>& label, const std::string& text) {
  if (auto* t = label.Get()) t->text = text;
}
void ShowError(const std::string& text) {
  if (auto* dialog = ErrorDialog::instance()) dialog->Show(text, nullptr);
}
// Null while there are no game settings; callers treat that as having no modes.
const std::vector<GameModeSetting>* Modes() {
  const KorvaneGameSettings* settings = KorvaneGameManager::gameSettings();
  return settings ? &settings->gameModeSettings : nullptr;
}
bool IsTeamLeader() { return NetworkEventListener::teamStatus() == TeamStatus::TeamLeader; }
// False for everyone while the session has no username, so no row is then marked as the player's
// own.
bool IsSelf(const std::string& name) {
  const auto& self = KorvaneGameManager::state().username;
  return self && *self == name;
}
// Records the button together with its token, so that Unbind can undo exactly what was subscribed.
// A missing button is skipped and leaves no entry.
void Bind(std::vector<std::pair<engine::Ref<engine::Button>, engine::EventToken>>& bound,
          const engine::Ref<engine::Button>& button, std::function<void()> action) {
  if (auto* b = button.Get()) bound.emplace_back(b, b->onClick.Subscribe(std::move(action)));
}
// Buttons may be destroyed before the screen that bound them, hence the test on each. Clearing the
// list makes a second call harmless.
void Unbind(std::vector<std::pair<engine::Ref<engine::Button>, engine::EventToken>>& bound) {
  for (auto& [button, token] : bound)
    if (auto* b = button.Get()) b->onClick.Unsubscribe(token);
  bound.clear();
}

}  // namespace customrooms_detail

namespace cr = customrooms_detail;

// Counts UTF-16 code units without converting the string: each lead byte adds one, or two from
// 0xF0 up, and continuation bytes add nothing. A one-byte letter, a two-byte letter and a
// four-byte emoji are 7 bytes but 1 + 1 + 2 = 4 units. The input is taken to be valid UTF-8.
std::size_t Utf16Length(const std::string& utf8) {
  std::size_t units = 0;
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    const auto c = static_cast<unsigned char>(utf8[i]);
    if ((c & 0xC0) == 0x80) continue;  // a continuation byte
    units += c >= 0xF0 ? 2 : 1;        // beyond the basic plane: a surrogate pair
  }
  return units;
}

// ---- room creation ----

void CreateRoomUI::Awake() {
  if (auto* slider = maxPlayersSlider.Get()) {
    slider->minValue = k_minPlayers;
    slider->maxValue = k_maxPlayers;
    slider->SetValue(k_maxPlayers);
  }
  std::vector<Option> modes;
  if (const auto* all = cr::Modes()) {
    for (std::size_t i = 0; i < all->size(); ++i) {
      if ((*all)[i].mapType != MapType::PVP) continue;
      // Only PvP modes are offered, so a selector position is not a settings index. With modes
      // PVE, PVP, PVP the map holds {1, 2}, and picking the first option means mode 1. Options and
      // map must be filled in the same order.
      gameModeIndexMap_.push_back(static_cast<int32_t>(i));
      modes.push_back(Option{(*all)[i].displayName, engine::Color::white, {}, engine::Color::white});
    }
  }
  if (auto* selector = gameModeSelecotr.Get()) {
    selector->SetOptions(std::move(modes));
    // The first map list is filled by hand, because the change handler is subscribed only
    // afterwards.
    RefreshMapSelector(selector->GetIndex());
    modeToken_ = selector->onIndexChanged.Subscribe([this](int32_t index) { RefreshMapSelector(index); });
    subscribed_ = true;
  }
  if (auto* ok = okButton.Get()) okToken_ = ok->onClick.Subscribe([this] { CreateRoom(); });
}

void CreateRoomUI::OnDestroy() {
  if (auto* selector = gameModeSelecotr.Get(); selector && subscribed_) selector->onIndexChanged.Unsubscribe(modeToken_);
  if (auto* ok = okButton.Get(); ok && okToken_) ok->onClick.Unsubscribe(okToken_);
  subscribed_ = false;
}

// Each opening starts from a blank form. The maps are refreshed directly, so they match mode 0
// whether or not SetIndex raises a change. The map index is reset after that, once the new options
// are in place.
void CreateRoomUI::OnEnable() {
  if (auto* selector = gameModeSelecotr.Get()) {
    selector->SetIndex(0);
    RefreshMapSelector(selector->GetIndex());
  }
  if (auto* selector = mapSelector.Get()) selector->SetIndex(0);
  if (auto* slider = maxPlayersSlider.Get()) slider->SetValue(k_maxPlayers);
  if (auto* field = descriptionInputField.Get()) field->text.clear();
  if (auto* field = passwordInputField.Get()) field->text.clear();
}

// Polls the form every frame instead of listening to each field. Writing the rounded count back
// makes the slider snap to whole players and keeps it equal to the number shown.
void CreateRoomUI::LateUpdate() {
  if (auto* ok = okButton.Get()) ok->interactable = validate(false);
  const int32_t players = GetMaxPlayers();
  if (auto* slider = maxPlayersSlider.Get()) slider->SetValue(static_cast<float>(players));
  cr::SetText(maxPlayersDisplay, std::to_string(players));
}

// `k` is a position in the mode selector, translated through gameModeIndexMap_ before the settings
// are read. A negative or too large position leaves the current maps alone.
void CreateRoomUI::RefreshMapSelector(int32_t k) {
  auto* selector = mapSelector.Get();
  const auto* all = cr::Modes();
  if (k < 0 || !selector || !all || static_cast<std::size_t>(k) >= gameModeIndexMap_.size()) return;
  std::vector<Option> maps;
  for (const GameMapSetting& map : (*all)[gameModeIndexMap_[k]].gameMapSettings)
    maps.push_back(Option{map.displayName, engine::Color::white, map.customMatchSprite.assetName, engine::Color::white});
  selector->SetOptions(std::move(maps));
}

// Limits are measured in UTF-16 units, not bytes, so accented text is not cut short. A field the
// layout lacks counts as valid, and CreateRoom then sends an empty string for it.
bool CreateRoomUI::validate(bool) const {
  const auto* description = descriptionInputField.Get();
  const auto* password = passwordInputField.Get();
  return (!description || Utf16Length(description->text) <= kDescriptionMax) &&
         (!password || Utf16Length(password->text) <= kPasswordMax);
}

// Rounds up before clamping: a slider at 5.2 gives 6, as long as that lies within k_minPlayers and
// k_maxPlayers. Without a slider the room gets the maximum.
int32_t CreateRoomUI::GetMaxPlayers() const {
  const float value = maxPlayersSlider.Get() ? maxPlayersSlider.Get()->value() : static_cast<float>(k_maxPlayers);
  return std::clamp(static_cast<int32_t>(std::ceil(value)), k_minPlayers, k_maxPlayers);
}

// Checks the form again rather than relying on the button state, which is refreshed only once per
// frame. A missing selector reads as -1 and ends the call without a request.
void CreateRoomUI::CreateRoom() {
  if (!validate(true)) return;
  const auto* modes = gameModeSelecotr.Get();
  const int32_t picked = modes ? modes->GetIndex() : -1;
  if (picked < 0 || static_cast<std::size_t>(picked) >= gameModeIndexMap_.size()) return;
  const int32_t map = mapSelector.Get() ? mapSelector.Get()->GetIndex() : -1;
  if (map < 0) return;  // a mode without maps makes no room
  // The mode goes out as its settings index, not its selector position. Mode and map are each
  // narrowed to one byte, so both must stay within 0 to 255.
  KorvaneGameManager::StartCustomPVPMatching(
      cr::IsTeamLeader(), static_cast<std::uint8_t>(gameModeIndexMap_[picked]), static_cast<std::uint8_t>(map),
      GetMaxPlayers(), descriptionInputField.Get() ? descriptionInputField.Get()->text : std::string(),
      passwordInputField.Get() ? passwordInputField.Get()->text : std::string());
  // The panel opens at once, without waiting for the request's outcome.
  if (auto* manager = MainMenuPanelManager::instance()) manager->OpenPVPPanel();
}

// ---- a room row ----

void CustomRoomComponent::Unbind() {
  if (auto* b = joinButton.Get(); b && bound_) b->onClick.Unsubscribe(joinToken_);
  bound_ = false;
}

void CustomRoomComponent::OnDestroy() { Unbind(); }

// Mode and map names are filled together or not at all: if either index is out of range, both stay
// blank. Passing -1 for both is how an unreadable room is drawn.
void CustomRoomComponent::Setup(int32_t gameModeIndex, const std::string& leader, const std::string& description,
                                int32_t mapIndex, int32_t players, int32_t maxPlayers, bool hasPassword,
                                std::function<void()> joinAction) {
  std::string modeName, mapName;
  const auto* modes = cr::Modes();
  if (modes && gameModeIndex >= 0 && static_cast<std::size_t>(gameModeIndex) < modes->size()) {
    const GameModeSetting& mode = (*modes)[gameModeIndex];
    if (mapIndex >= 0 && static_cast<std::size_t>(mapIndex) < mode.gameMapSettings.size()) {
      modeName = LocalizationMessageCenter::GetTermTranslation(mode.displayName);
      mapName = LocalizationMessageCenter::GetTermTranslation(mode.gameMapSettings[mapIndex].displayName);
    }
  }
  // Leader and description are other players' text.
  cr::SetText(gameModeText, modeName);
  cr::SetText(leaderText, EscapeRichText(leader));
  cr::SetText(descriptionText, EscapeRichText(description));
  cr::SetText(mapText, mapName);
  cr::SetText(playersText, std::to_string(players));
  cr::SetText(maxPlayersText, std::to_string(maxPlayers));
  if (auto* lock = lockImage.Get()) lock->gameObject()->SetActive(hasPassword);
  if (gameModeIndex >= 0 && static_cast<std::size_t>(gameModeIndex) < gameModeBackgroundSprites.size())
    if (auto* bg = backgroundImage.Get()) bg->sprite = gameModeBackgroundSprites[gameModeIndex];
  // Setup may run again on the same row, so the old handler goes first; otherwise one click would
  // also join the room shown before.
  Unbind();
  if (auto* b = joinButton.Get()) {
    joinToken_ = b->onClick.Subscribe(std::move(joinAction));
    bound_ = true;
  }
}

CustomPVPRoomElementInfo CustomPVPRoomList::OnAddListElement(const CustomPVPRoomElement& element,
                                                              engine::GameObject* row) {
  CustomPVPRoomElementInfo info;
  row->SetActive(true);
  info.component = row->GetComponent<CustomRoomComponent>();
  if (auto* component = info.component) {
    engine::Ref<JoinRoomUI> browser = joinRoomUI;
    // The handler owns a copy of the element, so it does not depend on the list that supplied it.
    // The browser is looked up at click time and the click does nothing if it is gone.
    auto join = [browser, element] {
      if (auto* b = browser.Get()) b->JoinRoom(element);
    };
    const auto& packet = element.packet;
    if (element.roomInfo) {
      const CustomPVPRoomInfo& room = *element.roomInfo;
      component->Setup(room.gameModeIndex, packet.leader.username, room.description, room.mapIndex, packet.membersCount,
                       packet.maxMembersCount, room.hasPassword, std::move(join));
    } else {
      // An unreadable record: the room shows without mode and map, and asks for a password
      // since nothing says it has none.
      component->Setup(-1, packet.leader.username, "", -1, packet.membersCount, packet.maxMembersCount, true,
                       std::move(join));
    }
  }
  return info;
}

// ---- the room browser ----

void JoinRoomUI::Awake() {
  if (auto* list = roomList.Get()) list->Setup(this);
  cr::Bind(bound_, enterPasswordButton, [this] { EnterPassword(); });
  cr::Bind(bound_, cancelPasswordButton, [this] { CancelEnterPassword(); });
  cr::Bind(bound_, refreshButton, [this] { RefreshRoomList(); });
}

void JoinRoomUI::OnDestroy() { cr::Unbind(bound_); }

// The list starts empty with the "no rooms" text showing until an answer arrives. If a request
// from an earlier opening is still pending, no second one is sent and its answer fills the list.
void JoinRoomUI::OnEnable() {
  cr::Show(enterPasswordUI, false);
  if (auto* list = roomList.Get()) list->Clear();
  cr::Show(noRoomsText, true);
  RefreshRoomList();
}

void JoinRoomUI::OnDisable() { cr::Show(enterPasswordUI, false); }

void JoinRoomUI::RefreshRoomList() {
  if (refreshing_) return;
  // Set before the call, so an answer delivered during the call can clear it; setting it
  // afterwards could leave refreshing blocked.
  refreshing_ = true;
  engine::Ref<JoinRoomUI> self(this);
  const bool sent = KorvaneGameManager::FindCustomPVPMatchingRooms(
      [self](bool success, const std::vector<SimpleMatchingRoomDataPacket>* rooms) {
        if (auto* browser = self.Get()) browser->OnRooms(success, rooms);
      });
  // An unsent request gets no answer: a later refresh may try again.
  if (!sent) refreshing_ = false;
}

// `rooms` may be null and is only read during this call, so each packet is copied into an element
// with its decoded record. A failed request looks the same as an empty list to the player.
void JoinRoomUI::OnRooms(bool success, const std::vector<SimpleMatchingRoomDataPacket>* rooms) {
  refreshing_ = false;
  if (!success || !rooms) {
    if (auto* list = roomList.Get()) list->Clear();
    cr::Show(noRoomsText, true);
    return;
  }
  std::vector<CustomPVPRoomElement> elements;
  elements.reserve(rooms->size());
  for (const auto& packet : *rooms) elements.push_back({packet, CustomPVPRoomInfo::Read(packet.roomData)});
  if (auto* list = roomList.Get()) list->Refresh(elements, true);
  cr::Show(noRoomsText, elements.empty());
}

void JoinRoomUI::JoinRoom(const CustomPVPRoomElement& room) {
  // A room whose record cannot be read is treated as locked, matching the lock its row shows.
  const bool locked = !room.roomInfo || room.roomInfo->hasPassword;
  if (locked) {
    // Keeps its own copy, since the list can be refreshed while the password is being typed.
    matchingRoomToJoin_ = room;
    if (auto* field = passwordInputField.Get()) field->text.clear();
    // EnterPassword disables this button when it sends, so each new prompt has to enable it again.
    if (auto* b = enterPasswordButton.Get()) b->interactable = true;
    cr::Show(enterPasswordUI, true);
    return;
  }
  engine::Ref<JoinRoomUI> self(this);
  KorvaneGameManager::JoinMatchingRoom(room.packet.matchingRoomID, "", [self](bool success, const OptionalText& error) {
    if (auto* browser = self.Get()) browser->OnJoined(success, error);
  });
}

// Does nothing until JoinRoom has chosen a locked room. The button is disabled to stop a second
// request while the first is under way.
void JoinRoomUI::EnterPassword() {
  if (!matchingRoomToJoin_) return;
  if (auto* b = enterPasswordButton.Get()) b->interactable = false;
  engine::Ref<JoinRoomUI> self(this);
  const std::string password = passwordInputField.Get() ? passwordInputField.Get()->text : std::string();
  KorvaneGameManager::JoinMatchingRoom(matchingRoomToJoin_->packet.matchingRoomID, password,
                                       [self](bool success, const OptionalText& error) {
                                         if (auto* browser = self.Get()) {
                                           // The prompt closes on success and failure alike.
                                           // Another try goes through JoinRoom, which clears the
                                           // field and enables the button.
                                           cr::Show(browser->enterPasswordUI, false);
                                           browser->OnJoined(success, error);
                                         }
                                       });
}

// Shared end of both join paths. Success opens the PvP panel; failure shows the given reason, or a
// generic text when it is missing or empty.
void JoinRoomUI::OnJoined(bool success, const OptionalText& error) {
  if (success) {
    if (auto* manager = MainMenuPanelManager::instance()) manager->OpenPVPPanel();
    return;
  }
  // The session has translated the master's code; it is still the peer's text.
  const std::string text = error && !error->empty() ? *error : LocalizationMessageCenter::GetTermTranslation("Unknown error");
  // Falls back to the error dialog when there is no notice dialog, so the reason is still shown.
  if (auto* dialog = NoticeDialog::instance()) dialog->Show(EscapeRichText(text), nullptr);
  else cr::ShowError(EscapeRichText(text));
}

void JoinRoomUI::CancelEnterPassword() { cr::Show(enterPasswordUI, false); }

// ---- the lobby ----

void CustomPVPMemberUI::Setup(bool isReady, const std::string& playerName, uint32_t level, uint8_t teamID,
                              uint32_t ladderRank) {
  cr::Show(selfMark, cr::IsSelf(playerName));
  cr::Show(ready, isReady);
  cr::Show(notReady, !isReady);
  cr::SetText(nameText, EscapeRichText(playerName));
  cr::SetText(levelText, std::to_string(level));
  cr::Show(teamNeutral, teamID == 0);
  cr::Show(teamA, teamID == 1);
  cr::Show(teamB, teamID == 2);
  if (auto* image = rankImage.Get()) {
    image->gameObject()->SetActive(true);
    if (const auto* center = GameUISettingCenter::instance())
      image->sprite = center->GetLadderRankSprite(static_cast<LadderRank>(ladderRank));
  }
}

// Shows a seat that is open but not taken: it reads as not ready, neutral and without a rank.
// Seats beyond the room's limit are hidden by RefreshCustomPVPUIs instead.
void CustomPVPMemberUI::Reset() {
  cr::Show(selfMark, false);
  cr::Show(ready, false);
  cr::Show(notReady, true);
  cr::SetText(nameText, "");
  cr::SetText(levelText, "");
  cr::Show(teamNeutral, true);
  cr::Show(teamA, false);
  cr::Show(teamB, false);
  if (auto* image = rankImage.Get()) image->gameObject()->SetActive(false);
}

void CustomPVPUI::Awake() {
  cr::Bind(bound_, startButton, [this] { StartGame(); });
  cr::Bind(bound_, quitButton, [this] { LeaveMatching(); });
  cr::Bind(bound_, changeTeamButton, [this] { ChangeTeam(); });
  cr::Bind(bound_, toggleButton, [this] { ToggleShow(); });
  // Registered by raw pointer, so OnDestroy must take it back before the object goes away.
  KorvaneGameManager::RegisterMatchingEventListener(this);
  registered_ = true;
}

void CustomPVPUI::OnDestroy() {
  if (registered_) KorvaneGameManager::UnregisterMatchingEventListener(this);
  registered_ = false;
  cr::Unbind(bound_);
}

// Events of other matching types are ignored. The pivot starts one full panel height down, and
// with `show_` set LateUpdate then slides it up to 0.
void CustomPVPUI::OnStartMatching(const MatchingRoomInfo& info) {
  if (info.matchingType != matchingType) return;
  isCurrentlyMatching_ = true;
  RefreshMatchinRoomInfo(info);
  show_ = true;
  if (auto* pivot = pivotTransform.Get()) pivot->anchoredPosition.y = -pivot->rect().height;
  cr::Show(content, true);
  RefreshIcons();
}

void CustomPVPUI::OnRefreshMatchingRoomData(const MatchingRoomInfo& info) {
  if (info.matchingType == matchingType) RefreshMatchinRoomInfo(info);
}

void CustomPVPUI::OnStopMatching(bool) {
  isCurrentlyMatching_ = false;
  cr::Show(content, false);
}

// Moves the panel towards its target at constant speed. Hidden, it rests at menuTopHeight minus
// its height: with a height of 600 and a top of 80 that is -520, against 0 when shown. Once the
// rest of the way fits in one step it lands on the target, which prevents swinging around it.
void CustomPVPUI::LateUpdate() {
  auto* pivot = pivotTransform.Get();
  if (!pivot || !content.Get() || !content.Get()->activeSelf()) return;
  const float target = show_ ? 0.0f : menuTopHeight - pivot->rect().height;
  const float step = menuSlideSpeed * engine::Time::deltaTime();
  float& y = pivot->anchoredPosition.y;
  y = std::abs(target - y) <= step ? target : y + (target > y ? step : -step);
}

void CustomPVPUI::RefreshIcons() {
  cr::Show(showIcon, !show_);
  cr::Show(hideIcon, show_);
}

void CustomPVPUI::ToggleShow() {
  show_ = !show_;
  RefreshIcons();
}

void CustomPVPUI::ShowOrHide(bool show) {
  show_ = show;
  RefreshIcons();
}

// A member without a "Team" property counts as team A; a value other than "A" counts as team B.
uint8_t CustomPVPUI::GetTeamID(const MatchingRoomMember& member) {
  const auto it = member.properties.find("Team");
  return it == member.properties.end() || it->second == "A" ? 1 : 2;
}

// Finds out whether a mode has teams by loading its rule and testing the type. The result is kept
// per mode index, failures included, so room updates do not load the rule or log the warning
// again. A rule that fails to load counts as having no teams.
bool CustomPVPUI::IsTeamMode(std::size_t modeIndex) {
  if (auto it = teamModes_.find(modeIndex); it != teamModes_.end()) return it->second;
  const auto* modes = cr::Modes();
  bool team = false;
  if (modes && modeIndex < modes->size() && !(*modes)[modeIndex].gameRule.empty()) {
    std::string error;
    const auto rule = LoadGameModeRule((*modes)[modeIndex], error);
    if (!rule) engine::Debug::LogWarning("CustomPVPUI: the rule of mode " + std::to_string(modeIndex) + ": " + error);
    team = dynamic_cast<const TeamBasedGameRule*>(rule.get()) != nullptr;
  }
  teamModes_[modeIndex] = team;
  return team;
}

// Redraws the whole lobby from one record. `roomInfo_` is stored first because the seat and button
// refreshes below read it.
void CustomPVPUI::RefreshMatchinRoomInfo(const MatchingRoomInfo& info) {
  roomInfo_ = info;
  // An unreadable record shows the first mode: the seats and buttons still work.
  const auto record = CustomPVPRoomInfo::Read(info.roomData);
  const auto* modes = cr::Modes();
  const std::size_t count = modes ? modes->size() : 0;
  // An index past the end is pulled back to the last mode: 7 of 4 modes becomes 3. Zero modes is
  // handled apart, as count - 1 would wrap around.
  const std::size_t modeIndex = count == 0 ? 0 : std::min<std::size_t>(record ? record->gameModeIndex : 0, count - 1);
  const bool team = count > 0 && IsTeamMode(modeIndex);
  cr::SetText(gameModeText, count > 0 ? (*modes)[modeIndex].displayName : std::string());
  cr::SetText(membersCountText, std::to_string(info.members.size()) + "/" + std::to_string(info.maxMembersCount));
  std::vector<CustomPVPMemberElement> elements;
  for (const MatchingRoomMember& member : info.members)
    elements.push_back({member.level, member.ladderRank, member.username, team ? GetTeamID(member) : uint8_t{0}});
  // Groups the seats by team while keeping the room's order inside each. Members on teams 2, 1, 2,
  // 1 are shown as second, fourth, first, third.
  std::stable_sort(elements.begin(), elements.end(),
                   [](const CustomPVPMemberElement& a, const CustomPVPMemberElement& b) { return a.teamID < b.teamID; });
  // Stays 0 in a mode without teams or when the player is not among the members.
  myTeamID_ = 0;
  for (const auto& element : elements)
    if (cr::IsSelf(element.nickname)) myTeamID_ = element.teamID;
  if (auto* b = changeTeamButton.Get()) b->gameObject()->SetActive(team);
  RefreshCustomPVPUIs(elements);
  RefreshButtons();
}

// Seats fall into three runs: taken, open, hidden. With 10 seats, a limit of 6 and 4 members,
// seats 0 to 3 are filled, 4 and 5 are reset and 6 to 9 are hidden. A negative limit counts as 0,
// and members beyond the last seat are not drawn.
void CustomPVPUI::RefreshCustomPVPUIs(const std::vector<CustomPVPMemberElement>& members) {
  const std::size_t seats = CustomPVPMemberUIs.size();
  const std::size_t allowed = std::min<std::size_t>(std::max<int>(roomInfo_.maxMembersCount, 0), seats);
  for (std::size_t i = 0; i < seats; ++i) {
    auto* seat = CustomPVPMemberUIs[i].Get();
    if (!seat) continue;
    if (i < members.size() && i < seats) {
      seat->gameObject()->SetActive(true);
      const auto& m = members[i];
      seat->Setup(true, m.nickname, m.level, m.teamID, m.ladderRank);
    } else if (i < allowed) {
      seat->gameObject()->SetActive(true);
      seat->Reset();
    } else {
      seat->gameObject()->SetActive(false);
    }
  }
  if (auto* area = content.Get()) engine::LayoutRebuilder::ForceRebuildLayoutImmediate(area->GetComponent<engine::RectTransform>());
}

// `onlyLeader` matters only when enabling: the button then follows whether the player leads the
// room. Disabling applies to everybody.
void CustomPVPUI::SetInteractable(engine::Button* button, bool interactable, bool onlyLeader) {
  if (!button) return;
  button->interactable = interactable && onlyLeader ? roomInfo_.isLeader : interactable;
}

// Start is available to the leader while the room is matching, and to nobody once it is starting,
// started or busy. Any other status leaves the start button and icon as they were, while quit is
// enabled on every refresh.
void CustomPVPUI::RefreshButtons() {
  switch (static_cast<MatchingRoomStatus>(roomInfo_.status)) {
    case MatchingRoomStatus::Matching:
      cr::Show(startingIcon, false);
      SetInteractable(startButton.Get(), true, true);
      break;
    case MatchingRoomStatus::Starting:
    case MatchingRoomStatus::Started:
    case MatchingRoomStatus::Busy:
      cr::Show(startingIcon, true);
      SetInteractable(startButton.Get(), false, false);
      break;
    default: break;
  }
  SetInteractable(quitButton.Get(), true, false);
}

// The local team is not changed here; it follows from the next room record. A player with no team
// yet asks for team 1.
void CustomPVPUI::ChangeTeam() {
  if (!isCurrentlyMatching_) return;
  SetPlayerTeam(myTeamID_ == 1 ? 2 : 1);
}

void CustomPVPUI::SetPlayerTeam(uint8_t teamID) {
  if (switchingTeam_) return;
  request_.clear();
  request_["Team"] = teamID == 1 ? "A" : "B";
  // Allows one team request at a time. It is set before sending so that an immediate answer can
  // clear it, and cleared here if nothing was sent.
  switchingTeam_ = true;
  engine::Ref<CustomPVPUI> self(this);
  const bool sent = KorvaneGameManager::SendMatchingRoomRequest(request_, [self](bool, const OptionalText&) {
    if (auto* lobby = self.Get()) lobby->switchingTeam_ = false;
  });
  if (!sent) switchingTeam_ = false;
}

void CustomPVPUI::StartGame() {
  SetInteractable(startButton.Get(), false, false);
  engine::Ref<CustomPVPUI> self(this);
  const bool sent = KorvaneGameManager::MatchingRoomStartGame(
      [self](bool success, const OptionalText& error, StartGameResponse response) {
        if (auto* lobby = self.Get()) lobby->OnStartAnswered(success, error, response);
      });
  // An unsent request takes the same path as a failed one, which shows the error and gives the
  // button back to the leader.
  if (!sent) OnStartAnswered(false, std::string("Not connected"), StartGameResponse::Error);
  cr::Click();
}

// `success` says the request went through and `response` says what came of it, so both are needed
// for a start. On a start the panel slides away and the button stays disabled until a room update
// sets it.
void CustomPVPUI::OnStartAnswered(bool success, const OptionalText& error, StartGameResponse response) {
  if (success && response == StartGameResponse::Success) {
    ShowOrHide(false);
    return;
  }
  if (success)
    cr::ShowError(response == StartGameResponse::NotEnoughMember ? "Not enough players" : "Failed to start game");
  else
    cr::ShowError(EscapeRichText(error && !error->empty() ? *error : LocalizationMessageCenter::GetTermTranslation("Unknown error")));
  SetInteractable(startButton.Get(), true, true);
}

// Both buttons are locked while the request is pending. Success needs nothing here, since
// OnStopMatching hides the lobby; a failure unlocks them, and its error is shown even if the lobby
// is gone by then.
void CustomPVPUI::LeaveMatching() {
  SetInteractable(startButton.Get(), false, false);
  SetInteractable(quitButton.Get(), false, false);
  engine::Ref<CustomPVPUI> self(this);
  KorvaneGameManager::StopMatching(cr::IsTeamLeader(), [self](bool success, const OptionalText& error) {
    if (success) return;
    if (auto* lobby = self.Get()) {
      lobby->SetInteractable(lobby->startButton.Get(), true, true);
      lobby->SetInteractable(lobby->quitButton.Get(), true, false);
    }
    cr::ShowError(EscapeRichText(error && !error->empty() ? *error : LocalizationMessageCenter::GetTermTranslation("Unknown error")));
  });
  cr::Click();
}

}  // namespace Korvane::UI

KORVANE_DEFINE_TYPE(Korvane::UI::CreateRoomUI)
KORVANE_DEFINE_TYPE(Korvane::UI::CustomRoomComponent)
KORVANE_DEFINE_TYPE(Korvane::UI::CustomPVPRoomList)
KORVANE_DEFINE_TYPE(Korvane::UI::JoinRoomUI)
KORVANE_DEFINE_TYPE(Korvane::UI::CustomPVPMemberUI)
KORVANE_DEFINE_TYPE(Korvane::UI::CustomPVPUI)
