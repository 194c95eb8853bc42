/*
 * Carries a player from a chosen stage into a cooperative matching room: creating one, quick
 * matching or joining one from the list, then showing the room with its members. The room choice
 * and the list act on the stage selected in PvEUI and send their requests through
 * KorvaneGameManager. The member window opens on the session's matching events, not on the answers
 * to those requests. The screens find each other through per-world instance references, and
 * replies hold an engine::Ref because a screen may be destroyed before its answer arrives.
 */
#include "ui/lobby/pve_rooms.h"

#include <algorithm>

#include "client/session/korvane_game_manager.h"
#include "client/session/matching_room_advertising_manager.h"
#include "client/session/network_event_listener.h"
#include "content/items/databases.h"
#include "engine/core/debug.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/core/world_local.h"
#include "ui/lobby/cooperative_hub_services.h"
#include "ui/lobby/mission_hint_panels.h"
#include "ui/lobby/pve_stage_screen.h"
#include "ui/menus/entrance_text.h"
#include "ui/menus/main_menu_panel_manager.h"
#include "ui/toolkit/back_button_detector.h"
#include "ui/toolkit/dialogs.h"
#include "ui/toolkit/game_ui_setting_center.h"
#include "ui/toolkit/ui_sound.h"

namespace Korvane::UI {

namespace pverooms_detail {

// Each screen puts itself here in Awake and takes itself out in OnDestroy, so instance() gives
// null outside that span.
engine::WorldLocal<engine::Ref<PvERoomUI>> roomScreen;
engine::WorldLocal<engine::Ref<PvERoomListUI>> roomList;
engine::WorldLocal<engine::Ref<PvEMemberUI>> memberScreen;

void Click() { UISoundEffectClipManager::PlaySFX(UISoundType::StandardButton); }
void Show(const engine::Ref<engine::GameObject>& object, bool shown) {
  if (auto* o = object.Get()) o->SetActive(shown);
}
void ShowError(const std::string& text) {
  if (auto* dialog = ErrorDialog::instance()) dialog->Show(text, nullptr);
}
void SetInteractable(const engine::Ref<engine::Button>& button, bool interactable) {
  if (auto* b = button.Get()) b->interactable = interactable;
}
void CloseCooperativePanel() {
  if (auto* manager = MainMenuPanelManager::instance()) manager->ClosePVEPanel();
}
// Why the session refused a start it did not send.
std::string RefusedStartText() {
  // The session reports a refusal as a plain false, so the reason is worked out afterwards from
  // the connection: any refusal while connected is shown as a matching already running.
  return KorvaneGameManager::IsConnected() ? "Matching already started" : "Not connected";
}
template <class T>
T* FindUnder(engine::GameObject* root, std::string_view path) {
  auto* found = root ? root->transform()->Find(path) : nullptr;
  return found ? found->gameObject()->GetComponent<T>() : nullptr;
}

}  // namespace pverooms_detail

namespace pr = pverooms_detail;

// ---- a room row ----

void RoomListItemViewHolder::CollectViews() {
  levelText = engine::Ref<engine::Text>(pr::FindUnder<engine::Text>(gameObject(), "LV/LevelText"));
  leaderNameText = engine::Ref<engine::Text>(pr::FindUnder<engine::Text>(gameObject(), "Leader/LeaderName"));
  playerCountText = engine::Ref<engine::Text>(pr::FindUnder<engine::Text>(gameObject(), "PlayerCount/PlayerCount"));
  joinButton = engine::Ref<engine::Button>(pr::FindUnder<engine::Button>(gameObject(), "Join/JoinButton"));
}

void RoomListItemViewHolder::Setup(const RoomListItemModel& model) {
  if (auto* t = levelText.Get()) t->text = std::to_string(model.leaderLevel());
  if (auto* t = leaderNameText.Get()) t->text = EscapeRichText(model.leaderName());
  if (auto* t = playerCountText.Get()) t->text = std::to_string(model.memberCount());
  matchingId_ = model.matchingId();
  auto* button = joinButton.Get();
  if (!button) return;
  // A row is set up again for each refreshed list; without dropping the earlier handler, one click
  // would send a join for each past Setup.
  if (joinToken_.id != 0) button->onClick.Unsubscribe(joinToken_);
  joinToken_ = button->onClick.Subscribe([this] {
    auto* list = PvERoomListUI::instance();
    // Raises the blocker before the request goes out: JoinRoom calls back at once when nothing
    // could be sent, and raising it afterwards would leave it up.
    if (list) list->OnJoinedRoom(false);
    engine::Ref<PvERoomListUI> listRef(list);
    if (auto* rooms = PvERoomUI::instance())
      rooms->JoinRoom(matchingId_, [listRef](bool finished) {
        if (auto* l = listRef.Get()) l->OnJoinedRoom(finished);
      });
    pr::Click();
  });
}

void RoomListItemViewHolder::OnDestroy() {
  if (auto* button = joinButton.Get(); button && joinToken_.id != 0) button->onClick.Unsubscribe(joinToken_);
}

// ---- the room list ----

PvERoomListUI* PvERoomListUI::instance() { return pr::roomList.Get().Get(); }

void PvERoomListUI::Awake() { pr::roomList.Get() = engine::Ref<PvERoomListUI>(this); }

void PvERoomListUI::OnDestroy() {
  // A newer list may have registered itself already; its entry must survive the end of this one.
  if (instance() == this) pr::roomList.Get() = nullptr;
}

void PvERoomListUI::OnEnable() {
  if (auto* rooms = PvERoomUI::instance()) rooms->UpdateRoomList();
}

void PvERoomListUI::FindRoom(uint32_t gameLevelId) {
  engine::Ref<PvERoomListUI> self(this);
  KorvaneGameManager::FindPVEMatchingRooms(gameLevelId,
                                           [self](bool ok, const std::vector<SimpleMatchingRoomDataPacket>* rooms) {
                                             if (auto* list = self.Get()) list->OnRoomRefreshed(ok, rooms);
                                           });
}

void PvERoomListUI::OnRoomRefreshed(bool isSucced, const std::vector<SimpleMatchingRoomDataPacket>* rooms) {
  // A failed query leaves the rows of the last good one in place; a success with a null list
  // empties them.
  if (!isSucced) return;
  data_.clear();
  if (rooms)
    for (const auto& room : *rooms) data_.emplace_back(room);
  Refresh();
}

// Narrows the list to the first room whose leader has exactly this name, capitals included. The
// other rooms are dropped from data_, not just hidden, so the full list comes back with the next
// query. An unknown name changes nothing.
void PvERoomListUI::FilterList(const std::string& leaderName) {
  if (data_.empty()) return;
  const auto found = std::find_if(data_.begin(), data_.end(),
                                  [&leaderName](const RoomListItemModel& row) { return row.leaderName() == leaderName; });
  if (found == data_.end()) return;
  RoomListItemModel kept = *found;
  data_.clear();
  data_.push_back(std::move(kept));
  Refresh();
}

void PvERoomListUI::OnJoinedRoom(bool isFinished) { pr::Show(blocker, !isFinished); }

// The rows are a pool that grows and does not shrink: after five rooms and then three, the last
// two rows are hidden and wait for reuse.
void PvERoomListUI::Refresh() {
  auto* source = itemPrefab.Get();
  while (rows_.size() < data_.size() && source) {
    auto* copy = engine::Object::Instantiate(source, content.Get(), false);
    auto* row = copy ? copy->GetComponent<RoomListItemViewHolder>() : nullptr;
    // Leaving the loop matters: rows_ would not grow, and the condition would stay true for ever.
    if (!row) break;
    row->CollectViews();
    rows_.push_back(row);
  }
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    if (i < data_.size()) rows_[i]->Setup(data_[i]);
    rows_[i]->gameObject()->SetActive(i < data_.size());
  }
}

