/*
 * Blends the skeleton from a stored pose to the one found on the bones each frame, writing the
 * result back onto those same bones. Awake and Scan build the bone records, RecordPose refreshes
 * them, and ApplySmoothing reads them while the remaining time is above zero. That remaining time
 * also blocks recording, which keeps the start pose fixed during a blend. StartSmoothing has no
 * effect until a pose has been recorded once.
 */
#include "character/animation/pose_smoother.h"

#include <algorithm>

#include "engine/core/game_object.h"
#include "engine/render/renderer.h"

namespace Korvane {

using engine::Quaternion;
using engine::Transform;
using engine::Vector3;

void PoseSmoother::Awake() {
  smoothingDuration_ = 0;
  smoothingRemainingTime_ = 0;
  recordedOnce_ = false;
  BuildInfos();
}

void PoseSmoother::BuildInfos() {
  if (Transform* root = rootBone.Get()) {
    // The offset is kept in world axes, so it follows the character's movement but not its
    // turning.
    rootOffset_ = root->position() - transform()->position();
    rootRotation_ = root->rotation();
  }
  boneInfos_.clear();
  boneInfos_.reserve(bones.size());
  // Empty references are skipped, so an index into boneInfos_ need not match the same index in
  // bones.
  for (const auto& b : bones)
    if (Transform* t = b.Get()) boneInfos_.emplace_back(t, t->localPosition(), t->localRotation());
}

void PoseSmoother::RecordPose() {
  if (smoothingRemainingTime_ > 0) return;
  if (Transform* root = rootBone.Get()) {
    rootOffset_ = root->position() - transform()->position();
    rootRotation_ = root->rotation();
  }
  for (BoneInfo& info : boneInfos_) {
    if (Transform* t = info.transform.Get()) {
      info.recordedPosition = t->localPosition();
      info.recordedRotation = t->localRotation();
    }
  }
  recordedOnce_ = true;
}

// A call during a blend restarts the time from the same recorded pose, not from the pose on
// screen. A duration of 0 ends any blend.
void PoseSmoother::StartSmoothing(float duration) {
  if (!recordedOnce_) return;
  smoothingDuration_ = duration;
  smoothingRemainingTime_ = duration;
}

void PoseSmoother::ApplySmoothing(float deltaTime) {
  if (!recordedOnce_ || !(smoothingRemainingTime_ > 0)) return;
  smoothingRemainingTime_ = std::max(0.0f, smoothingRemainingTime_ - deltaTime);
  // Frames that add up to the duration end it, whatever the rounding of the sum.
  if (smoothingRemainingTime_ < 1e-5f) smoothingRemainingTime_ = 0;
  // Time is taken off first, so a 0.15 blend after a 0.05 frame has 0.1 left and t is already one
  // third.
  const float t = smoothingDuration_ > 0 ? 1 - smoothingRemainingTime_ / smoothingDuration_ : 1.0f;
  for (const BoneInfo& info : boneInfos_) {
    Transform* bone = info.transform.Get();
    if (!bone) continue;
    // The current local pose is the blend's target, so the animator must have written it afresh
    // this frame; otherwise the last blended result would be blended again.
    bone->SetLocalPositionAndRotation(Vector3::Lerp(info.recordedPosition, bone->localPosition(), t),
                                      Quaternion::Lerp(info.recordedRotation, bone->localRotation(), t));
  }
  if (Transform* root = rootBone.Get()) {
    root->SetPositionAndRotation(Vector3::Lerp(rootOffset_ + transform()->position(), root->position(), t),
                                 Quaternion::Lerp(rootRotation_, root->rotation(), t));
  }
}

// Drops a running blend; recordedOnce_ stays set, so smoothing can start again without a new
// recording.
void PoseSmoother::OnRespawn() {
  smoothingDuration_ = 0;
  smoothingRemainingTime_ = 0;
}

void PoseSmoother::Scan() {
  engine::Animator* animator = targetAnimator.Get();
  if (!animator) animator = GetComponent<engine::Animator>();
  Transform* root = animator ? animator->GetBoneTransform(engine::HumanBodyBones::Hips) : nullptr;
  rootBone = root;
  bones.clear();
  auto* renderer = gameObject()->GetComponentInChildren<engine::SkinnedMeshRenderer>(true);
  if (!renderer || !root) {
    BuildInfos();
    return;
  }
  std::vector<Transform*> ends;
  if (animator) {
    for (auto b : {engine::HumanBodyBones::LeftHand, engine::HumanBodyBones::RightHand})
      if (Transform* t = animator->GetBoneTransform(b)) ends.push_back(t);
  }
  // Toes are found by exact object name, hands through the animator. One that is not found adds no
  // end, so the bones below it are kept.
  for (const char* toe : {"LeftToes", "RightToes"}) {
    Transform* found = nullptr;
    transform()->VisitDescendants([&](Transform* t) {
      if (t->name() != toe) return false;
      found = t;
      return true;
    });
    if (found) ends.push_back(found);
  }
  for (const auto& ref : renderer->bones) {
    Transform* bone = ref.Get();
    if (!bone || bone == root) continue;
    const bool isEnd = std::find(ends.begin(), ends.end(), bone) != ends.end();
    bool belowEnd = false;
    // An end does not count as below itself: LeftHand stays while its fingers are dropped.
    for (Transform* end : ends) belowEnd = belowEnd || (bone != end && bone->IsChildOf(end));
    if (isEnd || (!root->IsChildOf(bone) && !belowEnd)) bones.emplace_back(bone);
  }
  BuildInfos();
}

}  // namespace Korvane

KORVANE_DEFINE_TYPE(Korvane::PoseSmoother)
