/*
 * Checks how HrxBaseClient hands packet handlers to its connection, using a fake socket that lists
 * its registrations in order. SetHandler passes a handler on at once when there is a connection,
 * and the module also remembers it by operation code. ChangeConnection then registers the
 * remembered handlers on the new socket, so handlers set before a connection exists are not lost.
 */
#include <memory>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "fake_client_socket.h"
#include "masterserver/net/hrx_base_client.h"

namespace Vessik::Networking {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using testing::FakeClientSocket;

std::shared_ptr<IPacketHandler> Handler(std::int16_t opCode) {
  return std::make_shared<PacketHandler>(opCode, [](const IncommingMessagePtr&) {});
}

TEST(HrxBaseClientTest, HandlersGoOnTheConnectionAsTheyAreSet) {
  auto connection = std::make_shared<FakeClientSocket>();
  HrxBaseClient module(connection);
  EXPECT_EQ(module.Connection(), connection);
  const auto a = Handler(32013);
  module.SetHandler(a);
  module.SetHandler(32072, [](const IncommingMessagePtr&) {});
  ASSERT_THAT(connection->registered, ::testing::SizeIs(2));
  EXPECT_EQ(connection->registered[0], a);
  EXPECT_EQ(connection->registered[1]->OpCode(), 32072);
}

TEST(HrxBaseClientTest, ANewConnectionGetsTheLatestHandlerOfEachCodeAndTheOldOneKeepsItsOwn) {
  auto first = std::make_shared<FakeClientSocket>();
  HrxBaseClient module(first);
  const auto replaced = Handler(32013);
  const auto latest = Handler(32013);
  const auto other = Handler(32038);
  module.SetHandler(replaced);
  module.SetHandler(latest);
  module.SetHandler(other);

  auto second = std::make_shared<FakeClientSocket>();
  module.ChangeConnection(second);
  EXPECT_EQ(module.Connection(), second);
  // Of the two handlers for 32013 just the later one moves over, so the new socket gets two
  // registrations where the first one saw three. The matcher ignores order, so these tests fix
  // none for the handover.
  EXPECT_THAT(second->registered, ::testing::UnorderedElementsAre(latest, other));
  EXPECT_THAT(first->registered, ElementsAre(replaced, latest, other));
}

TEST(HrxBaseClientTest, WithoutAConnectionHandlersWaitForOne) {
  HrxBaseClient module(nullptr);
  const auto handler = Handler(32036);
  module.SetHandler(handler);
  auto connection = std::make_shared<FakeClientSocket>();
  EXPECT_THAT(connection->registered, IsEmpty());
  module.ChangeConnection(connection);
  EXPECT_THAT(connection->registered, ElementsAre(handler));
}

}  // namespace
}  // namespace Vessik::Networking
