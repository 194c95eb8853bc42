/*
 * Decides when the hub avatar is updated and runs the update. Update steps the owner at once and
 * usually registers other avatars with the shared update manager, at a level of detail that
 * depends on visibility. HandleUpdate is the step: input feeds movement, movement feeds animation
 * and body motion, and the camera, facing and rotation follow from the result. GotoPos hands the
 * owner over to automatic navigation, which CheckPlayerInput ends when the stick changes.
 * LateUpdate guarantees a first step before the equipment is mounted.
 */
#include "safezone/safezone_player_controller.h"

#include "character/player/map_marker.h"

#include <cmath>
#include <limits>

#include "character/player/player_camera_controller.h"
#include "character/player/player_motor.h"
#include "character/player/unit_update_manager.h"
#include "engine/core/game_object.h"
#include "engine/core/time.h"
#include "engine/math/mathf.h"

namespace Korvane {

void SafeZonePlayerController::Initialize() {
  SafeZonePlayerAnimator::Initialize();
  cameraStateController_ = gameObject()->GetComponent<PlayerCameraStateController>();
}

void SafeZonePlayerController::Setup() {
  SafeZonePlayerAnimator::Setup();
  // Restarts the frame count by which Update later lifts the AlwaysAnimate mode that the base
  // Setup has just set.
  framesSinceSetup_ = 0;
  ResetCamera();
  if (hasAuthority()) {
    mine_.Get() = engine::Ref<SafeZonePlayerController>(this);
    MapUser::MakeLocal(gameObject());  // the hub's minimap centres on the avatar
  }
}

void SafeZonePlayerController::OnDestroy() {
  // Another avatar may have become the local one since, and its entry has to stay.
  if (mine_.Get().Get() == this) mine_.Get() = nullptr;
  SafeZonePlayerAnimator::OnDestroy();
}

UnitUpdateManager* SafeZonePlayerController::updateManager() {
  // Looked up again for as long as no manager is found, so an avatar may wake before its manager.
  if (!updateManager_) updateManager_ = engine::Ref<UnitUpdateManager>(UnitUpdateManager::GetManager(updateManagerIdentifier));
  return updateManager_.Get();
}

int SafeZonePlayerController::CoarseLevel() {
  UnitUpdateManager* m = updateManager();
  return m ? m->GetMaxLodLevel() : 0;
}

void SafeZonePlayerController::RegisterUpdate(int targetLodLevel) {
  if (UnitUpdateManager* m = updateManager()) m->RegisterUnitUpdate(this, false, targetLodLevel);
}

bool SafeZonePlayerController::IsVisible() const {
  // An avatar without listed renderers counts as visible, or it would be treated as hidden for
  // good.
  if (renderers.empty()) return true;
  for (const auto& r : renderers)
    if (const engine::Renderer* renderer = r.Get(); renderer && renderer->isActiveAndEnabled()) return true;
  return false;
}

void SafeZonePlayerController::Update() {
  // The first frame animates fully so the pose is valid; from the next one an unseen avatar's
  // animator may skip its transforms.
  if (framesSinceSetup_ < 2 && ++framesSinceSetup_ == 2)
    if (engine::Animator* a = cAnimator()) a->cullingMode = engine::AnimatorCullingMode::CullUpdateTransforms;
  const float frameTime = engine::Time::deltaTime();
  if (auto* handler = synchronizationHandler(); handler && !hasAuthority())
    handler->UpdatePlayback(frameTime, PlayerMotor::IsHeadlessServer());
  // With nothing to show, each avatar here takes the coarsest level, the owner included; without a
  // manager it steps every frame.
  if (PlayerMotor::IsHeadlessServer()) {
    if (updateManager()) RegisterUpdate(CoarseLevel());
    else HandleUpdate(frameTime, 0);
    return;
  }
  const bool visible = IsVisible();
  if (hasAuthority() || !updateManager()) {
    HandleUpdate(frameTime, 0);
  } else if (visible) {
    engine::Animator* a = cAnimator();
    // A delta of 0 refreshes the pose at once without asking for time to advance. It serves the
    // first step and an avatar coming back into view whose animator may have skipped its
    // transforms.
    if (!updatedOnce || (!wasVisible && a && a->cullingMode != engine::AnimatorCullingMode::AlwaysAnimate))
      HandleUpdate(0, 0);
    else if (IsObserved())
      RegisterUpdate(0);
    else
      RegisterUpdate(CoarseLevel() - maxUpdateLodLevelOffset);
  } else {
    // With a coarsest level of 3 and an offset of 1, for example, this asks for level 2.
    RegisterUpdate(CoarseLevel() - maxUpdateLodLevelOffset);
  }
  // Stored last, because the test above compares with the previous frame.
  wasVisible = visible;
}

void SafeZonePlayerController::HandleUpdate(float deltaTime, int lod) {
  const float now = engine::Time::time();
  deltaTime = ApplyUpdateTimeCorrection(deltaTime, lod, now, lastUpdateTime, timeCorrection, maxTimeCorrectionFactor,
                                updateTimeCorrectionSpeed);
  lastUpdateTime = now;
  // Only the owner plans paths.
  if (engine::NavAgent* a = agent()) a->SetEnabled(hasAuthority());
  ++updateCount;
  lastUpdateDeltaTime = deltaTime;
  lastUpdateLod = lod;
  // Has to precede anything that moves the body: it records the start pose of the window that
  // PrepareInterpolation closes at the end.
  PreHandleUpdate(deltaTime, lod);
  CheckPlayerInput();
  UpdateMovement();
  UpdateAnimator(deltaTime, true);
  UpdateVisibility();
  if (hasAuthority()) {
    if (PlayerCameraStateController* states = cameraStateController()) states->UpdateCameraState();
    UpdateCamera();
  }
  UpdateFaceDirectionAndAimTarget();
  HandleRotation(deltaTime);
  UpdateRagdoll();
  UpdateMapMarker();
  updatedOnce = true;
  PrepareInterpolation(deltaTime, lod);
}

void SafeZonePlayerController::GotoPos(engine::Transform* target, std::function<void()> onTargetReached,
                                       std::function<void()> onNavigationCancelled, bool disableMoveControl) {
  AutoNavigationController* nav = autoNav();
  // Without authority or a navigation controller the request is dropped and neither callback is
  // called.
  if (!hasAuthority() || !nav) return;
  nav->SetDestination(target, std::move(onTargetReached), disableMoveControl);
  onNavigationCancelled_ = std::move(onNavigationCancelled);
  const PlayerInput* in = playerInput();
  // Remembering the stick lets a walk begin while it is held. Starting at (0, 1), holding it there
  // changes nothing, while letting go to (0, 0) cancels the walk.
  lastPlayerMoveVector = in ? in->moveVector : engine::Vector2{0, 0};
}

void SafeZonePlayerController::CheckPlayerInput() {
  if (!hasAuthority()) return;
  AutoNavigationController* nav = autoNav();
  const engine::NavAgent* a = agent();
  if (!nav || !nav->isMoving || !a || !a->isActiveAndEnabled()) {
    UpdateInput();
    return;
  }
  // The stick is still read during a walk, since a change in it is what cancels the walk.
  ReadTouchControls();
  const PlayerInput* in = playerInput();
  const engine::Vector2 stick = in ? in->moveVector : engine::Vector2{0, 0};
  // The limit is squared, so a change of 0.00001 is enough.
  if ((stick - lastPlayerMoveVector).sqrMagnitude() >= 1e-10f) {
    nav->ForceStop();
    // Taken first: the callback may start another walk with a callback of its own.
    std::function<void()> cancelled = std::move(onNavigationCancelled_);
    onNavigationCancelled_ = nullptr;
    if (cancelled) cancelled();
  }
  UpdateCameraInput();
}

void SafeZonePlayerController::UpdateCameraInput() {
  AutoNavigationController* nav = autoNav();
  const engine::NavAgent* a = agent();
  if (!hasAuthority() || !nav || !nav->isMoving || !a) {
    SafeZonePlayerMotor::UpdateCameraInput();
    return;
  }
  engine::Transform* destination = nav->destination();
  // Until a path is ready the camera keeps its rotation.
  if (a->pathPending() || !a->hasPath() || !destination) return;
  PlayerCameraController* camera = PlayerCameraController::instance();
  if (!camera) return;
  // Within 5 units of the goal the camera turns to the way the avatar will face there; before that
  // it follows the direction of travel.
  engine::Vector3 look = (a->nextPosition() - destination->position()).magnitude() <= 5 ? destination->forward()
                                                                                         : a->desiredVelocity();
  look.y = 0;
  // A waiting agent has no direction to normalise, so the camera stays put.
  if (look.sqrMagnitude() <= 0) return;
  float yaw = 0, pitch = 0;
  PlayerCameraController::CalculateRotation(look.normalized(), yaw, pitch);
  // A frame of 0.02 s closes 6% of the remaining angle, while the pitch levels out toward 0.
  const float t = 3 * engine::Time::deltaTime();
  camera->SetRotation(engine::Mathf::LerpAngle(camera->horizontal, yaw, t),
                      engine::Mathf::LerpAngle(camera->vertical, 0, t));
}

float SafeZonePlayerController::GetAngleToForward() {
  const AutoNavigationController* nav = autoNav();
  // The goal's forward is taken into the body's own space, so the angle shrinks to 0 as the avatar
  // comes to face that way.
  if (nav && nav->isLookingTarget && nav->destination())
    return PlayerMotor::YawToForward(body()->InverseTransformDirection(nav->destination()->forward()));
  return SafeZonePlayerAnimator::GetAngleToForward();
}

void SafeZonePlayerController::HandleRotation(float deltaTime) {
  const AutoNavigationController* nav = autoNav();
  if (!nav || !nav->isLookingTarget || !nav->destination()) {
    SafeZonePlayerAnimator::HandleRotation(deltaTime);
    return;
  }
  engine::Vector3 face = nav->destination()->forward();
  face.y = 0;
  // A goal pointing straight up or down leaves no heading, and the body keeps its rotation.
  if (face.sqrMagnitude() <= 0) return;
  engine::Transform* b = body();
  b->SetRotation(engine::Quaternion::Slerp(b->rotation(), engine::Quaternion::LookRotation(face.normalized()), 5 * deltaTime));
}

void SafeZonePlayerController::ResetCamera() {
  if (!hasAuthority()) return;
  if (PlayerCameraStateController* states = cameraStateController()) states->ResetCamera(GetEffectiveForward());
  UpdateCamera();
}

void SafeZonePlayerController::UpdateCamera() {
  if (!hasAuthority()) return;
  if (PlayerCameraController* camera = PlayerCameraController::instance())
    camera->UpdateCamera(false, body()->position(), GetEffectiveForward(), 0, 1, std::numeric_limits<float>::infinity());
}

void SafeZonePlayerController::LateUpdate() {
  // An avatar that was only registered may not have been stepped yet; this gives it a pose before
  // the equipment is placed on it.
  if (!updatedOnce) HandleUpdate(engine::Time::deltaTime(), 0);
  if (SafeZonePlayerEquipmentHandler* equipment = equipmentHandler()) {
    equipment->UpdateUnequippedWeaponMountingPoint();
    equipment->UpdateEquipmentMountings();
  }
}

}  // namespace Korvane

KORVANE_DEFINE_TYPE(Korvane::SafeZonePlayerController)