// ---- the room choice ----

PvERoomUI* PvERoomUI::instance() { return pr::roomScreen.Get().Get(); }

void PvERoomUI::Bind(const engine::Ref<engine::Button>& button, std::function<void()> action) {
  if (auto* b = button.Get()) bound_.emplace_back(b, b->onClick.Subscribe(std::move(action)));
}

void PvERoomUI::Awake() {
  pr::roomScreen.Get() = engine::Ref<PvERoomUI>(this);
  Bind(joinRoomButton, [this] { SwitchTab(Tab::JoinRoom); });
  Bind(createRoomButton, [this] { CreateMatch(false); });
  Bind(quickMatchButton, [this] { CreateMatch(true); });
  Bind(backButton, [this] { Hide(); });
  Bind(searchButton, [this] { SearchRoom(); });
  Bind(refreshButton, [this] {
    UpdateRoomList();
    pr::Click();
  });
}

void PvERoomUI::OnDestroy() {
  // The flags tell what is still registered, so nothing is removed twice after an OnDisable. The
  // button handlers capture `this` and have to go with it.
  if (listening_) KorvaneGameManager::UnregisterEventListener(this);
  listening_ = false;
  if (backRegistered_) AndriodBackButtonDetector::OnAndriodDialogBackAction().Remove(this, &PvERoomUI::Back);
  for (auto& [button, token] : bound_)
    if (auto* b = button.Get()) b->onClick.Unsubscribe(token);
  bound_.clear();
  if (instance() == this) pr::roomScreen.Get() = nullptr;
}

