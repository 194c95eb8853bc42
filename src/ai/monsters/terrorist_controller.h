#pragma once
// The terrorist's animated layer and its concrete component.
//
// TerroristAnimator<T> drives the engine animator by hand through the soldier animator T: the
// animator component is disabled and advanced once per update by the time since the last one
// (on a spawned game server only once the character update interval has passed, and there with
// no pose or aim work), blends the state groups' settings, finishes and smooths the pose.
//
// The body walks by the command's move vector through the soldier animator's motion step (its
// blend of the move speed and the clips' root motion, as the player soldier walks); a copy
// without authority takes the synchronised body instead.
//
// TerroristController adds the turning and aiming rule: the face turns toward the command at
// most faceDirectionRotationSpeed, and the aim keeps within maxAngleDiffBetweenFaceDirAndAimDir
// of the face and at least minAimDistance out, swinging through the face when it changes side.

#include <memory>
#include <string>
#include <string_view>

#include "ai/monsters/terrorist_motor.h"
#include "character/animation/animator_info_manager.h"
#include "character/animation/character_pose_handler.h"
#include "character/animation/character_state_group_blender.h"
#include "character/animation/pose_smoother.h"
#include "character/animation/soldier_animator.h"
#include "character/player/player_animator.h"
#include "engine/anim/animator.h"
#include "engine/core/event.h"
#include "engine/core/ref.h"

namespace QeSynchronization {
class AnimatorSynchronizationBase;
}

namespace Korvane {

class OnAnimatorMoveReceiver;

template <class T>
struct TerroristAnimatorTypeName;
template <>
struct TerroristAnimatorTypeName<SoldierAnimator> {
  static constexpr const char* value = "Korvane.TerroristAnimator<SoldierAnimator>";
};

template <class T>
class TerroristAnimator : public TerroristMotor {
  KORVANE_TYPE(TerroristAnimator, TerroristMotor, TerroristAnimatorTypeName<T>::value)

 public:
  // ---- settings
  // The controller the soldier animator plays, from its bundle; checked at initialisation.
  PlayerAnimator::ControllerReference animatorController;
  T animator;

  // ---- run-time state
  CharacterStateGroupSetting currentStateGroupSetting;
  bool isProcessingSecondaryAnimatorUpdate = false;
  bool requiredProcessingSecondaryAnimatorUpdate = false;
  float lastAnimatorUpdateTime = 0;

  void UpdateAnimator(bool evaluateAnimator);
  void ProcessSecondaryAnimatorUpdate();
  void UpdateStateGroupBlender();
  void UpdatePose();
  void HandleLocomotion();
  void HandleTurning();
  void UpdateCoveringStates() {}
  void UpdateCoverAimingState();
  void UpdateCoverPeekingWeight();
  void UpdateAimAngle();
  void HandlePoseSmoothing();
  void HandleRotation();
  void UpdateFaceDirectionAndAimTarget();
  bool CanAnimatorUpdate() const;
  void FinalizeAnimatorUpdate();
  void InitializeSMBs() {}
  float animatorDeltaTime() const;
  engine::Animator* cAnimator() const { return cAnimator_.Get(); }
  static void DeclareFields(engine::Fields<TerroristAnimator>& f) {
    f.Field("animatorController", &TerroristAnimator::animatorController).Field("animator", &TerroristAnimator::animator);
  }
  using TerroristMotor::UpdateFaceDirectionAndAimTarget;

 protected:
  TerroristAnimator() = default;
  void Initialize() override;
  void Setup() override;
  void OnDestroy() override;
  static bool IsSpawnedGameServer();

 private:
  struct ActorLink : ISoldierActor {
    TerroristAnimator* owner = nullptr;
    engine::Transform* transform() const override { return owner->Unit::transform(); }
    void Move(engine::Vector3 velocity, float deltaTime) override;
    void ResetInertia() override;
  };
  struct ActionsLink : ISoldierActions {
    TerroristAnimator* owner = nullptr;
    bool IsTakingAction() const override { return owner->actionManager().ActionHasBeenTaken(); }
    bool IsTakingAction(int action) const override { return owner->actionManager().IsBeingTaken(action); }
    bool TakeAction(int action) override { return owner->TakeAction(action); }
    void StopAction(int action) override { owner->StopAction(action); }
  };
  struct IdentityLink : ISoldierIdentity {
    TerroristAnimator* owner = nullptr;
    bool hasAuthority() const override { return owner->hasAuthority(); }
    bool isLocalPlayer() const override { return false; }
    int8_t GetTeamID() const override { return owner->GetTeamID(); }
  };
  void OnAnimatorMove();

  engine::Ref<engine::Animator> cAnimator_;
  engine::Ref<CharacterStateGroupBlender> stateGroupBlender_;
  engine::Ref<CharacterPoseHandler> poseHandler_;
  engine::Ref<PoseSmoother> poseSmoother_;
  engine::Ref<OnAnimatorMoveReceiver> motionReceiver_;
  engine::EventToken motionToken_{};
  float motionDeltaTime_ = 0;
  ActorLink actorLink_;
  ActionsLink actionsLink_;
  IdentityLink identityLink_;
};

extern template class TerroristAnimator<SoldierAnimator>;

class TerroristController : public TerroristAnimator<SoldierAnimator> {
  KORVANE_DECLARE_TYPE(TerroristController, TerroristAnimator<SoldierAnimator>, "Korvane.TerroristController")

 public:
  // ---- settings
  float minAimDistance = 2;
  float maxAngleDiffBetweenFaceDirAndAimDir = 60;  // degrees
  float faceDirectionRotationSpeed = 180;          // degrees per second
  float aimDirectionRotationSpeed = 180;           // degrees per second

  // ---- derived and run-time state
  float faceDirectionRotationSpeedInRad = 0, aimDirectionRotationSpeedInRad = 0,
        maxAngleDiffBetweenFaceDirAndAimDirInRad = 0;
  bool updatedOnce = false;

  static void DeclareFields(engine::Fields<TerroristController>& f);
  // The radian forms follow the settings; after a template is read or a setting changed.
  void OnValidate();

  bool ShouldBeVisible() override;
  void CalculateFaceDirectionAndAimTarget(engine::Vector3 targetFaceDirection, engine::Vector3 targetAimTarget,
                                          float deltaTime, engine::Vector3& newFaceDirection,
                                          engine::Vector3& newAimTarget) override;

 protected:
  void Initialize() override;
  void Update() override;
  void LateUpdate() override;
  void FixedUpdate() override;

 private:
  void FrameWork();
  bool ranThisFrame_ = false;
};

// Empty when `prefab` may serve as the terrorist template `id` (its controller, body,
// commander, agent and detector), else why not.
std::string CheckTerroristTemplate(const std::string& id, const engine::GameObject* prefab);
// Reads, checks and registers a terrorist template as a spawnable; false (logged with the
// template named, nothing kept) when refused.
bool LoadTerroristTemplate(const std::string& id, std::string_view documentText, const std::string& source);

}  // namespace Korvane
