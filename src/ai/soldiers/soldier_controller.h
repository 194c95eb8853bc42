#pragma once
// AISoldierController: the top of a computer-driven soldier's component stack (motor >
// animator layer > this). It decides how often the soldier is simulated and animated on each
// peer, runs each update in its order, turns the face and the aim toward the target on the
// authority, and passes the commander's requests (reload, evade, skills, shooting, sprinting,
// throws, destinations) to the layers below.
//
// Scheduling: on a phone a soldier asks the level-of-detail scheduler named
// updateManagerIdentifier ("soldiers") for one update a frame at a level from its
// visibility, line of sight and time since death (soldier_lod.h); the scheduler calls
// HandleUpdate with the time step and the level, and HandleInterpolation every frame until
// that update's span ends, in which the visible body is interpolated. A dedicated server asks
// for serverUpdateLod (clamped to the scheduler's last level) and never poses. Time lost to
// coarse updates is folded back gradually (ApplyUpdateTimeCorrection, at most
// maxTimeCorrectionFactor time steps per update).
//
// Frame order: Update (scheduling; the engine's animator is off unless an update turned it
// on), the scheduler's Update (HandleUpdate: pre-update, respawn or life replay, visibility,
// the animator step), the engine's animation pass (root motion into OnAnimatorMove), then
// LateUpdate (state groups, face and aim, rotation, pose, interpolation, ragdoll, map
// marker); FixedUpdate runs the shooting step. Main thread only.

#include <optional>
#include <string>

#include "ai/ai_skill_condition.h"
#include "ai/soldiers/ai_soldier_animator.h"
#include "ai/soldiers/soldier_lod.h"
#include "character/player/unit_update_manager.h"
#include "foundation/cullable.h"

namespace Korvane {

class AISoldierController : public AISoldierAnimator<AgentSoldierAnimator>, public SoldierLodSettings, public ISkillUser {
  KORVANE_DECLARE_TYPE(AISoldierController, AISoldierAnimator<AgentSoldierAnimator>, "Korvane.AISoldierController")

 public:
  // ---- settings
  QeOptimization::Cullable cullable;
  bool useUpdateManager = true;
  std::string updateManagerIdentifier = "soldiers";
  float holdingTargetAimablePointDuration = 5;
  float keepObservingTargetDuration = 3;
  float maxTimeCorrectionFactor = 15;
  float updateTimeCorrectionSpeed = 2;

  // ---- run-time state
  bool wasVisible = false, wasInSight = false;
  bool handledUpdate = false;
  float updateDeltaTime = 0;
  int updateLod = 0;
  bool updatedOnce = false;
  float timeAfterDead = 0;
  std::optional<float> interpolationCurrentTime;
  float timeCorrection = 0;
  std::optional<float> lastUpdateTime;
  float keepTargetAimablePointTime = 0, keepObservingTargetTime = 0;

  AISoldierController() = default;
  static void DeclareFields(engine::Fields<AISoldierController>& f);

  // The scheduler, looked up by name on first use (the default one for an unknown name).
  UnitUpdateManager* updateManager();
  void UpdateCullable() { cullable.UpdateBoundingSpheres(transform()); }
  bool IsCulled() const { return cullable.IsCulled(); }
  bool IsVisible() const override;
  bool ShouldBeVisible() override;
  // Whether this soldier is the one that killed the local player (the death screen shows it).
  bool IsKillerOfLocalPlayer() const;

  // ---- scheduler callbacks
  void HandleUpdate(float deltaTime, int lod) override;
  void HandleInterpolation(float startTime, float endTime, float currentTime) override;
  void PreHandleUpdate(float deltaTime, int lod) override;

  void PostUpdate(float deltaTime, int lod, bool isDead, bool isVisible, bool isSphereVisible, bool isInSight);
  void UpdateFaceDirection(float deltaTime, bool isVisible);
  using AISoldierAnimator<AgentSoldierAnimator>::UpdateFaceDirection;
  void UpdateInterpolation(bool isVisible, bool isSphereVisible, bool isInSight);

  // ---- the commander's requests
  bool TryReloading();
  bool TryEvading(engine::Vector3 direction);
  bool TryUsingSkill(const std::string& skillIdentifier) override;
  const AnimatorInfoManager* GetAnimatorInfoManager() override { return cAnimatorInfoManager().get(); }
  void TryShootAttack() { tryingToShoot = true; }
  void StopTryShootAttack() { tryingToShoot = false; }
  void TryCoverEdgeShootAttack(bool rightEdge) {
    tryingToCoverRightEdgeShoot = rightEdge;
    tryingToCoverLeftEdgeShoot = !rightEdge;
  }
  void StopCoverEdgeShootAttack() { tryingToCoverRightEdgeShoot = tryingToCoverLeftEdgeShoot = false; }
  void TrySprinting() { tryingToSprint = true; }
  void StopTrySprinting() { tryingToSprint = false; }
  bool TryThrowingGrenade();
  void SetNavigationTarget(engine::Vector3 destination) { NavigateToPosition(destination); }

  // Empty when the template may serve as a soldier, else what it lacks.
  std::string CheckTemplate() const override;

 protected:
  void Setup() override;
  void Update() override;
  void LateUpdate() override;
  void FixedUpdate() override;
  void OnDestroy() override;

 private:
  bool AnimationImportant();
  bool LineOfSight() const;
  template <class C>
  friend void ApplyClientLod(C& c, bool visible, bool inSight);
  template <class C>
  friend float HandleUnitUpdate(C& c, float deltaTime, int lod);
  void Register(bool cancelExisting, int level);

  engine::Ref<UnitUpdateManager> updateManager_;
  bool updateManagerLooked_ = false;
};

}  // namespace Korvane
