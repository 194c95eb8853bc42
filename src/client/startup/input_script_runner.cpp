/*
 * Plays a parsed input script against the running program from a callback in the Input phase of
 * each frame. InputScriptRunner::Start fills the world's one run slot; each frame the run lets go
 * of controls whose time is up, then hands the current step to RunStep, which answers whether to
 * move on. Waits, sleeps, walks and aims are asked again frame after frame, measured from one
 * shared start time, while the other steps finish in a single call. Controls the script pushes are
 * recorded in `held` with the route they took, so they can be undone the same way. A failed step
 * dumps the interface, logs an error and ends the run; only a failure or a quit step calls the
 * finished callback.
 */
#include "client/startup/input_script_runner.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "engine/core/debug.h"
#include "engine/core/game_object.h"
#include "engine/core/ref.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/core/world.h"
#include "engine/core/world_local.h"
#include "engine/math/mathf.h"
#include "engine/math/quaternion.h"
#include "engine/math/vector3.h"
#include "engine/render/camera.h"
#include "engine/input/input.h"
#include "engine/ui/canvas_raster.h"
#include "engine/ui/event_system.h"
#include "engine/ui/ui.h"
#include "character/player/actor.h"
#include "character/player/unit.h"
#include "ui/toolkit/probe.h"

namespace Korvane {
namespace {

using Step = engine::InputScriptStep;

// A dump of a whole match scene stays readable; past this many lines it says it stopped.
constexpr int kMostDumpLines = 4000;

// Climbs from the object to its root and puts each parent's name in front, so a Label under Button
// under Menu reads "Menu/Button/Label". Siblings of the same name give the same path.
std::string PathOf(const engine::GameObject* object) {
  std::string path = object->name();
  for (const engine::Transform* t = object->transform()->parent(); t; t = t->parent())
    path = t->gameObject()->name() + "/" + path;
  return path;
}

// Whether the hierarchy shows or takes anything of an interface (the headless templates
// often lay out no rectangles).
bool HoldsInterface(engine::Transform* t) {
  const engine::GameObject* go = t->gameObject();
  // One of these components is enough, and the object is judged before its children, so the search
  // ends at the first match.
  if (go->GetComponent<engine::RectTransform>() || go->GetComponent<engine::Text>() ||
      go->GetComponent<engine::Image>() || go->GetComponent<engine::RawImage>() ||
      go->GetComponent<engine::Selectable>() || go->GetComponent<engine::Canvas>())
    return true;
  for (int i = 0; i < t->childCount(); ++i)
    if (HoldsInterface(t->GetChild(i))) return true;
  return false;
}

// Escapes newlines, quotes and backslashes so that a multi-line label stays on one log line and
// its end can be told: a"b becomes "a\"b".
std::string Quoted(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '\n') out += "\\n";
    else if (c == '"' || c == '\\') out += std::string("\\") + c;
    else out += c;
  }
  return out + "\"";
}

// Logs the object before its children, depth first. The caller owns `lines`, which counts over the
// whole dump and not per branch.
void DumpBelow(const engine::Transform* t, int& lines) {
  // The call that finds the count at 4000 logs the notice and raises it to 4001. Every later call
  // then returns at the next check, so the notice appears once however many objects are left.
  if (lines == kMostDumpLines) {
    engine::Debug::Log("dump: (stopped after " + std::to_string(kMostDumpLines) + " objects)");
    ++lines;
  }
  if (lines > kMostDumpLines) return;
  ++lines;
  const UI::UIProbeReading r = UI::UIProbe::Read(t->gameObject());
  char alpha[32];
  std::snprintf(alpha, sizeof alpha, "%.3g", static_cast<double>(r.alpha));
  engine::Debug::Log("dump: " + PathOf(t->gameObject()) + " active=" + (r.active ? "1" : "0") +
                     " text=" + Quoted(r.text) + " alpha=" + alpha + " interactable=" + (r.interactable ? "1" : "0") +
                     " sprite=" + Quoted(r.sprite));
  for (int i = 0; i < t->childCount(); ++i) DumpBelow(t->GetChild(i), lines);
}

