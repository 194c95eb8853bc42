/*
 * Drives a zombie's animation and turns it into movement, on the machine with authority as well as
 * on the copies. UpdateAnimator runs the per-update steps: with authority they set agent speed,
 * sprint, walk, turn and damage layers from the nav agent, while a copy replays replicated
 * animation. The animator then reports its root motion to OnAnimatorMove, which feeds it back to
 * the agent as a velocity. HandleInterpolation fills the frames between scheduled updates, reusing
 * the speed or velocity the last update left behind. State tags and weighted state sets decide
 * what is allowed at a given moment: walking, turning, skills, collisions, or dying from a hit.
 */
#include "ai/monsters/zombie_animator.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "ai/monsters/special_attack.h"
#include "ai/monsters/zombie_commander.h"
#include "character/animation/animator_events.h"
#include "character/animation/animator_state_check.h"
#include "character/animation/soldier_animation_steps.h"
#include "character/equipment/weapon_proxies.h"
#include "combat/melee_attack.h"
#include "content/bundles/asset_bundle_manager.h"
#include "engine/core/debug.h"
#include "engine/core/game_object.h"
#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/math/mathf.h"
#include "foundation/math_utility.h"
#include "gameserver/replication/body_synchronization.h"

namespace Korvane {

using engine::Mathf;
using engine::Quaternion;
using engine::Vector3;
using Utilities::MathUtility;

namespace {

// Dropping the height keeps slopes and height differences out of the yaw maths. The result is not
// normalized, so callers that need a direction do that themselves.
Vector3 Horizontal(Vector3 v) { return {v.x, 0, v.z}; }

// Degrees the body must turn about the up axis to face the direction, signed by side and within
// -180 to 180. Turning speed and body rotation both use this sign.
float SignedYaw(const engine::Transform& body, Vector3 direction) {
  return Vector3::SignedAngle(Horizontal(body.forward()), Horizontal(direction), Vector3::up);
}

// Hashed once at start-up, so the per-update code below does not hash these names again. They must
// match the parameter names in the controller, which kRequirements lists in part for checking at
// load time.
const std::int32_t kMoveHorizontal = engine::StringHash("MoveHorizontal");
const std::int32_t kMoveVertical = engine::StringHash("MoveVertical");
const std::int32_t kTurningSpeed = engine::StringHash("TurningSpeed");
const std::int32_t kSprint = engine::StringHash("Sprint");
const std::int32_t kHasAuthority = engine::StringHash("HasAuthority");
const std::int32_t kDamageReaction = engine::StringHash("DamageReaction");
const std::int32_t kDamageReactionType = engine::StringHash("DamageReactionType");

// What the zombie writes to its animator.
constexpr SoldierAnimation::ControllerRequirement kRequirements[] = {
    {{}, "MoveHorizontal", engine::AnimatorControllerParameterType::Float},
    {{}, "MoveVertical", engine::AnimatorControllerParameterType::Float},
    {{}, "MoveMagnitude", engine::AnimatorControllerParameterType::Float},
    {{}, "TurningSpeed", engine::AnimatorControllerParameterType::Float},
    {{}, "LocomotionType", engine::AnimatorControllerParameterType::Float},
    {{}, "LocomotionOffset", engine::AnimatorControllerParameterType::Float},
    {{}, "LocomotionSpeedMultiplier", engine::AnimatorControllerParameterType::Float},
    {{}, "SprintSpeedMultiplier", engine::AnimatorControllerParameterType::Float},
    {{}, "Sprint", engine::AnimatorControllerParameterType::Bool},
    {{}, "HasAuthority", engine::AnimatorControllerParameterType::Bool},
};

}  // namespace

// ---- the state check

const std::int32_t ZombieAnimatorStateCheck::locomotionTag = engine::StringHash("Locomotion");
// Compared with a state's tag hash, so a state counts as sprinting only if the controller tags it
// with exactly this word.
const std::int32_t ZombieAnimatorStateCheck::sprintTag = engine::StringHash("Sprint");
const std::int32_t ZombieAnimatorStateCheck::attackTag = engine::StringHash("Attack");
const std::int32_t ZombieAnimatorStateCheck::spawningTag = engine::StringHash("Spawning");

// The animator may be null, since Initialize passes on whatever it found; the checks below then
// answer false. The state sets must be initialised here before InSet can look anything up in them.
void ZombieAnimatorStateCheck::Setup(engine::Animator* animator) {
  animator_ = engine::Ref<engine::Animator>(animator);
  animationImportantStates.Init();
  notObservedStates.Init();
}

// The weight is cleared first, so a caller that ignores the return value still reads 0 when there
// is no animator or the layer is out of range.
bool ZombieAnimatorStateCheck::CheckTag(int layer, std::int32_t tagHash, float& weight) const {
  weight = 0;
  const engine::Animator* a = animator_.Get();
  if (!a || layer < 0 || layer >= a->layerCount()) return false;
  return AnimatorStateCheck::CheckTag(*a, layer, tagHash, weight);
}

bool ZombieAnimatorStateCheck::InLocomotion() const {
  float w;
  return InLocomotion(w);
}
bool ZombieAnimatorStateCheck::Sprinting() const {
  float w;
  return Sprinting(w);
}
bool ZombieAnimatorStateCheck::Attacking() const {
  float w;
  return Attacking(w);
}

// No skill starts while the base layer is blending, even from one walking state to another; the
// zombie must have settled in locomotion or sprint.
bool ZombieAnimatorStateCheck::CanUseSkill() const {
  const engine::Animator* a = animator_.Get();
  if (!a || a->layerCount() == 0 || a->IsInTransition(0)) return false;
  return InLocomotion() || Sprinting();
}

// During a transition the state being entered decides, not the one being left. A set therefore
// applies from the first moment of the blend into it and stops applying as soon as the blend out
// begins.
bool ZombieAnimatorStateCheck::InSet(const AnimatorStates& set) const {
  const engine::Animator* a = animator_.Get();
  if (!a || a->layerCount() == 0) return false;
  const std::int32_t state =
      a->IsInTransition(0) ? a->GetNextStateSnapshot(0).fullPathHash : a->GetCurrentStateSnapshot(0).fullPathHash;
  return set.Contains(state);
}

// ---- life of the component

int ZombieAnimator::damageReactionAction() {
  // The id is a string hash, like the skill ids registered in SetupActionManager, so a skill must
  // not use this same word as its identifier.
  static const int id = engine::StringHash("DamageReactionAction");
  return id;
}

// An empty string means the template passes. The skill check makes sure that melee skills the
// commander can pick have a trigger here to play them.
std::string ZombieAnimator::CheckTemplate() const {
  if (!gameObject()->GetComponentInChildren<engine::Animator>(true)) return "has no animator";
  if (const auto* commander = gameObject()->GetComponent<ZombieCommander>())
    return SkillWithoutTrigger(commander->meleeAttackSkills, aiSkillTriggers, "ZombieCommander.meleeAttackSkills");
  return {};
}

// Order matters here: the animator is found first, its controller is loaded next, and the state
// check is set up at the end with the same animator.
void ZombieAnimator::Initialize() {
  ZombieMotor::Initialize();
  engine::GameObject* go = gameObject();
  cAnimator_ = engine::Ref<engine::Animator>(go->GetComponentInChildren<engine::Animator>(true));
  jumpAttackDefinitionsDict.clear();
  for (JumpAttackDefinition& jump : jumpAttackDefinitions) {
    // A zero hash beside a filled path means the path was never hashed, so setting the path to
    // itself computes the hash. This precedes the copy into the dictionary, which would otherwise
    // hold the unhashed state.
    if (jump.attackState.fullPathHash() == 0 && !jump.attackState.fullPath().empty())
      jump.attackState.SetFullPath(jump.attackState.fullPath());
    // The dictionary holds copies keyed by the identifier's hash, so later edits to the list do
    // not reach it. Of two entries with the same identifier, the later one wins.
    jumpAttackDefinitionsDict[engine::StringHash(jump.identifier)] = jump;
  }
  // These sets are asked for weights or membership by later steps, so their paths are resolved
  // once here.
  for (AnimatorStates* set : {&rootMotionStates, &disableColliderStates, &syncRotationStates, &invulnerabletates,
                              &statesWithDamagingAnimations, &takingDamageStates})
    set->Init();
  if (deathState.fullPathHash() == 0 && !deathState.fullPath().empty()) deathState.SetFullPath(deathState.fullPath());
  if (enableRenderQueueSwitching) {
    std::vector<engine::Renderer*> renderers;
    for (const auto& r : unitRenderers)
      if (engine::Renderer* renderer = r.Get()) renderers.push_back(renderer);
    RegisterRenderers(renderers);
  }
  stateGroupBlender_ =
      engine::Ref<BasicAIUnitStateGroupBlender>(go->GetComponentInChildren<BasicAIUnitStateGroupBlender>(true));
  animatorSynchronization_ = engine::Ref<QeSynchronization::AnimatorSynchronizationBase>(
      go->GetComponent<QeSynchronization::AnimatorSynchronizationBase>());
  meleeAttackHandler_ = engine::Ref<MeleeAttackHandler>(go->GetComponent<MeleeAttackHandler>());
  // The setting is a plain number; the timer object takes it as its default and is restarted when
  // a sprint ends.
  sprintCooldownTimer.SetDefaultCooldown(sprintCooldown);
  if (engine::Animator* a = cAnimator_.Get()) {
    if (animatorController.assigned()) LoadAnimatorController(*a);
    // Root motion reaches the body only through the root-motion step.
    a->applyRootMotion = false;
    a->feetPivotActive = false;
    a->stabilizeFeet = false;
    // The receiver sits on the animator's own object, which may be a child of this one. The token
    // is kept because the callback captures this zombie and OnDestroy must remove it.
    if (auto* receiver = a->gameObject()->GetComponent<OnAnimatorMoveReceiver>()) {
      onAnimatorMoveReceiver_ = engine::Ref<OnAnimatorMoveReceiver>(receiver);
      motionToken_ = receiver->onAnimatorMove.Subscribe([this] { OnAnimatorMove(); });
    }
  }
  animatorStateCheck.Setup(cAnimator_.Get());
  startedToRotate = false;
  translatedToAgent = false;
}

// The controller is checked in full before it is assigned. If a parameter is missing or has the
// wrong type, the error is logged and the animator keeps whatever it had, rather than running
// half-matched.
void ZombieAnimator::LoadAnimatorController(engine::Animator& a) {
  const PlayerAnimator::ControllerReference& ref = animatorController;
  const std::string where = gameObject()->name() + ": " + std::string(GetType().name) + ": animatorController: ";
  auto controller = AssetBundles::AssetBundleManager::LoadAsset<engine::AnimatorController>(ref.assetBundleName, ref.assetName);
  if (!controller) {
    engine::Debug::LogError(where + "the bundle \"" + ref.assetBundleName + "\" has no controller \"" + ref.assetName +
                            "\" (the zombie is not animated)");
    return;
  }
  std::string error = SoldierAnimation::CheckController(*controller, ref.assetBundleName + "/" + ref.assetName, kRequirements);
  // The loop stops at the first error, so the log names one faulty trigger at a time. The type is
  // compared too: a bool with the right name does not pass as a trigger.
  for (std::size_t i = 0; error.empty() && i < aiSkillTriggers.size(); ++i) {
    const int p = controller->FindParameter(engine::StringHash(aiSkillTriggers[i].skillTriggerParameter));
    if (p < 0 || controller->parameters[p].type != engine::AnimatorControllerParameterType::Trigger)
      error = "aiSkillTriggers[" + std::to_string(i) + "]: the controller has no trigger \"" +
              aiSkillTriggers[i].skillTriggerParameter + "\"";
  }
  if (!error.empty()) {
    engine::Debug::LogError(where + error + " (the zombie is not animated)");
    return;
  }
  a.SetController(controller);
}

void ZombieAnimator::Setup() {
  ZombieMotor::Setup();
  if (rageSoundEffect->cooldownTimer) rageSoundEffect->cooldownTimer->Trigger();
  if (moanSoundEffect->cooldownTimer) moanSoundEffect->cooldownTimer->Trigger();
  if (engine::Animator* a = cAnimator_.Get()) {
    // The type is a whole number written as a float: with a count of 3 it is 0, 1 or 2. With a
    // count of 0 the parameter keeps its default.
    if (locomotionTypeCount > 0)
      a->SetFloat("LocomotionType", static_cast<float>(engine::Random::Range(0, locomotionTypeCount)));
    a->SetFloat("LocomotionOffset", engine::Random::Range(0.0f, 1.0f));
    a->cullingMode = engine::AnimatorCullingMode::AlwaysAnimate;
    a->SetFloat("LocomotionSpeedMultiplier", locomotionAnimationSpeedMultiplier);
    a->SetFloat("SprintSpeedMultiplier", sprintAnimationSpeedMultiplier);
  }
  ResetDamageReactionAccumulation();
}

// Binding is repeated on each enable because the animator may have made new behaviours since the
// last time.
void ZombieAnimator::OnEnable() {
  ZombieMotor::OnEnable();
  BindStateBehaviours();
}

// The list of behaviours is kept so that UpdateAnimator can notice when they were replaced. It is
// cleared before the null check, so a zombie without an animator holds no stale behaviours. The
// melee handler comes last, after the melee behaviours have been given their zombie.
void ZombieAnimator::BindStateBehaviours() {
  boundSMBs_.clear();
  engine::Animator* a = cAnimator_.Get();
  if (!a) return;
  boundSMBs_ = a->GetBehaviours<engine::StateMachineBehaviour>();
  for (const auto& smb : a->GetBehaviours<MeleeAttackSMB>()) smb->SetupMeleeAttackBehaviour(this);
  for (const auto& smb : a->GetBehaviours<SpecialAttackSMB>()) smb->Setup(this);
  for (const auto& smb : a->GetBehaviours<AutoDirectSMB>()) smb->Setup(this);
  if (MeleeAttackHandler* handler = meleeAttackHandler_.Get()) handler->InitializeSMBs();
}

// The subscription holds a raw pointer to this zombie, so it has to go before the object does;
// otherwise a receiver that lives longer would call into freed memory.
void ZombieAnimator::OnDestroy() {
  ZombieMotor::OnDestroy();
  if (engine::Animator* a = cAnimator_.Get()) AnimatorEventSMB::ReleaseAll(*a);
  if (OnAnimatorMoveReceiver* receiver = onAnimatorMoveReceiver_.Get()) receiver->onAnimatorMove.Unsubscribe(motionToken_);
  UnregisterRenderers();
}

// Maps action ids to animator triggers: TakeAction with a skill's hashed identifier fires that
// skill's trigger. The animator is looked up through a callback when needed, not captured as a
// pointer here.
void ZombieAnimator::SetupActionManager() {
  ZombieMotor::SetupActionManager();
  ActionManager* actions = actionManager();
  if (!actions) return;
  const auto add = [this, actions](int id, std::int32_t trigger) {
    actions->RegisterTrigger(id, [this] { return cAnimator(); }, trigger);
  };
  for (const AISkillTrigger& skill : aiSkillTriggers)
    add(engine::StringHash(skill.skillIdentifier), engine::StringHash(skill.skillTriggerParameter));
  // Registered only with the setting on; OnServerTakeDamage checks the same setting before it
  // takes this action.
  if (hasDamageReaction) add(damageReactionAction(), kDamageReaction);
}

// ---- the animation step

void ZombieAnimator::UpdateAnimator(float deltaTime, int, bool forceEvaluateAnimator) {
  // Stored before anything else because OnAnimatorMove, called back while the animator advances,
  // divides by this time. It stays stored even when there is no animator.
  lastAnimatorDeltaTime = deltaTime;
  engine::Animator* a = cAnimator_.Get();
  if (!a) return;
  // The animator makes its behaviours anew when it is reset (its object enabled after this
  // one woke, reactivated, rebound): the new ones are bound before they run.
  if (boundSMBs_.empty() ? !a->GetBehaviours<engine::StateMachineBehaviour>().empty() : boundSMBs_.front()->destroyed())
    BindStateBehaviours();
  const bool client = RunsClientRole();
  if (!ragdolled()) {
    const bool authority = hasAuthority();
    a->SetBool(kHasAuthority, authority);
    if (a->layerCount() > 0) UpdateRenderQueue(isDead, a->GetCurrentStateSnapshot(0).fullPathHash);
    // Agent speed is set first because the sprint and walk steps multiply their state weight by
    // nav->speed and would otherwise use the previous update's value.
    if (authority) {
      HandleAgentSpeed();
      HandleSprinting();
      HandleLocomotion(deltaTime);
      HandleTurning(deltaTime);
      HandleTakingDamage(deltaTime);
      HandleJumpAttack(deltaTime);
    } else {
      // A copy with the client role derives walking, turning and the damage layer locally; a copy
      // without it takes just the replicated states. Agent, sprint and jump steps are left to the
      // authority.
      if (client) {
        HandleLocomotion(deltaTime);
        HandleTurning(deltaTime);
        HandleTakingDamage(deltaTime);
      }
      ApplyAnimatorSynchronization(deltaTime);
    }
  }
  // A forced evaluation advances the animator inside this call, so root motion and state changes
  // are ready when it returns. Otherwise they come later, in the engine's pass.
  if (forceEvaluateAnimator) {
    a->Update(deltaTime);
  } else {
    // The engine's own animation pass of this frame advances it by exactly deltaTime.
    const float frameTime = engine::Time::deltaTime();
    a->SetEnabled(true);
    // An update covering 0.06 s in a frame of 0.02 s gives speed 3, and 0.02 times 3 is the wanted
    // 0.06. A frame time of 0 falls back to normal speed instead of dividing by zero.
    a->speed = frameTime > 0 ? deltaTime / frameTime : 1.0f;
  }
  // A process without the client role has to animate even when nothing is rendered, since root
  // motion and state weights drive the game there. A client may skip writing bones for bodies out
  // of view.
  const auto culling = client ? engine::AnimatorCullingMode::CullUpdateTransforms : engine::AnimatorCullingMode::AlwaysAnimate;
  if (a->cullingMode != culling) a->cullingMode = culling;
}

// Stricter than the state check of the same name: any base layer transition gives false and weight
// 0. Agent speed, walking and the turning layer all drop out during a blend for this reason.
bool ZombieAnimator::InLocomotion(float& weight) {
  weight = 0;
  engine::Animator* a = cAnimator_.Get();
  if (!a || a->layerCount() == 0 || a->IsInTransition(0)) return false;
  return animatorStateCheck.InLocomotion(weight);
}

// The cast is needed because InLocomotion is not const, although it changes nothing in the zombie.
bool ZombieAnimator::AgentCanMove() const {
  float w;
  return const_cast<ZombieAnimator*>(this)->InLocomotion(w);
}

// In other states, such as an attack or a blend out of walking, the speed is 0, so the agent does
// not slide the body along under an animation that stands still.
void ZombieAnimator::HandleAgentSpeed() {
  float w;
  float speed = 0;
  if (InLocomotion(w)) speed = locomotionSpeed;
  else if (animatorStateCheck.Sprinting()) speed = sprintingSpeed;
  SetAgentSpeed(speed);
}

void ZombieAnimator::HandleSprinting() {
  engine::NavAgent* nav = agent();
  // A sprint needs a live path and an agent already moving at over 80% of walking speed. With a
  // locomotionSpeed of 2 that is more than 1.6, so a zombie that is stuck or just setting off
  // stays in its walk.
  const bool request = tryingToSprint && nav && nav->enabled() && !nav->isStopped && nav->hasPath() &&
                       nav->velocity().magnitude() > 0.8f * locomotionSpeed;
  const bool sprint = request && sprintCooldownTimer.IsFinished() && !animatorStateCheck.Attacking();
  float w = 0;
  // Movement follows the sprint state's real weight, not the request, so speed rises and falls
  // with the blend. wasSprinting likewise records a sprint that was actually seen.
  if (animatorStateCheck.Sprinting(w) && w > 0) {
    TranslateToAgent(w * (nav ? nav->speed : 0.0f));
    wasSprinting = true;
  }
  // The cooldown starts when a sprint ends, not when it begins. While the state still fades out,
  // the block above sets the flag again, so the cooldown is renewed until the sprint weight is
  // gone. A request that never reached the sprint state costs no cooldown.
  if (!sprint && wasSprinting) {
    sprintCooldownTimer.SetCooldown();
    wasSprinting = false;
  }
  if (engine::Animator* a = cAnimator_.Get()) a->SetBool(kSprint, sprint);
}

// With authority the velocity is worked out afresh from the agent. On a copy currentMoveVelocity
// is left alone, since ApplyPositionSynchronization fills it from the replicated velocity.
void ZombieAnimator::HandleLocomotion(float deltaTime) {
  engine::Animator* a = cAnimator_.Get();
  if (!a) return;
  if (hasAuthority()) {
    translatedToAgent = false;
    currentMoveVelocity = Vector3{};
    float w = 0;
    if (InLocomotion(w)) {
      engine::NavAgent* nav = agent();
      // Remembered because HandleInterpolation repeats this same step in the frames between
      // updates.
      lastTranslateToAgentSpeed = w * (nav ? nav->speed : 0.0f);
      TranslateToAgent(lastTranslateToAgentSpeed);
    }
  }
  // Dividing by the walking speed makes 1 mean a full walk: moving straight ahead at 1.5 with
  // locomotionSpeed 1.5 gives (0, 0, 1).
  const Vector3 local = transform()->InverseTransformDirection(currentMoveVelocity) / locomotionSpeed;
  // Closes part of the gap per update: with a lerp speed of 5 and 0.02 s, a tenth of it. This
  // smooths sudden changes of direction in the animation without touching the real movement.
  localMoveVelocity = Vector3::Lerp(localMoveVelocity, local, localMovementSpeedLerpSpeed * deltaTime);
  SetLocomotionSpeed(deltaTime, localMoveVelocity.x, localMoveVelocity.z, setMovementSpeed);
}

void ZombieAnimator::SetLocomotionSpeed(float deltaTime, float moveHorizontal, float moveVertical, float speed) {
  if (engine::Animator* a = cAnimator_.Get())
    SoldierAnimation::SetLocomotionSpeed(*a, deltaTime, moveHorizontal, moveVertical, speed);
}

// Layer 0 is refused as a turning layer because its weight belongs to the base animation.
void ZombieAnimator::HandleTurning(float deltaTime) {
  engine::Animator* a = cAnimator_.Get();
  if (!a || turningLayerIndex < 1 || turningLayerIndex >= a->layerCount()) return;
  float w = 0;
  const bool inLocomotion = InLocomotion(w);
  const float m = std::hypot(a->GetFloat(kMoveHorizontal), a->GetFloat(kMoveVertical));
  // The turning layer fades out as the zombie walks: full weight at a standstill, half at a
  // magnitude of 0.475, nothing from 0.95 up. Multiplying by w removes it outside locomotion as
  // well.
  a->SetLayerWeight(turningLayerIndex, Mathf::InverseLerp(0.95f, 0, m) * w);
  // The value is the remaining angle as a share of a half turn: 90 degrees with a response of 1
  // gives 0.5. When no turn is running it decays to 0 with its own damping time instead of
  // snapping.
  if (startedToRotate && inLocomotion)
    a->SetFloat(kTurningSpeed, SignedYaw(*transform(), faceDirection) * turningResponse / 180, setTurningSpeedDampTime,
                deltaTime);
  else
    a->SetFloat(kTurningSpeed, 0, resetTurningSpeedDampTime, deltaTime);
}

// Wraps the base move to note what it achieved: the translation over the frame time becomes
// currentMoveVelocity, which the walk parameters are built from. The frame time is used, not the
// update's, because this also runs once per frame during interpolation.
Vector3 ZombieAnimator::TranslateToAgent(float speed) {
  const Vector3 translation = ZombieMotor::TranslateToAgent(speed);
  const float frameTime = engine::Time::deltaTime();
  currentMoveVelocity = frameTime > 0 ? translation / frameTime : Vector3{};
  translatedToAgent = true;
  return translation;
}

// ---- root motion

void ZombieAnimator::OnAnimatorMove() {
  // A zero time would make the velocity division below meaningless, and a dead body takes no root
  // motion.
  if (lastAnimatorDeltaTime == 0 || isDead) return;
  engine::Animator* a = cAnimator_.Get();
  if (!a) return;
  const float time = lastAnimatorDeltaTime;
  if (hasAuthority() && LeapMovesBody()) {
    // The leap places the body itself; the agent it would follow is off.
    nextAnimatorMoveVelocity.reset();
  } else if (hasAuthority()) {
    nextAnimatorMoveVelocity.reset();
    // Root motion counts only as far as the base layer is in one of the listed states, so it fades
    // in and out with the blend.
    const float w = a->layerCount() > 0 ? rootMotionStates.GetWeight(*a, 0) : 0.0f;
    KeepTransformAgentDeltaPosition();
    if (w > 0) {
      // Turns the distance of this step into a speed: 0.1 travelled in 0.05 s at half weight gives
      // 1 per second.
      Vector3 velocity = a->deltaPosition() * (w / time);
      engine::CharacterController* controller = characterController();
      // A trial move: the controller is pushed, the distance it really covered is measured, and
      // the body is put back. If 0.1 was wanted in 0.05 s but a wall allowed 0.04, the speed drops
      // from 2 to 0.8 with its direction kept. The agent then makes the real move.
      if (collisionTestForRootMotion && controller && controller->enabled) {
        const Vector3 start = transform()->position();
        controller->Move(velocity * time);
        const float real = (transform()->position() - start).magnitude();
        transform()->SetPosition(start);
        const float wanted = velocity.magnitude() * time;
        velocity = wanted > 0 ? velocity.normalized() * (std::min(real, wanted) / time) : Vector3{};
      }
      // Kept so that HandleInterpolation can give the agent the same velocity until the next
      // update. The reset above leaves it empty when there is no root motion.
      nextAnimatorMoveVelocity = velocity;
      SetAgentVelocity(velocity);
    }
  } else {
    OnSyncAnimatorMove(time);
  }
  // Unlike the position, the animation's rotation is applied on the authority, on copies and
  // during a leap alike, and without weighting.
  transform()->SetRotation(a->deltaRotation() * transform()->rotation());
}

void ZombieAnimator::OnSyncAnimatorMove(float) {
  appliedPositionSynchronization = false;
  if (ShouldApplyTransformSynchronization()) {
    ApplyPositionSynchronization();
    return;
  }
  // While root motion moves the copy by itself, its distance from the replicated position is
  // recorded as drift.
  TransformSynchronization* sync = transformSynchronization();
  if (sync) sync->extrapolationPositionDrift = transform()->position() - sync->syncPositionWithOutErrorCorrection();
}

void ZombieAnimator::ApplyPositionSynchronization() {
  ZombieMotor::ApplyPositionSynchronization();
  if (TransformSynchronization* sync = transformSynchronization()) currentMoveVelocity = sync->syncVelocity();
}

// ---- facing and turning

void ZombieAnimator::UpdateFaceDirection(Vector3 face, float deltaTime) {
  float s = 0;
  animatorStateCheck.Sprinting(s);
  const bool authority = hasAuthority();
  Vector3 source;
  float factor;
  if (authority) {
    engine::NavAgent* nav = agent();
    source = nav ? nav->velocity() : Vector3{};
    factor = 10 * deltaTime;
  } else {
    TransformSynchronization* sync = transformSynchronization();
    source = sync ? sync->syncVelocity() : Vector3{};
    factor = deltaTime / SendInterval();
  }
  // The direction of travel is smoothed so that the face does not jitter: about ten times a
  // second's share with authority, and spread over one send interval on a copy, which gets new
  // velocities only that often.
  lastVelocity = Vector3::Lerp(lastVelocity, source, factor);
  Vector3 result = face;
  if (s > 0) {
    const Vector3 d = Horizontal(lastVelocity).normalized();
    const float now = engine::Time::time();
    if (s < 1 || now - lastSprintingTime > 0.5f) {
      engine::Animator* a = cAnimator_.Get();
      const bool enteringSprint = a && a->layerCount() > 0 && a->IsInTransition(0) &&
                                  a->GetNextStateSnapshot(0).tagHash == ZombieAnimatorStateCheck::sprintTag;
      // While entering the sprint the blend starts from the present facing, not the requested one,
      // so the head does not first swing towards the request. At a weight of 0.25 it is a quarter
      // of the way to the direction of travel.
      result = MathUtility::DirectionLerpInCylindricalCooridnate(enteringSprint ? faceDirection : face, d, s);
    } else {
      result = d;
    }
    lastSprintingTime = now;
  }
  ZombieMotor::UpdateFaceDirection(result, deltaTime);
}

// Attack targets take precedence over ordinary turning, melee before auto-direct, and both return
// early, leaving startedToRotate unchanged.
void ZombieAnimator::HandleRotation(float deltaTime) {
  if (syncRotation || ragdolled()) return;
  const engine::Transform& body = *transform();
  const float a = SignedYaw(body, faceDirection);
  const auto toward = [&](Vector3 targetPosition, Vector3 original) {
    Vector3 d = Horizontal(targetPosition - body.position());
    // A target on the very same spot gives no direction, so the original one is kept.
    d = d.sqrMagnitude() > 0 ? d.normalized() : original;
    // The turn is limited relative to the direction held at the start of the attack, not the
    // current one, so it cannot creep round with the target. With a limit of 60, a target 90
    // degrees aside is followed to 60 on that side.
    if (Vector3::Angle(original, d) >= maxAutoTargetingAngleLimit) {
      const float sign = Vector3::Cross(original, d).y < 0 ? -1.0f : 1.0f;
      d = Quaternion::AngleAxis(sign * maxAutoTargetingAngleLimit, Vector3::up) * original;
    }
    UpdateRotation(SignedYaw(body, d), autoTargetingRotateSpeed, 180, deltaTime);
  };
  if (allowAutoMeleeTargeting && meleeTarget) return toward(meleeTarget->GetPosition(), originalDirectionToMeleeTarget);
  if (allowAutoDirectTargeting && autoDirectTarget)
    return toward(autoDirectTarget->GetPosition(), originalDirectionToAutoDirectTarget);
  const BasicAIUnitControl& c = currentStateGroupSetting;
  // Two thresholds keep the turn from flickering. With 45 to start and 5 to stop, a zombie starts
  // at 50, keeps turning through 20 and stops below 5; between the two the last answer stands.
  if (c.canRotate > 0 && std::abs(a) > c.maxAngleToForwardTriggeringTurning) startedToRotate = true;
  else if (std::abs(a) < c.angleToStopTurning) startedToRotate = false;
  float maxAngle = c.maxAngleToForward, rotateSpeed = c.rotateSpeed;
  float w = 0;
  if (InLocomotion(w)) {
    // No null check is needed: InLocomotion returns true only with an animator present.
    engine::Animator* an = cAnimator_.Get();
    const float m = w * std::hypot(an->GetFloat(kMoveHorizontal), an->GetFloat(kMoveVertical));
    // The faster it walks, the less the body may lag behind the face: an allowed 60 degrees
    // becomes 30 at half walk and 0 at full walk. Walking also counts as turning, whatever the
    // thresholds say.
    maxAngle = Mathf::Lerp(c.maxAngleToForward, 0, m);
    rotateSpeed = Mathf::Lerp(c.rotateSpeed, rotateSpeedWhenMoving, m);
    if (m > 0.1f) startedToRotate = true;
  }
  UpdateRotation(a, startedToRotate ? rotateSpeed : 0, maxAngle, deltaTime);
}

// A zombie out of view keeps its last blended setting, which HandleRotation goes on using.
void ZombieAnimator::UpdateStateGroupBlender(bool isVisible, bool) {
  if (!isVisible || ragdolled()) return;
  if (BasicAIUnitStateGroupBlender* blender = stateGroupBlender_.Get())
    currentStateGroupSetting = blender->CalculateBlendedGroupSetting().basicControl;
}

bool ZombieAnimator::ShouldSynchronizeRotation() {
  engine::Animator* a = cAnimator_.Get();
  return a && a->layerCount() > 0 && syncRotationStates.GetWeight(*a, 0) > 0;
}

// ---- collider

void ZombieAnimator::UpdateCharacterController() {
  engine::CharacterController* controller = characterController();
  if (!controller) return;
  engine::Animator* a = cAnimator_.Get();
  // The weight is compared with the smallest normal float, so practically any share of a listed
  // state switches the collider off, and it returns only when the state has faded out. Death keeps
  // it off.
  const float w = a ? disableColliderStates.GetWeight(*a, true) : 0.0f;
  const bool on = !isDead && w <= std::numeric_limits<float>::min();
  if (controller->enabled != on) controller->enabled = on;
}

// ---- replicated animation

void ZombieAnimator::ApplyAnimatorSynchronization(float deltaTime) {
  QeSynchronization::AnimatorSynchronizationBase* sync = animatorSynchronization_.Get();
  if (!sync) return;
  // The synchronizer decides when a state starts and calls back with it. In view the state is
  // cross-faded; out of view it is entered at once, as nobody would see the blend.
  sync->UpdateAnimator(
      [this](std::int32_t hash, int layer, float t) {
        if (engine::Animator* a = cAnimator()) a->Play(hash, layer, t);
      },
      [this](std::int32_t hash, int layer, float t, float duration) {
        engine::Animator* a = cAnimator();
        if (!a) return;
        if (IsVisible()) a->CrossFade(hash, duration, layer, t);
        else a->Play(hash, layer, t);
      },
      deltaTime);
}

// ---- interpolation between scheduled updates

void ZombieAnimator::PreHandleUpdate(float, int) { BeginUpdate(transform()->position(), transform()->rotation()); }

void ZombieAnimator::PrepareForInterpolation(bool isVisible, float deltaTime, int) {
  if (RunsClientRole() && isVisible)
    if (QeOptimization::RigInterpolator* rig = rigInterpolator.Get()) rig->RecordRig();
  // The shared window snaps the start rotation when a body comes into view; the zombie blends.
  Prepare(engine::Time::time(), engine::Time::deltaTime(), deltaTime, transform()->position(), transform()->rotation(),
          false);
}

// Does nothing until a first update has been handled, since there is no start pose to blend from
// before that.
void ZombieAnimator::HandleInterpolation(bool isVisible, bool isInSight, float currentTime) {
  engine::Transform* model = interpolatedTransform.Get();
  QeOptimization::RigInterpolator* rig = rigInterpolator.Get();
  if (!handledUpdateOnce || !model || !rig) return;
  if (TransformSynchronization* sync = transformSynchronization()) NoteContinuity(sync->continuityID, transform()->position());
  const float t = Mathf::Clamp01(Progress(currentTime));
  const bool shown = isVisible && isInSight;
  if (!ragdolled()) {
    if (hasAuthority()) {
      // When the agent drives the body, the step is repeated each frame with the remembered speed,
      // so the body itself moves smoothly and the model's position needs no blend.
      if (translatedToAgent) {
        TranslateToAgent(lastTranslateToAgentSpeed);
        KeepTransformAgentDeltaPosition();
      } else if (!isDead) {
        // Here the body moves by root motion, if at all. The agent gets the stored velocity again,
        // and the model is drawn between the update's start position and the body.
        KeepTransformAgentDeltaPosition();
        if (nextAnimatorMoveVelocity) SetAgentVelocity(*nextAnimatorMoveVelocity);
        model->SetPosition(Vector3::Lerp(interpolationStartPosition, transform()->position(), t));
      }
    } else if (appliedPositionSynchronization) {
      // The replicated position is applied afresh in this frame, so the model can sit right on the
      // body.
      ApplyPositionSynchronization();
      model->SetPosition(transform()->position());
    } else {
      model->SetPosition(Vector3::Lerp(interpolationStartPosition, transform()->position(), t));
    }
    model->SetRotation(VisibleRotation(t, shown));
  }
  if (RunsClientRole() && shown) rig->Interpolate(t);
}

// Moves the blend's start up to the body's present position, so that the model does not sweep
// across from the old one.
void ZombieAnimator::ResetInterpolation() {
  interpolationStartPosition = transform()->position();
  interpolationStartRotation = interpolatedEndRotation;
}

// ---- damage and death

void ZombieAnimator::HandleTakingDamage(float) {
  engine::Animator* a = cAnimator_.Get();
  if (!a || takingDamageLayerIndex < 1 || takingDamageLayerIndex >= a->layerCount() ||
      statesWithDamagingAnimations.fullPaths.empty())
    return;
  // The damage layer shows only as strongly as the base layer is in a state that permits it; an
  // attack outside the list hides the flinch.
  a->SetLayerWeight(takingDamageLayerIndex, statesWithDamagingAnimations.GetWeight(*a, 0));
}

void ZombieAnimator::TriggerTakingDamageState() {
  engine::Animator* a = cAnimator_.Get();
  const int layer = takingDamageLayerIndex;
  if (a && !takingDamageStates.fullPathHashs().empty() && layer >= 1 && layer < a->layerCount()) {
    const engine::StateSnapshot state = a->IsInTransition(layer) ? a->GetNextStateSnapshot(layer) : a->GetCurrentStateSnapshot(layer);
    // A running flinch is restarted only once it has played far enough: with a threshold of 0.5, a
    // hit at 0.3 is ignored and one at 0.7 starts a new flinch. An ignored hit makes no hurt sound
    // either.
    if (takingDamageStates.Contains(state.fullPathHash) && !(state.normalizedTime > nextTakingDamageThreshold)) return;
    const std::vector<std::int32_t>& states = takingDamageStates.fullPathHashs();
    a->CrossFadeInFixedTime(states[engine::Random::Range(0, static_cast<int>(states.size()))], 0.1f, layer);
  }
  if (!hurtSoundEffect->IsPlaying()) hurtSoundEffect->Play(transform()->position(), 1, 0);
}

// Shows the flinch at once for a player's hit, without waiting for the server. It changes no
// health here; the base class handles the rest.
void ZombieAnimator::PredictTakeDamage(IDamageDealer* dealer) {
  if (RunsClientRole() && dealer && dealer->IsPlayer()) TriggerTakingDamageState();
  ZombieMotor::PredictTakeDamage(dealer);
}

void ZombieAnimator::PredictTakeDamage(IDamageDealer* dealer, std::uint8_t bodyPart) {
  if (RunsClientRole() && dealer && dealer->IsPlayer()) TriggerTakingDamageState();
  ZombieMotor::PredictTakeDamage(dealer, bodyPart);
}

void ZombieAnimator::PredictTakeMeleeDamage(IDamageDealer* dealer) {
  if (RunsClientRole() && dealer && dealer->IsPlayer()) TriggerTakingDamageState();
  ZombieMotor::PredictTakeMeleeDamage(dealer);
}

// The slightest weight of a listed state is enough, so protection covers the blends at both ends
// too.
bool ZombieAnimator::IsInvulnerable() const {
  const engine::Animator* a = cAnimator_.Get();
  return a && a->layerCount() > 0 && invulnerabletates.GetWeight(*a, 0) > 0;
}

// An invulnerable zombie still loses health but is left with at least 1: at 100 health a hit of
// 250 becomes 99. With a multiplier of 2 the limit is floor(99 / 2) = 49, which costs 98. Without
// a health component the limit is 0.
float ZombieAnimator::ClampedDamage(float damage, IDamageDealer* dealer) const {
  if (!IsInvulnerable()) return damage;
  // An amount that is not a finite number is left for the base to refuse.
  if (!std::isfinite(damage)) return damage;
  const AIUnitHealth* h = health();
  const float current = h ? static_cast<float>(h->health()) : 0.0f;
  float limit = std::max(0.0f, current - 1);
  // The health multiplies what it takes: a multiplier above 1 would otherwise let the
  // clamped hit kill.
  if (const float m = h ? h->GetDamageTakingMultiplier(dealer) : 1.0f; m > 1) limit = std::floor(limit / m);
  return std::clamp(damage, 0.0f, limit);
}

// This and the three other ways of taking damage below pass the same clamp before the base class
// sees the amount; a new one must do so too.
bool ZombieAnimator::TakeDamage(float damage, IDamageDealer* dealer) {
  return ZombieMotor::TakeDamage(ClampedDamage(damage, dealer), dealer);
}
bool ZombieAnimator::TakeDamage(float damage, IDamageDealer* dealer, std::uint8_t bodyPart) {
  return ZombieMotor::TakeDamage(ClampedDamage(damage, dealer), dealer, bodyPart);
}
bool ZombieAnimator::TakeExplosionDamage(float damage, IDamageDealer* dealer) {
  return ZombieMotor::TakeExplosionDamage(ClampedDamage(damage, dealer), dealer);
}
bool ZombieAnimator::TakeMeleeDamage(float damage, DamageLevel level, IDamageDealer* dealer) {
  return ZombieMotor::TakeMeleeDamage(ClampedDamage(damage, dealer), level, dealer);
}

bool ZombieAnimator::CanTriggerDamageRection() {
  engine::Animator* a = cAnimator_.Get();
  if (!hasDamageReaction || !a || a->layerCount() == 0 || a->IsInTransition(0)) return false;
  return animatorStateCheck.InLocomotion() || animatorStateCheck.Sprinting();
}

// Damage is added up over several hits until it passes a random threshold. If the zombie cannot
// react at that moment, the sum is kept, so the next hit it takes while walking freely sets off
// the reaction.
void ZombieAnimator::OnServerTakeDamage(IDamageDealer* damageDealer, std::uint32_t damage) {
  ZombieMotor::OnServerTakeDamage(damageDealer, damage);
  if (!hasDamageReaction) return;
  accumulatedDamage += damage;
  if (accumulatedDamage < nextAccumulatedDamageToTriggerReaction || !CanTriggerDamageRection() || ActionHasBeenTaken())
    return;
  ResetDamageReactionAccumulation();
  // The variant is written before the action fires its trigger, so the animator already has it
  // when it picks the reaction.
  if (engine::Animator* a = cAnimator_.Get())
    a->SetInteger(kDamageReactionType, engine::Random::Range(0, std::max(1, damageReactionTypeCount)));
  TakeAction(damageReactionAction());
}

// Sorting the two settings lets them be entered in either order. This runs at setup and after each
// reaction, so the thresholds differ from one reaction to the next.
void ZombieAnimator::ResetDamageReactionAccumulation() {
  const float lo = static_cast<float>(std::min(minAccumulatedDamageToTriggerDamageReaction, maxAccumulatedDamageToTriggerDamageReaction));
  const float hi = static_cast<float>(std::max(minAccumulatedDamageToTriggerDamageReaction, maxAccumulatedDamageToTriggerDamageReaction));
  const AIUnitHealth* h = health();
  const float factor = h ? h->maxHealthFactor() : 1.0f;
  // The threshold scales with the zombie's health factor: a draw of 72.3 is rounded up to 73, and
  // a factor of 2 makes it 146.
  nextAccumulatedDamageToTriggerReaction = static_cast<std::uint32_t>(factor * std::ceil(engine::Random::Range(lo, hi)));
  accumulatedDamage = 0;
}

void ZombieAnimator::FadeOutSpeak(float) {
  if (!RunsClientRole()) return;
  moanSoundEffect->FadeOut(0.3f);
  rageSoundEffect->FadeOut(0.3f);
  hurtSoundEffect->FadeOut(0.3f);
}

void ZombieAnimator::OnDie(IDamageDealer* killer) {
  ZombieMotor::OnDie(killer);
  // The other voices are faded before the death sound starts, so they do not talk over it.
  if (RunsClientRole()) {
    FadeOutSpeak(0.3f);
    dieSoundEffect->Play(transform()->position(), 1, 0);
  }
  // Only the authority starts the death state; copies receive it through the animator
  // synchronization. A hash of 0 means that no death state is set.
  if (hasAuthority())
    if (engine::Animator* a = cAnimator_.Get(); a && deathState.fullPathHash() != 0)
      a->CrossFadeInFixedTime(deathState.fullPathHash(), deathStateTransition, 0);
}

void ZombieAnimator::HandleSoundEffects() {
  if (!isDead) moanSoundEffect->Play(transform()->position(), 1, 0);
}

bool ZombieAnimator::ShouldBeVisible() { return !ragdollInvisible && ZombieMotor::ShouldBeVisible(); }

// A copy that dies out of view can be hidden instead of getting a ragdoll. The authority does not
// take this shortcut. The flag is set before UpdateVisibility because ShouldBeVisible reads it.
void ZombieAnimator::SwitchToRagdolledState(IDamageDealer* killer, std::optional<KillInfo> killInfo) {
  if (noRagdollIfDieWhenOffscreen && !hasAuthority() && !IsVisible()) {
    ragdollInvisible = true;
    UpdateVisibility();
    return;
  }
  ZombieMotor::SwitchToRagdolledState(killer, killInfo);
}

// Clears the flag before the base class runs, or a zombie brought back to life would stay hidden.
void ZombieAnimator::SwitchToAnimatedState() {
  ragdollInvisible = false;
  ZombieMotor::SwitchToAnimatedState();
}

// ---- settings

void ZombieAnimator::DeclareFields(engine::Fields<ZombieAnimator>& f) {
  using S = ZombieAnimator;
  // The quoted names are what the settings are stored under and need not match the members:
  // "sprintCooldownTimer" fills the number sprintCooldown, from which Initialize sets up the
  // timer.
  f.Field("animatorController", &S::animatorController)
      .Field("rootMotionStates", &S::rootMotionStates)
      .Field("collisionTestForRootMotion", &S::collisionTestForRootMotion)
      .Field("animatorStateCheck", &S::animatorStateCheck)
      .Field("disableColliderStates", &S::disableColliderStates)
      .Field("locomotionTypeCount", &S::locomotionTypeCount)
      .Field("locomotionAnimationSpeedMultiplier", &S::locomotionAnimationSpeedMultiplier)
      .Field("locomotionSpeed", &S::locomotionSpeed)
      .Field("setMovementSpeed", &S::setMovementSpeed)
      .Field("rotateSpeedWhenMoving", &S::rotateSpeedWhenMoving)
      .Field("localMovementSpeedLerpSpeed", &S::localMovementSpeedLerpSpeed)
      .Field("sprintAnimationSpeedMultiplier", &S::sprintAnimationSpeedMultiplier)
      .Field("sprintingSpeed", &S::sprintingSpeed)
      .Field("sprintCooldownTimer", &S::sprintCooldown)
      .Field("syncRotationStates", &S::syncRotationStates)
      .Field("turningResponse", &S::turningResponse)
      .Field("setTurningSpeedDampTime", &S::setTurningSpeedDampTime)
      .Field("resetTurningSpeedDampTime", &S::resetTurningSpeedDampTime)
      .Field("turningLayerIndex", &S::turningLayerIndex)
      .Field("interpolatedTransform", &S::interpolatedTransform)
      .Field("rigInterpolator", &S::rigInterpolator)
      .Field("aiSkillTriggers", &S::aiSkillTriggers)
      .Field("jumpAttackDefinitions", &S::jumpAttackDefinitions)
      .Field("invulnerabletates", &S::invulnerabletates)
      .Field("deathStateTransition", &S::deathStateTransition)
      .Field("deathState", &S::deathState)
      .Field("takingDamageLayerIndex", &S::takingDamageLayerIndex)
      .Field("statesWithDamagingAnimations", &S::statesWithDamagingAnimations)
      .Field("takingDamageStates", &S::takingDamageStates)
      .Field("nextTakingDamageThreshold", &S::nextTakingDamageThreshold)
      .Field("hasDamageReaction", &S::hasDamageReaction)
      .Field("damageReactionTypeCount", &S::damageReactionTypeCount)
      .Field("minAccumulatedDamageToTriggerDamageReaction", &S::minAccumulatedDamageToTriggerDamageReaction)
      .Field("maxAccumulatedDamageToTriggerDamageReaction", &S::maxAccumulatedDamageToTriggerDamageReaction)
      .Field("noRagdollIfDieWhenOffscreen", &S::noRagdollIfDieWhenOffscreen);
  // The render queue base adds its own settings to the same list.
  SoldierRenderQueueSwitch::DeclareRenderQueueFields(f);
}

}  // namespace Korvane

KORVANE_DEFINE_TYPE(Korvane::ZombieAnimator)
