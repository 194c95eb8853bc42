/*
 * Keeps a cached answer to whether the local camera sees this unit, refreshed from the physics
 * step once nextRefreshTime_ has passed. Other code reads inSight_ through inSight() or, for
 * players, through the callback Awake puts on the motor.
 */
#include "ai/line_of_sight_detector.h"

#include <array>
#include <utility>

#include "character/player/player_camera_controller.h"
#include "character/player/player_motor.h"
#include "character/player/unit.h"
#include "engine/anim/animator.h"
#include "engine/core/game_object.h"
#include "engine/core/time.h"
#include "engine/physics/physics.h"

namespace Korvane {

void LineOfSightDetector::Awake() {
  identity_ = GetComponent<engine::NetworkIdentity>();
  visibleUnit_ = GetComponent<Unit>();
  // A player's motor answers whether it is observed from its detector.
  if (auto* motor = GetComponent<PlayerMotor>())
    motor->lineOfSightInSight = [self = engine::Ref<LineOfSightDetector>(this)] { return self && self->inSight(); };
}

void LineOfSightDetector::FixedUpdate() {
  if (engine::Time::time() > nextRefreshTime_) Refresh();
}

// Without a camera, the last answer and the refresh time both stay, so every following step tries
// again.
void LineOfSightDetector::Refresh() {
  if (PlayerCameraController* camera = PlayerCameraController::instance()) DetectLineOfSight(camera->transform());
}

bool LineOfSightDetector::DetectLineOfSight(const engine::Transform* sight) {
  engine::NetworkIdentity* identity = identity_.Get();
  // Returns without moving nextRefreshTime_; no line casts are spent on the own unit.
  if (identity && identity->isLocalPlayer()) return inSight_ = true;
  inSight_ = false;
  Unit* unit = visibleUnit_.Get();
  if (!unit || !unit->IsVisible() || !sight) {
    nextRefreshTime_ = engine::Time::time();  // tested again at the next physics step
    return false;
  }
  // One unblocked line is enough, so the loop stops there. With no live detector points the unit
  // counts as out of sight.
  for (const auto& ref : detectors) {
    const engine::Transform* from = ref.Get();
    if (from && !engine::Physics::Linecast(from->position(), sight->position(), blockLayer, engine::TriggerMode::Ignore)) {
      inSight_ = true;
      break;
    }
  }
  // With the defaults, a test at time 10 is repeated after 12 if the unit was seen, after 10.2 if
  // not; a unit that slips behind cover can thus still count as seen for about 2 s.
  nextRefreshTime_ = engine::Time::time() + (inSight_ ? refreshIntervalWhenInSight : refreshIntervalWhenNotInSight);
  return inSight_;
}

void LineOfSightDetector::AutoSelectBones() {
  const auto* animator = GetComponentInChildren<engine::Animator>(true);
  if (!animator) return;
  using engine::HumanBodyBones;
  constexpr std::array kBones{HumanBodyBones::Head,     HumanBodyBones::Hips,         HumanBodyBones::LeftHand,
                              HumanBodyBones::RightHand, HumanBodyBones::LeftLowerLeg, HumanBodyBones::RightLowerLeg};
  // Collected aside so that a missing bone leaves detectors untouched.
  std::vector<engine::Ref<engine::Transform>> bones;
  for (HumanBodyBones bone : kBones) {
    engine::Transform* t = animator->GetBoneTransform(bone);
    if (!t) return;  // not a humanoid rig
    bones.emplace_back(t);
  }
  detectors = std::move(bones);
}

}  // namespace Korvane

KORVANE_DEFINE_TYPE(Korvane::LineOfSightDetector)
