// WebSocket client and server sockets over real loopback connections (port 0). One test
// world hosts the server and its clients; frames are stepped by hand, and between frames the
// test waits on the world's wake descriptor, which the library threads signal whenever they
// queue work. Real time only moves when a test moves it, so the 0.2 s hold-back and the
// rate window are driven by the manual clock.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "bytes.h"
#include "engine/core/debug.h"
#include "engine/core/time.h"
#include "engine/testing/driver.h"
#include "masterserver/net/base_peer.h"
#include "masterserver/net/client_socket_ws.h"
#include "masterserver/net/message_helper.h"
#include "masterserver/net/peer_ws.h"
#include "masterserver/net/peer_ws_server.h"
#include "masterserver/net/server_socket_ws.h"
#include "masterserver/net/web_socket.h"
#include "masterserver/net/ws_service.h"
#include "peer_fixture.h"

namespace Vessik::Networking {
namespace socket_ws_test {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;
using testing::Answers;
using testing::Bytes;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

constexpr std::int16_t kDouble = 10;  // request: an int, answered doubled
constexpr std::int16_t kPush = 20;    // server to client, no answer
constexpr std::int16_t kNote = 30;    // client to server, no answer

Bytes Frame(std::int16_t opCode, std::string_view text) { return MessageHelper::Create(opCode, text).ToBytes(); }

std::shared_ptr<IPeer> Hold(IPeer& peer) {
  return std::static_pointer_cast<BasePeer>(static_cast<BasePeer&>(peer).shared_from_this());
}

// A plain Beast client on the test thread, for what our own client never sends. Whatever
// waits on the server is bounded by five seconds of wall-clock time.
class RawClient {
 public:
  explicit RawClient(int port, const std::string& path = "/w") {
    tcp::resolver resolver(ioc_);
    asio::connect(ws_.next_layer(), resolver.resolve("127.0.0.1", std::to_string(port)));
    std::optional<beast::error_code> result;
    ws_.async_handshake("127.0.0.1:" + std::to_string(port), path, [&](beast::error_code ec) { result = ec; });
    RunBounded(result);
    if (*result) throw std::runtime_error("handshake failed: " + result->message());
    ws_.binary(true);
  }
  void Send(const Bytes& data, bool binary = true) {
    ws_.binary(binary);
    ws_.write(asio::buffer(data));
  }
  // Bytes straight onto the connection, past the WebSocket framing.
  void SendRaw(const Bytes& bytes) { asio::write(ws_.next_layer(), asio::buffer(bytes)); }
  // Reads (and drops) messages until the server closes; the close it sent.
  websocket::close_reason ReadUntilClosed() {
    beast::flat_buffer buffer;
    std::optional<beast::error_code> result;
    std::function<void()> next = [&] {
      ws_.async_read(buffer, [&](beast::error_code ec, std::size_t) {
        if (ec) {
          result = ec;
          return;
        }
        buffer.consume(buffer.size());
        next();
      });
    };
    next();
    RunBounded(result);
    if (*result == websocket::error::closed) return ws_.reason();
    throw std::runtime_error("read failed before the close: " + result->message());
  }

 private:
  void RunBounded(std::optional<beast::error_code>& result) {
    ioc_.restart();
    ioc_.run_for(std::chrono::seconds(5));
    if (result) return;
    // Nothing came: give up the operation and let its handler see that.
    beast::error_code ignored;
    ws_.next_layer().cancel(ignored);
    ioc_.restart();
    ioc_.run();
    if (!result) result = asio::error::timed_out;
  }

