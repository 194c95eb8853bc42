#pragma once
// The giant boss's top layers. GiantBossAnimator ties the boss to its animation state
// machine: it may attack and turn only in an "Idle" state outside a transition, may die only
// in (or entering) one of its canDieStates, turns by the animation's root rotation when
// canTurn is set, drives "IsDying", "DyingType" and "IsDead" with authority, blends the
// upper-body aim weights of the current state group and moves the aim target toward the
// commanded point. GiantBossController is the component the engine calls: once a frame it
// plays back keyframes, lets the commander decide (with authority), handles life and updates
// the animator; in the late update it moves the aim and poses the upper body through the
// pose handler's aim solver. The controller the animator plays comes from its bundle by
// reference when the template names one; one that lacks what the boss and its commander
// drive is refused, and the boss is then not animated. Main thread only.

#include <cstdint>

#include "ai/monsters/giant_boss_motor.h"
#include "character/animation/animator_state_sets.h"
#include "character/animation/group_blender.h"
#include "character/player/player_animator.h"
#include "engine/anim/animator.h"
#include "engine/anim/ik.h"
#include "engine/core/behaviour.h"
#include "engine/core/ref.h"
#include "engine/core/time.h"
#include "gameserver/replication/animator_synchronization.h"

namespace Korvane {

class TransformSynchronization;

struct GiantBossAimState {
  float aimWeight = 0;
  float aimClampWeight = 0;
  GiantBossAimState Add(const GiantBossAimState& o) const { return {aimWeight + o.aimWeight, aimClampWeight + o.aimClampWeight}; }
  GiantBossAimState Multiply(float s) const { return {aimWeight * s, aimClampWeight * s}; }
  static void DeclareFields(engine::Fields<GiantBossAimState>& f) {
    f.Field("aimWeight", &GiantBossAimState::aimWeight).Field("aimClampWeight", &GiantBossAimState::aimClampWeight);
  }
};

struct GiantBossState {
  static constexpr const char* kGroupBlenderTypeName = "Korvane.GroupBlenderBase<GiantBossState>";
  GiantBossAimState aimState;
  GiantBossState Add(const GiantBossState& o) const { return {aimState.Add(o.aimState)}; }
  GiantBossState Multiply(float s) const { return {aimState.Multiply(s)}; }
  void Reset() { aimState = {}; }
  static void DeclareFields(engine::Fields<GiantBossState>& f) { f.Field("aimState", &GiantBossState::aimState); }
};

// Its groups and default setting are read from the object template as plain records.
class GiantBossStateGroupBlender final : public GroupBlenderBase<GiantBossState> {
  KORVANE_DECLARE_TYPE(GiantBossStateGroupBlender, GroupBlenderBase<GiantBossState>, "Korvane.GiantBossStateGroupBlender")

 public:
  static void DeclareFields(engine::Fields<GiantBossStateGroupBlender>& f) {
    using Base = GroupBlenderBase<GiantBossState>;
    f.Field("defaultGroup", static_cast<Group<GiantBossState> GiantBossStateGroupBlender::*>(&Base::defaultGroup))
        .Field("groups", static_cast<std::vector<Group<GiantBossState>> GiantBossStateGroupBlender::*>(&Base::groups));
  }
};

// Aims the upper body through the aim solver, which runs only on the frames it is asked to.
class GiantBossPoseHandler : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(GiantBossPoseHandler, engine::Behaviour, "Korvane.GiantBossPoseHandler")

 public:
  engine::Ref<engine::Transform> viewPoint;
  engine::Ref<engine::AimIK> aimIK;
  float approxZero = 0;

  // Whether the solver ran this frame.
  bool UpdateAim(engine::Vector3 aimTarget, float aimWeight, float aimClampWeight);
  bool UpdatePose(engine::Vector3 aimTarget, float aimWeight, float aimClampWeight) {
    return UpdateAim(aimTarget, aimWeight, aimClampWeight);
  }

  static void DeclareFields(engine::Fields<GiantBossPoseHandler>& f) {
    f.Field("viewPoint", &GiantBossPoseHandler::viewPoint)
        .Field("aimIK", &GiantBossPoseHandler::aimIK)
        .Field("approxZero", &GiantBossPoseHandler::approxZero);
  }

 protected:
  void Awake() override;
};

class GiantBossAnimator : public GiantBossMotor, public engine::IAnimatorMoveHandler {
  KORVANE_DECLARE_TYPE(GiantBossAnimator, GiantBossMotor, "Korvane.GiantBossAnimator")

 public:
  PlayerAnimator::ControllerReference animatorController;
  float aimSpeed = 8;
  AnimatorStates canDieStates;
  bool canTurn = false;
  GiantBossState state;

  GiantBossStateGroupBlender* stateGroupBlender() const { return blender_.Get(); }
  GiantBossPoseHandler* poseHandler() const { return pose_.Get(); }

  bool CanAttack() override;
  bool CanTurn() override;
  bool CanDie(IDamageDealer* damageDealer) override;
  void OnDie(IDamageDealer* killer) override;
  void OnRespawn() override;
  void OnAnimatorMove() override;

  virtual GiantBossState CalcaulateGiantBossState();
  virtual void UpdatePose(float deltaTime);
  virtual void UpdateAnimator(float deltaTime);
  virtual void UpdateAimTarget(engine::Vector3 targetAimTarget, float deltaTime);
  // Replays the replicated animator (peers without authority).
  virtual void ApplyAnimatorSynchronization(float deltaTime);
  void SyncPlayAnimation(std::int32_t fullPathHash, int layer, float normalizedTime);
  void SyncCrossfadeAnimation(std::int32_t fullPathHash, int layer, float normalizedTime, float transitionDuration);
  QeSynchronization::AnimatorSynchronizationBase* animatorSynchronization() const { return animatorSync_.Get(); }
  // May be absent: then peers without authority keep the body's rotation.
  TransformSynchronization* transformSynchronization() const { return transformSync_.Get(); }
  void CalculateAndCacheGiantBossState() { state = CalcaulateGiantBossState(); }
  void UpdateDying();

  // The controller's frame, shared by the giant's and the spider's controllers.
  virtual void UpdateAimCommand(float deltaTime);
  void HandleUpdate(float deltaTime);
  void UpdateCommand(float deltaTime);
  void PostUpdate(float deltaTime, bool dead);
  void HandleLateUpdate(float deltaTime);

  static void DeclareFields(engine::Fields<GiantBossAnimator>& f);

 protected:
  GiantBossAnimator() = default;
  void Initialize() override;
  void Setup() override;

 private:
  void LoadAnimatorController(engine::Animator& a);

  engine::Ref<GiantBossStateGroupBlender> blender_;
  engine::Ref<GiantBossPoseHandler> pose_;
  engine::Ref<QeSynchronization::AnimatorSynchronizationBase> animatorSync_;
  engine::Ref<TransformSynchronization> transformSync_;
};

class GiantBossController : public GiantBossAnimator {
  KORVANE_DECLARE_TYPE(GiantBossController, GiantBossAnimator, "Korvane.GiantBossController")

 public:
  GiantBossController() = default;

 protected:
  void Update() override { HandleUpdate(engine::Time::deltaTime()); }
  void LateUpdate() override { HandleLateUpdate(engine::Time::deltaTime()); }
};

}  // namespace Korvane
