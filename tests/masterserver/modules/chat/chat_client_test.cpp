// The chat client's own rules: what it refuses before sending, what it reports for a
// connection that is down, how a refusal's text reaches the caller, and its facade slot.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "chat_fixture.h"
#include "engine/testing/driver.h"
#include "masterserver/net/client_socket_lidgren.h"
#include "masterserver/net/hrx.h"
#include "masterserver/net/system_terms.h"

namespace Vessik::MasterServer::Testing {
namespace {

using ::testing::IsEmpty;

// Checks what a chat client answers by itself and how a master's refusal comes back through it.
// Calls records one operation: the callbacks it hands out count their runs and keep what they were
// told, so a missing answer and a doubled one both show. They hold a pointer to their Calls, which
// must therefore outlive any frame that can still bring an answer. The first test uses connections
// that never came up, the live tests use signed-in users, and the last looks at the shared facade.
struct Calls {
  int count = 0;
  // Starts as the opposite of the refusals the tests expect, so a callback that never ran cannot
  // pass for one; the list starts non-empty for the same reason.
  bool ok = true;
  std::string error;
  std::vector<std::string> list{"not called"};
  HrxChatClient::SuccessCallback Success() {
    return [this](bool success, const std::optional<std::string>& e) {
      ++count;
      ok = success;
      // An absent error and an empty one both become "" here.
      error = e.value_or("");
    };
  }
  HrxChatClient::ChatUsersCallback List() {
    return [this](const std::vector<std::string>& l, const std::optional<std::string>& e) {
      ++count;
      list = l;
      error = e.value_or("");
    };
  }
};

// Every operation but the sending ones answers at once, without a frame.
TEST(ChatClientTest, OperationsOnAConnectionThatIsNotUpCallBackNotConnectedAtOnce) {
  engine::testing::Driver driver;
  // Never told to connect, so it stands for a socket that exists but is down; the null pointer
  // beside it stands for no socket.
  auto never = std::make_shared<Networking::ClientSocketLidgren>("KorvaneMasterServer", 4.0F, 180.0F);
  for (const std::shared_ptr<Networking::BaseClientSocket>& connection :
       std::vector<std::shared_ptr<Networking::BaseClientSocket>>{never, nullptr}) {
    HrxChatClient chat(connection);
    const std::vector<std::function<void(Calls&)>> simple = {
        [&](Calls& c) { chat.PickUsername("ann", c.Success()); },
        [&](Calls& c) { chat.JoinChannel("KRM_World", c.Success()); },
        [&](Calls& c) { chat.LeaveChannel("KRM_World", c.Success()); },
        [&](Calls& c) { chat.SetDefaultChannel("KRM_World", c.Success()); },
    };
    for (const auto& operation : simple) {
      Calls calls;
      operation(calls);
      // No frame has been stepped since the call, so a count of 1 means the callback ran inside
      // it.
      EXPECT_EQ(calls.count, 1);
      EXPECT_FALSE(calls.ok);
      EXPECT_EQ(calls.error, "Not connected");
    }
    const std::vector<std::function<void(Calls&)>> lists = {
        [&](Calls& c) { chat.GetMyChannels(c.List()); },
        [&](Calls& c) { chat.GetUsersInChannel("KRM_World", c.List()); },
    };
    for (const auto& operation : lists) {
      Calls calls;
      operation(calls);
      EXPECT_EQ(calls.count, 1);
      EXPECT_THAT(calls.list, IsEmpty());
      EXPECT_EQ(calls.error, "Not connected");
    }
    // A line goes to the message layer, which has nobody to send it to: still one answer.
    Calls line;
    chat.SendChannelMessage("KRM_World", "hello", line.Success());
    driver.Steps(3);
    EXPECT_EQ(line.count, 1);
    EXPECT_FALSE(line.ok);
  }
}

class ChatClientLiveTest : public ChatFixture {};

TEST_F(ChatClientLiveTest, LinesOver128CharactersAreRefusedWithoutSending) {
  ChatUser& ann = SignIn("ann");
  ChatUser& bob = SignIn("bob");
  ASSERT_TRUE(Join(ann, "KRM_World").ok);
  ASSERT_TRUE(Join(bob, "KRM_World").ok);

  // ann has chosen no default channel, yet the second send must still complain of the length: that
  // check comes before anything about where the line goes.
  const std::vector<std::function<void(HrxChatClient::SuccessCallback)>> sends = {
      [&](auto done) { ann.chat->SendChannelMessage("KRM_World", std::string(129, 'x'), done); },
      [&](auto done) { ann.chat->SendToDefaultChannel(std::string(129, 'x'), done); },
      [&](auto done) { ann.chat->SendPrivateMessage("bob", std::string(129, 'x'), done); },
  };
  for (const auto& send : sends) {
    Calls calls;
    send(calls.Success());  // answered before any frame runs
    EXPECT_EQ(calls.count, 1);
    EXPECT_FALSE(calls.ok);
    EXPECT_EQ(calls.error, "Message too long");
  }
  ASSERT_TRUE(Say(ann, "KRM_World", std::string(128, 'y')).ok);
  // The answer to Say comes back to ann, while the line travels on bob's connection and may need
  // more frames.
  ASSERT_TRUE(master.Pump([&] { return !bob.lines.empty(); }));
  ASSERT_EQ(bob.lines.size(), 1u);
  EXPECT_EQ(bob.lines[0].Message, std::string(128, 'y'));
}

TEST_F(ChatClientLiveTest, ADroppedConnectionFailsLinesOnceAndRequestsAtOnce) {
  ChatUser& ann = SignIn("ann");
  ann.client->socket->Disconnect();
  ASSERT_FALSE(ann.client->socket->IsConnected());

  Calls join;
  ann.chat->JoinChannel("KRM_World", join.Success());
  EXPECT_EQ(join.count, 1);
  EXPECT_EQ(join.error, "Not connected");

  Calls line;
  // Unlike the join above, a line may be answered some frames later and with a different text; the
  // three steps would also show a second answer.
  ann.chat->SendChannelMessage("KRM_World", "anyone?", line.Success());
  master.driver.Steps(3);
  EXPECT_EQ(line.count, 1);
  EXPECT_FALSE(line.ok);
  EXPECT_EQ(line.error, "Unknown error");
}

TEST_F(ChatClientLiveTest, RefusalsReachTheCallerTranslated) {
  // The translator is static and so shared by every client in the process. Codes it doesn't know
  // are returned unchanged.
  Networking::SystemTerms::SetTranslator([](std::string_view code) {
    return code == "ANF" ? std::string("That player is not online") : std::string(code);
  });
  ChatUser& ann = SignIn("ann");
  const Outcome outcome = Call([&](auto done) { ann.chat->SendPrivateMessage("nobody", "hi", done); });
  EXPECT_FALSE(outcome.ok);
  EXPECT_EQ(outcome.error, "That player is not online");
  // Left in place, it would change the "ANF" that other tests in the same process compare against.
  // The checks above are EXPECTs, so a failure there still reaches this line.
  Networking::SystemTerms::SetTranslator(nullptr);
}

TEST(ChatClientFacadeTest, InstallGivesTheClientAChatModuleOverTheSharedConnection) {
  engine::testing::Driver driver;
  HrxChatClient::Install();
  const auto chat = Hrx::Client().Get<HrxChatClient>();
  ASSERT_TRUE(chat);
  EXPECT_EQ(chat->Connection(), Hrx::Connection());
}

}  // namespace
}  // namespace Vessik::MasterServer::Testing
