#pragma once
// PlayerController: the concrete component of every player soldier. It schedules the
// soldier's frame work (the local player and the unit that killed it run every frame; any
// other soldier asks the level-of-detail scheduler for an update at a level chosen from its
// visibility, its line of sight and how long it has been dead, and is interpolated in
// between), links the local soldier to the third-person camera, and raises the gameplay
// events the tutorial and the death panels follow.
//
// The animator-driven layer between the motor and this class is not part of it: where that
// layer would act (root motion, interpolation of the model, the rig), this class offers
// virtual hooks. Until it exists the local soldier's body follows its move vector at
// `locomotionSpeed` (the stand-in of root motion) and turns at `rotateSpeed`.

#include <cstdint>
#include <optional>
#include <string>

#include "character/player/player_camera_state_controller.h"
#include "character/player/player_motor.h"
#include "character/player/unit_update_manager.h"
#include "engine/anim/animator.h"
#include "engine/core/event.h"
#include "foundation/cullable.h"
#include "foundation/update_manager.h"

namespace Korvane {

class PlayerController : public PlayerMotor, public QeOptimization::IUpdateHandler {
  KORVANE_DECLARE_TYPE(PlayerController, PlayerMotor, "PlayerController")

 public:
  // ---- tuning
  std::string updateManagerIdentifier = "soldiers";
  QeOptimization::Cullable cullable;
  float cancelPreviousUpdateWhenBecomeInSightThreshold = 0.03f;
  int minLodLevelWhenBecomeInsight = 1;
  int maxUpdateLodLevelOffset = 2;
  float reduceSimulationRateTimeAfterDead = 2;
  std::string deathState = "FollowingKiller";
  float maxTimeCorrectionFactor = 15;
  float updateTimeCorrectionSpeed = 2;
  float locomotionSpeed = 4;  // m/s at full stick (root-motion stand-in)
  float rotateSpeed = 10;     // the rotation step's rate (stand-in of the animator's)

  // ---- state
  IDamageDealer* killer = nullptr;
  engine::Ref<Unit> killerUnit;  // the unit behind `killer`, when it is one
  bool updatedOnce = false;
  bool cameraFollowPlayer = true;
  float timeAfterDead = 0;
  bool handledUpdate = false;
  float updateDeltaTime = 0;
  int updateLod = 0;
  std::optional<float> interpolationCurrentTime;
  float interpolationEndTime = 0;
  float timeCorrection = 0;
  std::optional<float> lastUpdateTime;
  bool wasInSight = false;
  bool wasVisible = false;

  engine::Event<> onEvade, onVault, onClimb, onEnterCover, onEnterCrouchCover, onCoverPeek, onExitCover, onSprint,
      onMeleeAttack, onThrowGrenade, onThrowGrenadeFromCover, onSwitchWeapon, onReload, onRespawn;
  engine::Event<IDamageDealer*, std::uint32_t> onDie;
  static engine::Event<>& onPlayerSpawn();
  // Filled by the combat code: the unit behind a damage dealer.
  static inline engine::WorldLocal<std::function<Unit*(IDamageDealer*)>> unitOfDealer;

  static PlayerController* mine() { return mine_.Get().Get(); }
  PlayerCameraStateController* cameraStateController() const { return cameraStateController_.Get(); }
  engine::Animator* animator() const { return animator_.Get(); }
  UnitUpdateManager* updateManager();

  // ---- scheduler callbacks
  void HandleUpdate(float deltaTime, int lod) override;
  void HandleInterpolation(float startTime, float endTime, float currentTime) override;

  // ---- queries (virtual: the pose, sight and ragdoll code refine them)
  bool IsVisible() const override { return Unit::IsVisible(); }
  virtual bool IsCulled() const { return cullable.IsCulled(); }
  virtual bool IsInSight() const;
  virtual bool IsRagdolled() const { return false; }
  bool ShouldBeVisible() override;

  void TeleportTo(engine::Vector3 position, engine::Quaternion rotation) override;
  void ResetCamera();
  virtual void OnDie(IDamageDealer* dealer, std::uint32_t deathCount);
  virtual void OnRespawn();
  void UpdateCameraState();
  // The base layer is in (or fading to) a grenade throw from cover.
  bool IsThrowingGrenadeFromCover() const;

  void OnCoverPeek() override;
  void OnEvade() override;
  void OnEnterCover() override;
  void OnEnterCrouchCover() override;
  void OnExitCover() override;
  void OnVault() override;
  void OnClimb() override;
  void OnSprint() override;
  void OnMeleeAttack() override;
  void OnThrowGrenadeFromCover() override;
  void OnThrowGrenade() override;
  void OnSwitchWeapon() override;
  void OnReload() override;

  void Initialize() override;
  void Setup() override;

 protected:
  void Update() override;
  void LateUpdate() override;
  void FixedUpdate() override;
  void OnDestroy() override;

  // One request to the scheduler (the tests watch it).
  virtual void RegisterUpdate(bool cancelExistingUpdate, int targetLodLevel);
  // Hooks of the animated layer, in frame order.
  virtual void PreHandleUpdate(float, int) {}
  virtual void UpdateAnimator(float deltaTime, bool forceEvaluate);
  virtual void PostUpdate(float deltaTime, bool isDead, bool isVisible, bool isSphereVisible, bool isInSight);
  virtual void PrepareForInterpolation(bool, bool, float deltaTime, int);
  virtual void ApplyInterpolation(bool, bool, bool, float) {}
  // The visual root that the interpolation moves; none without an animated layer.
  virtual engine::Transform* VisualRoot() const { return nullptr; }
  virtual void HandleAimingAndShooting() { PlayerMotor::HandleAimingAndShooting(IsRagdolled()); }
  virtual void FixedUpdateRagdoll() {}
  virtual void LateUpdateRagdoll() {}
  virtual void HandleRespawn() {}
  virtual void ApplyLifeSynchronization() {}
  virtual void RecordRig();

 private:
  void UpdateInterpolation(bool isVisible, bool isSphereVisible, bool isInSight);
  int CoarseLevel();

  static inline engine::WorldLocal<engine::Ref<PlayerController>> mine_;
  // The local player's object is where the foundation's components find the player: it is
  // registered while this controller has the authority (checked each frame).
  void NoteAuthority();
  bool referencedAuthority_ = false;
  engine::Ref<PlayerCameraStateController> cameraStateController_;
  engine::Ref<engine::Animator> animator_;
  engine::Ref<UnitUpdateManager> updateManager_;
  bool updateManagerLooked_ = false;
};

}  // namespace Korvane
