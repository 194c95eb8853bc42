/*
 * Drives the friends screens: a shared popup, the invitation form, the friend and invitation rows,
 * their two lists, and a badge and counter. The lists and the badge draw the data held by
 * NetworkEventListener when enabled, then follow refresh events, for which they and the counter
 * are registered only between OnEnable and OnDisable. A tap on a row's remove, accept or decline
 * button passes through the popup, if there is one, and then becomes a KorvaneGameManager request.
 * Callbacks that run after a confirmation or a network answer hold an engine::Ref and look the
 * object up again, because the screen or row may be gone by then.
 */
#include "ui/social/friends_ui.h"

#include <charconv>

#include "client/session/chat_room_manager.h"
#include "client/session/korvane_game_manager.h"
#include "client/session/network_event_listener.h"
#include "content/localization/localization_message_center.h"
#include "engine/core/game_object.h"
#include "ui/menus/entrance_text.h"
#include "ui/menus/main_menu_panel_manager.h"
#include "ui/social/ladder_badge.h"
#include "ui/social/row_helpers.h"
#include "ui/toolkit/system_msg_terms.h"
#include "ui/toolkit/ui_helpers.h"
#include "ui/toolkit/ui_sound.h"

namespace {

using Korvane::KorvaneGameManager;
using Korvane::NetworkEventListener;
using Korvane::UI::UISoundEffectClipManager;
using Korvane::UI::UISoundType;

// Switches the label's whole game object, not its text, and skips a label that is not set.
void ShowNoticeLabel(const engine::Ref<engine::Text>& label, bool active) {
  if (auto* l = label.Get()) l->gameObject()->SetActive(active);
}

void Interactable(const engine::Ref<engine::Button>& button, bool interactable) {
  if (auto* b = button.Get()) b->interactable = interactable;
}

// Runs `action` after the popup's confirmation when there is a popup, else at once.
void Confirmed(FriendPopupNotice* popup, const std::string& title, std::function<void()> action) {
  // The title carries the whole question, so the content stays empty. Without a popup the action
  // still runs, so a screen that lacks one keeps working buttons.
  if (popup) popup->Show(title, "", std::move(action));
  else action();
}

}  // namespace

// ---- the popup ----

void FriendPopupNotice::Awake() {
  // Cancelling only hides the popup; the action given to Show is not run.
  Korvane::UI::RebindButton(cancelBtn.Get(), [self = engine::Ref<FriendPopupNotice>(this)] {
    if (auto* popup = self.Get()) popup->gameObject()->SetActive(false);
    UISoundEffectClipManager::PlaySFX(UISoundType::StandardButton);
  });
}

// Serves both as a confirmation and as a plain notice: with a null action, as the invitation form
// passes, the confirm button just closes the popup. The button is bound again on each call because
// the action belongs to that one call.
void FriendPopupNotice::Show(const std::string& title, const std::string& content,
                             std::function<void()> comfirmAction) {
  gameObject()->SetActive(true);
  if (auto* t = tittleText.Get()) Korvane::UI::UIExtensions::SetLocalizeText(t, title);
  if (auto* c = contentText.Get()) Korvane::UI::UIExtensions::SetLocalizeText(c, content);
  Korvane::UI::RebindButton(comfirmBtn.Get(), [self = engine::Ref<FriendPopupNotice>(this), comfirmAction] {
    // The action runs before the popup is hidden, so a Show on this same popup from inside the
    // action would be undone by the next line.
    if (comfirmAction) comfirmAction();
    if (auto* popup = self.Get()) popup->gameObject()->SetActive(false);
    UISoundEffectClipManager::PlaySFX(UISoundType::StandardButton);
  });
  UISoundEffectClipManager::PlaySFX(UISoundType::Popup);
}

// ---- the invitation badge ----

void FriendRequestMaskUI::Awake() { Korvane::UI::SetActive(requestMarkImage, false); }

// Draws from the inviters already known, so the badge is right before the next refresh event
// arrives.
void FriendRequestMaskUI::OnEnable() {
  OnRefreshFriendInvitations(NetworkEventListener::inviters());
  KorvaneGameManager::RegisterEventListener(this);
}

// The registration holds a plain pointer to this object, so each OnEnable needs this counterpart.
void FriendRequestMaskUI::OnDisable() { KorvaneGameManager::UnregisterEventListener(this); }

void FriendRequestMaskUI::OnRefreshFriendInvitations(const std::vector<Korvane::PlayerFriendInfo>& inviters) {
  Korvane::UI::SetActive(requestMarkImage, !inviters.empty());
}