  asio::io_context ioc_;
  websocket::stream<tcp::socket> ws_{ioc_};
};

// Opens a plain TCP connection and writes bytes that are not a WebSocket handshake.
void SendRawTcp(int port, const std::string& bytes) {
  asio::io_context ioc;
  tcp::socket socket(ioc);
  tcp::resolver resolver(ioc);
  asio::connect(socket, resolver.resolve("127.0.0.1", std::to_string(port)));
  asio::write(socket, asio::buffer(bytes));
}

int UnusedPort() {
  asio::io_context ioc;
  tcp::acceptor acceptor(ioc, tcp::endpoint(asio::ip::address_v4::loopback(), 0));
  return acceptor.local_endpoint().port();
}

// What the server saw of one client.
struct ServerSide {
  std::shared_ptr<IPeer> peer;
  std::vector<std::string> notes;  // kNote payloads, in order
  std::vector<double> noteTimes;   // real time at which each was handled
  int disconnects = 0;
  std::vector<std::string> events;  // "note <text>" and "disconnected", in order
};

class WsSocketTest : public ::testing::Test {
 protected:
  void SetUp() override {
    server_.Connected().Subscribe([this](IPeer& peer) { OnServerConnected(peer); });
    server_.Disconnected().Subscribe([this](IPeer& peer) {
      if (ServerSide* side = Find(peer)) {
        ++side->disconnects;
        side->events.push_back("disconnected");
      }
    });
    server_.Listen(0);
    ASSERT_GT(server_.ListeningPort(), 0);
  }

  void OnServerConnected(IPeer& peer) {
    sides_.push_back(std::make_unique<ServerSide>());
    ServerSide* side = sides_.back().get();
    side->peer = Hold(peer);
    peer.MessageReceived().Subscribe([side](const IncommingMessagePtr& m) {
      if (m->OpCode() == kDouble) m->Respond(m->AsInt() * 2, ResponseStatus::Success);
      if (m->OpCode() == kNote) {
        side->notes.push_back(m->AsString());
        side->events.push_back("note " + m->AsString());
        side->noteTimes.push_back(engine::Time::realtimeSinceStartupAsDouble());
      }
    });
    if (onConnected_) onConnected_(*side);
  }

  ServerSide* Find(IPeer& peer) {
    for (auto& side : sides_)
      if (side->peer.get() == &peer) return side.get();
    return nullptr;
  }

  // Steps frames of `dt` until `done` holds, waiting on the wake descriptor in between (for
  // at most a few milliseconds, so real-time routines still get their frames). Fails after
  // five seconds of wall-clock time.
  bool Pump(const std::function<bool()>& done, double dt = 0) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) {
        ADD_FAILURE() << "the condition did not hold within 5 s";
        return false;
      }
      WaitForWake(5);
      driver_.Step(dt);
    }
    return true;
  }
  // True when the world was woken within `millis`.
  bool WaitForWake(int millis) {
    pollfd fd{driver_.world().wakeDescriptor(), POLLIN, 0};
    if (poll(&fd, 1, millis) <= 0) return false;
    std::uint64_t count;
    [[maybe_unused]] ssize_t n = read(fd.fd, &count, sizeof count);
    return true;
  }
  void DrainWakes() {
    while (WaitForWake(0)) {
    }
  }

  double Now() { return driver_.world().realtimeSinceStartup(); }

  // A client that has connected and whose held-back frames have gone out.
  std::unique_ptr<ClientSocketWs> ConnectedClient() {
    auto client = std::make_unique<ClientSocketWs>();
    const std::size_t before = sides_.size();
    client->Connect("127.0.0.1", port());
    Pump([&] { return client->IsConnected() && sides_.size() > before; });
    driver_.AdvanceRealTime(PeerWs::Delay);
    driver_.Step(0);
    return client;
  }

  int port() const { return server_.ListeningPort(); }
  std::size_t LogCount(std::string_view fragment) const {
    return driver_.capture().Count(engine::LogSeverity::Error, fragment);
  }

  engine::testing::Driver driver_;
  std::vector<std::unique_ptr<ServerSide>> sides_;
  std::function<void(ServerSide&)> onConnected_;
  ServerSocketWs server_;
};

// ---- exchanges -----------------------------------------------------------------------------

