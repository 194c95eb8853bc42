#pragma once
// The hub's chat window over the hub chat service: view buttons choose which mode's lines
// the list shows, a drop-down chooses the mode a typed line goes to, and the sending part
// sends under a cool-down counted in game time. Other players' names and lines are escaped
// before they reach a row, so nobody can fake a system line or a colour.
//
// A send that fails (refused by the chat client or the master, or with nowhere to go) keeps
// its text in the input. Drop-down positions map to modes by index. Main thread only.

#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/event.h"
#include "engine/math/color.h"
#include "engine/ui/ui.h"
#include "ui/menus/safe_zone_ui_panel.h"
#include "ui/social/safe_zone_chat.h"
#include "ui/toolkit/scroll_list_bases.h"

namespace Korvane::UI {

// A hub-chat channel and its colour, set in the scene. Kept with the hub chat rather than in
// the toolkit: the toolkit sits below the chat and cannot name its modes.
struct DropdownOption {
  SafeZoneChatmode _optionMode = SafeZoneChatmode::World;
  engine::Color _color{1, 1, 1, 1};
  SafeZoneChatmode optionMode() const { return _optionMode; }
  engine::Color color() const { return _color; }
  static void DeclareFields(engine::Fields<DropdownOption>& f) {
    f.Field("_optionMode", &DropdownOption::_optionMode).Field("_color", &DropdownOption::_color);
  }
};

struct SafeZoneGameChatInfo {
  engine::Color backgroundColor{0, 0, 0, 1};
  std::string rankSpr;
  std::string playername;
  std::string messageText;
  bool isOurMessage = false;
  std::string locationMessage;
  std::chrono::system_clock::time_point messageTime;
};

// The input drop-down: its options' texts, which of them may be picked, the chosen position
// and its caption.
class SafeZoneGameChatDropdown : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(SafeZoneGameChatDropdown, engine::Behaviour, "Korvane.UI.SafeZoneGameChatDropdown")

 public:
  engine::Ref<engine::Text> captionText;
  std::vector<std::string> options;
  std::vector<engine::Color> optionColors;
  std::vector<bool> optionInteractable;
  engine::Event<std::int32_t> onValueChanged;

  std::int32_t value() const { return value_; }
  // Raises onValueChanged on a change; a position past the options is ignored.
  void SetValue(std::int32_t value);
  // What a tap on an option does: nothing for an option that may not be picked.
  bool Pick(std::int32_t position);
  void ClearOptions();
  void AddOption(const std::string& text, engine::Color color);

  static void DeclareFields(engine::Fields<SafeZoneGameChatDropdown>& f) {
    f.Field("captionText", &SafeZoneGameChatDropdown::captionText);
  }

 private:
  void RefreshCaption();
  std::int32_t value_ = 0;
};

class SafeZoneGameChatUI;

class SafeZoneGameChatSelector : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(SafeZoneGameChatSelector, engine::Behaviour, "Korvane.UI.SafeZoneGameChatSelector")

 public:
  engine::Ref<SafeZoneGameChatUI> chatUI;
  SafeZoneChatmode safeZoneChatmode = SafeZoneChatmode::ALL;
  engine::Ref<engine::Image> onImage;

  void SetActiveMask(engine::Color color);

  static void DeclareFields(engine::Fields<SafeZoneGameChatSelector>& f) {
    f.Field("chatUI", &SafeZoneGameChatSelector::chatUI)
        .Field("safeZoneChatmode", &SafeZoneGameChatSelector::safeZoneChatmode)
        .Field("onImage", &SafeZoneGameChatSelector::onImage);
  }

 protected:
  void Awake() override;
};

class SafeZoneGameChatPanel : public SafeZoneUIPanel {
  KORVANE_DECLARE_TYPE(SafeZoneGameChatPanel, SafeZoneUIPanel, "Korvane.UI.SafeZoneGameChatPanel")
};

