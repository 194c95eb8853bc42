/*
 * Keeps one chosen destination and re-aims checkPointLocation, on being shown and again on each
 * Update, at whichever of its spots lies closest to the local player. ShowIndicator picks the
 * destination by id, SetTarget takes one as given, and both raise isShowingIndicator, without
 * which tracking does nothing.
 */
#include "safezone/safezone_tutorial_indicator.h"

#include "engine/core/world_local.h"
#include "safezone/safezone_player_controller.h"

KORVANE_DEFINE_TYPE(Korvane::SafezoneTutorialIndicator)

namespace Korvane {
namespace {
engine::WorldLocal<engine::Ref<SafezoneTutorialIndicator>> tutorialIndicatorSlot;
}

SafezoneTutorialIndicator* SafezoneTutorialIndicator::instance() { return tutorialIndicatorSlot.Get().Get(); }

void SafezoneTutorialIndicator::Awake() {
  CheckPointCondition::Awake();
  tutorialIndicatorSlot.Get() = engine::Ref<SafezoneTutorialIndicator>(this);
}

void SafezoneTutorialIndicator::ShowIndicator(SafeZoneTargetId targetId) {
  for (const SafeZoneTarget& destination : safezoneTargets) {
    if (destination.id != targetId) continue;
    // A destination without a main spot is refused before anything is touched, so the arrow
    // already showing stays.
    if (!destination.target) return;
    isShowingIndicator = false;
    DestroyIndicator();
    target = destination;
    isShowingIndicator = true;
    TrackNearest();
    return;
  }
}

void SafezoneTutorialIndicator::SetTarget(const SafeZoneTarget& destination) {
  target = destination;
  isShowingIndicator = true;
  TrackNearest();
}

void SafezoneTutorialIndicator::DisableIndicator() {
  isShowingIndicator = false;
  DestroyIndicator();
}

void SafezoneTutorialIndicator::Update() { TrackNearest(); }

void SafezoneTutorialIndicator::TrackNearest() {
  if (!isShowingIndicator || !target) return;
  engine::Transform* chosen = target->target.Get();
  if (const SafeZonePlayerController* mine = SafeZonePlayerController::mine()) {
    const engine::Vector3 at = mine->transform()->position();
    float best = chosen ? (chosen->position() - at).sqrMagnitude() : 0;
    for (const engine::Ref<engine::Transform>& alternative : target->alternativeTargets) {
      engine::Transform* spot = alternative.Get();
      if (!spot) continue;
      // Squared distances order the same as real ones. With the main spot 5 away and two
      // alternatives 3 away, 9 beats 25 and the second 9 changes nothing.
      const float distance = (spot->position() - at).sqrMagnitude();
      if (!chosen || distance < best) {
        chosen = spot;
        best = distance;
      }
    }
  }
  checkPointLocation = chosen;
}

}  // namespace Korvane