TEST_F(WsSocketTest, TwoClientsGetTheirOwnAnswersAndPushes) {
  std::vector<ConnectionStatus> statuses;
  auto a = std::make_unique<ClientSocketWs>();
  auto b = std::make_unique<ClientSocketWs>();
  a->StatusChanged().Subscribe([&](ConnectionStatus s) { statuses.push_back(s); });
  EXPECT_EQ(a->Status(), ConnectionStatus::Disconnected);
  a->Connect("127.0.0.1", port());
  b->Connect("127.0.0.1", port());
  EXPECT_EQ(a->Status(), ConnectionStatus::Connecting);
  ASSERT_TRUE(Pump([&] { return a->IsConnected() && b->IsConnected() && sides_.size() == 2; }));
  EXPECT_EQ(a->Status(), ConnectionStatus::Connected);
  EXPECT_THAT(statuses, ElementsAre(ConnectionStatus::Connecting, ConnectionStatus::Connected));

  std::vector<std::string> pushesA, pushesB;
  a->SetHandler(kPush, [&](const IncommingMessagePtr& m) { pushesA.push_back(m->AsString()); });
  b->SetHandler(kPush, [&](const IncommingMessagePtr& m) { pushesB.push_back(m->AsString()); });
  Answers answersA, answersB;
  a->SendMessage(kDouble, std::int32_t{21}, answersA.Callback());
  b->SendMessage(kDouble, std::int32_t{100}, answersB.Callback());
  for (auto& side : sides_) side->peer->SendMessage(kPush, std::string_view("to " + std::to_string(side->peer->Id())));

  ASSERT_TRUE(Pump(
      [&] {
        return answersA.got.size() == 1 && answersB.got.size() == 1 && pushesA.size() == 1 && pushesB.size() == 1;
      },
      0.05));
  EXPECT_EQ(answersA.got[0].status, ResponseStatus::Success);
  EXPECT_EQ(answersA.got[0].response->AsInt(), 42);
  EXPECT_EQ(answersB.got[0].response->AsInt(), 200);
  // Each push reached the client of its own peer.
  EXPECT_NE(pushesA[0], pushesB[0]);
  EXPECT_THAT((std::vector<std::string>{pushesA[0], pushesB[0]}),
              ::testing::UnorderedElementsAre("to " + std::to_string(sides_[0]->peer->Id()),
                                              "to " + std::to_string(sides_[1]->peer->Id())));
}

TEST_F(WsSocketTest, ManyFramesInFlightArriveWholeAndInOrder) {
  auto client = ConnectedClient();
  std::vector<std::string> pushes;
  client->SetHandler(kPush, [&](const IncommingMessagePtr& m) { pushes.push_back(m->AsString()); });
  // Requests stay under the rate limit; pushes have none. Sizes vary so that writes queue
  // behind each other.
  std::vector<std::int32_t> answers;
  for (std::int32_t i = 0; i < 90; ++i) {
    client->SendMessage(kDouble, i,
                        [&](ResponseStatus, const IncommingMessagePtr& m) { answers.push_back(m->AsInt()); });
  }
  std::vector<std::string> sent;
  for (int i = 0; i < 300; ++i) {
    sent.push_back(std::to_string(i) + std::string(static_cast<std::size_t>(i * 37 % 5000), 'x'));
    sides_[0]->peer->SendMessage(kPush, std::string_view(sent.back()));
  }
  ASSERT_TRUE(Pump([&] { return answers.size() == 90 && pushes.size() == 300; }));
  for (std::int32_t i = 0; i < 90; ++i) EXPECT_EQ(answers[static_cast<std::size_t>(i)], 2 * i);
  EXPECT_EQ(pushes, sent);
}

TEST_F(WsSocketTest, ClientDisconnectReachesTheServerAndTheOtherClientGoesOn) {
  auto a = ConnectedClient();
  auto b = ConnectedClient();
  int aDisconnects = 0;
  a->Disconnected().Subscribe([&] { ++aDisconnects; });
  Answers pending;
  // Disconnect answers what still waits on the peer.
  a->SendMessage(kDouble, std::int32_t{1}, pending.Callback());
  a->Disconnect();
  EXPECT_EQ(a->Status(), ConnectionStatus::Disconnected);
  EXPECT_EQ(aDisconnects, 1);
  EXPECT_THAT(pending.Statuses(), ElementsAre(ResponseStatus::NotConnected));
  ASSERT_TRUE(Pump([&] { return sides_[0]->disconnects > 0; }));
  EXPECT_FALSE(sides_[0]->peer->IsConnected());
  EXPECT_TRUE(sides_[1]->peer->IsConnected());

  Answers answers;
  b->SendMessage(kDouble, std::int32_t{4}, answers.Callback());
  ASSERT_TRUE(Pump([&] { return !answers.got.empty(); }));
  EXPECT_EQ(answers.got[0].response->AsInt(), 8);
}

