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

TEST(MasterFixtureTest, PlayersSignInAndGameServersGetTheirKeysLevel) {
  MasterFixture master;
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
}

}  // namespace
}  // namespace Vessik::MasterServer::Testing
