#pragma once
// The player's control preferences: aim assist, auto aim, look sensitivity (1..10) and the
// dynamic or static movement joystick, kept in the preferences ("EnableAimAssist",
// "EnableAutoAim", "Sensitivity", "DynamicMovementControl"; absent: on, on, 5, on).
//
// - The first read loads all four; setters do not load, but write their key at once, so a
//   later first load reads back what was set.
// - Every setter notifies the registered receivers in order; a receiver registered twice is
//   called twice. The sensitivity is clamped to 1..10 before it is kept (NaN is ignored
//   with a warning).
// - A receiver that is a destroyed engine object is dropped at the next notification.
// State lives in the current world. Main thread only.

namespace Korvane::Settings {

class IControlSettingCallbackReceiver {
 public:
  virtual void OnRefresh() = 0;

 protected:
  ~IControlSettingCallbackReceiver() = default;
};

struct ControlSetting {
  static constexpr const char* kAimAssistKey = "EnableAimAssist";
  static constexpr const char* kAutoAimKey = "EnableAutoAim";
  static constexpr const char* kSensitivityKey = "Sensitivity";
  static constexpr const char* kDynamicMovementKey = "DynamicMovementControl";
  static constexpr float kMinSensitivity = 1.0f;
  static constexpr float kMaxSensitivity = 10.0f;

  static bool enableAimAssist();
  static void SetEnableAimAssist(bool on);
  static bool enableAutoAim();
  static void SetEnableAutoAim(bool on);
  static bool dynamicMovementControl();
  static void SetDynamicMovementControl(bool on);
  static float sensitivity();
  static void SetSensitivity(float value);

  static void RegisterCallbackReceiver(IControlSettingCallbackReceiver* receiver);
  // Removes the first occurrence.
  static void UnregisterCallbackReceiver(IControlSettingCallbackReceiver* receiver);
};

}  // namespace Korvane::Settings
