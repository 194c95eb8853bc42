/*
 * Provides two ways of showing a selection: one highlight that moves between the children of a
 * container, and a marker that each item switches for itself. For the first, a refresh gives each
 * active child a CommonUISelectItemComponent whose button click calls back into OnClickItem, which
 * moves the mask onto that child. The component removes itself when its object is disabled, so
 * items shown again need another refresh. CommonItemSelector works alone, toggling its activeImage
 * and then calling TurnOnAction or TurnOffAction.
 */
#include "ui/toolkit/item_selectors.h"

#include "engine/core/debug.h"
#include "engine/core/object.h"
#include "engine/core/transform.h"
#include "ui/toolkit/ui_helpers.h"

// ---- per-item part ------------------------------------------------------------------------------

engine::Button* CommonUISelectItemComponent::button() const {
  // The true argument includes inactive children, so a hidden button is found too.
  return gameObject()->GetComponentInChildren<engine::Button>(true);
}

void CommonUISelectItemComponent::Setup(std::function<void(CommonUISelectItemComponent*)> onClick) {
  // Stored before the button checks, so a repeated Setup swaps the callback while the listener
  // already on the button stays single.
  onClickCallback = std::move(onClick);
  engine::Button* found = button();
  if (!found) {
    engine::Debug::LogError("can't find button");
    return;
  }
  if (bound_.Get()) return;  // bound once for the life of this component
  bound_ = engine::Ref<engine::Button>(found);
  found->onClick.Add(this, &CommonUISelectItemComponent::OnClick);
}

void CommonUISelectItemComponent::OnClick() {
  if (onClickCallback) onClickCallback(this);
}

void CommonUISelectItemComponent::OnDisable() {
  // The listener must go before the component does, since the button may live on and would
  // otherwise call into a destroyed object.
  if (auto* found = bound_.Get()) found->onClick.Remove(this, &CommonUISelectItemComponent::OnClick);
  bound_ = nullptr;
  engine::Object::Destroy(this);
}

// ---- highlight controller -----------------------------------------------------------------------

void CommonUISelectItemController::Start() {
  if (autoInital) RefreshSelectItemEvent();
}

// Creates the highlight on first use, and again if it was destroyed, for instance along with the
// item it was sitting in. It ends up hidden either way, so a refresh starts with nothing
// highlighted.
void CommonUISelectItemController::PrepareMask() {
  if (!mask.Get()) {
    engine::GameObject* object = engine::GameObject::Create("mask");
    object->AddComponent<engine::RectTransform>();
    auto* image = object->AddComponent<engine::Image>();
    image->color = maskColor;
    if (auto* parent = content.Get()) object->transform()->SetParent(parent->transform(), true);
    mask = engine::Ref<engine::Image>(image);
  }
  mask.Get()->gameObject()->SetActive(false);
}

// Lists direct children only, in sibling order and without the highlight, which may itself be a
// child of content. Hidden children take no index: with A shown, B hidden and C shown, index 1 is
// C.
std::vector<engine::GameObject*> CommonUISelectItemController::activeSelectItem() const {
  std::vector<engine::GameObject*> out;
  const engine::RectTransform* holder = content.Get();
  if (!holder) return out;
  engine::Transform* parent = holder->transform();
  const engine::GameObject* highlight = mask.Get() ? mask.Get()->gameObject() : nullptr;
  for (int i = 0; i < parent->childCount(); ++i) {
    engine::GameObject* child = parent->GetChild(i)->gameObject();
    if (child != highlight && child->activeInHierarchy()) out.push_back(child);
  }
  return out;
}

CommonUISelectItemComponent* CommonUISelectItemController::ComponentOf(engine::GameObject* item) {
  if (!Korvane::UI::HasComponent<CommonUISelectItemComponent>(item)) item->AddComponent<CommonUISelectItemComponent>();
  return item->GetComponent<CommonUISelectItemComponent>();
}

void CommonUISelectItemController::RefreshSelectItemEvent() {
  PrepareMask();
  bool first = true;
  // The list is a snapshot, so OnClickItem can move the highlight to another parent inside the
  // loop without shifting the children still to be visited.
  for (engine::GameObject* item : activeSelectItem()) {
    CommonUISelectItemComponent* component = ComponentOf(item);
    component->Setup([this](CommonUISelectItemComponent* c) { OnClickItem(c); });
    // Preselecting goes through the click handler, so it looks just like a user's press. Without
    // defaultSelectFrist the highlight stays hidden until a click.
    if (first && defaultSelectFrist) OnClickItem(component);
    first = false;
  }
}

