/*
 * Holds the training match's targets and markers and answers whether a step's goal has been met.
 * Activating a target clears its result; a hit or look that counts records the result and
 * deactivates the target again. TutorialManager gathers targets and points in Awake, and its
 * SwitchTo methods turn everything off before showing what the next step needs. The results
 * outlast deactivation, so the AreAll methods can still read them after the targets have dropped.
 */
#include "match/tutorial_targets.h"

#include "character/player/player_camera_controller.h"
#include "character/player/player_controller.h"
#include "combat/body_part.h"
#include "engine/anim/animator.h"
#include "engine/core/transform.h"
#include "engine/net/network_identity.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics.h"

namespace Korvane {

namespace {

void SetActive(const engine::Ref<engine::GameObject>& object, bool value) {
  if (engine::GameObject* o = object.Get()) o->SetActive(value);
}

// Missing targets are skipped, so an empty list, or one whose targets are gone, counts as done and
// its step passes at once.
template <class T>
bool AllDamaged(const std::vector<engine::Ref<T>>& targets) {
  for (const auto& target : targets)
    if (const T* t = target.Get(); t && !t->isDamaged) return false;
  return true;
}

}  // namespace

void RoadBlocker::Enable(bool value) {
  for (const auto& blocker : blockers) SetActive(blocker, value);
}

void TutorialTarget::Activate(bool value) { SetActive(activeLabel, value); }

// ---- the damage-taking family

engine::Vector3 TutorialDamageTargetBase::GetPosition() const { return transform()->position(); }

void TutorialDamageTargetBase::Awake() {
  networkIdentity_ = engine::Ref<engine::NetworkIdentity>(GetComponentInParent<engine::NetworkIdentity>(true));
}

void TutorialDamageTargetBase::SetupBodyParts() {
  std::vector<CharacterBodyPart*> parts;
  GetComponentsInChildren(parts, true);
  for (CharacterBodyPart* part : parts) part->Setup(this, this);
}

void TutorialDamageTargetBase::SetDown(bool down) {
  if (auto* animator = GetComponent<engine::Animator>()) animator->SetBool("IsDown", down);
}

void TutorialAttackTarget::Awake() {
  TutorialDamageTargetBase::Awake();
  hitted = 0;
  SetupBodyParts();
}

void TutorialAttackTarget::Activate(bool value) {
  TutorialTarget::Activate(value);
  // Activation alone clears the result. TakeDamage sets isDamaged and then calls Activate(false),
  // so clearing it there as well would hide the hit from AreAllCoverTargetsDamaged and the step
  // would not end.
  if (value) {
    isDamaged = false;
    hitted = 0;
  }
  SetDown(!value);
}

bool TutorialAttackTarget::TakeDamage(float, IDamageDealer*) {
  if (!isShootTarget) return false;
  ++hitted;
  // The threshold is the number of hits the target survives: with 2, hits one and two leave it
  // standing and the third drops it. The amount of damage plays no part.
  if (hitted > hitThresholdToBeDamaged) {
    isDamaged = true;
    Activate(false);
  }
  return true;
}

bool TutorialAttackTarget::TakeExplosionDamage(float, IDamageDealer*) {
  if (!isGrenadeAttackTarget) return false;
  // A single explosion is enough; hitThresholdToBeDamaged applies to shots.
  isDamaged = true;
  Activate(false);
  return true;
}

void TutorialShootTarget::Awake() {
  TutorialDamageTargetBase::Awake();
  hitted = 0;
  SetupBodyParts();
}

void TutorialShootTarget::Activate(bool value) {
  TutorialTarget::Activate(value);
  if (value) {
    isDamaged = false;
    hitted = 0;
  }
  SetDown(!value);
}

bool TutorialShootTarget::TakeDamage(float, IDamageDealer*) {
  ++hitted;
  if (hitted > hitThresholdToBeDamaged) {
    isDamaged = true;
    Activate(false);
  }
  return true;
}

void TutorialGrenadeAttackTarget::Awake() {
  TutorialDamageTargetBase::Awake();
  SetupBodyParts();
}

void TutorialGrenadeAttackTarget::Activate(bool value) {
  TutorialTarget::Activate(value);
  if (value) isDamaged = false;
  SetDown(!value);
}

bool TutorialGrenadeAttackTarget::TakeExplosionDamage(float, IDamageDealer*) {
  isDamaged = true;
  Activate(false);
  return true;
}

// Unlike the other damage targets, this one does not drive the IsDown animation.
void TutorialMeleeAttackTarget::Activate(bool value) {
  TutorialTarget::Activate(value);
  if (value) isDamaged = false;
}

bool TutorialMeleeAttackTarget::TakeMeleeDamage(float, DamageLevel, IDamageDealer*) {
  isDamaged = true;
  Activate(false);
  return true;
}

// ---- the look target

void TutorialLookTarget::Activate(bool value) {
  TutorialTarget::Activate(value);
  if (value) isLooked = false;
}

void TutorialLookTarget::CheckLook() {
  if (!keepChecking && isLooked) return;
  isBeingLooking = false;
  PlayerCameraController* camera = PlayerCameraController::instance();
  if (!camera) return;
  engine::RaycastHit hit;
  bool sight = false;
  // The ray reports one hit, so an object of checkLayer in front hides the target. The collider
  // may sit on a child, hence the search through its parents.
  if (engine::Physics::Raycast(camera->transform()->position(), camera->transform()->forward(), hit, checkDistance,
                               checkLayer) &&
      hit.collider)
    sight = hit.collider->GetComponentInParent<TutorialLookTarget>(true) == this;
  isBeingLooking = sight;
  // Looking away does not take the result back; Activate(true) does.
  isLooked = isLooked || sight;
  if (isLooked) Activate(false);
}

// ---- the registry

void TutorialManager::Awake() {
  Singleton::Awake();
  if (instance() != this) return;
  tutorialTargets.clear();
  const auto add = [this](const auto& group) {
    for (const auto& target : group) tutorialTargets.emplace_back(target.Get());
  };
  add(lookTargets);
  add(shootTargets);
  add(meleeAttackTargets);
  add(grenadeAttackTargets);
  add(coverAttackTargets);
  add(crouchCoverAttackTargets);
  points = {moveToDestinationPoint, meleeAttackPoint, throwGrenadePoint, coverPoint,
            coverable,              crouchCoverPoint, crouchCoverable};
  DeactivateAllTutorialTargets();
  DisableAllPoints();
}

void TutorialManager::DeactivateAllTutorialTargets() {
  for (const auto& target : tutorialTargets)
    if (TutorialTarget* t = target.Get()) t->Activate(false);
}

void TutorialManager::DisableAllPoints() {
  for (const auto& point : points) SetActive(point, false);
}

void TutorialManager::SwitchTo(std::initializer_list<engine::GameObject*> shown) {
  // Everything goes off first, so a caller need not know which step came before. Callers activate
  // their targets after this call; done earlier, they would be switched off again.
  DisableAllPoints();
  DeactivateAllTutorialTargets();
  for (engine::GameObject* object : shown)
    if (object) object->SetActive(true);
}

void TutorialManager::SwitchToLookAroundState() {
  SwitchTo({});
  ActivateTutorialTargets(lookTargets, true);
}
void TutorialManager::SwitchToMoveToDestinationState() { SwitchTo({moveToDestinationPoint.Get()}); }
void TutorialManager::SwitchToShootState() {
  SwitchTo({});
  ActivateTutorialTargets(shootTargets, true);
}
void TutorialManager::SwitchToMoveToMeleeAttackDestinationState() { SwitchTo({meleeAttackPoint.Get()}); }
void TutorialManager::SwitchToMoveToMeleeAttackState() {
  SwitchTo({});
  ActivateTutorialTargets(meleeAttackTargets, true);
}
void TutorialManager::SwitchToThrowGrenadeState() {
  SwitchTo({throwGrenadePoint.Get()});
  ActivateTutorialTargets(grenadeAttackTargets, true);
}
// The marker for sprinting is the cover point. Vault and Climb switch nothing, so it stays up
// until the cover step adds coverable to it.
void TutorialManager::SwitchToSprintState() { SwitchTo({coverPoint.Get()}); }
void TutorialManager::SwitchToCoverState() { SwitchTo({coverPoint.Get(), coverable.Get()}); }
void TutorialManager::SwitchToCrouchCoverState() { SwitchTo({crouchCoverPoint.Get(), crouchCoverable.Get()}); }

namespace {
// The flags are bits: 1 lets shots count, 2 explosions, 3 both, and 0 neither. They are rewritten
// for each activation, so the same targets can serve a shooting step and then a grenade step.
void ActivateWithFlags(const std::vector<engine::Ref<TutorialAttackTarget>>& targets, int flags) {
  TutorialManager::ActivateTutorialTargets(targets, true);
  for (const auto& target : targets) {
    if (TutorialAttackTarget* t = target.Get()) {
      t->isShootTarget = (flags & 1) != 0;
      t->isGrenadeAttackTarget = (flags & 2) != 0;
    }
  }
}
}  // namespace

// Points are left alone, unlike in SwitchTo, so the cover object stays up while the targets
// change.
void TutorialManager::ActivateTutorialCoverShootTargets(int flags) { ActivateWithFlags(coverAttackTargets, flags); }
void TutorialManager::ActivateTutorialCrouchCoverShootTargets(int flags) {
  ActivateWithFlags(crouchCoverAttackTargets, flags);
}

bool TutorialManager::AreAllLookTargetsLooked() const {
  for (const auto& target : lookTargets)
    if (const TutorialLookTarget* t = target.Get(); t && !t->isLooked) return false;
  return true;
}
bool TutorialManager::AreAllShootTargetsDamaged() const { return AllDamaged(shootTargets); }
bool TutorialManager::AreAllMeleeAttackTargetsDamaged() const { return AllDamaged(meleeAttackTargets); }
bool TutorialManager::AreAllGrenadeAttackTargetsDamaged() const { return AllDamaged(grenadeAttackTargets); }
bool TutorialManager::AreAllCoverTargetsDamaged() const { return AllDamaged(coverAttackTargets); }
bool TutorialManager::AreAllCrouchCoverTargetsDamaged() const { return AllDamaged(crouchCoverAttackTargets); }

void TutorialManager::StartDetectingMove() {
  // Without a local player nothing is recorded, and IsMoved stays false while startPosition is
  // empty.
  if (PlayerController* player = PlayerController::mine()) startPosition = player->GetPosition();
}

bool TutorialManager::IsMoved() const {
  PlayerController* player = PlayerController::mine();
  if (!player || !startPosition) return false;
  // This is the straight distance from the start and has to be exceeded: with a least distance of
  // 2, standing exactly 2 away is not enough.
  return engine::Vector3::Distance(*startPosition, player->GetPosition()) > leastMoveDistance;
}

bool TutorialManager::IsWithinDestination(const engine::Transform* destination) const {
  PlayerController* player = PlayerController::mine();
  if (!player || !destination) return false;
  engine::Vector3 offset = destination->position() - player->GetPosition();
  // Height is ignored: an offset of (3, 2, 4) becomes (3, 0, 4) and counts as a distance of 5, so
  // a marker above or below the player's position can still be reached.
  offset.y = 0;
  return offset.magnitude() < leastDistanceToDestination;
}

bool TutorialManager::IsMovedToDestination() const { return IsWithinDestination(moveDestination.Get()); }
bool TutorialManager::IsMovedToMeleeAttackDestination() const {
  return IsWithinDestination(meleeAttackDestination.Get());
}

void TutorialManager::SetRoadBlocker(int openIndex) {
  // One entry at most is enabled and the rest are disabled; an index outside the list, such as -1,
  // disables them all.
  for (std::size_t i = 0; i < blockers.size(); ++i) blockers[i].Enable(static_cast<int>(i) == openIndex);
}

}  // namespace Korvane

KORVANE_DEFINE_TYPE(Korvane::TutorialTarget)
KORVANE_DEFINE_TYPE(Korvane::TutorialDamageTargetBase)
KORVANE_DEFINE_TYPE(Korvane::TutorialAttackTarget)
KORVANE_DEFINE_TYPE(Korvane::TutorialShootTarget)
KORVANE_DEFINE_TYPE(Korvane::TutorialGrenadeAttackTarget)
KORVANE_DEFINE_TYPE(Korvane::TutorialMeleeAttackTarget)
KORVANE_DEFINE_TYPE(Korvane::TutorialLookTarget)
KORVANE_DEFINE_TYPE(Korvane::TutorialManager)
