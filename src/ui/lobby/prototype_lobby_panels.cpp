/*
 * Runs a create-room form, a pair of toggle-based pickers and a three-step panel navigator. In the
 * form, the password toggle opens the password box, whose submitted text is checked and handed
 * back through the callbacks given to Setup; leaving the box without a password switches the
 * toggle off, which clears the stored one. A picker item remembers a name and passes it to its
 * callback when its toggle goes on. The navigator collects its child panels in Awake and then
 * shows one level at a time. Handlers capture a raw `this`, so the components that subscribe
 * unsubscribe in OnDestroy.
 */
#include "ui/lobby/prototype_lobby_panels.h"

#include <utility>

#include "content/localization/localize.h"
#include "engine/core/debug.h"
#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "ui/lobby/custom_rooms.h"
#include "ui/toolkit/common_messages.h"

namespace Korvane::UI {
namespace {

using customrooms_detail::Bind;
using customrooms_detail::Show;
using customrooms_detail::Unbind;

// A toggle's earlier handlers go, then one of its own: these items answer for the toggle alone.
void Rebind(engine::Toggle* toggle, std::optional<engine::EventToken>& token, std::function<void(bool)> handler) {
  if (!toggle) return;
  toggle->onValueChanged.Clear();
  token = toggle->onValueChanged.Subscribe(std::move(handler));
}

void Unbind(engine::Toggle* toggle, std::optional<engine::EventToken>& token) {
  if (toggle && token) toggle->onValueChanged.Unsubscribe(*token);
  token.reset();
}

void SwitchOnInGroup(engine::Toggle* toggle) {
  if (!toggle) return;
  // The group hears of it only through the notifying setter: the others go off.
  toggle->SetIsOnWithoutNotify(false);
  // Having just been set off silently, the toggle really changes here, so the group is notified
  // even when it was on before. Without a group there is nobody to tell and the mark is set
  // silently.
  if (toggle->group()) {
    toggle->SetIsOn(true);
  } else {
    toggle->SetIsOnWithoutNotify(true);
  }
}

// Indexed by the value of PanellevelMode, so the order has to follow the enum: High is 0, Medium
// 1, Low 2.
const char* const kLevelNames[] = {"High", "Medium", "Low"};

const char* LevelName(PanellevelMode level) {
  // A level set in a template can be out of range: 3 gives an empty name, and a negative value
  // becomes a huge index and gives one too.
  const auto i = static_cast<std::size_t>(level);
  return i < std::size(kLevelNames) ? kLevelNames[i] : "";
}

}  // namespace

// ---- the password box ----

std::string PVPCreateRoomPasswordUI::PasswordProblem(const std::string& text, int32_t leastLength) {
  // The order of the checks decides which reason is given. With a least length of 4, "a!" is
  // refused for its special character although it is also too short, "abc" for its length, and
  // "abc1" passes.
  if (text.empty()) return "Password is Empty";
  // Bytes are compared with ASCII ranges, so the answer does not depend on the locale and an
  // accented UTF-8 letter is refused.
  for (const unsigned char c : text) {
    const bool letterOrDigit = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    if (!letterOrDigit) return "Password contains special characters";
  }
  // Past the loop each byte is one character, so size() is the length. Both sides are compared as
  // signed: a negative least length lets the text pass instead of turning into a huge unsigned
  // number.
  if (static_cast<int64_t>(text.size()) < leastLength) return "Password Length not enough";
  return {};
}

void PVPCreateRoomPasswordUI::Awake() {
  Show(content, false);
  if (auto* label = messageText.Get()) label->gameObject()->SetActive(false);
  Bind(bound_, hideBtn, [this] { Hide(); });
  Bind(bound_, passwordBtn, [this] { Submit(); });
}

void PVPCreateRoomPasswordUI::OnDestroy() { Unbind(bound_); }

void PVPCreateRoomPasswordUI::Setup(std::function<void(const std::string&)> btnCallback,
                                    std::function<void()> resetCallback) {
  btnCallback_ = std::move(btnCallback);
  resetCallback_ = std::move(resetCallback);
}

void PVPCreateRoomPasswordUI::Hide() {
  // Closing without a password tells the owner first; in the options panel this switches the
  // password toggle off. The callback runs from a copy, so it may replace the stored one by
  // calling Setup.
  if (auto reset = resetCallback_) reset();
  Disable();
}

void PVPCreateRoomPasswordUI::Submit() {
  auto* field = passwordInputField.Get();
  // The typed text leaves the field whatever becomes of it: it is never shown again.
  const std::string typed = field ? std::exchange(field->text, std::string()) : std::string();
  if (!VeiftyPassword(typed)) return;
  if (auto callback = btnCallback_) callback(typed);
  Disable();
}

void PVPCreateRoomPasswordUI::Enable() { Show(content, true); }

void PVPCreateRoomPasswordUI::Disable() {
  if (auto* field = passwordInputField.Get()) field->text.clear();
  Show(content, false);
}

bool PVPCreateRoomPasswordUI::VeiftyPassword(const std::string& text) {
  const std::string problem = PasswordProblem(text, leastPasswordLength);
  if (problem.empty()) return true;
  if (auto* label = messageText.Get()) {
    label->text = problem;
    if (auto* messages = ::CommonMessageManager::instance()) {
      messages->ShowVerticalMeassge(label, 0, 0.1f, 1);
    } else {
      label->gameObject()->SetActive(true);
    }
  }
  return false;
}

// ---- the room options ----

void PVPCreateRoomOptionUI::Awake() { Show(roomOptionContent, false); }

void PVPCreateRoomOptionUI::Start() {
  if (auto* box = roomPasswordContent.Get())
    box->Setup([this](const std::string& password) { PasswordCallback(password); }, [this] { ResetPasswordCallback(); });
  if (auto* toggle = passwordToggle.Get()) {
    Rebind(toggle, passwordToggleToken_, [this](bool on) { PasswordToggled(on); });
    toggle->SetIsOnWithoutNotify(false);
  }
  Bind(bound_, hideBtn, [this] { RestoreAndDisable(); });
  Bind(bound_, cancelBtn, [this] { RestoreAndDisable(); });
  Bind(bound_, confirmBtn, [this] { Show(roomOptionContent, false); });
}

void PVPCreateRoomOptionUI::OnDestroy() {
  Unbind(passwordToggle.Get(), passwordToggleToken_);
  Unbind(bound_);
}

// Switching on stores nothing yet: the password arrives through PasswordCallback once the box
// accepts it. Switching off stores the empty password, which also empties the row of stars.
void PVPCreateRoomOptionUI::PasswordToggled(bool on) {
  if (on) {
    if (auto* box = roomPasswordContent.Get()) box->Enable();
  } else {
    PasswordCallback("");
  }
}

void PVPCreateRoomOptionUI::Enable() {
  Show(roomOptionContent, true);
  // This is what RestoreAndDisable goes back to, so it must be noted at each opening. A missing
  // toggle counts as off.
  recordFriendOnly_ = friendOnlyToggle.Get() && friendOnlyToggle.Get()->isOn();
  recordPassword_ = passwordToggle.Get() && passwordToggle.Get()->isOn();
}

void PVPCreateRoomOptionUI::RestoreAndDisable() {
  // SetIsOn notifies, so the password follows its toggle: recorded off and now on, it goes off
  // again and PasswordToggled clears what was entered meanwhile. A toggle that did not change is
  // left alone.
  if (auto* toggle = friendOnlyToggle.Get(); toggle && toggle->isOn() != recordFriendOnly_) toggle->SetIsOn(recordFriendOnly_);
  if (auto* toggle = passwordToggle.Get(); toggle && toggle->isOn() != recordPassword_) toggle->SetIsOn(recordPassword_);
  Show(roomOptionContent, false);
}

void PVPCreateRoomOptionUI::PasswordCallback(const std::string& password) {
  roomPassword_ = password;
  if (auto* label = passwordDisplayText.Get()) label->text = std::string(password.size(), '*');
}

void PVPCreateRoomOptionUI::ResetPasswordCallback() {
  // The stored password is cleared by the toggle's own handler, which this notifying set reaches.
  if (auto* toggle = passwordToggle.Get()) toggle->SetIsOn(false);
}

// ---- mode and map items ----

void PVPGameModeComponent::Setup(const std::string& sprite, const std::string& name,
                                 std::function<void(const std::string&)> callback, bool defaultSet) {
  modeName_ = name;
  donecallback_ = std::move(callback);
  auto* t = toggle.Get();
  if (defaultSet) {
    SwitchOnInGroup(t);
    if (auto done = donecallback_) done(modeName_);
  }
  if (auto* image = gameModeImage.Get()) image->sprite = sprite;
  if (auto* label = mapText.Get())
    if (auto* localize = label->gameObject()->GetComponent<Localize>()) localize->SetTerm(name);
  Rebind(t, toggleToken_, [this](bool on) {
    // Another item of the group switching on turns this one off and fires this too; ignoring it
    // leaves one call for each choice.
    if (!on) return;
    if (auto done = donecallback_) done(modeName_);
  });
}

void PVPGameModeComponent::OnDestroy() {
  Unbind(toggle.Get(), toggleToken_);
  if (auto* image = gameModeImage.Get()) image->sprite.clear();
}

void PVPGameMapComponent::Setup(const std::string& sprite, const std::string& name,
                                std::function<void(const std::string&)> callback, bool defaultSet) {
  mapname_ = name;
  donecallback_ = std::move(callback);
  auto* t = toggle.Get();
  // Cleared before the default is marked: the notifying set in SwitchOnInGroup would otherwise
  // reach the handler of an earlier Setup and run the new callback.
  if (t) t->onValueChanged.Clear();
  toggleToken_.reset();
  if (defaultSet) SwitchOnInGroup(t);
  if (auto* image = mapImage.Get()) image->sprite = sprite;
  if (auto* label = mapText.Get()) {
    if (auto* localize = label->gameObject()->GetComponent<Localize>()) {
      localize->SetTerm(name);
    } else {
      label->text = name;
    }
  }
  Rebind(t, toggleToken_, [this](bool on) {
    if (on) OnClick();
  });
}

void PVPGameMapComponent::OnClick() {
  if (auto done = donecallback_) {
    done(mapname_);
  } else {
    engine::Debug::LogError("donecallback is null");
  }
}

void PVPGameMapComponent::OnDestroy() {
  Unbind(toggle.Get(), toggleToken_);
  if (auto* image = mapImage.Get()) image->sprite.clear();
}

// ---- panel levels ----

void PanelLevelManager::Awake() {
  const engine::Transform* own = transform();
  for (int i = 0; i < own->childCount(); ++i) {
    engine::GameObject* child = own->GetChild(i)->gameObject();
    auto* panel = child->GetComponent<IPanelLevel>();
    if (!panel) continue;
    // One child a level: a second of the same level is the template's fault, said once.
    if (!panelLevelDict_.emplace(panel->panellevel(), panel).second) {
      engine::Debug::LogError(std::string("two lobby panels of level ") + LevelName(panel->panellevel()));
      continue;
    }
    panelObjects_[panel->panellevel()] = engine::Ref<engine::GameObject>(child);
    child->SetActive(false);
  }
}

void PanelLevelManager::OnEnable() { Refresh(PanellevelMode::High); }

engine::GameObject* PanelLevelManager::currentPanelObj() const {
  if (!current_) return nullptr;
  const auto it = panelObjects_.find(currentLevel_);
  return it == panelObjects_.end() ? nullptr : it->second.Get();
}

void PanelLevelManager::Refresh(PanellevelMode level) {
  // Hidden before the new one is shown, so that two levels are not on screen together; refreshing
  // the level already shown hides and shows it again.
  if (auto* shown = currentPanelObj()) shown->SetActive(false);
  const auto it = panelLevelDict_.find(level);
  const auto object = panelObjects_.find(level);
  if (it == panelLevelDict_.end() || object == panelObjects_.end() || !object->second.Get()) {
    engine::Debug::LogError("panelLevelDict is not contain key");
    return;
  }
  current_ = it->second;
  currentLevel_ = level;
  object->second.Get()->SetActive(true);
}

// Steps back one level a call: from Low to Medium, then to High, and from High the whole manager
// closes.
void PanelLevelManager::PreviousPanel() {
  if (!current_) {
    engine::Debug::LogError("currentPanellevel is null!!");
    return;
  }
  switch (currentLevel_) {
    case PanellevelMode::High:
      if (auto* shown = currentPanelObj()) shown->SetActive(false);
      // Forgotten so that neither step method acts while the manager is closed; the next OnEnable
      // chooses High again.
      current_ = nullptr;
      gameObject()->SetActive(false);
      break;
    case PanellevelMode::Medium: Refresh(PanellevelMode::High); break;
    case PanellevelMode::Low: Refresh(PanellevelMode::Medium); break;
  }
}

void PanelLevelManager::NextPanel() {
  if (!current_) {
    engine::Debug::LogError("currentPanellevel is null!!");
    return;
  }
  switch (currentLevel_) {
    case PanellevelMode::High: Refresh(PanellevelMode::Medium); break;
    case PanellevelMode::Medium: Refresh(PanellevelMode::Low); break;
    case PanellevelMode::Low: engine::Debug::LogError(std::string(LevelName(currentLevel_)) + "is not  down level"); break;
  }
}

}  // namespace Korvane::UI

KORVANE_DEFINE_TYPE(Korvane::UI::PVPCreateRoomPasswordUI)
KORVANE_DEFINE_TYPE(Korvane::UI::PVPCreateRoomOptionUI)
KORVANE_DEFINE_TYPE(Korvane::UI::PVPGameModeComponent)
KORVANE_DEFINE_TYPE(Korvane::UI::PVPGameMapComponent)
KORVANE_DEFINE_TYPE(Korvane::UI::PVPGameLobbyUI)
KORVANE_DEFINE_TYPE(Korvane::UI::PVPPanelManager)
KORVANE_DEFINE_TYPE(Korvane::UI::PanelLevelManager)