class SafeZoneGameChatUI : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(SafeZoneGameChatUI, engine::Behaviour, "Korvane.UI.SafeZoneGameChatUI")

 public:
  engine::Ref<SafeZoneGameChatDropdown> inputChatdropdown;
  std::vector<DropdownOption> inputChatDropdownDataList;
  std::vector<engine::Ref<SafeZoneGameChatSelector>> chatViewSelectorList;
  engine::Color openChatViewColor{1, 1, 1, 1};
  engine::Color closeChatViewColor{0.5f, 0.5f, 0.5f, 1};

  bool initialized() const { return initialized_; }
  SafeZoneChatmode currentSelectorViewMode() const;
  SafeZoneChatmode currentDropDownInputMode() const;
  void SetChatView(SafeZoneGameChatSelector* selector);
  void CustomInputDropDown(SafeZoneChatmode mode);
  bool hasPrivateSender() const;
  static bool IsPrivateToggle(SafeZoneChatmode mode) { return mode == SafeZoneChatmode::Private; }
  void UnRegisterGameChatViewButton(SafeZoneGameChatSelector* selector);
  // Which drop-down options may be picked now: Private with a private target, Clan in a
  // clan, Team in a team; the others as they are.
  void RefreshDropdownItems();

  static void DeclareFields(engine::Fields<SafeZoneGameChatUI>& f) {
    f.Field("inputChatdropdown", &SafeZoneGameChatUI::inputChatdropdown)
        .Field("inputChatDropdownDataList", &SafeZoneGameChatUI::inputChatDropdownDataList)
        .Field("chatViewSelectorList", &SafeZoneGameChatUI::chatViewSelectorList)
        .Field("openChatViewColor", &SafeZoneGameChatUI::openChatViewColor)
        .Field("closeChatViewColor", &SafeZoneGameChatUI::closeChatViewColor);
  }

 protected:
  void Awake() override;
  void Start() override;
  void OnEnable() override;
  void Update() override;

 private:
  void BuildDropdown();
  std::map<std::int32_t, SafeZoneChatmode> inputChatmodedict_;
  std::deque<SafeZoneChatmode> channelback_;
  engine::Ref<SafeZoneGameChatSelector> currentChatViewSelector_;
  bool initialized_ = false;
};

class SafeZoneGameChatMessageSendingUI : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(SafeZoneGameChatMessageSendingUI, engine::Behaviour, "Korvane.UI.SafeZoneGameChatMessageSendingUI")

 public:
  engine::Ref<engine::InputField> messageInput;
  engine::Ref<engine::Button> sendMessageButtton;
  float coolDownTime = 1.5f;

  bool isCoolDown() const { return isCoolDown_; }
  float currentCoolDownTime() const { return currentCoolDownTime_; }
  void Send();
  void SendingProgress(SafeZoneChatmode mode, const std::string& message);
  void CoolDownActive();

  static void DeclareFields(engine::Fields<SafeZoneGameChatMessageSendingUI>& f) {
    f.Field("messageInput", &SafeZoneGameChatMessageSendingUI::messageInput)
        .Field("sendMessageButtton", &SafeZoneGameChatMessageSendingUI::sendMessageButtton)
        .Field("coolDownTime", &SafeZoneGameChatMessageSendingUI::coolDownTime);
  }

 protected:
  void OnEnable() override;
  void OnDisable() override;
  void Update() override;

 private:
  // Puts a failed line back, unless the player typed another meanwhile.
  void Restore(const std::string& message);
  bool isCoolDown_ = false;
  float currentCoolDownTime_ = 0;
  bool sendingMessage_ = false;
  engine::EventToken clickToken_;
  bool subscribed_ = false;
};

class SafeZoneGameChatComponent : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(SafeZoneGameChatComponent, engine::Behaviour, "Korvane.UI.SafeZoneGameChatComponent")

 public:
  engine::Ref<engine::Image> rankImage;
  engine::Ref<engine::Text> playernameText;
  engine::Ref<engine::Image> backGroundImage;
  engine::Ref<engine::Text> locationText;
  engine::Ref<engine::Text> messageDateTimeText;
  engine::Ref<engine::Text> messageText;
  engine::Color myMessageColor{1, 1, 0, 1};
  engine::Color otherMessageColor{1, 1, 1, 1};

  void Setup(const SafeZoneGameChatInfo& info);

  static void DeclareFields(engine::Fields<SafeZoneGameChatComponent>& f) {
    f.Field("rankImage", &SafeZoneGameChatComponent::rankImage)
        .Field("playernameText", &SafeZoneGameChatComponent::playernameText)
        .Field("backGroundImage", &SafeZoneGameChatComponent::backGroundImage)
        .Field("locationText", &SafeZoneGameChatComponent::locationText)
        .Field("messageDateTimeText", &SafeZoneGameChatComponent::messageDateTimeText)
        .Field("messageText", &SafeZoneGameChatComponent::messageText)
        .Field("myMessageColor", &SafeZoneGameChatComponent::myMessageColor)
        .Field("otherMessageColor", &SafeZoneGameChatComponent::otherMessageColor);
  }
};