// Each {random} gets its own six-digit number from 100000 to 999999; a draw of 1234567 leaves
// 334567 after the remainder and gives 434567.
std::string WithRandomDigits(std::string text) {
  static constexpr std::string_view kRandom = "{random}";
  for (auto at = text.find(kRandom); at != std::string::npos; at = text.find(kRandom, at)) {
    std::random_device random;
    const std::string digits = std::to_string(100000 + random() % 900000);
    text.replace(at, kRandom.size(), digits);
    // The search goes on behind the digits just written, not at the start of the text.
    at += digits.size();
  }
  return text;
}

// A control held by the script until a time.
struct ScriptHeld {
  // Hold and PushStick keep at most one entry per control name in `held`; the searches by name
  // rely on that.
  std::string control;
  std::string rigControl;  // the touch rig's control it went through, else the engine's input
  // Not owned. Release reads it whenever rigControl is empty, so it must outlive the entry.
  const engine::InputControl* declared = nullptr;
  // In unscaled time; infinity for a stick that a walk or an aim steers, which is let go by name
  // instead.
  float until = 0;
};

struct ScriptRun {
  engine::InputScript script;
  // Receives true after a failure and false after a quit step; may be empty.
  std::function<void(bool)> finished;
  std::shared_ptr<engine::ScriptedInputSource> input;
  // Index of the step being run; it moves on only after RunStep returned true and the run is not
  // over.
  std::size_t next = 0;
  // Negative means the current step has not begun. RunStep sets it on the step's first call and
  // Frame resets it before the next step.
  float stepStarted = -1;  // for the step that spans frames
  std::vector<ScriptHeld> held;
  // Once set, Frame does nothing more, even if its callback is still registered.
  bool over = false;
  engine::World::PhaseToken token = 0;

  void Frame();
  bool RunStep(const Step& step);  // true when the step is done
  void Fail(const Step& step, const std::string& why);
  void Finish(bool failed);
  void Hold(const Step& step);
  bool Walk(const Step& step, float elapsed);  // true when the walk is over
  bool Aim(const Step& step, float elapsed);   // true when the aim is over
  bool SteeringTimedOut(const Step& step, float elapsed, const std::string& state);
  void PushStick(const engine::InputControl& stick, engine::Vector2 deflection);
  void LetGo(const std::string& control);
  void Release(const ScriptHeld& h);
  void ReleaseDue(bool all);
};

engine::WorldLocal<std::unique_ptr<ScriptRun>> scriptRun;

std::string ConditionText(const Step& step) {
  switch (step.condition) {
    case Step::Condition::Exists: return "to exist";
    case Step::Condition::Active: return "to be active";
    case Step::Condition::Inactive: return "to be inactive";
    case Step::Condition::Interactable: return "to be interactable";
    case Step::Condition::Text: return "to show " + Quoted(step.text);
  }
  return {};
}

// A path that names nothing meets no condition, not even Inactive: waiting for a dialog to be
// inactive needs the dialog to exist. Interactable also asks for an active object, while Text
// compares the whole string and ignores whether the object is active.
bool Satisfied(const Step& step, const UI::UIProbeReading& r) {
  if (!r.found) return false;
  switch (step.condition) {
    case Step::Condition::Exists: return true;
    case Step::Condition::Active: return r.active;
    case Step::Condition::Inactive: return !r.active;
    case Step::Condition::Interactable: return r.active && r.interactable;
    case Step::Condition::Text: return r.text == step.text;
  }
  return false;
}

// The touch rig's control that stands for a declared one on this screen, or null.
engine::TouchControl* RigControlFor(const engine::InputControl& control) {
  engine::TouchRig* rig = engine::TouchRig::active();
  if (!rig) return nullptr;
  // Sticks are matched by their horizontal axis alone, buttons by name. On null the callers drive
  // the engine's axes or buttons directly.
  if (control.stick) return rig->FindByAxis(control.axisX);
  for (const auto& c : rig->controls())
    if (c->button == control.name) return c.get();
  return nullptr;
}

