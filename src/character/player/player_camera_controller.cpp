/*
 * Turns look input into a yaw and a pitch, and from these poses the camera around a followed root
 * point. UpdateInput only changes the two angles; UpdateCamera reads them, runs the placement
 * steps in a fixed order and is where the transform gets moved. SetCameraState picks a target by
 * name from the dictionary that Awake fills, and UpdateCamera blends the current state towards it.
 * Kicks wait in a list that UpdateCamera drains, so neither recoil nor a state change shows before
 * the next placement. UpdateInput scales by the sensitivity and magnification that the last
 * placement left behind.
 */
#include "character/player/player_camera_controller.h"

#include <algorithm>
#include <cmath>

#include "engine/core/game_object.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/core/world_local.h"
#include "engine/math/mathf.h"
#include "engine/prefs/player_prefs.h"
#include "character/player/unit_update_manager.h"
#include "foundation/cullable.h"
#include "foundation/math_utility.h"
#include "foundation/player_references.h"

namespace Korvane {
namespace {

using engine::Mathf;
using engine::Quaternion;
using engine::Vector3;

// Returns a number, not a yes or no: v itself when it is finite, 0 for NaN or infinity. The
// negated calls below pass a Vector3 and so use another overload.
float IsFinite(float v) { return std::isfinite(v) ? v : 0.0f; }

// The point at most `maxDistance` from `anchor` on the way to `point`.
Vector3 WithinReach(Vector3 anchor, Vector3 point, float maxDistance) {
  // With the anchor at 0, a point 4 units away and a limit of 1.5, the result lies 1.5 units out
  // in the same direction. For limits of 0 or more a zero length is never divided by, since 0 is
  // not greater than the limit.
  const Vector3 d = point - anchor;
  const float length = d.magnitude();
  return length > maxDistance ? anchor + d / length * maxDistance : point;
}

}  // namespace

void PlayerCameraState::BlendTowards(const PlayerCameraState& to, float t) {
  // The caller passes speed times frame time, which goes past 1 on a long frame (10 * 0.15 = 1.5).
  // Clamped, the blend then lands on the target instead of beyond it.
  t = Mathf::Clamp01(t);
  cameraFOV = Mathf::Lerp(cameraFOV, to.cameraFOV, t);
  sensitivity = Mathf::Lerp(sensitivity, to.sensitivity, t);
  cameraPivotSmoothTime = Mathf::Lerp(cameraPivotSmoothTime, to.cameraPivotSmoothTime, t);
  cameraPivotMaxDelayDistance = Mathf::Lerp(cameraPivotMaxDelayDistance, to.cameraPivotMaxDelayDistance, t);
  cameraGlobalSmoothTime = Mathf::Lerp(cameraGlobalSmoothTime, to.cameraGlobalSmoothTime, t);
  cameraGlobalMaxDelayDistance = Mathf::Lerp(cameraGlobalMaxDelayDistance, to.cameraGlobalMaxDelayDistance, t);
  alignCameraStartAngle = Mathf::Lerp(alignCameraStartAngle, to.alignCameraStartAngle, t);
  alignCameraEndAngle = Mathf::Lerp(alignCameraEndAngle, to.alignCameraEndAngle, t);
  alignmentHeight = Mathf::Lerp(alignmentHeight, to.alignmentHeight, t);
  pivot = Vector3::Lerp(pivot, to.pivot, t);
  offset = Vector3::Lerp(offset, to.offset, t);
  frontTilting = Vector3::Lerp(frontTilting, to.frontTilting, t);
}

void PlayerCameraController::Awake() {
  Singleton::Awake();
  // Where the foundation's sounds listen from and its billboards face (a duplicate that is
  // going away leaves the registered rig alone).
  if (instance() == this) PlayerReferences::SetCameraRig(transform());
  // Must come before SetCamera below, because CameraTransform falls back to this object's own
  // transform as long as no camera is set.
  if (!camera) camera = gameObject()->GetComponent<engine::Camera>();
  UnitUpdateRequest::SetCamera(CameraTransform());  // the scheduler ranks units by nearness to it
  cameraStatesDict.clear();
  for (const PlayerCameraState& s : cameraStates) cameraStatesDict[s.name] = s;  // a later one replaces
  auto it = cameraStatesDict.find(defaultCameraState);
  // A default name missing from the list gives the struct's built-in numbers, so the camera also
  // works with no states set up.
  targetCameraState = it != cameraStatesDict.end() ? it->second : PlayerCameraState{};
  currentCameraState = PlayerCameraState{};
  cullingWeight = 1;
  rotationWithoutRecoil = CameraTransform()->rotation();
}

engine::Event<engine::Camera*>& PlayerCameraController::OnFirstRun() {
  // The event belongs to the world and not to a rig, so a listener can subscribe before any rig
  // exists.
  static engine::WorldLocal<engine::Event<engine::Camera*>> firstRun;
  return firstRun.Get();
}

void PlayerCameraController::Start() {
  if (instance() != this) return;
  // Set before the event is raised, so a listener that asks hasRun() already gets true. It is set
  // even when there is no camera to announce.
  hasRun_ = true;
  if (engine::Camera* own = camera.Get()) OnFirstRun().Invoke(own);
}

void PlayerCameraController::OnDestroy() {
  Singleton::OnDestroy();
  // Both registrations are cleared only while they still point here; if another rig has registered
  // since, its entry stays.
  if (PlayerReferences::cameraRig() == transform()) PlayerReferences::SetCameraRig(nullptr);
  if (UnitUpdateRequest::camera() == CameraTransform()) UnitUpdateRequest::SetCamera(nullptr);
}

void PlayerCameraController::Update() {
  // Handed over every frame, so a manager that appears later, or a camera that is swapped, is
  // picked up without further calls.
  if (auto* manager = QeOptimization::CullingGroupManager::instance())
    if (camera) manager->SetTargetCamera(camera.Get());
}

engine::Transform* PlayerCameraController::CameraTransform() const {
  return camera ? camera->transform() : transform();
}

float PlayerCameraController::SensitivitySetting() { return engine::PlayerPrefs::GetFloat("Sensitivity", 5.0f); }

// ---- look input

void PlayerCameraController::UpdateInput(float h, float v) {
  const float dt = engine::Time::deltaTime();
  // State sensitivity 7, setting 5 and magnification 1 give 7 * 5 / 10 = 3.5 degrees per unit of
  // input. At magnification 4 it is 0.875, so a zoomed view turns more slowly.
  const float scale = currentCameraState.sensitivity * SensitivitySetting() / (currentAimMagnifcation * 10.0f);
  // A non-finite product counts as no movement. Added to the angles, it would stay in them for
  // good.
  engine::Vector2 input{IsFinite(h * scale), IsFinite(v * scale)};

  if (useInputSmoothBuffer) {
    // Real time, so the window keeps its length when game time is slowed or paused.
    const float now = engine::Time::realtimeSinceStartup();
    // Old entries go before the new one is added, so the buffer is never empty when it is averaged
    // below.
    std::erase_if(inputsBuffer, [&](const BufferedInput& e) { return e.time < now - inputSmoothBufferTime; });
    inputsBuffer.push_back({input, now});
    engine::Vector2 sum{0, 0};
    float weights = 0;
    float w = 1;
    for (const BufferedInput& e : inputsBuffer) {
      sum += e.input * w;
      weights += w;
      const float age = inputSmoothBufferTime > 0 ? (now - e.time) / inputSmoothBufferTime : 1.0f;
      w *= inputSmoothWeight * (1.0f - Mathf::Clamp01(age));
    }
    input = weights > 0 ? sum / weights : engine::Vector2{0, 0};
  }

  // At 60 frames a second this allows 1080 / 60 = 18 degrees per update on each axis, however
  // large the input is.
  const float limit = dt * kMaxTurnPerSecond;
  if (engine::Time::time() < constrainTargetRotationEndTime) {
    // While RotateTo is in force, yaw input is ignored but pitch input still counts. The speed
    // covers the largest possible difference, 180 degrees, in the given duration: 0.5 s gives 360
    // degrees a second, so a 90 degree turn is done after 0.25 s and the yaw is then held until
    // the end time.
    const float speed = constrainRotationDuration > 0 ? 180.0f / constrainRotationDuration : Mathf::Infinity;
    horizontal = Mathf::MoveTowardsAngle(horizontal, targetRotation.eulerAngles().y, speed * dt);
  } else {
    horizontal = Utilities::MathUtility::ClampAngle(horizontal + Mathf::Clamp(input.x, -limit, limit), -360, 360);
  }
  vertical = Utilities::MathUtility::ClampAngle(vertical - Mathf::Clamp(input.y, -limit, limit), -kMaxPitch, kMaxPitch);
}

// ---- placement

void PlayerCameraController::UpdateCamera(bool centeralize, Vector3 rootPosition, Vector3 forwardDirection,
                                          float additionalKickbackReturnSpeed, float aimMagnification,
                                          float aimSpeed) {
  const float dt = engine::Time::deltaTime();
  // Leaves before anything is changed, so kicks, blends and smoothing simply wait for the next
  // usable position.
  if (!IsFinite(rootPosition)) return;  // nothing sensible to follow
  if (!IsFinite(forwardDirection)) forwardDirection = Vector3::zero;
  // The look scale and the field of view divide by the magnification, so zero, negative and
  // non-finite values are taken as 1.
  aimMagnification = std::isfinite(aimMagnification) && aimMagnification > 0 ? aimMagnification : 1.0f;
  aimSpeed = IsFinite(aimSpeed);
  additionalKickbackReturnSpeed = IsFinite(additionalKickbackReturnSpeed);

  // 1. culling mask
  if (camera) camera->cullingMask = isScopeEnabled && isScopeEnabled() ? scopeCullingLayerMask : normalCullingLayerMask;

  // 2. magnification and centring
  currentAimMagnifcation = Mathf::Lerp(currentAimMagnifcation, aimMagnification, dt * aimSpeed);
  // Centring closes its gap half as fast again as the magnification: with aimSpeed 10 and a 0.02 s
  // frame, the magnification covers 0.2 of what remains and centring 0.3.
  currentCentralizing = Mathf::Lerp(currentCentralizing, centeralize ? 1.0f : 0.0f, aimSpeed * 1.5f * dt);

  // 3. rotations
  const Quaternion Y = Quaternion::AngleAxis(horizontal, Vector3::up);
  // Pitch turns about the already yawed right axis, which keeps the horizon level. The pivot below
  // is turned by Y alone and the offset by R, so looking up or down swings the camera around the
  // pivot without moving the pivot itself.
  const Quaternion R = Y * Quaternion::AngleAxis(vertical, Vector3::right);

  // 4. the current state before this update's blending
  Vector3 pivot = currentCameraState.pivot;
  // These copies are taken before step 8, so pivot, offset and tilt lag the blend by one update,
  // while the smoothing times and the field of view are read after it.
  Vector3 offset = currentCameraState.offset;
  const Vector3 frontTilting = currentCameraState.frontTilting;

  // 5. alignment with the body's facing
  const Quaternion facing =
      forwardDirection == Vector3::zero ? Quaternion::identity : Quaternion::LookRotation(forwardDirection);
  const float angle = Quaternion::Angle(Y, facing);
  // With a start angle of 90 and an end angle of 180, a body facing 135 degrees away from the
  // camera's yaw aims for a weight of 0.5. At weight 1 the sideways parts of pivot and offset are
  // gone and the full alignment height is added.
  alignWeight = Mathf::Lerp(
      alignWeight,
      Mathf::InverseLerp(currentCameraState.alignCameraStartAngle, currentCameraState.alignCameraEndAngle, angle),
      cameraAlignmentSpeed * dt);
  offset.x = Mathf::Lerp(offset.x, 0.0f, alignWeight);
  pivot.x = Mathf::Lerp(pivot.x, 0.0f, alignWeight);
  const float alignHeight = currentCameraState.alignmentHeight * alignWeight;

  // 6. centring
  const float offsetX = Mathf::Lerp(offset.x, 0.0f, currentCentralizing);

  // 7. pivot
  Vector3 P = rootPosition + Y * pivot;

  // 8. state blending (the first target is taken whole)
  currentCameraState.BlendTowards(targetCameraState, initializedCameraState ? cameraStateChangingSpeed * dt : 1.0f);

  // 9. pivot smoothing
  if (initializedLastPivotPosition && currentCameraState.cameraPivotSmoothTime > 0 && dt > 0) {
    const Vector3 smoothed = Vector3::SmoothDamp(lastPivotPosition, P, pivotVelocity,
                                                 currentCameraState.cameraPivotSmoothTime, Mathf::Infinity, dt);
    // Bounds the lag: with a limit of 1.5 the shown pivot trails the true one by at most 1.5
    // units, however fast the character moves.
    P = WithinReach(P, smoothed, currentCameraState.cameraPivotMaxDelayDistance);
  }

  // 10. desired position
  const Vector3 D = P + R * Vector3{offsetX, offset.y + alignHeight, offset.z};

  // 11. wall culling
  const Vector3 toD = D - P;
  const float distance = toD.magnitude();
  bool blocked = false;
  engine::RaycastHit hit;
  // A shorter offset has no usable direction. As blocked can only become true in here, the
  // division by distance further down always has a divisor.
  if (distance > 1e-5f) {
    const Vector3 origin = P + R * cullingRayOriginOffset;
    const Vector3 direction = toD / distance;
    bool found = engine::Physics::SphereCast(origin, cullingCollisionRadius, direction, hit, distance, cullingLayer);
    // The thin ray is tried only when the sphere finds nothing, so hit holds the sphere's result
    // whenever there is one.
    if (!found) found = engine::Physics::Raycast(origin, direction, hit, distance, cullingLayer);
    if (found) {
      engine::Transform* hitRoot = hit.transform() ? hit.transform()->root() : nullptr;
      // Geometry under the camera's own root does not count as a wall. A hit without a transform
      // does.
      blocked = hitRoot != CameraTransform()->root();
    }
  }
  if (blocked)
    cullingWeight = Mathf::Lerp(cullingWeight, ((P - hit.point).magnitude() - kCullingClearance) / distance,
                                cameraCullingSpeed * dt);
  else
    cullingWeight = Mathf::Lerp(cullingWeight, 1.0f, cameraCullingSpeed * 0.5f * dt);

  // 12. pulled-in position
  Vector3 C = P + (distance > 1e-5f ? toD / distance : Vector3::zero) * (distance * cullingWeight) +
              Vector3::up * (cullingHeight * (1.0f - cullingWeight));

  // 13. global smoothing
  engine::Transform* cam = CameraTransform();
  if (currentCameraState.cameraGlobalSmoothTime > 0 && dt > 0) {
    // Starts from where the transform is now rather than from a stored point, so anything else
    // that moved the camera is smoothed out too.
    const Vector3 smoothed = Vector3::SmoothDamp(cam->position(), C, globalVelocity,
                                                 currentCameraState.cameraGlobalSmoothTime, Mathf::Infinity, dt);
    C = WithinReach(C, smoothed, currentCameraState.cameraGlobalMaxDelayDistance);
  }

  // 14. kickback
  UpdateKickback(additionalKickbackReturnSpeed, dt);

  // 15. tilt by how far the camera looks along the body's facing
  const float along = Vector3::Dot(Y * Vector3::forward, forwardDirection);
  // For a unit forwardDirection, looking along it gives the full tilt, sideways none and backwards
  // the reverse. A zero direction gives no tilt.
  const Quaternion tilt = Quaternion::Euler(frontTilting * along);

  // 16. pose
  cam->SetPositionAndRotation(C + R * cameraKickbackPosition, R * Quaternion::Euler(cameraKickbackRotation) * tilt);

  // 17., 18.
  rotationWithoutRecoil = R;
  // The smoothed pivot is kept, so the next update damps from where the pivot was shown and not
  // from the raw point.
  lastPivotPosition = P;
  initializedLastPivotPosition = true;
  ModifyCameraFOV();
  // Set at the end because step 8 of the first update must still see false to take the target
  // whole.
  initializedCameraState = true;
}

void PlayerCameraController::UpdateKickback(float additional, float dt) {
  for (CameraKick& kick : cameraKicks) {
    // The last step is cut to the time left, so the steps add up to the whole kick: 0.3 over 0.1 s
    // is a velocity of 3, and frames of 0.04 s add 0.12, 0.12 and 0.06.
    const float step = std::min(kick.remainingTime, dt);
    cameraKickbackPosition += kick.kickVelocity * step;
    cameraKickbackRotation += kick.kickAngularVelocity * step;
    kick.remainingTime -= dt;
  }
  std::erase_if(cameraKicks, [](const CameraKick& k) { return k.remainingTime <= 0; });
  // The return works in the same update as the kicks, so a kick spread over several frames peaks
  // below its full size.
  const float t = (cameraKickbackReturnSpeed + additional) * dt;
  cameraKickbackPosition = Vector3::Lerp(cameraKickbackPosition, Vector3::zero, t);
  cameraKickbackRotation = Vector3::Lerp(cameraKickbackRotation, Vector3::zero, t);
}

void PlayerCameraController::ModifyCameraFOV() {
  // Without a subscriber the camera's field of view is not written at all, so the magnification
  // does not reach it either.
  if (onModifyCameraFOV.empty()) return;
  float fov = currentCameraState.cameraFOV / currentAimMagnifcation;
  // Subscribers get a reference: a state of 60 at magnification 2 arrives as 30, and what they
  // write is what the camera receives.
  onModifyCameraFOV.Invoke(fov);
  if (camera) camera->fieldOfView = fov;
}

// ---- states and resets

void PlayerCameraController::SetCameraState(const std::string& name, bool instant) {
  auto it = cameraStatesDict.find(name);
  // An unknown name keeps the target that was set before.
  if (it == cameraStatesDict.end()) return;
  targetCameraState = it->second;
  if (instant) currentCameraState = targetCameraState;
}

void PlayerCameraController::CalculateRotation(Vector3 forward, float& yaw, float& pitch) {
  const Vector3 euler = Quaternion::LookRotation(forward).eulerAngles();
  yaw = euler.y;
  // Angles above 180 stand for looking the other way: 350 becomes -10. Without this step the clamp
  // would turn 350 into 70.
  pitch = euler.x > 180.0f ? euler.x - 360.0f : euler.x;
  pitch = Mathf::Clamp(pitch, -kMaxPitch, kMaxPitch);
}

void PlayerCameraController::SetRotation(Vector3 direction) {
  if (!IsFinite(direction)) return;
  CalculateRotation(direction, horizontal, vertical);
}

void PlayerCameraController::SetRotation(float yaw, float pitch) {
  // The pitch is stored here without its limit; the next UpdateInput applies it.
  horizontal = IsFinite(yaw);
  vertical = IsFinite(pitch);
}

void PlayerCameraController::Reset(Vector3 lookDirection, const std::string& cameraState) {
  SetRotation(lookDirection);
  // The next placement takes the new pivot directly, and the cleared velocity lets the smoothing
  // after it start from rest.
  initializedLastPivotPosition = false;
  pivotVelocity = Vector3::zero;
  // The camera starts out at the pivot and eases outwards as step 11 raises the weight.
  cullingWeight = 0;
  alignWeight = 0;
  SetCameraState(cameraState, false);
  currentAimMagnifcation = 1;
  currentCentralizing = 0;
  UpdateInput(0, 0);
}

void PlayerCameraController::RotateTo(Vector3 targetDirection, float duration) {
  if (!IsFinite(targetDirection) || !std::isfinite(duration)) return;
  // Only the yaw of the target is read in UpdateInput, so the height of the direction is dropped.
  Vector3 flat{targetDirection.x, 0, targetDirection.z};
  targetRotation = Quaternion::LookRotation(flat);
  constrainRotationDuration = duration;
  constrainTargetRotationEndTime = engine::Time::time() + duration;
}

void PlayerCameraController::KickCamera(Vector3 kickPosition, Vector3 kickRotation, float smoothTime) {
  if (!IsFinite(kickPosition) || !IsFinite(kickRotation)) return;
  // Written as a negated comparison so that NaN also lands here; the kick is then applied at once
  // and in full.
  if (!(smoothTime > 0) || !std::isfinite(smoothTime)) {
    cameraKickbackPosition += kickPosition;
    cameraKickbackRotation += kickRotation;
    return;
  }
  cameraKicks.push_back({kickPosition / smoothTime, kickRotation / smoothTime, smoothTime});
}

void PlayerCameraController::ShakeCamera(float magnitude, const ShakeOptions& options) {
  if (cameraShake) cameraShake(magnitude, options);
}

Vector3 PlayerCameraController::GetAimTarget() const {
  const engine::Transform* cam = CameraTransform();
  // A fixed point 20 units ahead with no ray cast. It follows the camera's actual pose, so recoil
  // moves it.
  return cam->position() + cam->forward() * kAimTargetDistance;
}

Vector3 PlayerCameraController::GetForwardDirection() const { return CameraTransform()->forward(); }

}  // namespace Korvane

KORVANE_DEFINE_TYPE(Korvane::PlayerCameraController)
