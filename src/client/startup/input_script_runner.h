#pragma once
// Plays an input script (engine/input/input_script.h) on the current world, as the touches
// of a player: buttons and sticks through a scripted input source that becomes the world's
// (through the active touch rig's control bound to them when the HUD has one), the back key,
// and taps on the interface at the centre of an object's rectangle, given to whatever is
// drawn on top there (see DeliverScriptedTap).
//
// A step runs at the start of a frame, one step a frame; what it pushes reaches the readers
// in the next. A `wait` that times out, or a `tap` or `dump` whose path names nothing (or,
// for a tap, nothing shown) fails the run: the interface is dumped, the error logged with
// the script's line and the path, and `finished(true)` runs. `quit` lets go of everything
// held and runs `finished(false)`; a script that simply ends leaves the program running.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "engine/input/input_script.h"
#include "engine/math/vector2.h"

namespace engine {
class GameObject;
class ScriptedInputSource;
}  // namespace engine

namespace Korvane {

class InputScriptRunner {
 public:
  static void Start(engine::InputScript script, std::function<void(bool failed)> finished);
  // The source the running script feeds (null before Start).
  static engine::ScriptedInputSource* source();
};

// The one place a scripted tap reaches the interface: pointer down, up and click at the
// centre of the target's rectangle (or at the point `at` of it, in fractions of its width and
// height from its lower left corner), delivered to the topmost drawn element there (later roots
// draw over earlier ones) and bubbling up from it; an object without a rectangle (the layout
// gave it no place) takes them itself. True when the element hit is the target or lies under
// it; `hitPath` names the element hit ("" when nothing is drawn there).
bool DeliverScriptedTap(engine::GameObject& target, std::string& hitPath,
                        std::optional<engine::Vector2> at = std::nullopt);

// Logs the interface below `root` (without one, every loaded root that holds any of it),
// one line an object: its path and the probe's reading.
void DumpInterface(engine::GameObject* root = nullptr);

}  // namespace Korvane
