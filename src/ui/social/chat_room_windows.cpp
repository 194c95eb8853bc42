/*
 * Shows chat lines in a scrolling list and sends what the player types. ChatBaseUI attaches to the
 * ChatRoomManager when enabled, or from Update once a manager exists, and collects incoming lines
 * in receivedMessages_; Step then drops those outside currentFilter and gives each remaining one a
 * row. Changing the filter by a button hides the rows for reuse and asks the manager for its
 * stored lines again. ChatRoomUI adds the channel dropdown and sending, SmallChatRoomUI a
 * collapsible box with a filter list. Channels are bit flags throughout, so one mask can stand for
 * several of them. Click and event handlers hold Refs, because the object they serve may be gone
 * when they fire.
 */
#include "ui/social/chat_room_windows.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>

#include "client/session/korvane_game_manager.h"
#include "client/session/network_event_listener.h"
#include "content/localization/localization_table.h"
#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "ui/menus/entrance_text.h"
#include "ui/menus/main_menu_panel_manager.h"
#include "ui/toolkit/dialogs.h"
#include "ui/toolkit/game_ui_setting_center.h"
#include "ui/toolkit/system_msg_terms.h"
#include "ui/social/social_text.h"

namespace Korvane::UI {

namespace chat_room_windows_detail {

std::string Hex(engine::Color color) {
  const auto channel = [](float v) { return static_cast<unsigned>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); };
  char text[8];
  std::snprintf(text, sizeof text, "%02X%02X%02X", channel(color.r), channel(color.g), channel(color.b));
  return text;
}

// Without a dialog in the scene the text is dropped.
void Notice(const std::string& text) {
  if (auto* dialog = NoticeDialog::instance()) dialog->Show(text, {});
}

void SetShown(engine::Button* button, bool shown) {
  if (button) button->gameObject()->SetActive(shown);
}

}  // namespace chat_room_windows_detail

using namespace chat_room_windows_detail;
using SocialText::LongTime;
using SocialText::OwnName;

// Knows single channels only: a mask of several bits gives an empty name. The names also serve as
// translation terms in the channel dropdown, so changing one here changes the term looked up
// there.
std::string ChannelFilterName(std::int32_t filter) {
  switch (filter) {
    case ChannelFilter::WORLD: return "WORLD";
    case ChannelFilter::REGION: return "REGION";
    case ChannelFilter::TEAM: return "TEAM";
    case ChannelFilter::CLAN: return "CLAN";
    case ChannelFilter::PRIVATE: return "PRIVATE";
    case ChannelFilter::SYSTEM: return "SYSTEM";
    case ChannelFilter::INVITE: return "INVITE";
    default: return "";
  }
}

// ---- cards ----

void ChatRoomMessageComponent::Awake() {
  // Both heights are taken before a message is filled in. Setup uses them as the baseline for
  // growing the row.
  if (const auto* rect = GetComponent<engine::RectTransform>()) originalHeight = rect->sizeDelta.y;
  if (const auto* label = messageText.Get()) orginialTextHeight = label->preferredHeight();
  engine::Ref<ChatRoomMessageComponent> self(this);
  const auto bind = [&self](engine::Button* button, void (ChatRoomMessageComponent::*action)()) {
    if (button)
      button->onClick.Subscribe([self, action] {
        if (auto* alive = self.Get()) (alive->*action)();
      });
  };
  bind(privateMsgButton.Get(), &ChatRoomMessageComponent::PrivateMsg);
  bind(addFriendButton.Get(), &ChatRoomMessageComponent::AddFriend);
  bind(joinGameButton.Get(), &ChatRoomMessageComponent::JoinGame);
}

void ChatRoomMessageComponent::OnEnable() {
  // OnDisable has to undo both registrations, or a disabled row would stay registered as a
  // listener.
  KorvaneGameManager::RegisterEventListener(this);
  KorvaneGameManager::RegisterMatchingEventListener(this);
}

void ChatRoomMessageComponent::OnDisable() {
  KorvaneGameManager::UnregisterEventListener(this);
  KorvaneGameManager::UnregisterMatchingEventListener(this);
}