void PvERoomUI::OnEnable() {
  RefreshButtons(NetworkEventListener::teamStatus());
  if (!listening_) KorvaneGameManager::RegisterEventListener(this);
  listening_ = true;
  SwitchTab(Tab::RoomChoice);
  if (!backRegistered_) AndriodBackButtonDetector::OnAndriodDialogBackAction().Add(this, &PvERoomUI::Back);
  backRegistered_ = true;
  CheckTutorial(true);
}

void PvERoomUI::OnDisable() {
  if (listening_) KorvaneGameManager::UnregisterEventListener(this);
  listening_ = false;
  // Told here and not in Hide, so the stage screen also learns of it when something else switches
  // this object or a parent off.
  if (auto* stage = PvEUI::instance()) stage->OnPvERoomOpen(false);
  if (backRegistered_) AndriodBackButtonDetector::OnAndriodDialogBackAction().Remove(this, &PvERoomUI::Back);
  backRegistered_ = false;
}

void PvERoomUI::Hide() { gameObject()->SetActive(false); }

void PvERoomUI::SwitchTab(Tab tab) {
  pr::Show(roomChoice, tab == Tab::RoomChoice);
  pr::Show(joinRoom, tab == Tab::JoinRoom);
  currentTab_ = tab;
  pr::Click();
}

// Joining needs a player without a team; creating and quick matching are also open to a team
// leader. A plain team member gets none of the three.
void PvERoomUI::RefreshButtons(TeamStatus status) {
  pr::SetInteractable(joinRoomButton, status == TeamStatus::NotInTeam);
  pr::SetInteractable(createRoomButton, status != TeamStatus::InTeam);
  pr::SetInteractable(quickMatchButton, status != TeamStatus::InTeam);
}

void PvERoomUI::CreateMatch(bool isQuickMatch) {
  // The blocker goes up before the call because the answer can come during it, for instance when
  // no stage is selected.
  pr::Show(blocker, true);
  engine::Ref<PvERoomUI> self(this);
  StartPVEMatching(isQuickMatch, [self](bool isSucced) {
    // The stage screen hears the outcome even when this screen has been destroyed meanwhile.
    if (auto* stage = PvEUI::instance()) stage->SetMatching(isSucced);
    auto* screen = self.Get();
    if (!screen) return;
    pr::Show(screen->blocker, false);
    if (!isSucced) return;
    screen->Hide();
    screen->CheckTutorial(false);
    pr::CloseCooperativePanel();
  });
}

