/*
 * Steps the hub avatar's animator and moves its body from the result. UpdateAnimator writes the
 * parameters first, then evaluates the animator, then lets ApplyRootMotion choose who places the
 * body: the piano seat, the owner's own velocity or the replicated position. Owner and remote
 * copies share this path and split on hasAuthority. The seat code leaves lastMatchingTime and
 * wasMatching behind, which decide when and how a copy returns to the replicated position.
 * PreHandleUpdate and PrepareInterpolation have to enclose the step, since InterpolateVisible
 * blends between the poses they record.
 */
#include "safezone/safezone_player_animator.h"

#include <algorithm>

#include "character/animation/hash.h"
#include "character/animation/soldier_animation_steps.h"
#include "character/animation/soldier_animator.h"
#include "character/equipment/character_attributes.h"
#include "character/player/player_camera_controller.h"
#include "engine/core/game_object.h"
#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/net/network_identity.h"
#include "engine/math/mathf.h"

namespace Korvane {

using engine::Mathf;
using engine::Vector3;

namespace {

using ParameterType = engine::AnimatorControllerParameterType;

// What the avatar's steps read and write on its animator.
constexpr SoldierAnimation::ControllerRequirement kRequirements[] = {
    {{}, "MoveMagnitude", ParameterType::Float},     {{}, "MovementSpeed", ParameterType::Float},
    {{}, "RunningWeight", ParameterType::Float},     {{}, "PlayingPianoWeight", ParameterType::Float},
    {{}, "IdleType", ParameterType::Int},            {{}, "HasAuthority", ParameterType::Bool},
    {{}, "ExitPiano", ParameterType::Bool},          {{}, "Idle", ParameterType::Bool},
    {{}, "ResetIdle", ParameterType::Bool},          {{}, "CancelEmotionAction", ParameterType::Bool},
    {{}, "UsePiano", ParameterType::Trigger},
};

}  // namespace

void SafeZonePlayerAnimator::Initialize() {
  SafeZonePlayerMotor::Initialize();
  animator_ = gameObject()->GetComponentInChildren<engine::Animator>();
  if (animator_ && animatorController.assigned()) LoadAnimatorController(*animator_);
  actorSynchronization_ = gameObject()->GetComponent<ActorSynchronization>();
  animatorSynchronization_ = gameObject()->GetComponent<QeSynchronization::AnimatorSynchronizationBase>();
  emotionActionHandler.Initialize(animator_.Get(), actionManager());
  // The action manager gets a Ref of its own to look through at call time, so the lambda depends
  // neither on this object nor on a raw animator pointer.
  engine::Ref<engine::Animator> a = animator_;
  actionManager()->RegisterTrigger(kUsePianoAction, [a] { return a.Get(); }, Hash::usePianoTrigger);
}

void SafeZonePlayerAnimator::Setup() {
  SafeZonePlayerMotor::Setup();
  if (engine::Animator* a = cAnimator()) {
    a->SetEnabled(false);  // stepped by hand, once per avatar update
    a->SetBool(Hash::hasAuthorityBool, hasAuthority());
    // This holds for the first frame only: SafeZonePlayerController::Update lowers it on the
    // second, and later reads the mode to tell whether a hidden avatar's pose may be stale.
    a->cullingMode = engine::AnimatorCullingMode::AlwaysAnimate;
  }
  allowIdleAnimationStates.Init();
  // Starting the timer here puts a random pause, 6 to 15 by default, before the first idle
  // variation.
  idleAnimCooldown.Trigger();
  if (hasAuthority()) SwitchFootstepTriggers(true);
  lastActorPosition = body()->position();
}

void SafeZonePlayerAnimator::LoadAnimatorController(engine::Animator& a) {
  const std::string where = gameObject()->name() + ": " + std::string(GetType().name) + ": animatorController: ";
  auto controller = animatorController.Load(where, [](const engine::AnimatorController& c, const std::string& file) {
    return SoldierAnimation::CheckController(c, file, kRequirements);
  });
  if (controller) a.SetController(controller);
}

// ---- tag tests

bool SafeZonePlayerAnimator::CheckTag(std::int32_t tagHash, float& weight) const {
  // Callers such as UsingPiano pass an uninitialised float, so it needs a value even when there is
  // no animator.
  weight = 0;
  const engine::Animator* a = cAnimator();
  return a && AnimatorStateCheck::CheckTag(*a, 0, tagHash, weight);
}

bool SafeZonePlayerAnimator::UsingPiano() const {
  float w;
  return CheckTag(Hash::usingPianoTag, w) && w > 0;
}

// Stricter than InLocomotion: a transition in progress refuses, so sitting down starts only from
// settled locomotion.
bool SafeZonePlayerAnimator::CanUsePiano() {
  const engine::Animator* a = cAnimator();
  return a && !a->IsInTransition(0) && a->GetCurrentStateSnapshot(0).tagHash == Hash::locomotionTag;
}

// True in the sit-down state, during a transition into it, and once settled at the piano. The
// blend out of the playing state no longer counts, so standing up releases the body at the start
// of that blend.
bool SafeZonePlayerAnimator::IsUsingPianoMatching() {
  const engine::Animator* a = cAnimator();
  if (!a) return false;
  if (a->GetCurrentStateSnapshot(0).tagHash == Hash::goingToUsePianoTag) return true;
  if (a->IsInTransition(0)) return a->GetNextStateSnapshot(0).tagHash == Hash::goingToUsePianoTag;
  return a->GetCurrentStateSnapshot(0).tagHash == Hash::usingPianoTag;
}

float SafeZonePlayerAnimator::MovementSpeedAttribute() const {
  const auto* attributes = gameObject()->GetComponent<CharacterAttributesHandler>();
  return attributes ? attributes->characterAttributes().movementSpeed : 1.0f;
}

// ---- one step

void SafeZonePlayerAnimator::UpdateAnimator(float deltaTime, bool evaluateAnimator) {
  engine::Animator* a = cAnimator();
  if (!a) return;
  // ApplyRootMotion divides the animator's movement by this, so it has to be the same step length
  // that Update receives below.
  lastAnimatorDeltaTime = deltaTime;
  UpdateLocomotion(deltaTime);
  if (hasAuthority()) {
    UpdateEmotionAction();
    UpdatePianoParameters(deltaTime);
  } else {
    UpdatePianoParameters(deltaTime);
    if (auto* sync = animatorSynchronization_.Get())
      sync->UpdateAnimator([this](std::int32_t h, int layer, float t) { SyncPlayAnimation(h, layer, t); },
                           [this](std::int32_t h, int layer, float t, float d) { SyncCrossfadeAnimation(h, layer, t, d); },
                           deltaTime);
  }
  UpdateIdleAnimation();
  UpdateFootsteps(deltaTime);
  if (evaluateAnimator) {
    // The evaluation yields the deltaPosition and deltaRotation that ApplyRootMotion reads, so the
    // order is fixed.
    a->Update(deltaTime);
    ApplyRootMotion();
  }
}

void SafeZonePlayerAnimator::UpdateLocomotion(float deltaTime) {
  engine::Animator* a = cAnimator();
  if (hasAuthority()) {
    const float length = localMoveVector.magnitude();
    // A locked avatar, a push below the minimum or a state outside locomotion aims at 0, but the
    // value still eases there. At the default 2.5 per second, a step of 0.1 s changes it by at
    // most 0.25, so going from rest to 1 takes four steps. The clamp below catches move vectors
    // longer than 1.
    const float wanted = !locked() && length >= minMoveMagnitudeToMove && InLocomotion() ? length : 0.0f;
    const float m = Mathf::MoveTowards(a->GetFloat(Hash::moveMagnitudeFloat), wanted, deltaTime * setMovementSpeed);
    a->SetFloat(Hash::moveMagnitudeFloat, Mathf::Clamp(m, 0.0f, 1.0f));
  }
  // From here on copies take part too: they read back the MoveMagnitude their animator already
  // holds, because only the owner writes it above.
  a->SetFloat(Hash::movementSpeedFloat, MovementSpeedAttribute());
  SoldierAnimation::MoveRunningWeight(*a, a->GetFloat(Hash::moveMagnitudeFloat), movementMagnitudeToStartRunning,
                                       maxMovementMagnitudeToAchieveMaxRunning, setRunningSpeed * deltaTime);
}

void SafeZonePlayerAnimator::UpdateEmotionAction() {
  PlayerInput* in = playerInput();
  engine::Animator* a = cAnimator();
  if (!in) return;
  const bool canTake = !a->IsInTransition(0) && InLocomotion();
  // The request is cleared only when the handler returns true; until then the same emote is
  // offered again on the next step.
  if (emotionActionHandler.HandleEmotionAction(globalMoveVector, in->emotionAction.value(), in->emotionActionType,
                                               canTake, InEmotionAction()))
    in->emotionAction.Reset();
}

void SafeZonePlayerAnimator::UpdatePianoParameters(float deltaTime) {
  engine::Animator* a = cAnimator();
  // Leaving the piano's states is what tells the piano that the seat is free.
  if (hasAuthority()) {
    Piano* seat = pianoToUse.Get();
    // The flag turns leaving the seat into a single event. It is cleared before the request goes
    // out, so later steps do not repeat it.
    if (wasUsingPiano && seat && !UsingPiano()) {
      wasUsingPiano = false;
      seat->SendExitPianoRequest(this);
    } else if (UsingPiano()) {
      wasUsingPiano = true;
    }
  }
  float target = 0;
  if (Unit::RunsClient() && !a->IsInTransition(0) && a->GetCurrentStateSnapshot(0).tagHash == Hash::usingPianoTag) {
    // The threshold is on the squared length, so a push of about 0.71 stands the avatar up: 0.7
    // gives 0.49 and stays seated, 0.8 gives 0.64 and leaves.
    a->SetBool(Hash::exitPianoBool, globalMoveVector.sqrMagnitude() > 0.5f);
    const Piano* piano = pianoToUse.Get();
    target = piano && piano->isPlaying() ? 1.0f : 0.0f;
  }
  // The target is 0 outside the settled playing state, and the 0.2 damping time fades the weight
  // instead of switching it.
  a->SetFloat(Hash::playingPianoWeightFloat, target, 0.2f, deltaTime);
}

void SafeZonePlayerAnimator::ApplyRootMotion() {
  // The seat has first claim on the body. While it holds, velocity, replicated position, root
  // rotation and the agent update are all skipped, and the recorded time makes a copy ignore
  // keyframes that are no newer than this frame.
  if (UsingPianoMatch()) {
    if (Actor* actorBody = actor()) actorBody->ResetInertia();
    wasMatching = true;
    lastMatchingTime = engine::Time::time();
    return;
  }
  engine::Animator* a = cAnimator();
  engine::Transform* b = body();
  const float dt = lastAnimatorDeltaTime;
  if (hasAuthority()) wasMatching = false;
  // This has to run before the replicated position is applied below, because it measures the gap
  // from where the seat left the body. The owner has no such position to return to and just drops
  // the flag.
  if (!hasAuthority() && wasMatching && ShouldApplyActorSynchronization()) GlideBackFromTheSeat();
  if (hasAuthority()) {
    float w = 0;
    InLocomotion(w);
    // The controller also steps with a delta of 0 to refresh a pose, which would otherwise divide
    // by zero here.
    const Vector3 rootVelocity = dt > 0 ? a->deltaPosition() / dt : Vector3::zero;
    Vector3 target = Vector3::zero;
    if (!locked()) {
      Vector3 move = globalMoveVector;
      // Only longer vectors are normalised, so a diagonal push is no faster while a half push
      // stays slow.
      if (move.sqrMagnitude() > 1) move = move.normalized();
      target = move * (moveSpeed * MovementSpeedAttribute());
    }
    // The scripted velocity carries over between steps: at the default 7 and a step of 0.02 s it
    // closes 14% of the gap to the target.
    moveVelocity = Vector3::Lerp(moveVelocity, target, moveBlendSpeed * dt);
    // The locomotion weight w picks the mix. With rootMotionWeight 0.5, w = 1 gives a factor of
    // 0.5 and w = 0 gives 1, which is root motion alone. In full locomotion, a scripted 3.5 and a
    // root speed of 3 make 3.25.
    const Vector3 velocity = Vector3::Lerp(moveVelocity, rootVelocity, Mathf::Lerp(1.0f, rootMotionWeight, w));
    if (Actor* actorBody = actor()) actorBody->Move(velocity, dt);
    else b->SetPosition(b->position() + velocity * dt);
  } else if (ShouldApplyActorSynchronization()) {
    ApplyPositionSynchronization();
  }
  b->SetRotation(b->rotation() * a->deltaRotation());
  // The agent plans from where the body is.
  if (engine::NavAgent* nav = agent(); nav && nav->isActiveAndEnabled()) {
    // The limit is squared, so a gap above about 1.41 units warps the agent, and a smaller one
    // only moves its next position.
    if ((nav->nextPosition() - b->position()).sqrMagnitude() > 2) nav->Warp(b->position());
    else nav->SetNextPosition(b->position());
  }
}

// ---- the piano seat

bool SafeZonePlayerAnimator::UsingPianoMatch() {
  if (!IsUsingPianoMatching()) return false;
  // A copy does not choose its piano; it takes the one that was replicated.
  if (!hasAuthority()) pianoToUse = syncPianoToUse;
  const Piano* piano = pianoToUse.Get();
  engine::Animator* a = cAnimator();
  engine::Transform* b = body();
  if (!piano || !a || !b) return false;
  Vector3 seat;
  engine::Quaternion seatRotation;
  piano->GetUsingPianoInfo(seat, seatRotation);
  const bool inTransition = a->IsInTransition(0);
  // Once settled, the pose is set outright on every step, so nothing can drift off the seat.
  if (!inTransition && a->GetCurrentStateSnapshot(0).tagHash == Hash::usingPianoTag) {
    b->SetPositionAndRotation(seat, seatRotation);
    return true;
  }
  const float t = inTransition ? a->GetNextStateSnapshot(0).normalizedTime : a->GetCurrentStateSnapshot(0).normalizedTime;
  const UsingPianoControl& c = usingPianoControl;
  // The pull runs from 0 at the window's start to 1 at its end. With the default windows, t = 0.35
  // gives p = 0.35 but r = 0.5, so the body finishes turning before it finishes moving. Each Lerp
  // starts from the current pose, so p is the share of the remaining distance covered in this
  // step.
  const float p = Mathf::InverseLerp(c.positionMatchingStartNormalizedTime, c.positionMatchingEndNormalizedTime, t);
  const float r = Mathf::InverseLerp(c.rotationMatchingStartNormalizedTime, c.rotationMatchingEndNormalizedTime, t);
  b->SetPositionAndRotation(p >= 1 ? seat : Vector3::Lerp(b->position(), seat, p),
                            r >= 1 ? seatRotation : engine::Quaternion::Lerp(b->rotation(), seatRotation, r));
  return true;
}

// Hands the gap to the synchronization as drift, so that the body need not jump. With the body at
// x = 2 and the replicated position at x = 5, the drift is -3.
void SafeZonePlayerAnimator::GlideBackFromTheSeat() {
  if (ActorSynchronization* sync = actorSynchronization_.Get())
    sync->extrapolationPositionDrift = body()->position() - sync->syncPositionWithOutErrorCorrection();
  wasMatching = false;
}

void SafeZonePlayerAnimator::ApplyPositionSynchronization() {
  if (ActorSynchronization* sync = actorSynchronization_.Get()) sync->ApplyPositionSynchronization();
  appliedPositionSynchronization = true;
}

bool SafeZonePlayerAnimator::ShouldApplyActorSynchronization() {
  const QeSynchronization::KeyframeSynchronizationHandler* handler = synchronizationHandler();
  // A keyframe no newer than the last seat frame may still describe the time at the piano, so the
  // body stays where it is until a later one arrives.
  if (!handler || !(handler->lastSyncTime() > lastMatchingTime)) return false;
  return !syncIsMatching || syncIsMatchingEnded;
}

// ---- idle variations and footsteps

void SafeZonePlayerAnimator::UpdateIdleAnimation() {
  engine::Animator* a = cAnimator();
  const float m = a->GetFloat(Hash::moveMagnitudeFloat);
  const float w = allowIdleAnimationStates.GetWeight(*a, 0);
  const bool standing = w >= 0.99f && m <= 0.02f;
  // Lowered on each step, so a granted variation is requested for one step only.
  a->SetBool(Hash::idleBool, false);
  a->SetBool(Hash::resetIdleBool, !standing);
  if (!idleAnimCooldown.IsCooldownFinish()) return;
  if (standing && idleAnimationCount > 0) {
    a->SetInteger(Hash::idleTypeInt, engine::Random::Range(0, idleAnimationCount));
    a->SetBool(Hash::idleBool, true);
  }
  // Restarted even when the avatar was moving, so one that has just stopped does not fidget at
  // once.
  idleAnimCooldown.Trigger();
}

void SafeZonePlayerAnimator::UpdateFootsteps(float deltaTime) {
  // Setup switches the triggers on for the owner alone.
  if (!hasAuthority()) return;
  UpdateFootstepVolume(deltaTime, body()->position(), true);
}

// ---- replicated states

void SafeZonePlayerAnimator::SyncPlayAnimation(std::int32_t fullPathHash, int layer, float normalizedTime) {
  if (engine::Animator* a = cAnimator()) a->Play(fullPathHash, layer, normalizedTime);
  AfterSync();
}

void SafeZonePlayerAnimator::SyncCrossfadeAnimation(std::int32_t fullPathHash, int layer, float normalizedTime,
                                                    float transitionDuration) {
  engine::Animator* a = cAnimator();
  if (!a) return;
  // An avatar nobody sees gains nothing from a blend and would show a stale pose when it
  // comes into view.
  if (IsVisible()) a->CrossFade(fullPathHash, transitionDuration, layer, normalizedTime);
  else a->Play(fullPathHash, layer, normalizedTime);
  AfterSync();
}

void SafeZonePlayerAnimator::AfterSync() {
  QeSynchronization::KeyframeSynchronizationHandler* handler = synchronizationHandler();
  if (!handler) return;
  engine::NetworkIdentity* identity = handler->networkIdentity();
  if (identity && identity->hasAuthority()) handler->SendLocalSync();
  else handler->SetDirty();
}

// ---- remote interpolation

void SafeZonePlayerAnimator::PreHandleUpdate(float, int) {
  if (hasAuthority()) return;
  const engine::Transform* b = body();
  // Taken before the step moves the body; this pose is where the visible model's blend begins.
  interpolation.BeginUpdate(b->position(), b->rotation());
}

void SafeZonePlayerAnimator::PrepareInterpolation(float deltaTime, int) {
  if (hasAuthority()) return;
  const engine::Transform* b = body();
  interpolation.Prepare(engine::Time::time(), engine::Time::deltaTime(), deltaTime, b->position(), b->rotation(), true);
}

void SafeZonePlayerAnimator::InterpolateVisible(float, float, float currentTime) {
  if (hasAuthority() || !interpolation.handledUpdateOnce) return;
  engine::Transform* b = body();
  Vector3 visible;
  if (appliedPositionSynchronization) {
    // The replicated position is continuous by itself: follow it every frame.
    ApplyPositionSynchronization();
    visible = b->position();
  } else {
    // With a start at x = 0, the body at x = 1 and a progress of 0.25, the model shows at x =
    // 0.25.
    visible = Vector3::Lerp(interpolation.interpolationStartPosition, b->position(),
                            interpolation.Progress(currentTime));
  }
  // The body itself is left out, because writing the blended position to it would feed the
  // smoothing into the next update.
  if (engine::Transform* shown = interpolatedTransform.Get(); shown && shown != b) shown->SetPosition(visible);
}

void SafeZonePlayerAnimator::HandleRotation(float deltaTime) {
  UpdateRotation(GetAngleToForward(), rotateSpeedWhenMoving, deltaTime);
}

void SafeZonePlayerAnimator::UpdateFaceDirectionAndAimTarget() {
  // The camera belongs to the local player, so it must not steer the facing of other avatars.
  if (!hasAuthority()) return;
  if (PlayerCameraController* camera = PlayerCameraController::instance())
    SafeZonePlayerMotor::UpdateFaceDirectionAndAimTarget(camera->GetForwardDirection(), camera->GetAimTarget());
}

}  // namespace Korvane

KORVANE_DEFINE_TYPE(Korvane::SafeZonePlayerAnimator)
