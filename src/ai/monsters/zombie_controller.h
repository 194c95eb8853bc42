#pragma once
// ZombieController: the top of the zombie's component stack, the one the engine calls each
// frame. Zombies come in numbers, so a zombie is not simulated every frame: each frame it asks
// the level-of-detail scheduler named updateManagerIdentifier ("mobs"; the default one when no
// manager has that name) for an update at a level from what the frame saw of it (the soldier's
// table, soldier_lod.h), and the scheduler runs the update now or a few frames later with the
// time gathered. Between two updates the model is interpolated from where it was to where the
// update put it, and the skeleton by the rig interpolator. A headless server asks for
// serverUpdateLod, which the scheduler clamps to its last level.
//
// Frame order: Update (scheduling; the animator is off unless an update turns it on), the
// scheduler (HandleUpdate: time correction, interpolation start, respawn or life replay,
// visibility, the animation step, collider, replicated yaw, moan), the engine's animation pass
// (root motion), LateUpdate (state groups, face direction, body turn, interpolation, ragdoll).
// Main thread only.

#include <memory>
#include <optional>
#include <string>

#include "ai/ai_skill_condition.h"
#include "ai/monsters/zombie_animator.h"
#include "ai/soldiers/soldier_lod.h"
#include "character/player/unit_update_manager.h"

namespace Korvane {

class ZombieController : public ZombieAnimator, public SoldierLodSettings, public ISkillUser {
  KORVANE_DECLARE_TYPE(ZombieController, ZombieAnimator, "Korvane.ZombieController")

 public:
  // ---- settings
  std::string updateManagerIdentifier = "mobs";
  std::vector<engine::Ref<engine::Renderer>> renderers;
  float lookAtTargetDistance = 4.5f;
  float switchingLookAtSpeed = 3;
  float maxTimeCorrectionFactor = 15;
  float updateTimeCorrectionSpeed = 2;

  // ---- run-time state
  float lookAtTargetWeight = 0;
  bool wasVisible = false, wasInSight = false;
  bool handledUpdate = false;
  float updateDeltaTime = 0;
  int updateLod = 0;
  bool updatedOnce = false;
  float timeAfterDead = 0;
  std::optional<float> interpolationCurrentTime;
  float timeCorrection = 0;
  std::optional<float> lastUpdateTime;

  ZombieController();
  static void DeclareFields(engine::Fields<ZombieController>& f);

  // ---- what the commander asks (the skill user of its skill conditions)
  // Ignored while an action runs or when the zombie can neither use a skill nor combo; else
  // the agent stops and the skill's action (the string hash of its identifier) is taken.
  bool TryUsingSkill(const std::string& skillIdentifier) override;
  // Layer 0 is not blending and the swing allows a combo.
  bool CanCombo() const;
  const AnimatorInfoManager* GetAnimatorInfoManager() override;
  void TrySprinting() { tryingToSprint = true; }
  void StopTrySprinting() { tryingToSprint = false; }
  void SetNavigationTarget(engine::Vector3 destination) { NavigateToPosition(destination); }

  // The scheduler, looked up by name on first use (the default one for an unknown name).
  UnitUpdateManager* updateManager();

  // ---- what the frame sees of the zombie
  bool AnimationImportant() const { return animatorStateCheck.InAnimationImportantState(); }
  // Important, or one of `renderers` is seen by a camera.
  bool IsVisible() const override;
  // Visible, and important, in the line of sight of the camera, or spawning.
  bool InSight() const;
  bool ShouldBeVisible() override;
  bool IsObserved() const override;
  bool IsKillerOfLocalPlayer() const;

  // ---- scheduler callbacks
  void HandleUpdate(float deltaTime, int lod) override;
  void HandleInterpolation(float startTime, float endTime, float currentTime) override;
  void PostUpdate(float deltaTime, int lod, bool isDead, bool isVisible, bool isInSight);
  void UpdateInterpolation(bool isVisible, bool isInSight);
  // With authority, late in the frame: toward the agent's steering target, turned toward a
  // near observed target by the look-at weight.
  void UpdateFaceDirection(float deltaTime);
  using ZombieAnimator::UpdateFaceDirection;

 protected:
  void Update() override;
  void LateUpdate() override;
  void FixedUpdate() override;

 private:
  template <class C>
  friend void ApplyClientLod(C& c, bool visible, bool inSight);
  template <class C>
  friend float HandleUnitUpdate(C& c, float deltaTime, int lod);
  void Register(bool cancelExisting, int level);

  engine::Ref<UnitUpdateManager> updateManager_;
  std::shared_ptr<AnimatorInfoManager> animatorInfoManager_;
  bool updateManagerLooked_ = false;
};

}  // namespace Korvane
