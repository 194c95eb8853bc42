/*
 * Drives a computer-driven soldier's weapon, aim, cover and replication. The peer with authority
 * acts on its own wishes and writes them out through PopulateSyncKeyframe. Elsewhere
 * ApplyKeyframePlayback stores the received values in the sync fields, and the per-frame methods
 * blend the visible state towards them. Cover points are shared through the
 * EnvironmentQuerySystem, so each claim on one has to be given back through
 * ReleaseTargetCoverPoint or ExitCoverPoint.
 */
#include "ai/soldiers/soldier_motor.h"

#include <cmath>
#include <limits>

#include "ai/ai_target_detector.h"
#include "ai/environment_query_system.h"
#include "ai/fake_player.h"
#include "ai/line_of_sight_detector.h"
#include "character/equipment/character_equipment_handler.h"
#include "character/equipment/equipment.h"
#include "combat/detector.h"
#include "combat/grenade_manager.h"
#include "content/items/databases.h"
#include "content/items/weapons.h"
#include "engine/core/debug.h"
#include "engine/core/game_object.h"
#include "engine/core/random.h"
#include "engine/math/mathf.h"
#include "engine/physics/character_controller.h"
#include "engine/physics/physics.h"
#include "foundation/math_helper.h"
#include "foundation/math_utility.h"
#include "foundation/object_pool.h"