// Where the local player's avatar stands (its body, which the controller moves), if it has
// one in this scene.
std::optional<engine::Vector3> AvatarPosition() {
  Unit* mine = Unit::mine();
  if (!mine) return std::nullopt;
  // The unit's own object is searched before its children; a unit without an Actor gives its own
  // position.
  const Actor* body = mine->GetComponent<Actor>();
  if (!body) body = mine->gameObject()->GetComponentInChildren<Actor>();
  return body ? body->transform()->position() : mine->transform()->position();
}

// The stick's up and right on the ground, as the screen shows the scene: the main camera's
// forward and right (the world's axes without a camera).
void ScreenAxes(engine::Vector3& up, engine::Vector3& right) {
  up = {0, 0, 1};
  if (const engine::Camera* camera = engine::Camera::main()) {
    engine::Vector3 f = camera->transform()->forward();
    f.y = 0;
    // A camera looking straight up or down has almost no forward left once the height is dropped,
    // and normalizing that would give no usable direction, so the world's +Z stays.
    if (f.sqrMagnitude() > 1e-6f) up = f.normalized();
  }
  // A quarter turn about the vertical: +Z becomes +X.
  right = engine::Quaternion::AngleAxis(90, engine::Vector3::up) * up;
}

void ScriptRun::Frame() {
  if (over) return;
  // Runs before the steps, so a hold that ends in this frame is let go before the next step acts.
  ReleaseDue(false);
  while (!over && next < script.steps.size()) {
    const Step& step = script.steps[next];
    if (!RunStep(step)) return;
    // A failed or quit step also returns true but has ended the run, so the index must not move
    // on.
    if (over) return;
    ++next;
    stepStarted = -1;
    // Waits and sleeps that are already over go on in the same frame; a step that acts on the
    // program leaves the rest of the frame to it.
    if (step.kind != Step::Kind::Wait && step.kind != Step::Kind::Sleep) return;
  }
  // An acting step returns from inside the loop, so after such a last step this is reached one
  // frame later; after a wait or a sleep, or with an empty script, in the same frame.
  if (!over && next == script.steps.size()) {
    over = true;
    engine::Debug::Log("input script: the last step ran; the program goes on");
  }
}

