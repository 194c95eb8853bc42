// The reliable-UDP client and server sockets over real loopback (port 0): requests and
// pushes, the handler rules, statuses and events, disconnect reasons, refusals, reconnects,
// socket ids, what goes on the wire, and garbage thrown at a live server.

#include <arpa/inet.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "engine/rudp/rudp.h"
#include "engine/testing/driver.h"
#include "log_capture.h"
#include "masterserver/net/client_socket_lidgren.h"
#include "masterserver/net/message_helper.h"
#include "masterserver/net/server_socket_lidgren.h"

namespace Vessik::Networking {
namespace {

using ::testing::ElementsAre;
using testing::FrameworkLogCapture;
using Bytes = std::vector<std::uint8_t>;

// Used by server and clients unless a test passes another; a connection is accepted only when both
// ends agree on it.
constexpr const char* kAppId = "KorvaneMasterServer";
// SetUp registers a server handler for this code, so a request with it comes back with "echo:"
// before its text.
constexpr std::int16_t kEchoOp = 10;
constexpr std::int16_t kPushOp = 20;
// Registered on neither side, so a request with this code reaches whatever rule the receiver has
// for unknown messages.
constexpr std::int16_t kUnknownOp = 99;

// The server side's handlers, a stand-in for the server host: known codes are handled, a
// request for any other is answered NotHandled.
struct ServerHandlers {
  // Searched when a message arrives, not when a peer is attached, so a handler added later also
  // serves peers that are already connected.
  std::map<std::int16_t, IncommingMessageHandler> byCode;
  // The subscription captures this object by pointer, so it has to outlive the peers. The fixture
  // ensures that by declaring handlers before server, which destroys the server first.
  void Attach(IPeer& peer) {
    peer.MessageReceived().Subscribe([this](const IncommingMessagePtr& message) {
      auto it = byCode.find(message->OpCode());
      if (it != byCode.end()) {
        it->second(message);
      } else if (message->IsExpectingResponse()) {
        // A plain push with an unknown code is dropped without a word, since nobody waits for its
        // answer.
        message->Respond(ResponseStatus::NotHandled);
      }
    });
  }
};

// What a request's callback received. An empty text stands both for an empty body and for a
// callback that got no message at all.
struct Answer {
  ResponseStatus status;
  std::string text;
};

// A bound UDP socket that never answers.
class SilentPort {
 public:
  // Because the port is bound, datagrams sent to it queue up unread instead of being rejected by
  // the kernel, so a connecting client is left waiting rather than told that nobody is there.
  SilentPort() : fd_(socket(AF_INET, SOCK_DGRAM, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    // The port field was left at zero, which lets the kernel choose a free one. Asking the socket
    // afterwards is how that number becomes known, and it comes back in network byte order.
    getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
  }
  ~SilentPort() { close(fd_); }
  int port() const { return port_; }
  // Lets a test read the raw datagrams that arrived at the port.
  int fd() const { return fd_; }

 private:
  int fd_;
  int port_ = 0;
};

// One server and any number of clients in the test's own process. Nothing moves until a test runs
// frames through the driver, so what is checked between a call and the next Step or Pump was done
// inside that call.
class SocketLidgrenTest : public ::testing::Test {
 protected:
  // The "echo:" in front shows that the text went through the server's handler and is not the
  // request itself coming back.
  void SetUp() override {
    handlers.byCode[kEchoOp] = [](const IncommingMessagePtr& m) {
      m->Respond("echo:" + m->AsString(), ResponseStatus::Success);
    };
  }

  // The first call builds the server and subscribes the counters; a later call starts the same
  // object again, so events are not counted twice, and its maxConnections has no effect. A failed
  // assertion in here leaves this helper but not the test that called it.
  void Listen(int maxConnections = 2000, int port = 0) {
    if (!server) {
      server = std::make_unique<ServerSocketLidgren>(kAppId, maxConnections, 4.0F, 180.0F);
      // Handlers are attached before the count goes up, so a test that has seen serverConnects
      // rise can send requests to that peer at once.
      server->Connected().Subscribe([this](IPeer& peer) {
        handlers.Attach(peer);
        ++serverConnects;
      });
      server->Disconnected().Subscribe([this](IPeer&) { ++serverDisconnects; });
    }
    server->Listen(port);
    ASSERT_TRUE(server->started());
    ASSERT_GT(server->ListeningPort(), 0);
  }
  // The socket lives on the heap, so the returned reference stays valid when the vector grows with
  // further clients.
  ClientSocketLidgren& NewClient(const std::string& appId = kAppId) {
    clients.push_back(std::make_unique<ClientSocketLidgren>(appId, 4.0F, 180.0F));
    return *clients.back();
  }
  // Needs a server that is listening, because it reads its port. It returns while the connection
  // is still being made; the caller has to pump until it is up.
  ClientSocketLidgren& Connect(const std::string& appId = kAppId) {
    ClientSocketLidgren& client = NewClient(appId);
    client.Connect("127.0.0.1", server->ListeningPort());
    return client;
  }

