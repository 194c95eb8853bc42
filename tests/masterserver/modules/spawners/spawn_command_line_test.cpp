// The game server's command line: the exact argument line the master is told about, the
// argument vector the process really gets, and the masked line for logs.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "masterserver/modules/spawners/spawner_controller.h"

namespace Vessik::MasterServer {
namespace {

struct LineCase {
  std::string name;
  DefaultSpawnerConfig settings;
  std::vector<std::string> ownArgs;
  Networking::StringMap properties;
  std::string customArgs;
  std::string expectedLine;
  std::vector<std::string> expectedArguments;
};

DefaultSpawnerConfig Settings(bool batchmode, bool silentCrash, bool webGl) {
  DefaultSpawnerConfig settings;
  settings.MachineIp = "10.0.0.5";
  settings.SpawnInBatchmode = batchmode;
  settings.SilentCrash = silentCrash;
  settings.AddWebGlFlag = webGl;
  return settings;
}

TEST(SpawnCommandLineTest, PiecesComeInTheirFixedOrder) {
  const std::string tail =
      "-hrxMasterIp 127.0.0.1 -hrxMasterPort 5000 -hrxSpawnerId 2 -hrxSpawnId 17 -hrxAssignedPort 1500 "
      "-hrxMachineIp 10.0.0.5 ";
  const std::vector<std::string> tailArgs = {"-hrxMasterIp",  "127.0.0.1",  "-hrxMasterPort",   "5000",
                                             "-hrxSpawnerId", "2",          "-hrxSpawnId",      "17",
                                             "-hrxAssignedPort", "1500",    "-hrxMachineIp",    "10.0.0.5"};
  auto with = [](std::vector<std::string> head, const std::vector<std::string>& middle,
                 std::vector<std::string> end) {
    head.insert(head.end(), middle.begin(), middle.end());
    head.insert(head.end(), end.begin(), end.end());
    return head;
  };
  const std::vector<LineCase> cases = {
      {"batch mode, defaults otherwise", Settings(true, true, false), {"korvane", "-batchmode"}, {}, "",
       " -batchmode -nographics -silent-crashes " + tail + "-hrxSpawnCode \"a1b2c3\" ",
       with({"-batchmode", "-nographics", "-silent-crashes"}, tailArgs, {"-hrxSpawnCode", "a1b2c3"})},
      {"switched off by the spawner's own arguments", Settings(true, true, false),
       {"korvane", "-hrxDontSpawnInBatchmode", "-hrxDontSilentCrash"}, {}, "",
       " " + tail + "-hrxSpawnCode \"a1b2c3\" ", with({}, tailArgs, {"-hrxSpawnCode", "a1b2c3"})},
      {"web flag, scene, destroy-ui and custom arguments", Settings(false, false, true),
       {"korvane", "-hrxDestroyUi"}, {{"hrx.sceneName", "Maps/Dust"}, {"hrx.mapName", "ignored"}},
       "-gameModeIndex 1 \"-mapName\" \"two words\"",
       " -hrxWebgl -hrxLoadScene Maps/Dust " + tail +
           "-hrxDestroyUi -hrxSpawnCode \"a1b2c3\" -gameModeIndex 1 \"-mapName\" \"two words\"",
       with({"-hrxWebgl", "-hrxLoadScene", "Maps/Dust"}, tailArgs,
            {"-hrxDestroyUi", "-hrxSpawnCode", "a1b2c3", "-gameModeIndex", "1", "-mapName", "two words"})},
  };
  for (const LineCase& c : cases) {
    SpawnRequestPacket packet;
    packet.SpawnerId = 2;
    packet.SpawnId = 17;
    packet.SpawnCode = "a1b2c3";
    packet.CustomArgs = c.customArgs;
    packet.Properties = c.properties;
    const SpawnCommandLine built =
        SpawnCommandLine::Build(packet, c.settings, HrxArgs(c.ownArgs), "127.0.0.1", 5000, 1500);
    EXPECT_EQ(built.line, c.expectedLine) << c.name;
    EXPECT_EQ(built.arguments, c.expectedArguments) << c.name;
    EXPECT_EQ(built.maskedLine.find("a1b2c3"), std::string::npos) << c.name;
    EXPECT_NE(built.maskedLine.find("-hrxSpawnCode \"******\" "), std::string::npos) << c.name;
  }
}

TEST(SpawnCommandLineTest, ValuesNeverSplitIntoFurtherArguments) {
  SpawnRequestPacket packet;
  packet.SpawnCode = "c0de00";
  DefaultSpawnerConfig settings = Settings(false, false, false);
  settings.MachineIp = "1.2.3.4 -hrxSpawnCode forged";
  const SpawnCommandLine built = SpawnCommandLine::Build(packet, settings, HrxArgs({"korvane"}), "", -1, 1501);
  const auto machine = std::find(built.arguments.begin(), built.arguments.end(), "-hrxMachineIp");
  ASSERT_NE(machine, built.arguments.end());
  EXPECT_EQ(*(machine + 1), "1.2.3.4 -hrxSpawnCode forged");
  EXPECT_EQ(std::count(built.arguments.begin(), built.arguments.end(), "-hrxSpawnCode"), 1);
}

}  // namespace
}  // namespace Vessik::MasterServer
