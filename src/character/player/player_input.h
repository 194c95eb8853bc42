#pragma once
// The local player's input record, filled once per simulation step from the touch controls
// by PlayerInputReceiver (one per world) and read by the motor and the animator layer.
//
// A latched PlayerButton keeps a press for `resetTolerance` seconds of real time, or until
// a consumer calls Reset, whichever comes first.

#include <functional>
#include <limits>
#include <string>

#include "engine/core/ref.h"
#include "engine/core/world_local.h"
#include "engine/input/input.h"
#include "engine/math/vector2.h"
#include "foundation/singleton.h"

namespace Korvane {

class PlayerButton {
 public:
  PlayerButton() = default;
  explicit PlayerButton(float tolerance) : resetAutomatically(true), resetTolerance(tolerance) {}

  bool value();
  void SetValue(bool value);
  void Set(bool value = true) { SetValue(value); }
  void Reset() { _value = false; }
  explicit operator bool() { return value(); }
  bool raw() const { return _value; }

  bool resetAutomatically = false;
  float resetTolerance = 0;  // s of real time
  float resetTime = 0;       // real time

 private:
  bool _value = false;
};

struct PlayerInput {
  static constexpr float kLatch = 0.5f;

  engine::Vector2 moveVector{0, 0};
  engine::Vector2 rawMoveVector{0, 0};
  engine::Vector2 lookVector{0, 0};
  PlayerButton shoot;
  PlayerButton aim;
  PlayerButton reload{kLatch};
  PlayerButton action{kLatch};
  PlayerButton meleeAttack{kLatch};
  PlayerButton exitCover{kLatch};
  PlayerButton sprint;
  PlayerButton throwGrenade{kLatch};
  PlayerButton evade{kLatch};
  std::string emotionActionType;
  PlayerButton emotionAction{kLatch};
};

class PlayerInputReceiver : public Singleton<PlayerInputReceiver> {
  KORVANE_DECLARE_TYPE(PlayerInputReceiver, engine::Behaviour, "PlayerInputReceiver")

 public:
  // Filled by the match's game manager at start-up: whether the match lets the local
  // player control its soldier now. Empty while no game manager exists.
  static inline engine::WorldLocal<std::function<bool()>> gameManagerAllowsControl;

  float sprintTriggerTime = 0.2f;
  float sprintTriggerTimeJoystick = 0.3f;
  float mobileSensitivity = 0.5f;
  float maxMovementRemap = 0.35f;
  float sprintByJoystickThreshold = 0.98f;
  float sprintAngleJoystick = 80;
  bool resetInputWhenCursorUnlocked = true;
  PlayerInput playerInput;
  bool allowedToControl = false;
  float tryTriggeringSprintByActionTime = 0;
  float tryTriggeringSprintByJoystickTime = 0;
  bool wasTriggeringSprintByJoystick = false;
  engine::TouchControl* aimTouchControl = nullptr;  // a control of the active rig

  void UpdateInput();
  void ResetInput();
  void ReleaseAimTouchControl();
  void TakeEmotionAction(const std::string& emotionActionType);
  void LockCursor(bool value) { engine::Cursor::Lock(value); }
  bool IsCursorLocked() const { return engine::Cursor::locked(); }
  // Desktop builds: the pause overlay's "Resume" button shows while the cursor is free;
  // pressing it locks the cursor again.
  bool IsResumeShown() const;
  void PressResume();

  static void DeclareFields(engine::Fields<PlayerInputReceiver>& f) {
    f.Field("sprintTriggerTime", &PlayerInputReceiver::sprintTriggerTime)
        .Field("sprintTriggerTimeJoystick", &PlayerInputReceiver::sprintTriggerTimeJoystick)
        .Field("mobileSensitivity", &PlayerInputReceiver::mobileSensitivity)
        .Field("maxMovementRemap", &PlayerInputReceiver::maxMovementRemap)
        .Field("sprintByJoystickThreshold", &PlayerInputReceiver::sprintByJoystickThreshold)
        .Field("sprintAngleJoystick", &PlayerInputReceiver::sprintAngleJoystick)
        .Field("resetInputWhenCursorUnlocked", &PlayerInputReceiver::resetInputWhenCursorUnlocked);
  }

 protected:
  void Start() override;

 private:
  bool StickQualifies(engine::Vector2 stick, bool busy) const;
};

// Declares to the input layer the buttons and sticks the receiver reads (input scripts name
// them): the buttons by their names, "Move" (Horizontal, Vertical) and "Look" (Mouse X,
// Mouse Y).
void DeclarePlayerInputControls();

}  // namespace Korvane