bool ScriptRun::RunStep(const Step& step) {
  const float now = engine::Time::unscaledTime();
  // Unscaled time keeps a script's seconds independent of the game's time scale.
  if (stepStarted < 0) stepStarted = now;
  const std::string at = "input script line " + std::to_string(step.line) + ": ";
  switch (step.kind) {
    case Step::Kind::Wait: {
      const UI::UIProbeReading r = UI::UIProbe::Read(step.path);
      // The condition is tested before the clock, so a wait met in its very last frame still
      // passes, and a wait of 0 seconds tests exactly once.
      if (Satisfied(step, r)) return true;
      if (now - stepStarted < step.seconds) return false;
      std::string state = !r.found ? "it names nothing" : (r.active ? "it is active" : "it is inactive");
      if (r.found) state += ", shows " + Quoted(r.text) + (r.interactable ? ", interactable" : ", not interactable");
      char seconds[32];
      std::snprintf(seconds, sizeof seconds, "%g", step.seconds);
      Fail(step, "waited " + std::string(seconds) + " s for " + step.path + " " +
                     ConditionText(step) + "; " + state);
      return true;
    }
    case Step::Kind::Tap: {
      engine::GameObject* target = UI::UIProbe::Find(step.path);
      if (!target) {
        Fail(step, "tap: " + step.path + " names nothing");
        return true;
      }
      if (!target->activeInHierarchy()) {
        Fail(step, "tap: " + step.path + " is not shown");
        return true;
      }
      std::string hit;
      // A tap caught by something drawn on top is only a warning; the script goes on with the next
      // step.
      if (!DeliverScriptedTap(*target, hit, step.at))
        engine::Debug::LogWarning(at + "the tap on " + step.path + " landed on " +
                                  (hit.empty() ? std::string("nothing drawn") : hit + ", which is drawn over it"));
      return true;
    }
    case Step::Kind::Type: {
      engine::GameObject* target = UI::UIProbe::Find(step.path);
      auto* field = target ? target->GetComponent<engine::InputField>() : nullptr;
      if (!field || !target->activeInHierarchy()) {
        // The reasons are tried in the order they depend on each other: no object, no input field
        // on it, not shown.
        Fail(step, "type: " + step.path + (!target ? " names nothing" : !field ? " is no input field" : " is not shown"));
        return true;
      }
      field->text = WithRandomDigits(step.text);
      return true;
    }
    case Step::Kind::Hold:
    case Step::Kind::Stick:
      // Done at once, while the control stays pushed during the steps that follow until its time
      // runs out or it is pushed anew.
      Hold(step);
      return true;
    case Step::Kind::Walk:
      return Walk(step, now - stepStarted);
    case Step::Kind::Aim:
      return Aim(step, now - stepStarted);
    case Step::Kind::Back:
      input->PressBack();
      input->ReleaseBack();
      return true;
    case Step::Kind::Dump: {
      engine::GameObject* root = nullptr;
      // An empty path leaves the root null, which dumps the whole interface.
      if (!step.path.empty() && !(root = UI::UIProbe::Find(step.path))) {
        Fail(step, "dump: " + step.path + " names nothing");
        return true;
      }
      DumpInterface(root);
      return true;
    }
    case Step::Kind::Sleep:
      return now - stepStarted >= step.seconds;
    case Step::Kind::Screenshot:
      // A picture that cannot be written is logged by the capture; the run goes on.
      if (engine::ScreenCapture::CaptureScreenshot(step.file)) engine::Debug::Log(at + "screenshot " + step.file);
      return true;
    case Step::Kind::Quit:
      engine::Debug::Log(at + "quit");
      Finish(false);
      return true;
  }
  return true;
}

void ScriptRun::Hold(const Step& step) {
  const engine::InputControl* declared = engine::InputControls::Find(step.control);
  if (!declared) return;  // the parser let only declared controls through
  // A control that is still held is let go first, so the new time replaces the old one instead of
  // adding to it: held at 0 s for 2 s and again at 1 s for 5 s, it ends at 6 s.
  auto it = std::find_if(held.begin(), held.end(), [&](const ScriptHeld& h) { return h.control == step.control; });
  if (it != held.end()) {
    Release(*it);
    held.erase(it);
  }
  ScriptHeld h{step.control, {}, declared, engine::Time::unscaledTime() + static_cast<float>(step.seconds)};
  if (engine::TouchControl* rigControl = RigControlFor(*declared)) {
    // The route is stored with the entry because the touch rig may be another one, or gone, by the
    // time the control is let go.
    h.rigControl = rigControl->name;
    if (declared->stick) input->MoveControl(h.rigControl, step.deflection);
    else input->PressControl(h.rigControl);
  } else if (declared->stick) {
    input->SetAxis(declared->axisX, step.deflection.x);
    input->SetAxis(declared->axisY, step.deflection.y);
  } else {
    input->PressButton(declared->name);
  }
  held.push_back(std::move(h));
}