// Reports through onSucced, which may run before this returns. A player without a team gets the
// result of the send itself, a leader first has the team asked, and other statuses fail.
void PvERoomUI::StartPVEMatching(bool isQuickMatch, std::function<void(bool)> onSucced) {
  auto* stage = PvEUI::instance();
  const GameLevel* level = stage ? stage->selectedGameLevel() : nullptr;
  if (!level) {
    onSucced(false);
    return;
  }
  const uint32_t id = level->id;
  const bool isTutorial = CooperativeHubServices::PveTutorialInProgress();
  switch (NetworkEventListener::teamStatus()) {
    case TeamStatus::NotInTeam: {
      // The session's own refusal (no connection, a matching running) is no matching.
      const bool sent = KorvaneGameManager::StartPVEMatching(false, id, isQuickMatch, isTutorial);
      if (!sent) pr::ShowError(pr::RefusedStartText());
      onSucced(sent);
      return;
    }
    case TeamStatus::TeamLeader: {
      // Success is told once: when the members are asked (the screens close while they
      // answer), or, without members, when the team's matching went out.
      auto told = std::make_shared<bool>(false);
      // The first callback tells how the query went, the second sends the team's matching. They
      // share `told`: once the query's outcome has been reported, the second does not call
      // onSucced again; if nothing has been reported yet, it reports the result of its own send.
      KorvaneGameManager::InitiateTeamReadinessQuery(
          [onSucced, told](bool success, const OptionalText& error) {
            *told = true;
            onSucced(success);
            if (!success) pr::ShowError(EscapeRichText(error.value_or("Unknown error")));
          },
          [onSucced, told, id, isQuickMatch, isTutorial] {
            engine::Debug::Log("StartMatching");
            const bool sent = KorvaneGameManager::StartPVEMatching(true, id, isQuickMatch, isTutorial);
            if (!*told) {
              *told = true;
              if (!sent) pr::ShowError(pr::RefusedStartText());
              onSucced(sent);
            } else if (!sent) {
              // onSucced has already run by now, so a refused send is taken back by hand: the
              // stage screen's matching state goes off and the reason is shown.
              if (auto* screen = PvEUI::instance()) screen->SetMatching(false);
              pr::ShowError(pr::RefusedStartText());
            }
          });
      return;
    }
    default: onSucced(false); return;
  }
}

// onFinished(true) means that the attempt is over, not that the room was joined. Success, failure
// and an unsent request all end with it, which is what takes the list's blocker down.
void PvERoomUI::JoinRoom(int32_t matchingRoomId, std::function<void(bool)> onFinished) {
  engine::Ref<PvERoomUI> self(this);
  const bool sent = KorvaneGameManager::JoinMatchingRoom(
      matchingRoomId, "", [self, onFinished](bool success, const OptionalText& error) {
        if (auto* stage = PvEUI::instance()) stage->SetMatching(success);
        if (success) {
          if (auto* screen = self.Get()) screen->Hide();
          pr::CloseCooperativePanel();
        } else {
          pr::ShowError(EscapeRichText(error.value_or("Unknown error")));
          if (auto* manager = MainMenuPanelManager::instance())
            if (auto* member = manager->pveMemberPanel.Get()) member->gameObject()->SetActive(false);
        }
        if (onFinished) onFinished(true);
      });
  // No answer will come for an unsent request, so the waiting caller is released here.
  if (!sent) {
    pr::ShowError(pr::RefusedStartText());
    if (onFinished) onFinished(true);
  }
}

void PvERoomUI::UpdateRoomList() {
  auto* stage = PvEUI::instance();
  const GameLevel* level = stage ? stage->selectedGameLevel() : nullptr;
  // Both the list and a selected stage are needed; when one is missing, nothing is asked and the
  // rows stay.
  if (auto* list = PvERoomListUI::instance(); list && level) list->FindRoom(level->id);
}

void PvERoomUI::SearchRoom() {
  if (auto* list = PvERoomListUI::instance()) list->FilterList(leaderNameInput.Get() ? leaderNameInput.Get()->text : "");
  pr::Click();
}

void PvERoomUI::Back() {
  if (currentTab_ == Tab::JoinRoom) SwitchTab(Tab::RoomChoice);
  else Hide();
  if (CooperativeHubServices::PveTutorialInProgress())
    CooperativeHubServices::SetTutorialInteraction(CooperativeTutorialState::PvEReady);
  pr::Click();
}

void PvERoomUI::CheckTutorial(bool isOpen) {
  if (!CooperativeHubServices::PveTutorialInProgress()) return;
  CooperativeHubServices::SetTutorialInteraction(isOpen ? CooperativeTutorialState::PvEQuickMatch
                                                        : CooperativeTutorialState::PvEClosed);
}

void PvERoomUI::OnRefreshTeamInfo(TeamStatus status, std::uint64_t, const std::vector<PlayerTeamMemberInfo>&,
                                  const std::vector<PlayerTeamMemberInfo>&) {
  RefreshButtons(status);
}

// ---- a member row ----

