#pragma once
// Input scripts: the touches of a headless run, read from a file the user names. One step a
// line; blank lines and lines whose first word starts with '#' are skipped. Words are
// separated by blanks; a double-quoted part of a word keeps its blanks (\" and \\ inside
// stand for " and \).
//
//   wait <path> [active | inactive | text=<text> | interactable] [timeout=<seconds>]
//        until the object at <path> exists (and is active in the hierarchy, is there but not
//        active in it, shows exactly <text>, or takes taps); the time-out is 30 s unless given
//   tap <path> [<x> <y>]    a tap at the centre of the object's rectangle, or at the point
//                           of it that lies the fractions x and y (0..1 each) of its width
//                           and height from its lower left corner
//   type <path> <text>      the phone's keyboard writes <text> into the input field at <path>
//                           ("{random}" in it becomes six random digits: a fresh nickname)
//   hold <control> <seconds>            a button held for that long
//   stick <control> <x> <y> <seconds>   a stick held at that deflection (-1..1 each)
//   walk <control> <path> [until <path> [active | inactive | text=<text> | interactable]] [timeout=<seconds>]
//        the stick pushed, frame by frame, the way the local avatar has to go to reach the
//        object at the first path, as the screen shows it (the stick's up is the camera's
//        forward on the ground); done within a metre of it or, with `until`, once the second
//        object is as the wait would want it. The time-out is 30 s unless given
//   aim <control> <path> [until <path> [active | inactive | text=<text> | interactable]] [timeout=<seconds>]
//        the stick pushed, frame by frame, the way the main camera has to turn to look at the
//        object at the first path (a thumb on the look pad); done once it looks within two
//        degrees of it or, with `until`, once the second object is as the wait would want
//        it (the camera keeps following the object till then). The time-out is 30 s unless
//        given
//   back                    the back key, pressed and released
//   dump [<path>]           the interface below <path> (every loaded root without one)
//   sleep <seconds>
//   screenshot <file>
//   quit
//
// `hold` and `stick` go on beside the steps after them (a player holds fire while moving):
// the script waits with `sleep`. Controls are the names the input layer declares
// (InputControls). The whole script is read and checked before any of it runs; an error
// names the line.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/math/vector2.h"

namespace engine {

struct InputScriptStep {
  enum class Kind { Wait, Tap, Type, Hold, Stick, Walk, Aim, Back, Dump, Sleep, Screenshot, Quit };
  enum class Condition { Exists, Active, Inactive, Text, Interactable };
  Kind kind = Kind::Quit;
  int line = 0;             // 1-based, in the file
  std::string path;         // wait, tap, dump (empty: every root); walk's and aim's target
  std::string untilPath;    // walk, aim: the object whose condition ends it (empty: the arrival)
  Condition condition = Condition::Exists;
  std::string text;         // wait text=, type
  std::string control;      // hold, stick, walk, aim
  Vector2 deflection{0, 0};  // stick
  std::optional<Vector2> at;  // tap: the point of the rectangle, as fractions (none: its centre)
  double seconds = 0;       // hold, stick, sleep; wait's, walk's and aim's time-out
  std::string file;         // screenshot
};

struct InputScript {
  static constexpr double kDefaultWaitTimeout = 30;
  // Bounds on what a file may ask for: a script is a person's list of steps, not data.
  static constexpr std::size_t kMostBytes = 1 << 20;
  static constexpr std::size_t kMostSteps = 10000;
  static constexpr double kLongestSeconds = 24 * 3600;

  std::vector<InputScriptStep> steps;

  // The script in `text`, or nullopt with `error` saying "line N: ..." (against the current
  // world's declared controls).
  static std::optional<InputScript> Parse(std::string_view text, std::string& error);
  // The file's script; an unreadable or oversized file is an error too.
  static std::optional<InputScript> Load(const std::string& path, std::string& error);
};

// A step's name as the script writes it.
std::string_view InputScriptStepName(InputScriptStep::Kind kind);

}  // namespace engine