  // Frames until the condition holds; network delivery needs short real waits, bounded by
  // frames and by wall-clock time.
  bool Pump(const std::function<bool()>& done) {
    // The steady clock is the limit that counts in practice: frames are cheap, so five real
    // seconds pass long before ten million of them have run on an idle loop.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    for (int frame = 0; frame < 10000000; ++frame) {
      // Checked before stepping, so a condition that already holds costs no frame. The condition
      // may run many times, and some tests drain a message queue inside it.
      if (done()) return true;
      driver.Step();
      if (std::chrono::steady_clock::now() > giveUp) break;
    }
    // The last step before the deadline may have made the condition true, so it is asked once more
    // before giving up.
    if (done()) return true;
    // Recorded here so that a caller that ignores the result, as Ask does, still fails its test.
    ADD_FAILURE() << "condition not met in time";
    return false;
  }
  // Waits for both ends, since a client may know of the connection before the server does, or the
  // reverse. serverConnects is a running total, so this fits only while every client has connected
  // exactly once: after one reconnect of a single client the total is 2 against 1 client, and the
  // test has to compare for itself.
  bool AllConnected() {
    return Pump([&] {
      for (const auto& c : clients)
        if (!c->IsConnected()) return false;
      return serverConnects == static_cast<int>(clients.size());
    });
  }
  // Sends "text" to the echo handler and waits for the answer.
  std::optional<Answer> Ask(IMsgDispatcher& from, std::int16_t opCode, const std::string& text) {
    // Stays empty when no answer comes in time, so callers assert on it before reading the status
    // or text.
    std::optional<Answer> got;
    from.SendMessage(opCode, std::string_view(text), [&](ResponseStatus status, const IncommingMessagePtr& m) {
      // The callback may be handed a null message, so the text is read only when there is one.
      got = Answer{status, m ? m->AsString() : ""};
    });
    Pump([&] { return got.has_value(); });
    return got;
  }

  FrameworkLogCapture log;  // first: the sockets' loggers then find its appender
  // Runs the frames on the test's own thread and keeps the engine's log lines, which are separate
  // from those in log.
  engine::testing::Driver driver;
  ServerHandlers handlers;
  // Counts connects since the fixture was made, across reconnects and restarts of the server,
  // unless a test sets it back.
  int serverConnects = 0;
  int serverDisconnects = 0;
  // Sockets go before the world, so no frame ever polls a destroyed one.
  std::unique_ptr<ServerSocketLidgren> server;
  std::vector<std::unique_ptr<ClientSocketLidgren>> clients;
};

// ---- exchanges -------------------------------------------------------------------------------

TEST_F(SocketLidgrenTest, AServerAndTwoClientsExchangeRequestsAndPushes) {
  Listen();
  // This client asks first, and the ids checked at the end rest on that order: 0 for it and 1 for
  // the second.
  ClientSocketLidgren& first = Connect();
  ClientSocketLidgren& second = Connect();
  ASSERT_TRUE(AllConnected());

  std::vector<std::string> pushes[2];
  first.SetHandler(kPushOp, [&](const IncommingMessagePtr& m) { pushes[0].push_back(m->AsString()); });
  second.SetHandler(kPushOp, [&](const IncommingMessagePtr& m) { pushes[1].push_back(m->AsString()); });

  auto a = Ask(first, kEchoOp, "one");
  auto b = Ask(second, kEchoOp, "two");
  // Guards the dereferences below; a request that timed out would leave one of the two empty.
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->status, ResponseStatus::Success);
  EXPECT_EQ(a->text, "echo:one");
  EXPECT_EQ(b->text, "echo:two");

  const auto peers = server->GetPeers();
  ASSERT_EQ(peers.size(), 2u);
  // Each peer is sent its own id, so the text a client receives tells which server-side peer it
  // belongs to.
  for (const auto& peer : peers) peer->SendMessage(kPushOp, std::string_view("news " + std::to_string(peer->id)));
  ASSERT_TRUE(Pump([&] { return pushes[0].size() == 1 && pushes[1].size() == 1; }));
  EXPECT_EQ(pushes[0][0], "news 0") << "the first to connect has socket id 0";
  EXPECT_EQ(pushes[1][0], "news 1");
}

// The two sides follow different rules. NotHandled comes from this fixture's ServerHandlers, while
// the Error in the other direction is the client socket's own doing.
TEST_F(SocketLidgrenTest, RequestsWithoutAHandlerAreRefusedOnEitherSide) {
  Listen();
  ClientSocketLidgren& client = Connect();
  ASSERT_TRUE(AllConnected());

  auto refused = Ask(client, kUnknownOp, "?");
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->status, ResponseStatus::NotHandled);

  // The client's own rule: an empty Error answer and a log line.
  auto answer = Ask(*server->GetPeer(0), kUnknownOp, "?");
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->status, ResponseStatus::Error);
  EXPECT_EQ(answer->text, "");
  EXPECT_THAT(log.Messages(), ::testing::Contains("Connection is missing a handler. OpCode: 99"));
}

