#include <memory>
#include <stdexcept>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "bytes.h"
#include "log_capture.h"
#include "masterserver/net/message_helper.h"
#include "masterserver/net/packet_handler_table.h"
#include "recording_peer.h"

namespace Vessik::Networking {
namespace {

using ::testing::ElementsAre;
using testing::Bytes;
using testing::FrameworkLogCapture;
using testing::RecordingPeer;

class PacketHandlerTableTest : public ::testing::Test {
 protected:
  // A message with operation code 7, asking for an answer with id 5 or asking for none.
  IncommingMessagePtr Received(bool expectingResponse) {
    Bytes frame = expectingResponse ? Bytes{0x01, 0x00, 0x07, 0, 0, 0, 0, 0, 0, 0, 5} : Bytes{0x00, 0x00, 0x07, 0, 0, 0, 0};
    return MessageHelper::FromBytes(frame, 0, peer);
  }
  static inline const Bytes kErrorAnswer = {0x02, 0x00, 0x07, 0, 0, 0, 0, 0, 0, 0, 5, 0x03};

  FrameworkLogCapture log;
  std::shared_ptr<RecordingPeer> peer = std::make_shared<RecordingPeer>();
  PacketHandlerTable table;
};

TEST_F(PacketHandlerTableTest, MessageGoesToTheHandlerOfItsCode) {
  std::vector<std::int16_t> handled;
  table.SetHandler(7, [&](const IncommingMessagePtr& m) { handled.push_back(m->OpCode()); });
  table.SetHandler(8, [&](const IncommingMessagePtr&) { handled.push_back(-8); });
  table.Dispatch(Received(false));
  EXPECT_THAT(handled, ElementsAre(7));
}

TEST_F(PacketHandlerTableTest, WithoutAHandlerOnlyARequestIsRefused) {
  table.Dispatch(Received(false));
  EXPECT_TRUE(log.lines.empty()) << "nothing logged";
  EXPECT_TRUE(peer->sent.empty()) << "nothing sent";

  table.Dispatch(Received(true));
  EXPECT_THAT(log.Messages(), ElementsAre("Connection is missing a handler. OpCode: 7"));
  EXPECT_THAT(peer->sent, ElementsAre(kErrorAnswer));
}

TEST_F(PacketHandlerTableTest, ThrowingHandlerIsLoggedAndARequestIsAnsweredError) {
  table.SetHandler(7, [](const IncommingMessagePtr&) { throw std::runtime_error("handler broke"); });
  table.Dispatch(Received(false));
  EXPECT_THAT(log.Messages(), ElementsAre("Failed to handle a message. OpCode: 7", "handler broke"));
  EXPECT_TRUE(peer->sent.empty());

  log.lines.clear();
  table.Dispatch(Received(true));
  EXPECT_EQ(log.lines.size(), 2u);
  EXPECT_THAT(peer->sent, ElementsAre(kErrorAnswer));
}

TEST_F(PacketHandlerTableTest, RemoveTakesOutOnlyTheVeryHandlerStored) {
  int oldCalls = 0, newCalls = 0;
  auto old = table.SetHandler(7, [&](const IncommingMessagePtr&) { ++oldCalls; });
  auto replacement = table.SetHandler(7, [&](const IncommingMessagePtr&) { ++newCalls; });
  table.RemoveHandler(old);  // replaced already: the newer one stays
  table.Dispatch(Received(false));
  EXPECT_EQ(oldCalls, 0);
  EXPECT_EQ(newCalls, 1);
  table.RemoveHandler(replacement);
  table.Dispatch(Received(false));
  EXPECT_EQ(newCalls, 1);
}

}  // namespace
}  // namespace Vessik::Networking
