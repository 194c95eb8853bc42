/*
 * Fades a world-space marker towards the state last asked for. Enable and Disable just set the
 * flag, and Enable also the position; LateUpdate moves the alpha and switches the group's object
 * to match.
 */
#include "character/player/cover_point_indicator.h"

#include <algorithm>

#include "engine/core/game_object.h"
#include "engine/core/time.h"

namespace Korvane {

void CoverPointIndicator::Awake() {
  instance_.Get() = this;
  indicatorEnabled = false;
  if (engine::CanvasGroup* group = canvasGroup.Get()) {
    group->SetAlpha(0);
    group->gameObject()->SetActive(false);
  }
}

void CoverPointIndicator::OnDestroy() {
  // A newer indicator may have taken the slot in its Awake, and must keep it.
  if (instance_.Get().Get() == this) instance_.Get() = nullptr;
}

void CoverPointIndicator::Enable(engine::Vector3 position) {
  transform()->SetPosition(position);
  indicatorEnabled = true;
}

void CoverPointIndicator::LateUpdate() {
  Billboard::LateUpdate();
  engine::CanvasGroup* group = canvasGroup.Get();
  if (!group) return;
  const float step = enableSpeed * engine::Time::deltaTime();
  const float target = indicatorEnabled ? 1.0f : 0.0f;
  float alpha = group->alpha() < target ? std::min(group->alpha() + step, target) : std::max(group->alpha() - step, target);
  // The fade aims at 1 and is capped here: with steps of 0.16 and a maxAlpha of 0.4, alpha goes
  // 0.16, 0.32, 0.4.
  alpha = std::min(alpha, maxAlpha);
  // Rounding must not leave an invisible rest that keeps the marker's object on.
  if (alpha < 1e-5f) alpha = 0;
  group->SetAlpha(alpha);
  const bool visible = alpha > 0;
  if (group->gameObject()->activeSelf() != visible) group->gameObject()->SetActive(visible);
}

}  // namespace Korvane

KORVANE_DEFINE_TYPE(Korvane::CoverPointIndicator)
