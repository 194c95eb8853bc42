/*
 * Turns the progress of melee animator states into hits. InitializeSMBs first numbers the hit
 * windows and ties each behaviour to the handler. Then Enter clears the windows' lists of attacked
 * units, Update compares the normalized time with the windows to drive targeting, combos and hit
 * tests, and Exit ends combo and targeting. The handler's hit test filters the detector's
 * colliders and passes what remains to the damage dealer. Its tables point into the behaviours'
 * window lists, so those must not be resized after numbering.
 */
#include "combat/melee_attack.h"

#include <cmath>

#include "character/player/player_camera_controller.h"
#include "character/player/player_motor.h"
#include "engine/core/game_object.h"
#include "engine/math/mathf.h"
#include "engine/math/quaternion.h"
#include "engine/net/network_identity.h"

namespace Korvane {
namespace {

using engine::Vector3;

bool HasAuthorityOver(ITeamIdentity* unit) {
  engine::NetworkIdentity* identity = unit ? unit->networkIdentity() : nullptr;
  // Without an identity the unit is this process's own.
  return !identity || identity->hasAuthority();
}

// The cone's vertical reference: the world's up made perpendicular to the cone's axis, so
// the up and down limits measure height above and below the axis whatever the heading.
Vector3 VerticalReference(Vector3 forward) {
  // Removes the part of up that lies along the axis: for forward (0, 0.6, 0.8) this leaves (0,
  // 0.64, -0.48), which normalizes to (0, 0.8, -0.6).
  Vector3 up = Vector3::up - forward * Vector3::Dot(forward, Vector3::up);
  // An axis pointing straight up or down leaves nothing to normalize, so another perpendicular is
  // built from the world's right.
  if (up.sqrMagnitude() < 1e-8f) return Vector3::Cross(forward, Vector3::right).normalized();
  return up.normalized();
}

}  // namespace

// ---- MeleeAttackHandler

void MeleeAttackHandler::Initialize() {
  if (initialized_) return;
  initialized_ = true;
  damageDealer_ = GetComponent<IDamageDealer>();
  // The animator may sit on a child that is not active yet while this object wakes.
  animator_ = GetComponentInChildren<engine::Animator>(true);
}

std::uint8_t MeleeAttackHandler::GetMeleeAttackInfoID(const MeleeAttackInfo* info) const {
  auto it = inversedMeleeAttackInfoDictionary_.find(info);
  return it == inversedMeleeAttackInfoDictionary_.end() ? 0 : it->second;
}

const MeleeAttackInfo* MeleeAttackHandler::GetMeleeAttackInfoByID(std::uint8_t identifier) const {
  auto it = meleeAttackInfoDictionary_.find(identifier);
  return it == meleeAttackInfoDictionary_.end() ? nullptr : it->second;
}

void MeleeAttackHandler::InitializeSMBs() {
  Initialize();
  numbered_.clear();
  std::vector<MeleeAttackSMB*> behaviours;
  if (engine::Animator* a = animator()) {
    for (const auto& b : a->GetBehaviours<MeleeAttackSMB>()) {
      behaviours.push_back(b.get());
      numbered_.push_back(b);
    }
  }
  InitializeSMBs(behaviours);
}

void MeleeAttackHandler::InitializeSMBs(const std::vector<MeleeAttackSMB*>& behaviours) {
  Initialize();
  meleeAttackInfoDictionary_.clear();
  inversedMeleeAttackInfoDictionary_.clear();
  std::uint8_t next = 0;
  for (MeleeAttackSMB* smb : behaviours) {
    // A null entry uses up no identifier.
    if (!smb) continue;
    smb->Initialize();
    smb->SetupMeleeAttackHandler(this);
    for (MeleeAttackInfo& info : smb->meleeAttackInfos) {
      // A byte numbers the windows: past 256 the later ones have no identifier.
      if (meleeAttackInfoDictionary_.size() == 256) return;
      meleeAttackInfoDictionary_[next] = &info;
      inversedMeleeAttackInfoDictionary_[&info] = next;
      // After 255 this wraps to 0; the size check returns before window 0 could be overwritten.
      ++next;
    }
  }
}

void MeleeAttackHandler::MeleeAttack(MeleeAttackInfo& info) {
  IDamageDealer* attacker = damageDealer();
  // Normally only the process that owns the attacker tests hits. With damageReceiverAuthoritative
  // other processes test too, and each keeps only the receivers it owns, by the check in the loop.
  if (!attacker || !(HasAuthorityOver(attacker) || damageReceiverAuthoritative)) return;
  Detector* sensor = detector.Get();
  if (!sensor) return;
  const MeleeAttackDetection& cone = info.meleeAttackDetection;
  const Vector3 origin = transform()->position() + cone.originOffset;
  const Vector3 f = (transform()->rotation() * cone.forwardDirection).normalized();
  const Vector3 r = engine::Quaternion::AngleAxis(90, Vector3::up) * f;
  const Vector3 u = VerticalReference(f);
  const float reach = cone.radius * attackRadiusMultiplier;
  engine::Collider* own = nullptr;
  if (auto* ownObject = dynamic_cast<engine::Component*>(attacker)) own = ownObject->GetComponent<engine::Collider>();
  for (engine::Collider* collider : sensor->colliders()) {
    if (collider == own) continue;
    // Reach is measured from the detector to the collider's transform, while the angles below use
    // the cone's origin and the nearest point of the bounds.
    if (engine::Vector3::Distance(sensor->position(), collider->transform()->position()) > reach) continue;
    auto* receiver = collider->gameObject()->GetComponent<IDamageReceiver>();
    if (!receiver || receiver->IsDead()) continue;
    if (damageReceiverAuthoritative && !HasAuthorityOver(receiver)) continue;
    float multiplier = info.damageMultiplier;
    const std::int8_t team = receiver->GetTeamID();
    // Team 0 does not count as a shared team, so two units of team 0 hit each other with the plain
    // multiplier.
    if (team != 0 && team == attacker->GetTeamID()) {
      if (!info.allowTeamDamaging) continue;
      multiplier = info.teamDamageMultiplier;
    }
    if (info.IsAttacked(receiver)) continue;
    // If the origin lies inside the bounds, v is zero and both angles come out as 0.
    const Vector3 v = collider->bounds().ClosestPoint(origin) - origin;
    // Positive is to the right: a point 1 ahead and 1 to the right is at 45 degrees, which passes
    // a rightAngle of 60 and fails one of 30.
    const float horizontal = engine::Mathf::Atan2(Vector3::Dot(v, r), Vector3::Dot(v, f)) * engine::Mathf::Rad2Deg;
    if (horizontal > cone.rightAngle || horizontal < -cone.leftAngle) continue;
    const float vertical = engine::Mathf::Atan2(Vector3::Dot(v, u), Vector3::Dot(v, f)) * engine::Mathf::Rad2Deg;
    if (vertical > cone.upAngle || vertical < -cone.downAngle) continue;
    HitTheTarget(receiver, info);
    // The window stays open over several updates; this entry keeps the unit from being hit again
    // until Enter clears the list.
    info.AddAttackedUnit(receiver);
    // The multiplier goes only to this hook; the dealer receives the window's identifier instead.
    OnAttack(multiplier, info.damageLevel);
  }
}

bool MeleeAttackHandler::HitTheTarget(IDamageReceiver* target, const MeleeAttackInfo& info) {
  IDamageDealer* attacker = damageDealer();
  if (!target || target->IsDead() || !attacker) return false;
  attacker->MeleeAttack(target, GetMeleeAttackInfoID(&info));
  return true;
}

void CharacterMeleeAttackHandler::OnAttack(float damageMultiplier, DamageLevel damageLevel) {
  MeleeAttackHandler::OnAttack(damageMultiplier, damageLevel);
  PlayerMotor* local = PlayerMotor::mine();
  // Handlers of other characters can run here too, and their hits must not shake this player's
  // camera.
  if (!local || local->gameObject() != gameObject()) return;
  PlayerCameraController* camera = PlayerCameraController::instance();
  if (!camera) return;
  switch (damageLevel) {
    case DamageLevel::Low: camera->ShakeCamera(1, lowShake); break;
    case DamageLevel::Medium: camera->ShakeCamera(1, mediumShake); break;
    case DamageLevel::High: camera->ShakeCamera(1, highShake); break;
  }
}

// ---- MeleeAttackSMB

void MeleeAttackSMB::Initialize() {
  for (MeleeAttackInfo& info : meleeAttackInfos) info.Initialize();
}

void MeleeAttackSMB::Enter() {
  IMeleeAttackBehaviour* behaviour = meleeAttackBehaviour();
  if (behaviour && selectMeleeAttackTargetOnStart)
    behaviour->SelectMeleeAttackTarget(detectionRadius, meleeAttackAutoDirectAngleLimit);
  for (MeleeAttackInfo& info : meleeAttackInfos) info.ResetAttackedUnitList();
  // A value below 0 lets a window that starts at 0 count as crossed on the first update.
  lastNormalizedTime_ = -1;
}

void MeleeAttackSMB::Update(float t, bool hasAuthority) {
  const float last = lastNormalizedTime_;
  // True for the one update that passes x: with last 0.2 and t 0.3, x 0.25 is crossed, and the
  // next update no longer sees it.
  const auto crossed = [&](float x) { return t >= x && x > last; };
  if (IMeleeAttackBehaviour* behaviour = meleeAttackBehaviour(); behaviour && hasAuthority) {
    if (crossed(autoDirect.start)) behaviour->StartAutoMeleeTargeting();
    if (crossed(autoDirect.end)) behaviour->StopAutoMeleeTargeting();
    // A combo window of 0.4 to 0.5 stepped over by updates at 0.3 and 0.6 is still available for
    // that one update, because its start was crossed.
    behaviour->SetMeleeComboAvailable(canCombo && t >= comboAvabilableTime.start &&
                                      (t < comboAvabilableTime.end || crossed(comboAvabilableTime.start)));
  }
  // The behaviour may have destroyed the character.
  if (MeleeAttackHandler* handler = meleeAttackHandler()) {
    for (MeleeAttackInfo& info : meleeAttackInfos) {
      const bool open = info.timing.start <= t && t < info.timing.end;
      // Crossing the end gives one last test, so a window of 0.40 to 0.45 is not lost between
      // updates at 0.38 and 0.47. Authority is not checked here, since the handler decides that
      // itself.
      if (open || crossed(info.timing.end)) handler->MeleeAttack(info);
    }
  }
  lastNormalizedTime_ = t;
}

void MeleeAttackSMB::Exit(bool hasAuthority) {
  IMeleeAttackBehaviour* behaviour = meleeAttackBehaviour();
  if (!hasAuthority || !behaviour) return;
  // The state can be left in the middle of a window, where Update would no longer close the combo
  // or the targeting.
  behaviour->SetMeleeComboAvailable(false);
  behaviour->StopAutoMeleeTargeting();
}

void MeleeAttackSMB::OnStateEnter(engine::Animator&, const engine::StateSnapshot&, int) { Enter(); }

void MeleeAttackSMB::OnStateUpdate(engine::Animator& animator, const engine::StateSnapshot& state, int) {
  Update(state.normalizedTime, animator.GetBool("HasAuthority"));
}

void MeleeAttackSMB::OnStateExit(engine::Animator& animator, const engine::StateSnapshot&, int) {
  Exit(animator.GetBool("HasAuthority"));
}

}  // namespace Korvane

KORVANE_DEFINE_TYPE(Korvane::MeleeAttackHandler)
KORVANE_DEFINE_TYPE(Korvane::CharacterMeleeAttackHandler)
KORVANE_DEFINE_TYPE(Korvane::MeleeAttackSMB)