TEST_F(WsSocketTest, ServerDisconnectingAPeerClosesThatClient) {
  auto a = ConnectedClient();
  int disconnects = 0;
  a->Disconnected().Subscribe([&] { ++disconnects; });
  sides_[0]->peer->Disconnect("bye");
  ASSERT_TRUE(Pump([&] { return a->Status() == ConnectionStatus::Disconnected && sides_[0]->disconnects > 0; }));
  EXPECT_EQ(disconnects, 1);
  EXPECT_FALSE(a->IsConnected());
}

TEST_F(WsSocketTest, ConnectingWhereNobodyListensEndsDisconnected) {
  ClientSocketWs client;
  int disconnects = 0;
  client.Disconnected().Subscribe([&] { ++disconnects; });
  client.Connect("127.0.0.1", UnusedPort());
  ASSERT_TRUE(Pump([&] { return client.Status() == ConnectionStatus::Disconnected; }));
  EXPECT_EQ(disconnects, 1);
  Answers answers;
  client.SendMessage(kDouble, std::int32_t{1}, answers.Callback());
  EXPECT_THAT(answers.Statuses(), ElementsAre(ResponseStatus::NotConnected));
}

TEST_F(WsSocketTest, FramesQueuedWhenASessionClosesAreHandledBeforeItsDisconnect) {
  {
    RawClient raw(port());
    ASSERT_TRUE(Pump([&] { return sides_.size() == 1; }));
    for (const char* text : {"a", "b", "c"}) raw.Send(Frame(kNote, text));
  }  // gone without a close frame, while the frames may still wait for the main thread
  ASSERT_TRUE(Pump([&] { return sides_[0]->disconnects > 0; }));
  EXPECT_THAT(sides_[0]->events, ElementsAre("note a", "note b", "note c", "disconnected"));
  // The socket no longer holds the peer; ours is still whole.
  EXPECT_FALSE(sides_[0]->peer->IsConnected());
  sides_[0]->peer->SendMessage(kPush, std::string_view("too late"));
  driver_.Step(0);
}

TEST_F(WsSocketTest, ArrivalWakesTheLoopAndIsHandledInTheNextFrame) {
  RawClient raw(port());
  ASSERT_TRUE(Pump([&] { return sides_.size() == 1; }));
  driver_.Step(0);
  DrainWakes();
  raw.Send(Frame(kNote, "ping"));
  ASSERT_TRUE(WaitForWake(5000));
  driver_.Step(0);
  EXPECT_THAT(sides_[0]->notes, ElementsAre("ping"));
}

