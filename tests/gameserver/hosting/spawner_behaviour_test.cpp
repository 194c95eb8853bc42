// The game's spawner component: the match arguments a spawn's game server gets, and the
// level the master gives a game server that registers for its spawn.

#include "gameserver/hosting/spawner_behaviour.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/application.h"
#include "engine/core/game_object.h"
#include "engine/testing/driver.h"
#include "masterserver/modules/peer_security_extension.h"
#include "masterserver/net/loopback_peer.h"

namespace QeHrx {
namespace {

namespace ms = Vessik::MasterServer;

TEST(SpawnerBehaviourTest, ASpawnWithoutMatchArgumentsTakesThemFromItsCheckedOptions) {
  struct Case {
    std::string name;
    Vessik::Networking::StringMap options;
    std::string customArgs;
    std::string arguments;
  };
  const std::vector<Case> cases = {
      {"mode and map", {{"gameModeIndex", "1"}, {"mapIndex", "0"}}, "", "-gameModeIndex 1 -mapIndex 0"},
      {"a level", {{"gameLevelId", "4294967295"}}, "-hrxLobbyId 3", "-hrxLobbyId 3 -gameLevelId 4294967295"},
      {"the master's own arguments win", {{"gameModeIndex", "1"}}, "-gameModeIndex 2 -mapIndex 1",
       "-gameModeIndex 2 -mapIndex 1"},
      {"values that are no numbers", {{"gameModeIndex", "1 -hrxExe /bin/sh"}, {"mapIndex", "256"}}, "", ""},
      {"nothing to add", {{"hrx.roomName", "Arena"}}, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ms::SpawnRequestPacket packet;
    packet.Properties = c.options;
    packet.CustomArgs = c.customArgs;
    EXPECT_EQ(SpawnerBehaviour::MatchArguments(packet), c.arguments);
  }
}

TEST(SpawnerBehaviourTest, ARegisteringGameServerGetsItsLevelWithinTheMastersBound) {
  engine::testing::Driver driver;
  engine::Application::SetCommandLineArgs({"korvane", "-hrxStartMaster"});
  struct Case {
    std::int32_t wanted;
    std::int32_t bound;
    std::int32_t before;
    std::int32_t after;
  };
  const std::vector<Case> cases = {
      {100, 99, 0, 99},
      {10, 99, 0, 10},
      {100, 99, 100, 100},  // a key it presented keeps its level
  };
  auto* spawner = engine::GameObject::Create("Spawner")->AddComponent<SpawnerBehaviour>();
  for (const Case& c : cases) {
    auto [peer, other] = Vessik::Networking::LoopbackPeer::CreatePair();
    if (c.before) peer->AddExtension(std::make_shared<ms::PeerSecurityExtension>())->PermissionLevel = c.before;
    spawner->spawnedProcessPermissionLevel = c.wanted;
    spawner->maxSpawnedProcessPermissionLevel = c.bound;
    spawner->SpawnedProcessRegistered(nullptr, *peer);
    EXPECT_EQ(peer->GetExtension<ms::PeerSecurityExtension>()->PermissionLevel, c.after);
  }
}

}  // namespace
}  // namespace QeHrx