// Four actions are queued, two from another thread, and a single frame has to run them all.
TEST_F(SocketLidgrenTest, ExecuteOnUpdateRunsActionsFromAnyThreadOnTheMainThread) {
  Listen();
  std::vector<int> order;
  std::thread::id ranOn;
  std::thread other([&] {
    server->ExecuteOnUpdate([&] { order.push_back(1); ranOn = std::this_thread::get_id(); });
    server->ExecuteOnUpdate([&] { order.push_back(2); });
  });
  // Joining before more is queued fixes the expected order: 1 and 2 are already in line when the
  // throwing action and 3 are added.
  other.join();
  // Placed between 2 and 3, so that 3 can appear in the result only if the exception was caught
  // and the queue went on.
  server->ExecuteOnUpdate([] { throw std::runtime_error("broken action"); });
  server->ExecuteOnUpdate([&] { order.push_back(3); });
  driver.Step();
  EXPECT_THAT(order, ElementsAre(1, 2, 3)) << "in order, a failing one does not stop the rest";
  // A default thread id equals that of no running thread, so this also fails if the first action
  // never ran.
  EXPECT_EQ(ranOn, std::this_thread::get_id());
  EXPECT_TRUE(driver.capture().Contains(engine::LogSeverity::Error, "broken action"));
}

// ---- statuses, events and reasons -----------------------------------------------------------

TEST_F(SocketLidgrenTest, StatusFollowsTheConnectionAndDisconnectRaisesOnce) {
  Listen();
  // Created without connecting, so the subscriptions below are in place before the first status
  // change.
  ClientSocketLidgren& client = NewClient();
  std::vector<ConnectionStatus> changes;
  int connects = 0, disconnects = 0;
  client.StatusChanged().Subscribe([&](ConnectionStatus s) { changes.push_back(s); });
  client.Connected().Subscribe([&] { ++connects; });
  client.Disconnected().Subscribe([&] { ++disconnects; });

  // Compare with the request at the end of the test. Before any connect there is no peer to fail
  // the request, so the callback stays silent; after a disconnect the peer is still there and
  // answers NotConnected at once.
  bool called = false;
  client.SendMessage(kEchoOp, std::string_view("lost"), [&](ResponseStatus, const IncommingMessagePtr&) { called = true; });
  EXPECT_FALSE(called) << "no peer before the first connect: dropped, no callback";
  EXPECT_EQ(client.Status(), ConnectionStatus::None);

  client.Connect("127.0.0.1", server->ListeningPort());
  // Read without a frame in between: Connect itself sets the status, the address and the port.
  EXPECT_EQ(client.Status(), ConnectionStatus::Connecting);
  EXPECT_TRUE(client.IsConnecting());
  EXPECT_EQ(client.ConnectionIp(), "127.0.0.1");
  EXPECT_EQ(client.ConnectionPort(), server->ListeningPort());
  ASSERT_TRUE(AllConnected());
  EXPECT_EQ(client.Status(), ConnectionStatus::Connected);
  EXPECT_EQ(connects, 1);
  // Raised for the intermediate state only, with the status current when it is read.
  EXPECT_EQ(changes.size(), 1u);

  // The event is raised inside this call, which is why the count is already 1 on the next line. No
  // reason was given, so none is stored either.
  client.Disconnect();
  EXPECT_EQ(disconnects, 1);
  EXPECT_FALSE(client.disconnectReason().has_value());
  EXPECT_EQ(client.Status(), ConnectionStatus::Disconnected);
  // The server hears of it over the network, so this side needs frames.
  ASSERT_TRUE(Pump([&] { return serverDisconnects == 1; }));
  // Gives a second Disconnected event, raised late by the closing connection, the chance to show
  // up.
  driver.Steps(5);
  EXPECT_EQ(disconnects, 1) << "not raised again";

  std::optional<ResponseStatus> afterwards;
  client.SendMessage(kEchoOp, std::string_view("late"),
                     [&](ResponseStatus s, const IncommingMessagePtr&) { afterwards = s; });
  // No frame has run since the send, so the callback was called from within SendMessage.
  EXPECT_EQ(afterwards, ResponseStatus::NotConnected);
}

