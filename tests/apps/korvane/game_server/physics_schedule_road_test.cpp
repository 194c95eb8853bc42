// A spawned game server reads -characterPhysicsFramerate into the schedule its soldiers'
// physics steps follow, and says at start-up which spacing it took.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../program_master.h"

namespace Vessik::MasterServer {
namespace {

class PhysicsScheduleRoadTest : public Testing::ProgramMasterTest {};

TEST_F(PhysicsScheduleRoadTest, ASpawnedGameServerSpacesCharacterPhysicsByItsArgument) {
  const int port = StartMaster({}, "korvane: master server listening on");
  struct Case {
    std::vector<std::string> arguments;
    std::string line;
  };
  const std::vector<Case> cases = {
      {{"-characterPhysicsFramerate", "20"}, "character physics every 0.05 s"},
      {{}, "character physics every 0.0333333 s"},
      // No spacing can come of a rate that is not positive: every step runs.
      {{"-characterPhysicsFramerate", "0"}, "character physics every step"},
      {{"-characterPhysicsFramerate", "-4"}, "character physics every step"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments.empty() ? "no argument" : c.arguments[1]);
    std::vector<std::string> arguments = {"-hrxSpawnCode", "code", "-hrxSpawnId", "0", "-hrxAssignedPort",
                                          std::to_string(firstPort), "-hrxMasterIp", "127.0.0.1", "-hrxMasterPort",
                                          std::to_string(port), "-hrxMachineIp", "127.0.0.1", "-gameModeIndex", "0",
                                          "-mapIndex", "0"};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    korvane_program::ProgramRun gameServer;
    gameServer.Start(arguments, environment);
    EXPECT_TRUE(gameServer.WaitFor("korvane: game server: " + c.line)) << gameServer.text;
    gameServer.Kill();
  }
}

}  // namespace
}  // namespace Vessik::MasterServer
