/*
 * Implements the text, digit and layout helpers, and the components that poll in Update or
 * LateUpdate or follow their object's enabling. The polling components compare against the present
 * state or a remembered value, so that most of them write to the interface only on a change.
 * References are looked up at each use, and a missing object usually just skips the work. The
 * digit texts are shared through a cache held per world.
 */
#include "ui/toolkit/ui_helpers.h"

#include <unordered_map>

#include "content/localization/localization_table.h"
#include "content/localization/localize.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/core/world_local.h"
#include "ui/toolkit/back_button_detector.h"
#include "ui/toolkit/system_msg_terms.h"
#include "ui/toolkit/sorted_graphic_raycaster.h"

namespace Korvane::UI {

// Looks at direct children only, and at their state in the hierarchy: under a hidden parent the
// answer is false even if children are switched on.
bool UIExtensions::hasActiveChild(const engine::Transform* parent) {
  if (!parent) return false;
  for (int i = 0; i < parent->childCount(); ++i)
    if (parent->GetChild(i)->gameObject()->activeInHierarchy()) return true;
  return false;
}

void StretchOverParent(engine::GameObject* object) {
  if (!object) return;
  if (auto* rect = object->GetComponent<engine::RectTransform>()) {
    rect->anchorMin = {0, 0};
    rect->anchorMax = {1, 1};
    rect->anchoredPosition = {0, 0};
    rect->sizeDelta = {0, 0};
  }
  object->transform()->SetLocalScale(engine::Vector3{1, 1, 1});
}

void UIExtensions::SetLocalizeText(engine::Text* text, const std::string& term) {
  if (!text) return;
  auto* localize = text->gameObject()->GetComponent<Korvane::Localize>();
  // The plain-text path leaves the localization component's own term as it was.
  if (localize && LocalizationTable::instance().HasTranslation(term)) localize->SetTerm(term);
  else text->text = term;
}

void UIExtensions::ChangeTextAlpha(engine::Text* text, float alpha) {
  if (text) text->color.a = alpha / 255.0f;
}

namespace {
struct DigitCache {
  DigitCache() { texts.reserve(128); }
  std::unordered_map<int32_t, std::string> texts;  // node-based: the strings never move
};
engine::WorldLocal<DigitCache> digitCache;
}  // namespace

// Entries are added and not removed here, and growth of the map leaves them in place, so a
// returned reference stays valid as more numbers are cached.
const std::string& UIUtility::GetCachedDigitString(int32_t digit) {
  auto& texts = digitCache.Get().texts;
  auto it = texts.find(digit);
  if (it == texts.end()) it = texts.emplace(digit, std::to_string(digit)).first;
  return it->second;
}

void UIUtility::SetDigitText(engine::Text* text, int32_t currentValue) {
  if (text) text->text = GetCachedDigitString(currentValue);
}

// An empty lastValue forces the first write. The value is stored even when text is null.
void UIUtility::SetDigitText(engine::Text* text, int32_t currentValue, std::optional<int32_t>& lastValue) {
  if (lastValue && *lastValue == currentValue) return;
  SetDigitText(text, currentValue);
  lastValue = currentValue;
}

// The limits come from the initial layout: a first object at 0 with size 100 gives minPos -100,
// and a last object at 200 gives maxPos 200. This needs the objects listed in order along the
// axis.
void UIMarquee::Awake() {
  if (marqueeObjects.empty()) return;
  auto* first = marqueeObjects.front().Get();
  auto* last = marqueeObjects.back().Get();
  if (!first || !last) return;
  engine::Vector2 position = first->anchoredPosition;
  engine::Vector2 size = first->sizeDelta;
  minPos = OnAxis(position) - OnAxis(size);
  engine::Vector2 lastPosition = last->anchoredPosition;
  maxPos = OnAxis(lastPosition);
}

void UIMarquee::Update() {
  const float step = animSpeed * engine::Time::deltaTime();
  for (auto& ref : marqueeObjects) {
    auto* rect = ref.Get();
    if (!rect) continue;
    float& position = OnAxis(rect->anchoredPosition);
    position -= step;
    // Each object jumps back on its own, to exactly maxPos.
    if (position <= minPos) position = maxPos;
  }
}

void ColorAlphaFollowing::Awake() {
  uiGraphic = engine::Ref<engine::Image>(GetComponent<engine::Image>());
  if (auto* own = uiGraphic.Get()) {
    originAlpha = lastTargetAlpha = own->color.a;
    // Hidden until LateUpdate has a target whose visibility it can copy.
    own->SetEnabled(false);
  }
}

void ColorAlphaFollowing::LateUpdate() {
  auto* own = uiGraphic.Get();
  auto* target = targetUI.Get();
  if (!own || !target) return;
  if (own->enabled() != target->enabled()) own->SetEnabled(target->enabled());
  if (target->color.a != lastTargetAlpha) {
    // Scales the opacity remembered in Awake, not the current one, so repeated changes do not
    // compound: 0.5 of its own with a target at 0.4 gives 0.2.
    own->color.a = originAlpha * target->color.a;
    lastTargetAlpha = target->color.a;
  }
}

void AntiEnable::LateUpdate() {
  auto* t = target.Get();
  if (!t) return;
  bool anyShown = false;
  for (auto& ref : antiTargets)
    if (auto* other = ref.Get(); other && other->activeInHierarchy()) anyShown = true;
  // Equal values mean the target is in the wrong state, so SetActive is called only when something
  // must change.
  if (t->activeSelf() == anyShown) t->SetActive(!anyShown);
}

}  // namespace Korvane::UI