// ---- the invitation form ----

namespace Korvane {

// Accepts a whole number from 0 to INT32_MAX, with blanks around it and one optional sign: " +42 "
// gives 42 and "-0" gives 0, while "", "-5", "12a" and "2147483648" give nullopt.
std::optional<std::int32_t> FriendInvitationSendingUI::ParseUserId(std::string_view text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  // A digit must follow the sign. std::from_chars takes a minus of its own, so without this check
  // "--5" would be read as -5 and then negated to 5.
  if (text.empty() || text.front() < '0' || text.front() > '9') return std::nullopt;
  // Parsed in 64 bits so that a number just above INT32_MAX is still read and then refused by the
  // range check; one too large even for 64 bits comes back as an error.
  std::int64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Stopping before the end of the text means something other than digits followed, as in "12a".
  if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  if (negative) value = -value;
  if (value < 0 || value > INT32_MAX) return std::nullopt;
  return static_cast<std::int32_t>(value);
}

void FriendInvitationSendingUI::OnEnable() {
  const auto& session = KorvaneGameManager::state();
  if (auto* info = userInfoText.Get())
    info->text = UI::EscapeRichText(session.username.value_or("")) + " (" + std::to_string(session.userId) + ")";
  if (auto* input = inviteeInput.Get()) input->text.clear();
  // While a request is still waiting for its answer, reopening the form leaves this message alone.
  // The sending flag is not reset here either; only the answer does that.
  if (!sendingInvitation_)
    if (auto* message = userNameMessageText.Get()) message->text.clear();
  // Translated once per opening and kept, since ShowAnswer needs it later, when the answer
  // arrives.
  sentText_ = SystemMsg::GetTranslateSystemTerm(SentInvitationText);
  UI::RebindButton(sendInvitationButton.Get(), [this] { SendInvitation(); });
  UI::RebindButton(sendInvitationByIdButton.Get(), [this] { SendInvitationById(); });
  UISoundEffectClipManager::PlaySFX(UISoundType::StandardButton);
}

// Common end of both ways of sending. Clearing the flag lets either button send again, and it
// happens even when no popup is set.
void FriendInvitationSendingUI::ShowAnswer(bool success, const std::optional<std::string>& error) {
  if (auto* popup = noticePopup.Get()) popup->Show("", success ? sentText_ : UI::RefusalText(error), nullptr);
  sendingInvitation_ = false;
}

// Shares sendingInvitation_ with SendInvitation, so one request at a time runs across both
// buttons; further taps return without a sound.
void FriendInvitationSendingUI::SendInvitationById() {
  if (sendingInvitation_) return;
  sendingInvitation_ = true;
  auto* idInput = inviteeIdInput.Get();
  // A missing input field is parsed as empty text and gives nullopt, so idInput is never null
  // inside the branch below.
  const std::optional<std::int32_t> id = ParseUserId(idInput ? idInput->text : std::string());
  if (id) {
    if (auto* message = userIdMessageText.Get()) message->text.clear();
    idInput->text.clear();
    KorvaneGameManager::SendFriendInvitation(
        *id, [self = engine::Ref<FriendInvitationSendingUI>(this)](bool ok, const OptionalText& error) {
          if (auto* form = self.Get()) form->ShowAnswer(ok, error);
        });
  } else {
    if (auto* popup = noticePopup.Get()) popup->Show("", SystemMsg::GetTranslateSystemTerm(kBadIdTerm), nullptr);
    // No request was sent, so no answer will come to clear the flag; without this line both
    // buttons would stay blocked. The typed text remains in the field.
    sendingInvitation_ = false;
  }
  UISoundEffectClipManager::PlaySFX(UISoundType::StandardButton);
}

// The name is copied out before the field is cleared and is passed on exactly as typed, even when
// empty. Unlike an id, it is not checked here.
void FriendInvitationSendingUI::SendInvitation() {
  if (sendingInvitation_) return;
  sendingInvitation_ = true;
  std::string name;
  if (auto* input = inviteeInput.Get()) {
    name = input->text;
    input->text.clear();
  }
  KorvaneGameManager::SendFriendInvitation(
      name, [self = engine::Ref<FriendInvitationSendingUI>(this)](bool ok, const OptionalText& error) {
        if (auto* form = self.Get()) form->ShowAnswer(ok, error);
      });
  UISoundEffectClipManager::PlaySFX(UISoundType::StandardButton);
}

}  // namespace Korvane

