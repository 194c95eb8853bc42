#pragma once
// Input: what the player's devices say in this frame, read through static calls on the
// current world. Once per frame, at the start (step 1, after the clocks), the world's
// InputSource brings the held state up to date; everything read during the frame comes from
// that one snapshot, so a press is seen by every reader of the frame alike.
//
// - Axes by name: GetAxisRaw is the source's value; GetAxis moves towards it at 3 per
//   second of real frame time. The delta axes ("Mouse X", "Mouse Y", "Mouse ScrollWheel")
//   are not smoothed. Stick axes are clamped to -1..1; a value that is not a finite number
//   reads 0. The first reading of a world that is not a finite number (an axis's or the
//   gyroscope's) is logged as a warning, the later ones are not.
// - Buttons (by name) and keys: held, down only in the frame of the press, up only in the
//   frame of the release. The back key is Escape.
// - Touches: fingers in the order they came down, with the position in screen pixels
//   (bottom left 0, 0; clamped to the screen), the move since the last frame and the phase
//   (Began in the first frame, Moved or Stationary, Ended in the frame the finger lifts).
// - The gyroscope: a device has one once its source has given a reading; the reading is the
//   gravity it measures in the device's frame (length about 1). A reading that is not a
//   finite number is ignored (the last good one stays).
//
// Sources: DeviceInputSource is the production one (the platform layer pushes events from
// any thread); ScriptedInputSource is the tests' (engine::testing::Driver::input()). Both
// take events in order and apply, at each poll, the events up to the first one that would
// undo a change of the same poll (a release of a key pressed in it), so that a press and a
// release queued together still make a press frame and then a release frame.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/ref.h"
#include "engine/math/vector2.h"
#include "engine/math/vector3.h"

namespace engine {

class GameObject;

enum class KeyCode : int16_t {
  None = 0,
  Backspace = 8,
  Tab = 9,
  Return = 13,
  Escape = 27,
  Space = 32,
  A = 97,
  D = 100,
  E = 101,
  Q = 113,
  S = 115,
  W = 119,
  RightShift = 303,
  LeftShift = 304,
  RightControl = 305,
  LeftControl = 306,
  Mouse0 = 323,
  Mouse1 = 324,
};

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
  int fingerId = 0;
  Vector2 position{0, 0};
  Vector2 deltaPosition{0, 0};
  TouchPhase phase = TouchPhase::Began;
};

// The held state of the devices, as a source reports it.
struct InputDeviceState {
  struct Axis {
    std::string name;
    float value = 0;
  };
  struct Contact {
    int fingerId = 0;
    Vector2 position{0, 0};
  };
  std::vector<Axis> axes;
  std::vector<std::string> buttons;  // held
  std::vector<KeyCode> keys;         // held
  std::vector<Contact> contacts;     // fingers on the screen, in the order they came down
  bool gyroscope = false;            // the device has one (it has given a reading)
  Vector3 gravity{0, 0, 0};          // the gyroscope's last reading

  float axis(std::string_view name) const;
  bool button(std::string_view name) const;
  bool key(KeyCode key) const;
  const Contact* contact(int fingerId) const;
};

class InputSource {
 public:
  virtual ~InputSource() = default;
  // Brings `state` up to this frame (main thread, once per frame).
  virtual void Poll(InputDeviceState& state) = 0;
};

struct InputEvent {
  enum class Kind { Axis, ButtonDown, ButtonUp, KeyDown, KeyUp, TouchDown, TouchMove, TouchUp, Gyroscope };
  Kind kind = Kind::Axis;
  std::string name;  // axis or button
  float value = 0;   // axis
  KeyCode key = KeyCode::None;
  int fingerId = 0;
  Vector2 position{0, 0};
  Vector3 reading{0, 0, 0};  // gyroscope: the gravity it measures
};

// Events applied in order at each poll (see the header comment). Moves and lifts of a finger
// that is not down, a second down of a finger that is, and touch positions that are not
// finite numbers are ignored.
class QueuedInputSource : public InputSource {
 public:
  void Push(InputEvent event);
  void Poll(InputDeviceState& state) override;