void AutoSymbolDisplayer::OnEnable() {
  if (auto* t = text.Get()) t->text.clear();
  // Translated at each enabling, so a language change shows up the next time the object is
  // enabled.
  messageProcess = SystemMsg::GetTranslateSystemTerm(message);
}

void AutoSymbolDisplayer::OnDisable() {
  if (auto* t = text.Get()) t->text.clear();
}

void AutoSymbolDisplayer::Update() {
  auto* t = text.Get();
  if (!t) {
    engine::Debug::LogError("text is null");
    return;
  }
  countTime += engine::Time::deltaTime();
  if (countTime <= intervalTime) return;
  const int32_t length = static_cast<int32_t>(stmbolArr.size());
  // With three symbols, index 0, 1, 2, 3 shows 0, 1, 2, 0 of them. An empty run gives 0 and avoids
  // dividing by zero.
  const int32_t shown = length > 0 ? ((index % length) + length) % length : 0;
  t->text = messageProcess + stmbolArr.substr(0, static_cast<std::size_t>(shown));
  countTime = 0;
  ++index;
}

namespace Utilities {

void AndriodBackButtonHandler::Awake() { button_ = engine::Ref<engine::Button>(GetComponent<engine::Button>()); }

void AndriodBackButtonHandler::OnEnable() {
  // The flag keeps the handler from being added twice, and Remove must name the same object and
  // method as Add.
  if (registered_) return;
  AndriodBackButtonDetector::OnAndriodDialogBackAction().Add(this, &AndriodBackButtonHandler::ClickButton);
  registered_ = true;
}

void AndriodBackButtonHandler::OnDisable() {
  if (!registered_) return;
  AndriodBackButtonDetector::OnAndriodDialogBackAction().Remove(this, &AndriodBackButtonHandler::ClickButton);
  registered_ = false;
}

void AndriodBackButtonHandler::ClickButton() {
  if (auto* b = button_.Get()) b->onClick.Invoke();
}

}  // namespace Utilities

// SortedGraphicRaycaster comes from its own header and is defined here with the others.
KORVANE_DEFINE_TYPE(Korvane::UI::UIMarquee)
KORVANE_DEFINE_TYPE(Korvane::UI::ColorAlphaFollowing)
KORVANE_DEFINE_TYPE(Korvane::UI::AntiEnable)
KORVANE_DEFINE_TYPE(Korvane::UI::ClickEventDetector)
KORVANE_DEFINE_TYPE(AutoSymbolDisplayer)
KORVANE_DEFINE_TYPE(KorvaneUI::Disabler)
KORVANE_DEFINE_TYPE(Utilities::AndriodBackButtonHandler)
KORVANE_DEFINE_TYPE(KorvaneUI::NicerOutlineColor)
KORVANE_DEFINE_TYPE(Korvane::UI::RemoveAlpha)
KORVANE_DEFINE_TYPE(Korvane::SortedGraphicRaycaster)