// Fills the row completely, since a reused row still carries its previous line. The message is
// stored first because RefreshButtons and the click handlers read it from receivedMessage_.
void ChatRoomMessageComponent::Setup(const ReceivedMessage& line) {
  receivedMessage_ = line;
  const std::string sender = line.sender.value_or(std::string());
  // An empty sender never counts as the player, even while the player's own name is empty too.
  isMine_ = !sender.empty() && sender == OwnName();
  const bool system = line.filter == ChannelFilter::SYSTEM;
  std::string name;
  if (system) {
    if (auto* rank = laderRankImage.Get()) rank->gameObject()->SetActive(false);
    name = SystemMsg::GetTranslateSystemTerm("SYSTEM");
  } else {
    std::string sprite;
    if (const auto* settings = GameUISettingCenter::instance()) sprite = settings->GetLadderRankSprite(line.senderLadderRank);
    if (auto* rank = laderRankImage.Get()) {
      // An empty sprite name, from a missing setting center or a rank without a sprite, hides the
      // image.
      rank->sprite = sprite;
      rank->gameObject()->SetActive(!sprite.empty());
    }
    // Names and messages come from players and are shown in labels that interpret rich text, so
    // they are escaped before being joined with the markup added here.
    name = EscapeRichText(sender);
  }
  // On a private line the player sent himself, the tag names the receiver, since the sender is the
  // player. A private line from someone else keeps the plain channel name.
  const std::string channel = isMine_ && line.filter == ChannelFilter::PRIVATE
                                  ? EscapeRichText(line.receiver.value_or(std::string()))
                                  : ChannelFilterName(line.filter);
  const std::string message = EscapeRichText(line.message);
  // Two row layouts: with a channel label, the tag and the bare message go to separate labels;
  // without one, the message label carries both.
  if (auto* label = channelText.Get()) {
    label->text = channel;
    if (auto* body = messageText.Get()) body->text = message;
  } else {
    const ChannelColorSetting* colour = nullptr;
    // The first setting that shares a bit with the line wins, so the order of channelSettings
    // matters when masks overlap. With no match the tag stays uncoloured.
    for (const auto& setting : channelSettings)
      if ((setting.filter & line.filter) != 0) {
        colour = &setting;
        break;
      }
    std::string body = message;
    if (auto* nameLabel = playernameText.Get()) {
      nameLabel->text = name;
      nameLabel->color = isMine_ && !system ? myColor : otherColor;
    } else {
      // With no label for the name, it moves into the text: a team line "hi" from A reads "[TEAM]
      // A: hi".
      body = name + ": " + message;
    }
    if (auto* label = messageText.Get())
      label->text = colour ? "<Color=#" + Hex(colour->color) + ">[" + channel + "]</Color> " + body
                           : "[" + channel + "] " + body;
  }
  // The layout without a channel label has already dealt with the name above, either in its own
  // label or inside the text.
  if (channelText.Get())
    if (auto* nameLabel = playernameText.Get()) {
      nameLabel->text = name;
      nameLabel->color = isMine_ && !system ? myColor : otherColor;
    }
  if (auto* time = receiveTimeText.Get()) time->text = LongTime(line.time);
  RefreshButtons();
  // Has to follow the text changes, as it measures the new text. The height is worked out from the
  // baseline and not from the present size, so a reused row doesn't keep growing: a row of 40 with
  // text of 20 becomes 80 for text of 60, and 40 again for text of 20.
  if (requireUpdateSize)
    if (auto* rect = GetComponent<engine::RectTransform>(); rect && messageText.Get())
      rect->sizeDelta.y = originalHeight + (messageText.Get()->preferredHeight() - orginialTextHeight);
}

