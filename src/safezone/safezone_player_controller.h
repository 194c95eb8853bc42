#pragma once
// SafeZonePlayerController: the hub avatar's component (on its network object template). It
// schedules the avatar's updates by level of detail on the "soldiers" scheduler (the local
// avatar every frame; a remote one at level 0 while in view and in line of sight, two levels
// below the coarsest otherwise; a headless server only at the coarsest) with the time
// correction the soldier uses, and runs one avatar update in a fixed order.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "character/player/player_camera_state_controller.h"
#include "character/player/unit_update_manager.h"
#include "engine/render/renderer.h"
#include "foundation/update_manager.h"
#include "safezone/safezone_player_animator.h"

namespace Korvane {

class SafeZonePlayerController : public SafeZonePlayerAnimator, public QeOptimization::IUpdateHandler {
  KORVANE_DECLARE_TYPE(SafeZonePlayerController, SafeZonePlayerAnimator, "SafeZonePlayerController")

 public:
  std::string updateManagerIdentifier = "soldiers";
  int maxUpdateLodLevelOffset = 2;
  std::vector<engine::Ref<engine::Renderer>> renderers;
  float maxTimeCorrectionFactor = 15;
  float updateTimeCorrectionSpeed = 2;

  bool updatedOnce = false;
  bool wasVisible = false;
  float timeCorrection = 0;
  std::optional<float> lastUpdateTime;
  // Updates run so far and the step and level of the last (what the scheduler handed out).
  int updateCount = 0;
  float lastUpdateDeltaTime = 0;
  int lastUpdateLod = 0;

  // The local avatar's controller; null before it started and once it is destroyed.
  static SafeZonePlayerController* mine() { return mine_.Get().Get(); }

  bool ShouldBeVisible() override { return updatedOnce; }
  // True without renderers, else while one of them is on in the scene.
  bool IsVisible() const override;

  // One avatar update (run at once or by the scheduler).
  void HandleUpdate(float deltaTime, int lod) override;
  void HandleInterpolation(float startTime, float endTime, float currentTime) override {
    InterpolateVisible(startTime, endTime, currentTime);
  }

  UnitUpdateManager* updateManager();

  // Local avatar only: walks to `target` by itself (AutoNavigationController); the player's
  // stick moving from where it stands now ends the walk and runs `onNavigationCancelled`.
  void GotoPos(engine::Transform* target, std::function<void()> onTargetReached,
               std::function<void()> onNavigationCancelled, bool disableMoveControl);
  // Local avatar: during a walk the touch controls are read only to see the stick move;
  // otherwise they steer the avatar.
  void CheckPlayerInput();
  // During a walk the camera swings behind it; otherwise the player's look input.
  void UpdateCameraInput() override;
  // While the walk turns at its end, toward the destination's forward.
  float GetAngleToForward() override;
  void HandleRotation(float deltaTime) override;

  // Local avatar only: the camera put behind the body's forward, then placed.
  void ResetCamera();
  // Local avatar only: the orbit camera around the body, looking along its forward.
  void UpdateCamera();
  PlayerCameraStateController* cameraStateController() const { return cameraStateController_.Get(); }

  static void DeclareFields(engine::Fields<SafeZonePlayerController>& f) {
    f.Field("animatorController", &Self::animatorController)
        .Field("interpolatedTransform", &Self::interpolatedTransform)
        .Field("updateManagerIdentifier", &Self::updateManagerIdentifier)
        .Field("maxUpdateLodLevelOffset", &Self::maxUpdateLodLevelOffset)
        .Field("maxTimeCorrectionFactor", &Self::maxTimeCorrectionFactor)
        .Field("updateTimeCorrectionSpeed", &Self::updateTimeCorrectionSpeed)
        .Field("moveSpeed", &Self::moveSpeed)
        .Field("rootMotionWeight", &Self::rootMotionWeight)
        .Field("idleAnimCooldown", &Self::idleAnimCooldown)
        .Field("idleAnimationCount", &Self::idleAnimationCount)
        .Field("allowIdleAnimationStates", &Self::allowIdleAnimationStates);
    FootstepTriggerGroup::DeclareFootstepFields(f);
    f.Field("usingPianoControl", &Self::usingPianoControl);
  }

  void Initialize() override;
  void Setup() override;

 protected:
  void Update() override;
  void LateUpdate() override;
  void OnDestroy() override;

 private:
  static inline engine::WorldLocal<engine::Ref<SafeZonePlayerController>> mine_;
  engine::Ref<UnitUpdateManager> updateManager_;
  engine::Ref<PlayerCameraStateController> cameraStateController_;
  engine::Vector2 lastPlayerMoveVector{0, 0};
  std::function<void()> onNavigationCancelled_;
  // Frames seen since the start, up to the one that lets the animator cull transform updates.
  int framesSinceSetup_ = 0;

  int CoarseLevel();
  void RegisterUpdate(int targetLodLevel);
};

}  // namespace Korvane