// Unlike the overload without an index, this one also rebuilds selectComponentList, and
// selectIndex counts within that list.
void CommonUISelectItemController::RefreshSelectItemEvent(int32_t selectIndex) {
  PrepareMask();
  selectComponentList.clear();
  for (engine::GameObject* item : activeSelectItem()) {
    CommonUISelectItemComponent* component = ComponentOf(item);
    selectComponentList.emplace_back(component);
    component->Setup([this](CommonUISelectItemComponent* c) { OnClickItem(c); });
  }
  // An index out of range, such as -1, selects nothing and leaves the highlight hidden by
  // PrepareMask.
  if (selectIndex >= 0 && static_cast<size_t>(selectIndex) < selectComponentList.size())
    OnClickItem(selectComponentList[static_cast<size_t>(selectIndex)].Get());
}

void CommonUISelectItemController::OnClickItem(CommonUISelectItemComponent* component) {
  engine::Image* highlight = mask.Get();
  if (!component || !highlight) return;
  engine::Transform* t = highlight->transform();
  // Reparenting comes first because both the sibling position and the stretch below are relative
  // to the new parent.
  t->SetParent(component->transform(), true);
  if (maskfristSibling) t->SetAsFirstSibling();
  else t->SetAsLastSibling();
  Korvane::UI::StretchOverParent(highlight->gameObject());
  highlight->gameObject()->SetActive(true);
}

// Hides the highlight only; it keeps its parent, and the items keep their click listeners, so the
// next click shows it again.
void CommonUISelectItemController::ResetSelectItemEvent() {
  if (auto* highlight = mask.Get()) highlight->gameObject()->SetActive(false);
}

// ---- icon selector ------------------------------------------------------------------------------

void CommonItemSelector::Awake() {
  // A button assigned beforehand wins; the search is only a fallback. If neither gives one, no
  // click is wired and ToggleOnChanged has to be called from code.
  if (!selectBtn.Get()) selectBtn = engine::Ref<engine::Button>(gameObject()->GetComponentInChildren<engine::Button>(true));
  if (auto* found = selectBtn.Get()) found->onClick.Add(this, &CommonItemSelector::OnSelectClick);
}

// Clears the marker silently: TurnOffAction is not called, unlike with ToggleOnChanged(false).
void CommonItemSelector::HideMarker() {
  if (auto* marker = activeImage.Get()) marker->SetActive(false);
}

// Also false when the marker is switched on but a parent is hidden; the toggles below look at the
// marker's own flag instead.
bool CommonItemSelector::IsActiveInHierarchy() const {
  return activeImage.Get() && activeImage.Get()->activeInHierarchy();
}

void CommonItemSelector::SetImageDisplay(const std::string& sprite) {
  if (auto* image = iconIamge.Get()) image->sprite = sprite;
  // Remembered even when there is no image to show it on.
  iconSpr_ = sprite;
}

void CommonItemSelector::SetImageColorDisplay(engine::Color color) {
  if (auto* image = iconIamge.Get()) image->color = color;
  iconColor_ = color;
}

// Both toggles call this before changing anything, so the logged status is the old one.
void CommonItemSelector::LogToggle() const {
  const bool shown = activeImage.Get() && activeImage.Get()->activeSelf();
  engine::Debug::Log("ToggleOnChanged" + gameObject()->name() + "|| activeImage status" + (shown ? "True" : "False"));
}

void CommonItemSelector::ToggleOnChanged() {
  LogToggle();
  engine::GameObject* marker = activeImage.Get();
  if (marker) marker->SetActive(!marker->activeSelf());
  // The flag is read again after the switch, so the action follows the new state. Without a marker
  // there is no state to flip, and each call ends in TurnOffAction.
  if (marker && marker->activeSelf()) TurnOnAction();
  else TurnOffAction();
}

// The argument alone picks the action: it runs even if the marker already has that state or there
// is no marker, so calling with true twice runs TurnOnAction twice.
void CommonItemSelector::ToggleOnChanged(bool target) {
  LogToggle();
  if (auto* marker = activeImage.Get()) marker->SetActive(target);
  if (target) TurnOnAction();
  else TurnOffAction();
}

// This version and the one below select nothing; they log an error so that a toggle with no action
// of its own gets noticed.
void CommonItemSelector::TurnOnAction() { engine::Debug::LogError("not SetupTurnOnAction"); }
void CommonItemSelector::TurnOffAction() { engine::Debug::LogError("not SetupTurnOffAction"); }

KORVANE_DEFINE_TYPE(CommonUISelectItemComponent)
KORVANE_DEFINE_TYPE(CommonUISelectItemController)
KORVANE_DEFINE_TYPE(CommonItemSelector)
