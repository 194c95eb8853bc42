/*
 * Adjusts the animated skeleton so that the character aims at a target and holds the weapon with
 * the proper hands. UpdatePose drives it: it reads blend weights from the animator cache, places
 * hand targets, records them relative to the aim frame, turns the spine with the aim solver, then
 * rebuilds the arms and weapon around the new aim. Later steps read the transforms that earlier
 * ones wrote, so their order matters. Awake must have created the helper transforms, and UpdateIK
 * can bind the arm chains from the humanoid bones. Weapon drop and recoil keep state of their own
 * between calls.
 */
#include "character/animation/character_pose_handler.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "character/animation/hash.h"
#include "engine/core/debug.h"
#include "engine/core/game_object.h"
#include "engine/core/object.h"
#include "engine/core/time.h"
#include "engine/math/mathf.h"
#include "engine/math/matrix4x4.h"
#include "engine/net/network_client.h"
#include "engine/net/network_server.h"
#include "foundation/math_utility.h"
#include "foundation/mirror_helper.h"
#include "foundation/transform_utility.h"
#include "masterserver/modules/spawners/hrx_spawners_server.h"

namespace Korvane {

using engine::Mathf;
using engine::Quaternion;
using engine::Transform;
using engine::Vector3;
using Utilities::MirrorHelper;

namespace {

// The pose blends: the end exactly above 0.99, the start at 0.01 or less.
Vector3 Vector3Lerp(Vector3 a, Vector3 b, float t) {
  // With these cut-offs a t outside 0 to 1 lands on an end and cannot extrapolate: 1.2 returns b
  // and -0.5 returns a, as does a t of exactly 0.01.
  if (t > 0.99f) return b;
  if (t <= 0.01f) return a;
  return Vector3::Lerp(a, b, t);
}
Quaternion QuaternionLerp(Quaternion a, Quaternion b, float t) {
  if (t > 0.99f) return b;
  if (t <= 0.01f) return a;
  return Quaternion::Lerp(a, b, t);
}
Quaternion QuaternionSlerp(Quaternion a, Quaternion b, float t) {
  if (t > 0.99f) return b;
  if (t <= 0.01f) return a;
  return Quaternion::Slerp(a, b, t);
}

bool Finite(Vector3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Index 0 is the upper arm, 1 the forearm, and anything else the hand. The result is null when the
// solver or the bone is not assigned, which RigComplete relies on to find a broken rig.
Transform* ChainBone(const engine::Ref<engine::LimbIK>& ik, int index) {
  const engine::LimbIK* solver = ik.Get();
  if (!solver) return nullptr;
  return (index == 0 ? solver->bone1 : index == 1 ? solver->bone2 : solver->bone3).Get();
}

}  // namespace

void CharacterPoseHandler::DeclareFields(engine::Fields<CharacterPoseHandler>& f) {
  using T = CharacterPoseHandler;
  // Lists the rig references and settings; goals, targets, recorded poses and drop state are made
  // at run time and are not declared here.
  f.Field("targetAnimator", &T::targetAnimator)
      .Field("rootTransform", &T::rootTransform)
      .Field("viewTransform", &T::viewTransform)
      .Field("aimTransform", &T::aimTransform)
      .Field("weaponAuxiliaryTransform", &T::weaponAuxiliaryTransform)
      .Field("leftHandPoser", &T::leftHandPoser)
      .Field("rightHandPoser", &T::rightHandPoser)
      .Field("head", &T::head)
      .Field("hips", &T::hips)
      .Field("useWeaponAuxiliaryStates", &T::useWeaponAuxiliaryStates)
      .Field("leftArmIK", &T::leftArmIK)
      .Field("rightArmIK", &T::rightArmIK)
      .Field("spine", &T::spine)
      .Field("twoHandedStates", &T::twoHandedStates)
      .Field("forcedSingleHandedStates", &T::forcedSingleHandedStates)
      .Field("leftHandedStates", &T::leftHandedStates)
      .Field("forcedRightHandedStates", &T::forcedRightHandedStates)
      .Field("rightHandedWeaponTransform", &T::rightHandedWeaponTransform)
      .Field("secondaryHandHoldingWeaponPosStates", &T::secondaryHandHoldingWeaponPosStates)
      .Field("secondaryHandHoldingWeaponRotStates", &T::secondaryHandHoldingWeaponRotStates)
      .Field("weaponHandlingStates", &T::weaponHandlingStates)
      .Field("dropSmoothTime", &T::dropSmoothTime)
      .Field("weaponUpAxis", &T::weaponUpAxis)
      .Field("disableHumanPoseFix", &T::disableHumanPoseFix)
      .Field("renderers", &T::renderers);
}

// A spawned process counts as a server straight away. Otherwise the server must be active with no
// client of any kind, so a host that also plays is not server-only and still gets its poses.
bool CharacterPoseHandler::IsServerOnlyProcess() {
  if (Vessik::MasterServer::HrxSpawnersServer::IsSpawnedProcess()) return true;
  return engine::NetworkServer::active() && !engine::NetworkServer::localClientActive() &&
         !engine::NetworkClient::active();
}

// The solvers are switched off as components because UpdatePose calls Solve itself at set points.
// Left enabled, they could also run on their own and move bones between or after those steps.
void CharacterPoseHandler::Awake() {
  for (engine::LimbIK* ik : {leftArmIK.Get(), rightArmIK.Get()}) {
    if (!ik) continue;
    ik->fixTransforms = false;
    ik->SetEnabled(false);
  }
  aimIK_ = GetComponent<engine::AimIK>();
  if (engine::AimIK* aim = aimIK_.Get()) {
    aim->fixTransforms = false;
    aim->SetEnabled(false);
  }
  recoilHandler_ = RecoilHandler{};
  // These six helpers are separate objects that this component owns; OnDestroy has to destroy
  // their game objects.
  leftArmBendGoal_ = TransformUtility::CreateTransform("leftArmBendGoal");
  rightArmBendGoal_ = TransformUtility::CreateTransform("rightArmBendGoal");
  leftHandGoal_ = TransformUtility::CreateTransform("leftHandGoal");
  rightHandGoal_ = TransformUtility::CreateTransform("rightHandGoal");
  leftHandTarget_ = TransformUtility::CreateTransform("leftHandTarget");
  rightHandTarget_ = TransformUtility::CreateTransform("rightHandTarget");
  // Adds this handler to the shared visibility list, so its own renderers count in
  // IsCharacterVisible beside any other registered check.
  RegisterVisibilityCheck(this);
}

void CharacterPoseHandler::OnDestroy() {
  // The list holds plain pointers, so the entry must go before this object does.
  UnregisterVisibilityCheck(this);
  for (auto* ref : {&leftArmBendGoal_, &rightArmBendGoal_, &leftHandGoal_, &rightHandGoal_, &leftHandTarget_,
                    &rightHandTarget_})
    if (Transform* t = ref->Get()) engine::Object::Destroy(t->gameObject());
}

// An assigned animator is kept; the component lookup runs only while the reference is empty, and
// may still yield null.
engine::Animator* CharacterPoseHandler::cAnimator() {
  if (!targetAnimator.Get()) targetAnimator = GetComponent<engine::Animator>();
  return targetAnimator.Get();
}

// A cache that is alive and initialized is returned at once, without looking at the animator
// again. One that is not initialized yet is reported as null, which the weight methods treat as 0.
AnimatorInfoManager* CharacterPoseHandler::cAnimatorInfoManager() {
  if (cAnimatorInfoManager_ && !cAnimatorInfoManager_->destroyed() && cAnimatorInfoManager_->initialized())
    return cAnimatorInfoManager_.get();
  engine::Animator* animator = cAnimator();
  if (!animator) return nullptr;
  AnimatorInfoManager* cache = RefreshAnimatorInfoManager(cAnimatorInfoManager_, animator).get();
  return cache && cache->initialized() ? cache : nullptr;
}

// The arm bones are read from the limb solvers rather than stored, so rebinding a solver's chain
// changes what these six methods return.
Transform* CharacterPoseHandler::leftUpperArm() const { return ChainBone(leftArmIK, 0); }
Transform* CharacterPoseHandler::leftForearm() const { return ChainBone(leftArmIK, 1); }
Transform* CharacterPoseHandler::leftHand() const { return ChainBone(leftArmIK, 2); }
Transform* CharacterPoseHandler::rightUpperArm() const { return ChainBone(rightArmIK, 0); }
Transform* CharacterPoseHandler::rightForearm() const { return ChainBone(rightArmIK, 1); }
Transform* CharacterPoseHandler::rightHand() const { return ChainBone(rightArmIK, 2); }

// ---- weights

float CharacterPoseHandler::GetLayeredWeight(const AnimatorStates& states) {
  return LayeredWeight(states, cAnimatorInfoManager());
}

float CharacterPoseHandler::LayeredWeight(const AnimatorStates& states, const AnimatorInfoManager* cache) {
  if (!cache) return 0;
  float best = 0;
  for (int layer = 0; layer < cache->layerCount(); ++layer) {
    const float w = layer == 0 ? 1.0f : cache->GetLayerWeight(layer);
    // Layers that are practically faded out are skipped, which saves the state lookup.
    if (w < 0.01f) continue;
    best = std::max(best, w * states.GetWeight(*cache, layer));
  }
  return best;
}

// The forced set caps the result instead of scaling it: left 0.8 with forced right 0.7 gives
// min(0.8, 0.3) = 0.3. With no cache both terms are 0 and the answer is 0, right-handed.
float CharacterPoseHandler::GetLeftHandedWeight() {
  const AnimatorInfoManager* cache = cAnimatorInfoManager();
  return std::min(LayeredWeight(leftHandedStates, cache), 1 - LayeredWeight(forcedRightHandedStates, cache));
}

// Capped in the same way by the forced single-handed set, so full single-handed presence brings it
// to 0.
float CharacterPoseHandler::GetTwoHandedWeight() {
  const AnimatorInfoManager* cache = cAnimatorInfoManager();
  return std::min(LayeredWeight(twoHandedStates, cache), 1 - LayeredWeight(forcedSingleHandedStates, cache));
}

void CharacterPoseHandler::GetWeaponHoldingWeight(float& auxiliaryWeight, float& positionHoldWeight,
                                                  float& rotationHoldWeight) {
  // Fetched once so that the three weights describe the same cached frame.
  const AnimatorInfoManager* cache = cAnimatorInfoManager();
  auxiliaryWeight = LayeredWeight(useWeaponAuxiliaryStates, cache);
  positionHoldWeight = LayeredWeight(secondaryHandHoldingWeaponPosStates, cache);
  rotationHoldWeight = LayeredWeight(secondaryHandHoldingWeaponRotStates, cache);
}

// Also reports which state produced the largest weight, so that the weapon can look up a
// correction for that state and time. When nothing matches, the hash and time stay 0.
float CharacterPoseHandler::GetWeaponHandlingWeight(int32_t& fullPathHash, float& normalizedTime) {
  fullPathHash = 0;
  normalizedTime = 0;
  const AnimatorInfoManager* cache = cAnimatorInfoManager();
  if (!cache) return 0;
  float best = 0;
  for (int layer = 0; layer < cache->layerCount(); ++layer) {
    const float w = layer == 0 ? 1.0f : cache->GetLayerWeight(layer);
    if (w < 0.01f) continue;
    const float product = w * weaponHandlingStates.GetWeight(*cache, layer);
    // The strict comparison makes the lower layer win a tie and keeps a product of 0 from setting
    // the hash.
    if (!(product > best)) continue;
    best = product;
    const engine::StateSnapshot* state = &cache->GetCurrentStateSnapshot(layer);
    // During a blend a matching next state is preferred, even early on: between two listed states
    // at t = 0.1 the incoming one is reported, though it is the smaller share.
    if (cache->IsInTransition(layer) && weaponHandlingStates.Contains(cache->GetNextStateSnapshot(layer).fullPathHash))
      state = &cache->GetNextStateSnapshot(layer);
    fullPathHash = state->fullPathHash;
    normalizedTime = state->normalizedTime;
  }
  return best;
}

// ---- visibility

bool CharacterPoseHandler::ServerOnly() {
  // The process's role does not change within a frame; asking it reads the command line.
  const long long frame = engine::Time::frameCount();
  // The answer is kept for the current frame number, so several visibility questions in a frame
  // cost one process check.
  if (frame != serverOnlyFrame_) {
    serverOnlyFrame_ = frame;
    serverOnly_ = IsServerOnlyProcess();
  }
  return serverOnly_;
}

// An empty renderer list counts as visible, so a character without assigned renderers is still
// posed. Once the list has entries, at least one must exist and be active.
bool CharacterPoseHandler::IsVisible() {
  if (ServerOnly()) return false;
  if (renderers.empty()) return true;
  // Headless, a renderer counts as seen while it is on: there is no camera to cull it.
  for (const auto& ref : renderers)
    if (const engine::Renderer* r = ref.Get(); r && r->isActiveAndEnabled()) return true;
  return false;
}

// One visible check is enough. An empty list also means visible, but after Awake the list holds at
// least this handler until something unregisters it.
bool CharacterPoseHandler::IsCharacterVisible() {
  if (ServerOnly()) return false;
  if (visibilityChecks_.empty()) return true;
  for (IVisibilityCheck* check : visibilityChecks_)
    if (check->IsVisible()) return true;
  return false;
}

// A check added twice is stored twice, and Unregister removes one entry, so each registration
// needs its own removal.
void CharacterPoseHandler::RegisterVisibilityCheck(IVisibilityCheck* check) {
  if (check) visibilityChecks_.push_back(check);
}

void CharacterPoseHandler::UnregisterVisibilityCheck(IVisibilityCheck* check) {
  auto it = std::find(visibilityChecks_.begin(), visibilityChecks_.end(), check);
  if (it != visibilityChecks_.end()) visibilityChecks_.erase(it);
}

// ---- the pose step

bool CharacterPoseHandler::RigComplete() {
  // Finds the first gap in the rig. The steps after this test dereference these transforms without
  // checking them again, so a part they newly depend on has to be added here.
  const char* missing = nullptr;
  if (!aimTransform.Get()) missing = "aimTransform";
  else if (!head.Get()) missing = "head";
  else if (!hips.Get()) missing = "hips";
  else if (!rightHandedWeaponTransform.Get()) missing = "rightHandedWeaponTransform";
  else if (!aimIK_.Get() || !aimIK_.Get()->aimTransform.Get()) missing = "the aim solver";
  else if (!leftUpperArm() || !leftForearm() || !leftHand()) missing = "the left arm";
  else if (!rightUpperArm() || !rightForearm() || !rightHand()) missing = "the right arm";
  if (!missing) return true;
  // The warning is given once per handler, since this runs on each pose update; later gaps are
  // refused silently.
  if (!warnedRig_) {
    warnedRig_ = true;
    engine::Debug::LogWarning("CharacterPoseHandler on '" + name() + "': the rig has no " + missing +
                              "; its pose is left as animated");
  }
  return false;
}

void CharacterPoseHandler::UpdateViewTransformHandedness(float leftHandedWeight) {
  MirrorHelper::MirrorChildObject(viewTransform.Get(), head.Get(), head.Get(), leftHandedWeight);
}

void CharacterPoseHandler::UpdatePose(bool ragdolled, Vector3 aimTarget, IPoseWeapon* weapon,
                                      const CharacterStateGroupSetting& setting, const IWeaponDropInfo*) {
  // Posing is skipped as a whole for a character nobody sees, which leaves the bones as the
  // animator put them.
  if (!IsCharacterVisible()) return;
  // The humanoid pose fix needs a muscle-space pose reader the engine does not have; it is
  // off by default and nothing assigns one, so a ragdolled character is left as it is.
  if (ragdolled) return;
  if (!RigComplete()) return;
  // Stops a bad target before anything is written, because a NaN would pass through the blends
  // into the bones.
  if (!Finite(aimTarget)) {
    if (!warnedTarget_) {
      warnedTarget_ = true;
      engine::Debug::LogWarning("CharacterPoseHandler on '" + name() + "': the aim target is NaN or infinite; the pose is left as animated");
    }
    return;
  }
  const CharacterBasicControl& basic = setting.characterBasicControl;

  // Left-handedness runs from 0 for right to 1 for left, and nearly all later steps use this one
  // value so that they agree within the frame.
  const float lw = GetLeftHandedWeight();
  const float tw = GetTwoHandedWeight();
  UpdateViewTransformHandedness(lw);
  const Vector3 target = GetClampedAimTarget(aimTarget, setting.characterAimPoseControl.aimClampWeight);

  float auxiliary = 0, positionHold = 0, rotationHold = 0;
  GetWeaponHoldingWeight(auxiliary, positionHold, rotationHold);
  Transform* holder = rightHandedWeaponTransform.Get();
  Transform* lHand = leftHand();
  Transform* rHand = rightHand();
  // The auxiliary frame is adjusted for handedness before the holder is pulled toward it. This
  // must come before RecordArmsPose, which stores the holder relative to the right hand.
  if (auxiliary > 0.01f) {
    if (Transform* aux = weaponAuxiliaryTransform.Get()) {
      MirrorHelper::MirrorChildObject(aux, hips.Get(), hips.Get(), lw);
      MirrorHelper::MirrorChildObject(aux, lHand, rHand, lw);
      holder->SetPositionAndRotation(Vector3Lerp(holder->position(), aux->position(), auxiliary),
                                     QuaternionLerp(holder->rotation(), aux->rotation(), auxiliary));
    }
  }

  // The support hand fades out toward the middle, so at most one of these is above 0: lw = 0.25
  // gives ls = 0.5 and rs = 0, lw = 0.5 gives 0 for both, and lw = 0.8 gives rs = 0.6.
  const float ls = Mathf::InverseLerp(0.5f, 1, 1 - lw);
  const float rs = Mathf::InverseLerp(0.5f, 1, lw);

  int32_t handlingHash = 0;
  float handlingTime = 0;
  const float hw = GetWeaponHandlingWeight(handlingHash, handlingTime);
  Vector3 c{0, 0, 0};
  if (weapon) {
    WeaponHandlingAnimationCorrection correction;
    if (weapon->GetCorrection(handlingHash, handlingTime, correction)) {
      Vector3 offset = correction.secondaryHandPositionOffset;
      // Mirrors the sideways part with handedness: an x of 0.1 stays 0.1 at lw = 0, is 0 at 0.5
      // and becomes -0.1 at 1.
      offset.x = Mathf::Lerp(offset.x, -offset.x, lw);
      // The offset is given in the holder's frame, hence the rotation to world space; scaling by
      // hw lets it fade with the handling animation.
      c = (holder->rotation() * offset) * hw;
      if (hw > 0.01f) {
        weapon->SetMagazineMounting(true, correction.magazineMountingOnSecondaryHand, lw);
      } else {
        weapon->DisableMagazineMounting();
      }
    }
  }

  float d = 0;
  if (engine::Animator* animator = cAnimator()) {
    const engine::AnimatorController* controller = animator->runtimeAnimatorController().get();
    // Scanning the parameters compares name hashes, so it is repeated only when the controller
    // changes. The flag then keeps GetFloat from being asked for a parameter the controller does
    // not have.
    if (controller != checkedController_) {
      checkedController_ = controller;
      hasSecondaryHandPoserFloat_ = false;
      for (const auto& p : animator->parameters())
        hasSecondaryHandPoserFloat_ = hasSecondaryHandPoserFloat_ ||
                                      (p.type == engine::AnimatorControllerParameterType::Float &&
                                       engine::StringHash(p.name) == Hash::disableSecondaryHandPoserFloat);
    }
    // Clamped so that the factor 1 - d below stays within 0 to 1.
    if (hasSecondaryHandPoserFloat_) d = Mathf::Clamp01(animator->GetFloat(Hash::disableSecondaryHandPoserFloat));
  }

  Transform* secondaryHand = nullptr;
  Transform* secondaryMounting = nullptr;
  Transform* leftTarget = leftHandTarget_.Get();
  Transform* rightTarget = rightHandTarget_.Get();
  Transform* leftGrip = weapon ? weapon->leftSecondaryHand() : nullptr;
  Transform* rightGrip = weapon ? weapon->rightSecondaryHand() : nullptr;
  if (tw * ls > 0.01f && leftGrip) {
    // The pull toward the grip gives way to weapon handling and to the animator's own parameter:
    // tw = 1, ls = 0.5, hw = 0.2 and d = 0 give 0.4.
    const float g = tw * ls * (1 - hw) * (1 - d);
    // A hold weight of 1 leaves the hand where the animation has it, for position and rotation
    // separately. The correction is added after the blend, so it applies even when g is 0.
    leftTarget->SetPositionAndRotation(Vector3Lerp(lHand->position(), leftGrip->position(), g * (1 - positionHold)) + c,
                                       QuaternionLerp(lHand->rotation(), leftGrip->rotation(), g * (1 - rotationHold)));
    if (HandPoser* poser = leftHandPoser.Get()) {
      poser->poseRoot = leftGrip;
      poser->weight = g;
      poser->Apply();
    }
    secondaryHand = lHand;
    secondaryMounting = leftGrip;
  } else {
    // An unused target follows the animated hand, so RecordArmsPose has a valid pose for both
    // sides.
    leftTarget->SetPositionAndRotation(lHand->position(), lHand->rotation());
  }
  // The right hand as support borrows the left grip: it is mirrored across the hands, read as the
  // target, and put back. The finger pose and the mounting use the right grip, so both grips are
  // needed.
  if (tw * rs > 0.01f && leftGrip && rightGrip) {
    const Vector3 gripLocalPosition = leftGrip->localPosition();
    const Quaternion gripLocalRotation = leftGrip->localRotation();
    MirrorHelper::MirrorChildObject(leftGrip, rHand, lHand, tw * rs);
    const float g = tw * rs * (1 - hw) * (1 - d);
    rightTarget->SetPositionAndRotation(Vector3Lerp(rHand->position(), leftGrip->position(), g * (1 - positionHold)) + c,
                                        QuaternionLerp(rHand->rotation(), leftGrip->rotation(), g * (1 - rotationHold)));
    // Restores the saved local pose; otherwise the mirroring would add up on the weapon from frame
    // to frame.
    leftGrip->SetLocalPositionAndRotation(gripLocalPosition, gripLocalRotation);
    if (HandPoser* poser = rightHandPoser.Get()) {
      poser->poseRoot = rightGrip;
      poser->weight = g;
      poser->Apply();
    }
    secondaryHand = rHand;
    secondaryMounting = rightGrip;
  } else {
    rightTarget->SetPositionAndRotation(rHand->position(), rHand->rotation());
  }

  Transform* aim = aimTransform.Get();
  const Vector3 a = target - aim->position();
  const Vector3 flat{a.x, 0, a.z};
  // The pitch is positive when looking down: for a = (0, -1, 1) the angle to the horizontal is 45
  // and the sign is negative, so v = 45. UpdateAimIK and UpdateFbbIK pick their down or up
  // settings by it.
  const float v = -Vector3::Angle(a, flat) * Mathf::Sign(Vector3::Dot(a, Vector3::up));

  // Has to run before UpdateAimIK, which turns the spine and the arms with it; the recorded values
  // keep the hands' places relative to the aim as animated.
  RecordArmsPose();
  UpdateAimIK(v, target, a, setting);
  const float wa = (1 - hw) * basic.weaponAimWeight;
  // LookRotation needs a direction, so when the target sits on the aim point the current aim
  // rotation is kept.
  const Quaternion R = a.sqrMagnitude() > 1e-12f ? QuaternionLerp(aim->rotation(), Quaternion::LookRotation(a, Vector3::up), wa)
                                                 : aim->rotation();
  UpdateFbbIK(weapon, setting, wa, v, R, lw);
  UpdateWeaponHandedness(lw);
  // Last step, since it shifts the finished holder. The factor is 0 midway between the hands and
  // grows to either side: lw = 0.75 with a hold weight of 1 gives 0.5.
  if (secondaryHand && secondaryMounting)
    MountingWeaponToSecondaryHand(secondaryHand, secondaryMounting,
                                  std::fabs(2 * lw - 1) * std::max(positionHold, rotationHold));
}

// Limits how far the target may lie from where the aimed part points now. A clamp of 0 or less
// leaves the target alone, and one above 0.99 puts it straight ahead at the same distance.
Vector3 CharacterPoseHandler::GetClampedAimTarget(Vector3 aimTarget, float clampWeight) {
  if (clampWeight <= 0) return aimTarget;
  engine::AimIK* solver = aimIK_.Get();
  Transform* aimed = solver ? solver->aimTransform.Get() : nullptr;
  Transform* aim = aimTransform.Get();
  if (!aimed || !aim) return aimTarget;
  const Vector3 f = aimed->forward();
  const Vector3 p = aim->position();
  if (clampWeight > 0.99f) return p + f * (aimTarget - p).magnitude();
  const float alpha = Vector3::Angle(f, aimTarget - p);
  // Here k is 1 straight ahead and 0 directly behind. With a clamp of 0.5, a target at 90 degrees
  // gives k = 0.5 and c1 * c2 = 1, while one at 135 degrees gives k = 0.25, c1 = 0.67, c2 = 0.5
  // and so 0.33, pulling it toward the forward direction.
  const float k = 1 - alpha / 180;
  const float c1 = Mathf::Clamp01(1 - (clampWeight - k) / (1 - k));
  const float c2 = Mathf::Clamp01(k / clampWeight);
  // The blend is made between directions seen from the character's own position, so the origin is
  // subtracted and added back.
  const Vector3 o = transform()->position();
  return o + Utilities::MathUtility::DirectionLerpInCylindricalCooridnate(f * 10, aimTarget - o, c1 * c2);
}

void CharacterPoseHandler::UpdateAimIK(float v, Vector3 target, Vector3 direction, const CharacterStateGroupSetting& setting) {
  engine::AimIK* solver = aimIK_.Get();
  const float aimWeight = setting.characterBasicControl.aimWeight;
  const CharacterAimPoseControl& pose = setting.characterAimPoseControl;
  if (aimWeight < 0.01f) {
    solver->positionWeight = 0;
    return;
  }
  const bool down = v > 0.01f;
  const float end = down ? pose.aimIKWeightWhenLookingDown : pose.aimIKWeightWhenLookingUp;
  const float e = down ? 90.0f : -90.0f;
  // The pitch blends from the forward weight to the down or up weight over 90 degrees: v = 45 with
  // weights 1 and 0.5 gives s = 0.75, and an aimWeight of 0.8 then gives the solver 0.6.
  const float s = Mathf::Lerp(pose.aimIKWeightWhenLookingForward, end, Mathf::InverseLerp(0, e, v));
  // Leaves before the spine twist too, so a pitch whose weight is near 0 keeps the spine as
  // animated.
  if (aimWeight * s < 0.01f) return;
  solver->clampWeight = pose.aimIKClampWeight;
  solver->IKPosition = target;
  solver->positionWeight = aimWeight * s;
  solver->Solve();

  // Body pole: twist the spine about the aim so that the aimed frame's up follows the look.
  Transform* aim = aimTransform.Get();
  if (direction.sqrMagnitude() < 1e-12f) return;
  const Quaternion Q = QuaternionLerp(aim->rotation(), Quaternion::LookRotation(direction, Vector3::up), aimWeight);
  const Vector3 forward = Q * Vector3::forward;
  const Vector3 up = Q * Vector3::up;
  Vector3 aimUp = aim->up();
  // Removes the part along the aim, so the rotation from aimUp to up is a pure twist about the aim
  // and does not move the aim direction. If nothing is left there is no twist to measure, hence
  // the exit.
  aimUp = (aimUp - forward * Vector3::Dot(aimUp, forward));
  if (aimUp.sqrMagnitude() < 1e-12f) return;
  aimUp = aimUp.normalized();
  // Half the twist goes to each listed bone. For a bone parented under another the shares add up:
  // with aimWeight 1 and a 30 degree twist, spine and chest take 15 each and the chest ends at 30.
  const Quaternion P = QuaternionSlerp(Quaternion::identity, Quaternion::FromToRotation(aimUp, up), aimWeight * 0.5f);
  for (const auto& ref : spine)
    if (Transform* bone = ref.Get()) bone->SetRotation(P * bone->rotation());
}

// Stores the hand targets in the aim's frame and the holder in the right hand's frame. UpdateFbbIK
// puts them back around the new aim, so the grip on the weapon survives the turn of the spine.
void CharacterPoseHandler::RecordArmsPose() {
  Transform* aim = aimTransform.Get();
  // Built with unit scale, so scaling on the rig does not distort the stored distances.
  const engine::Matrix4x4 M = engine::Matrix4x4::TRS(aim->position(), aim->rotation(), Vector3::one).inverse();
  const Quaternion A = Quaternion::Inverse(aim->rotation());
  leftHandLocalPos_ = M.MultiplyPoint3x4(leftHandTarget_.Get()->position());
  leftHandLocalRot_ = A * leftHandTarget_.Get()->rotation();
  rightHandLocalPos_ = M.MultiplyPoint3x4(rightHandTarget_.Get()->position());
  rightHandLocalRot_ = A * rightHandTarget_.Get()->rotation();
  Transform* hand = rightHand();
  Transform* holder = rightHandedWeaponTransform.Get();
  const Quaternion H = Quaternion::Inverse(hand->rotation());
  weaponLocalPos_ = H * (holder->position() - hand->position());
  weaponLocalRot_ = H * holder->rotation();
}

// Puts the goal beyond the elbow, on the outer side of the bend. Weight 0 keeps it on the line of
// the upper arm; with weight 1 and an elbow bent by 40 degrees it turns 40 degrees further from
// the forearm. The elbow then keeps bending its animated way.
void CharacterPoseHandler::UpdateArmBendGoal(Transform* goal, Transform* hand, Transform* forearm, Transform* upperArm,
                                             const CharacterStateGroupSetting& setting) {
  const CharacterAimPoseControl& pose = setting.characterAimPoseControl;
  const Vector3 upperDir = forearm->position() - upperArm->position();
  const Quaternion Q = Quaternion::FromToRotation(hand->position() - forearm->position(), upperDir);
  const Quaternion Qw = QuaternionSlerp(Quaternion::identity, Q, pose.armBendGoalRotationWeight);
  goal->SetPosition(forearm->position() + pose.armBendGoalOffset * (Qw * upperDir.normalized()));
}

// Places both arms and the weapon around the corrected aim. It works out all goals first, then
// solves the arms, then writes the hand rotations and the holder; k is the overall share, and with
// k near 0 the hands and holder stay as animated.
void CharacterPoseHandler::UpdateFbbIK(IPoseWeapon* weapon, const CharacterStateGroupSetting& setting, float wa,
                                       float v, Quaternion R, float lw) {
  const CharacterAimPoseControl& pose = setting.characterAimPoseControl;
  const float a = setting.characterBasicControl.aimWeight;
  const float k = setting.characterBasicControl.fbbIKWeight;
  Transform* lHand = leftHand();
  Transform* rHand = rightHand();
  Transform* holder = rightHandedWeaponTransform.Get();
  // Kept from before the solve, because solving turns the arm bones and carries the hands along;
  // the final rotations blend from these values.
  const Quaternion rightHandRotation = rHand->rotation();
  const Quaternion leftHandRotation = lHand->rotation();

  const bool down = v > 0.01f;
  const float e = down ? 90.0f : -90.0f;
  // Offsets grow with pitch and aim weight: at 45 degrees with aimWeight 0.5 the share is 0.25.
  const float lookShare = a * Mathf::InverseLerp(0, e, v);
  const Vector3 armsOffset = Vector3Lerp(Vector3{0, 0, 0}, down ? pose.armsOffsetWhenLookingDown : pose.armsOffsetWhenLookingUp, lookShare);
  Quaternion F = aimTransform.Get()->rotation();
  if (a >= 0.01f) F = QuaternionLerp(F, R, a);

  UpdateArmBendGoal(leftArmBendGoal_.Get(), lHand, leftForearm(), leftUpperArm(), setting);
  UpdateArmBendGoal(rightArmBendGoal_.Get(), rHand, rightForearm(), rightUpperArm(), setting);
  const Vector3 leftBendOffset = Vector3Lerp(
      Vector3{0, 0, 0}, down ? pose.leftArmBendGoalOffsetWhenLookingDown : pose.leftArmBendGoalOffsetWhenLookingUp, lookShare);
  const Vector3 rightBendOffset = Vector3Lerp(
      Vector3{0, 0, 0}, down ? pose.rightArmBendGoalOffsetWhenLookingDown : pose.rightArmBendGoalOffsetWhenLookingUp, lookShare);
  const Vector3 leftBendPoint = leftArmBendGoal_.Get()->position() + F * leftBendOffset;
  const Vector3 rightBendPoint = rightArmBendGoal_.Get()->position() + F * rightBendOffset;

  // The origin is the aimed part after the aim solver moved it, so the arms follow the turned
  // body. The offset shrinks with wa while the weapon is being handled.
  const Vector3 P = aimIK_.Get()->aimTransform.Get()->position() + F * Vector3Lerp(Vector3{0, 0, 0}, armsOffset, wa);
  const engine::Matrix4x4 N = engine::Matrix4x4::TRS(P, F, Vector3::one);
  // Replays the recorded hand place in the new frame: a hand 0.4 ahead of the old aim ends up 0.4
  // ahead of the new one when k is 1.
  Vector3 rightPosition = Vector3Lerp(rHand->position(), N.MultiplyPoint3x4(rightHandLocalPos_), k);
  Vector3 leftPosition = Vector3Lerp(lHand->position(), N.MultiplyPoint3x4(leftHandLocalPos_), k);
  Quaternion rightRotation = F * rightHandLocalRot_;
  Quaternion leftRotation = F * leftHandLocalRot_;

  Vector3 weaponPosition = Vector3Lerp(holder->position(), rightRotation * weaponLocalPos_ + rightPosition, k);
  Quaternion weaponRotation = rightRotation * weaponLocalRot_;

  if (weapon) {
    // The hand that holds the weapon is the primary one and takes the recoil, with the other hand
    // and the weapon following it. At exactly 0.5 the right hand is chosen, and recoil is 0 there.
    if (lw > 0.5f) {
      ModifyPosRot(leftPosition, leftRotation, rightPosition, rightRotation, weaponPosition, weaponRotation, weapon, R, lw);
    } else {
      ModifyPosRot(rightPosition, rightRotation, leftPosition, leftRotation, weaponPosition, weaponRotation, weapon, R, lw);
    }
  }

  leftArmBendGoal_.Get()->SetPosition(Vector3Lerp(leftForearm()->position(), leftBendPoint, k));
  rightArmBendGoal_.Get()->SetPosition(Vector3Lerp(rightForearm()->position(), rightBendPoint, k));
  rightHandGoal_.Get()->SetPosition(rightPosition);
  leftHandGoal_.Get()->SetPosition(leftPosition);

  struct Arm {
    engine::LimbIK* ik;
    Transform* bendGoal;
    Transform* goal;
  };
  for (const Arm& arm : {Arm{leftArmIK.Get(), leftArmBendGoal_.Get(), leftHandGoal_.Get()},
                         Arm{rightArmIK.Get(), rightArmBendGoal_.Get(), rightHandGoal_.Get()}}) {
    arm.ik->bendGoal = arm.bendGoal;
    arm.ik->bendGoalWeight = k;
    arm.ik->target = arm.goal;
    arm.ik->positionWeight = k;
    // The solver places the hand but does not turn it; the rotation is written after both solves.
    arm.ik->rotationWeight = 0;
    arm.ik->Solve();
  }

  rHand->SetRotation(QuaternionSlerp(rightHandRotation, rightRotation, k));
  lHand->SetRotation(QuaternionSlerp(leftHandRotation, leftRotation, k));
  // The holder is written after the hands, so if it hangs under one of them its final pose is not
  // carried off again.
  holder->SetPositionAndRotation(Vector3Lerp(holder->position(), weaponPosition, k),
                                 QuaternionSlerp(holder->rotation(), weaponRotation, k));
}

void CharacterPoseHandler::ModifyPosRot(Vector3& primaryPosition, Quaternion& primaryRotation, Vector3& secondaryPosition,
                                        Quaternion& secondaryRotation, Vector3& weaponPosition, Quaternion& weaponRotation,
                                        IPoseWeapon* weapon, Quaternion aimRotation, float lw) {
  Vector3 r;
  Quaternion q;
  recoilHandler_.GetCurrentRecoil(aimRotation, r, q);
  // Recoil is strongest with the weapon fully in one hand and 0 midway: lw = 0.9 gives 0.8, lw =
  // 0.5 gives 0. This avoids a jump when the primary hand changes sides.
  const float h = std::fabs(lw - 0.5f) * 2;
  r = Vector3Lerp(Vector3{0, 0, 0}, r, h);
  q = QuaternionLerp(Quaternion::identity, q, h);

  // The other hand and the weapon are stored relative to the primary hand before it moves, then
  // rebuilt from its new pose, so all three move as one rigid piece.
  const Quaternion inverse = Quaternion::Inverse(primaryRotation);
  const Vector3 secondaryLocalPosition = inverse * (secondaryPosition - primaryPosition);
  const Quaternion secondaryLocalRotation = inverse * secondaryRotation;
  const Vector3 weaponLocalPosition = inverse * (weaponPosition - primaryPosition);
  const Quaternion weaponLocalRotation = inverse * weaponRotation;

  primaryPosition = primaryPosition + r;
  Vector3 o = weapon ? weapon->weaponPositionOffset() : Vector3{0, 0, 0};
  o.x = Mathf::Lerp(o.x, -o.x, lw);
  // The recoil shift is added in world space, while the weapon's own offset is turned by the
  // hand's rotation. It uses the rotation from before the kick, so this line must stay ahead of
  // the next.
  primaryPosition = primaryPosition + primaryRotation * o;
  primaryRotation = q * primaryRotation;

  secondaryPosition = primaryRotation * secondaryLocalPosition + primaryPosition;
  secondaryRotation = primaryRotation * secondaryLocalRotation;
  weaponPosition = primaryRotation * weaponLocalPosition + primaryPosition;
  weaponRotation = primaryRotation * weaponLocalRotation;
}

void CharacterPoseHandler::UpdateWeaponHandedness(float lw) {
  // Handedness reaches the holder only now, because up to this point its pose is expressed
  // relative to the right hand.
  MirrorHelper::MirrorChildObject(rightHandedWeaponTransform.Get(), rightHand(), leftHand(), lw);
}

// Takes the holder's pose as seen from the grip and reapplies it as seen from the hand, which
// moves the weapon as if the grip sat on that hand. The weight blends between the present pose and
// that one.
void CharacterPoseHandler::MountingWeaponToSecondaryHand(Transform* hand, Transform* grip, float weight) {
  if (weight <= 0 || !hand || !grip) return;
  Transform* holder = rightHandedWeaponTransform.Get();
  const Vector3 L = grip->InverseTransformPoint(holder->position());
  const Quaternion Lr = Quaternion::Inverse(grip->rotation()) * holder->rotation();
  holder->SetPositionAndRotation(Vector3Lerp(holder->position(), hand->TransformPoint(L), weight),
                                 QuaternionLerp(holder->rotation(), hand->rotation() * Lr, weight));
}

// Needs calling while the weapon is still held too: those calls record the rotation and the last
// pose from which a drop begins. Once dropped, the weapon glides toward the drop position.
void CharacterPoseHandler::HandleWeaponDrop(const IWeaponDropInfo& info) {
  Transform* holder = rightHandedWeaponTransform.Get();
  if (!holder) return;
  if (info.weaponDropped()) {
    const float dt = engine::Time::deltaTime();
    const Vector3 position = Vector3::SmoothDamp(lastWeaponPosition_, info.weaponDropPosition(), dropVelocity_,
                                                 dropSmoothTime, Mathf::Infinity, dt);
    // Turns the weapon's chosen axis to point up and applies this on top of the rotation it had
    // when last held, so its heading is largely kept.
    const Quaternion U = Quaternion::FromToRotation(preDropWeaponRotation_ * weaponUpAxis, Vector3::up);
    // Turning is limited to 360 degrees a second: a frame of 0.02 seconds allows 7.2 degrees, and
    // half a turn takes half a second.
    const Quaternion rotation = Quaternion::RotateTowards(lastWeaponRotation_, U * preDropWeaponRotation_, 360.0f * dt);
    // A position that is not finite is not written; the holder stays put and its present pose
    // becomes the next start.
    if (Finite(position)) holder->SetPositionAndRotation(position, rotation);
  } else {
    preDropWeaponRotation_ = holder->rotation();
  }
  // Recorded after both branches, so the first dropped frame starts from the held pose and later
  // ones from where the glide got to.
  lastWeaponPosition_ = holder->position();
  lastWeaponRotation_ = holder->rotation();
}

void CharacterPoseHandler::AddRecoil(float magnitude, const RecoilControl& recoilControl) {
  // Tiny kicks are dropped, and so is a NaN, which fails the comparison.
  if (magnitude > 0.01f) recoilHandler_.AddRecoil(magnitude, recoilControl);
}

// Rebuilds the spine list and the arm chains from the animator's humanoid bones. Without an
// animator the spine list ends up empty and the arms keep their earlier binding.
void CharacterPoseHandler::UpdateIK() {
  engine::Animator* animator = cAnimator();
  spine.clear();
  if (animator) {
    for (auto b : {engine::HumanBodyBones::Spine, engine::HumanBodyBones::Chest})
      if (Transform* t = animator->GetBoneTransform(b)) spine.emplace_back(t);
  }
  std::vector<engine::LimbIK*> solvers;
  gameObject()->GetComponents<engine::LimbIK>(solvers);
  // The spine list is already updated when this exits for lack of two limb solvers.
  if (solvers.size() < 2 || !animator) return;
  // Sides are given by component order: the first limb solver found serves the left arm, the
  // second the right, and further ones are ignored.
  leftArmIK = solvers[0];
  rightArmIK = solvers[1];
  using B = engine::HumanBodyBones;
  leftArmIK.Get()->SetChain(animator->GetBoneTransform(B::LeftUpperArm), animator->GetBoneTransform(B::LeftLowerArm),
                            animator->GetBoneTransform(B::LeftHand), transform());
  // The hand bone is a starting target that leaves the arm where it is; UpdateFbbIK replaces it
  // with the goal transform before solving.
  leftArmIK.Get()->target = animator->GetBoneTransform(B::LeftHand);
  rightArmIK.Get()->SetChain(animator->GetBoneTransform(B::RightUpperArm), animator->GetBoneTransform(B::RightLowerArm),
                             animator->GetBoneTransform(B::RightHand), transform());
  rightArmIK.Get()->target = animator->GetBoneTransform(B::RightHand);
}

}  // namespace Korvane

KORVANE_DEFINE_TYPE(Korvane::CharacterPoseHandler)
