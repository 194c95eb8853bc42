/*
 * Draws the edge arrow for a unit: the two update overrides record whether the last placement was
 * clamped and in which direction, and LateUpdate turns that record and the camera distance into
 * visibility, scale, opacity and rotation.
 */
#include "ui/hud/offscreen_indicator.h"

#include <algorithm>

#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/math/mathf.h"
#include "engine/math/vector3.h"

namespace Korvane::UI {

void OffScreenEnemyIndicator::OnEnable() {
  Indicator::OnEnable();
  EnableContent(false);
  EnableVisualContent(false);
}

void OffScreenEnemyIndicator::UpdateIndicator(engine::Vector2 position, bool isOffscreen) {
  Indicator::UpdateIndicator(position, isOffscreen);
  isOffScreen_ = false;
}

void OffScreenEnemyIndicator::UpdateClampedIndicator(engine::Vector2 position, engine::Quaternion direction) {
  Indicator::UpdateClampedIndicator(position, direction);
  offscreenDirection_ = direction;
  isOffScreen_ = true;
}

void OffScreenEnemyIndicator::LateUpdate() {
  const IndicatorCanvas* canvas = IndicatorCanvas::instance();
  const engine::Camera* camera = canvas ? canvas->mainCamera() : nullptr;
  const std::optional<engine::Vector3> point = GetTrackedPosition();
  if (!isOffScreen_ || !camera || !point) {
    // A missing camera or tracked position hides the arrow too, since no distance can be taken.
    EnableVisualContent(false);
    return;
  }
  const float r = engine::Vector3::Distance(camera->transform()->position(), *point);
  EnableVisualContent(!(minDistanceToTracingTarget > 0 && r < minDistanceToTracingTarget));
  if (!isVisualContentEnabled()) return;
  // The far distance comes first, so t falls as the unit recedes. With the defaults, 12.5 m gives
  // t = 0.5, hence scale 0.85 and alpha 0.5; the clamp holds both steady outside 5 to 20 m.
  const float t = std::clamp(
      engine::Mathf::InverseLerp(maxDistanceToAchieveFarDistanceContentScale, minDistanceToAchieveUnityContentScale, r), 0.0f, 1.0f);
  const float k = farDistanceContentScale + (1 - farDistanceContentScale) * t;
  visualContent->transform()->SetLocalScale({k, k, k});
  if (auto* group = arrowCanvasGroup.Get()) group->SetAlpha(t);
  if (auto* a = arrow.Get()) a->SetRotation(offscreenDirection_);
}

}  // namespace Korvane::UI

KORVANE_DEFINE_TYPE(Korvane::UI::OffScreenEnemyIndicator)