// Covers a reason that came over the network and one that the client's own peer was closed with.
TEST_F(SocketLidgrenTest, AServerDisconnectReasonReachesDisconnectReason) {
  Listen();
  ClientSocketLidgren& kicked = Connect();
  ClientSocketLidgren& leaving = Connect();
  ASSERT_TRUE(AllConnected());
  int kickedDisconnects = 0;
  kicked.Disconnected().Subscribe([&] { ++kickedDisconnects; });

  // Peer 0 is the client that asked to connect first, here the kicked one.
  server->GetPeer(0)->Disconnect("You have been kicked");
  // Waits for both ends, as the client's event and the server's may come in different frames.
  ASSERT_TRUE(Pump([&] { return kickedDisconnects > 0 && serverDisconnects == 1; }));
  driver.Steps(5);
  EXPECT_EQ(kickedDisconnects, 1);
  EXPECT_EQ(kicked.disconnectReason(), "You have been kicked");
  EXPECT_EQ(kicked.Status(), ConnectionStatus::Disconnected);
  // The server has let go of the id by the time its Disconnected event has been counted.
  EXPECT_EQ(server->GetPeer(0), nullptr);

  // The client's peer closing with a reason: the socket still reports it.
  int leftDisconnects = 0;
  leaving.Disconnected().Subscribe([&] { ++leftDisconnects; });
  // Goes through the peer and not through the socket's Disconnect, so the socket has to learn of
  // the closing and its reason from the peer.
  leaving.Peer()->Disconnect("Bye");
  ASSERT_TRUE(Pump([&] { return leftDisconnects == 1 && serverDisconnects == 2; }));
  EXPECT_EQ(leaving.disconnectReason(), "Bye");
  EXPECT_TRUE(server->GetPeers().empty());
}

// AllConnected is of no use here, because it waits for a server connect that must not happen.
TEST_F(SocketLidgrenTest, AWrongApplicationIdentifierIsRefused) {
  Listen();
  ClientSocketLidgren& stranger = Connect("SomeOtherGame");
  int disconnects = 0;
  stranger.Disconnected().Subscribe([&] { ++disconnects; });
  ASSERT_TRUE(Pump([&] { return disconnects == 1; }));
  EXPECT_EQ(stranger.disconnectReason(), "Wrong application identifier");
  // The refusal comes before the Connected event, so no handlers were ever attached for the
  // stranger.
  EXPECT_EQ(serverConnects, 0);
  EXPECT_TRUE(server->GetPeers().empty());
}

// With a limit of 1, the first client has to be fully connected before the second one asks;
// otherwise it would be open which of them is refused.
TEST_F(SocketLidgrenTest, BeyondTheConnectionLimitTheReasonTellsTheServerIsFull) {
  Listen(1);
  ClientSocketLidgren& first = Connect();
  ASSERT_TRUE(AllConnected());
  ClientSocketLidgren& second = Connect();
  ASSERT_TRUE(Pump([&] { return second.disconnectReason().has_value(); }));
  EXPECT_EQ(*second.disconnectReason(), engine::kRudpServerFull);
  EXPECT_EQ(serverConnects, 1);
  // The refusal must leave the connection that holds the only place untouched.
  auto stillServed = Ask(first, kEchoOp, "still here");
  ASSERT_TRUE(stillServed);
  EXPECT_EQ(stillServed->text, "echo:still here");
}

// Request ids belong to the peer, not to the socket. The old peer gives out 1 and 2, a third
// request is left pending, and after Reconnect the next id is 1 again.
TEST_F(SocketLidgrenTest, ReconnectGivesANewPeerWhoseRequestIdsStartAtOne) {
  Listen();
  ClientSocketLidgren& client = Connect();
  ASSERT_TRUE(AllConnected());
  int disconnects = 0;
  client.Disconnected().Subscribe([&] { ++disconnects; });

  // Uses the overload that returns the request id; the shorter one in the fixture's Ask does not
  // show it.
  auto send = [&] {
    Message m = MessageHelper::Create(kEchoOp, std::string_view("x"));
    return client.SendMessage(m, [](ResponseStatus, const IncommingMessagePtr&) {}, 60, DeliveryMethod::Reliable);
  };
  EXPECT_EQ(send(), 1);
  EXPECT_EQ(send(), 2);
  std::optional<ResponseStatus> pending;
  // No frame runs between this request and Reconnect, so the echo cannot arrive first and the
  // outcome has to come from closing the old peer.
  client.SendMessage(kEchoOp, std::string_view("y"), [&](ResponseStatus s, const IncommingMessagePtr&) { pending = s; });
  // Holding the old peer keeps it alive, so a new one cannot be given the same address and make
  // the comparison below meaningless.
  const std::shared_ptr<IPeer> before = client.Peer();

  client.Reconnect();
  EXPECT_EQ(disconnects, 1);
  EXPECT_EQ(pending, ResponseStatus::NotConnected) << "the old peer's requests are never answered by the new one";
  EXPECT_NE(client.Peer(), before);
  // The count is 2 because the connect from before Reconnect is included.
  ASSERT_TRUE(Pump([&] { return client.IsConnected() && serverConnects == 2; }));
  EXPECT_EQ(send(), 1);
  auto answer = Ask(client, kEchoOp, "again");
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->text, "echo:again");
  EXPECT_NE(server->GetPeer(1), nullptr) << "the new connection is the server's next id";
}