bool ScriptRun::Walk(const Step& step, float elapsed) {
  // Within this of the target, on the ground, a walk without `until` has arrived.
  constexpr float kArrived = 1;
  // Looked up anew each frame, so a moving target is followed and one that disappears fails the
  // step.
  engine::GameObject* target = UI::UIProbe::Find(step.path);
  if (!target) {
    LetGo(step.control);
    Fail(step, "walk: " + step.path + " names nothing");
    return true;
  }
  const std::optional<engine::Vector3> from = AvatarPosition();
  engine::Vector3 way{0, 0, 0};
  if (from) {
    way = target->transform()->position() - *from;
    // Only the distance on the ground counts; a target on a ledge straight above is reached from
    // below.
    way.y = 0;
  }
  // With an `until` path, nearness plays no part: the walk goes on until that object meets the
  // condition. Without one, a missing avatar can never arrive and the step runs into its time
  // limit.
  const bool arrived = step.untilPath.empty() ? from && way.magnitude() <= kArrived
                                              : Satisfied(step, UI::UIProbe::Read(step.untilPath));
  if (arrived) {
    LetGo(step.control);
    return true;
  }
  if (elapsed >= step.seconds) {
    std::string state;
    if (!from) {
      state = "there is no avatar of this player";
    } else {
      char metres[64];
      std::snprintf(metres, sizeof metres, "the avatar stands %.1f m from it", static_cast<double>(way.magnitude()));
      state = metres;
    }
    return SteeringTimedOut(step, elapsed, state);
  }
  const engine::InputControl* stick = engine::InputControls::Find(step.control);
  if (!stick) return true;  // the parser let only declared sticks through
  // No avatar yet, or one standing on the target while `until` is still unmet, gives no direction
  // to push; the stick is centred and the walk keeps waiting.
  if (!from || way.sqrMagnitude() < 1e-6f) {
    PushStick(*stick, {0, 0});
    return false;
  }
  engine::Vector3 up, right;
  ScreenAxes(up, right);
  const engine::Vector3 direction = way.normalized();
  // Projects the way onto the screen's axes, always at full push whatever the distance. With the
  // camera facing +X, right is -Z, so a target toward +Z gives (-1, 0), a push to the left.
  PushStick(*stick, engine::Vector2{engine::Vector3::Dot(direction, right), engine::Vector3::Dot(direction, up)}.normalized());
  return false;
}

// Ends a walk or an aim that ran out of time: the stick let go, the run failed saying where
// the avatar or its camera was left.
bool ScriptRun::SteeringTimedOut(const Step& step, float elapsed, const std::string& state) {
  if (elapsed < step.seconds) return false;
  LetGo(step.control);
  char seconds[32];
  std::snprintf(seconds, sizeof seconds, "%g", step.seconds);
  // The parts join into one sentence, for example "walked 10 s toward A for B to be active; the
  // avatar stands 3.2 m from it, B is inactive".
  std::string why = state;
  if (!step.untilPath.empty()) {
    const UI::UIProbeReading r = UI::UIProbe::Read(step.untilPath);
    why += std::string(", ") + step.untilPath + (!r.found ? " names nothing" : r.active ? " is active" : " is inactive");
  }
  const bool walk = step.kind == Step::Kind::Walk;
  Fail(step, std::string(walk ? "walked " : "aimed ") + seconds + " s " + (walk ? "toward " : "at ") + step.path +
                 (step.untilPath.empty() ? std::string() : " for " + step.untilPath + " " + ConditionText(step)) +
                 "; " + why);
  return true;
}