namespace Korvane::UI {

// ---- the row ----

void FriendInfoComponent::SetupFriendInfo(const FriendsListUIElement& element, std::function<void()> onRemoveFriend) {
  // One row component serves both lists, so each setup shows its own part and hides the other,
  // whatever the row showed before.
  SetActive(friendInfoSpecifiedObject, true);
  SetActive(invitationSpecifiedObject, false);
  if (auto* status = statusText.Get()) {
    status->text = element.isOnline ? LocalizationMessageCenter::OnlineString()
                                    : LocalizationMessageCenter::OfflineString();
    status->color = element.isOnline ? onlineColor : offlineColor;
  }
  SetActive(maskImage, !element.isOnline);
  RebindButton(friendRemovalButton.Get(), std::move(onRemoveFriend));
  Setup(element.friendInfo);
}

void FriendInfoComponent::SetupInvitationInfo(const FriendsInvitationListUIElement& element,
                                              std::function<void()> onAcceptInvitation,
                                              std::function<void()> onDeclineInvitation) {
  SetActive(friendInfoSpecifiedObject, false);
  SetActive(invitationSpecifiedObject, true);
  RebindButton(acceptInvitationButton.Get(), std::move(onAcceptInvitation));
  RebindButton(declineInvitationButton.Get(), std::move(onDeclineInvitation));
  Setup(element.friendInfo);
}

// The name is escaped only for display, so that markup in it is not drawn as formatting.
// username_, the chat target and the rank lookup use the raw name.
void FriendInfoComponent::Setup(const PlayerFriendInfo& info) {
  username_ = info.username;
  if (auto* name = usernameText.Get()) name->text = EscapeRichText(info.username);
  // Rows without a private talk (the invitations) show no badge either.
  if (!privateTalkButton.Get()) return;
  RebindButton(privateTalkButton.Get(), [target = info.username] {
    if (auto* menus = MainMenuPanelManager::instance()) menus->OpenGameChatPanel();
    if (auto* chat = ChatRoomManager::instance()) chat->SetPrivateMessageTarget(target);
  });
  if (auto* center = GameUISettingCenter::instance())
    SetLadderRankImage(*center, info.username, rankImage.Get(), /*disableImageWhenLoad=*/true);
}

// Locks the friend removal button too, not just the two invitation buttons, so the same call suits
// rows of either list.
void FriendInfoComponent::ChangeInvitationOperationState(bool processing) {
  Interactable(acceptInvitationButton, !processing);
  Interactable(declineInvitationButton, !processing);
  Interactable(friendRemovalButton, !processing);
}

// ---- the friends list ----

void FriendsListUI::OnEnable() {
  ShowNoticeLabel(notFriendMessageText, false);
  OnRefreshFriendsList(NetworkEventListener::onlineFriends(), NetworkEventListener::offlineFriends());
  KorvaneGameManager::RegisterEventListener(this);
  UISoundEffectClipManager::PlaySFX(UISoundType::StandardButton);
}

void FriendsListUI::OnDisable() { KorvaneGameManager::UnregisterEventListener(this); }

// Rebuilds the list from scratch, online friends first: 2 online and 3 offline give 5 entries with
// the offline ones last. The notice label shows only when both groups are empty.
void FriendsListUI::OnRefreshFriendsList(const std::vector<PlayerFriendInfo>& onlineFriends,
                                         const std::vector<PlayerFriendInfo>& offlineFriends) {
  list_.clear();
  for (const auto& f : onlineFriends) list_.push_back({f, true});
  for (const auto& f : offlineFriends) list_.push_back({f, false});
  ShowNoticeLabel(notFriendMessageText, list_.empty());
  Refresh(list_);
}

FriendsListUIElementInfo FriendsListUI::OnAddListElement(const FriendsListUIElement& element,
                                                         engine::GameObject* row) {
  row->SetActive(true);
  FriendsListUIElementInfo info;
  info.component = row->GetComponent<FriendInfoComponent>();
  // A row without the component is returned with a null component and gets no bindings.
  if (!info.component) return info;
  info.component->SetupFriendInfo(
      element, [self = engine::Ref<FriendsListUI>(this), rowRef = engine::Ref<FriendInfoComponent>(info.component),
                name = element.friendInfo.username] {
        auto* list = self.Get();
        if (!list) return;
        // The title is translated at the tap, whereas the invitations list translates its titles
        // when the row is built.
        Confirmed(list->friendPopupNotice.Get(), SystemMsg::GetTranslateSystemTerm(list->friendTittle), [rowRef, name] {
          // The row is looked up again only after confirmation, since it may have gone while the
          // popup was open. The inner lambda borrows name by reference, so it must run before this
          // closure ends and must not be stored.
          RowRequest(rowRef.Get(), [&name](auto done) { KorvaneGameManager::RemoveFriend(name, std::move(done)); });
        });
      });
  return info;
}

// ---- the invitations list ----

void FriendInvitationsListUI::OnEnable() {
  ShowNoticeLabel(notInviteFriendText, false);
  OnRefreshFriendInvitations(NetworkEventListener::inviters());
  KorvaneGameManager::RegisterEventListener(this);
  UISoundEffectClipManager::PlaySFX(UISoundType::StandardButton);
}

void FriendInvitationsListUI::OnDisable() { KorvaneGameManager::UnregisterEventListener(this); }

void FriendInvitationsListUI::OnRefreshFriendInvitations(const std::vector<PlayerFriendInfo>& inviters) {
  list_.clear();
  for (const auto& f : inviters) list_.push_back({f});
  ShowNoticeLabel(notInviteFriendText, list_.empty());
  Refresh(list_);
}

// Accept and decline follow the same three stages: the tap opens the popup, the confirmation
// starts the row request, and that sends the name. The name is copied into the closures, so they
// do not depend on element outliving this call.
FriendsInvitationListUIElementInfo FriendInvitationsListUI::OnAddListElement(
    const FriendsInvitationListUIElement& element, engine::GameObject* row) {
  row->SetActive(true);
  FriendsInvitationListUIElementInfo info;
  info.component = row->GetComponent<FriendInfoComponent>();
  if (!info.component) return info;
  const std::string acceptTitle = SystemMsg::GetTranslateSystemTerm(friendAcceptTitle);
  const std::string rejectTitle = SystemMsg::GetTranslateSystemTerm(friendRejectTitle);
  const engine::Ref<FriendInvitationsListUI> self(this);
  const engine::Ref<FriendInfoComponent> rowRef(info.component);
  const std::string name = element.friendInfo.username;
  info.component->SetupInvitationInfo(
      element,
      [self, rowRef, name, acceptTitle] {
        if (auto* list = self.Get())
          Confirmed(list->friendPopupNotice.Get(), acceptTitle, [rowRef, name] {
            RowRequest(rowRef.Get(),
                       [&name](auto done) { KorvaneGameManager::AcceptFriendInvitation(name, std::move(done)); });
          });
      },
      [self, rowRef, name, rejectTitle] {
        if (auto* list = self.Get())
          Confirmed(list->friendPopupNotice.Get(), rejectTitle, [rowRef, name] {
            RowRequest(rowRef.Get(),
                       [&name](auto done) { KorvaneGameManager::DeclineFriendInvitation(name, std::move(done)); });
          });
      });
  return info;
}

// ---- the counter and the panel ----

void FriendsCountDisplay::OnEnable() {
  // Shows zero until the first refresh event; the lists, in contrast, read the known friends at
  // once.
  if (auto* label = displayText.Get()) label->text = "0" + suffix;
  KorvaneGameManager::RegisterEventListener(this);
}

void FriendsCountDisplay::OnDisable() { KorvaneGameManager::UnregisterEventListener(this); }

// Counts online and offline friends together: 2 and 3 with a suffix of "/50" read "5/50".
void FriendsCountDisplay::OnRefreshFriendsList(const std::vector<PlayerFriendInfo>& onlineFriends,
                                               const std::vector<PlayerFriendInfo>& offlineFriends) {
  if (auto* label = displayText.Get())
    label->text = std::to_string(onlineFriends.size() + offlineFriends.size()) + suffix;
}

void FriendUIPanel::OpenPanel() {
  // The object is activated first, so PanelActiveReposene is called on a panel that is already
  // switched on.
  gameObject()->SetActive(true);
  PanelActiveReposene(true);
}

}  // namespace Korvane::UI

KORVANE_DEFINE_TYPE(FriendPopupNotice)
KORVANE_DEFINE_TYPE(FriendRequestMaskUI)
KORVANE_DEFINE_TYPE(Korvane::FriendInvitationSendingUI)
KORVANE_DEFINE_TYPE(Korvane::UI::FriendInfoComponent)
KORVANE_DEFINE_TYPE(Korvane::UI::FriendsListUI)
KORVANE_DEFINE_TYPE(Korvane::UI::FriendInvitationsListUI)
KORVANE_DEFINE_TYPE(Korvane::UI::FriendsCountDisplay)
KORVANE_DEFINE_TYPE(Korvane::UI::FriendUIPanel)