// Client code reconnects from an answer's or a time-out's callback; the peer that runs the
// callback is replaced while it is still in its receive or tick step.
TEST_F(SocketLidgrenTest, ACallbackThatReconnectsLeavesThePeerWholeUntilItsStepEnds) {
  // The handler that does nothing is needed for the time-out case: without any handler the server
  // would answer NotHandled and the request would not run out.
  constexpr std::int16_t kSilentOp = 11;
  handlers.byCode[kSilentOp] = [](const IncommingMessagePtr&) {};
  struct Case {
    const char* name;
    std::int16_t opCode;
    // Zero makes the request run out without a long wait.
    int timeoutSecs;
    ResponseStatus status;
  };
  Listen();
  for (const Case& c : {Case{"answer", kEchoOp, 60, ResponseStatus::Success},
                        Case{"time-out", kSilentOp, 0, ResponseStatus::Timeout}}) {
    SCOPED_TRACE(c.name);
    // Each round adds a client and reconnects it, so the server's count runs ahead of the number
    // of clients, and the waits here look at the client alone.
    ClientSocketLidgren& client = Connect();
    ASSERT_TRUE(Pump([&] { return client.IsConnected(); }));
    std::optional<ResponseStatus> got;
    // Set inside the callback, after the replacement. Both cases need a response object with a
    // peer, so a time-out has to supply one as well.
    bool answeredPeerStayed = false;
    Message request = MessageHelper::Create(c.opCode, std::string_view("x"));
    client.SendMessage(
        request,
        [&](ResponseStatus status, const IncommingMessagePtr& response) {
          got = status;
          client.Reconnect();
          // Replaced, but the step that runs this callback still has it.
          answeredPeerStayed = response && response->Peer() != nullptr;
        },
        c.timeoutSecs, DeliveryMethod::Reliable);
    ASSERT_TRUE(Pump([&] { return got.has_value(); }));
    EXPECT_EQ(*got, c.status);
    EXPECT_TRUE(answeredPeerStayed);
    ASSERT_TRUE(Pump([&] { return client.IsConnected(); }));
    // A full exchange shows that the peer put in place from inside the callback works, not just
    // that nothing crashed.
    const auto again = Ask(client, kEchoOp, "again");
    ASSERT_TRUE(again);
    EXPECT_EQ(again->text, "echo:again");
  }
}

TEST_F(SocketLidgrenTest, SocketIdsStartAtZeroAgainAfterStopAndListen) {
  Listen();
  Connect();
  Connect();
  ASSERT_TRUE(AllConnected());
  // Id 1 is in use before the stop, so a count that merely went on would give the next client 2.
  EXPECT_NE(server->GetPeer(1), nullptr);

  // Stop takes effect in two steps: peers and port are gone on return, while the Disconnected
  // events wait for the next frame.
  server->Stop();
  EXPECT_FALSE(server->started());
  EXPECT_EQ(server->ListeningPort(), 0);
  EXPECT_TRUE(server->GetPeers().empty()) << "forgotten at once";
  driver.Step();
  EXPECT_EQ(serverDisconnects, 2) << "each disconnected once, at the next update";
  ASSERT_TRUE(Pump([&] {
    return !clients[0]->IsConnected() && !clients[1]->IsConnected();
  }));

  // The same server object starts again, with the subscriptions it already has.
  Listen();
  // Set back so that the wait below can look for exactly one new connect; the two old clients are
  // still in the vector, which rules out AllConnected.
  serverConnects = 0;
  ClientSocketLidgren& next = Connect();
  ASSERT_TRUE(Pump([&] { return next.IsConnected() && serverConnects == 1; }));
  ASSERT_EQ(server->GetPeers().size(), 1u);
  EXPECT_EQ(server->GetPeers()[0]->id, 0u);
  // Still 2, so starting again has not reported the old peers a second time.
  EXPECT_EQ(serverDisconnects, 2);
}

TEST_F(SocketLidgrenTest, WaitConnectionCallsBackExactlyOnce) {
  Listen();
  // The connect attempt stays unanswered, so the wait of 0.05 s ends first.
  SilentPort silent;
  ClientSocketLidgren& client = NewClient();
  client.Connect("127.0.0.1", silent.port());
  int calls = 0;
  // Starts as true, so the false checked below must have been written by the callback.
  bool connectedAtCall = true;
  client.WaitConnection(
      [&](IClientSocket& s) {
        ++calls;
        connectedAtCall = s.IsConnected();
      },
      0.05F);
  ASSERT_TRUE(Pump([&] { return calls > 0; }));
  EXPECT_FALSE(connectedAtCall) << "timed out: called with the socket, not connected";

  client.Connect("127.0.0.1", server->ListeningPort());
  ASSERT_TRUE(AllConnected());
  driver.Steps(10);
  EXPECT_EQ(calls, 1) << "connecting after the time-out calls nothing again";

  // Connected already: at once. And a listener hears every later connect.
  int instant = 0;
  client.WaitConnection([&](IClientSocket&) { ++instant; });
  // No frame has run, so the callback was called from within WaitConnection.
  EXPECT_EQ(instant, 1);
  int heard = 0;
  // The last argument asks for a call at once if the client is already connected, which accounts
  // for the first 1. The token is what removes the listener again.
  auto token = client.AddConnectionListener([&] { ++heard; }, true);
  EXPECT_EQ(heard, 1);
  client.Reconnect();
  ASSERT_TRUE(Pump([&] { return client.IsConnected(); }));
  EXPECT_EQ(heard, 2);
  client.RemoveConnectionListener(token);
  // Connects once more without the listener; heard staying at 2 shows that the removal worked.
  client.Reconnect();
  ASSERT_TRUE(Pump([&] { return client.IsConnected(); }));
  EXPECT_EQ(heard, 2);
}