// Reads friends, team and matching state as they are at the time of the call, so it has to run
// again when any of them changes. The player's own lines and system lines offer neither a private
// message nor a friend request.
void ChatRoomMessageComponent::RefreshButtons() {
  const bool other = !isMine_ && receivedMessage_.filter != ChannelFilter::SYSTEM;
  SetShown(privateMsgButton.Get(), other);
  if (addFriendButton.Get()) {
    const std::string sender = receivedMessage_.sender.value_or(std::string());
    const auto known = [&sender](const std::vector<PlayerFriendInfo>& list) {
      return std::any_of(list.begin(), list.end(), [&sender](const PlayerFriendInfo& f) { return f.username == sender; });
    };
    // Hidden for friends, online or not, and for players already in the inviters list.
    SetShown(addFriendButton.Get(), other && !known(NetworkEventListener::onlineFriends()) &&
                                        !known(NetworkEventListener::offlineFriends()) &&
                                        !known(NetworkEventListener::inviters()));
  }
  if (auto* join = joinGameButton.Get()) {
    // A line that carries a room keeps its button visible but greyed while the player is matching
    // or in a team, or when the room isn't available.
    SetShown(join, receivedMessage_.matchingRoomID.has_value());
    join->interactable = !KorvaneGameManager::state().isCurrentlyMatching &&
                         NetworkEventListener::teamStatus() == TeamStatus::NotInTeam &&
                         receivedMessage_.matchingRoomAvailable;
  }
}

void ChatRoomMessageComponent::PrivateMsg() {
  if (auto* rooms = ChatRoomManager::instance()) rooms->SetPrivateMessageTarget(receivedMessage_.sender);
}

void ChatRoomMessageComponent::AddFriend() {
  // The reply handler captures nothing from the row, which may show another line or be gone by the
  // time the answer comes.
  KorvaneGameManager::SendFriendInvitation(receivedMessage_.sender.value_or(std::string()),
                                           [](bool success, const OptionalText& error) {
                                             Notice(SystemMsg::GetTranslateSystemTerm(
                                                 success ? std::string("Invitation Sent") : error.value_or("Unknown error")));
                                           });
}

void ChatRoomMessageComponent::JoinGame() {
  if (!receivedMessage_.matchingRoomID) return;
  KorvaneGameManager::JoinMatchingRoom(*receivedMessage_.matchingRoomID, std::string(),
                                       [](bool success, const OptionalText& error) {
                                         // Only a failure is reported here; success raises no
                                         // notice.
                                         if (!success) Notice(SystemMsg::GetTranslateSystemTerm(error.value_or("Unknown error")));
                                       });
}

// ---- one-label line ----

void SmallChatRoomMessageComponent::Awake() {
  chatText = engine::Ref<engine::Text>(gameObject()->GetComponent<engine::Text>());
}

void SmallChatRoomMessageComponent::Setup(const ReceivedMessage& message) {
  // Setup may run before the engine has woken the row, so the label is fetched here if it is still
  // missing.
  if (!chatText.Get()) Awake();
  engine::Text* label = chatText.Get();
  if (!label) return;
  label->color = message.color;
  const std::string text = EscapeRichText(message.message);
  // System lines have no sender to show, so they go without the bracketed name.
  label->text = message.filter == ChannelFilter::SYSTEM
                    ? text
                    : "[" + EscapeRichText(message.sender.value_or(std::string())) + "]:" + text;
}

// ---- base window ----

void ChatBaseUI::Initialize() {
  // The flag is set before OnInitialize runs, so a nested call returns at once. Running once per
  // window also keeps repeated enabling from subscribing the buttons again.
  if (initialized_) return;
  initialized_ = true;
  OnInitialize();
}

void ChatBaseUI::OnInitialize() {
  receivedMessages_.clear();
  spawnedList_.clear();
  engine::Ref<ChatBaseUI> self(this);
  for (const auto& setting : channelFilterSettings)
    if (auto* button = setting.button.Get()) {
      const std::int32_t filter = setting.channelFilter;
      button->onClick.Subscribe([self, filter] {
        auto* alive = self.Get();
        if (!alive || alive->currentFilter == filter) return;
        // The filter is stored before the two calls below, because both work from currentFilter.
        // Clicking the filter already in use is ignored above, which spares rebuilding the list.
        alive->currentFilter = filter;
        alive->RefreshFilterButtons();
        alive->RetriveMessages();
      });
    }
  currentFilter = ChannelFilter::All;
}

