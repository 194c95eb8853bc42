/*
 * Builds the chat windows from one shared base, two kinds of row and a helper that sizes the small
 * box's scroll view. The base owns the filter, the received lines and the spawned rows, and the
 * two concrete windows add their own controls by overriding its virtual hooks. A card keeps the
 * line it shows and also listens for friend and matchmaking events, each of which leads to a fresh
 * look at its buttons. Scrolling and stretching happen in LateUpdate, after the frame's Update
 * calls, so they work on rows that are already in place. The static field lists register by name
 * what the engine may fill in.
 */
#pragma once
// The chat-room windows over the client's ChatRoomManager log: ChatBaseUI shows the logged
// lines whose kind is in its filter, follows new lines while shown and keeps a reader who
// scrolled up where he is; ChatRoomUI adds the send channel drop-down and the input. Each line
// becomes a ChatRoomMessageComponent card with buttons to answer privately, to ask the
// sender for friendship and to join a room a line advertises. Other players' names and lines
// are escaped before they reach a card. Main thread only.

#include <cstdint>
#include <string>
#include <vector>

#include "client/session/chat_room_manager.h"
#include "client/session/client_event_listener.h"
#include "engine/anim/animator.h"
#include "engine/core/behaviour.h"
#include "engine/core/event.h"
#include "engine/ui/ui.h"
#include "ui/social/safe_zone_chat_window.h"

namespace Korvane::UI {

// Ties one filter button to the filter value it stands for. The value is a plain integer, so an
// entry can cover several kinds at once, and an entry left untouched covers all of them.
struct ChannelFilterSetting {
  std::int32_t channelFilter = ChannelFilter::All;
  engine::Ref<engine::Button> button;
  // The names are strings the compiler does not check against the members, so a renamed member
  // needs its string considered too. Existing odd spellings are part of those names.
  static void DeclareFields(engine::Fields<ChannelFilterSetting>& f) {
    f.Field("channelFilter", &ChannelFilterSetting::channelFilter).Field("button", &ChannelFilterSetting::button);
  }
};

// Used by ChatRoomUI for its send drop-down. It has the same shape as ChannelColorSetting, but the
// colour here belongs to the option in the list and not to a line's text.
struct ChannelSetting {
  std::int32_t filter = ChannelFilter::WORLD;
  engine::Color dropDownOptionColor{1, 1, 1, 1};
  static void DeclareFields(engine::Fields<ChannelSetting>& f) {
    f.Field("filter", &ChannelSetting::filter).Field("dropDownOptionColor", &ChannelSetting::dropDownOptionColor);
  }
};

// Used by the message card, which holds its own list of these. Changing a colour here leaves the
// drop-down's colours alone.
struct ChannelColorSetting {
  std::int32_t filter = ChannelFilter::WORLD;
  engine::Color color{1, 1, 1, 1};
  static void DeclareFields(engine::Fields<ChannelColorSetting>& f) {
    f.Field("filter", &ChannelColorSetting::filter).Field("color", &ChannelColorSetting::color);
  }
};

// The name of a line's kind in capitals ("WORLD"); "" for no single kind.
std::string ChannelFilterName(std::int32_t filter);

// One card for one received line. It is a listener for both client events and matchmaking events
// because its buttons depend on friendship and on whether a match is being sought, and both can
// change while the card is on screen.
class ChatRoomMessageComponent : public engine::Behaviour, public IClientEventListener, public IClientMatchingEventListener {
  KORVANE_DECLARE_TYPE(ChatRoomMessageComponent, engine::Behaviour, "Korvane.UI.ChatRoomMessageComponent")

