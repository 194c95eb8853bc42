#pragma once
// The real korvane program as a master for tests: its settings (the game-server key
// "game-server-key" at level 100, game version 1.0.0) and data in a temporary folder,
// listening on a free port of 127.0.0.1. Stopped cleanly at the end, so that a spawner in
// it ends the game servers it started. Its spawner and game servers read the game-server
// settings file of the folder: their ports count from a free port of this test's own (so
// that tests running side by side do not meet), and the terminator's timings are the test's.

#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "engine/testing/free_port.h"
#include "masterserver/modules/korvane_program.h"

namespace Vessik::MasterServer::Testing {

// The processes whose parent is `parent`.
inline std::vector<pid_t> ChildrenOf(pid_t parent) {
  std::vector<pid_t> children;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string name = entry.path().filename();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream stat(entry.path() / "stat");
    std::string line;
    std::getline(stat, line);
    const auto close = line.rfind(')');
    if (close == std::string::npos) continue;
    char state = 0;
    int ppid = 0;
    if (std::sscanf(line.c_str() + close + 2, "%c %d", &state, &ppid) == 2 && ppid == parent && state != 'Z') {
      children.push_back(std::stoi(name));
    }
  }
  return children;
}

inline bool Gone(pid_t pid) { return kill(pid, 0) != 0; }

// The CPU time (user and system) a process has used, in seconds.
inline double CpuSeconds(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  std::getline(stat, line);
  const auto close = line.rfind(')');
  if (close == std::string::npos) return 0;
  std::istringstream fields(line.substr(close + 2));
  std::string field;
  unsigned long utime = 0, stime = 0;
  for (int index = 3; fields >> field; ++index) {
    if (index == 14) utime = std::stoul(field);
    if (index == 15) {
      stime = std::stoul(field);
      break;
    }
  }
  return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

class ProgramMasterTest : public ::testing::Test {
 protected:
  ProgramMasterTest() {
    std::random_device random;
    folder_ = std::filesystem::temp_directory_path() / ("korvane-program-master-" + std::to_string(random()));
    std::filesystem::create_directories(folder_);
    std::ofstream(folder_ / "settings.json") << R"({"permissionKeys": [{"key": "game-server-key", "level": 100}],)"
                                             << R"("gameVersion": "1.0.0", "dataFolder": ")" << folder_.string()
                                             << R"("})";
    environment.push_back("KORVANE_GAME_SERVER_SETTINGS=" + (folder_ / "game-server.json").string());
    GameServerSettings();
  }

  // The game-server settings file with these terminator fields (a JSON object).
  void GameServerSettings(const std::string& terminator = "{}") {
    std::ofstream(folder_ / "game-server.json") << R"({"portsStartFrom": )" << firstPort << R"(, "terminator": )"
                                                << terminator << "}";
  }
  ~ProgramMasterTest() override {
    program.Stop();
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }

  // Starts the master with these further arguments, waits until `ready` is in its output and
  // returns its port.
  int StartMaster(const std::vector<std::string>& moreArguments, const std::string& ready) {
    const int port = engine::testing::FreePort();
    std::vector<std::string> arguments = {"-hrxStartMaster", "-hrxSettings", (folder_ / "settings.json").string(),
                                          "-hrxMachinePort", std::to_string(port)};
    arguments.insert(arguments.end(), moreArguments.begin(), moreArguments.end());
    program.Start(arguments, environment);
    EXPECT_TRUE(program.WaitFor(ready)) << program.text;
    return port;
  }

  std::filesystem::path folder_;
  // The first port of the spawner's pool.
  int firstPort = engine::testing::FreePort();
  // Given to the program (and so to the game servers its spawner starts), as "NAME=value".
  std::vector<std::string> environment;
  korvane_program::ProgramRun program;
};

}  // namespace Vessik::MasterServer::Testing