void ChatBaseUI::OnEnable() {
  Initialize();
  // The manager may not exist yet; Update then keeps trying until it does.
  if (auto* rooms = ChatRoomManager::instance()) Attach(*rooms);
}

// Refreshes the channels first, then subscribes, then loads the stored lines. The Step at the end
// draws them in the same call instead of waiting for the next Update.
void ChatBaseUI::Attach(ChatRoomManager& rooms) {
  attached_ = true;
  attachedTo_ = engine::Ref<ChatRoomManager>(&rooms);
  RefreshAvailableChannels();
  RefreshFilterButtons();
  engine::Ref<ChatBaseUI> self(this);
  joinToken_ = rooms.onJoinChannel().Subscribe([self](const std::string&) {
    if (auto* alive = self.Get()) alive->RefreshAvailableChannels();
  });
  leaveToken_ = rooms.onLeaveChannel().Subscribe([self](const std::string&) {
    if (auto* alive = self.Get()) alive->RefreshAvailableChannels();
  });
  targetToken_ = rooms.onPrivateMessageTargetChanged().Subscribe([self](const std::string& target) {
    if (auto* alive = self.Get()) alive->OnPrivateMessageTargetChanged(target);
  });
  lineToken_ = rooms.onReceiveMessage().Subscribe([self](const ReceivedMessage& line) {
    if (auto* alive = self.Get()) alive->OnReceiveMessage(line);
  });
  RetriveMessages();
  Step();
  snapToBottom_ = true;
}

void ChatBaseUI::OnDisable() {
  if (!attached_) return;
  attached_ = false;
  // The tokens belong to the manager they came from, so they are given back to that one and not to
  // whatever instance() returns now. If it is gone, there is nothing to undo.
  if (auto* rooms = attachedTo_.Get()) {
    rooms->onJoinChannel().Unsubscribe(joinToken_);
    rooms->onLeaveChannel().Unsubscribe(leaveToken_);
    rooms->onPrivateMessageTargetChanged().Unsubscribe(targetToken_);
    rooms->onReceiveMessage().Unsubscribe(lineToken_);
  }
  attachedTo_ = nullptr;
}

void ChatBaseUI::Update() {
  if (!attached_) {
    if (auto* rooms = ChatRoomManager::instance()) Attach(*rooms);
    return;
  }
  Step();
}

void ChatBaseUI::OnReceiveMessage(const ReceivedMessage& receivedMessage) {
  // Comes before the push because OnInitialize empties receivedMessages_, which would lose this
  // line. The line is only buffered here; Step draws it later, so a burst within one frame costs
  // one layout pass.
  Initialize();
  receivedMessages_.push_back(receivedMessage);
}

// Prefers a row hidden by RetriveMessages and clones the template only when none is left. Entries
// whose object has been destroyed are skipped. The result is null when there is no template or
// when the clone lacks the component, so callers have to check it.
ChatRoomMessageComponent* ChatBaseUI::TakeRow() {
  while (!released_.empty()) {
    auto* row = released_.back().Get();
    released_.pop_back();
    if (row) {
      // A reused row still sits at its old place among its siblings; moving it last keeps the list
      // in order of arrival.
      row->gameObject()->transform()->SetAsLastSibling();
      row->gameObject()->SetActive(true);
      return row;
    }
  }
  const engine::GameObject* sample = rowTemplate.Get();
  if (!sample) return nullptr;
  engine::GameObject* object = engine::Object::Instantiate(sample);
  object->transform()->SetParent(messageBoxGroup.Get() ? messageBoxGroup.Get()->transform() : nullptr, false);
  object->SetActive(true);
  return object->GetComponent<ChatRoomMessageComponent>();
}

// Only empties the view and requests the lines; rows appear with the next Step. Hidden rows go to
// released_, so switching filters reuses them instead of creating new ones.
void ChatBaseUI::RetriveMessages() {
  Initialize();
  for (const auto& row : spawnedList_)
    if (auto* shown = row.Get()) {
      shown->gameObject()->SetActive(false);
      released_.push_back(row);
    }
  spawnedList_.clear();
  if (auto* rooms = ChatRoomManager::instance())
    rooms->RetriveReceivedMessagesRecord(currentFilter, receivedMessages_, retriveMessageCountLimit);
  snapToBottom_ = true;
}