 public:
  engine::Ref<engine::Text> messageText;
  engine::Ref<engine::Text> playernameText;
  engine::Ref<engine::Image> laderRankImage;
  engine::Ref<engine::Text> channelText;
  engine::Ref<engine::Text> receiveTimeText;
  engine::Ref<engine::Button> addFriendButton;
  engine::Ref<engine::Button> privateMsgButton;
  engine::Ref<engine::Button> joinGameButton;
  engine::Color myColor{1, 0.9f, 0.2f, 1};
  engine::Color otherColor{1, 1, 1, 1};
  std::vector<ChannelColorSetting> channelSettings;
  // The row follows its message's height: it is `originalHeight` plus what the message
  // label's preferred height grew by since the row was made (`orginialTextHeight`).
  bool requireUpdateSize = true;
  // By the rule above, a row made 60 high with a label preferring 20 becomes 60 + (50 - 20) = 90
  // once the label prefers 50. Both values must come from the same moment, or the difference is
  // measured from the wrong base.
  float originalHeight = 0;
  float orginialTextHeight = 0;

  // Gives a reference to the card's own member, so copy the line if it has to outlive the card or
  // its next change.
  const ReceivedMessage& receivedMessage() const { return receivedMessage_; }
  bool isMine() const { return isMine_; }
  void Setup(const ReceivedMessage& receivedMessage);
  void RefreshButtons();
  void PrivateMsg();
  void AddFriend();
  void JoinGame();

  // The lists passed in are not read. RefreshButtons takes no arguments and has to work out the
  // state by itself, which lets every event below share it.
  void OnRefreshFriendsList(const std::vector<PlayerFriendInfo>&, const std::vector<PlayerFriendInfo>&) override {
    RefreshButtons();
  }
  void OnRefreshFriendInvitations(const std::vector<PlayerFriendInfo>&) override { RefreshButtons(); }
  // The four matchmaking events are handled alike: the attempt, its failure, the start and the
  // stop can each change what the buttons should allow, and none of their arguments are used.
  void OnTryMatching() override { RefreshButtons(); }
  void OnTryMatchingFailed() override { RefreshButtons(); }
  void OnStartMatching(const MatchingRoomInfo&) override { RefreshButtons(); }
  void OnStopMatching(bool) override { RefreshButtons(); }

  // The two height fields are left out because they are measured for each row at run time, while
  // requireUpdateSize is a choice that can be set on the template.
  static void DeclareFields(engine::Fields<ChatRoomMessageComponent>& f) {
    f.Field("messageText", &ChatRoomMessageComponent::messageText)
        .Field("playernameText", &ChatRoomMessageComponent::playernameText)
        .Field("laderRankImage", &ChatRoomMessageComponent::laderRankImage)
        .Field("channelText", &ChatRoomMessageComponent::channelText)
        .Field("receiveTimeText", &ChatRoomMessageComponent::receiveTimeText)
        .Field("addFriendButton", &ChatRoomMessageComponent::addFriendButton)
        .Field("privateMsgButton", &ChatRoomMessageComponent::privateMsgButton)
        .Field("joinGameButton", &ChatRoomMessageComponent::joinGameButton)
        .Field("myColor", &ChatRoomMessageComponent::myColor)
        .Field("otherColor", &ChatRoomMessageComponent::otherColor)
        .Field("channelSettings", &ChatRoomMessageComponent::channelSettings)
        .Field("requireUpdateSize", &ChatRoomMessageComponent::requireUpdateSize);
  }

 protected:
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  ReceivedMessage receivedMessage_;
  bool isMine_ = false;
};

// Lets code fill a row without knowing its concrete type; any row that can show a ReceivedMessage
// may implement it.
class IChatMessageItem {
 public:
  virtual void Setup(const ReceivedMessage& message) = 0;

 protected:
  // Protected and not virtual: a row cannot be deleted through this interface, as its lifetime
  // belongs to the component that implements it.
  ~IChatMessageItem() = default;
};

// A one-label line: the text alone for a system line, else "[sender]:text", in the line's
// colour.
class SmallChatRoomMessageComponent : public engine::Behaviour, public IChatMessageItem {
  KORVANE_DECLARE_TYPE(SmallChatRoomMessageComponent, engine::Behaviour, "Korvane.UI.SmallChatRoomMessageComponent")

 public:
  engine::Ref<engine::Text> chatText;
  void Setup(const ReceivedMessage& message) override;

