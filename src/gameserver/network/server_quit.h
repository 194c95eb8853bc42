#pragma once
// How a game server or spawner ends when its start-up cannot go on: the reason is logged as
// an error, the application quits, and the program exits with a non-zero code. An orderly
// end (the terminator, a stop signal) quits without it and exits with 0. Per world.

#include <string_view>

namespace Korvane {

struct ServerQuit {
  static void Fail(std::string_view reason);
  // Whether Fail ran in the current world.
  static bool Failed();
};

}  // namespace Korvane
