#pragma once
// -inputScript <file>: the client plays the file's input script (engine/input/input_script.h)
// from its first frame, as a player's touches. The file is read and checked before anything
// runs. The program quits with 0 at the script's `quit` and with 1 when a step fails; a
// start-up that stops short of the main menu, or an error dialog before the player is
// signed in (a master that cannot be reached: a scripted run gives up its connect after five
// handshakes, 15 s), ends the run with 1 too and logs its text.

#include <string>

namespace korvane {

// False (the error logged) when the script cannot be read or does not parse.
bool StartClientInputScript(const std::string& path, bool& failed);

}  // namespace korvane
