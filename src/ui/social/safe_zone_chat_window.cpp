/*
 * Draws the hub chat and sends what the player types. A tap on a view button goes through
 * SetChatView to the chat manager, whose view event makes the line list rebuild itself from the
 * data center. A new line reaches the list and the compact feed through the manager's line event;
 * both put it in a queue first, and UpdateCallBack later moves the front entry into a row. On the
 * sending side, the drop-down reports its mode to the manager, while Send reads the mode from the
 * data center. Event handlers hold an engine::Ref and check it before use, so one that fires after
 * its object is gone does nothing.
 */
#include "ui/social/safe_zone_chat_window.h"

#include <ctime>

#include "engine/core/debug.h"
#include "engine/core/game_object.h"
#include "engine/core/time.h"
#include "ui/menus/entrance_text.h"
#include "ui/social/social_text.h"
#include "ui/toolkit/game_ui_setting_center.h"

namespace Korvane::UI {

using SocialText::LongTime;

// ---- drop-down ----

void SafeZoneGameChatDropdown::SetValue(std::int32_t value) {
  // Negative positions and positions at or past the end leave value and caption alone; with no
  // options even 0 is refused.
  if (value < 0 || value >= static_cast<std::int32_t>(options.size())) return;
  const bool changed = value != value_;
  value_ = value;
  RefreshCaption();
  // Raised last, because the window's handler reads value() back through
  // currentDropDownInputMode() and must find the new position there.
  if (changed) onValueChanged(value);
}

// The interactable flags are consulted here and not in SetValue, so code can still select an
// option that a tap may not. A position with no flag counts as pickable.
bool SafeZoneGameChatDropdown::Pick(std::int32_t position) {
  if (position < 0 || position >= static_cast<std::int32_t>(options.size())) return false;
  if (position < static_cast<std::int32_t>(optionInteractable.size()) && !optionInteractable[position]) return false;
  SetValue(position);
  return true;
}

// Puts the position back to 0 without raising onValueChanged, so listeners hear nothing of the
// reset.
void SafeZoneGameChatDropdown::ClearOptions() {
  options.clear();
  optionColors.clear();
  optionInteractable.clear();
  value_ = 0;
  RefreshCaption();
}

// Text, colour and flag are pushed together to keep the three lists the same length, as they share
// one index. The caption is refreshed because the first option added becomes the current one,
// value_ being 0 after a clear.
void SafeZoneGameChatDropdown::AddOption(const std::string& text, engine::Color color) {
  options.push_back(text);
  optionColors.push_back(color);
  optionInteractable.push_back(true);
  RefreshCaption();
}

void SafeZoneGameChatDropdown::RefreshCaption() {
  if (auto* caption = captionText.Get())
    caption->text = value_ < static_cast<std::int32_t>(options.size()) ? options[value_] : std::string();
}

// ---- view buttons ----

void SafeZoneGameChatSelector::Awake() {
  // An image set in the scene wins. Otherwise the first image found on another object is taken;
  // the one on the button's own object is skipped, since SetActiveMask would then tint the button
  // itself.
  if (!onImage.Get()) {
    std::vector<engine::Image*> images;
    gameObject()->GetComponentsInChildren(images, true);
    for (auto* child : images)
      if (child->gameObject() != gameObject()) {
        onImage = engine::Ref<engine::Image>(child);
        break;
      }
  }
  if (auto* button = gameObject()->GetComponent<engine::Button>()) {
    engine::Ref<SafeZoneGameChatSelector> self(this);
    button->onClick.Subscribe([self] {
      if (auto* alive = self.Get())
        if (auto* ui = alive->chatUI.Get()) ui->SetChatView(alive);
    });
  }
}

void SafeZoneGameChatSelector::SetActiveMask(engine::Color color) {
  if (auto* image = onImage.Get()) image->color = color;
}

// ---- window ----

void SafeZoneGameChatUI::Awake() {
  // System is included here although BuildDropdown leaves it out: these colours also serve as row
  // backgrounds, which GameChatDataPackToInfo asks the data center for by mode.
  if (auto* center = SafeZoneGameChatDataCenter::instance())
    for (const auto& option : inputChatDropdownDataList) center->SetGameChatColorData(option.optionMode(), option.color());
}

void SafeZoneGameChatUI::Start() {
  BuildDropdown();
  for (const auto& selector : chatViewSelectorList)
    if (auto* s = selector.Get()) s->SetActiveMask(closeChatViewColor);
  // With no view chosen yet, currentSelectorViewMode() gives ALL, so this opens the first button
  // set to ALL. If there is none, all buttons keep the closed colour and no view is announced.
  for (const auto& selector : chatViewSelectorList)
    if (auto* s = selector.Get(); s && s->safeZoneChatmode == currentSelectorViewMode()) {
      SetChatView(s);
      break;
    }
  SafeZoneGameChatManager::RegisterDefaultChatRoom("World", [](bool success, const OptionalText&) {
    engine::Debug::Log(success ? "Register Chat Room Identify success" : "Register Chat Room Identify failure");
  });
}

// The mode is queued rather than applied at once, because the drop-down has no options until Start
// has run BuildDropdown. Update picks it up after that.
void SafeZoneGameChatUI::OnEnable() {
  if (auto* center = SafeZoneGameChatDataCenter::instance()) channelback_.push_back(center->currentInputMode);
}

// Applies one queued mode per frame, oldest first. Nothing is lost while initialized_ is false;
// the entries just wait.
void SafeZoneGameChatUI::Update() {
  if (!initialized_ || channelback_.empty()) return;
  const SafeZoneChatmode mode = channelback_.front();
  channelback_.pop_front();
  CustomInputDropDown(mode);
}

// Fills the drop-down and the position-to-mode map side by side. Both must come from the same
// pass, since a position means nothing without the map.
void SafeZoneGameChatUI::BuildDropdown() {
  SafeZoneGameChatDropdown* dropdown = inputChatdropdown.Get();
  if (!dropdown) return;
  dropdown->ClearOptions();
  inputChatmodedict_.clear();
  auto* center = SafeZoneGameChatDataCenter::instance();
  std::int32_t shown = 0;
  for (const auto& option : inputChatDropdownDataList) {
    if (option.optionMode() == SafeZoneChatmode::System) continue;
    const std::string text(ModeName(option.optionMode()));
    dropdown->AddOption(text, option.color());
    // The counter moves only for options that are really added, so positions have no gaps: a list
    // of World, System, Team gives 0 for World and 1 for Team.
    inputChatmodedict_[shown++] = option.optionMode();
    if (center) center->RegisterInputDropdownChatRoomMode(text, option.optionMode());
  }
  engine::Ref<SafeZoneGameChatUI> self(this);
  dropdown->onValueChanged.Subscribe([self](std::int32_t) {
    if (auto* alive = self.Get()) SafeZoneGameChatManager::RefreshGameChatInputResponse(alive->currentDropDownInputMode());
  });
  // ClearOptions already left the position at 0, so this raises no event; the handler subscribed
  // above first runs when the position really changes.
  dropdown->SetValue(0);
  initialized_ = true;
}

SafeZoneChatmode SafeZoneGameChatUI::currentSelectorViewMode() const {
  const auto* selector = currentChatViewSelector_.Get();
  return selector ? selector->safeZoneChatmode : SafeZoneChatmode::ALL;
}

// Without a drop-down, position 0 is looked up. A position the map lacks, such as any position
// before BuildDropdown has run, is logged and read as ALL.
SafeZoneChatmode SafeZoneGameChatUI::currentDropDownInputMode() const {
  const std::int32_t value = inputChatdropdown.Get() ? inputChatdropdown.Get()->value() : 0;
  const auto it = inputChatmodedict_.find(value);
  if (it == inputChatmodedict_.end()) {
    engine::Debug::LogError("inputChatmodedict not target key" + std::to_string(value));
    return SafeZoneChatmode::ALL;
  }
  return it->second;
}

void SafeZoneGameChatUI::SetChatView(SafeZoneGameChatSelector* selector) {
  // Tapping the open view again stops here, so the list is not rebuilt for nothing.
  if (!selector || selector == currentChatViewSelector_.Get()) return;
  if (auto* previous = currentChatViewSelector_.Get()) previous->SetActiveMask(closeChatViewColor);
  // The new view is stored before the manager is told, so that currentSelectorViewMode() already
  // answers with it while the view event is being handled.
  currentChatViewSelector_ = engine::Ref<SafeZoneGameChatSelector>(selector);
  selector->SetActiveMask(openChatViewColor);
  SafeZoneGameChatManager::RefreshGameChatViewResponse(selector->safeZoneChatmode);
}

// Finds the position by searching the map's values. A mode with no option, such as System, falls
// back to position 0. As this goes through SetValue, it can select an option whose interactable
// flag is off.
void SafeZoneGameChatUI::CustomInputDropDown(SafeZoneChatmode mode) {
  SafeZoneGameChatDropdown* dropdown = inputChatdropdown.Get();
  if (!dropdown) return;
  std::int32_t target = 0;
  for (const auto& [position, entry] : inputChatmodedict_)
    if (entry == mode) {
      target = position;
      break;
    }
  dropdown->SetValue(target);
}

bool SafeZoneGameChatUI::hasPrivateSender() const {
  const auto* center = SafeZoneGameChatDataCenter::instance();
  return center && !center->privateUserName.empty();
}

// Compares resolved pointers, so a null argument removes the entries whose reference no longer
// resolves. The current view is not touched, even if it is the button being removed.
void SafeZoneGameChatUI::UnRegisterGameChatViewButton(SafeZoneGameChatSelector* selector) {
  std::erase_if(chatViewSelectorList, [selector](const auto& s) { return s.Get() == selector; });
}

// Changes only the flags that Pick reads. The selected position stays as it is, even when its own
// option has just become unavailable.
void SafeZoneGameChatUI::RefreshDropdownItems() {
  SafeZoneGameChatDropdown* dropdown = inputChatdropdown.Get();
  const auto* center = SafeZoneGameChatDataCenter::instance();
  if (!dropdown || !center) return;
  for (const auto& [position, mode] : inputChatmodedict_) {
    if (position >= static_cast<std::int32_t>(dropdown->optionInteractable.size())) continue;
    switch (mode) {
      case SafeZoneChatmode::Private: dropdown->optionInteractable[position] = hasPrivateSender(); break;
      case SafeZoneChatmode::Clan:
        dropdown->optionInteractable[position] = SafeZoneGameChatDataCenter::isJoinedClan();
        engine::Debug::Log(std::string("isJoinedClan || ") + (SafeZoneGameChatDataCenter::isJoinedClan() ? "True" : "False"));
        break;
      case SafeZoneChatmode::Team:
        dropdown->optionInteractable[position] = center->isJoinedChatRoom();
        engine::Debug::Log(std::string("isJoinRoom || ") + (center->isJoinedChatRoom() ? "True" : "False"));
        break;
      default: break;
    }
  }
}

// ---- sending ----

void SafeZoneGameChatMessageSendingUI::OnEnable() {
  if (auto* input = messageInput.Get()) input->text.clear();
  auto* button = sendMessageButtton.Get();
  if (!button || subscribed_) return;
  engine::Ref<SafeZoneGameChatMessageSendingUI> self(this);
  clickToken_ = button->onClick.Subscribe([self] {
    if (auto* alive = self.Get()) alive->Send();
  });
  subscribed_ = true;
}

void SafeZoneGameChatMessageSendingUI::OnDisable() {
  if (auto* button = sendMessageButtton.Get(); button && subscribed_) button->onClick.Unsubscribe(clickToken_);
  subscribed_ = false;
}

void SafeZoneGameChatMessageSendingUI::Update() {
  if (!isCoolDown_) return;
  // Counted before the check, so that a line can go exactly coolDownTime after the last.
  currentCoolDownTime_ += engine::Time::deltaTime();
  // The small tolerance absorbs float rounding: fifteen steps of 0.1 may add up to slightly less
  // than 1.5, and without it the wait would last one frame longer.
  if (currentCoolDownTime_ + 1e-4f >= coolDownTime) {
    currentCoolDownTime_ = 0;
    isCoolDown_ = false;
  }
}

void SafeZoneGameChatMessageSendingUI::CoolDownActive() {
  currentCoolDownTime_ = 0;
  isCoolDown_ = true;
}

void SafeZoneGameChatMessageSendingUI::Send() {
  engine::InputField* input = messageInput.Get();
  if (!input || input->text.empty()) return;
  if (isCoolDown_) {
    engine::Debug::Log(std::string("sendingMessage || ") + (sendingMessage_ ? "True" : "False") + "||isCoolDown ||" +
                       (isCoolDown_ ? "True" : "False"));
    return;
  }
  // The wait starts before the outcome is known, so a line that fails to go out uses up the
  // cool-down as well.
  CoolDownActive();
  const std::string text = input->text;
  // Must come before SendingProgress, which can report failure before it returns. Restore writes
  // only into an empty input, so clearing afterwards would wipe the text it had just put back.
  input->text.clear();
  const auto* center = SafeZoneGameChatDataCenter::instance();
  SendingProgress(center ? center->currentInputMode : SafeZoneChatmode::ALL, text);
}

void SafeZoneGameChatMessageSendingUI::Restore(const std::string& message) {
  if (auto* input = messageInput.Get(); input && input->text.empty()) input->text = message;
}

// Picks the channel or user for the mode and passes the answer callback along. Each path that can
// send moves the callback away and returns; each path that cannot breaks out with the callback
// still intact, so the call at the end may use it. A new case must do one or the other, or the
// typed text is lost on failure.
void SafeZoneGameChatMessageSendingUI::SendingProgress(SafeZoneChatmode mode, const std::string& message) {
  const auto* center = SafeZoneGameChatDataCenter::instance();
  engine::Ref<SafeZoneGameChatMessageSendingUI> self(this);
  sendingMessage_ = true;
  // The message is captured by value because the answer may arrive after this call has ended and
  // the caller's string is gone.
  SuccessCallback answer = [self, message](bool success, const OptionalText&) {
    auto* alive = self.Get();
    if (!alive) return;
    alive->sendingMessage_ = false;
    if (!success) alive->Restore(message);
  };
  switch (mode) {
    case SafeZoneChatmode::World:
      return SafeZoneGameChatManager::SendMessageToTargetChannel(std::string(ModeName(mode)), message, std::move(answer));
    case SafeZoneChatmode::Team:
      if (!center || !center->isJoinedChatRoom()) break;
      return SafeZoneGameChatManager::SendMessageToTargetChannel(center->joinRoomName(), message, std::move(answer));
    case SafeZoneChatmode::Clan:
      if (!SafeZoneGameChatDataCenter::isJoinedClan()) {
        SafeZoneGameChatManager::SendSystemMessageToUser("YOU_DONT_HAVE_A_CLAN");
        break;
      }
      return SafeZoneGameChatManager::SendMessageToTargetChannel(SafeZoneGameChatDataCenter::clanChatRoomName(), message,
                                                                std::move(answer));
    case SafeZoneChatmode::Private:
      if (!center || center->privateUserName.empty()) {
        engine::Debug::LogError("target user not exist");
        break;
      }
      return SafeZoneGameChatManager::SendMessageToTargetUser(center->privateUserName, message, std::move(answer));
    case SafeZoneChatmode::Region: {
      const std::string region = SafeZoneGameChatDataCenter::regionRoomName();
      if (region.empty()) break;
      return SafeZoneGameChatManager::SendMessageToTargetChannel(region, message, std::move(answer));
    }
    default: engine::Debug::LogError("target sending channel not exist"); break;
  }
  // Nowhere to send it: the text stays.
  answer(false, std::nullopt);
}

// ---- rows ----

void SafeZoneGameChatComponent::Setup(const SafeZoneGameChatInfo& info) {
  // Measured before any text changes, as the row is resized by the difference. If the old text was
  // 20 high and the new one is 60, the row grows by 40; with the same text set again it grows by
  // 0. Adding the full height instead would make a reused row grow on each Setup.
  const float textHeightBefore = messageText.Get() ? messageText.Get()->preferredHeight() : 0;
  if (auto* rank = rankImage.Get()) {
    rank->gameObject()->SetActive(!info.rankSpr.empty());
    rank->sprite = info.rankSpr;
  }
  if (auto* background = backGroundImage.Get()) background->color = info.backgroundColor;
  if (auto* name = playernameText.Get()) {
    name->text = EscapeRichText(info.playername);
    name->color = info.isOurMessage ? myMessageColor : otherMessageColor;
  }
  const std::string location = EscapeRichText(info.locationMessage);
  const std::string line = EscapeRichText(info.messageText);
  // With a location label the two texts are shown apart. Without one they share the message label,
  // so location Hub and text hi become "[Hub] hi"; the brackets are added after escaping.
  if (auto* label = locationText.Get()) {
    label->text = location;
    if (auto* message = messageText.Get()) message->text = line;
  } else if (auto* message = messageText.Get()) {
    message->text = "[" + location + "] " + line;
  }
  if (auto* time = messageDateTimeText.Get()) time->text = LongTime(info.messageTime);
  // The row grows (or shrinks) with its message; its width stays.
  if (auto* rect = GetComponent<engine::RectTransform>(); rect && messageText.Get())
    rect->sizeDelta.y += messageText.Get()->preferredHeight() - textHeightBefore;
}

// ---- line list ----

void SafeZoneGameChatMessageGenerator::OnEnable() {
  if (!subscribed_) {
    engine::Ref<SafeZoneGameChatMessageGenerator> self(this);
    viewToken_ = SafeZoneGameChatManager::OnRefreshGameChatViewHandler().Subscribe([self](SafeZoneChatmode mode) {
      if (auto* alive = self.Get()) alive->RefreshGameChatMessageView(mode);
    });
    lineToken_ = SafeZoneGameChatManager::OnUpdateGameChatMessageHandle().Subscribe(
        [self](SafeZoneChatmode mode, const SafeZoneGameChatData& data) {
          if (auto* alive = self.Get()) alive->UpdateGameChatHandleMessage(mode, data);
        });
    subscribed_ = true;
  }
  // Lines that came in while the list was disabled raised no handler here, so the whole view is
  // read again from the data center on each enable. Without a window reference it shows ALL.
  const auto* ui = safeZoneGameChatUI.Get();
  RefreshGameChatMessageView(ui ? ui->currentSelectorViewMode() : SafeZoneChatmode::ALL);
}

void SafeZoneGameChatMessageGenerator::OnDisable() {
  if (!subscribed_) return;
  SafeZoneGameChatManager::OnRefreshGameChatViewHandler().Unsubscribe(viewToken_);
  SafeZoneGameChatManager::OnUpdateGameChatMessageHandle().Unsubscribe(lineToken_);
  subscribed_ = false;
}

void SafeZoneGameChatMessageGenerator::RefreshGameChatMessageView(SafeZoneChatmode mode) {
  ClearItem({});
  // Rows take entries from the front of the queue, so one left over from the previous view would
  // land in the first row of the new one.
  infoQueue_.clear();
  const auto* center = SafeZoneGameChatDataCenter::instance();
  const auto lines = center ? center->GetTargetChannelMessageList(mode) : std::nullopt;
  if (!lines) {
    engine::Debug::Log("is not message in" + std::string(ModeName(mode)) + "Channel");
    return;
  }
  // Uses each line's own mode rather than the requested one, so that in the ALL view a Team line
  // still gets the Team background.
  for (const auto& line : *lines) AddRow(GameChatDataPackToInfo(line.safeZoneChatmode, line));
}

void SafeZoneGameChatMessageGenerator::UpdateGameChatHandleMessage(SafeZoneChatmode mode, const SafeZoneGameChatData& data) {
  const auto* center = SafeZoneGameChatDataCenter::instance();
  // The ALL view takes each line; another view takes only its own mode. With World open, a Team
  // line is not queued here, and the list reads the data center again when the view changes.
  if (!center || (center->currentViewMode != SafeZoneChatmode::ALL && center->currentViewMode != mode)) return;
  AddRow(GameChatDataPackToInfo(mode, data));
}

void SafeZoneGameChatMessageGenerator::AddRow(SafeZoneGameChatInfo info) {
  // Queued before the row is requested, because UpdateCallBack fills a row from this queue and
  // returns without doing anything when it is empty.
  infoQueue_.push_back(std::move(info));
  auto* decline = gameObject()->GetComponent<AutoDeclineScrollRect>();
  if (decline) decline->DeclineRequest([this] { UpdateItem(); });
  else UpdateItem();
}

// Works without the data center or the settings: the background then stays opaque black and the
// rank sprite empty, which makes Setup hide the rank image.
SafeZoneGameChatInfo SafeZoneGameChatMessageGenerator::GameChatDataPackToInfo(SafeZoneChatmode mode,
                                                                              const SafeZoneGameChatData& data) {
  SafeZoneGameChatInfo info;
  if (const auto* center = SafeZoneGameChatDataCenter::instance()) info.backgroundColor = center->GetGameChatColor(mode);
  if (const auto* settings = GameUISettingCenter::instance()) info.rankSpr = settings->GetLadderRankSprite(data.senderLadderRank);
  info.playername = data.senderUsername;
  info.messageText = data.messsage;
  info.locationMessage = data.receiver;
  info.messageTime = data.dateTime;
  info.isOurMessage = data.isMine;
  return info;
}

// Fills one row with the oldest queued line. The component is checked before the entry is popped,
// so a row of the wrong kind does not use up a line.
void SafeZoneGameChatMessageGenerator::UpdateCallBack(engine::GameObject* row) {
  if (!row || infoQueue_.empty()) return;
  auto* component = row->GetComponent<SafeZoneGameChatComponent>();
  if (!component) return;
  const SafeZoneGameChatInfo info = std::move(infoQueue_.front());
  infoQueue_.pop_front();
  component->Setup(info);
}

// ---- compact feed ----

void SafeZoneGameChatDisplayComponent::Awake() {
  if (!chatText.Get()) chatText = engine::Ref<engine::Text>(gameObject()->GetComponent<engine::Text>());
}

void SafeZoneGameChatDisplayComponent::Setup(engine::Color channlColor, const std::string& messagerUser,
                                             const std::string& message, SafeZoneChatmode chatMode) {
  mode = chatMode;
  if (auto* label = chatText.Get()) {
    label->color = channlColor;
    label->text = "[" + EscapeRichText(messagerUser) + "]:" + EscapeRichText(message);
  }
}

void SafeZoneGameChatDisplayer::Awake() {
  // emplace keeps the first entry, so if a mode is listed twice its later colour is ignored.
  for (const auto& option : viewchatDropdownDataList) chatColorDict_.emplace(option.optionMode(), option.color());
}

void SafeZoneGameChatDisplayer::OnEnable() {
  if (subscribed_) return;
  engine::Ref<SafeZoneGameChatDisplayer> self(this);
  lineToken_ = SafeZoneGameChatManager::OnUpdateGameChatMessageHandle().Subscribe(
      [self](SafeZoneChatmode mode, const SafeZoneGameChatData& data) {
        if (auto* alive = self.Get()) alive->UpdateGameChatHandleMessage(mode, data);
      });
  subscribed_ = true;
}

// While disabled, new lines are neither shown nor cached, so FilterChat cannot bring them back
// later.
void SafeZoneGameChatDisplayer::OnDisable() {
  if (!subscribed_) return;
  SafeZoneGameChatManager::OnUpdateGameChatMessageHandle().Unsubscribe(lineToken_);
  subscribed_ = false;
}

engine::Color SafeZoneGameChatDisplayer::GetTextColor(SafeZoneChatmode mode) const {
  const auto it = chatColorDict_.find(mode);
  return it == chatColorDict_.end() ? engine::Color{1, 1, 1, 1} : it->second;
}

void SafeZoneGameChatDisplayer::UpdateGameChatHandleMessage(SafeZoneChatmode mode, const SafeZoneGameChatData& data) {
  // At least one line is kept, even when itemLimit is 0 or negative. With a limit of 50, the 51st
  // line pushes out the first.
  const auto limit = static_cast<std::size_t>(std::max(itemLimit, 1));
  // A line sent under ALL goes only into the common cache, which is where FilterChat looks for
  // ALL; a separate list under that key would never be read by it.
  if (mode != SafeZoneChatmode::ALL) {
    auto& list = cachedText_[mode];
    list.push_back(data);
    if (list.size() > limit) list.pop_front();
  }
  allModeCachedText_.push_back(data);
  if (allModeCachedText_.size() > limit) allModeCachedText_.pop_front();
  Show(data);
}

void SafeZoneGameChatDisplayer::Show(const SafeZoneGameChatData& data) {
  infoQueue_.push_back(data);
  auto* decline = gameObject()->GetComponentInChildren<AutoDeclineScrollRect>(true);
  if (decline) decline->ForceDeclineRequest([this] { UpdateItem(); });
  else UpdateItem();
}

void SafeZoneGameChatDisplayer::FilterChat(SafeZoneChatmode mode) {
  const std::deque<SafeZoneGameChatData>* source = nullptr;
  if (mode == SafeZoneChatmode::ALL) source = &allModeCachedText_;
  else if (const auto it = cachedText_.find(mode); it != cachedText_.end()) source = &it->second;
  ClearItem({});
  if (!source) return;
  infoQueue_.clear();
  // A copy, because a line arriving during the loop would push to and pop from the cache itself
  // and invalidate the iterators. Show adds to infoQueue_ only, so replaying lines does not cache
  // them twice.
  const std::deque<SafeZoneGameChatData> lines = *source;
  for (const auto& line : lines) Show(line);
}

void SafeZoneGameChatDisplayer::UpdateCallBack(engine::GameObject* row) {
  if (!row || infoQueue_.empty()) return;
  auto* component = row->GetComponent<SafeZoneGameChatDisplayComponent>();
  if (!component) return;
  const SafeZoneGameChatData data = std::move(infoQueue_.front());
  infoQueue_.pop_front();
  // System lines carry a fixed label instead of the sender's name stored in the data.
  const bool system = data.safeZoneChatmode == SafeZoneChatmode::System;
  component->Setup(GetTextColor(data.safeZoneChatmode), system ? std::string("System") : data.senderUsername,
                   data.messsage, data.safeZoneChatmode);
}

}  // namespace Korvane::UI

// Each behaviour the header declares with KORVANE_DECLARE_TYPE has its matching line here, outside
// the namespace and with its full name. Keep the two sets in step when adding or renaming a class.
KORVANE_DEFINE_TYPE(Korvane::UI::SafeZoneGameChatDropdown)
KORVANE_DEFINE_TYPE(Korvane::UI::SafeZoneGameChatSelector)
KORVANE_DEFINE_TYPE(Korvane::UI::SafeZoneGameChatPanel)
KORVANE_DEFINE_TYPE(Korvane::UI::SafeZoneGameChatUI)
KORVANE_DEFINE_TYPE(Korvane::UI::SafeZoneGameChatMessageSendingUI)
KORVANE_DEFINE_TYPE(Korvane::UI::SafeZoneGameChatComponent)
KORVANE_DEFINE_TYPE(Korvane::UI::SafeZoneGameChatMessageGenerator)
KORVANE_DEFINE_TYPE(Korvane::UI::SafeZoneGameChatDisplayComponent)
KORVANE_DEFINE_TYPE(Korvane::UI::SafeZoneGameChatDisplayer)
