/*
 * Turns touch or desktop controls into the PlayerInput that the rest of the player code reads.
 * Each UpdateInput first settles whether the player has control, then reads the sticks, starts the
 * sprint timers, fills the buttons and finally clears the timers, an order the tap and hold tests
 * depend on. Held buttons follow the control directly, while one-shot buttons stay set until they
 * expire or are reset. Losing control clears the whole state through ResetInput, except with a
 * free cursor when that reset is switched off.
 */
#include "character/player/player_input.h"

#include <cmath>

#include "engine/core/time.h"
#include "engine/math/mathf.h"

namespace Korvane {
namespace {

using engine::Vector2;
// Adding a delay to infinity leaves infinity, so a test of the form now > start + delay stays
// false until a real start time is noted.
constexpr float kNever = std::numeric_limits<float>::infinity();

// The touch kit's reading of an axis or button, the engine's without an active rig.
float Axis(std::string_view name) {
  // An active rig replaces the engine's reading entirely; the two are not mixed.
  const engine::TouchRig* rig = engine::TouchRig::active();
  return rig ? rig->GetAxis(name) : engine::Input::GetAxis(name);
}
float AxisRaw(std::string_view name) {
  const engine::TouchRig* rig = engine::TouchRig::active();
  return rig ? rig->GetAxisRaw(name) : engine::Input::GetAxisRaw(name);
}
bool Held(std::string_view name) {
  const engine::TouchRig* rig = engine::TouchRig::active();
  return rig ? rig->GetButton(name) : engine::Input::GetButton(name);
}
bool Down(std::string_view name) {
  const engine::TouchRig* rig = engine::TouchRig::active();
  return rig ? rig->GetButtonDown(name) : engine::Input::GetButtonDown(name);
}
bool Up(std::string_view name) {
  const engine::TouchRig* rig = engine::TouchRig::active();
  return rig ? rig->GetButtonUp(name) : engine::Input::GetButtonUp(name);
}

// An axis that reads as infinite or not a number becomes 0, so it cannot spread into the movement
// and look vectors.
float Finite(float v) { return std::isfinite(v) ? v : 0.0f; }

// Makes a stick deflection of `remap` count as full. With 0.8, a push of 0.4 gives 0.5, and 0.8 or
// more gives 1. A value of zero or less skips the division and only clamps.
Vector2 Remap(Vector2 v, float remap) {
  if (!(remap > 0)) return Vector2::ClampMagnitude(v, 1.0f);
  return Vector2::ClampMagnitude(v / remap, 1.0f);
}

}  // namespace

// ---- buttons

bool PlayerButton::value() {
  // Expiry happens on reading, so a read can change the state. It uses real time and therefore
  // runs on while game time is stopped.
  if (resetAutomatically && engine::Time::realtimeSinceStartup() > resetTime) _value = false;
  return _value;
}

void PlayerButton::SetValue(bool v) {
  // The deadline is set only when the button goes from off to on, so setting it again does not
  // prolong it. With a tolerance of 0.2, a press at 10.0 reads as true up to 10.2.
  if (resetAutomatically && v && !_value) resetTime = engine::Time::realtimeSinceStartup() + resetTolerance;
  _value = v;
}

// ---- receiver

void PlayerInputReceiver::Start() {
  LockCursor(!engine::TouchRig::mobileMode());
  allowedToControl = true;
  engine::TouchRig* rig = engine::TouchRig::active();
  aimTouchControl = rig ? rig->FindByAxis("Aim") : nullptr;
}

// The stick must be pushed far enough and close enough to straight ahead. With a limit of 30
// degrees, a push to (0.5, 0.5) lies at 45 degrees and does not qualify.
bool PlayerInputReceiver::StickQualifies(Vector2 stick, bool busy) const {
  if (busy) return false;
  if (!(stick.magnitude() > sprintByJoystickThreshold)) return false;
  return Vector2::Angle(Vector2{0, 1}, stick) < sprintAngleJoystick;
}

void PlayerInputReceiver::UpdateInput() {
  using engine::Input;
  using engine::KeyCode;
  PlayerInput& in = playerInput;
  const bool mobile = engine::TouchRig::mobileMode();

  // 1. desktop: Escape or Backspace frees the cursor; a free cursor means no control.
  if (!mobile) {
    if (Input::GetKeyDown(KeyCode::Escape) || Input::GetKeyDown(KeyCode::Backspace)) LockCursor(false);
    if (!IsCursorLocked()) {
      // With the reset switched off, the values of the last controlled frame stay in place while
      // the cursor is free.
      if (resetInputWhenCursorUnlocked) ResetInput();
      return;
    }
  }
  // 2. the match may refuse control
  const auto& allows = gameManagerAllowsControl.Get();
  // Without an installed callback the match counts as allowing control.
  if ((allows && !allows()) || !allowedToControl) {
    ResetInput();
    return;
  }
  // 3.-5. sticks
  const float lookSensitivity = mobile ? mobileSensitivity : 1.0f;
  const Vector2 stick{Finite(Axis("Horizontal")), Finite(Axis("Vertical"))};
  in.moveVector = Remap(stick, maxMovementRemap);
  in.rawMoveVector = Remap({Finite(AxisRaw("Horizontal")), Finite(AxisRaw("Vertical"))}, maxMovementRemap);
  in.lookVector = Vector2{Finite(Axis("Mouse X")), Finite(Axis("Mouse Y"))} * lookSensitivity;

  // 6.-7. sprint timers
  const bool busy = in.shoot.value() || in.aim.value() || in.throwGrenade.value();
  // The stick is tested before remapping, so the sprint threshold refers to its real deflection.
  // The busy flag still holds the buttons as they stood before this frame's update.
  const bool qualifies = StickQualifies(stick, busy);
  const float now = engine::Time::time();
  if (Down("Action")) tryTriggeringSprintByActionTime = now;
  // The time is noted only on the first qualifying frame; noting it each frame would keep the
  // delay from ever running out.
  if (qualifies && !wasTriggeringSprintByJoystick) tryTriggeringSprintByJoystickTime = now;

  // 8.-10. buttons
  in.shoot.Set(Held("Shoot"));
  in.aim.Set(Held("Aim"));
  // The old value is fed back in, so a press seen in one frame is not lost if its reader runs
  // later.
  in.throwGrenade.Set(Down("ThrowGrenade") || in.throwGrenade.value());
  in.reload.Set(Down("Reload") || in.reload.value());
  in.meleeAttack.Set(Down("MeleeAttack") || in.meleeAttack.value());
  const bool released = Up("Action");
  // One button serves two purposes, told apart by time. With a sprintTriggerTime of 0.3, a release
  // 0.2 after the press is an action, while holding past 0.3 sprints and its release is no action.
  in.action.Set((released && now < tryTriggeringSprintByActionTime + sprintTriggerTime) || in.action.value());

  // 11. sprint
  in.sprint.Set(Input::GetButton("Sprint") ||
                (qualifies && now > tryTriggeringSprintByJoystickTime + sprintTriggerTimeJoystick) ||
                (Held("Action") && now > tryTriggeringSprintByActionTime + sprintTriggerTime));

  // 12.
  if (released) tryTriggeringSprintByActionTime = kNever;
  // Both timers are cleared only after the action and sprint tests above have used them. Letting
  // the stick drop for one frame restarts the joystick delay.
  if (!qualifies) tryTriggeringSprintByJoystickTime = kNever;
  wasTriggeringSprintByJoystick = qualifies;
}

// Clears the movement, the look and the listed buttons, and lets go of the aim touch. The sprint
// timers and a pending emotion action are not touched.
void PlayerInputReceiver::ResetInput() {
  PlayerInput& in = playerInput;
  in.moveVector = in.rawMoveVector = in.lookVector = Vector2::zero;
  for (PlayerButton* b : {&in.shoot, &in.aim, &in.sprint, &in.throwGrenade, &in.reload, &in.action, &in.meleeAttack,
                          &in.exitCover, &in.evade})
    b->Reset();
  ReleaseAimTouchControl();
}

void PlayerInputReceiver::ReleaseAimTouchControl() {
  // The control belongs to the active rig; one that is no longer found there is gone.
  engine::TouchRig* rig = engine::TouchRig::active();
  if (!aimTouchControl || !rig) return;
  for (const auto& c : rig->controls())
    if (c.get() == aimTouchControl) aimTouchControl->ReleaseTouches();
}

void PlayerInputReceiver::TakeEmotionAction(const std::string& type) {
  // The type is stored before the button is set, so the request is complete once it becomes
  // visible.
  playerInput.emotionActionType = type;
  playerInput.emotionAction.Set();
}

bool PlayerInputReceiver::IsResumeShown() const { return !engine::TouchRig::mobileMode() && !IsCursorLocked(); }

void PlayerInputReceiver::PressResume() {
  if (IsResumeShown()) LockCursor(true);
}

void DeclarePlayerInputControls() {
  // These names must match the strings UpdateInput reads, letter for letter.
  for (const char* button : {"Shoot", "Aim", "ThrowGrenade", "Reload", "MeleeAttack", "Action", "Sprint"})
    engine::InputControls::DeclareButton(button);
  engine::InputControls::DeclareStick("Move", "Horizontal", "Vertical");
  engine::InputControls::DeclareStick("Look", "Mouse X", "Mouse Y");
}

}  // namespace Korvane

KORVANE_DEFINE_TYPE(Korvane::PlayerInputReceiver)
