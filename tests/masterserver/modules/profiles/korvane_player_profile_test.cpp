// The game's profile layout on every side, and who may handle other users' profiles.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/testing/driver.h"
#include "masterserver/modules/peer_security_extension.h"
#include "masterserver/modules/profiles/korvane_player_profile.h"
#include "masterserver/modules/profiles/observable_scalars.h"
#include "masterserver/net/recording_peer.h"

namespace Korvane {
namespace {

using Vessik::MasterServer::ObservableInt;
using Vessik::MasterServer::PeerSecurityExtension;
using Vessik::Networking::testing::RecordingPeer;

// Compares the profiles that the server and client factories build, then asks the handler module
// which peers may handle the profiles of others. Both factories must give the same single property
// under the same key, because one side's bytes are read by the other. The permission test varies
// only the security record attached to a recording peer.
TEST(KorvanePlayerProfileTest, EverySideBuildsOneCharacterTypeThatStartsUnset) {
  const auto server = KorvanePlayerProfile::CreateProfileInServer("ann");
  const auto client = KorvanePlayerProfile::CreateProfileInClient();
  ASSERT_EQ(server->PropertyCount(), 1);
  ASSERT_EQ(client->PropertyCount(), 1);
  // An ASSERT, because the next line dereferences the result.
  ASSERT_NE(server->GetProperty<ObservableInt>(KorvanePlayerProfileKey::characterType), nullptr);
  EXPECT_EQ(server->GetProperty<ObservableInt>(KorvanePlayerProfileKey::characterType)->Value(), -1);
  EXPECT_EQ(server->ToBytes(), client->ToBytes()) << "the master's form must fill the client's copy";
  EXPECT_EQ(server->Username(), "ann");
  EXPECT_TRUE(server->ShouldBeSavedToDatabase);
  EXPECT_EQ(server->ClientPeer(), nullptr);
}

TEST(KorvanePlayerProfileHandlerModuleTest, HandlingOtherProfilesTakesTheConfiguredLevel) {
  engine::testing::Driver driver;
  auto* handler = engine::GameObject::Create("Master")->AddComponent<KorvanePlayerProfileHandlerModule>();
  // The cases below are placed around this default, so a different value has to stop the test
  // here.
  ASSERT_EQ(handler->profilerHandlingPermissionLevel, 50);
  struct Case {
    std::optional<std::int32_t> level;  // none: no security record
    bool allowed;
  };
  // The configured level itself is enough: 50 passes and 49 does not. A peer without a security
  // record is refused, not treated as an error.
  for (const Case& c : std::vector<Case>{{50, true}, {49, false}, {100, true}, {std::nullopt, false}}) {
    RecordingPeer peer;
    if (c.level) {
      auto security = std::make_shared<PeerSecurityExtension>();
      security->PermissionLevel = *c.level;
      peer.AddExtension(security);
    }
    EXPECT_EQ(handler->HasPermission(peer), c.allowed) << (c.level ? std::to_string(*c.level) : "no record");
  }
}

}  // namespace
}  // namespace Korvane
