/*
 * Runs a soldier's frame. Update decides whether the character is updated at once or queued with
 * the update manager, HandleUpdate advances input, life and animation, and LateUpdate finishes
 * with camera, aim, rotation and the shown pose. HandleUpdate leaves its time step, level and the
 * handledUpdate flag for LateUpdate, which clears the flag again. Soldiers with authority drive
 * the camera; the others take aim and life from synchronization. Setup, NoteAuthority and
 * OnDestroy keep the world's references to the local soldier in step with its authority and
 * lifetime.
 */
#include "character/player/player_controller.h"

#include <algorithm>
#include <cmath>

#include "character/animation/hash.h"
#include "character/animation/soldier_animation_steps.h"
#include "character/player/player_camera_controller.h"
#include "engine/core/game_object.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/math/mathf.h"
#include "gameserver/replication/body_synchronization.h"
#include "foundation/player_references.h"
#include "foundation/rig_interpolator.h"

namespace Korvane {
namespace {

using engine::Mathf;

engine::WorldLocal<engine::Event<>> playerSpawned;

// The token of each local soldier's field-of-view modifier, by soldier.
struct FovSubscription {
  // Kept beside the token because the token has to go back to the event that issued it, and the
  // current camera may be a different one by then.
  engine::Ref<PlayerCameraController> camera;
  engine::EventToken token;
};
engine::WorldLocal<FovSubscription> fovSubscription;

}  // namespace

engine::Event<>& PlayerController::onPlayerSpawn() { return playerSpawned.Get(); }

UnitUpdateManager* PlayerController::updateManager() {
  // An empty reference is looked up again on each call, so a manager that is created later or
  // replaced is found.
  if (!updateManagerLooked_ || !updateManager_) {
    updateManager_ = engine::Ref<UnitUpdateManager>(UnitUpdateManager::GetManager(updateManagerIdentifier));
    updateManagerLooked_ = true;
  }
  return updateManager_.Get();
}

int PlayerController::CoarseLevel() {
  UnitUpdateManager* m = updateManager();
  return m ? m->GetMaxLodLevel() : 0;
}

void PlayerController::RegisterUpdate(bool cancelExistingUpdate, int targetLodLevel) {
  if (UnitUpdateManager* m = updateManager()) m->RegisterUnitUpdate(this, cancelExistingUpdate, targetLodLevel);
}

bool PlayerController::IsInSight() const { return lineOfSightInSight && lineOfSightInSight(); }

bool PlayerController::ShouldBeVisible() {
  if (hasAuthority()) return true;
  // Copies of other players' soldiers stay hidden until PostUpdate has run once, so they do not
  // appear before their first pose.
  return PlayerMotor::ShouldBeVisible() && updatedOnce;
}

// ---- set-up and tear-down

void PlayerController::Initialize() {
  PlayerMotor::Initialize();
  cameraStateController_ = GetComponent<PlayerCameraStateController>();
  animator_ = gameObject()->GetComponentInChildren<engine::Animator>(true);
}

void PlayerController::Setup() {
  PlayerMotor::Setup();
  if (hasAuthority()) {
    // Comes before the spawn event below, so its listeners already find the local soldier.
    mine_.Get() = engine::Ref<PlayerController>(this);
    NoteAuthority();
    if (PlayerCameraController* camera = playerCameraController()) {
      FovSubscription& s = fovSubscription.Get();
      // An earlier subscription goes first. The lambda captures a bare this, so one left behind
      // would call into a soldier that may be gone, and two would change the view twice.
      if (s.camera) s.camera->onModifyCameraFOV.Unsubscribe(s.token);
      s.camera = engine::Ref<PlayerCameraController>(camera);
      s.token = camera->onModifyCameraFOV.Subscribe([this](float& fov) { OnModifyCameraFOV(fov); });
    }
    onPlayerSpawn().Invoke();
  } else {
    // Culling spheres are kept only for soldiers without authority; the local one is updated in
    // full whether it is culled or not.
    cullable.Initialize();
    cullable.UpdateBoundingSpheres(transform());
  }
  ResetCamera();
}

void PlayerController::NoteAuthority() {
  const bool authority = hasAuthority();
  // Called every frame, but acts only when authority changes. On losing it the shared reference is
  // cleared only if it still names this soldier, since another may have taken it over.
  if (authority == referencedAuthority_) return;
  referencedAuthority_ = authority;
  if (authority) PlayerReferences::SetLocalPlayer(gameObject());
  else if (PlayerReferences::localPlayer() == gameObject()) PlayerReferences::SetLocalPlayer(nullptr);
}

void PlayerController::OnDestroy() {
  PlayerMotor::OnDestroy();
  if (PlayerReferences::localPlayer() == gameObject()) PlayerReferences::SetLocalPlayer(nullptr);
  // Only the soldier that is still the current local one removes the field-of-view modifier, so
  // destroying an older one leaves its successor's in place.
  if (mine_.Get().Get() == this) {
    mine_.Get() = nullptr;
    FovSubscription& s = fovSubscription.Get();
    if (s.camera) s.camera->onModifyCameraFOV.Unsubscribe(s.token);
    s = {};
  }
  cullable.Dispose();
}

// ---- each frame

void PlayerController::Update() {
  NoteAuthority();
  const float frameTime = engine::Time::deltaTime();
  // The animator is stepped by hand in UpdateAnimator; left enabled it would also advance by
  // itself.
  if (engine::Animator* a = animator()) a->SetEnabled(false);
  // The owner plays nothing back: what it buffered before it was given authority (the
  // spawn's state) is stale, and would keep overwriting its own replicated parts.
  if (auto* handler = synchronizationHandler(); handler && !hasAuthority())
    handler->UpdatePlayback(frameTime, IsHeadlessServer());

  // A headless server ends its frame here, with no regard to visibility: each soldier is queued at
  // the coarsest level, or updated at once when there is no manager.
  if (IsHeadlessServer()) {
    if (updateManager()) RegisterUpdate(false, CoarseLevel());
    else HandleUpdate(frameTime, 0);
    return;
  }

  timeAfterDead = IsDead() ? timeAfterDead + frameTime : 0.0f;
  const bool visible = IsVisible() && !IsCulled();
  const bool inSight = visible && IsInSight();

  PlayerController* local = mine();
  // The local soldier and the unit that killed it skip the queue and are updated every frame.
  if ((local && local->killerUnit.Get() == this) || hasAuthority() || !updateManager()) {
    HandleUpdate(frameTime, 0);
  } else if (!visible) {
    // Out of view the rate drops: with a coarsest level of 4 and an offset of 1, level 3 is
    // requested.
    RegisterUpdate(false, CoarseLevel() - maxUpdateLodLevelOffset);
  } else if (!updatedOnce) {
    // The negative level makes UpdateAnimator force an evaluation, and the zero time step asks for
    // a pose without moving on.
    HandleUpdate(0, -1);
  } else if (!IsRagdolled() &&
             ((!wasVisible && animator() && animator()->cullingMode != engine::AnimatorCullingMode::AlwaysAnimate) ||
              (inSight && !wasInSight))) {
    // The soldier has just come back into view, so its pose is refreshed before it is drawn.
    if (!wasVisible) HandleUpdate(0, -1);
    // Decides whether the update under way ends soon enough. With an end time of 10.5, a time of
    // 10.2 and a threshold of 0.2, the remaining 0.3 s is too long, so that update is cancelled
    // and a new one requested.
    if (interpolationEndTime - engine::Time::time() > cancelPreviousUpdateWhenBecomeInSightThreshold) {
      RecordRig();
      RegisterUpdate(true, minLodLevelWhenBecomeInsight);
    } else {
      RegisterUpdate(false, 0);
    }
  } else if (timeAfterDead < reduceSimulationRateTimeAfterDead && inSight) {
    // The usual branch for a living soldier in sight, as timeAfterDead is 0 until death. A body
    // keeps this rate only for a while and then falls to the coarser one below.
    RegisterUpdate(false, 0);
  } else {
    RegisterUpdate(false, CoarseLevel() - maxUpdateLodLevelOffset);
  }
  // Stored after the decisions above, which need last frame's values to notice a soldier coming
  // into view or sight.
  wasVisible = visible;
  wasInSight = inSight;
}

void PlayerController::HandleUpdate(float deltaTime, int lod) {
  const float now = engine::Time::time();
  deltaTime = ApplyUpdateTimeCorrection(deltaTime, lod, now, lastUpdateTime, timeCorrection, maxTimeCorrectionFactor,
                                        updateTimeCorrectionSpeed);
  // Overwritten only after the correction above has read the previous time.
  lastUpdateTime = now;
  // LateUpdate needs to know that an update happened and to use the same time step and level, so
  // all three are left for it here.
  handledUpdate = true;
  updateDeltaTime = deltaTime;
  updateLod = lod;
  PreHandleUpdate(deltaTime, lod);
  UpdateInput();
  // The owner decides about its own respawn; the others follow the replicated life.
  if (hasAuthority()) HandleRespawn();
  else ApplyLifeSynchronization();
  UpdateVisibility();
  UpdateAnimator(deltaTime, !updatedOnce || lod < 0);
}

// Only noted here. UpdateInterpolation applies it in LateUpdate and then clears it.
void PlayerController::HandleInterpolation(float, float, float currentTime) { interpolationCurrentTime = currentTime; }

void PlayerController::UpdateAnimator(float deltaTime, bool forceEvaluate) {
  if (engine::Animator* a = animator()) SoldierAnimation::AdvanceAnimator(*a, deltaTime, forceEvaluate);
  // Root-motion stand-in: the local soldier's body follows its move vector.
  Actor* body = actor();
  // A forced pose with a zero time step does not move the body.
  if (body && hasAuthority() && deltaTime > 0) {
    body->CheckGround();
    body->Move(globalMoveVector * locomotionSpeed, deltaTime);
  }
  // Another process's soldier takes the replicated pose from its animated layer's motion;
  // without an animator nothing else would, and the copy would stay where it was spawned
  // while its owner walks and respawns elsewhere.
  if (body && !hasAuthority() && !animator() && !IsDead()) {
    if (auto* sync = GetComponent<ActorSynchronization>()) sync->ApplyPositionSynchronization();
  }
}

void PlayerController::LateUpdate() {
  // These answers are taken once at the start, so the whole method works with the same ones even
  // if a step below changes them.
  const bool dead = IsDead();
  const bool isVisible = IsVisible();
  const bool isSphereVisible = isVisible && !IsCulled();
  const bool isInSight = isSphereVisible && IsInSight();
  // Makes sure the first LateUpdate reaches PostUpdate whichever way Update went, even when it
  // only queued a request.
  if (!updatedOnce) HandleUpdate(engine::Time::deltaTime(), -1);
  if (handledUpdate) {
    PostUpdate(updateDeltaTime, dead, isVisible, isSphereVisible, isInSight);
    if (!dead) {
      PrepareForInterpolation(isVisible, isSphereVisible, updateDeltaTime, updateLod);
      UpdateInterpolation(isVisible, isSphereVisible, isInSight);
    }
  } else if (!dead) {
    // Frames between updates still move the shown pose along. The dead are left out in both
    // branches.
    UpdateInterpolation(isVisible, isSphereVisible, isInSight);
  }
  // A soldier that is neither in sight nor updated this frame skips the ragdoll work, except on a
  // headless server.
  if (IsHeadlessServer() || (isVisible && isInSight) || handledUpdate) LateUpdateRagdoll();
  UpdateMapMarker();
  if (!hasAuthority()) cullable.UpdateBoundingSpheres(transform());
  // Cleared at the end because the ragdoll condition above still reads it.
  handledUpdate = false;
}

void PlayerController::PostUpdate(float deltaTime, bool dead, bool isVisible, bool, bool) {
  if (hasAuthority()) {
    // The camera is placed before the aim is read from it below; the other way round, the soldier
    // would aim by last frame's view.
    UpdateCameraState();
    if (cameraFollowPlayer) UpdateCamera();
  }
  if (!dead) {
    if (hasAuthority()) {
      if (PlayerCameraController* camera = playerCameraController()) {
        // While throwing a grenade from cover the aim stays where the throw began.
        const engine::Vector3 target = IsThrowingGrenadeFromCover() ? aimTarget : camera->GetAimTarget();
        UpdateFaceDirectionAndAimTarget(camera->GetForwardDirection(), target, true, deltaTime);
      }
    } else {
      SyncUpdateFaceDirectionAndAimTarget(deltaTime, isVisible);
    }
    // Follows the aim update in either branch, so the body turns by this update's facing.
    UpdateRotation(GetAngleToForward(), rotateSpeed, 180, deltaTime);
  }
  if (engine::Animator* a = animator()) a->SetEnabled(false);
  // From here on copies may be shown, and evaluations are forced only for negative levels.
  updatedOnce = true;
}

bool PlayerController::IsThrowingGrenadeFromCover() const {
  const engine::Animator* a = animator();
  if (!a || a->layerCount() == 0) return false;
  auto throwing = [](int32_t tag) {
    return tag == Hash::throwGrenadeWhenCoveringTag || tag == Hash::throwGrenadeFromCoverTag ||
           tag == Hash::throwGrenadeFromCoverUpTag;
  };
  // During a fade the state being entered counts too, so the aim is held from the start of the
  // throw's blend and not only once it has finished.
  return throwing(a->GetCurrentStateSnapshot(0).tagHash) ||
         (a->IsInTransition(0) && throwing(a->GetNextStateSnapshot(0).tagHash));
}

void PlayerController::PrepareForInterpolation(bool, bool, float deltaTime, int) {
  // An update of 0.1 s made at time 12 ends at 12.1. Update compares this with the clock to judge
  // how long the present one still runs.
  interpolationEndTime = engine::Time::time() + deltaTime;
}

void PlayerController::UpdateInterpolation(bool isVisible, bool isSphereVisible, bool isInSight) {
  if (!interpolationCurrentTime) {
    // Updated in full this frame (or not scheduled at all): the model shows the body as it is.
    engine::Transform* root = VisualRoot();
    // Without this the model would stay at its last interpolated place after the soldier changes
    // to direct updates.
    if (Actor* body = actor(); root && body) root->SetPositionAndRotation(body->position(), body->rotation());
    return;
  }
  ApplyInterpolation(isVisible, isSphereVisible, isInSight, *interpolationCurrentTime);
  // Each value serves one frame; unless HandleInterpolation brings a new one, the next frame shows
  // the body's own pose.
  interpolationCurrentTime.reset();
}

void PlayerController::RecordRig() {
  if (auto* rig = GetComponent<QeOptimization::RigInterpolator>()) rig->RecordRig();
}

void PlayerController::FixedUpdate() {
  FixedUpdateMotor();
  HandleAimingAndShooting();
  FixedUpdateRagdoll();
  FinalizePhysicsUpdate();
}

// ---- camera

void PlayerController::UpdateCameraState() {
  if (!hasAuthority()) return;
  if (cameraFollowPlayer) {
    if (PlayerCameraStateController* s = cameraStateController()) s->UpdateCameraState();
  } else if (PlayerCameraController* camera = playerCameraController()) {
    // Taken whole instead of blended, as PostUpdate does not call UpdateCamera while
    // cameraFollowPlayer is false.
    camera->SetCameraState(deathState, true);
  }
}

void PlayerController::ResetCamera() {
  if (!hasAuthority()) return;
  if (PlayerCameraStateController* s = cameraStateController()) s->ResetCamera(actor() ? actor()->forward() : transform()->forward());
  // Reset only prepares angles and weights, so the camera is placed right away.
  UpdateCamera();
}

void PlayerController::TeleportTo(engine::Vector3 position, engine::Quaternion rotation) {
  PlayerMotor::TeleportTo(position, rotation);
  // Comes after the move, because the reset takes its direction from the body.
  ResetCamera();
}

// ---- life

void PlayerController::OnDie(IDamageDealer* dealer, std::uint32_t deathCount) {
  killer = dealer;
  const auto& lookup = unitOfDealer.Get();
  // Left empty when no lookup is installed or there is no dealer. Update reads it to give the
  // killer full updates.
  killerUnit = engine::Ref<Unit>(lookup && dealer ? lookup(dealer) : nullptr);
  if (hasAuthority()) {
    // Following stops before the listeners of onDie run, so they already find the camera released.
    cameraFollowPlayer = false;
    onDie.Invoke(dealer, deathCount);
  }
}

void PlayerController::OnRespawn() {
  if (hasAuthority()) {
    cameraFollowPlayer = true;
    // Raised before the killer is cleared, so listeners can still see who it was.
    onRespawn.Invoke();
    killer = nullptr;
    killerUnit = nullptr;
  }
  ResetCamera();
}

// ---- gameplay events

void PlayerController::OnCoverPeek() { PlayerMotor::OnCoverPeek(); onCoverPeek.Invoke(); }
// In each of these handlers the motor acts first and the event follows, so listeners see the
// motor's new state.
void PlayerController::OnEvade() { PlayerMotor::OnEvade(); onEvade.Invoke(); }
void PlayerController::OnEnterCover() { PlayerMotor::OnEnterCover(); onEnterCover.Invoke(); }
void PlayerController::OnEnterCrouchCover() { PlayerMotor::OnEnterCrouchCover(); onEnterCrouchCover.Invoke(); }
void PlayerController::OnExitCover() { PlayerMotor::OnExitCover(); onExitCover.Invoke(); }
void PlayerController::OnVault() { PlayerMotor::OnVault(); onVault.Invoke(); }
void PlayerController::OnClimb() { PlayerMotor::OnClimb(); onClimb.Invoke(); }
void PlayerController::OnSprint() { PlayerMotor::OnSprint(); onSprint.Invoke(); }
void PlayerController::OnMeleeAttack() { PlayerMotor::OnMeleeAttack(); onMeleeAttack.Invoke(); }
void PlayerController::OnThrowGrenadeFromCover() { PlayerMotor::OnThrowGrenadeFromCover(); onThrowGrenadeFromCover.Invoke(); }
void PlayerController::OnThrowGrenade() { PlayerMotor::OnThrowGrenade(); onThrowGrenade.Invoke(); }
void PlayerController::OnSwitchWeapon() { PlayerMotor::OnSwitchWeapon(); onSwitchWeapon.Invoke(); }
void PlayerController::OnReload() { PlayerMotor::OnReload(); onReload.Invoke(); }

}  // namespace Korvane

KORVANE_DEFINE_TYPE(Korvane::PlayerController)