class SafeZoneGameChatMessageGenerator : public GrowthScrollRectBase {
  KORVANE_DECLARE_TYPE(SafeZoneGameChatMessageGenerator, GrowthScrollRectBase,
                       "Korvane.UI.SafeZoneGameChatMessageGenerator")

 public:
  engine::Ref<SafeZoneGameChatUI> safeZoneGameChatUI;

  void RefreshGameChatMessageView(SafeZoneChatmode mode);
  void UpdateGameChatHandleMessage(SafeZoneChatmode mode, const SafeZoneGameChatData& data);
  static SafeZoneGameChatInfo GameChatDataPackToInfo(SafeZoneChatmode mode, const SafeZoneGameChatData& data);
  void UpdateCallBack(engine::GameObject* row) override;

  static void DeclareFields(engine::Fields<SafeZoneGameChatMessageGenerator>& f) {
    f.Field("safeZoneGameChatUI", &SafeZoneGameChatMessageGenerator::safeZoneGameChatUI);
  }

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  void AddRow(SafeZoneGameChatInfo info);
  std::deque<SafeZoneGameChatInfo> infoQueue_;
  engine::EventToken viewToken_, lineToken_;
  bool subscribed_ = false;
};

// One line of the compact feed: "[user]:line" in its mode's colour.
class SafeZoneGameChatDisplayComponent : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(SafeZoneGameChatDisplayComponent, engine::Behaviour, "Korvane.UI.SafeZoneGameChatDisplayComponent")

 public:
  engine::Ref<engine::Text> chatText;
  SafeZoneChatmode mode = SafeZoneChatmode::ALL;

  void Setup(engine::Color channlColor, const std::string& messagerUser, const std::string& message,
             SafeZoneChatmode chatMode);

  static void DeclareFields(engine::Fields<SafeZoneGameChatDisplayComponent>& f) {
    f.Field("chatText", &SafeZoneGameChatDisplayComponent::chatText);
  }

 protected:
  void Awake() override;
};

// The compact feed beside the window: every new line while shown, with caches of at most the
// item limit of lines per mode and in total for FilterChat. A mode the option list gives no
// colour is drawn white.
class SafeZoneGameChatDisplayer : public GrowthScrollRectBase {
  KORVANE_DECLARE_TYPE(SafeZoneGameChatDisplayer, GrowthScrollRectBase, "Korvane.UI.SafeZoneGameChatDisplayer")

 public:
  std::vector<DropdownOption> viewchatDropdownDataList;

  void UpdateGameChatHandleMessage(SafeZoneChatmode mode, const SafeZoneGameChatData& data);
  void FilterChat(SafeZoneChatmode mode);
  engine::Color GetTextColor(SafeZoneChatmode mode) const;
  void UpdateCallBack(engine::GameObject* row) override;
  const std::map<SafeZoneChatmode, std::deque<SafeZoneGameChatData>>& cachedText() const { return cachedText_; }
  const std::deque<SafeZoneGameChatData>& allModeCachedText() const { return allModeCachedText_; }

  static void DeclareFields(engine::Fields<SafeZoneGameChatDisplayer>& f) {
    f.Field("viewchatDropdownDataList", &SafeZoneGameChatDisplayer::viewchatDropdownDataList);
  }

 protected:
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  void Show(const SafeZoneGameChatData& data);
  std::map<SafeZoneChatmode, engine::Color> chatColorDict_;
  std::deque<SafeZoneGameChatData> infoQueue_;
  std::map<SafeZoneChatmode, std::deque<SafeZoneGameChatData>> cachedText_;
  std::deque<SafeZoneGameChatData> allModeCachedText_;
  engine::EventToken lineToken_;
  bool subscribed_ = false;
};

}  // namespace Korvane::UI