 protected:
  std::mutex mutex_;
  std::vector<InputEvent> queue_;
};

// The production source: the platform layer pushes its events from any thread.
class DeviceInputSource final : public QueuedInputSource {};

class TouchRig;

// The tests' source. Each change applies at the next frame.
class ScriptedInputSource final : public QueuedInputSource {
 public:
  void SetAxis(std::string name, float value);
  void PressButton(std::string name);
  void ReleaseButton(std::string name);
  void PressKey(KeyCode key);
  void ReleaseKey(KeyCode key);
  void PressBack() { PressKey(KeyCode::Escape); }
  void ReleaseBack() { ReleaseKey(KeyCode::Escape); }
  void TouchDown(int fingerId, Vector2 position);
  void TouchMove(int fingerId, Vector2 position);
  void TouchUp(int fingerId);
  // A gyroscope reading: the gravity in the device's frame (from then on the device has one).
  void SetGravity(Vector3 gravity);
  // Touch-kit controls of the active rig by name: a finger on the control's centre, moved
  // to centre + deflection × radius (a stick's deflection), lifted. False when the active
  // rig has no control of that name (or, for Release, no finger of ours is on it).
  bool PressControl(std::string_view control);
  bool MoveControl(std::string_view control, Vector2 deflection);
  bool ReleaseControl(std::string_view control);

 private:
  struct Held {
    std::string control;
    int fingerId = 0;
  };
  const Held* held(std::string_view control) const;
  std::vector<Held> held_;
  int nextFinger_ = 1000;
};

class Input {
 public:
  static float GetAxis(std::string_view name);
  static float GetAxisRaw(std::string_view name);
  static bool GetButton(std::string_view name);
  static bool GetButtonDown(std::string_view name);
  static bool GetButtonUp(std::string_view name);
  static bool GetKey(KeyCode key);
  static bool GetKeyDown(KeyCode key);
  static bool GetKeyUp(KeyCode key);
  static bool backKeyDown() { return GetKeyDown(KeyCode::Escape); }
  // A key, a button or a finger went down in this frame.
  static bool anyKeyDown();

  static int touchCount();
  static Touch GetTouch(int index);  // a default Touch outside 0..touchCount-1
  static const std::vector<Touch>& touches();

  // The device's gyroscope: whether it has one, whether the program turned it on (off until
  // then), and the gravity it reads (zero while off or absent).
  static bool gyroscopeSupported();
  static bool gyroscopeEnabled();
  static void EnableGyroscope(bool enabled);
  static Vector3 gravity();

  // The current world's source (a DeviceInputSource until set). Setting one keeps the held
  // state until the source's next poll.
  static InputSource& source();
  static void SetSource(std::shared_ptr<InputSource> source);
  // Makes sure the current world polls its source from the next frame on (any read does).
  static void Install();
};

// The game's named controls, as its input settings declare them (per world): a button is
// held by its name (a touch-kit control bound to it presses it on a phone), a stick is a
// pair of axes. Input scripts name these; redeclaring a name replaces it.
struct InputControl {
  std::string name;
  bool stick = false;
  std::string axisX, axisY;  // a stick's
};

class InputControls {
 public:
  static void DeclareButton(std::string name);
  static void DeclareStick(std::string name, std::string axisX, std::string axisY);
  static const InputControl* Find(std::string_view name);  // null when not declared
  static const std::vector<InputControl>& all();
};

// The cursor of a desktop build (headless: a flag that is read back).
struct Cursor {
  static bool locked();
  static bool visible();
  static void Lock(bool locked);  // locking hides it, freeing shows it
};

// ---- touch-controls kit

enum class TouchControlKind { Joystick, Button, TouchPad };

