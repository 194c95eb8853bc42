// The module-test master: a signed-in player and a game server with its key, as later
// module tests rely on them.

#include <gtest/gtest.h>

#include "masterserver/modules/auth_module.h"
#include "masterserver/modules/master_server_behaviour.h"
#include "masterserver/modules/peer_security_extension.h"
#include "masterserver/modules/testing/master_fixture.h"
#include "masterserver/modules/user_extension.h"

namespace Vessik::MasterServer::Testing {
namespace {

// The same on the in-process transport and over real loopback sockets, the sign-in road
// end to end.
class MasterFixtureTest : public ::testing::TestWithParam<bool> {};

TEST_P(MasterFixtureTest, PlayersSignInAndGameServersGetTheirKeysLevel) {
  MasterFixture master({.realSockets = GetParam()});
  EXPECT_EQ(master.RealSockets(), GetParam());
  auto& ann = master.SignedIn("ann");
  auto& server = master.GameServer();

  Networking::IPeer* annPeer = master.MasterPeer(ann);
  ASSERT_NE(annPeer, nullptr);
  auto user = annPeer->GetExtension<IUserExtension>();
  ASSERT_NE(user, nullptr);
  EXPECT_EQ(user->Username(), "ann");
  EXPECT_TRUE(master.Auth().IsUserLoggedIn("ann"));

  Networking::IPeer* serverPeer = master.MasterPeer(server);
  ASSERT_NE(serverPeer, nullptr);
  EXPECT_EQ(serverPeer->GetExtension<PeerSecurityExtension>()->PermissionLevel, 100);
  EXPECT_NE(annPeer, serverPeer);
  EXPECT_EQ(annPeer->RemoteAddress(), "127.0.0.1");
}

INSTANTIATE_TEST_SUITE_P(Transports, MasterFixtureTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? "RealSockets" : "InProcess";
                         });

// Limits kept per address need one on the in-process transport too.
TEST(MasterFixtureInProcessTest, ConnectionsComeFromTheAddressTheTestSets) {
  MasterFixture master;
  auto& first = master.Connect();
  master.clientAddress = "10.1.2.3";
  auto& second = master.Connect();
  ASSERT_NE(master.MasterPeer(first), nullptr);
  ASSERT_NE(master.MasterPeer(second), nullptr);
  EXPECT_EQ(master.MasterPeer(first)->RemoteAddress(), "127.0.0.1");
  EXPECT_EQ(master.MasterPeer(second)->RemoteAddress(), "10.1.2.3");
}

}  // namespace
}  // namespace Vessik::MasterServer::Testing