void ChatBaseUI::Step() {
  // Lines that share no bit with the filter are dropped from this buffer. Switching the filter
  // later asks the manager for its stored record and doesn't rely on them.
  std::erase_if(receivedMessages_, [this](const ReceivedMessage& line) { return (line.filter & currentFilter) == 0; });
  if (receivedMessages_.empty()) return;
  // Read before rows are added, since they change the scroll position. Zero is the bottom: a
  // reader at 0.03 follows new lines, one at 0.4 keeps his place unless alwaysSnapToBottom is set.
  // A snap already pending stays pending.
  if (auto* view = messsageBoxGroupScrollRect.Get())
    snapToBottom_ = snapToBottom_ || alwaysSnapToBottom || view->verticalNormalizedPosition() < 0.05f;
  for (const auto& line : receivedMessages_) {
    ChatRoomMessageComponent* row = TakeRow();
    if (!row) continue;
    row->Setup(line);
    const engine::Ref<ChatRoomMessageComponent> ref(row);
    // Each row is listed once, so RetriveMessages can't release it twice and hand one row to two
    // lines.
    if (std::find(spawnedList_.begin(), spawnedList_.end(), ref) == spawnedList_.end()) spawnedList_.push_back(ref);
  }
  // Done once after the whole batch, so that the list has its new height when SnapToBottom moves
  // the view.
  engine::LayoutRebuilder::ForceRebuildLayoutImmediate(messageBoxGroup.Get());
  receivedMessages_.clear();
}

void ChatBaseUI::SnapToBottom() {
  // The request is used up by one snap, so the player can scroll away freely afterwards.
  if (!snapToBottom_) return;
  if (auto* view = messsageBoxGroupScrollRect.Get()) view->SetVerticalNormalizedPosition(0);
  snapToBottom_ = false;
}

void ChatBaseUI::RefreshAvailableChannels() {
  // Without a manager the last known mask stays in force.
  if (auto* rooms = ChatRoomManager::instance()) availableFilter = rooms->GetAvailableChannelFilter();
}

// ---- full window ----

void ChatRoomUI::OnInitialize() {
  ChatBaseUI::OnInitialize();
  targetSendChannel = ChannelFilter::WORLD;
  engine::Ref<ChatRoomUI> self(this);
  if (auto* dropdown = channelDropdown.Get()) {
    // Reset before the handler is subscribed, so the reset itself can't change the send channel.
    dropdown->SetValue(0);
    dropdown->onValueChanged.Subscribe([self](std::int32_t position) {
      auto* alive = self.Get();
      // The position is an index into channelDropdownOption_, which RefreshDropdown refills in
      // step with the visible options. Anything outside it, such as -1 from an empty dropdown, is
      // ignored.
      if (!alive || position < 0 || position >= static_cast<std::int32_t>(alive->channelDropdownOption_.size())) return;
      alive->targetSendChannel = alive->channelDropdownOption_[position];
      if (alive->channelDropdownAsFilter) alive->currentFilter = alive->targetSendChannel;
    });
  }
  if (auto* button = sendMessageButton.Get())
    button->onClick.Subscribe([self] {
      if (auto* alive = self.Get()) alive->SendChatMessage();
    });
}

void ChatRoomUI::RefreshAvailableChannels() {
  // The base call updates availableFilter, which RefreshDropdown then uses to grey out channels,
  // so it has to come first.
  ChatBaseUI::RefreshAvailableChannels();
  RefreshDropdown();
}

