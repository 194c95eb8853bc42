/*
 * Finds a hub place, chooses its nearest spot and hands the walk to the local avatar's controller,
 * which then advances it frame by frame. A walk passes from moving to turning to its callback,
 * tracked by isMoving and isLookingTarget. ForceStop clears both flags, whether the walk arrived
 * or was broken off.
 */
#include "safezone/auto_navigation.h"

#include "character/player/touch_controls.h"
#include "engine/core/game_object.h"
#include "engine/core/time.h"
#include "safezone/interactable.h"
#include "safezone/safezone_player_controller.h"

namespace Korvane {

using engine::Vector3;

// ---- the walk

void AutoNavigationController::Awake() {
  agent_ = gameObject()->GetComponent<engine::NavAgent>();
  actor_ = gameObject()->GetComponent<Actor>();
}

// Distance and facing are both measured on the actor's transform when there is one, otherwise on
// this object's own.
engine::Transform* AutoNavigationController::body() const { return actor() ? actor()->transform() : transform(); }

void AutoNavigationController::ShowMoveStick(bool show) {
  if (TouchControlsReference* controls = TouchControlsReference::instance())
    TouchControlsReference::ShowOrHideTouchControls(controls->move, show, false, false);
}

void AutoNavigationController::SetDestination(engine::Transform* target, std::function<void()> reached,
                                              bool disableMoveControl) {
  destination_ = engine::Ref<engine::Transform>(target);
  onTargetReached = std::move(reached);
  // Clears a turn begun by the walk being replaced, which would otherwise count as an arrival in
  // progress.
  isLookingTarget = false;
  isMoving = true;
  if (engine::NavAgent* a = agent(); a && target) {
    // Moves the agent to the avatar's position first, so that the path is planned from where the
    // avatar stands.
    a->Warp(body()->position());
    a->SetDestination(target->position());
  }
  if (disableMoveControl) ShowMoveStick(false);
}

void AutoNavigationController::ForceStop() {
  isLookingTarget = false;
  isMoving = false;
  // The path is reset only on an active agent, but the flags are cleared and the stick shown in
  // any case.
  if (engine::NavAgent* a = agent(); a && a->isActiveAndEnabled()) a->ResetPath();
  ShowMoveStick(true);
}

Vector3 AutoNavigationController::GetDesiredVelocity() const {
  const engine::NavAgent* a = agent();
  return a ? a->desiredVelocity() : Vector3{0, 0, 0};
}

void AutoNavigationController::Update() { Step(engine::Time::deltaTime()); }

void AutoNavigationController::Step(float deltaTime) {
  engine::Transform* target = destination();
  if (isMoving && !target) {
    // The place went away with its scene: nothing to arrive at.
    ForceStop();
    return;
  }
  if (isMoving) {
    const float stopping = agent() ? agent()->stoppingDistance : 0;
    // The turn timer is refilled on each frame out of range, so it counts down only near the spot:
    // with 2 seconds allowed and frames of 0.5, the turn ends by the fourth frame in range.
    if ((target->position() - body()->position()).magnitude() > stopping) turnDuration = maxTurnDuration;
    else isLookingTarget = true;
  }
  if (!isLookingTarget) return;
  turnDuration -= deltaTime;
  // This class sets isLookingTarget only while isMoving holds and clears them together, so target
  // has passed the null check above.
  if (Vector3::Angle(body()->forward(), target->forward()) <= minAngleToTarget || turnDuration <= 0) {
    // The callback may start the next walk: it must find this one over.
    std::function<void()> reached = onTargetReached;
    ForceStop();
    // Calls the local copy, because a callback that starts another walk assigns onTargetReached
    // and would replace the function while it runs.
    if (reached) reached();
  }
}

// ---- the places

engine::Transform* SafezoneAutoNavigation::NearestSpot(const SafeZoneTarget& record, Vector3 from) {
  engine::Transform* best = record.target.Get();
  // Without a primary spot the alternatives are not considered; Goto rejects such a record
  // beforehand.
  if (!best) return nullptr;
  // Squared distances order the spots just as real ones do and need no square root: 3 units
  // against 5 compares 9 with 25.
  float bestDistance = (best->position() - from).sqrMagnitude();
  for (const auto& alternative : record.alternativeTargets) {
    engine::Transform* spot = alternative.Get();
    if (!spot) continue;
    const float distance = (spot->position() - from).sqrMagnitude();
    if (distance < bestDistance) {
      best = spot;
      bestDistance = distance;
    }
  }
  return best;
}

bool SafezoneAutoNavigation::Goto(SafeZoneTargetId targetId, std::function<void()> onNavigationCancelled,
                                  bool disableMoveControl) {
  const SafeZoneTarget* record = nullptr;
  for (const SafeZoneTarget& t : safezoneTargets)
    if (t.id == targetId) {
      record = &t;
      // The first record with a matching identifier wins if the table holds duplicates.
      break;
    }
  if (!record || !record->target) return false;
  HubNavigationServices& services = HubNavigationServices::Current();
  if (services.closeHubMenus) services.closeHubMenus();
  if (services.sendDialogueMessage) services.sendDialogueMessage("StopAllDialog");
  SafeZonePlayerController* mine = SafeZonePlayerController::mine();
  // By now the menus and the dialogue have been told to stop, unlike with the earlier false
  // return.
  if (!mine) return false;
  engine::Transform* spot = NearestSpot(*record, mine->actor() ? mine->actor()->transform()->position()
                                                               : mine->transform()->position());
  // The callback runs on a later frame, so it captures this reference rather than the record
  // pointer into the table.
  engine::Ref<engine::Component> interactable = record->interactable;
  mine->GotoPos(
      spot,
      [interactable] {
        // The services are looked up again on arrival, so entries changed during the walk take
        // effect.
        HubNavigationServices& arrived = HubNavigationServices::Current();
        if (arrived.sendDialogueMessage) arrived.sendDialogueMessage("StopAllDialog");
        // If the object is gone or is not interactable, the cast gives null and the walk just
        // ends.
        if (auto* use = dynamic_cast<IInteractable*>(interactable.Get())) use->Interact();
        if (arrived.hideTutorialIndicator) arrived.hideTutorialIndicator();
      },
      std::move(onNavigationCancelled), disableMoveControl);
  return true;
}

}  // namespace Korvane

KORVANE_DEFINE_TYPE(Korvane::AutoNavigationController)
KORVANE_DEFINE_TYPE(Korvane::SafezoneAutoNavigation)