// The look pad is a rate control: a full push turns the camera fast, so the push shrinks
// with the angle still to turn, and the camera settles on the object instead of swinging past.
bool ScriptRun::Aim(const Step& step, float elapsed) {
  constexpr float kOnTarget = 2;     // degrees
  constexpr float kFullPushAt = 30;  // degrees still to turn for the whole deflection
  engine::GameObject* target = UI::UIProbe::Find(step.path);
  if (!target) {
    LetGo(step.control);
    Fail(step, "aim: " + step.path + " names nothing");
    return true;
  }
  const engine::Camera* camera = engine::Camera::main();
  float yaw = 0, pitch = 0, off = 0;  // what is left to turn: right, up, in all
  if (camera) {
    const engine::Vector3 way = target->transform()->position() - camera->transform()->position();
    const engine::Vector3 forward = camera->transform()->forward();
    // The full angle between view and target decides arrival; yaw and pitch below only steer.
    // Without a camera all three stay 0, and the `camera &&` test keeps that from counting as on
    // target.
    off = engine::Vector3::Angle(forward, way);
    const auto heading = [](engine::Vector3 v) { return std::atan2(v.x, v.z) * engine::Mathf::Rad2Deg; };
    const auto elevation = [](engine::Vector3 v) {
      return std::atan2(v.y, std::sqrt(v.x * v.x + v.z * v.z)) * engine::Mathf::Rad2Deg;
    };
    // Takes the short way round: from a heading of 170 to one of -170 it gives 20, not -340.
    yaw = engine::Mathf::DeltaAngle(heading(forward), heading(way));
    pitch = elevation(way) - elevation(forward);
  }
  const bool done = step.untilPath.empty()
                        ? camera && off <= kOnTarget
                        : Satisfied(step, UI::UIProbe::Read(step.untilPath));
  if (done) {
    LetGo(step.control);
    return true;
  }
  if (elapsed >= step.seconds) {
    char left[96];
    std::snprintf(left, sizeof left, "the camera looks %.1f degrees beside it and %.1f above it",
                  static_cast<double>(yaw), static_cast<double>(-pitch));
    return SteeringTimedOut(step, elapsed, camera ? left : "there is no camera");
  }
  const engine::InputControl* stick = engine::InputControls::Find(step.control);
  if (!stick) return true;  // the parser let only declared sticks through
  // 45 degrees left gives 1.5, clamped to a full push; 15 gives 0.5. Without a camera both are 0,
  // so the stick rests until the time limit.
  PushStick(*stick, {engine::Mathf::Clamp(yaw / kFullPushAt, -1.0f, 1.0f), engine::Mathf::Clamp(pitch / kFullPushAt, -1.0f, 1.0f)});
  return false;
}

// The stick held at `deflection` until the script lets go of it (a walk steers it anew each
// frame).
void ScriptRun::PushStick(const engine::InputControl& stick, engine::Vector2 deflection) {
  auto it = std::find_if(held.begin(), held.end(), [&](const ScriptHeld& h) { return h.control == stick.name; });
  engine::TouchControl* rigControl = RigControlFor(stick);
  const std::string rigName = rigControl ? rigControl->name : std::string();
  // A touch rig that appeared, vanished or changed since the last frame means another route; the
  // old one is let go first, or its push would stay behind.
  if (it != held.end() && it->rigControl != rigName) {
    Release(*it);
    held.erase(it);
    it = held.end();
  }
  if (it == held.end()) {
    // An endless time keeps ReleaseDue(false) from dropping the stick between frames; LetGo ends
    // it, or Finish with the rest.
    held.push_back(ScriptHeld{stick.name, rigName, &stick, std::numeric_limits<float>::infinity()});
    it = std::prev(held.end());
  }
  if (!it->rigControl.empty()) {
    input->MoveControl(it->rigControl, deflection);
  } else {
    input->SetAxis(stick.axisX, deflection.x);
    input->SetAxis(stick.axisY, deflection.y);
  }
}

void ScriptRun::LetGo(const std::string& control) {
  auto it = std::find_if(held.begin(), held.end(), [&](const ScriptHeld& h) { return h.control == control; });
  // A walk or an aim that is over in its first frame has pushed nothing yet, so a missing entry is
  // normal.
  if (it == held.end()) return;
  Release(*it);
  held.erase(it);
}

// Undoes the push by the route it took but leaves the entry in `held`; callers erase it, except
// when the whole list goes.
void ScriptRun::Release(const ScriptHeld& h) {
  if (!h.rigControl.empty()) {
    input->ReleaseControl(h.rigControl);
  } else if (h.declared->stick) {
    input->SetAxis(h.declared->axisX, 0);
    input->SetAxis(h.declared->axisY, 0);
  } else {
    input->ReleaseButton(h.declared->name);
  }
}

void ScriptRun::ReleaseDue(bool all) {
  const float now = engine::Time::unscaledTime();
  for (auto it = held.begin(); it != held.end();) {
    if (all || now >= it->until) {
      Release(*it);
      // Erasing returns the entry that follows, so the iterator moves by itself only in the other
      // branch.
      it = held.erase(it);
    } else {
      ++it;
    }
  }
}

