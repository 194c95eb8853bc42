#pragma once
// SafeZonePlayerMotor: the gameplay layer of the hub avatar, the light character every player
// walks in the hub. Compared with the match soldier it has no weapons, health, cover or
// aiming; it keeps movement from the stick relative to where the camera looks, the body's
// turn toward its movement, one action slot, two interaction locks and a small keyframe
// (SafeZonePlayerKeyframe) with the move direction and the piano seat. Remote copies take
// their body position from the actor synchronization and face the replicated move direction.
//
// The animator (SafeZonePlayerAnimator) and the controller (SafeZonePlayerController) build
// on it; the controller is the component placed on the avatar's template.

#include <cstdint>

#include "character/animation/ragdoll_handler.h"
#include "character/player/action_manager.h"
#include "character/player/actor.h"
#include "character/player/player_input.h"
#include "character/player/player_motor.h"
#include "engine/core/ref.h"
#include "engine/core/world_local.h"
#include "engine/math/vector2.h"
#include "engine/nav/nav_agent.h"
#include "foundation/cooldown_timer.h"
#include "engine/math/vector3.h"
#include "gameserver/replication/keyframe_synchronization_handler.h"
#include "safezone/auto_navigation.h"
#include "safezone/piano.h"
#include "safezone/safezone_player_equipment_handler.h"
#include "safezone/safezone_player_keyframe.h"

namespace Korvane {

class SafeZonePlayerMotor : public Player, public QeSynchronization::IKeyframeSynchronization {
  KORVANE_DECLARE_TYPE(SafeZonePlayerMotor, Player, "SafeZonePlayerMotor")

 public:
  using SafeZonePlayerKeyframe = Korvane::SafeZonePlayerKeyframe;

  // A move vector counts as movement above this squared length.
  static constexpr float kMinSqrMoveMagnitude = 0.05f;
  // SoldierAction.UsePiano among the shared action identifiers.
  static constexpr int kUsePianoAction = 22;

  // The local avatar; null before it started. Not cleared when it is destroyed: the engine's
  // Ref reads null then.
  static SafeZonePlayerMotor* playerInstance() { return playerInstance_.Get().Get(); }

  Actor* actor() const { return actor_.Get(); }
  ActionManager* actionManager() { return &actionManager_; }
  SafeZonePlayerEquipmentHandler* equipmentHandler() const { return equipmentHandler_.Get(); }
  // Plans paths only: the body moves by the avatar's own motion, never by the agent.
  engine::NavAgent* agent() const { return agent_.Get(); }
  // Walks the avatar to a place by itself; none on avatars that never do.
  AutoNavigationController* autoNav() const { return autoNav_.Get(); }
  // The agent is on and follows a path: the avatar walks it instead of the stick.
  bool InPathMode() const;
  QeSynchronization::KeyframeSynchronizationHandler* synchronizationHandler() const { return handler_.Get(); }
  PlayerInput* playerInput() const;

  // Pace of the ragdoll's copies of the rig pose.
  Utilities::CooldownTimer updateRadollTimer{0.2f};

  // ---- state
  engine::Vector3 faceDirection{0, 0, 1};
  engine::Vector3 aimTarget{0, 0, 0};
  engine::Vector3 globalMoveVector{0, 0, 0};
  engine::Vector3 localMoveVector{0, 0, 0};
  engine::Ref<Piano> pianoToUse;
  bool syncInitialized = false;
  bool usingPianoLocked = false;
  bool usingConversationLocked = false;
  bool syncIsMatching = false, syncIsMatchingEnded = false;
  engine::Ref<Piano> syncPianoToUse;
  engine::Vector2 syncGlobalMoveVector{0, 0};
  std::uint64_t currentLocalKeyframeID = 0;
  // Set by the sight code: whether the local camera has a line of sight to the avatar.
  std::function<bool()> lineOfSightInSight;

  // ---- locks
  bool locked() const { return usingPianoLocked || usingConversationLocked; }
  void SetUsingPianoLock(bool enable) { usingPianoLocked = enable; }
  void SetConversationLock(bool enable) { usingConversationLocked = enable; }
  virtual bool CanConverse() { return !locked(); }
  virtual bool CanUsePiano() { return !locked(); }

  // ---- actions
  bool TakeAction(int id) { return actionManager_.TakeAction(id); }
  bool ActionHasBeenTaken() { return actionManager_.ActionHasBeenTaken(); }
  void StopAction() { actionManager_.StopAction(); }
  void StopAction(int id) { actionManager_.StopAction(id); }
  virtual void SetupActionManager() {}

  // ---- per update
  void UpdateFaceDirectionAndAimTarget(engine::Vector3 face, engine::Vector3 target);
  virtual engine::Vector3 GetEffectiveForward() const;
  engine::Vector3 GetLocalFaceDirection() const;
  // Local avatar: the touch controls, then the camera's look input.
  virtual void UpdateInput();
  // The touch controls into the input record.
  virtual void ReadTouchControls();
  virtual void UpdateCameraInput();
  // Local avatar: the stick relative to the face direction into globalMoveVector and
  // localMoveVector. Remote copies keep theirs.
  virtual void UpdateMovement();
  // Signed degrees from the body's forward to where the avatar means to go.
  virtual float GetAngleToForward();
  void UpdateRotation(float angleToForward, float rotateSpeed, float deltaTime);
  // In a client process, at most every 0.2 s: the ragdoll takes the rig's pose.
  void UpdateRagdoll();

  // ---- queries the animated layers answer
  virtual bool ShouldSynchronizeUsingPianoInfo() { return false; }
  virtual bool IsUsingPianoMatching() { return false; }

  // ---- unit
  bool IsPlayer() const override { return true; }
  bool ShouldBeVisible() override { return syncInitialized; }
  Health* GetHealthComp() override { return nullptr; }
  bool IsObserved() const override { return lineOfSightInSight && lineOfSightInSight(); }

  // ---- keyframes
  QeSynchronization::Keyframe* CreateEmptyKeyframe() override;
  void PopulateSyncKeyframe(QeSynchronization::Keyframe* keyframe) override;
  void ApplyKeyframePlayback(QeSynchronization::Keyframe* keyframe, QeSynchronization::Keyframe* nextKeyframe,
                             float playbackTime, float deltaTime) override;
  void CorrectKeyframe(QeSynchronization::Keyframe*, QeSynchronization::Keyframe*, float) override {}
  void OnPreCorrectKeyframe() override {}
  void OnPostCorrectKeyframe() override {}

  void Initialize() override;
  void Setup() override;

 protected:
  engine::Transform* body() const;
  // Whether a walk to a target is under way (its path is then kept at the stopping distance).
  bool IsAutoNavigating() const { return autoNav() && autoNav()->isMoving; }

 private:
  static inline engine::WorldLocal<engine::Ref<SafeZonePlayerMotor>> playerInstance_;
  engine::Ref<Actor> actor_;
  engine::Ref<SafeZonePlayerEquipmentHandler> equipmentHandler_;
  engine::Ref<engine::NavAgent> agent_;
  engine::Ref<AutoNavigationController> autoNav_;
  engine::Ref<RagdollHandler> ragdollHandler_;
  engine::Ref<QeSynchronization::KeyframeSynchronizationHandler> handler_;
  ActionManager actionManager_;
};

}  // namespace Korvane
