#pragma once
// PoseSmoother: hides sudden jumps of a character's animated skeleton. Every frame, after
// the pose is finished, RecordPose keeps it; when an animator asks (StartSmoothing), the
// skeleton is blended from the last recorded pose to each new animated pose over the
// duration, so a blend factor of 1 shows the animated pose. The root bone (the hips) is
// blended in world space relative to the character, the other bones in their local space.
// Nothing is recorded while smoothing runs, so a blend always starts from the last frame
// before it. The animators call, each frame after the pose step: possibly StartSmoothing,
// then ApplySmoothing(deltaTime), then RecordPose(). Main thread only.

#include <vector>

#include "character/animation/respawn_callbacks.h"
#include "engine/anim/animator.h"
#include "engine/core/behaviour.h"
#include "engine/core/ref.h"
#include "engine/core/transform.h"

namespace Korvane {

class PoseSmoother : public engine::Behaviour, public IRespawnCallbackReceiver {
  KORVANE_DECLARE_TYPE(PoseSmoother, engine::Behaviour, "Korvane.PoseSmoother")

 public:
  struct BoneInfo {
    engine::Ref<engine::Transform> transform;
    engine::Vector3 recordedPosition;
    engine::Quaternion recordedRotation;
    BoneInfo(engine::Transform* t, engine::Vector3 p, engine::Quaternion r) : transform(t), recordedPosition(p), recordedRotation(r) {}
  };

  engine::Ref<engine::Animator> targetAnimator;
  engine::Ref<engine::Transform> rootBone;
  std::vector<engine::Ref<engine::Transform>> bones;
  float deafultSmoothingDuration = 0.15f;

  void RecordPose();
  void StartSmoothing() { StartSmoothing(deafultSmoothingDuration); }
  void StartSmoothing(float duration);
  bool IsSmoothing() const { return smoothingRemainingTime_ > 0; }
  void ApplySmoothing(float deltaTime);
  void OnRespawn() override;
  // Set-up: the root bone is the animator's hips; the bones those of the first skinned mesh
  // renderer below the character, in its order, without the root bone, keeping the hands and
  // toes themselves and every bone that is neither above the root bone nor below a hand or a
  // toe. The bone records are rebuilt from the current pose.
  void Scan();

  float smoothingDuration() const { return smoothingDuration_; }
  float smoothingRemainingTime() const { return smoothingRemainingTime_; }
  bool recordedOnce() const { return recordedOnce_; }

  static void DeclareFields(engine::Fields<PoseSmoother>& f) {
    f.Field("targetAnimator", &PoseSmoother::targetAnimator)
        .Field("rootBone", &PoseSmoother::rootBone)
        .Field("bones", &PoseSmoother::bones)
        .Field("deafultSmoothingDuration", &PoseSmoother::deafultSmoothingDuration);
  }

 protected:
  void Awake() override;

 private:
  void BuildInfos();

  engine::Vector3 rootOffset_{0, 0, 0};
  engine::Quaternion rootRotation_ = engine::Quaternion::identity;
  std::vector<BoneInfo> boneInfos_;
  float smoothingDuration_ = 0;
  float smoothingRemainingTime_ = 0;
  bool recordedOnce_ = false;
};

}  // namespace Korvane
