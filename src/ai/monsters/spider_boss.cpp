/*
 * Drives the spider boss's laser from animation time through to damage and replication. With
 * authority, the laser attack state prepares, sweeps, starts and stops the beam on the skill
 * helper, whose late update then turns the beam and ticks its damage. The helper's flags and
 * target point are copied into pooled keyframes. Without authority, playback parks them in the
 * sync fields and the animator's update moves them into the live fields. Pose, beam and damage
 * code read those same live fields on either side, so preparation has to set the target point
 * before the first sweep moves it.
 */
#include "ai/monsters/spider_boss.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <span>

#include "ai/ai_unit.h"
#include "engine/core/game_object.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/math/mathf.h"
#include "engine/math/quaternion.h"
#include "engine/physics/physics.h"
#include "foundation/math_utility.h"
#include "foundation/object_pool.h"

namespace Korvane {

// ---- keyframe

void SpiderBossSkillHelperKeyframe::OnRelease() {
  // Keyframes are pooled, so a reused one must not carry the flags or point of its last use.
  aimingForLaserBeam = false;
  emittingLaserBeam = false;
  laserBeamTargetPoint = {};
  Keyframe::OnRelease();
}

void SpiderBossSkillHelperKeyframe::Serialize(engine::NetworkWriter& w) {
  w.Write(EncodeStates(aimingForLaserBeam, emittingLaserBeam));
  // The point follows the flag byte only while aiming; Deserialize relies on the same condition to
  // know whether to read it. Emitting without aiming is the single byte 2, both together are 3
  // plus the point.
  if (aimingForLaserBeam) w.Write(laserBeamTargetPoint);
}

void SpiderBossSkillHelperKeyframe::Deserialize(engine::NetworkReader& reader) {
  const std::uint8_t states = reader.ReadByte();
  if (reader.Failed()) return;
  if ((states & ~3u) != 0) {
    reader.Fail("spider boss keyframe: flags " + std::to_string(states) + " are out of range");
    return;
  }
  // Everything is read into locals and committed at the end, so a reader that fails midway leaves
  // this keyframe as it was.
  bool aiming = false, using_ = false;
  DecodeStates(states, aiming, using_);
  engine::Vector3 point = laserBeamTargetPoint;
  if (aiming) {
    point = reader.ReadVector3();
    if (reader.Failed()) return;
    if (!std::isfinite(point.x) || !std::isfinite(point.y) || !std::isfinite(point.z)) {
      reader.Fail("spider boss keyframe: the target point is not finite");
      return;
    }
  }
  aimingForLaserBeam = aiming;
  emittingLaserBeam = using_;
  laserBeamTargetPoint = point;
}

// ---- skill helper

void SpiderBossSkillHelper::DeclareFields(engine::Fields<SpiderBossSkillHelper>& f) {
  using T = SpiderBossSkillHelper;
  f.Field("laserBeamTargetClampWeight", &T::laserBeamTargetClampWeight)
      .Field("defaultLaserBeamTarget", &T::defaultLaserBeamTarget)
      .Field("laserBeamOrignOffset", &T::laserBeamOrignOffset)
      .Field("laserBeamMoveSpeed", &T::laserBeamMoveSpeed)
      .Field("laserBeamRadius", &T::laserBeamRadius)
      .Field("laserBeamDamagePerHit", &T::laserBeamDamagePerHit)
      .Field("laserBeamDamageInterval", &T::laserBeamDamageInterval)
      .Field("laserBeamAimPointOffset", &T::laserBeamAimPointOffset)
      .Field("laserBeamEnvLayer", &T::laserBeamEnvLayer)
      .Field("laserBeamTargetLayer", &T::laserBeamTargetLayer)
      .Field("laserBeamController", &T::laserBeamController);
}

void SpiderBossSkillHelper::Awake() {
  boss_ = engine::Ref<GiantBossMotor>(GetComponent<GiantBossMotor>());
  dealing_ = engine::Ref<AIDamageDealingHandler>(GetComponent<AIDamageDealingHandler>());
  hittedTargets_.reserve(8);
}

bool SpiderBossSkillHelper::HasAuthority() const {
  AIDamageDealingHandler* d = dealing_.Get();
  // A missing damage handler counts as no authority, which is why DealLaserBeamDamage can use the
  // handler without testing it.
  return d && d->hasAuthority();
}

engine::Vector3 SpiderBossSkillHelper::Origin() const {
  return transform()->position() + transform()->rotation() * laserBeamOrignOffset;
}

engine::Vector3 SpiderBossSkillHelper::GoalPoint(const IUnitTarget& target) const {
  // The offset shifts the beam's goal off the aimable point: with a target at height 0, an aimable
  // offset of 1.5 and the default -1, the beam goes for height 0.5.
  return target.GetPosition() + engine::Vector3::up * target.GetAimablePointOffset(true) +
         engine::Vector3::up * laserBeamAimPointOffset;
}

void SpiderBossSkillHelper::PrepareLaserBeam() {
  if (!HasAuthority()) return;
  // A beam left on by an earlier attack is stopped first. StopLaserBeam also clears the aiming
  // flag, so the flag has to be set after it.
  if (emittingLaserBeam) StopLaserBeam();
  aimingForLaserBeam = true;
  GiantBossMotor* boss = boss_.Get();
  const IUnitTarget* target = boss ? boss->GetTarget() : nullptr;
  if (!target) {
    // With neither a target nor a default transform the previous point stays and is only clamped
    // again.
    if (engine::Transform* t = defaultLaserBeamTarget.Get()) laserBeamTargetPoint = t->position();
  } else {
    laserBeamTargetPoint = GoalPoint(*target);
  }
  ConstrainLaserBeamTarget();
}

void SpiderBossSkillHelper::UpdateLaserBeam(float deltaTime) {
  if (!HasAuthority()) return;
  GiantBossMotor* boss = boss_.Get();
  const IUnitTarget* target = boss ? boss->GetTarget() : nullptr;
  // Without a target the beam holds its last point instead of returning to the default one.
  if (!target) return;
  const engine::Vector3 origin = Origin();
  // Works on directions from the beam's origin, so the point swings around the boss rather than
  // cutting straight across. The clamped result is where the next frame's sweep starts.
  laserBeamTargetPoint = origin + Utilities::MathUtility::DirectionLerpInSpericalCooridnate(
                                      laserBeamTargetPoint - origin, GoalPoint(*target) - origin,
                                      laserBeamMoveSpeed * deltaTime);
  ConstrainLaserBeamTarget();
}

void SpiderBossSkillHelper::StartLaserBeam() {
  if (!HasAuthority()) return;
  emittingLaserBeam = true;
  if (LaserBeamController* c = laserBeamController.Get()) c->SetEmit(true);
}

void SpiderBossSkillHelper::StopLaserBeam() {
  if (!HasAuthority()) return;
  aimingForLaserBeam = false;
  emittingLaserBeam = false;
  if (LaserBeamController* c = laserBeamController.Get()) c->SetEmit(false);
}

void SpiderBossSkillHelper::ConstrainLaserBeamTarget() {
  laserBeamTargetPoint = GetClampedAimTarget(laserBeamTargetPoint, laserBeamTargetClampWeight);
}

// Pulls a point toward the boss's forward direction; a weight of 0 leaves it free and one above
// 0.99 pins it straight ahead at its own distance. In between, points within 180 × (1 - w) degrees
// of forward get factor 1. With w = 0.5 that is 90 degrees; at 135, d = 0.25, hold = 0.667 and
// reach = 0.5, so the blend goes a third of the way from forward to the point. Directly behind,
// reach is 0 and the result lies ten units ahead.
engine::Vector3 SpiderBossSkillHelper::GetClampedAimTarget(engine::Vector3 p, float w) const {
  if (w <= 0) return p;
  const engine::Vector3 origin = Origin();
  const engine::Vector3 f = transform()->forward();
  if (w > 0.99f) return origin + f * (p - origin).magnitude();
  const float a = engine::Vector3::Angle(f, p - origin);
  const float d = 1 - a / 180;
  // Dead ahead d is 1 and the divisor 0, but w is at most 0.99 here, so the quotient is minus
  // infinity and clamps to 1. A weight of 1 would give 0 / 0, which the early return above
  // prevents.
  const float hold = engine::Mathf::Clamp01(1 - (w - d) / (1 - d));
  const float reach = engine::Mathf::Clamp01(d / w);
  const engine::Vector3 self = transform()->position();
  return self + Utilities::MathUtility::DirectionLerpInCylindricalCooridnate(f * 10.0f, p - self, reach * hold);
}

void SpiderBossSkillHelper::Step() {
  // Turning comes before the damage tick because the beam's end is computed from the controller's
  // forward direction. A zero vector has no direction to look along, so the rotation is then kept.
  if (LaserBeamController* c = laserBeamController.Get()) {
    engine::Transform* t = c->transform();
    const engine::Vector3 to = laserBeamTargetPoint - t->position();
    if (to.sqrMagnitude() > 0) t->SetRotation(engine::Quaternion::LookRotation(to, engine::Vector3::up));
  }
  // Runs on replicas too, where the timer advances but DealLaserBeamDamage returns at once.
  if (emittingLaserBeam) UpdateLaserBeamAttak();
}

void SpiderBossSkillHelper::UpdateLaserBeamAttak() {
  const float now = engine::Time::time();
  // The next tick counts from the frame that dealt the last one: with 0.25 and a tick at 10.00,
  // frames at 10.24 and 10.27 hit at 10.27, and the next comes after 10.52. The timer is not reset
  // when a beam starts, so restarting it cannot bring a tick forward.
  if (now > lastLaserBeamTime + laserBeamDamageInterval) {
    DealLaserBeamDamage(laserBeamDamagePerHit);
    lastLaserBeamTime = now;
  }
}

engine::Vector3 SpiderBossSkillHelper::LaserBeamEnd() const {
  LaserBeamController* c = laserBeamController.Get();
  const engine::Vector3 start = c ? c->transform()->position() : transform()->position();
  const engine::Vector3 f = c ? c->transform()->forward() : transform()->forward();
  engine::RaycastHit hit;
  if (engine::Physics::Linecast(start, laserBeamTargetPoint, hit, laserBeamEnvLayer, engine::TriggerMode::Ignore))
    return hit.point - f * laserBeamRadius;
  return laserBeamTargetPoint;
}

std::vector<IDamageReceiver*> SpiderBossSkillHelper::CollectLaserBeamReceivers() {
  std::vector<IDamageReceiver*> receivers;
  hittedTargets_.clear();
  LaserBeamController* c = laserBeamController.Get();
  const engine::Vector3 start = c ? c->transform()->position() : transform()->position();
  const engine::Vector3 end = LaserBeamEnd();
  // The buffer holds kMaxColliders entries, and several colliders of one receiver each take a
  // slot.
  const int n = engine::Physics::OverlapCapsuleNonAlloc(start, end, laserBeamRadius, std::span(hittedColliders_),
                                                        laserBeamTargetLayer);
  GiantBossMotor* boss = boss_.Get();
  const std::int8_t team = boss ? boss->GetTeamID() : kAITeamID;
  for (int i = 0; i < n; ++i) {
    engine::Collider* collider = hittedColliders_[static_cast<std::size_t>(i)];
    auto* damageable = collider ? collider->gameObject()->GetComponent<IDamageable>() : nullptr;
    IDamageReceiver* receiver = damageable ? damageable->GetDamageReceiver() : nullptr;
    if (!receiver) continue;
    auto* target = dynamic_cast<IUnitTarget*>(receiver);
    // Receivers that are not unit targets, the dead and the boss itself take no beam damage.
    if (!target || receiver->IsDead() || receiver == static_cast<IDamageReceiver*>(boss)) continue;
    if (receiver->GetTeamID() == team || target->IsInvulnerable()) continue;
    if (std::find(hittedTargets_.begin(), hittedTargets_.end(), receiver) != hittedTargets_.end()) continue;
    // Recorded before the occlusion test, so a receiver hidden by a wall is not tested again
    // through its other colliders. hittedTargets can therefore hold more than the returned list.
    hittedTargets_.push_back(receiver);
    // The occlusion test runs from the point of the beam nearest the receiver's aim point.
    const engine::Vector3 aim = target->GetPosition() + engine::Vector3::up * target->GetAimablePointOffset(true);
    const engine::Vector3 beam = end - start;
    const float len2 = beam.sqrMagnitude();
    // Projects the aim point onto the beam, clamped to its ends. On a beam 10 long, an aim point 4
    // along and 0.5 aside gives 40 / 100 = 0.4. Testing from there rejects receivers the capsule
    // touches through a wall running beside the beam. A beam of zero length uses its start.
    const float u = len2 > 0 ? engine::Mathf::Clamp01(engine::Vector3::Dot(aim - start, beam) / len2) : 0;
    const engine::Vector3 from = start + beam * u;
    if (!engine::Physics::Linecast(from, aim, laserBeamEnvLayer, engine::TriggerMode::Ignore)) receivers.push_back(receiver);
  }
  return receivers;
}

void SpiderBossSkillHelper::DealLaserBeamDamage(float damage) {
  if (!HasAuthority()) return;
  AIDamageDealingHandler* dealing = dealing_.Get();
  for (IDamageReceiver* receiver : CollectLaserBeamReceivers()) dealing->DealDamage(receiver, damage);
}

QeSynchronization::Keyframe* SpiderBossSkillHelper::CreateEmptyKeyframe() {
  // Release gives up the smart pointer's hold, so the caller becomes responsible for the keyframe.
  return QeUtility::AutoObjectPool::Obtain<SpiderBossSkillHelperKeyframe>().release();
}

void SpiderBossSkillHelper::PopulateSyncKeyframe(QeSynchronization::Keyframe* keyframe) {
  auto* k = dynamic_cast<SpiderBossSkillHelperKeyframe*>(keyframe);
  if (!k) return;
  k->aimingForLaserBeam = aimingForLaserBeam;
  k->emittingLaserBeam = emittingLaserBeam;
  k->laserBeamTargetPoint = laserBeamTargetPoint;
}

void SpiderBossSkillHelper::ApplyKeyframePlayback(QeSynchronization::Keyframe* keyframe,
                                                  QeSynchronization::Keyframe* nextKeyframe, float, float) {
  // Takes the newer keyframe when there is one, without blending the two; smoothing is left to
  // ApplySynchronization. An ID already applied is skipped, so repeated playback of one keyframe
  // changes nothing.
  auto* k = dynamic_cast<SpiderBossSkillHelperKeyframe*>(nextKeyframe ? nextKeyframe : keyframe);
  if (!k || k->localKeyframeID <= currentLocalKeyframeID) return;
  currentLocalKeyframeID = k->localKeyframeID;
  syncAimingForLaserBeam = k->aimingForLaserBeam;
  syncUsingLaserBeam = k->emittingLaserBeam;
  syncLaserBeamTargetPoint = k->laserBeamTargetPoint;
  syncInitialized = true;
}

void SpiderBossSkillHelper::ApplySynchronization(float deltaTime) {
  // Read before the flag is overwritten, to tell the start of aiming from its continuation.
  const bool was = aimingForLaserBeam;
  aimingForLaserBeam = syncAimingForLaserBeam;
  emittingLaserBeam = syncUsingLaserBeam;
  if (aimingForLaserBeam) {
    if (was) {
      AIDamageDealingHandler* d = dealing_.Get();
      const float interval = d ? d->GetNetworkSendInterval() : 0;
      // Closes part of the remaining gap each frame: an interval of 0.1 and a frame of 0.02 move a
      // fifth of the way. Without a usable interval the point jumps.
      const float t = interval > 0 ? std::min(1.0f, deltaTime / interval) : 1.0f;
      laserBeamTargetPoint = engine::Vector3::Lerp(laserBeamTargetPoint, syncLaserBeamTargetPoint, t);
    } else {
      // On the first aiming frame the point snaps, since the old one belongs to an earlier attack
      // and would make the beam sweep in from there.
      laserBeamTargetPoint = syncLaserBeamTargetPoint;
    }
  }
  if (LaserBeamController* c = laserBeamController.Get()) c->SetEmit(emittingLaserBeam);
}

// ---- animator

void SpiderBossAnimator::Initialize() {
  GiantBossAnimator::Initialize();
  helper_ = engine::Ref<SpiderBossSkillHelper>(GetComponent<SpiderBossSkillHelper>());
  laserBeamState.Init();
}

void SpiderBossAnimator::UpdatePose(float) {
  engine::Vector3 aim = aimTarget;
  engine::Animator* a = animator();
  if (SpiderBossSkillHelper* h = helper_.Get(); h && a) {
    const float weight = laserBeamState.GetWeight(*a, 0);
    // The state's weight blends the aim, so the body eases into and out of following the beam: at
    // 0.25 it aims a quarter of the way from aimTarget to the beam's point.
    if (weight > 0) aim = engine::Vector3::Lerp(aim, h->laserBeamTargetPoint, weight);
  }
  if (GiantBossPoseHandler* p = poseHandler()) p->UpdateAim(aim, state.aimState.aimWeight, state.aimState.aimClampWeight);
}

void SpiderBossAnimator::UpdateAnimator(float deltaTime) {
  // The branches exclude each other: applying synchronization with authority would overwrite the
  // live laser fields with received ones.
  if (hasAuthority()) UpdateDying();
  else ApplyAnimatorSynchronization(deltaTime);
}

void SpiderBossAnimator::ApplyAnimatorSynchronization(float deltaTime) {
  GiantBossAnimator::ApplyAnimatorSynchronization(deltaTime);
  if (SpiderBossSkillHelper* h = helper_.Get()) h->ApplySynchronization(deltaTime);
}

// ---- laser attack state

SpiderBossSkillHelper* SpiderBossLaserBeamAttackSMB::Find(engine::Animator& animator) {
  // A failed search is remembered as well, so a helper added after the first call is not found.
  if (!searched_) {
    handler_ = engine::Ref<SpiderBossSkillHelper>(animator.GetComponent<SpiderBossSkillHelper>());
    searched_ = true;
  }
  return handler_.Get();
}

void SpiderBossLaserBeamAttackSMB::OnStateEnter(engine::Animator& animator, const engine::StateSnapshot& stateInfo,
                                                int layer) {
  lastNormalizedTime = BossStateEntryTime(animator, stateInfo, layer, lastNormalizedTime);
  // Preparation precedes Step, which may already sweep or start the beam in this same call; the
  // other way round it would stop a beam just started.
  if (SpiderBossSkillHelper* h = Find(animator)) h->PrepareLaserBeam();
  Step(animator, stateInfo, layer);
}

void SpiderBossLaserBeamAttackSMB::OnStateUpdate(engine::Animator& animator, const engine::StateSnapshot& stateInfo,
                                                 int layer) {
  Step(animator, stateInfo, layer);
}

void SpiderBossLaserBeamAttackSMB::OnStateExit(engine::Animator& animator, const engine::StateSnapshot& stateInfo,
                                               int layer) {
  // A last pass, so that a threshold crossed since the previous update can still take effect.
  Step(animator, stateInfo, layer);
}

void SpiderBossLaserBeamAttackSMB::Step(engine::Animator& animator, const engine::StateSnapshot& stateInfo, int layer) {
  SpiderBossSkillHelper* h = Find(animator);
  if (!h) return;
  const float t = BossStateInfo(animator, stateInfo, layer).normalizedTime;
  if (t <= endLaserBeamNormalizedTime) h->UpdateLaserBeam(engine::Time::deltaTime());
  // Fires in the one step that crosses the threshold: with a start of 0.3, going from 0.28 to 0.31
  // starts the beam, and the next step begins at 0.31 and does not. The shake is outside the
  // helper's authority check, so it plays on replicas too.
  if (lastNormalizedTime < startLaserBeamNormalizedTime && startLaserBeamNormalizedTime <= t) {
    h->StartLaserBeam();
    shake.Shake();
  }
  // Tested after the start, so a long frame that crosses both thresholds leaves the beam off.
  if (lastNormalizedTime < endLaserBeamNormalizedTime && endLaserBeamNormalizedTime <= t) h->StopLaserBeam();
  lastNormalizedTime = t;
}

}  // namespace Korvane

KORVANE_DEFINE_TYPE(Korvane::SpiderBossSkillHelper)
KORVANE_DEFINE_TYPE(Korvane::SpiderBossAnimator)
KORVANE_DEFINE_TYPE(Korvane::SpiderBossController)
KORVANE_DEFINE_TYPE(Korvane::SpiderBossLaserBeamAttackSMB)