 protected:
  void Awake() override;
};

// Common part of the chat windows. Derived windows customise it through OnInitialize,
// RefreshAvailableChannels, RefreshFilterButtons and OnPrivateMessageTargetChanged, and they
// inherit LateUpdate, so a subclass that overrides LateUpdate must call the base version or lose
// the snapping.
class ChatBaseUI : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(ChatBaseUI, engine::Behaviour, "Korvane.UI.ChatBaseUI")

 public:
  engine::Ref<engine::GameObject> rowTemplate;
  std::int32_t retriveMessageCountLimit = 20;
  engine::Ref<engine::RectTransform> messageBoxGroup;
  engine::Ref<engine::ScrollRect> messsageBoxGroupScrollRect;
  bool alwaysSnapToBottom = false;
  std::vector<ChannelFilterSetting> channelFilterSettings;

  // What the player may choose from, kept apart from currentFilter, which is what the window shows
  // now. Neither is a registered field, so both start from these defaults.
  std::int32_t availableFilter = ChannelFilter::SYSTEM;
  std::int32_t currentFilter = ChannelFilter::All;

  // Not virtual: a window adds its own setup by overriding OnInitialize instead.
  void Initialize();
  void OnReceiveMessage(const ReceivedMessage& receivedMessage);
  void RetriveMessages();
  void SnapToBottom();
  virtual void RefreshAvailableChannels();
  // Empty by default, so a window without filter buttons, such as ChatRoomUI, need not override
  // it.
  virtual void RefreshFilterButtons() {}
  // A reference to the live list: do not keep iterators into it while rows may be added or taken
  // away.
  const std::vector<engine::Ref<ChatRoomMessageComponent>>& spawnedList() const { return spawnedList_; }

  static void DeclareFields(engine::Fields<ChatBaseUI>& f) {
    f.Field("rowTemplate", &ChatBaseUI::rowTemplate)
        .Field("retriveMessageCountLimit", &ChatBaseUI::retriveMessageCountLimit)
        .Field("messageBoxGroup", &ChatBaseUI::messageBoxGroup)
        .Field("messsageBoxGroupScrollRect", &ChatBaseUI::messsageBoxGroupScrollRect)
        .Field("alwaysSnapToBottom", &ChatBaseUI::alwaysSnapToBottom)
        .Field("channelFilterSettings", &ChatBaseUI::channelFilterSettings);
  }

 protected:
  virtual void OnInitialize();
  // Does nothing here, which lets SmallChatRoomUI ignore private targets; ChatRoomUI overrides it.
  virtual void OnPrivateMessageTargetChanged(const std::string&) {}
  void OnEnable() override;
  void OnDisable() override;
  void Update() override;
  // Stands for the before-render hook: after every frame's work.
  void LateUpdate() override { SnapToBottom(); }

 private:
  void Attach(ChatRoomManager& rooms);
  void Step();
  ChatRoomMessageComponent* TakeRow();

  std::vector<ReceivedMessage> receivedMessages_;
  std::vector<engine::Ref<ChatRoomMessageComponent>> spawnedList_;
  std::vector<engine::Ref<ChatRoomMessageComponent>> released_;
  bool snapToBottom_ = false;
  bool initialized_ = false;
  bool attached_ = false;
  engine::Ref<ChatRoomManager> attachedTo_;
  engine::EventToken joinToken_, leaveToken_, targetToken_, lineToken_;
};

class ChatRoomUI : public ChatBaseUI {
  KORVANE_DECLARE_TYPE(ChatRoomUI, ChatBaseUI, "Korvane.UI.ChatRoomUI")

 public:
  engine::Ref<engine::InputField> messageInput;
  engine::Ref<engine::Button> sendMessageButton;
  engine::Ref<SafeZoneGameChatDropdown> channelDropdown;
  bool channelDropdownAsFilter = false;
  bool autoSwitchToPrivateMessageTarget = true;
  std::vector<ChannelSetting> channelSettings;

  // Where the player's own lines go, separate from currentFilter, which decides what is read.
  // Sending to WORLD while showing every kind is therefore a normal state.
  std::int32_t targetSendChannel = ChannelFilter::WORLD;
  const std::vector<std::int32_t>& channelDropdownOption() const { return channelDropdownOption_; }

