#pragma once
// The client role: korvane without a server role. It starts up from the bundles to the main
// menu and then waits there; a script or test can have it quit once the start-up finished.
//
//   -bundleAddress <url>   the folder that holds the per-platform base-path text files (the
//                          built-in "InitializationOptions"); bundles then come over the web.
//                          Without it they are read from the packaged data folder: the
//                          platform folders the build packs (build/<preset>/bundles, linked
//                          beside the program as bundles/), or those of -bundleFolder.
//   -bundleFolder <dir>    the packaged data folder (holds Android/, as the build writes it)
//   -bundleExtension <ext> file-name extension of the bundle files (none by default)
//   -quitAfterStartup      quit once the main menu is up (exit code 0), or once the start-up
//                          has stopped short of it (exit code 1, the status line logged);
//                          the download notice (more than 1 MiB to fetch) is answered
//   -signInAsGuest         once the main menu is up, connect to the first available master
//                          of the downloaded list and sign in as a guest (the guest token
//                          remembered for that server, else a new guest account); with
//                          -quitAfterStartup quit once signed in (0) or refused (1)
//   -inputScript <file>    play the file's input script as the player's touches (see
//                          client_input_script.h): a start-up that stops ends the run with 1,
//                          and the download notice is answered
// Without -quitAfterStartup or -inputScript a start-up that stops keeps waiting on its status
// line or dialog, as on the phone.

#include <string>
#include <vector>

namespace korvane {

// The build's version, compared with the content's version bounds.
inline constexpr const char* ClientBuildVersion = "1.0";

// Prepares the world (platform, version, scenes) and loads "MainMenu". False on bad arguments;
// `failed` is set when a start-up that is to quit stopped short of the main menu.
bool StartClient(const std::vector<std::string>& args, bool& failed);

}  // namespace korvane