// Rebuilds the options from channelSettings and puts the selected position back. Unavailable
// channels are dimmed and disabled rather than left out, so positions don't shift when a channel
// is joined or left.
void ChatRoomUI::RefreshDropdown() {
  SafeZoneGameChatDropdown* dropdown = channelDropdown.Get();
  const std::int32_t value = dropdown ? dropdown->value() : 0;
  channelDropdownOption_.clear();
  if (dropdown) {
    dropdown->options.clear();
    dropdown->optionColors.clear();
    dropdown->optionInteractable.clear();
  }
  const ChatRoomManager* rooms = ChatRoomManager::instance();
  const auto& target = rooms ? rooms->privateMessageTarget() : std::optional<std::string>();
  for (const auto& setting : channelSettings) {
    // Filled even when there is no dropdown, as OnPrivateMessageTargetChanged searches this list.
    channelDropdownOption_.push_back(setting.filter);
    // The private entry shows the name of the current target, which is why a change of target
    // rebuilds the options.
    const std::string label = setting.filter == ChannelFilter::PRIVATE && target && !target->empty()
                                  ? EscapeRichText(*target)
                                  : SystemMsg::GetTranslateSystemTerm(ChannelFilterName(setting.filter));
    engine::Color colour = setting.dropDownOptionColor;
    const bool available = (setting.filter & availableFilter) != 0;
    // A third of the brightness with alpha unchanged: a channel value of 0.9 becomes about 0.3.
    if (!available) colour = {colour.r * 0.33f, colour.g * 0.33f, colour.b * 0.33f, colour.a};
    if (dropdown) {
      dropdown->options.push_back("<Color=#" + Hex(colour) + ">" + label + "</Color>");
      dropdown->optionColors.push_back(colour);
      dropdown->optionInteractable.push_back(available);
    }
  }
  // The list may have become shorter: position 4 with three options becomes 2.
  if (dropdown) dropdown->SetValue(std::min<std::int32_t>(value, static_cast<std::int32_t>(dropdown->options.size()) - 1));
}

void ChatRoomUI::OnPrivateMessageTargetChanged(const std::string& target) {
  // Runs even for an empty target, so that the private entry falls back to its general label. It
  // also refills the list searched below.
  RefreshAvailableChannels();
  if (target.empty() || !autoSwitchToPrivateMessageTarget) return;
  for (std::size_t i = 0; i < channelDropdownOption_.size(); ++i)
    if (channelDropdownOption_[i] == ChannelFilter::PRIVATE) {
      if (auto* dropdown = channelDropdown.Get()) dropdown->SetValue(static_cast<std::int32_t>(i));
      // Set directly as well, so the switch works without a dropdown and doesn't depend on
      // SetValue raising a change.
      SetTargetSendChannel(ChannelFilter::PRIVATE);
      return;
    }
}

void ChatRoomUI::SetTargetSendChannel(std::int32_t target) {
  targetSendChannel = target;
  if (channelDropdownAsFilter) currentFilter = target;
}

// Private lines take their own call because they go to a target, not a channel. Empty text, a
// missing input field or a missing manager sends nothing.
void ChatRoomUI::SendChatMessage() {
  engine::InputField* input = messageInput.Get();
  ChatRoomManager* rooms = ChatRoomManager::instance();
  if (!input || input->text.empty() || !rooms) return;
  bool accepted = false;
  if (targetSendChannel == ChannelFilter::PRIVATE) accepted = rooms->SendPrivateMessage(input->text);
  else if (targetSendChannel > 0 && targetSendChannel <= 31 &&
           (targetSendChannel & (targetSendChannel - 1)) == 0)
    accepted = rooms->SendChannelMessage(static_cast<ChannelAlias>(targetSendChannel), input->text);
  // Refused text stays in the field, so the player can send it again without retyping.
  if (accepted) input->text.clear();
}

// ---- small box ----

void SmallChatRoomUI::OnInitialize() {
  // The base subscribes its filter handlers to the same buttons that get a second handler below.
  // That second one closes the list even when the filter in use is clicked, a case the base
  // handler ignores.
  ChatBaseUI::OnInitialize();
  engine::Ref<SmallChatRoomUI> self(this);
  if (auto* toggle = minimizeToggle.Get())
    toggle->onValueChanged.Subscribe([self](bool on) {
      if (auto* alive = self.Get()) alive->MinimizeWindow(on);
    });
  if (auto* button = currentFilterButton.Get())
    button->onClick.Subscribe([self] {
      if (auto* alive = self.Get())
        if (auto* list = alive->filterListParent.Get()) list->SetActive(true);
    });
  for (const auto& setting : channelFilterSettings)
    if (auto* button = setting.button.Get())
      button->onClick.Subscribe([self] {
        if (auto* alive = self.Get())
          if (auto* list = alive->filterListParent.Get()) list->SetActive(false);
      });
  if (auto* button = chatRoomButton.Get())
    button->onClick.Subscribe([] {
      if (auto* panels = MainMenuPanelManager::instance()) panels->OpenGameChatPanel();
    });
}

