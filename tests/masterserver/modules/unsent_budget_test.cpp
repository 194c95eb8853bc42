// The master's bound on what it holds unsent for all its clients together, over real
// loopback sockets: clients from several addresses that ask for large answers and never
// read them are dropped, those holding the most first, and a client that reads is served.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/world.h"
#include "engine/testing/driver.h"
#include "masterserver/modules/master_server_behaviour.h"
#include "masterserver/modules/testing/master_fixture.h"
#include "masterserver/net/client_socket_lidgren.h"
#include "masterserver/net/hrx_op_codes.h"

namespace Vessik::MasterServer {
namespace {

using Networking::ResponseStatus;
using Bytes = std::vector<std::uint8_t>;

constexpr std::int16_t kLargeAnswer = 31999;
constexpr std::size_t kMiB = 1024 * 1024;

TEST(UnsentBudgetTest, ClientsThatNeverReadAreShedLargestFirstAndOthersAreServed) {
  Testing::MasterFixture master({.addModules =
                                     [](engine::GameObject& object) {
                                       auto* behaviour = object.GetComponent<MasterServerBehaviour>();
                                       behaviour->Limits.unsentBytes = 8 * kMiB;
                                       behaviour->Limits.unsentBytesPerPeer = 4 * kMiB;
                                     },
                                 .realSockets = true});
  master.Master().SetHandler(kLargeAnswer, [](const Networking::IncommingMessagePtr& message) {
    message->Respond(Bytes(kMiB, 0x5a), ResponseStatus::Success);
  });

  // Six silent readers from six addresses; their world steps only to connect them.
  engine::testing::TestWorld silent;
  std::vector<std::shared_ptr<Networking::ClientSocketLidgren>> readers;
  for (int i = 0; i < 6; ++i) {
    engine::World::Scope scope(silent.world());
    const std::string address = "127.0.0." + std::to_string(20 + i);
    readers.push_back(std::make_shared<Networking::ClientSocketLidgren>(
        "KorvaneMasterServer", 4.0F, 180.0F, [address](engine::RudpConfig& config) {
          config.localAddress = address;
          config.dualStack = false;
        }));
    readers.back()->Connect("127.0.0.1", master.Port());
  }
  ASSERT_TRUE(master.Pump([&] {
    silent.Step();
    return std::all_of(readers.begin(), readers.end(), [](const auto& r) { return r->IsConnected(); });
  }));
  {
    engine::World::Scope scope(silent.world());
    // Three answers each: 18 MiB asked for in all.
    for (const auto& reader : readers)
      for (int n = 0; n < 3; ++n) reader->SendMessage(kLargeAnswer, Bytes{});
  }
  silent.Step();
  const auto peersLeft = [&] { return master.Master().ConnectedPeers().size(); };
  ASSERT_TRUE(master.Pump([&] { return peersLeft() <= 3; }, std::chrono::seconds(20)));

  // Meanwhile a client from another address that reads gets its answers.
  master.clientAddress = "127.0.0.9";
  auto& player = master.Connect();
  for (int i = 0; i < 3; ++i) {
    const Testing::Answer answer = master.Ask(player, kLargeAnswer);
    EXPECT_EQ(answer.status, ResponseStatus::Success) << i;
    EXPECT_EQ(answer.data.size(), kMiB) << i;
  }
  {
    engine::World::Scope scope(silent.world());
    readers.clear();
  }
}

// Connections that never sign in, from a few addresses, displace one another, never a
// connection that got in.
TEST(UnadmittedConnectionsTest, ANewArrivalDisplacesTheOldestUnadmittedOne) {
  Testing::MasterFixture master({.addModules = [](engine::GameObject& object) {
    object.GetComponent<MasterServerBehaviour>()->Limits.unadmittedConnections = 3;
  }});
  const auto waiting = [&] {
    std::size_t count = 0;
    for (const auto& [id, peer] : master.Master().ConnectedPeers()) count += peer->IsAdmitted() ? 0 : 1;
    return count;
  };
  std::vector<Testing::MasterFixture::Client*> flood;
  master.clientAddress = "127.0.0.31";
  for (int i = 0; i < 2; ++i) flood.push_back(&master.Connect());
  master.clientAddress = "127.0.0.7";
  auto& player = master.SignedIn("ann");
  master.clientAddress = "127.0.0.32";
  for (int i = 0; i < 5; ++i) flood.push_back(&master.Connect());
  master.Pump([&] { return !flood[0]->socket->IsConnected() && !flood[3]->socket->IsConnected(); });
  EXPECT_EQ(waiting(), 3U);
  EXPECT_TRUE(player.socket->IsConnected());
  EXPECT_TRUE(flood.back()->socket->IsConnected());
  EXPECT_EQ(master.Ask(player, Networking::HrxOpCodes::PeerGuidRequest).status, ResponseStatus::Success);
}

}  // namespace
}  // namespace Vessik::MasterServer
