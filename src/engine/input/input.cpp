/*
 * Turns queued device events into one snapshot per frame and answers the static reads of input,
 * cursor and touch controls from it. Sources collect events through Push. In the Input phase,
 * InputState::Frame copies the old snapshot, lets the source edit the current one, cleans it,
 * smooths the axes, builds the touch list and hands that to the active TouchRig. Presses and
 * releases come from comparing the two snapshots, so the copy must come before the poll. A rig
 * answers for its own controls first and falls back to Input. The state belongs to the current
 * world and is made on first use.
 */
#include "engine/input/input.h"

#include <algorithm>
#include <cmath>

#include "engine/core/debug.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/core/world_local.h"
#include "engine/math/mathf.h"
#include "engine/render/render_settings.h"

namespace engine {
namespace {

// A full swing from 0 to 1 takes a third of a second.
constexpr float kAxisSpeed = 3.0f;  // per second

// These axes carry an amount of movement, not a deflection, so they skip both the clamp and the
// smoothing.
bool IsDeltaAxis(std::string_view name) {
  return name == "Mouse X" || name == "Mouse Y" || name == "Mouse ScrollWheel";
}

// A value of 1.7 reads 1 on a stick axis but stays 1.7 on "Mouse X". The finite test comes first
// because clamping would not reliably remove a NaN.
float CleanAxis(std::string_view name, float value) {
  if (!std::isfinite(value)) return 0.0f;
  return IsDeltaAxis(name) ? value : Mathf::Clamp(value, -1.0f, 1.0f);
}

Vector2 ClampToScreen(Vector2 p) {
  return {Mathf::Clamp(p.x, 0.0f, static_cast<float>(Screen::width())),
          Mathf::Clamp(p.y, 0.0f, static_cast<float>(Screen::height()))};
}

template <class T, class U>
bool Contains(const std::vector<T>& list, const U& value) {
  return std::find(list.begin(), list.end(), value) != list.end();
}

struct SmoothedAxis {
  std::string name;
  float value = 0;
};

// The callback captures this, so the object must stay at one address for as long as it is
// registered.
struct InputState {
  InputState() {
    World& world = World::Current();
    token = world.AddPhaseCallback(FramePhase::Input, [this] { Frame(); });
  }
  // With no current world there is nothing to unregister from, so the token is simply dropped.
  ~InputState() {
    if (World* world = World::CurrentOrNull()) world->RemovePhaseCallback(token);
  }

  void Frame();

