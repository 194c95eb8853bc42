/*
 * Routes pointer events to a few chosen controls and darkens the screen around one of them when an
 * event lands elsewhere. UIEventMask raycasts past itself and hands the event to the matching
 * target, or else calls Flash, which gives the focus object's rectangle to UIFocus. SetFocus only
 * starts a flash; LateUpdate then places the hole and runs the fade up and back down, frame by
 * frame. Without a UIFocus, unmatched events are simply swallowed.
 */
#include "ui/toolkit/focus_mask.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/game_object.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/math/mathf.h"
#include "engine/render/render_settings.h"

namespace KorvaneUI {
namespace {

// The walk starts at t itself, so an object counts as under itself.
bool IsUnderTarget(engine::Transform* t, engine::Transform* ancestor) {
  for (engine::Transform* p = t; p; p = p->parent())
    if (p == ancestor) return true;
  return false;
}

}  // namespace

// ---- the mask

void UIEventMask::Awake() {
  if (!instance()) instance_.Get() = engine::Ref<UIEventMask>(this);
}

void UIEventMask::SetTargets(const std::vector<engine::GameObject*>& targets, engine::GameObject* focus) {
  targets_.clear();
  for (engine::GameObject* t : targets) targets_.emplace_back(t);
  focus_ = focus;
}

void UIEventMask::SetTarget(engine::GameObject* target) {
  if (!target) return;
  targets_.assign(1, engine::Ref<engine::GameObject>(target));
  focus_ = target;
}

void UIEventMask::ClearTargets() {
  targets_.clear();
  focus_ = nullptr;
}

void UIEventMask::OnPointerEvent(PointerEventType type, PointerEventData& data) {
  if (targets_.empty()) return;
  engine::EventSystem::RaycastAll(data.position, raycastResults_);
  engine::GameObject* hit = nullptr;
  // The mask is hit at every point while it has targets, so it must skip itself. Only the first
  // other object counts: one listed ahead of a target blocks it.
  for (engine::GameObject* go : raycastResults_)
    if (go != gameObject()) {
      hit = go;
      break;
    }
  if (!hit) return Flash();
  data.pointerCurrentRaycast = hit;
  engine::GameObject* receiver = nullptr;
  // Exact matches go first: with a panel and its button both targeted, a hit on the button reaches
  // the button whatever the list order.
  for (const auto& t : targets_)
    if (t.Get() == hit) receiver = hit;
  if (!receiver)
    for (const auto& t : targets_)
      if (engine::GameObject* target = t.Get(); target && IsUnderTarget(hit->transform(), target->transform())) {
        receiver = target;
        break;
      }
  if (!receiver) return Flash();
  // Only the target's own handler: a child's (an icon in a button) never sees it.
  engine::EventSystem::Execute(receiver, type, data);
}

void UIEventMask::Flash() {
  engine::GameObject* focus = focus_.Get();
  auto* rect = focus ? focus->GetComponent<engine::RectTransform>() : nullptr;
  if (rect)
    if (UIFocus* spot = UIFocus::instance()) spot->SetFocus(rect);
}

// ---- the spotlight

void UIFocus::Awake() {
  Singleton::Awake();
  if (engine::RawImage* image = focusImage.Get()) {
    image->SetEnabled(false);
    image->color.a = 0;
  }
}

bool UIFocus::showing() const {
  const engine::RawImage* image = focusImage.Get();
  return image && image->enabled();
}

void UIFocus::SetFocus(engine::RectTransform* focus) {
  engine::RawImage* image = focusImage.Get();
  // The cool-down counts from the start of a flash and in real time, so a paused game does not
  // hold it up.
  if (!focus || !image || image->enabled() || engine::Time::realtimeSinceStartupAsDouble() < cooldownTimer) return;
  image->SetEnabled(true);
  focusTransform = focus;
  switchingOn = true;
  cooldownTimer = engine::Time::realtimeSinceStartupAsDouble() + cooldown;
}

void UIFocus::LateUpdate() {
  engine::RawImage* image = focusImage.Get();
  if (!image || !image->enabled()) return;
  if (engine::RectTransform* focus = focusTransform.Get()) {
    const float width = static_cast<float>(engine::Screen::width());
    const float height = static_cast<float>(engine::Screen::height());
    const engine::Vector2 at = engine::ScreenCenter(*focus);
    const engine::Vector2 p{at.x / width, at.y / height};
    float w = 1 / (scaleOffset + 1), h = w;
    const auto* own = image->gameObject()->GetComponent<engine::RectTransform>();
    const engine::Vector2 size = own ? own->sizeDelta : engine::Vector2{width, height};
    // Widening the longer side keeps the hole's shape: at 1920 x 1080 with scaleOffset 0, w is
    // 1.78 and h is 1, so one texture repeat spans 1080 units both ways.
    if (size.x > size.y) w *= size.x / size.y;
    else if (size.y > 0) h *= size.y / std::max(size.x, std::numeric_limits<float>::min());
    // Puts the texture's centre on the control: with w = 1 and p.x = 0.25 the left edge samples
    // 0.25, and a quarter across samples 0.25 + 0.25 = 0.5.
    image->uvRect = {(1 - w) / 2 + (0.5f - p.x) * w, (1 - h) / 2 + (0.5f - p.y) * h, w, h};
  }
  const float target = switchingOn ? maxAlpha : 0.0f;
  float alpha = engine::Mathf::SmoothDamp(image->color.a, target, alphaChangeSpeed, alphaChangeTime,
                                          std::numeric_limits<float>::infinity(), engine::Time::unscaledDeltaTime());
  // SmoothDamp only creeps towards its target, so the last 0.01 is snapped. At the peak this
  // clears switchingOn, which makes the next frame fade towards 0; at the bottom it gives the
  // exact 0 that disables the image below.
  if (std::abs(alpha - target) < 0.01f) {
    alpha = target;
    alphaChangeSpeed = 0;
    switchingOn = false;
  }
  image->color.a = alpha;
  if (alpha <= 0 && !switchingOn) image->SetEnabled(false);
}

}  // namespace KorvaneUI

KORVANE_DEFINE_TYPE(KorvaneUI::UIEventMask)
KORVANE_DEFINE_TYPE(KorvaneUI::UIFocus)