TEST_F(SocketLidgrenTest, WaitConnectionBeforeConnectingIsAnsweredByTheConnection) {
  Listen();
  ClientSocketLidgren& client = NewClient();
  int calls = 0;
  // Starts as false, the opposite of the test above, because here the callback is expected to find
  // a connection.
  bool connectedAtCall = false;
  client.WaitConnection([&](IClientSocket& s) {
    ++calls;
    connectedAtCall = s.IsConnected();
  });
  client.Connect("127.0.0.1", server->ListeningPort());
  ASSERT_TRUE(AllConnected());
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(connectedAtCall);
  // 660 frames go well beyond the time at which the wait would have run out, so a time-out left
  // running after the connect would make calls 2.
  driver.Steps(11 * 60);  // past the 10 s of the wait
  EXPECT_EQ(calls, 1);
}

// ---- settings and the wire -------------------------------------------------------------------

TEST(SocketLidgrenSettingsTest, TheTimeOutIsRaisedToFourPings) {
  struct Case {
    float ping, timeout, expected;
  };
  // The given time-out is kept if it is at least four times the ping interval. With a ping of 4
  // the floor is 16: 10 is raised to 16, while 16 and 180 stay. With a ping of 1 the floor is 4,
  // so 2 becomes 4.
  for (const Case& c : std::vector<Case>{{4, 10, 16}, {4, 180, 180}, {1, 2, 4}, {4, 16, 16}}) {
    EXPECT_EQ(ClientSocketLidgren("x", c.ping, c.timeout).connectionTimeout(), c.expected) << c.timeout;
    EXPECT_EQ(ServerSocketLidgren("x", 10, c.ping, c.timeout).connectionTimeout(), c.expected) << c.timeout;
  }
}

TEST_F(SocketLidgrenTest, TheLibraryIsConfiguredWithTheSocketsValues) {
  std::optional<engine::RudpConfig> clientConfig, serverConfig;
  // Copies the settings as the socket filled them in, before the library starts with them.
  ServerSocketLidgren configured(kAppId, 2000, 4.0F, 10.0F, [&](engine::RudpConfig& c) { serverConfig = c; });
  configured.Listen(0);
  ClientSocketLidgren client(kAppId, 4.0F, 10.0F, [&](engine::RudpConfig& c) {
    // Copied before the change on the next line, so the shared checks below still see 60 attempts,
    // while the running client is asked for its 7.
    clientConfig = c;
    c.maximumHandshakeAttempts = 7;  // the callback has the last word
  });
  client.Connect("127.0.0.1", configured.ListeningPort());
  ASSERT_TRUE(clientConfig && serverConfig);
  for (const engine::RudpConfig* c : {&*clientConfig, &*serverConfig}) {
    EXPECT_EQ(c->appIdentifier, kAppId);
    EXPECT_EQ(c->pingInterval, 4.0F);
    // The 10 s passed in were raised to four pings of 4 s.
    EXPECT_EQ(c->connectionTimeout, 16.0F);
    EXPECT_EQ(c->maximumHandshakeAttempts, 60);
    EXPECT_EQ(c->resendHandshakeInterval, 3.0F);
    EXPECT_EQ(c->localAddress, "::");
    EXPECT_TRUE(c->dualStack);
  }
  EXPECT_EQ(serverConfig->maximumConnections, 2000);
  EXPECT_FALSE(serverConfig->IsMessageTypeEnabled(engine::RudpMessageType::VerboseDebugMessage));
  EXPECT_FALSE(serverConfig->IsMessageTypeEnabled(engine::RudpMessageType::WarningMessage));
  EXPECT_TRUE(serverConfig->IsMessageTypeEnabled(engine::RudpMessageType::ErrorMessage));
  EXPECT_EQ(client.netClient()->Configuration().maximumHandshakeAttempts, 7);
  client.Disconnect();
  configured.Stop();
}