  World::PhaseToken token = 0;
  // Never null: Frame calls it unchecked, and SetSource swaps a null for a new device source.
  std::shared_ptr<InputSource> source = std::make_shared<DeviceInputSource>();
  // The held state carries over between frames: a poll edits now in place and does not rebuild it.
  InputDeviceState now, previous;
  std::vector<SmoothedAxis> smoothed;
  std::vector<Touch> touches;
  // Not owned. The rig's destructor clears it so that Frame does not call a destroyed rig.
  TouchRig* rig = nullptr;
  TouchRig::TouchGate gate;
  bool mobile = true;
  bool cursorLocked = false;
  bool gyroscopeEnabled = false;
  // Shared by the axes and the gyroscope, so one warning covers both.
  bool badReadingLogged = false;
};

// The first Get in a world constructs the state, which registers the frame callback. That is why
// any read is enough to start polling.
WorldLocal<InputState> states;

InputState& State() { return states.Get(); }

void InputState::Frame() {
  previous = now;
  source->Poll(now);
  for (auto& a : now.axes) {
    if (!std::isfinite(a.value) && !badReadingLogged) {
      Debug::LogWarning("Input: the axis \"" + a.name + "\" gave a value that is not a finite number; it reads 0");
      badReadingLogged = true;
    }
    // The cleaned value is written back into the held state, so a bad reading stays 0 until the
    // source sends another value.
    a.value = CleanAxis(a.name, a.value);
  }
  // The previous gravity is finite, since it starts at zero and each frame passes this same check.
  // One bad component discards the whole vector.
  if (!(std::isfinite(now.gravity.x) && std::isfinite(now.gravity.y) && std::isfinite(now.gravity.z))) {
    now.gravity = previous.gravity;
    if (!badReadingLogged) Debug::LogWarning("Input: a gyroscope reading that is not a finite number was ignored; the last one stays");
    badReadingLogged = true;
  }

  // Smoothed axes move towards the raw values; an axis no longer reported returns to 0.
  const float step = kAxisSpeed * Time::unscaledDeltaTime();
  // Entries are added here but not removed, so an axis that disappears can still glide back to 0.
  for (const auto& a : now.axes) {
    if (IsDeltaAxis(a.name)) continue;
    auto it = std::find_if(smoothed.begin(), smoothed.end(), [&](const SmoothedAxis& s) { return s.name == a.name; });
    if (it == smoothed.end()) smoothed.push_back({a.name, 0.0f});
  }
  // With frames of 0.02 s the step is 0.06, so an axis pushed from 0 to 1 reads 0.06, 0.12 and so
  // on, and arrives in the 17th frame.
  for (auto& s : smoothed) s.value = Mathf::MoveTowards(s.value, now.axis(s.name), step);

  // Touches: the fingers of this frame, then those lifted since the last one.
  touches.clear();
  for (const auto& c : now.contacts) {
    Touch t;
    t.fingerId = c.fingerId;
    t.position = c.position;
    // A finger missing from the previous snapshot has just landed. It keeps a zero delta, as there
    // is no earlier position to measure from.
    if (const auto* before = previous.contact(c.fingerId)) {
      t.deltaPosition = c.position - before->position;
      t.phase = t.deltaPosition.sqrMagnitude() > 0 ? TouchPhase::Moved : TouchPhase::Stationary;
    } else {
      t.phase = TouchPhase::Began;
    }
    touches.push_back(t);
  }
  // A lifted finger is gone from the current contacts, so its last position comes from the
  // previous snapshot. It is listed for this one frame only.
  for (const auto& c : previous.contacts) {
    if (now.contact(c.fingerId)) continue;
    Touch t;
    t.fingerId = c.fingerId;
    t.position = c.position;
    t.phase = TouchPhase::Ended;
    touches.push_back(t);
  }
  // Runs last because the rig needs the finished list, including the Ended touches that free its
  // controls.
  if (rig) rig->Process(touches);
}

}  // namespace

// ---- device state

float InputDeviceState::axis(std::string_view name) const {
  for (const auto& a : axes)
    if (a.name == name) return a.value;
  return 0.0f;
}
bool InputDeviceState::button(std::string_view name) const {
  return std::any_of(buttons.begin(), buttons.end(), [&](const std::string& b) { return b == name; });
}
bool InputDeviceState::key(KeyCode k) const { return Contains(keys, k); }
const InputDeviceState::Contact* InputDeviceState::contact(int fingerId) const {
  for (const auto& c : contacts)
    if (c.fingerId == fingerId) return &c;
  return nullptr;
}

// ---- queued sources

void QueuedInputSource::Push(InputEvent event) {
  std::lock_guard lock(mutex_);
  queue_.push_back(std::move(event));
}

// Applies events until one concerns a button, key or finger that already changed in this poll;
// that event and all behind it wait, which keeps their order. Press and release of a key queued
// together: the first poll applies the press and stops, the next starts with the release. Both
// frames then differ from the one before, so neither edge is lost.
void QueuedInputSource::Poll(InputDeviceState& state) {
  // Held for the whole poll, so a Push from another thread waits and its event lands in a later
  // poll.
  std::lock_guard lock(mutex_);
  std::vector<std::string> buttonsChanged;
  std::vector<KeyCode> keysChanged;
  std::vector<int> fingersChanged;  // down or up in this poll
  std::size_t applied = 0;
  for (; applied < queue_.size(); ++applied) {
    InputEvent& e = queue_[applied];
    using K = InputEvent::Kind;
    if (e.kind == K::Axis) {
      // Axis events do not stop the poll, so of several for one axis the last one applied wins.
      auto it = std::find_if(state.axes.begin(), state.axes.end(), [&](const auto& a) { return a.name == e.name; });
      if (it == state.axes.end()) state.axes.push_back({e.name, e.value});
      else it->value = e.value;
    } else if (e.kind == K::ButtonDown || e.kind == K::ButtonUp) {
      // Leaves the event loop before this event is counted as applied, so it stays at the front of
      // the queue.
      if (Contains(buttonsChanged, e.name)) break;
      const bool held = state.button(e.name);
      if (e.kind == K::ButtonDown && !held) state.buttons.push_back(e.name);
      if (e.kind == K::ButtonUp && held) std::erase(state.buttons, e.name);
      // True only when the event altered the held state. A press of a button already held, or a
      // release of one that is not, does not block later events.
      if (held != (e.kind == K::ButtonDown)) buttonsChanged.push_back(e.name);
    } else if (e.kind == K::KeyDown || e.kind == K::KeyUp) {
      if (Contains(keysChanged, e.key)) break;
      const bool held = state.key(e.key);
      if (e.kind == K::KeyDown && !held) state.keys.push_back(e.key);
      if (e.kind == K::KeyUp && held) std::erase(state.keys, e.key);
      if (held != (e.kind == K::KeyDown)) keysChanged.push_back(e.key);
    } else if (e.kind == K::Gyroscope) {
      state.gyroscope = true;
      // Stored unchecked; Frame puts the previous reading back if this one is not finite.
      state.gravity = e.reading;
    } else {
      const bool finite = std::isfinite(e.position.x) && std::isfinite(e.position.y);
      auto it = std::find_if(state.contacts.begin(), state.contacts.end(),
                             [&](const auto& c) { return c.fingerId == e.fingerId; });
      const bool down = it != state.contacts.end();
      if (e.kind == K::TouchDown) {
        // Unlike break, continue still counts the event as applied, so an ignored event is removed
        // from the queue.
        if (down || !finite) continue;
        if (Contains(fingersChanged, e.fingerId)) break;
        state.contacts.push_back({e.fingerId, ClampToScreen(e.position)});
        fingersChanged.push_back(e.fingerId);
      } else if (e.kind == K::TouchMove) {
        if (!down || !finite) continue;
        // Keeps the position of the Began touch at the point where the finger landed, which is
        // what the rig hit-tests.
        if (Contains(fingersChanged, e.fingerId)) break;  // a finger that just came down moves next frame
        it->position = ClampToScreen(e.position);
      } else {
        if (!down) continue;
        if (Contains(fingersChanged, e.fingerId)) break;
        state.contacts.erase(it);
        fingersChanged.push_back(e.fingerId);
      }
    }
  }
  // Removes only the applied events.
  queue_.erase(queue_.begin(), queue_.begin() + static_cast<std::ptrdiff_t>(applied));
}

// ---- scripted source

namespace {

InputEvent Named(InputEvent::Kind kind, std::string name, float value = 0) {
  InputEvent e;
  e.kind = kind;
  e.name = std::move(name);
  e.value = value;
  return e;
}

InputEvent Keyed(InputEvent::Kind kind, KeyCode key) {
  InputEvent e;
  e.kind = kind;
  e.key = key;
  return e;
}

InputEvent Fingered(InputEvent::Kind kind, int fingerId, Vector2 position = {0, 0}) {
  InputEvent e;
  e.kind = kind;
  e.fingerId = fingerId;
  e.position = position;
  return e;
}

}  // namespace

using Kind = InputEvent::Kind;
void ScriptedInputSource::SetAxis(std::string name, float value) { Push(Named(Kind::Axis, std::move(name), value)); }
void ScriptedInputSource::PressButton(std::string name) { Push(Named(Kind::ButtonDown, std::move(name))); }
void ScriptedInputSource::ReleaseButton(std::string name) { Push(Named(Kind::ButtonUp, std::move(name))); }
void ScriptedInputSource::PressKey(KeyCode key) { Push(Keyed(Kind::KeyDown, key)); }
void ScriptedInputSource::ReleaseKey(KeyCode key) { Push(Keyed(Kind::KeyUp, key)); }
void ScriptedInputSource::TouchDown(int fingerId, Vector2 p) { Push(Fingered(Kind::TouchDown, fingerId, p)); }
void ScriptedInputSource::TouchMove(int fingerId, Vector2 p) { Push(Fingered(Kind::TouchMove, fingerId, p)); }
void ScriptedInputSource::TouchUp(int fingerId) { Push(Fingered(Kind::TouchUp, fingerId)); }
void ScriptedInputSource::SetGravity(Vector3 gravity) {
  InputEvent e;
  e.kind = Kind::Gyroscope;
  e.reading = gravity;
  Push(std::move(e));
}

// The pointer leads into held_ and is invalid after a control is pressed or released, so callers
// look it up again.
const ScriptedInputSource::Held* ScriptedInputSource::held(std::string_view control) const {
  for (const auto& h : held_)
    if (h.control == control) return &h;
  return nullptr;
}

// Each press takes a new finger id, counting up from 1000. The touch is only queued here, so the
// rig sees it at a later poll. A control already held returns true without a second finger.
bool ScriptedInputSource::PressControl(std::string_view name) {
  TouchRig* rig = TouchRig::active();
  TouchControl* control = rig ? rig->Find(name) : nullptr;
  if (!control) return false;
  if (held(name)) return true;
  const int finger = nextFinger_++;
  held_.push_back({std::string(name), finger});
  TouchDown(finger, control->center);
  return true;
}

// Presses the control first if needed; that move then lands one poll after the touch. With centre
// (200, 150), radius 50 and deflection (0.5, 0), the finger goes to (225, 150).
bool ScriptedInputSource::MoveControl(std::string_view name, Vector2 deflection) {
  TouchRig* rig = TouchRig::active();
  TouchControl* control = rig ? rig->Find(name) : nullptr;
  if (!control) return false;
  if (!held(name) && !PressControl(name)) return false;
  TouchMove(held(name)->fingerId, control->center + deflection * control->radius);
  return true;
}

// Works from our own list of fingers, so it can lift one even when the rig is no longer active.
bool ScriptedInputSource::ReleaseControl(std::string_view name) {
  auto it = std::find_if(held_.begin(), held_.end(), [&](const Held& h) { return h.control == name; });
  if (it == held_.end()) return false;
  TouchUp(it->fingerId);
  held_.erase(it);
  return true;
}

// ---- Input

float Input::GetAxisRaw(std::string_view name) { return State().now.axis(name); }

// Delta axes have no smoothed entry and are read from the snapshot. An axis not yet reported reads
// 0.
float Input::GetAxis(std::string_view name) {
  InputState& s = State();
  if (IsDeltaAxis(name)) return s.now.axis(name);
  for (const auto& a : s.smoothed)
    if (a.name == name) return a.value;
  return 0.0f;
}

bool Input::GetButton(std::string_view name) { return State().now.button(name); }
bool Input::GetButtonDown(std::string_view name) {
  InputState& s = State();
  return s.now.button(name) && !s.previous.button(name);
}
bool Input::GetButtonUp(std::string_view name) {
  InputState& s = State();
  return !s.now.button(name) && s.previous.button(name);
}
bool Input::GetKey(KeyCode key) { return State().now.key(key); }
bool Input::GetKeyDown(KeyCode key) {
  InputState& s = State();
  return s.now.key(key) && !s.previous.key(key);
}
// Something counts as new when the current snapshot has it and the previous one does not, so
// holding a key does not repeat it.
bool Input::anyKeyDown() {
  InputState& s = State();
  for (KeyCode key : s.now.keys)
    if (!s.previous.key(key)) return true;
  for (const std::string& button : s.now.buttons)
    if (!s.previous.button(button)) return true;
  for (const auto& contact : s.now.contacts) {
    bool held = false;
    for (const auto& before : s.previous.contacts) held = held || before.fingerId == contact.fingerId;
    if (!held) return true;
  }
  return false;
}
bool Input::GetKeyUp(KeyCode key) {
  InputState& s = State();
  return !s.now.key(key) && s.previous.key(key);
}

int Input::touchCount() { return static_cast<int>(State().touches.size()); }
// The default Touch has finger 0 and phase Began, so check touchCount rather than the result.
Touch Input::GetTouch(int index) {
  const auto& t = State().touches;
  return index >= 0 && index < static_cast<int>(t.size()) ? t[index] : Touch{};
}
// The list is rebuilt in place each frame; copy it to keep touches for longer.
const std::vector<Touch>& Input::touches() { return State().touches; }

bool Input::gyroscopeSupported() { return State().now.gyroscope; }
bool Input::gyroscopeEnabled() { return State().gyroscopeEnabled; }
void Input::EnableGyroscope(bool enabled) { State().gyroscopeEnabled = enabled; }
Vector3 Input::gravity() {
  const InputState& s = State();
  return s.gyroscopeEnabled && s.now.gyroscope ? s.now.gravity : Vector3::zero;
}

InputSource& Input::source() { return *State().source; }
// Only the source changes. The new one's first poll edits the state the old one left, so keys held
// then stay held until it releases them.
void Input::SetSource(std::shared_ptr<InputSource> source) {
  State().source = source ? std::move(source) : std::make_shared<DeviceInputSource>();
}
void Input::Install() { State(); }

bool Cursor::locked() { return State().cursorLocked; }
bool Cursor::visible() { return !State().cursorLocked; }
void Cursor::Lock(bool locked) { State().cursorLocked = locked; }

// ---- touch kit

bool TouchControl::HitTest(Vector2 p) const { return (p - center).sqrMagnitude() <= radius * radius; }

// A fingerId_ of -1 means no finger. wasPressed_ is left alone, so a control held since the last
// frame reports its release at once, even when let go outside Process.
void TouchControl::ReleaseTouches() {
  fingerId_ = -1;
  value_ = Vector2::zero;
  pressedNow_ = false;
}

// Showing the control again does not pick up a finger still resting on it, because only a touch
// that begins can take a control.
void TouchControl::SetHidden(bool hidden, bool skipAnim) {
  hidden_ = hidden;
  lastChangeSkippedAnim_ = skipAnim;
  if (hidden) ReleaseTouches();
}

void TouchControl::SetEnabled(bool enabled) {
  enabled_ = enabled;
  if (!enabled) ReleaseTouches();
}

void TouchControl::SetActive(bool active) {
  active_ = active;
  if (!active) ReleaseTouches();
}

// Exists is asked first so that destroying a rig does not create input state. Another rig made
// active in the meantime is left in place.
TouchRig::~TouchRig() {
  World* world = World::CurrentOrNull();
  if (world && states.Exists(*world) && states.Get(*world).rig == this) states.Get(*world).rig = nullptr;
}

// Each control has its own allocation, so the returned reference stays valid as more are added.
TouchControl& TouchRig::Add(TouchControl control) {
  controls_.push_back(std::make_unique<TouchControl>(std::move(control)));
  return *controls_.back();
}

TouchControl* TouchRig::Find(std::string_view name) {
  for (auto& c : controls_)
    if (c->name == name) return c.get();
  return nullptr;
}

TouchControl* TouchRig::FindByAxis(std::string_view axis) {
  for (auto& c : controls_)
    if (c->axisX == axis || c->axisY == axis) return c.get();
  return nullptr;
}

void TouchRig::Show(bool shown) {
  shown_ = shown;
  if (!shown) ReleaseTouches();
}

void TouchRig::ReleaseTouches() {
  for (auto& c : controls_) c->ReleaseTouches();
}

// Carries last frame's press over, matches touches to controls, then records the new press. A tap
// gives was/now of false/true in its first frame (down), true/true while held, and true/false when
// it lifts (up).
void TouchRig::Process(const std::vector<Touch>& touches) {
  // Must come before the touches are handled, since an Ended touch clears pressedNow_ through
  // ReleaseTouches.
  for (auto& c : controls_) c->wasPressed_ = c->pressedNow_;
  for (const Touch& t : touches) {
    TouchControl* owner = nullptr;
    for (auto& c : controls_)
      if (c->fingerId_ == t.fingerId) owner = c.get();
    // Only a beginning touch may claim a control, so a finger sliding in from outside does not
    // press it. The gate is asked last, once the control is free, takes touches and contains the
    // point.
    if (!owner && t.phase == TouchPhase::Began && shown_) {
      for (auto& c : controls_)
        if (!c->pressed() && c->TakesTouches() && c->HitTest(t.position) && (!State().gate || State().gate(*c, t.position))) {
          owner = c.get();
          owner->fingerId_ = t.fingerId;
          break;
        }
    }
    if (!owner) continue;
    if (t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled) {
      owner->ReleaseTouches();
      continue;
    }
    if (owner->kind == TouchControlKind::Joystick) {
      // A radius of zero or less is replaced by 1 to avoid dividing by zero.
      const float r = owner->radius > 0 ? owner->radius : 1.0f;
      // With centre (100, 100) and radius 50, a finger at (160, 180) gives (1.2, 1.6), length 2,
      // which is cut to (0.6, 0.8).
      owner->value_ = Vector2::ClampMagnitude((t.position - owner->center) / r, 1.0f);
    } else if (owner->kind == TouchControlKind::TouchPad) {
      // Uses this frame's move, so a resting finger gives zero. At sensitivity 0.1 a move of 12
      // pixels gives 1.2; there is no clamp.
      owner->value_ = t.deltaPosition * owner->sensitivity;
    }
  }
  for (auto& c : controls_) c->pressedNow_ = c->pressed();
}

// Skips controls without a finger, so an idle stick does not hide another control or the device on
// the same axis.
const TouchControl* TouchRig::Driving(std::string_view axis) const {
  for (const auto& c : controls_)
    if (c->pressed() && (c->axisX == axis || c->axisY == axis)) return c.get();
  return nullptr;
}

// The rig's value is not smoothed, so GetAxis and GetAxisRaw differ only in their fallback.
float TouchRig::GetAxis(std::string_view axis) const {
  if (const TouchControl* c = Driving(axis)) return c->axisX == axis ? c->value_.x : c->value_.y;
  return Input::GetAxis(axis);
}

float TouchRig::GetAxisRaw(std::string_view axis) const {
  if (const TouchControl* c = Driving(axis)) return c->axisX == axis ? c->value_.x : c->value_.y;
  return Input::GetAxisRaw(axis);
}

bool TouchRig::GetButton(std::string_view button) const {
  for (const auto& c : controls_)
    if (c->button == button && c->pressedNow_) return true;
  return Input::GetButton(button);
}

// Several controls may share a button name; one newly pressed is enough.
bool TouchRig::GetButtonDown(std::string_view button) const {
  for (const auto& c : controls_)
    if (c->button == button && c->pressedNow_ && !c->wasPressed_) return true;
  return Input::GetButtonDown(button);
}

bool TouchRig::GetButtonUp(std::string_view button) const {
  for (const auto& c : controls_)
    if (c->button == button && !c->pressedNow_ && c->wasPressed_) return true;
  return Input::GetButtonUp(button);
}

TouchRig* TouchRig::active() { return State().rig; }
// The rig is not owned, and the caller keeps it alive while it is active.
void TouchRig::SetActive(TouchRig* rig) { State().rig = rig; }
bool TouchRig::mobileMode() { return State().mobile; }
void TouchRig::SetMobileMode(bool mobile) { State().mobile = mobile; }
// An empty gate lets every touch through, as Process tests it before the call.
void TouchRig::SetTouchGate(TouchGate gate) { State().gate = std::move(gate); }

// ---- declared controls

namespace {
WorldLocal<std::vector<InputControl>> declaredControls;

// A redeclared name is replaced in its old position, so the order of the list holds and names stay
// unique.
void Declare(InputControl control) {
  auto& all = declaredControls.Get();
  auto it = std::find_if(all.begin(), all.end(), [&](const InputControl& c) { return c.name == control.name; });
  if (it != all.end()) *it = std::move(control);
  else all.push_back(std::move(control));
}
}  // namespace

void InputControls::DeclareButton(std::string name) { Declare({std::move(name), false, {}, {}}); }

void InputControls::DeclareStick(std::string name, std::string axisX, std::string axisY) {
  Declare({std::move(name), true, std::move(axisX), std::move(axisY)});
}

// The pointer leads into the list, and declaring a new name may move its elements, so do not keep
// it across declarations.
const InputControl* InputControls::Find(std::string_view name) {
  for (const InputControl& c : declaredControls.Get())
    if (c.name == name) return &c;
  return nullptr;
}

const std::vector<InputControl>& InputControls::all() { return declaredControls.Get(); }

}  // namespace engine