  void SetTargetSendChannel(std::int32_t target);
  void SendChatMessage();
  void RefreshDropdown();
  void RefreshAvailableChannels() override;

  static void DeclareFields(engine::Fields<ChatRoomUI>& f) {
    f.Field("messageInput", &ChatRoomUI::messageInput)
        .Field("sendMessageButton", &ChatRoomUI::sendMessageButton)
        .Field("channelDropdown", &ChatRoomUI::channelDropdown)
        .Field("channelDropdownAsFilter", &ChatRoomUI::channelDropdownAsFilter)
        .Field("autoSwitchToPrivateMessageTarget", &ChatRoomUI::autoSwitchToPrivateMessageTarget)
        .Field("channelSettings", &ChatRoomUI::channelSettings);
  }

 protected:
  void OnInitialize() override;
  void OnPrivateMessageTargetChanged(const std::string& target) override;

 private:
  std::vector<std::int32_t> channelDropdownOption_;
};

// The minimisable box: a menu of filter buttons behind the current filter's button, and a
// button to the hub's chat panel.
class SmallChatRoomUI : public ChatBaseUI {
  KORVANE_DECLARE_TYPE(SmallChatRoomUI, ChatBaseUI, "Korvane.UI.SmallChatRoomUI")

 public:
  engine::Ref<engine::Button> currentFilterButton;
  engine::Ref<engine::Button> chatRoomButton;
  engine::Ref<engine::Toggle> minimizeToggle;
  engine::Ref<engine::GameObject> filterListParent;
  engine::Ref<engine::Animator> anim;
  // These must match state names in the animator behind `anim`. They are registered fields, so a
  // box with other state names can set its own.
  std::string minimizeAnimState = "Minimize";
  std::string maximizeAnimState = "Maximize";

  void MinimizeWindow(bool isMinimize);
  void RefreshFilterButtons() override;

  static void DeclareFields(engine::Fields<SmallChatRoomUI>& f) {
    f.Field("currentFilterButton", &SmallChatRoomUI::currentFilterButton)
        .Field("chatRoomButton", &SmallChatRoomUI::chatRoomButton)
        .Field("minimizeToggle", &SmallChatRoomUI::minimizeToggle)
        .Field("filterListParent", &SmallChatRoomUI::filterListParent)
        .Field("anim", &SmallChatRoomUI::anim)
        .Field("minimizeAnimState", &SmallChatRoomUI::minimizeAnimState)
        .Field("maximizeAnimState", &SmallChatRoomUI::maximizeAnimState);
  }

 protected:
  void OnInitialize() override;
  // ChatBaseUI declares neither Start nor OnDestroy, so these two override the engine's hooks
  // without hiding any chat setup in the base.
  void Start() override;
  void OnDestroy() override;

 private:
  engine::EventToken languageToken_;
  // Kept beside the token so the box can tell whether there is a subscription to end.
  bool languageSubscribed_ = false;
};

}  // namespace Korvane::UI

namespace Korvane {

// Keeps the small box's scroll view stretched from bottomPoint up to topPoint, at the bottom
// of its lines, after every frame's layout.
class KeepSmallChatBoxSize : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(KeepSmallChatBoxSize, engine::Behaviour, "Korvane.KeepSmallChatBoxSize")

 public:
  engine::Ref<engine::ScrollRect> scrollRect;
  engine::Ref<engine::GameObject> topPoint;
  engine::Ref<engine::GameObject> bottomPoint;

  void UpdateSize();

  static void DeclareFields(engine::Fields<KeepSmallChatBoxSize>& f) {
    f.Field("scrollRect", &KeepSmallChatBoxSize::scrollRect)
        .Field("topPoint", &KeepSmallChatBoxSize::topPoint)
        .Field("bottomPoint", &KeepSmallChatBoxSize::bottomPoint);
  }

 protected:
  // Runs each frame because the two points can move with the layout at any time, and no event
  // reports it.
  void LateUpdate() override { UpdateSize(); }
};

}  // namespace Korvane
