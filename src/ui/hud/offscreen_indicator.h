#pragma once
// The arrow at the screen edge towards a unit that is off screen: always pinned to the edge
// by the indicator canvas, shown only while pinned, and fading out with distance (opaque at
// 5 m or nearer, gone at 20 m or farther). Main thread only.

#include "engine/core/ref.h"
#include "engine/math/quaternion.h"
#include "engine/ui/ui.h"
#include "ui/hud/indicators.h"

namespace Korvane::UI {

class OffScreenEnemyIndicator final : public Indicator {
  KORVANE_DECLARE_TYPE(OffScreenEnemyIndicator, Indicator, "Korvane.UI.OffScreenEnemyIndicator")

 public:
  float minDistanceToTracingTarget = 0;  // metres; 0: never hidden for nearness
  float farDistanceContentScale = 0.7f;
  float minDistanceToAchieveUnityContentScale = 5;
  float maxDistanceToAchieveFarDistanceContentScale = 20;
  engine::Ref<engine::CanvasGroup> arrowCanvasGroup;
  engine::Ref<engine::Transform> arrow;

  bool isOffScreen() const { return isOffScreen_; }
  engine::Quaternion offscreenDirection() const { return offscreenDirection_; }

  bool IsClamped() const override { return true; }
  void UpdateIndicator(engine::Vector2 position, bool isOffscreen) override;
  void UpdateClampedIndicator(engine::Vector2 position, engine::Quaternion offscreenDirection) override;

  static void DeclareFields(engine::Fields<OffScreenEnemyIndicator>& f) {
    f.Field("minDistanceToTracingTarget", &OffScreenEnemyIndicator::minDistanceToTracingTarget)
        .Field("farDistanceContentScale", &OffScreenEnemyIndicator::farDistanceContentScale)
        .Field("minDistanceToAchieveUnityContentScale", &OffScreenEnemyIndicator::minDistanceToAchieveUnityContentScale)
        .Field("maxDistanceToAchieveFarDistanceContentScale",
               &OffScreenEnemyIndicator::maxDistanceToAchieveFarDistanceContentScale)
        .Field("arrowCanvasGroup", &OffScreenEnemyIndicator::arrowCanvasGroup)
        .Field("arrow", &OffScreenEnemyIndicator::arrow);
  }

 protected:
  void OnEnable() override;
  void LateUpdate() override;

 private:
  bool isOffScreen_ = false;
  engine::Quaternion offscreenDirection_ = engine::Quaternion::identity;
};

}  // namespace Korvane::UI