namespace Korvane {

using engine::Mathf;
using engine::Quaternion;
using engine::Vector3;

namespace {

Vector3 Horizontal(Vector3 v) { return {v.x, 0, v.z}; }

// The rotation that looks along `direction` (none for a zero vector).
Quaternion LookAlong(Vector3 direction) {
  return direction.sqrMagnitude() > 0 ? Quaternion::LookRotation(direction) : Quaternion::identity;
}

// Height is ignored. (1, 0, 0) gives 90 and (-1, 0, 0) gives 270; turning forward about the up
// axis by the result restores the level direction, which is how ApplyKeyframePlayback reads it.
float YawDegrees(Vector3 direction) {
  float yaw = std::atan2(direction.x, direction.z) * Mathf::Rad2Deg;
  if (yaw < 0) yaw += 360;
  return yaw;
}

float HorizontalAngle(Vector3 a, Vector3 b) { return Vector3::Angle(Horizontal(a), Horizontal(b)); }

}  // namespace

// ---- life

void AISoldierMotor::Initialize() {
  AIUnitMotor::Initialize();
  engine::GameObject* go = gameObject();
  targetDetector_ = engine::Ref<AITargetDetector>(go->GetComponent<AITargetDetector>());
  // The argument true also finds a detector on an inactive child.
  lineOfSightDetector_ = engine::Ref<LineOfSightDetector>(go->GetComponentInChildren<LineOfSightDetector>(true));
  equipmentHandler_ = engine::Ref<CharacterEquipmentHandler>(go->GetComponent<CharacterEquipmentHandler>());
  fakePlayerInventory_ = engine::Ref<FakePlayerInventory>(go->GetComponent<FakePlayerInventory>());
  characterController_ = engine::Ref<engine::CharacterController>(go->GetComponent<engine::CharacterController>());
  const Vector3 forward = transform()->forward();
  // Starting from the body's forward gives the facing and blending code a real direction before
  // any update or keyframe has arrived.
  faceDirection = forward;
  coverEdgeAimingForwardValue = forward;
  syncFaceDirection = forward;
  // An identifier of 0 means no grenade is configured, which is no error. An unknown identifier,
  // an item of another kind or an absent database logs the error and leaves the pointer null, so
  // CanThrowGrenade answers false.
  if (grenadeItemID != 0 && !grenadeItem) {
    const ItemDatabase* items = ItemDatabase::instance();
    grenadeItem = items ? dynamic_cast<const GrenadeItem*>(items->GetItemByID(grenadeItemID)) : nullptr;
    if (!grenadeItem)
      engine::Debug::LogError(go->name() + ": " + std::string(GetType().name) + ": grenadeItem: " +
                              std::to_string(grenadeItemID) + " names no grenade (the soldier throws none)");
  }
}

void AISoldierMotor::Setup() {
  AIUnitMotor::Setup();
  // A weapon configured on the soldier wins. Only without one does the inventory supply the
  // weapon, and its grenade only when Initialize resolved none.
  if (!characterWeapon && fakePlayerInventory_) {
    fakePlayerInventory_->ApplyWeapon(this, this);
    if (!grenadeItem) grenadeItem = fakePlayerInventory_->GetCurrentGrenadeWeapon();
  }
}

void AISoldierMotor::OnDestroy() {
  // Both calls are needed to free the soldier's points. When target and current are the same
  // point, the first only forgets the target and the second ends the occupation.
  ReleaseTargetCoverPoint();
  ExitCoverPoint();
  AIUnitMotor::OnDestroy();
}

void AISoldierMotor::OnRespawn() {
  AIUnitMotor::OnRespawn();
  if (hasAuthority()) {
    allowAutoMeleeTargeting = false;
  } else {
    // Without authority the covering pose restarts at the respawned body, so later blending does
    // not begin at the place of death.
    coveringPositionValue = transform()->position();
    coveringForwardValue = transform()->forward();
  }
  // Makes the next visible SyncUpdateFaceDirectionAndAimTarget jump to the received aim instead of
  // sweeping from the old one.
  syncAimTargetInitialized = false;
  healthInvisible = false;
}

// ---- identity

std::uint8_t AISoldierMotor::characterType() const {
  // A player record, when there is one, decides the type before the template's default does.
  if (PlayerProperties* record = playerRecord()) return static_cast<std::uint8_t>(record->soldierCharacterType());
  return defaultCharacterType;
}

Relationship AISoldierMotor::GetRelationship() const {
  Unit* local = Unit::localPlayerInstance();
  if (!local) return Relationship::Neutral;
  const std::int8_t team = local->GetTeamID();
  // Team 0 allies with nobody: two units that both have team 0 are enemies, while two on team 3
  // are allied.
  return team == 0 || team != GetTeamID() ? Relationship::Enemy : Relationship::Allied;
}

IUnitTarget* AISoldierMotor::GetTarget() const {
  AITargetDetector* detector = targetDetector_.Get();
  return detector ? detector->currentTarget() : nullptr;
}

bool AISoldierMotor::IsObserved() const {
  LineOfSightDetector* sight = lineOfSightDetector_.Get();
  return sight && sight->inSight();
}

void AISoldierMotor::SetVisibility(bool visible) {
  AIUnitMotor::SetVisibility(visible);
  if (CharacterEquipmentHandler* equipment = equipmentHandler_.Get())
    for (Equipment* piece : equipment->currentEquipments())
      if (piece && piece->gameObject()->activeSelf() != visible) piece->gameObject()->SetActive(visible);
}

const WeaponItem* AISoldierMotor::GetCurrentWeaponItem() const {
  CharacterWeapon* weapon = currentWeapon();
  return weapon ? weapon->GetIdentity() : nullptr;
}

const GrenadeItem* AISoldierMotor::GetCurrentGrenadeItem() const {
  // Only a fake player reports a grenade here; any other soldier yields null even when grenadeItem
  // is set.
  FakePlayerInventory* inventory = isFakePlayer() ? fakePlayerInventory_.Get() : nullptr;
  return inventory ? inventory->GetCurrentGrenadeWeapon() : nullptr;
}

// ---- weapon and shooting

CharacterWeapon* AISoldierMotor::currentWeapon() const {
  // The soldier's own weapon comes first. The equipped one counts only when a fake player
  // inventory exists, and null is a normal result that callers must test.
  if (AIGenericWeapon* weapon = characterWeapon.Get()) return weapon;
  if (!fakePlayerInventory_) return nullptr;
  CharacterEquipmentHandler* equipment = equipmentHandler_.Get();
  return equipment ? dynamic_cast<CharacterWeapon*>(equipment->currentWeapon()) : nullptr;
}

Vector3 AISoldierMotor::GetShootOrigin() const { return transform()->position(); }

// The argument is ignored; the weapon alone decides, so the two cover variants below give the same
// answer.
bool AISoldierMotor::CanShoot(bool) {
  CharacterWeapon* weapon = currentWeapon();
  return weapon && weapon->CanShoot();
}
bool AISoldierMotor::CanCoverShoot() { return CanShoot(false); }
bool AISoldierMotor::CanCoverEdgeShoot() { return CanShoot(false); }

bool AISoldierMotor::CanEnterCover() {
  return targetCoverPoint_ &&
         Vector3::Distance(transform()->position(), targetCoverPoint_->coveringPosition) < enterCoverDistance;
}

bool AISoldierMotor::CanThrowGrenade() { return hasAuthority() && grenadeItem != nullptr; }

void AISoldierMotor::HandleAimingAndShooting(float stepTime) {
  // Cleared first so that the early returns below leave the soldier not shooting.
  shooting = false;
  CharacterWeapon* weapon = currentWeapon();
  if (!weapon) return;
  if (ragdolled()) {
    // A ragdolled soldier's weapon is still told each step that aiming and shooting have ended, so
    // it does not stay in its last state.
    weapon->WhileAiming(false, false);
    weapon->WhileShooting(false, stepTime);
    return;
  }
  // The authority follows its own wish, other peers the last keyframe. Either way CanShoot has the
  // final word, and WhileShooting runs even when the answer is no.
  const bool wish = hasAuthority() ? tryingToShoot : syncIsShooting;
  if (wish) shooting = CanShoot(false);
  weapon->WhileShooting(shooting, stepTime);
}

void AISoldierMotor::AfterSuccessfulShooting() {
  // Stays set until the next PopulateSyncKeyframe, so a shot fired between two keyframes is still
  // sent.
  if (isServer() || hasAuthority()) shouldSyncShoot = true;
  if (!RunsClient()) return;
  CharacterWeapon* weapon = currentWeapon();
  Unit* local = Unit::localPlayerInstance();
  if (weapon && local &&
      Vector3::Distance(local->transform()->position(), transform()->position()) < weapon->detectionRange())
    ActivateEnemyMapMarker();
}

void AISoldierMotor::Reload() {
  if (!hasAuthority()) return;
  if (CharacterWeapon* weapon = currentWeapon()) weapon->Reload();
}

void AISoldierMotor::BoltAction() {
  if (!hasAuthority()) return;
  if (CharacterWeapon* weapon = currentWeapon()) weapon->BoltAction();
}

void AISoldierMotor::ThrowGrenade(Vector3 throwGrenadeOriginOffset) {
  if (!hasAuthority() || !grenadeItem) return;
  const Vector3 position = transform()->position();
  // Only the level heading counts here; the pitch comes from the throwing angle.
  const Quaternion y = LookAlong(Horizontal(aimTarget - position));
  // The landing point is one unit nearer than the aim target along the heading and, with a target,
  // lower by the height of its aimable point.
  Vector3 end = aimTarget - y * Vector3::forward;
  if (IUnitTarget* target = GetTarget()) end.y -= target->GetAimablePointOffset(true);
  const Vector3 origin = position + y * throwGrenadeOriginOffset;
  const float speed = grenadeItem->throwVelocity;
  // Physics gravity points down, so its y is negated: -9.81 becomes 9.81.
  const float gravity = -engine::Physics::gravity().y;
  float angle = 0;
  Vector3 direction;
  if (MathHelper::GetThrowingAngle(origin, end, speed, gravity, angle)) {
    // A positive turn about x looks down, hence the minus sign for an upward throw.
    direction = (y * Quaternion::Euler(-angle, 0, 0)) * Vector3::forward;
  } else {
    // With no angle that reaches the end point, the throw goes straight at a point 15 units from
    // the soldier towards it. The speed is the same in both cases because the direction is
    // normalized below.
    direction = (position + (end - position).normalized() * 15) - origin;
  }
  const Vector3 velocity = direction.normalized() * speed;
  const Vector3 torque = engine::Random::insideUnitSphere() * grenadeItem->throwTorque;
  if (GrenadeManager* manager = GrenadeManager::instance())
    manager->RequestThrowGrenade(this, grenadeItem, origin, LookAlong(direction), velocity, torque);
}

// ---- melee and auto-direct targets

void AISoldierMotor::SelectMeleeAttackTarget(float detectionRadius, float angleLimit) {
  // Without a detector the last choice stands.
  Detector* detector = characterDetector.Get();
  if (!detector) return;
  meleeTarget = nullptr;
  // The line runs from the soldier's middle to the receiver's position.
  const float height = characterController_ ? characterController_->height : 0.0f;
  const MeleeTargetChoice choice =
      ChooseMeleeTarget(*detector, characterController_.Get(), detectionRadius, angleLimit,
                        transform()->position() + Vector3::up * (height * 0.5f), Vector3::zero, meleeAttackBlockLayer);
  // Finding nobody leaves meleeTarget null, as cleared above, and the stored direction untouched.
  if (!choice.receiver) return;
  meleeTarget = choice.receiver;
  originalDirectionToMeleeTarget = choice.originalDirection;
}

// Having no target clears the choice, while a target outside the range or angle leaves the
// previous one standing. The range includes height, but the angle compares level directions only.
void AISoldierMotor::SelectAutoDirectTarget(float detectionRadius, float autoTargetingAngleLimit) {
  IUnitTarget* target = GetTarget();
  if (!target) {
    autoDirectTarget = nullptr;
    return;
  }
  const Vector3 toTarget = target->GetPosition() - transform()->position();
  if (toTarget.magnitude() < detectionRadius && HorizontalAngle(toTarget, faceDirection) < autoTargetingAngleLimit) {
    autoDirectTarget = target;
    originalDirectionToAutoDirectTarget = Horizontal(toTarget).normalized();
  }
}

// ---- facing and aiming

void AISoldierMotor::UpdateRotation(float angleToForward, float rotateSpeed, float maxAngleToForward, float deltaTime) {
  const float step = GetNextAngle(angleToForward, rotateSpeed, maxAngleToForward, deltaTime);
  const float yaw = transform()->rotation().eulerAngles().y;
  // The rotation is rebuilt from yaw alone, which drops any pitch or roll the body had.
  transform()->SetRotation(Quaternion::Euler(0, yaw + step, 0));
}

void AISoldierMotor::UpdateFaceDirectionAndAimTarget(Vector3 face, Vector3 aim, bool correction, float deltaTime) {
  // Works on this method's own copy of aim, so the caller's value stays as it was.
  if (correction) CorrectAimTarget(deltaTime, aim);
  aimTarget = aim;
  UpdateFaceDirection(face, deltaTime);
}

void AISoldierMotor::UpdateCoveringLocalFaceDirection() {
  // A zero forward defines no cover frame, so the last local direction is kept.
  if (coveringForwardValue == Vector3::zero) return;
  // The inverse turns the world direction into the cover's frame: facing straight along the
  // cover's forward gives (0, 0, 1).
  coveringLocalFaceDirectionValue = Quaternion::Inverse(LookAlong(coveringForwardValue)) * faceDirection;
}

void AISoldierMotor::SyncUpdateFaceDirectionAndAimTarget(float deltaTime, bool isVisible) {
  const bool wasVisible = wasVisibleForSyncUpdateFaceDirectionAndAimTarget;
  // Stored before the early return, so a soldier that was out of view is recognised on its return
  // and snaps below.
  wasVisibleForSyncUpdateFaceDirectionAndAimTarget = isVisible;
  if (!isVisible) return;
  const Vector3 position = transform()->position();
  // Reverses the conversion in PopulateSyncKeyframe, around the position the body has on this
  // peer.
  const Vector3 goal = position + LookAlong(syncFaceDirection) * syncLocalAimTarget;
  if (!wasVisible || !syncAimTargetInitialized || !syncInitialized) {
    UpdateFaceDirectionAndAimTarget(syncFaceDirection, goal, true, deltaTime);
    syncAimTargetInitialized = true;
    return;
  }
  // The share of the way covered this frame: with smoothness 1, a send interval of 0.1 and a frame
  // of 0.02 s it is 0.2. SendInterval never returns zero, which matters for this division.
  const float t = deltaTime / (networkAimTargetLerpSmoothness * SendInterval());
  const Vector3 face = Utilities::MathUtility::DirectionLerpInCylindricalCooridnate(faceDirection, syncFaceDirection, t);
  Vector3 corrected = goal;
  CorrectAimTarget(deltaTime, corrected);
  // Directions from the soldier are blended, not world points, so the aim swings around the body.
  const Vector3 aimDirection =
      Utilities::MathUtility::DirectionLerpInCylindricalCooridnate(aimTarget - position, corrected - position, t);
  // The goal was corrected before blending, so correction is off here to avoid applying it twice.
  UpdateFaceDirectionAndAimTarget(face, position + aimDirection, false, deltaTime);
}

float AISoldierMotor::SendInterval() const {
  QeSynchronization::KeyframeSynchronizationHandler* handler = synchronizationHandler();
  // Without a handler, or with an interval that is not positive, 0.1 stands in so that callers can
  // divide by the result.
  const float interval = handler ? handler->GetNetworkSendInterval() : 0.1f;
  return interval > 0 ? interval : 0.1f;
}

// ---- cover

void AISoldierMotor::ReleaseTargetCoverPoint() {
  // A point the soldier already covers at stays occupied; only ExitCoverPoint gives that one back.
  if (targetCoverPoint_ && targetCoverPoint_ != currentCoverPoint_)
    if (EnvironmentQuerySystem* system = EnvironmentQuerySystem::instance())
      system->SetCoverPointOccupation(*targetCoverPoint_, false);
  targetCoverPoint_ = nullptr;
}

void AISoldierMotor::SetTargetCoverPoint(CoverPointInfo* point) {
  // The old claim is dropped before the new one is made, so choosing the same point again ends
  // with it occupied. Passing null only releases.
  ReleaseTargetCoverPoint();
  targetCoverPoint_ = point;
  if (point)
    if (EnvironmentQuerySystem* system = EnvironmentQuerySystem::instance())
      system->SetCoverPointOccupation(*point, true);
}

void AISoldierMotor::ApplyTargetCoverPoint() {
  // Only moves the pointer; EnterCoverPoint is the one that also takes over the point's pose and
  // edge flags.
  if (targetCoverPoint_) currentCoverPoint_ = targetCoverPoint_;
}

bool AISoldierMotor::EnterCoverPoint() {
  if (!targetCoverPoint_) return false;
  // The target pointer stays set, so both now name one point, the case ReleaseTargetCoverPoint
  // checks for.
  currentCoverPoint_ = targetCoverPoint_;
  coveringPositionValue = currentCoverPoint_->coveringPosition;
  coveringForwardValue = currentCoverPoint_->coveringForward;
  crouchCoveringValue = currentCoverPoint_->crouchCovering;
  reachedRightCoverEdgeValue = currentCoverPoint_->rightEdgeCovering;
  reachedLeftCoverEdgeValue = currentCoverPoint_->leftEdgeCovering;
  return true;
}

void AISoldierMotor::ExitCoverPoint() {
  // With both edge flags down, TryEnterCoverEdgeAiming refuses until a cover point is entered
  // again.
  reachedLeftCoverEdgeValue = false;
  reachedRightCoverEdgeValue = false;
  if (currentCoverPoint_)
    if (EnvironmentQuerySystem* system = EnvironmentQuerySystem::instance())
      system->SetCoverPointOccupation(*currentCoverPoint_, false);
  currentCoverPoint_ = nullptr;
}

bool AISoldierMotor::TryEnterCoverEdgeAiming(bool right) {
  // Refusing here leaves the previous edge aiming pose unchanged.
  if (right ? !reachedRightCoverEdgeValue : !reachedLeftCoverEdgeValue) return false;
  const Quaternion r = LookAlong(coveringForwardValue);
  // The offset is given in the cover's frame: with the cover looking along +x, an offset of (1, 0,
  // 0) moves the position by (0, 0, -1).
  coverEdgeAimingPositionValue =
      coveringPositionValue + r * (right ? rightCoverEdgeAimingPositionOffset : leftCoverEdgeAimingPositionOffset);
  coverEdgeAimingForwardValue =
      Quaternion::Euler(right ? rightCoverEdgeAimingRotationOffset : leftCoverEdgeAimingRotationOffset) *
      coveringForwardValue;
  return true;
}

void AISoldierMotor::SynchronizeCoveringInfos(float deltaTime) {
  if (syncInitialized && ShouldSynchronizeCoveringInfo()) {
    // The first synchronized step uses 1 and jumps to the received pose. Later ones cover part of
    // the way: 0.025 s of a 0.1 s interval gives 0.25, and a longer frame is held at 1 so it
    // cannot overshoot.
    const float t = syncCoveringInitialized ? Mathf::Clamp01(deltaTime / SendInterval()) : 1.0f;
    coveringPositionValue = Vector3::Lerp(coveringPositionValue, syncCoveringPosition, t);
    coveringForwardValue = Vector3::Lerp(coveringForwardValue, syncCoveringForward, t);
    // The edge aiming pose is taken over at once, without blending.
    coverEdgeAimingPositionValue = syncCoverEdgeAimingPosition;
    coverEdgeAimingForwardValue = syncCoverEdgeAimingForward;
    syncCoveringInitialized = true;
    return;
  }
  // With no cover to synchronize, the covering pose follows the body, so a later blend starts from
  // where the soldier stands.
  coveringPositionValue = transform()->position();
  coverEdgeAimingPositionValue = coveringPositionValue;
  coveringForwardValue = transform()->forward();
  coverEdgeAimingForwardValue = coveringForwardValue;
}

// ---- keyframes

QeSynchronization::Keyframe* AISoldierMotor::CreateEmptyKeyframe() {
  // release() gives up the pool handle's ownership, so the caller now holds the keyframe.
  return QeUtility::AutoObjectPool::Obtain<AISoldierKeyframe>().release();
}

void AISoldierMotor::PopulateSyncKeyframe(QeSynchronization::Keyframe* keyframe) {
  auto* k = dynamic_cast<AISoldierKeyframe*>(keyframe);
  if (!k) return;
  k->faceRotation = LookAlong(faceDirection);
  // Expressed in the facing frame so that the receiver can rebuild the aim around its own copy of
  // the body; faceRotation must be set first.
  k->localAimTarget = Quaternion::Inverse(k->faceRotation) * (aimTarget - transform()->position());
  k->isDead = isDead;
  k->isShooting = shouldSyncShoot;
  k->coveringState = CoveringState::None;
  // Edge aiming is asked about only while covering is synchronized, and it sends both poses, since
  // the second block runs for either state.
  if (ShouldSynchronizeCoveringInfo())
    k->coveringState = ShouldSynchronizeCoverEdgeAimingInfo() ? CoveringState::EdgeAiming : CoveringState::InPlace;
  if (k->coveringState == CoveringState::EdgeAiming) {
    k->coverEdgeAimingPosition = coverEdgeAimingPositionValue;
    k->coverEdgeAimingForwardAngle = YawDegrees(coverEdgeAimingForwardValue);
  }
  if (k->coveringState != CoveringState::None) {
    k->coveringPosition = coveringPositionValue;
    k->coveringForwardAngle = YawDegrees(coveringForwardValue);
  }
  // Clears the latch set in AfterSuccessfulShooting, so one shot marks one keyframe.
  shouldSyncShoot = false;
}

void AISoldierMotor::ApplyKeyframePlayback(QeSynchronization::Keyframe* keyframe,
                                           QeSynchronization::Keyframe* nextKeyframe, float, float) {
  // The newer keyframe is preferred because the smoothing happens in the per-frame methods, not
  // between two keyframes here.
  auto* k = dynamic_cast<AISoldierKeyframe*>(nextKeyframe ? nextKeyframe : keyframe);
  // Playback may offer the same keyframe again; only a higher identifier than the last applied one
  // gets through.
  if (!k || k->localKeyframeID <= currentLocalKeyframeID) return;
  currentLocalKeyframeID = k->localKeyframeID;
  syncFaceDirection = k->faceRotation * Vector3::forward;
  syncLocalAimTarget = k->localAimTarget;
  syncIsDead = k->isDead;
  syncIsShooting = k->isShooting;
  if (k->coveringState != CoveringState::None) {
    syncCoveringPosition = k->coveringPosition;
    syncCoveringForward = Quaternion::AngleAxis(k->coveringForwardAngle, Vector3::up) * Vector3::forward;
    if (k->coveringState == CoveringState::EdgeAiming) {
      syncCoverEdgeAimingPosition = k->coverEdgeAimingPosition;
      syncCoverEdgeAimingForward =
          Quaternion::AngleAxis(k->coverEdgeAimingForwardAngle, Vector3::up) * Vector3::forward;
    } else {
      // Covering in place has no edge position of its own, so the covering position stands in.
      syncCoverEdgeAimingPosition = syncCoveringPosition;
    }
  }
  // Applies only when the first keyframe this peer receives already shows the soldier dead, so it
  // must run before syncInitialized is set. OnRespawn clears it.
  if (!syncInitialized && k->isDead) healthInvisible = true;
  syncInitialized = true;
}

void AISoldierMotor::DeclareFields(engine::Fields<AISoldierMotor>& f) {
  using T = AISoldierMotor;
  // The key "grenadeItem" fills the numeric identifier, not the pointer of that name, which
  // Initialize and Setup resolve later.
  f.Field("defaultCharacterType", &T::defaultCharacterType)
      .Field("characterDetector", &T::characterDetector)
      .Field("meleeAttackBlockLayer", &T::meleeAttackBlockLayer)
      .Field("maxAutoTargetingAngleLimit", &T::maxAutoTargetingAngleLimit)
      .Field("autoTargetingRotateSpeed", &T::autoTargetingRotateSpeed)
      .Field("aimablePointOffset", &T::aimablePointOffset)
      .Field("crouchAimablePointOffset", &T::crouchAimablePointOffset)
      .Field("maxSuspectedCoverPointsDistance", &T::maxSuspectedCoverPointsDistance)
      .Field("characterWeapon", &T::characterWeapon)
      .Field("grenadeItem", &T::grenadeItemID)
      .Field("coverCheckDistance", &T::coverCheckDistance)
      .Field("enterCoverDistance", &T::enterCoverDistance)
      .Field("leftCoverEdgeAimingPositionOffset", &T::leftCoverEdgeAimingPositionOffset)
      .Field("leftCoverEdgeAimingRotationOffset", &T::leftCoverEdgeAimingRotationOffset)
      .Field("rightCoverEdgeAimingPositionOffset", &T::rightCoverEdgeAimingPositionOffset)
      .Field("rightCoverEdgeAimingRotationOffset", &T::rightCoverEdgeAimingRotationOffset)
      .Field("networkAimTargetLerpSmoothness", &T::networkAimTargetLerpSmoothness);
}

}  // namespace Korvane

KORVANE_DEFINE_TYPE(Korvane::AISoldierMotor)