void SmallChatRoomUI::Start() {
  engine::Ref<SmallChatRoomUI> self(this);
  // The button shows a copy of a label's text, so it has to be copied again when the language
  // changes. This subscription lasts from Start to OnDestroy, also while the box is disabled.
  languageToken_ = LocalizationTable::instance().languageChanged().Subscribe([self] {
    if (auto* alive = self.Get()) alive->RefreshFilterButtons();
  });
  languageSubscribed_ = true;
}

void SmallChatRoomUI::OnDestroy() {
  // Start may never have run, in which case there is no token to give back.
  if (languageSubscribed_) LocalizationTable::instance().languageChanged().Unsubscribe(languageToken_);
  languageSubscribed_ = false;
}

void SmallChatRoomUI::MinimizeWindow(bool isMinimize) {
  if (auto* animator = anim.Get()) animator->Play(isMinimize ? minimizeAnimState : maximizeAnimState);
}

// Makes the button that opens the list look like the chosen entry by copying the text and colour
// of that entry's label. If no setting matches the filter exactly, or its button has no label, the
// old look stays.
void SmallChatRoomUI::RefreshFilterButtons() {
  auto* current = currentFilterButton.Get();
  engine::Text* target = current ? current->gameObject()->GetComponentInChildren<engine::Text>(true) : nullptr;
  if (!target) return;
  for (const auto& setting : channelFilterSettings) {
    if (setting.channelFilter != currentFilter) continue;
    auto* button = setting.button.Get();
    const engine::Text* label = button ? button->gameObject()->GetComponentInChildren<engine::Text>(true) : nullptr;
    if (label) {
      target->text = label->text;
      target->color = label->color;
    }
    return;
  }
}

}  // namespace Korvane::UI

KORVANE_DEFINE_TYPE(Korvane::UI::ChatRoomMessageComponent)
KORVANE_DEFINE_TYPE(Korvane::UI::ChatBaseUI)
KORVANE_DEFINE_TYPE(Korvane::UI::ChatRoomUI)
KORVANE_DEFINE_TYPE(Korvane::UI::SmallChatRoomUI)

void Korvane::KeepSmallChatBoxSize::UpdateSize() {
  // Fits the scroll box between two marker points and then shows the newest lines. If the box or
  // either marker is missing, nothing is changed.
  engine::ScrollRect* view = scrollRect.Get();
  const engine::Transform* top = topPoint.Get() ? topPoint.Get()->transform() : nullptr;
  const engine::Transform* bottom = bottomPoint.Get() ? bottomPoint.Get()->transform() : nullptr;
  if (!view || !top || !bottom) return;
  // Saved before the resize, which can shift the scroll position, and put back at the end.
  const float horizontal = view->horizontalNormalizedPosition();
  engine::Transform* box = view->gameObject()->transform();
  engine::Vector3 at = box->position();
  at.y = bottom->position().y;
  box->SetPosition(at);
  // The height is a difference of local positions, so it is right only if both markers share a
  // parent: top at 300 and bottom at 40 give 260.
  if (auto* rect = view->gameObject()->GetComponent<engine::RectTransform>())
    rect->sizeDelta.y = top->localPosition().y - bottom->localPosition().y;
  view->SetVerticalNormalizedPosition(0);
  view->SetHorizontalNormalizedPosition(horizontal);
}

KORVANE_DEFINE_TYPE(Korvane::KeepSmallChatBoxSize)
KORVANE_DEFINE_TYPE(Korvane::UI::SmallChatRoomMessageComponent)