TEST_F(WsSocketTest, ASessionThatEndsInAnErrorIsDisconnectedOnce) {
  struct Case {
    const char* name;
    Bytes bytes;  // written raw: a frame the server must reject
  };
  const std::vector<Case> cases = {
      {"unmasked frame", {0x82, 0x02, 'h', 'i'}},
      {"reserved opcode", {0x83, 0x80, 1, 2, 3, 4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::size_t before = sides_.size();
    RawClient raw(port());
    ASSERT_TRUE(Pump([&] { return sides_.size() == before + 1; }));
    raw.SendRaw(c.bytes);
    EXPECT_EQ(raw.ReadUntilClosed().code, websocket::close_code::protocol_error);
    ServerSide& side = *sides_.back();
    ASSERT_TRUE(Pump([&] { return side.disconnects > 0; }));
    // The error and the close are handed over together; a few more frames to be sure.
    for (int i = 0; i < 5; ++i) driver_.Step(0.05);
    EXPECT_EQ(side.disconnects, 1);
    EXPECT_FALSE(side.peer->IsConnected());
  }
}

// Client code reconnects from an answer's or a time-out's callback; the peer that runs the
// callback is replaced while it is still in its receive or tick step.
TEST_F(WsSocketTest, ACallbackThatReconnectsLeavesThePeerWholeUntilItsStepEnds) {
  constexpr std::int16_t kSilent = 40;  // the server never answers it
  struct Case {
    const char* name;
    std::int16_t opCode;
    int timeoutSecs;
    ResponseStatus status;
  };
  for (const Case& c : {Case{"answer", kDouble, 60, ResponseStatus::Success},
                        Case{"time-out", kSilent, 0, ResponseStatus::Timeout}}) {
    SCOPED_TRACE(c.name);
    auto client = ConnectedClient();
    std::optional<ResponseStatus> got;
    bool answeredPeerStayed = false;
    Message request = MessageHelper::Create(c.opCode, std::int32_t{5});
    client->SendMessage(
        request,
        [&](ResponseStatus status, const IncommingMessagePtr& response) {
          got = status;
          client->Reconnect();
          // Replaced, but the step that runs this callback still has it.
          answeredPeerStayed = response && response->Peer() != nullptr;
        },
        c.timeoutSecs, DeliveryMethod::Reliable);
    ASSERT_TRUE(Pump([&] { return got.has_value(); }, 0.05));
    EXPECT_EQ(*got, c.status);
    EXPECT_TRUE(answeredPeerStayed);
    ASSERT_TRUE(Pump([&] { return client->IsConnected(); }, 0.05));
    Answers answers;
    client->SendMessage(kDouble, std::int32_t{8}, answers.Callback());
    ASSERT_TRUE(Pump([&] { return !answers.got.empty(); }, 0.05));
    EXPECT_EQ(answers.got[0].response->AsInt(), 16);
  }
}

// ---- holding back the first frames -----------------------------------------------------------

TEST_F(WsSocketTest, ServerFramesToANewClientWaitThenArriveInOrder) {
  double announcedAt = -1;
  onConnected_ = [&](ServerSide& side) {
    announcedAt = Now();
    side.peer->SendMessage(kPush, std::string_view("first"));
  };
  std::vector<std::string> got;
  std::vector<double> gotAt;
  ClientSocketWs client;
  client.SetHandler(kPush, [&](const IncommingMessagePtr& m) {
    got.push_back(m->AsString());
    gotAt.push_back(Now());
  });
  client.Connect("127.0.0.1", port());
  ASSERT_TRUE(Pump([&] { return announcedAt >= 0; }, 0.01));
  ASSERT_TRUE(Pump([&] { return Now() >= announcedAt + 0.1; }, 0.01));
  sides_[0]->peer->SendMessage(kPush, std::string_view("second"));
  ASSERT_TRUE(Pump([&] { return got.size() == 2; }, 0.01));
  sides_[0]->peer->SendMessage(kPush, std::string_view("third"));
  ASSERT_TRUE(Pump([&] { return got.size() == 3; }, 0.01));

  EXPECT_THAT(got, ElementsAre("first", "second", "third"));
  EXPECT_GE(gotAt[0], announcedAt + PeerWsServer::Delay - 1e-9);
  EXPECT_EQ(LogCount("Delayed messages wre already sent"), 0u);
}

TEST_F(WsSocketTest, ClientFramesSentBeforeTheOpenWaitThenArriveInOrder) {
  ClientSocketWs client;
  double connectedAt = -1;
  client.Connected().Subscribe([&] { connectedAt = Now(); });
  client.Connect("127.0.0.1", port());
  client.SendMessage(kNote, std::string_view("early"));
  ASSERT_TRUE(Pump([&] { return connectedAt >= 0 && !sides_.empty(); }, 0.01));
  ASSERT_TRUE(Pump([&] { return Now() >= connectedAt + 0.1; }, 0.01));
  client.SendMessage(kNote, std::string_view("middle"));
  ASSERT_TRUE(Pump([&] { return sides_[0]->notes.size() == 2; }, 0.01));
  client.SendMessage(kNote, std::string_view("late"));
  ASSERT_TRUE(Pump([&] { return sides_[0]->notes.size() == 3; }, 0.01));

  EXPECT_THAT(sides_[0]->notes, ElementsAre("early", "middle", "late"));
  EXPECT_GE(sides_[0]->noteTimes[0], connectedAt + PeerWs::Delay - 1e-9);
}

// ---- the message rate --------------------------------------------------------------------------

struct RateCase {
  const char* name;
  double pause;  // real time moved after the first 99 messages
  int more;      // messages sent after the pause
  bool closed;   // the session ends
  std::size_t delivered;
};

TEST_F(WsSocketTest, NinetyNineMessagesPerWindowAreDeliveredTheHundredthCloses) {
  const std::vector<RateCase> cases = {
      {"the 100th in the window", 0.0, 1, true, 99},
      {"the 100th just before the window ends", 0.99, 1, true, 99},
      {"99 more in a new window", 1.001, 99, false, 198},
      {"the 100th of the new window", 1.001, 100, true, 198},
  };
  auto other = ConnectedClient();
  for (const RateCase& c : cases) {
    SCOPED_TRACE(c.name);
    driver_.ClearLogs();
    const std::size_t before = sides_.size();
    RawClient raw(port());
    ASSERT_TRUE(Pump([&] { return sides_.size() == before + 1; }));
    ServerSide& side = *sides_.back();
    for (int i = 0; i < 99; ++i) raw.Send(Frame(kNote, std::to_string(i)));
    ASSERT_TRUE(Pump([&] { return side.notes.size() == 99; }));
    driver_.AdvanceRealTime(c.pause);
    driver_.Step(0);
    for (int i = 0; i < c.more; ++i) raw.Send(Frame(kNote, "more " + std::to_string(i)));

    if (c.closed) {
      EXPECT_EQ(raw.ReadUntilClosed().code, websocket::close_code::normal);
      ASSERT_TRUE(Pump([&] { return side.disconnects > 0; }));
      EXPECT_EQ(LogCount(" due to inacceptable messages count received"), 1u);
      EXPECT_EQ(LogCount("Disconnected socket with "), 1u);
    } else {
      ASSERT_TRUE(Pump([&] { return side.notes.size() == c.delivered; }));
      EXPECT_TRUE(side.peer->IsConnected());
      EXPECT_EQ(side.disconnects, 0);
    }
    EXPECT_EQ(side.notes.size(), c.delivered);
    if (c.delivered > 99) {
      EXPECT_EQ(side.notes[99], "more 0");
    }

    // Another session is not affected.
    Answers answers;
    other->SendMessage(kDouble, std::int32_t{5}, answers.Callback());
    ASSERT_TRUE(Pump([&] { return !answers.got.empty(); }));
    EXPECT_EQ(answers.got[0].response->AsInt(), 10);
  }
}

// ---- stopping ----------------------------------------------------------------------------------

TEST_F(WsSocketTest, StopClosesEveryClientWithNormalClosureStopping) {
  WebSocket wrapper("ws://127.0.0.1:" + std::to_string(port()) + "/w");
  wrapper.Connect();
  ClientSocketWs client;
  int clientDisconnects = 0;
  client.Disconnected().Subscribe([&] { ++clientDisconnects; });
  client.Connect("127.0.0.1", port());
  ASSERT_TRUE(Pump([&] { return wrapper.IsConnected() && client.IsConnected() && sides_.size() == 2; }));

  server_.Stop();
  EXPECT_EQ(server_.ListeningPort(), 0);
  ASSERT_TRUE(Pump([&] {
    return !wrapper.IsConnected() && client.Status() == ConnectionStatus::Disconnected && sides_[0]->disconnects > 0 &&
           sides_[1]->disconnects > 0;
  }));
  EXPECT_EQ(wrapper.LastClose(), (WebSocket::CloseStatus{1000, "Stopping"}));
  EXPECT_EQ(clientDisconnects, 1);
  EXPECT_FALSE(sides_[0]->peer->IsConnected());

  // And it can listen again.
  server_.Listen(0);
  auto again = ConnectedClient();
  EXPECT_TRUE(again->IsConnected());
}

TEST_F(WsSocketTest, ApplicationQuitStopsTheServer) {
  WebSocket wrapper("ws://127.0.0.1:" + std::to_string(port()) + "/w");
  wrapper.Connect();
  ASSERT_TRUE(Pump([&] { return wrapper.IsConnected() && sides_.size() == 1; }));
  VTimer::Instance().ApplicationQuit().Invoke();
  EXPECT_EQ(server_.ListeningPort(), 0);
  ASSERT_TRUE(Pump([&] { return !wrapper.IsConnected(); }));
  EXPECT_EQ(wrapper.LastClose(), (WebSocket::CloseStatus{1000, "Stopping"}));
}

// ---- addresses ---------------------------------------------------------------------------------

TEST(WebSocketAddressTest, OnlyWebSocketSchemesAreAccepted) {
  struct Case {
    std::string url;
    std::optional<std::string> error;  // the text thrown, or nothing when accepted
  };
  const std::vector<Case> cases = {
      {"ws://127.0.0.1:5000/w", std::nullopt},
      {"WS://localhost:80/w", std::nullopt},
      {"http://127.0.0.1:5000/w", "Unsupported protocol: http"},
      {"ftp://127.0.0.1/w", "Unsupported protocol: ftp"},
      {"wss://127.0.0.1:5000/w", "Unsupported protocol: wss (this build has no TLS for secure WebSockets)"},
      {"127.0.0.1:5000", "Invalid WebSocket address: 127.0.0.1:5000"},
      {"ws://127.0.0.1:port/w", "Invalid WebSocket address: ws://127.0.0.1:port/w"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    if (!c.error) {
      EXPECT_NO_THROW(WebSocket{c.url});
      continue;
    }
    try {
      WebSocket socket(c.url);
      ADD_FAILURE() << "accepted";
    } catch (const std::invalid_argument& e) {
      EXPECT_EQ(std::string(e.what()), *c.error);
    }
  }
}

// ---- bad input ---------------------------------------------------------------------------------

TEST_F(WsSocketTest, RandomAndMalformedInputNeverStopsTheServer) {
  std::mt19937 random(20240607);
  auto randomBytes = [&](std::size_t n) {
    Bytes bytes(n);
    for (auto& b : bytes) b = static_cast<std::uint8_t>(random());
    return bytes;
  };
  const Bytes valid = MessageHelper::Create(kDouble, std::int32_t{7}).ToBytes();

  auto good = ConnectedClient();
  auto checkGood = [&] {
    Answers answers;
    good->SendMessage(kDouble, std::int32_t{3}, answers.Callback());
    ASSERT_TRUE(Pump([&] { return !answers.got.empty(); }));
    EXPECT_EQ(answers.got[0].response->AsInt(), 6);
  };

  // Random and truncated frames, in batches below the rate limit, on several connections.
  engine::Debug::SetStderrEnabled(false);  // one error line per bad frame
  for (int connection = 0; connection < 4; ++connection) {
    const std::size_t before = sides_.size();
    RawClient raw(port());
    ASSERT_TRUE(Pump([&] { return sides_.size() == before + 1; }));
    for (int i = 0; i < 90; ++i) {
      switch (random() % 4) {
        case 0:
          raw.Send(randomBytes(random() % 64));
          break;
        case 1: {
          Bytes cut(valid.begin(), valid.begin() + static_cast<std::ptrdiff_t>(random() % valid.size()));
          raw.Send(cut);
          break;
        }
        case 2: {
          // A frame whose declared length lies about what follows.
          Bytes lying = valid;
          lying[3] = static_cast<std::uint8_t>(random());
          raw.Send(lying);
          break;
        }
        default:
          raw.Send(Bytes{'h', 'i'}, /*binary=*/false);
          break;
      }
    }
  }
  // Too large a message ends its own session only.
  {
    const std::size_t before = sides_.size();
    RawClient raw(port());
    ASSERT_TRUE(Pump([&] { return sides_.size() == before + 1; }));
    try {
      raw.Send(Bytes(ServerSocketWs::MaxMessageSize + 1, 0x42));
      EXPECT_EQ(raw.ReadUntilClosed().code, websocket::close_code::too_big);
    } catch (const std::exception&) {
      // The server may tear the connection down before the whole message is written.
    }
    ASSERT_TRUE(Pump([&] { return sides_.back()->disconnects > 0; }));
    EXPECT_TRUE(sides_.back()->notes.empty());
  }
  // Not a WebSocket at all, and a path nobody serves.
  SendRawTcp(port(), std::string(reinterpret_cast<const char*>(randomBytes(200).data()), 200));
  SendRawTcp(port(), "GET /w HTTP/1.1\r\nHost: x\r\n\r\n");
  EXPECT_THROW(RawClient(port(), "/other"), std::exception);

  checkGood();
  engine::Debug::SetStderrEnabled(true);
  EXPECT_GT(LogCount("Failed parsing an incomming message: "), 0u);
}

}  // namespace socket_ws_test
}  // namespace Vessik::Networking