void MemberItemComponent::Setup(bool isReady, const std::string& playerName, uint32_t level, uint32_t ladderRank) {
  const auto& self = KorvaneGameManager::state().username;
  // The player's own row is told by name; while no user name is known, no row is marked.
  pr::Show(selfMark, self && playerName == *self);
  pr::Show(ready, isReady);
  pr::Show(notReady, !isReady);
  if (auto* t = nameText.Get()) t->text = EscapeRichText(playerName);
  if (auto* t = levelText.Get()) t->text = std::to_string(level);
  if (auto* image = rankImage.Get())
    if (const auto* center = GameUISettingCenter::instance())
      image->sprite = center->GetLadderRankSprite(static_cast<LadderRank>(ladderRank));
}

// ---- the matching-room window ----

PvEMemberUI* PvEMemberUI::instance() { return pr::memberScreen.Get().Get(); }

bool PvEMemberUI::isShown() const { return content.Get() && content.Get()->activeSelf(); }

void PvEMemberUI::Bind(const engine::Ref<engine::Button>& button, std::function<void()> action) {
  if (auto* b = button.Get()) bound_.emplace_back(b, b->onClick.Subscribe(std::move(action)));
}

void PvEMemberUI::Awake() {
  pr::memberScreen.Get() = engine::Ref<PvEMemberUI>(this);
  pr::Show(missionStarting, false);
  if (auto* b = startButton.Get()) b->gameObject()->SetActive(true);
  if (auto* b = quitButton.Get()) b->gameObject()->SetActive(true);
  Bind(openWindowButton, [this] { ShowOrHide(true); });
  Bind(closeWindowButton, [this] { ShowOrHide(false); });
  Bind(startButton, [this] { StartGame(); });
  Bind(quitButton, [this] { Quit(); });
  Bind(broadcastButton, [this] { BroadCastRoom(); });
  // Registered from Awake to OnDestroy, not just while shown: OnStartMatching is what opens the
  // window, so it must be heard while the content is hidden.
  KorvaneGameManager::RegisterMatchingEventListener(this);
  registered_ = true;
}

void PvEMemberUI::OnDestroy() {
  if (registered_) KorvaneGameManager::UnregisterMatchingEventListener(this);
  registered_ = false;
  if (backRegistered_) AndriodBackButtonDetector::OnAndriodDialogBackAction().Remove(this, &PvEMemberUI::Quit);
  backRegistered_ = false;
  for (auto& [button, token] : bound_)
    if (auto* b = button.Get()) b->onClick.Unsubscribe(token);
  bound_.clear();
  if (instance() == this) pr::memberScreen.Get() = nullptr;
}

void PvEMemberUI::OpenContent() {
  pr::Show(content, true);
  auto* stage = PvEUI::instance();
  if (stage) stage->OnPvEMemberOpen(true);
  // The background is for the window standing alone; with the stage screen open behind it, it
  // stays off. OnPvEUIOpen adjusts it when told that the stage screen has opened or closed.
  pr::Show(bg, !(stage && stage->gameObject()->activeInHierarchy() && stage->IsOpen()));
  CheckTutorial(true);
}

void PvEMemberUI::CloseContent() {
  pr::Show(content, false);
  if (auto* stage = PvEUI::instance()) stage->OnPvEMemberOpen(false);
}

void PvEMemberUI::OnPvEUIOpen(bool isOpen) { pr::Show(bg, !isOpen); }

void PvEMemberUI::ShowOrHide(bool show) {
  folded_ = !show;
  pr::Show(foldedContent, show);
  if (auto* b = openWindowButton.Get()) b->gameObject()->SetActive(!show);
  if (auto* b = closeWindowButton.Get()) b->gameObject()->SetActive(show);
  pr::Click();
}

// Fills the fixed rows in the order of the room's members: with four rows and two members, rows 0
// and 1 are set up and rows 2 and 3 hidden. Members beyond the last row are not shown.
void PvEMemberUI::UpdatePlayerList() {
  const std::size_t n = roomInfo_.members.size();
  for (std::size_t i = 0; i < members.size(); ++i) {
    auto* row = members[i].Get();
    if (!row) continue;
    if (i < n) {
      const MatchingRoomMember& member = roomInfo_.members[i];
      row->Setup(true, member.username, member.level, member.ladderRank);
    }
    row->gameObject()->SetActive(i < n);
  }
}

