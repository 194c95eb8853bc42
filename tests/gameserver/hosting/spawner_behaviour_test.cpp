// The game's spawner component: the arguments a spawn's game server gets, and the
// level the master gives a game server that registers for its spawn.

#include "gameserver/hosting/spawner_behaviour.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/core/application.h"
#include "engine/core/game_object.h"
#include "engine/testing/driver.h"
#include "masterserver/modules/peer_security_extension.h"
#include "masterserver/modules/spawners/spawner_controller.h"
#include "masterserver/net/hrx_args.h"
#include "masterserver/net/loopback_peer.h"

namespace QeHrx {
namespace {

namespace ms = Vessik::MasterServer;

// The master writes a game server's match arguments; a spawn's options never become
// arguments on the spawner, whatever they hold.
TEST(SpawnerBehaviourTest, ASpawnsGameServerGetsTheMastersArgumentsAndNothingFromItsOptions) {
  ms::SpawnRequestPacket packet;
  packet.Properties = {{"gameModeIndex", "1"}, {"mapIndex", "0"}, {"hrx.roomName", "Arena -hrxExe /bin/sh"}};
  packet.CustomArgs = "\"-gameModeIndex\" \"2\" \"-mapIndex\" \"1\"";
  const auto line = ms::SpawnCommandLine::Build(packet, ms::DefaultSpawnerConfig{}, ms::HrxArgs(std::vector<std::string>{}),
                                                "127.0.0.1", 5000, 1500);
  const std::vector<std::string> tail(line.arguments.end() - 4, line.arguments.end());
  EXPECT_EQ(tail, (std::vector<std::string>{"-gameModeIndex", "2", "-mapIndex", "1"}));
  EXPECT_EQ(std::count(line.arguments.begin(), line.arguments.end(), "-gameModeIndex"), 1);
  EXPECT_EQ(std::count(line.arguments.begin(), line.arguments.end(), "-hrxExe"), 0);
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
