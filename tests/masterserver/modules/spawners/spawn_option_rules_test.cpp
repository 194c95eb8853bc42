// What a client may put into a spawn request, and the form of scene names.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "masterserver/modules/spawners/spawn_option_rules.h"

namespace Vessik::MasterServer {
namespace {

using Networking::StringMap;

struct OptionsCase {
  std::string name;
  StringMap options;
  bool allowed;
};

TEST(SpawnOptionRulesTest, OnlyListedKeysWithTheirFormPass) {
  const std::string long65(65, 'a');
  const std::vector<OptionsCase> cases = {
      {"empty", {}, true},
      {"every listed key",
       {{"hrx.maxPlayers", "10"},
        {"hrx.roomName", "Ann's room"},
        {"hrx.mapName", "dust_2"},
        {"hrx.sceneName", "Scenes/Match.v2"},
        {"hrx.roomPsw", "p@ss word"},
        {"hrx.isPrivate", "false"},
        {"hrx.region", "Europe"}},
       true},
      {"executable path", {{"hrx.exePath", "/bin/sh"}}, false},
      {"unknown key", {{"hrx.lobbyId", "1"}}, false},
      {"key differing in case", {{"HRX.MAPNAME", "dust"}}, false},
      {"players 1000", {{"hrx.maxPlayers", "1000"}}, true},
      {"players 1001", {{"hrx.maxPlayers", "1001"}}, false},
      {"players negative", {{"hrx.maxPlayers", "-1"}}, false},
      {"players not a number", {{"hrx.maxPlayers", "10 -x"}}, false},
      {"players empty", {{"hrx.maxPlayers", ""}}, false},
      {"private flag other text", {{"hrx.isPrivate", "yes"}}, false},
      {"private flag in any letter case", {{"hrx.isPrivate", "True"}}, true},
      {"scene flag-like", {{"hrx.sceneName", "-hrxExe"}}, false},
      {"scene absolute", {{"hrx.sceneName", "/etc/passwd"}}, false},
      {"scene climbing", {{"hrx.sceneName", "Scenes/../../x"}}, false},
      {"scene with blank", {{"hrx.sceneName", "a b"}}, false},
      {"scene with quote", {{"hrx.sceneName", "a\"b"}}, false},
      {"scene empty", {{"hrx.sceneName", ""}}, false},
      {"map too long", {{"hrx.mapName", long65}}, false},
      {"map of 64", {{"hrx.mapName", std::string(64, 'm')}}, true},
      {"name too long", {{"hrx.roomName", long65}}, false},
      {"name with newline", {{"hrx.roomName", "a\nb"}}, false},
      {"password with DEL", {{"hrx.roomPsw", std::string("a\x7f")}}, false},
      {"region with NUL", {{"hrx.region", std::string("eu\0x", 4)}}, false},
      {"one bad key among good ones", {{"hrx.mapName", "dust"}, {"hrx.exePath", "x"}}, false},
      // What the game's own room creations add.
      {"a quick player-against-player game", {{"hrx.roomName", "Quick Game"}, {"gameModeIndex", "2"}, {"mapType", "0"}},
       true},
      {"a cooperative level", {{"gameLevelId", "4294967295"}, {"mapType", "1"}}, true},
      {"a custom game", {{"mapIndex", "255"}, {"gameModeIndex", "0"}, {"maxPlayers", "16"}}, true},
      {"map type past the raid", {{"mapType", "4"}}, false},
      {"mode index past a byte", {{"gameModeIndex", "256"}}, false},
      {"map index negative", {{"mapIndex", "-1"}}, false},
      {"player limit past a byte", {{"maxPlayers", "300"}}, false},
      {"level past 32 bits", {{"gameLevelId", "4294967296"}}, false},
      {"level of twenty digits", {{"gameLevelId", "00000000000000000001"}}, false},
      {"level with a sign", {{"gameLevelId", "+7"}}, false},
      {"index with a blank", {{"gameModeIndex", "1 "}}, false},
      {"index with an argument", {{"mapIndex", "1 -hrxExe"}}, false},
      {"index empty", {{"mapType", ""}}, false},
  };
  for (const OptionsCase& c : cases) {
    EXPECT_EQ(SpawnOptionRules::AreClientOptionsAllowed(c.options), c.allowed) << c.name;
  }
}

}  // namespace
}  // namespace Vessik::MasterServer