// Any ENet client may speak to the server: a bare library client sees what is on the wire.
TEST_F(SocketLidgrenTest, EveryServerFrameGoesReliableOrderedBehindItsLength) {
  Listen();
  // Speaks the protocol without the client socket on top, so nothing strips the length or sorts
  // messages by op code before the test sees them.
  engine::RudpClient bare{engine::RudpConfig(kAppId)};
  ASSERT_TRUE(bare.Start());
  bare.Connect("127.0.0.1", server->ListeningPort());
  ASSERT_TRUE(Pump([&] { return serverConnects == 1; }));

  auto peer = server->GetPeer(0);
  // Seven bytes surround the text: 3 characters make a frame of 10 bytes, and 93 characters one of
  // 100.
  Message ten = MessageHelper::Create(5, std::string_view("abc"));  // a 10-byte frame
  Message hundred = MessageHelper::Create(6, std::string(93, 'z'));  // a 100-byte frame
  // Asks for two other delivery methods on purpose; both frames must still arrive reliable and
  // ordered.
  peer->SendMessage(ten, DeliveryMethod::Unreliable);
  peer->SendMessage(hundred, DeliveryMethod::ReliableSequenced);
  std::vector<engine::RudpIncomingMessage> data;
  ASSERT_TRUE(Pump([&] {
    // Empties the queue on every call and keeps the data messages alone, since status messages
    // come through the same queue. What was found is gathered across calls until both are there.
    while (auto m = bare.ReadMessage())
      if (m->messageType == engine::RudpMessageType::Data) data.push_back(std::move(*m));
    return data.size() == 2;
  }));
  for (const auto& m : data) EXPECT_EQ(m.deliveryMethod, engine::RudpDeliveryMethod::ReliableOrdered);
  Bytes first = ten.ToBytes();
  // The length is a zigzag variable-length integer: 10 becomes 20, which is 0x14 and fits in one
  // byte.
  first.insert(first.begin(), 0x14);
  EXPECT_EQ(data[0].data, first);
  Bytes second = hundred.ToBytes();
  // 100 becomes 200 by zigzag. That needs more than seven bits, so the low seven go first with the
  // top bit set, 0x48 | 0x80 = 0xC8, and the remaining 1 follows.
  second.insert(second.begin(), {0xC8, 0x01});
  EXPECT_EQ(data[1].data, second);
}

// The reverse direction of the test above: a client keeps the delivery method it was asked for,
// whereas the server sends everything reliable and ordered.
TEST_F(SocketLidgrenTest, TheClientSendsOnTheDeliveryMethodsChannel) {
  engine::RudpServer bare{engine::RudpConfig(kAppId)};
  ASSERT_TRUE(bare.Start());
  ClientSocketLidgren& client = NewClient();
  client.Connect("127.0.0.1", bare.Port());
  ASSERT_TRUE(Pump([&] { return client.IsConnected(); }));

  const std::vector<std::pair<DeliveryMethod, engine::RudpDeliveryMethod>> cases = {
      {DeliveryMethod::Reliable, engine::RudpDeliveryMethod::ReliableOrdered},
      {DeliveryMethod::Unreliable, engine::RudpDeliveryMethod::Unreliable},
      {DeliveryMethod::ReliableSequenced, engine::RudpDeliveryMethod::ReliableSequenced},
  };
  // One message at a time, each awaited before the next is sent, because the order of arrival is
  // not fixed between different delivery methods.
  for (const auto& [method, expected] : cases) {
    Message m = MessageHelper::Create(kPushOp, std::string_view("abc"));
    client.SendMessage(m, method);
    std::optional<engine::RudpIncomingMessage> got;
    ASSERT_TRUE(Pump([&] {
      while (auto r = bare.ReadMessage())
        if (r->messageType == engine::RudpMessageType::Data) got = std::move(*r);
      return got.has_value();
    }));
    EXPECT_EQ(got->deliveryMethod, expected);
    Bytes wire = m.ToBytes();
    // Again a 10-byte frame, whose zigzag length is 20.
    wire.insert(wire.begin(), 0x14);
    EXPECT_EQ(got->data, wire);
  }
}

// ---- bad input ---------------------------------------------------------------------------------