// One control of a rig. A joystick reports its finger's offset from the centre over the
// radius (at most length 1) on `axisX`, `axisY`; a touch pad the finger's move of this frame
// times `sensitivity` (per pixel); every kind holds `button` while a finger is on it.
class TouchControl {
 public:
  std::string name;
  TouchControlKind kind = TouchControlKind::Button;
  Vector2 center{0, 0};  // screen pixels
  float radius = 50;     // pixels; the hit test's circle
  std::string axisX, axisY;
  std::string button;
  float sensitivity = 0.1f;
  // The interface element that shows the control (none: the control is not drawn). A touch
  // that the interface covers reaches the control only through its view (see TouchRig).
  Ref<GameObject> view;

  bool HitTest(Vector2 screenPosition) const;
  bool pressed() const { return fingerId_ >= 0; }
  int fingerId() const { return fingerId_; }
  Vector2 value() const { return value_; }
  // Lets go of the finger on it (the finger stays on the screen but no longer drives it).
  void ReleaseTouches();

  // Only a control that is active, shown and enabled takes a touch; hiding, disabling or
  // deactivating one lets go of its finger. The kit animates a show or hide unless told to
  // skip it; headless, whether the last change skipped it is kept to be read back.
  bool isHidden() const { return hidden_; }
  void Show(bool skipAnim) { SetHidden(false, skipAnim); }
  void Hide(bool skipAnim) { SetHidden(true, skipAnim); }
  bool lastChangeSkippedAnim() const { return lastChangeSkippedAnim_; }
  bool enabled() const { return enabled_; }
  void SetEnabled(bool enabled);
  bool activeSelf() const { return active_; }
  void SetActive(bool active);
  // Makes the control set itself up again for its current state; counted.
  void ForceInitialize() { ++initializations_; }
  int initializations() const { return initializations_; }

 private:
  friend class TouchRig;
  void SetHidden(bool hidden, bool skipAnim);
  bool TakesTouches() const { return active_ && enabled_ && !hidden_; }
  bool hidden_ = false;
  bool enabled_ = true;
  bool active_ = true;
  bool lastChangeSkippedAnim_ = false;
  int initializations_ = 0;
  int fingerId_ = -1;
  Vector2 value_{0, 0};
  bool wasPressed_ = false;
  bool pressedNow_ = false;
};

// A set of controls; the active rig of the world reads the touches every frame after the
// devices were polled. A touch that begins inside a shown control with no finger takes it
// (the control added first wins) when the world's touch gate lets it reach that control
// (the interface's event system installs one: a control covered by another element is not
// reached); the control follows the finger until it lifts, wherever it goes.
class TouchRig {
 public:
  TouchRig() = default;
  ~TouchRig();  // no longer the active rig
  TouchRig(const TouchRig&) = delete;
  TouchRig& operator=(const TouchRig&) = delete;

  TouchControl& Add(TouchControl control);
  TouchControl* Find(std::string_view name);
  // The first control bound to the axis (x or y), or null.
  TouchControl* FindByAxis(std::string_view axis);
  const std::vector<std::unique_ptr<TouchControl>>& controls() const { return controls_; }

  bool shown() const { return shown_; }
  // Hidden, the rig takes no touches and lets go of those it holds.
  void Show(bool shown);
  void ReleaseTouches();

  // The value of a bound axis while a finger drives a control bound to it, else the
  // engine's axis; buttons are held on the rig or in the engine's input.
  float GetAxis(std::string_view axis) const;
  float GetAxisRaw(std::string_view axis) const;
  bool GetButton(std::string_view button) const;
  bool GetButtonDown(std::string_view button) const;
  bool GetButtonUp(std::string_view button) const;

  // The world's active rig (null: none).
  static TouchRig* active();
  static void SetActive(TouchRig* rig);
  // Whether the build runs as a phone (touch) build; true until set.
  static bool mobileMode();
  static void SetMobileMode(bool mobile);
  // Whether a touch beginning at the point may reach the control (none set: always).
  using TouchGate = std::function<bool(const TouchControl&, Vector2)>;
  static void SetTouchGate(TouchGate gate);

  void Process(const std::vector<Touch>& touches);  // the frame's pass (called by Input)

 private:
  const TouchControl* Driving(std::string_view axis) const;
  std::vector<std::unique_ptr<TouchControl>> controls_;
  bool shown_ = true;
};

}  // namespace engine
