/*
 * Each of these controls except the options menu subscribes to events of buttons, toggles or the
 * localization table and keeps the returned tokens, which it uses to unsubscribe when destroyed or
 * disabled. Most handlers hold a Ref to their component and look it up when the event fires, so
 * one that outlives the component does nothing. Handlers made in a loop over a list keep an index
 * and check it against the list's current size. Tab and selector changes funnel through
 * OpenMenuContent and SetIndex, which keep the stored state and the display together.
 */
#include "ui/toolkit/tabs_and_selectors.h"

#include <string>

#include "content/localization/localization_table.h"
#include "engine/core/debug.h"
#include "engine/core/game_object.h"
#include "engine/core/transform.h"

namespace Korvane::UI {

namespace {
// The highlight image and the content are each optional; a missing one is skipped.
void SetShown(const MenuUIData& data, bool shown) {
  if (auto* image = data.activeImage()) image->gameObject()->SetActive(shown);
  if (auto* content = data.content()) content->SetActive(shown);
}
}  // namespace

// Can be called again after menuUIList changes: the former subscriptions go first, so a click
// never opens its tab twice. A tab without a button gets no binding but still counts in the
// numbering.
void CommonSwitchMenuController::RegisterMenuSetting() {
  for (auto& [button, token] : bindings_)
    if (auto* b = button.Get()) b->onClick.Unsubscribe(token);
  bindings_.clear();
  for (size_t i = 0; i < menuUIList.size(); ++i) {
    auto* button = menuUIList[i].menuButton();
    if (!button) continue;
    engine::Ref<CommonSwitchMenuController> self(this);
    const engine::EventToken token = button->onClick.Subscribe([self, i] {
      // The entry is read from the list at click time, so an entry replaced in place is picked up,
      // and an index past a shortened list is ignored.
      if (auto* me = self.Get(); me && i < me->menuUIList.size()) me->OpenMenuContent(me->menuUIList[i]);
    });
    bindings_.emplace_back(engine::Ref<engine::Button>(button), token);
  }
}

void CommonSwitchMenuController::OnDestroy() {
  for (auto& [button, token] : bindings_)
    if (auto* b = button.Get()) b->onClick.Unsubscribe(token);
  bindings_.clear();
}

// Starts at the first tab each time, since OnDisable has closed whichever was open.
void CommonSwitchMenuController::OnEnable() {
  if (menuUIList.empty()) {
    engine::Debug::LogWarning("menu UI LIst is empty");
    return;
  }
  OpenMenuContent(menuUIList.front());
}

void CommonSwitchMenuController::OnDisable() {
  if (currentMenuUIData) CloseTargetMenuContent(*currentMenuUIData);
}

// Closing comes before showing so that reopening the open tab hides and then shows it; the other
// order would leave it hidden. RefreshMenuContent relies on this.
void CommonSwitchMenuController::OpenMenuContent(const MenuUIData& data) {
  const MenuUIData opening = data;  // the open entry may be the one given
  if (currentMenuUIData) CloseTargetMenuContent(*currentMenuUIData);
  SetShown(opening, true);
  currentMenuUIData = opening;
}

void CommonSwitchMenuController::OpenMenuContent(engine::GameObject* content) {
  for (const MenuUIData& data : menuUIList) {
    if (data.content() != content || !content) continue;
    const MenuUIData found = data;
    // Activation can run OnEnable, which opens the first tab. Opening the requested tab afterwards
    // makes it the one that stays.
    gameObject()->SetActive(true);
    OpenMenuContent(found);
    return;
  }
}

void CommonSwitchMenuController::CloseTargetMenuContent(const MenuUIData& data) {
  // The argument may be the value inside currentMenuUIData, which the reset below destroys, so the
  // references are copied first.
  const MenuUIData closing = data;
  currentMenuUIData.reset();
  SetShown(closing, false);
}

// Changes only whether the first tab with this content can be clicked; an open tab stays open. A
// null content matches nothing.
void CommonSwitchMenuController::ToggleMenuButton(engine::GameObject* content, bool enable) {
  for (const MenuUIData& data : menuUIList)
    if (content && data.content() == content) {
      if (auto* button = data.menuButton()) button->interactable = enable;
      return;
    }
}

void IndexedOptionSelector::OnEnable() {
  engine::Ref<IndexedOptionSelector> self(this);
  // Option texts are stored as terms, so a language change only needs a redraw.
  languageChanged_ = LocalizationTable::instance().languageChanged().Subscribe([self] {
    if (auto* me = self.Get()) me->UpdateDisplay();
  });
}

void IndexedOptionSelector::OnDisable() {
  LocalizationTable::instance().languageChanged().Unsubscribe(languageChanged_);
  languageChanged_ = {};
}

// Sets the index directly, without notifying or drawing; a default outside the options is wrapped
// by the next SetOptions or SetIndex.
void IndexedOptionSelector::Awake() {
  currentIndex = defaultIndex;
  if (auto* b = previousButton.Get()) previousToken_ = b->onClick.Subscribe([this] { Prev(); });
  if (auto* b = nextButton.Get()) nextToken_ = b->onClick.Subscribe([this] { Next(); });
}

// The arrow handlers capture a bare this, unlike the others here, so they must be removed before
// the selector goes away.
void IndexedOptionSelector::OnDestroy() {
  if (auto* b = previousButton.Get(); b && previousToken_) b->onClick.Unsubscribe(previousToken_);
  if (auto* b = nextButton.Get(); b && nextToken_) b->onClick.Unsubscribe(nextToken_);
}

// Keeps the current position, wrapped to the new count: index 4 with 3 new options becomes 1 and
// notifies. If the index stays the same, only the display is refreshed.
void IndexedOptionSelector::SetOptions(std::vector<Option> newOptions) {
  options = std::move(newOptions);
  SetIndex(currentIndex);
}

void IndexedOptionSelector::SetIndex(int32_t index) {
  const auto count = static_cast<int64_t>(options.size());
  // In C++ the remainder takes the dividend's sign, hence the added count: with 4 options, -1
  // gives (-1 + 4) % 4 = 3, and 4 gives 0. The signed 64-bit count keeps a negative index from
  // being converted to unsigned.
  const int32_t next = count == 0 ? -1 : static_cast<int32_t>(((static_cast<int64_t>(index) % count) + count) % count);
  const int32_t previous = currentIndex;
  currentIndex = next;
  // The index is stored before this, so listeners that call GetCurrentOption see the new option.
  if (next != previous) onIndexChanged.Invoke(next);
  // Runs even when the index did not change, because SetOptions may have put another option at the
  // same position.
  UpdateDisplay();
}

// The pointer refers into options, so it is valid only until that list is changed.
const Option* IndexedOptionSelector::GetCurrentOption() const {
  if (currentIndex < 0 || currentIndex >= static_cast<int32_t>(options.size())) return nullptr;
  return &options[currentIndex];
}

// Without a current option, the text and image keep what they last showed.
void IndexedOptionSelector::UpdateDisplay() {
  const Option* option = GetCurrentOption();
  if (!option) return;
  if (auto* text = optionText.Get()) {
    text->text = LocalizationTable::instance().GetTranslation(option->text);
    text->color = option->textColor;
  }
  if (auto* image = optionImage.Get()) {
    image->sprite = option->sprite;
    image->color = option->imageColor;
  }
}

void OptionsSelectionMenu::Activate() {
  if (auto* menu = menuContent.Get()) menu->SetActive(true);
}

void OptionsSelectionMenu::Deactivate() {
  if (auto* menu = menuContent.Get()) menu->SetActive(false);
}

// Fills in only the component; transform and element keep their defaults here. A row without the
// component is logged and returned with a null one, so users of the info must check it.
OptionsSelectionMenuInfo OptionsSelectionMenu::OnAddListElement(const MenuOption& element, engine::GameObject* row) {
  OptionsSelectionMenuInfo info;
  info.component = row->GetComponent<MenuOptionComponent>();
  if (info.component) info.component->Setup(element.displayName, element.action);
  else engine::Debug::LogError("The options menu's row has no MenuOptionComponent: " + row->name());
  return info;
}

}  // namespace Korvane::UI