void PvEMemberUI::SetInteractable(engine::Button* button, bool interactable, bool onlyLeader) {
  if (!button) return;
  // The condition groups as (interactable && onlyLeader): enabling a leader's button follows
  // roomInfo_.isLeader, while disabling applies to everyone. roomInfo_ has to be current before
  // the call.
  button->interactable = interactable && onlyLeader ? roomInfo_.isLeader : interactable;
}

void PvEMemberUI::RefreshStatus(bool initial) {
  // The start button is touched on a change of status or leadership, not at each refresh.
  // StartGame disables it, and a refresh caused by, say, a new member would otherwise enable it
  // again while the answer is pending.
  if (initial || roomInfo_.status != lastStatus_ || roomInfo_.isLeader != wasLeader_) {
    switch (static_cast<MatchingRoomStatus>(roomInfo_.status)) {
      case MatchingRoomStatus::Matching:
        pr::Show(missionStarting, false);
        SetInteractable(startButton.Get(), true, true);
        break;
      case MatchingRoomStatus::Starting:
      case MatchingRoomStatus::Started:
      case MatchingRoomStatus::Busy:
        pr::Show(missionStarting, true);
        SetInteractable(startButton.Get(), false, false);
        break;
      default: break;
    }
  }
  SetInteractable(quitButton.Get(), true, false);
  lastStatus_ = roomInfo_.status;
  wasLeader_ = roomInfo_.isLeader;
}

void PvEMemberUI::OnStartMatching(const MatchingRoomInfo& info) {
  if (info.matchingType != MatchingTypes::Pve) return;
  roomInfo_ = info;
  lastStatus_ = info.status;
  // The stage id takes the first four bytes, and with fewer the code below would read past the
  // end. The window is not opened then.
  if (info.roomData.size() < 4) {
    engine::Debug::LogError("PvEMemberUI: the room's data are too short to name a stage");
    return;
  }
  // Lowest byte first: 2C 01 00 00 in hexadecimal gives 0x012C, which is stage 300. Widening to
  // unsigned before the shift keeps a high fourth byte out of a sign bit.
  const uint32_t id = static_cast<uint32_t>(info.roomData[0]) | (static_cast<uint32_t>(info.roomData[1]) << 8) |
                      (static_cast<uint32_t>(info.roomData[2]) << 16) | (static_cast<uint32_t>(info.roomData[3]) << 24);
  const auto* database = GameLevelDatabase::instance();
  // The cast gives null for the id of another kind of item, which is then treated like an unknown
  // id.
  gameLevel_ = database ? dynamic_cast<const GameLevel*>(database->GetItemByID(id)) : nullptr;
  if (!gameLevel_) {
    // A peer's room naming no stage of this content is not shown at all.
    engine::Debug::LogError("PvEMemberUI: the room names no known stage: " + std::to_string(id));
    return;
  }
  OpenContent();
  ShowOrHide(true);
  UpdatePlayerList();
  // The forced refresh is needed here: lastStatus_ already equals the new status, and the buttons
  // may still be disabled from the previous room.
  RefreshStatus(true);
  if (auto* t = chapterText.Get()) {
    t->text = gameLevel_->itemName();
    const auto* difficulty = gameLevel_->gameDifficulty.get();
    const auto known = difficulty ? difficulty->GetDifficulty() : std::nullopt;
    if (auto* hints = HintMissionManager::instance())
      hints->CheckAcceptMission(gameLevel_->level, known.value_or(Difficulty::EASY));
  }
}

void PvEMemberUI::OnRefreshMatchingRoomData(const MatchingRoomInfo& info) {
  if (info.matchingType != MatchingTypes::Pve) return;
  roomInfo_ = info;
  UpdatePlayerList();
  RefreshStatus(false);
}

void PvEMemberUI::OnStopMatching(bool) {
  // The event names no matching type, so a window that is not shown ignores it: the matching that
  // ended was not on display here.
  if (!isShown()) return;
  CloseContent();
  pr::Show(missionStarting, false);
  pr::SetInteractable(startButton, false);
  pr::SetInteractable(quitButton, false);
}

void PvEMemberUI::StartGame() {
  // Disabled until an answer comes, so a second press cannot send a second request.
  pr::SetInteractable(startButton, false);
  pr::CloseCooperativePanel();
  engine::Ref<PvEMemberUI> self(this);
  const bool sent = KorvaneGameManager::MatchingRoomStartGame(
      [self](bool success, const OptionalText& error, StartGameResponse response) {
        if (auto* window = self.Get()) window->OnGameStartAnswered(success, error, response);
      });
  // An unsent request gets its answer here, through the same path: the error is shown and the
  // start button enabled again.
  if (!sent) OnGameStartAnswered(false, std::string("Not connected"), StartGameResponse::Error);
  pr::Click();
}

