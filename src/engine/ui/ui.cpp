/*
 * Keeps the state behind the interface controls: setters limit the incoming value and store it,
 * and some then notify listeners. The value is stored before listeners run, so they read the new
 * state. Toggles and their ToggleGroup work on each other: a toggle registers while enabled, and
 * switching it on makes it switch off the group's others.
 */
#include "engine/ui/ui.h"

#include <algorithm>
#include <cmath>

#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/core/world_local.h"

namespace engine {

void Slider::SetValue(float v) {
  // NaN would pass through std::clamp, since comparisons with it are false. Infinity is let in and
  // ends at a bound.
  if (std::isnan(v)) return;
  const float clamped = std::clamp(v, minValue, maxValue);
  if (clamped == value_) return;
  value_ = clamped;
  onValueChanged.Invoke(value_);
}

void CanvasGroup::SetAlpha(float alpha) {
  if (std::isfinite(alpha)) alpha_ = std::clamp(alpha, 0.0f, 1.0f);
}

bool Button::Click() {
  if (!interactable || !isActiveAndEnabled()) return false;
  onClick.Invoke();
  return true;
}

bool IsInteractable(const Selectable& selectable) {
  if (!selectable.interactable || !selectable.isActiveAndEnabled()) return false;
  // Starts at the control's own object and climbs to the root; one blocking group on the way is
  // enough.
  for (const Transform* t = selectable.transform(); t; t = t->parent())
    if (const auto* group = t->gameObject()->GetComponent<CanvasGroup>(); group && !group->interactable) return false;
  return true;
}

bool Toggle::Click() {
  if (!IsInteractable(*this)) return false;
  // In a group, clicking the toggle that is on changes nothing but still counts as handled.
  // SetIsOn can turn it off.
  if (!(isOn_ && group_.Get())) SetIsOn(!isOn_);
  return true;
}

void Toggle::SetIsOn(bool on) {
  if (on == isOn_) return;
  isOn_ = on;
  if (on) {
    // If A is on and B is switched on, A reports false before B reports true. The nested calls
    // pass false and skip this block, so the recursion ends there.
    if (auto* g = group_.Get()) {
      for (Toggle* other : g->ActiveToggles())
        if (other != this) other->SetIsOn(false);
    }
  }
  onValueChanged.Invoke(on);
}

void Toggle::SetGroup(ToggleGroup* group) {
  if (auto* old = group_.Get(); old && isActiveAndEnabled()) old->UnregisterToggle(this);
  group_ = Ref<ToggleGroup>(group);
  // A disabled toggle just remembers its group; OnEnable registers it later.
  if (group && isActiveAndEnabled()) group->RegisterToggle(this);
}

void Toggle::OnEnable() {
  if (auto* g = group_.Get()) g->RegisterToggle(this);
}

void Toggle::OnDisable() {
  if (auto* g = group_.Get()) g->UnregisterToggle(this);
}

std::vector<Toggle*> ToggleGroup::ActiveToggles() const {
  std::vector<Toggle*> on;
  for (const auto& t : toggles_)
    if (t.Get() && t.Get()->isOn()) on.push_back(t.Get());
  return on;
}

void ToggleGroup::RegisterToggle(Toggle* toggle) {
  for (const auto& t : toggles_)
    if (t.Get() == toggle) return;
  toggles_.emplace_back(toggle);
}

void ToggleGroup::UnregisterToggle(Toggle* toggle) {
  // Also drops references that no longer resolve to a toggle.
  std::erase_if(toggles_, [toggle](const Ref<Toggle>& t) { return t.Get() == toggle || t.Get() == nullptr; });
}

void Scrollbar::SetValue(float v) {
  if (std::isfinite(v)) value_ = std::clamp(v, 0.0f, 1.0f);
}

// An attached scrollbar's value wins over the stored one, so a bar moved on its own is still read
// correctly.
float ScrollRect::verticalNormalizedPosition() const { return verticalScrollbar.Get() ? verticalScrollbar.Get()->value() : vertical_; }
void ScrollRect::SetVerticalNormalizedPosition(float v) {
  if (!std::isfinite(v)) return;
  vertical_ = std::clamp(v, 0.0f, 1.0f);
  if (auto* bar = verticalScrollbar.Get()) bar->SetValue(vertical_);
}
float ScrollRect::horizontalNormalizedPosition() const {
  return horizontalScrollbar.Get() ? horizontalScrollbar.Get()->value() : horizontal_;
}
void ScrollRect::SetHorizontalNormalizedPosition(float v) {
  if (!std::isfinite(v)) return;
  horizontal_ = std::clamp(v, 0.0f, 1.0f);
  if (auto* bar = horizontalScrollbar.Get()) bar->SetValue(horizontal_);
}

void ScrollSnap::GoToPage(int page) {
  if (page < 0 || page == page_) return;
  page_ = page;
  // Calls a copy, so the handler may replace handler_ while it runs.
  if (auto handler = handler_) handler(page);
}

namespace {
WorldLocal<int> layoutRebuilds;
}  // namespace

void LayoutRebuilder::ForceRebuildLayoutImmediate(RectTransform* layoutRoot) {
  // Counts the request for this world and does no layout; a null root is not counted.
  if (layoutRoot) ++layoutRebuilds.Get();
}
int LayoutRebuilder::rebuildCount() { return layoutRebuilds.Get(); }

}  // namespace engine

KORVANE_DEFINE_TYPE(engine::Text)
KORVANE_DEFINE_TYPE(engine::Image)
KORVANE_DEFINE_TYPE(engine::RectTransform)
KORVANE_DEFINE_TYPE(engine::RawImage)
KORVANE_DEFINE_TYPE(engine::Canvas)
KORVANE_DEFINE_TYPE(engine::Mask)
KORVANE_DEFINE_TYPE(engine::RectMask2D)
KORVANE_DEFINE_TYPE(engine::CanvasScaler)
KORVANE_DEFINE_TYPE(engine::Slider)
KORVANE_DEFINE_TYPE(engine::CanvasGroup)
KORVANE_DEFINE_TYPE(engine::Selectable)
KORVANE_DEFINE_TYPE(engine::Button)
KORVANE_DEFINE_TYPE(engine::InputField)
KORVANE_DEFINE_TYPE(engine::Outline)
KORVANE_DEFINE_TYPE(engine::Toggle)
KORVANE_DEFINE_TYPE(engine::ToggleGroup)
KORVANE_DEFINE_TYPE(engine::Scrollbar)
KORVANE_DEFINE_TYPE(engine::ScrollRect)
KORVANE_DEFINE_TYPE(engine::GridLayoutGroup)
KORVANE_DEFINE_TYPE(engine::ScrollSnap)