void ToggleMenuHandler::Unbind() {
  for (auto& [toggle, token] : bindings_)
    if (auto* t = toggle.Get()) t->onValueChanged.Unsubscribe(token);
  bindings_.clear();
}

// An empty toggles list is filled once from the group's children and then kept for later calls.
// The test is on activeSelf, so a toggle under a hidden parent counts, but one switched off itself
// does not.
void ToggleMenuHandler::SetupToggleAction(std::vector<std::function<void()>> callback) {
  if (toggles.empty()) {
    if (auto* group = toggleGroup.Get()) {
      std::vector<engine::Toggle*> found;
      group->gameObject()->GetComponentsInChildren(found, true);
      for (engine::Toggle* t : found)
        if (t->gameObject()->activeSelf()) toggles.emplace_back(t);
    }
  }
  // Checked before Unbind, so a mismatched call leaves the earlier bindings and actions working.
  if (toggles.size() != callback.size()) {
    engine::Debug::LogError("toggles and action is not match || Toggle:" + std::to_string(toggles.size()) +
                            "|| action : " + std::to_string(callback.size()));
    return;
  }
  Unbind();
  togglesCallback = std::move(callback);
  for (size_t i = 0; i < toggles.size(); ++i) {
    auto* toggle = toggles[i].Get();
    if (!toggle) continue;
    engine::Ref<ToggleMenuHandler> self(this);
    const engine::EventToken token = toggle->onValueChanged.Subscribe([self, i](bool on) {
      auto* me = self.Get();
      // Turning a toggle off runs nothing, and an empty action is skipped.
      if (on && me && i < me->togglesCallback.size() && me->togglesCallback[i]) me->togglesCallback[i]();
    });
    bindings_.emplace_back(engine::Ref<engine::Toggle>(toggle), token);
  }
}