void PvEMemberUI::OnGameStartAnswered(bool success, const OptionalText& error, StartGameResponse response) {
  if (success && response == StartGameResponse::Success) {
    ShowOrHide(false);
    engine::Debug::Log("Start game succed.");
    CheckTutorial(false);
    if (auto* hints = HintPanelManager::instance()) hints->DisableHint();
    return;
  }
  if (success) {
    // The start stays disabled until the room's status or leadership changes.
    pr::ShowError("Failed to start the game");
    return;
  }
  pr::ShowError(EscapeRichText(error.value_or("Unknown error")));
  // The request itself failed, so another try is allowed at once, unlike after the refusal above.
  pr::SetInteractable(startButton, true);
}

void PvEMemberUI::Quit() {
  pr::SetInteractable(startButton, false);
  pr::SetInteractable(quitButton, false);
  engine::Ref<PvEMemberUI> self(this);
  KorvaneGameManager::StopMatching(NetworkEventListener::teamStatus() == TeamStatus::TeamLeader,
                                   [self](bool success, const OptionalText& error) {
                                     // The window may be gone by now; the stage screen and the hub
                                     // services are told of the success all the same.
                                     auto* window = self.Get();
                                     if (success) {
                                       if (auto* stage = PvEUI::instance()) stage->SetMatching(false);
                                       if (window) window->CheckTutorial(false);
                                       CooperativeHubServices::OnMatchMakingCancelled();
                                       if (auto* hints = HintMissionManager::instance()) hints->ShowHint();
                                       return;
                                     }
                                     if (window) {
                                       window->SetInteractable(window->startButton.Get(), true, true);
                                       pr::SetInteractable(window->quitButton, true);
                                     }
                                     pr::ShowError(EscapeRichText(error.value_or("Unknown error")));
                                   });
  pr::Click();
}

void PvEMemberUI::BroadCastRoom() {
  MatchingRoomAdvertisingManager::AdvertiseCurrentMatchingRoom();
  // Closes the button at the press, and Update opens it when minBroadcastInterval has passed: with
  // an interval of 30, a press at time 100 holds until the first frame at 130 or later.
  ToggleBroadcastButton(false);
}

void PvEMemberUI::ToggleBroadcastButton(bool isEnable) {
  pr::SetInteractable(broadcastButton, isEnable);
  lastBroadcastTime_ = engine::Time::time();
  isBroadcasting_ = !isEnable;
}

void PvEMemberUI::Update() {
  if (isBroadcasting_ && engine::Time::time() - lastBroadcastTime_ >= minBroadcastInterval) ToggleBroadcastButton(true);
}

// In the tutorial the device's back action quits the room while the window is open.
// backRegistered_ keeps repeated openings from adding it twice, and OnDestroy takes off one still
// standing.
void PvEMemberUI::CheckTutorial(bool isOpen) {
  if (!CooperativeHubServices::PveTutorialInProgress()) return;
  if (isOpen) {
    CooperativeHubServices::SetTutorialInteraction(CooperativeTutorialState::PvEStart);
    if (!backRegistered_) AndriodBackButtonDetector::OnAndriodDialogBackAction().Add(this, &PvEMemberUI::Quit);
    backRegistered_ = true;
  } else {
    CooperativeHubServices::SetTutorialInteraction(CooperativeTutorialState::PvEClosed);
    if (backRegistered_) AndriodBackButtonDetector::OnAndriodDialogBackAction().Remove(this, &PvEMemberUI::Quit);
    backRegistered_ = false;
  }
}

}  // namespace Korvane::UI

KORVANE_DEFINE_TYPE(Korvane::UI::RoomListItemViewHolder)
KORVANE_DEFINE_TYPE(Korvane::UI::PvERoomListUI)
KORVANE_DEFINE_TYPE(Korvane::UI::PvERoomUI)
KORVANE_DEFINE_TYPE(Korvane::UI::MemberItemComponent)
KORVANE_DEFINE_TYPE(Korvane::UI::PvEMemberUI)
