#pragma once
// A test-only scene for the two-process replication run, nothing a player ever starts:
//   -korvaneReplicationServer <port>    a server that spawns one server-driven beacon and
//                                       gives each client an owner-driven body
//   -korvaneReplicationClient <port>    a client of 127.0.0.1:<port> that moves its body
// Both use the game's transport. Progress goes to the log as "replication-test: ..." lines
// that the test reads.

#include <string>
#include <vector>

namespace korvane {

// Whether the arguments ask for this scene.
bool IsReplicationTestRun(const std::vector<std::string>& args);
// Runs on the first frame; false (logged) when it cannot start.
bool StartReplicationTest(const std::vector<std::string>& args);

}  // namespace korvane