void ToggleMenuHandler::SetToggleOn(int32_t toggleIdx, bool forceInvokeChange) {
  if (toggleIdx < 0 || toggleIdx >= static_cast<int32_t>(toggles.size())) return;
  // The others go off first, so their off notifications come before the chosen toggle's action.
  for (int32_t i = 0; i < static_cast<int32_t>(toggles.size()); ++i)
    if (auto* t = toggles[i].Get(); t && i != toggleIdx) t->SetIsOn(false);
  auto* chosen = toggles[toggleIdx].Get();
  if (!chosen) return;
  if (!chosen->isOn()) chosen->SetIsOn(true);
  else if (forceInvokeChange) chosen->onValueChanged.Invoke(true);
}

// Asks the group, not the toggles list, which toggle is on. The event reaches every listener of
// that toggle, not only this handler's action.
void ToggleMenuHandler::InvokeActiveToggle() {
  auto* group = toggleGroup.Get();
  const auto active = group ? group->ActiveToggles() : std::vector<engine::Toggle*>{};
  if (active.empty()) {
    engine::Debug::Log("toggleGroup is not active toggle");
    return;
  }
  engine::Debug::Log("InvokeActiveToggle");
  active.front()->onValueChanged.Invoke(true);
}

// Destroyed toggles are left out, so positions can shift: of A, a destroyed one and C, C comes
// back at 1 though its action is number 2.
std::vector<engine::Toggle*> ToggleMenuHandler::GetAllToggles() const {
  std::vector<engine::Toggle*> out;
  for (const auto& t : toggles)
    if (t.Get()) out.push_back(t.Get());
  return out;
}

void ToggleChangeColorHandler::OnEnable() {
  if (auto* t = toggle.Get()) t->SetIsOn(true);
}

void ToggleChangeColorHandler::Start() {
  auto* t = toggle.Get();
  if (!t) return;
  engine::Ref<ToggleChangeColorHandler> self(this);
  binding_ = t->onValueChanged.Subscribe([self](bool on) {
    auto* me = self.Get();
    if (auto* text = me ? me->targetText.Get() : nullptr) text->color = on ? me->turnOnColor : me->turnOffColor;
  });
  // Raised once with the present state so the text has the right colour before any change; other
  // listeners of the toggle hear it too.
  t->onValueChanged.Invoke(t->isOn());
}

void ToggleChangeColorHandler::OnDestroy() {
  if (auto* t = toggle.Get()) t->onValueChanged.Unsubscribe(binding_);
}

engine::Toggle* BetterToggleGroup::Active() const {
  const auto on = ActiveToggles();
  return on.empty() ? nullptr : on.front();
}

// Binds toggles on direct children only; deeper ones are not watched.
void BetterToggleGroup::Start() {
  engine::Transform* own = transform();
  for (int i = 0; i < own->childCount(); ++i) {
    auto* toggle = own->GetChild(i)->gameObject()->GetComponent<engine::Toggle>();
    if (!toggle) continue;
    engine::Ref<BetterToggleGroup> self(this);
    const engine::EventToken token = toggle->onValueChanged.Subscribe([self](bool on) {
      // Only turning on is reported, so a switch from one toggle to another gives one OnChange
      // rather than two.
      if (auto* me = self.Get(); me && on) me->DoOnChange(me->Active());
    });
    bindings_.emplace_back(engine::Ref<engine::Toggle>(toggle), token);
  }
}

void BetterToggleGroup::OnDestroy() {
  for (auto& [toggle, token] : bindings_)
    if (auto* t = toggle.Get()) t->onValueChanged.Unsubscribe(token);
  bindings_.clear();
}

// These stand outside the namespaces, so each type is given by its qualified name.
KORVANE_DEFINE_TYPE(Korvane::UI::CommonSwitchMenuController)
KORVANE_DEFINE_TYPE(Korvane::UI::IndexedOptionSelector)
KORVANE_DEFINE_TYPE(Korvane::UI::MenuOptionComponent)
KORVANE_DEFINE_TYPE(Korvane::UI::OptionsSelectionMenu)
KORVANE_DEFINE_TYPE(ToggleMenuHandler)
KORVANE_DEFINE_TYPE(ToggleChangeColorHandler)
KORVANE_DEFINE_TYPE(BetterToggleGroup)