TEST_F(SocketLidgrenTest, GarbageNeverStopsTheServerServingAWellBehavedClient) {
  // Hundreds of expected error lines: kept out of the test output.
  engine::Debug::SetStderrEnabled(false);
  struct Restore {
    // Runs on every way out, including a failed assertion that leaves the test early, so later
    // tests get their error output back.
    ~Restore() { engine::Debug::SetStderrEnabled(true); }
  } restore;
  Listen();
  ClientSocketLidgren& good = Connect();
  ASSERT_TRUE(AllConnected());
  // A fixed seed sends the same garbage on each run, so a failure can be repeated.
  std::mt19937 random(20240604);
  auto byte = [&] { return static_cast<std::uint8_t>(random() & 0xFF); };
  // Each stage passes its own text, so an answer left over from an earlier stage would not match.
  auto stillServed = [&](const std::string& after) {
    auto answer = Ask(good, kEchoOp, after);
    ASSERT_TRUE(answer) << after;
    EXPECT_EQ(answer->text, "echo:" + after);
  };

  // A real connect request, caught on a port that does not answer.
  SilentPort catcher;
  Bytes connectRequest;
  {
    engine::RudpClient probe{engine::RudpConfig(kAppId)};
    ASSERT_TRUE(probe.Start());
    probe.Connect("127.0.0.1", catcher.port());
    connectRequest.resize(2048);
    // Blocks until the request arrives. No frame is run here, so the bare client has to send it
    // without the driver's help.
    const ssize_t n = recv(catcher.fd(), connectRequest.data(), connectRequest.size(), 0);
    ASSERT_GT(n, 0);
    connectRequest.resize(static_cast<std::size_t>(n));
  }

  const int udp = socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in target{};
  target.sin_family = AF_INET;
  target.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  target.sin_port = htons(static_cast<std::uint16_t>(server->ListeningPort()));
  auto send = [&](const Bytes& datagram) {
    sendto(udp, datagram.data(), datagram.size(), 0, reinterpret_cast<sockaddr*>(&target), sizeof target);
  };

  // Random datagrams of every size up to a little beyond the MTU.
  for (int i = 0; i < 1500; ++i) {
    // Sizes from 0 to 1599, so empty datagrams are among them.
    Bytes datagram(random() % 1600);
    for (auto& b : datagram) b = byte();
    send(datagram);
    // Lets the server read at regular intervals, so that garbage and frames alternate and not
    // everything waits for the end.
    if (i % 100 == 99) driver.Step();
  }
  stillServed("after random datagrams");

  // Every truncation of a real request, then copies with a few bytes changed.
  for (std::size_t length = 0; length < connectRequest.size(); ++length)
    send(Bytes(connectRequest.begin(), connectRequest.begin() + static_cast<std::ptrdiff_t>(length)));
  for (int i = 0; i < 500; ++i) {
    Bytes mutated = connectRequest;
    // Changes one to three bytes. Positions may repeat and a new value may equal the old one, so a
    // copy can differ in fewer places.
    for (int flips = 1 + static_cast<int>(random() % 3); flips > 0; --flips) mutated[random() % mutated.size()] = byte();
    send(mutated);
    if (i % 100 == 99) driver.Step();
  }
  close(udp);
  stillServed("after broken requests");

  // A connected client sending nonsense payloads: bad lengths, truncated and random frames.
  engine::RudpClient rogue{engine::RudpConfig(kAppId)};
  ASSERT_TRUE(rogue.Start());
  rogue.Connect("127.0.0.1", server->ListeningPort());
  // The good client is 1 and this one 2, so the wait also depends on none of the garbage before
  // having counted as a connect.
  ASSERT_TRUE(Pump([&] { return serverConnects == 2; }));
  // A complete echo request with an id, so that the payloads below are wrong only where each case
  // makes them wrong.
  const Bytes validFrame = [] {
    Message m = MessageHelper::Create(kEchoOp, std::string_view("hello"));
    m.SetAckRequestId(1);
    return m.ToBytes();
  }();
  const engine::RudpDeliveryMethod methods[] = {engine::RudpDeliveryMethod::ReliableOrdered,
                                                engine::RudpDeliveryMethod::Unreliable,
                                                engine::RudpDeliveryMethod::ReliableSequenced};
  for (int i = 0; i < 600; ++i) {
    engine::RudpOutgoingMessage payload;
    // Four kinds of payload against three delivery methods: 4 and 3 share no factor, so all twelve
    // pairs occur, each 50 times in 600 rounds.
    switch (i % 4) {
      case 0: {  // random bytes
        Bytes junk(1 + random() % 64);
        for (auto& b : junk) b = byte();
        payload.Write(junk);
        break;
      }
      case 1: {  // a length that overstates the frame
        // Between 1 and 1000 bytes more than the frame holds.
        payload.WriteVariableInt32(static_cast<std::int32_t>(validFrame.size() + 1 + random() % 1000));
        payload.Write(validFrame);
        break;
      }
      case 2: {  // a truncated frame behind its true length
        // From 0 up to one byte less than the frame. The length is honest here, so it passes the
        // length check and it is left to the frame parser to reject it.
        const std::size_t keep = random() % validFrame.size();
        payload.WriteVariableInt32(static_cast<std::int32_t>(keep));
        payload.Write(std::span(validFrame).first(keep));
        break;
      }
      case 3: {  // a negative length
        // From -1 down to -1000.
        payload.WriteVariableInt32(-1 - static_cast<std::int32_t>(random() % 1000));
        payload.Write(validFrame);
        break;
      }
    }
    rogue.SendMessage(payload, methods[i % 3]);
    if (i % 50 == 49) driver.Step();
  }
  stillServed("after nonsense frames");
  // The two kinds of failure are logged in different places: frames that do not parse in the
  // engine's log, datagrams without a whole frame in the framework's.
  EXPECT_GT(driver.capture().Count(engine::LogSeverity::Error, "Failed parsing an incomming message"), 0u);
  bool refusedLogged = false;
  for (const auto& line : log.lines)
    refusedLogged = refusedLogged || (line.logger == "ServerSocketLidgren" && line.level == LogLevel::Error &&
                                      line.message.starts_with("Received a datagram without a whole frame"));
  EXPECT_TRUE(refusedLogged);
}

}  // namespace
}  // namespace Vessik::Networking