void ScriptRun::Fail(const Step& step, const std::string& why) {
  engine::Debug::Log("input script: the interface when line " + std::to_string(step.line) + " failed:");
  // Dumped before Finish lets go of the controls and calls back, so the log shows the interface as
  // the step found it.
  DumpInterface();
  engine::Debug::LogError("korvane: input script line " + std::to_string(step.line) + ": " + why);
  Finish(true);
}

void ScriptRun::Finish(bool failed) {
  // Set first, so Frame takes no further step; the controls are let go before the callback runs.
  over = true;
  ReleaseDue(true);
  // The callback is moved out of the run before it is called, and an empty one is skipped.
  if (auto done = std::move(finished)) done(failed);
}

}  // namespace

void InputScriptRunner::Start(engine::InputScript script, std::function<void(bool failed)> finished) {
  auto& slot = scriptRun.Get();
  engine::World& world = engine::World::Current();
  // The registered callback refers to the old run by reference, so it must go before the run is
  // destroyed by the assignment below. The old run's finished callback is not called.
  if (slot) world.RemovePhaseCallback(slot->token);
  slot = std::make_unique<ScriptRun>();
  ScriptRun& run = *slot;
  run.script = std::move(script);
  run.finished = std::move(finished);
  run.input = std::make_shared<engine::ScriptedInputSource>();
  engine::Input::SetSource(run.input);
  // The input's own frame pass is registered first, so the script reads this frame's state.
  engine::Input::Install();
  // Capturing the reference holds because the run lives on the heap behind the slot and is
  // replaced only here, after its token was removed.
  run.token = world.AddPhaseCallback(engine::FramePhase::Input, [&run] { run.Frame(); });
}

// The pointer belongs to the run: null before the first Start, still valid after the script ended,
// and stale once another Start replaces the run.
engine::ScriptedInputSource* InputScriptRunner::source() {
  const auto& slot = scriptRun.Get();
  return slot ? slot->input.get() : nullptr;
}

bool DeliverScriptedTap(engine::GameObject& target, std::string& hitPath, std::optional<engine::Vector2> at) {
  const auto* rect = target.GetComponent<engine::RectTransform>();
  engine::TapResult tap;
  if (rect && at) {
    const engine::Rect area = rect->screenRect();
    // `at` is a fraction of the rectangle: with a left edge at 100 and a width of 200, 0.25 taps
    // at x = 150. Without it, or without a rectangle, the event system is given the object itself.
    tap = engine::EventSystem::Tap(engine::Vector2{area.xMin() + area.width * at->x, area.yMin() + area.height * at->y});
  } else {
    tap = engine::EventSystem::Tap(&target);
  }
  if (!tap.placed) {
    // Nothing can be drawn over what the layout gives no place: the object takes the tap.
    hitPath = PathOf(&target);
    // A handler of one event may destroy the object, so it is fetched again before each of the
    // three, and the rest are dropped once it is gone.
    const engine::Ref<engine::GameObject> hit(&target);
    for (const auto type : {engine::PointerEventType::Down, engine::PointerEventType::Up, engine::PointerEventType::Click}) {
      engine::GameObject* object = hit.Get();
      if (!object) break;
      engine::PointerEventData data;
      data.pointerId = engine::EventSystem::tapPointerId;
      data.pointerCurrentRaycast = object;
      data.pointerPress = object;
      engine::EventSystem::ExecuteHierarchy(object, type, data);
    }
    return true;
  }
  // An empty path tells the caller that the tap met nothing; RunStep words that as "nothing
  // drawn".
  hitPath = tap.hit ? PathOf(tap.hit) : std::string();
  return tap.Reached(&target);
}

void DumpInterface(engine::GameObject* root) {
  int lines = 0;
  // A root that was asked for is dumped even when it holds no interface; the filter below applies
  // only to a dump of everything.
  if (root) return DumpBelow(root->transform(), lines);
  std::vector<engine::GameObject*> roots;
  UI::UIProbe::Roots(roots);
  // All roots share one count, so the line limit covers the whole dump.
  for (engine::GameObject* r : roots)
    if (HoldsInterface(r->transform())) DumpBelow(r->transform(), lines);
}

}  // namespace Korvane
