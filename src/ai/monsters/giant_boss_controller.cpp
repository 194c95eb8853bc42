/*
 * Runs the boss's frame and keeps its animation, aim and pose in step. With authority, the
 * commander fills the shared command, which then feeds the dying parameters and, in the late
 * update, the aim; without authority, keyframe playback, the replicated life and the replicated
 * animator take those places. The animator also answers back: the state on its layer 0 decides
 * whether the boss may attack, turn or die. In the late update the aim moves first, then the
 * weights are blended, then the pose is solved, since each step reads the result of the one
 * before.
 */
#include "ai/monsters/giant_boss_controller.h"

#include "character/animation/soldier_animation_steps.h"
#include "engine/anim/animator_controller.h"
#include "engine/anim/string_hash.h"
#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "foundation/math_utility.h"
#include "gameserver/replication/body_synchronization.h"
#include "gameserver/replication/keyframe_synchronization_handler.h"

namespace Korvane {
namespace {

// These names must match the ones LoadAnimatorController requires; otherwise the boss would drive
// a parameter nobody checked.
const std::int32_t kIsDead = engine::StringHash("IsDead");
const std::int32_t kIsDying = engine::StringHash("IsDying");
const std::int32_t kDyingType = engine::StringHash("DyingType");

}  // namespace

// ---- pose

void GiantBossPoseHandler::Awake() {
  if (engine::AimIK* ik = aimIK.Get()) ik->SetEnabled(false);
}

// The target and both weights are stored even when the solver is then skipped.
bool GiantBossPoseHandler::UpdateAim(engine::Vector3 aimTarget, float aimWeight, float aimClampWeight) {
  engine::AimIK* ik = aimIK.Get();
  if (!ik) return false;
  ik->IKPosition = aimTarget;
  ik->clampWeight = aimClampWeight;
  ik->positionWeight = aimWeight;
  // The negated comparison also turns away a NaN weight. At 0.01 or less the pose is left
  // unsolved.
  if (!(aimWeight > 0.01f)) return false;
  return ik->Solve();
}

// ---- animator

void GiantBossAnimator::DeclareFields(engine::Fields<GiantBossAnimator>& f) {
  f.Field("animatorController", &GiantBossAnimator::animatorController)
      .Field("aimSpeed", &GiantBossAnimator::aimSpeed)
      .Field("canDieStates", &GiantBossAnimator::canDieStates)
      .Field("canTurn", &GiantBossAnimator::canTurn);
}

void GiantBossAnimator::Initialize() {
  // Before the commander binds its triggers and the blender reads the animator's layers.
  if (auto* a = GetComponent<engine::Animator>(); a && animatorController.assigned()) LoadAnimatorController(*a);
  // The base call looks up the animator and the commander and registers the commander's actions.
  // LoadAnimatorController runs before it and so fetches the commander itself.
  GiantBossMotor::Initialize();
  blender_ = engine::Ref<GiantBossStateGroupBlender>(GetComponent<GiantBossStateGroupBlender>());
  pose_ = engine::Ref<GiantBossPoseHandler>(GetComponent<GiantBossPoseHandler>());
  animatorSync_ = engine::Ref<QeSynchronization::AnimatorSynchronizationBase>(
      GetComponent<QeSynchronization::AnimatorSynchronizationBase>());
  transformSync_ = engine::Ref<TransformSynchronization>(GetComponent<TransformSynchronization>());
  canDieStates.Init();
}

void GiantBossAnimator::Setup() {
  GiantBossMotor::Setup();
  // Gives the state a blended value before the first late update; it reads blender_, which
  // Initialize looks up.
  state = CalcaulateGiantBossState();
}

// Collects each parameter that the boss and its commander drive, so that a lacking controller is
// caught at load and not at the first trigger. With two normal skills, one heavy skill and turning
// enabled, the list holds 3 + 3 + 2 + 1 = 9 entries.
void GiantBossAnimator::LoadAnimatorController(engine::Animator& a) {
  using Type = engine::AnimatorControllerParameterType;
  std::vector<SoldierAnimation::ControllerRequirement> needed = {
      {{}, "IsDead", Type::Bool}, {{}, "IsDying", Type::Bool}, {{}, "DyingType", Type::Int}};
  if (const GiantBossCommander* c = GetComponent<GiantBossCommander>()) {
    for (const auto* skills : {&c->normalAttackSkills, &c->heavyAttackSkills})
      for (const GiantBossSkill& skill : *skills) needed.push_back({{}, skill.trigger, Type::Trigger});
    // A boss that does not turn may use a controller without the turn parameters.
    if (c->enableTurn) {
      needed.push_back({{}, c->turnTrigger, Type::Trigger});
      needed.push_back({{}, c->turnAngleParameterName, Type::Float});
    }
    needed.push_back({{}, c->roarTrigger, Type::Trigger});
  }
  const std::string where = gameObject()->name() + ": " + std::string(GetType().name) + ": animatorController: ";
  auto controller = animatorController.Load(where, [&](const engine::AnimatorController& c, const std::string& file) {
    return SoldierAnimation::CheckController(c, file, needed);
  });
  if (controller) a.SetController(controller);
}

bool GiantBossAnimator::CanAttack() {
  engine::Animator* a = animator();
  // During a transition the current state is still the one being left, so an "Idle" boss already
  // on its way into an attack would otherwise pass as free.
  if (!a || a->IsInTransition(0)) return false;
  return a->GetCurrentStateSnapshot(0).IsTag("Idle");
}

// The same flag gates the root rotation in OnAnimatorMove, so a boss without it neither reports
// that it can turn nor is turned by its animation.
bool GiantBossAnimator::CanTurn() { return canTurn && CanAttack(); }

bool GiantBossAnimator::CanDie(IDamageDealer*) {
  engine::Animator* a = animator();
  if (!a) return false;
  // In a transition the state being entered decides. Leaving a can-die state therefore forbids
  // death from the first frame of the blend, and entering one allows it just as early.
  const engine::StateSnapshot s = a->IsInTransition(0) ? a->GetNextStateSnapshot(0) : a->GetCurrentStateSnapshot(0);
  return canDieStates.Contains(s.fullPathHash);
}

void GiantBossAnimator::OnDie(IDamageDealer*) {
  // Only the authority writes the parameter; on other peers ApplyAnimatorSynchronization drives
  // the animator.
  if (hasAuthority())
    if (engine::Animator* a = animator()) a->SetBool(kIsDead, true);
}

void GiantBossAnimator::OnRespawn() {
  // The base call clears isDead, which lets UpdateDying pass on the commander's dying flag again.
  GiantBossMotor::OnRespawn();
  if (hasAuthority())
    if (engine::Animator* a = animator()) a->SetBool(kIsDead, false);
}

void GiantBossAnimator::OnAnimatorMove() {
  engine::Animator* a = animator();
  if (!a) return;
  // The body's position is never moved by the animation.
  if (hasAuthority()) {
    // The delta stands on the left, so it is applied in world space on top of the present
    // rotation.
    if (canTurn) transform()->SetRotation(a->deltaRotation() * transform()->rotation());
  } else if (TransformSynchronization* sync = transformSynchronization()) {
    sync->ApplyRotationSynchronization();
  }
}

GiantBossState GiantBossAnimator::CalcaulateGiantBossState() {
  GiantBossStateGroupBlender* b = blender_.Get();
  // Without a blender both weights are 0, so UpdateAim never reaches the solver.
  return b ? b->CalculateBlendedGroupSetting() : GiantBossState{};
}

void GiantBossAnimator::UpdatePose(float) {
  if (GiantBossPoseHandler* p = pose_.Get()) p->UpdateAim(aimTarget, state.aimState.aimWeight, state.aimState.aimClampWeight);
}

void GiantBossAnimator::UpdateAnimator(float deltaTime) {
  if (hasAuthority()) UpdateDying();
  else ApplyAnimatorSynchronization(deltaTime);
}

void GiantBossAnimator::ApplyAnimatorSynchronization(float deltaTime) {
  QeSynchronization::AnimatorSynchronizationBase* sync = animatorSync_.Get();
  if (!sync) return;
  sync->UpdateAnimator([this](std::int32_t hash, int layer, float t) { SyncPlayAnimation(hash, layer, t); },
                       [this](std::int32_t hash, int layer, float t, float duration) {
                         SyncCrossfadeAnimation(hash, layer, t, duration);
                       },
                       deltaTime);
}

void GiantBossAnimator::SyncPlayAnimation(std::int32_t fullPathHash, int layer, float normalizedTime) {
  if (engine::Animator* a = animator()) a->Play(fullPathHash, layer, normalizedTime);
}

void GiantBossAnimator::SyncCrossfadeAnimation(std::int32_t fullPathHash, int layer, float normalizedTime,
                                               float transitionDuration) {
  // CrossFade takes the duration before the layer, while this method takes it last, so the
  // arguments change places here.
  if (engine::Animator* a = animator()) a->CrossFade(fullPathHash, transitionDuration, layer, normalizedTime);
}

void GiantBossAnimator::UpdateDying() {
  engine::Animator* a = animator();
  if (!a) return;
  // Death outranks dying: while the boss is dead the flag is forced off each frame, whatever the
  // command still holds.
  if (isDead) {
    a->SetBool(kIsDying, false);
    return;
  }
  a->SetBool(kIsDying, command.isDying);
  // The type is written only while dying, so the last one stays in the animator after the flag
  // drops.
  if (command.isDying) a->SetInteger(kDyingType, command.dyingType);
}

// Both directions are measured from the eyes, so the aim swings around the boss instead of cutting
// straight through it. With the default aimSpeed of 8 and a frame of 0.02 s, the interpolation
// gets 8 × 0.02 = 0.16.
void GiantBossAnimator::UpdateAimTarget(engine::Vector3 targetAimTarget, float deltaTime) {
  const engine::Vector3 eye = GetVisionPosition();
  aimTarget = eye + Utilities::MathUtility::DirectionLerpInCylindricalCooridnate(aimTarget - eye, targetAimTarget - eye,
                                                                                  aimSpeed * deltaTime);
}

// ---- controller

void GiantBossAnimator::HandleUpdate(float deltaTime) {
  // Playback comes first, so that a keyframe applied here already counts in
  // ApplyLifeSynchronization below.
  if (auto* handler = synchronizationHandler(); handler && !hasAuthority()) handler->UpdatePlayback(deltaTime, !RunsClient());
  UpdateCommand(deltaTime);
  PreHandleUpdate(deltaTime);
  // A pending respawn runs after the commander has decided but before the animator update, so its
  // effects reach the animator parameters in the same frame.
  if (hasAuthority()) HandleRespawn();
  else ApplyLifeSynchronization();
  UpdateAnimator(deltaTime);
}

void GiantBossAnimator::UpdateCommand(float deltaTime) {
  if (!hasAuthority()) return;
  GiantBossCommander* c = commander();
  if (!c) return;
  // The commander judges by this snapshot, taken before it acts. The command itself is a member
  // that lasts between frames, since UpdateDying and UpdateAimCommand read it later.
  GiantBossInfo info;
  info.isDead = IsDead();
  info.canAttack = CanAttack();
  info.canTurn90 = CanTurn();
  info.aimTarget = aimTarget;
  info.tracker = this;
  c->UpdateCommand(command, info, deltaTime);
}

void GiantBossAnimator::PostUpdate(float deltaTime, bool dead) {
  if (dead) return;
  // The weights must be refreshed before UpdatePose reads them, or the pose would use the previous
  // frame's blend.
  state = CalcaulateGiantBossState();
  UpdatePose(deltaTime);
}

void GiantBossAnimator::HandleLateUpdate(float deltaTime) {
  // A dead boss keeps its last aim target and is no longer posed by the solver.
  if (IsDead()) return;
  if (hasAuthority()) UpdateAimCommand(deltaTime);
  else SynchronizeAimTarget(deltaTime);
  PostUpdate(deltaTime, false);
}

void GiantBossAnimator::UpdateAimCommand(float deltaTime) {
  GiantBossCommander* c = commander();
  // Without a commander the aim target stays where it is in the world, even if the body turns.
  if (!c) return;
  GiantBossLookCommandRequest request;
  request.tracker = this;
  request.command = &command;
  request.aimTarget = aimTarget;
  request.viewPoint = GetVisionPosition();
  request.forwardDirection = GetForward();
  // The commander only names the point it wants; UpdateAimTarget sets how fast the aim gets there.
  UpdateAimTarget(c->GetCommandResponse(request, deltaTime).targetAimTarget, deltaTime);
}

}  // namespace Korvane

KORVANE_DEFINE_TYPE(Korvane::GiantBossStateGroupBlender)
KORVANE_DEFINE_TYPE(Korvane::GiantBossPoseHandler)
KORVANE_DEFINE_TYPE(Korvane::GiantBossAnimator)
KORVANE_DEFINE_TYPE(Korvane::GiantBossController)
