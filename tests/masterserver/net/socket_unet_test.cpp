// The engine-transport sockets, each test run over the in-process transport and over the
// ENet transport on real loopback sockets (port 0).

#include <arpa/inet.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/debug.h"
#include "engine/net/memory_transport.h"
#include "engine/net/network_transport.h"
#include "engine/rudp/rudp_transport.h"
#include "engine/testing/driver.h"
#include "log_capture.h"
#include "masterserver/net/client_socket_unet.h"
#include "masterserver/net/message_helper.h"
#include "masterserver/net/server_socket_unet.h"
#include "masterserver/net/vessik_topology.h"

namespace Vessik::Networking {
namespace {

using ::testing::ElementsAre;
using Bytes = std::vector<std::uint8_t>;
using testing::FrameworkLogCapture;

// StartServer's handler answers this code alone; the other two are recorded at the server and left
// without an answer.
constexpr std::int16_t kEcho = 100;
// AddClient registers a handler for this code on each client, which collects the texts.
constexpr std::int16_t kPush = 200;
// A request with this code stays open at the sender, which is how a test gets one that is still
// waiting when the connection ends.
constexpr std::int16_t kNote = 300;

// Passes everything to the transport underneath, recording what goes by; can mark the
// Connect events of one port's host with an error.
class TapTransport final : public engine::INetworkTransport {
 public:
  // The bytes are copied, because the span handed to Send need not outlive the call.
  struct Sent {
    int host;
    int channel;
    Bytes bytes;
  };
  // Keeps the event's type, channel, size and error. The payload stays in the receiver's buffer
  // and is not recorded.
  struct Received {
    int host;
    engine::ReceivedEvent event;
  };

  explicit TapTransport(std::shared_ptr<engine::INetworkTransport> inner) : inner_(std::move(inner)) {}

  void Init() override { inner_->Init(); }
  bool IsStarted() const override { return inner_->IsStarted(); }
  void Shutdown() override { inner_->Shutdown(); }
  int AddHost(const engine::HostTopology& topology, int port) override { return inner_->AddHost(topology, port); }
  bool RemoveHost(int hostId) override { return inner_->RemoveHost(hostId); }
  int HostPort(int hostId) const override { return inner_->HostPort(hostId); }
  int Connect(int hostId, const std::string& address, int port, engine::NetworkError& error) override {
    // Counted before the attempt is made, so one that fails right away is included.
    ++connects;
    return inner_->Connect(hostId, address, port, error);
  }
  bool Disconnect(int hostId, int connectionId, engine::NetworkError& error) override {
    return inner_->Disconnect(hostId, connectionId, error);
  }
  bool Send(int hostId, int connectionId, int channelId, std::span<const std::uint8_t> bytes,
            engine::NetworkError& error) override {
    // Recorded before the transport sees it, so a send that it refuses is listed too. Server and
    // clients share this one tap; the host tells them apart.
    sent.push_back({hostId, channelId, Bytes(bytes.begin(), bytes.end())});
    return inner_->Send(hostId, connectionId, channelId, bytes, error);
  }
  engine::ReceivedEvent Receive(int hostId, std::span<std::uint8_t> buffer) override {
    engine::ReceivedEvent event = inner_->Receive(hostId, buffer);
    // Zero switches this off. The port compared is that of the host receiving the event, so with
    // the server's port set, the server sees a failed connect while the client's own Connect event
    // stays as it was.
    if (event.type == engine::NetworkEventType::Connect && failConnectsOnPort != 0 &&
        inner_->HostPort(hostId) == failConnectsOnPort) {
      event.error = engine::NetworkError::BadMessage;
    }
    // Empty polls are left out, as they come with every frame. The entry is made after the error
    // was set, so it shows what the socket was given.
    if (event.type != engine::NetworkEventType::Nothing) received.push_back({hostId, event});
    return event;
  }

  std::vector<Sent> sent;
  std::vector<Received> received;
  int connects = 0;
  int failConnectsOnPort = 0;

 private:
  std::shared_ptr<engine::INetworkTransport> inner_;
};

// The parameter of the suite. It holds a factory and not a transport, so each test starts with a
// new one.
struct TransportKind {
  const char* name;
  std::function<std::shared_ptr<engine::INetworkTransport>()> make;
  bool real;  // datagrams need a moment of real time to arrive
};

// GoogleTest finds this by name when it prints a parameter; otherwise it would show the struct's
// raw bytes.
void PrintTo(const TransportKind& kind, std::ostream* os) { *os << kind.name; }

// Counts a client socket's events.
struct ClientEvents {
  int connected = 0;
  int disconnected = 0;
  // In the order raised, so a test can check the whole sequence and not just the last status.
  std::vector<ConnectionStatus> statuses;
  std::vector<std::string> pushes;
};

// Sockets find their transport through NetworkTransport's active one, so putting the tap there is
// enough to watch them all without their knowing.
class SocketUnetTest : public ::testing::TestWithParam<TransportKind> {
 protected:
  // Runs before the test body, so every socket the test makes already goes through the tap.
  SocketUnetTest() {
    tap = std::make_shared<TapTransport>(GetParam().make());
    engine::NetworkTransport::SetActive(tap);
  }
  ~SocketUnetTest() override {
    // Clients go first: their handlers write into events through references, which therefore must
    // still exist.
    clients.clear();
    server.reset();
    // Still -1 when no test step asked for a silent port.
    if (silentSocket_ != -1) ::close(silentSocket_);
  }

  // Steps frames until pred holds: at most a few seconds, waiting a millisecond of real time
  // between frames only when datagrams are on the way.
  bool Until(const std::function<bool()>& pred, int maxFrames = 3000) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // In process the frame count is the usual limit; over real sockets the sleep makes 3000 frames
    // take at least three seconds, and the deadline keeps slow machines from going much further.
    for (int frame = 0; frame < maxFrames && std::chrono::steady_clock::now() < deadline; ++frame) {
      if (pred()) return true;
      driver.Step();
      if (GetParam().real) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // The last frame may have done it, so the condition gets one more look before the failure is
    // recorded.
    if (pred()) return true;
    ADD_FAILURE() << "the condition did not hold in time";
    return false;
  }
  // A few more frames, for what should not happen to have its chance.
  void Settle() {
    // Twenty frames, which over ENet means at least 20 ms of real time for datagrams to arrive.
    for (int i = 0; i < 20; ++i) {
      driver.Step();
      if (GetParam().real) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }

  // The server answers kEcho with "echo:" and the text, and remembers each peer by its text.
  void StartServer() {
    server = std::make_unique<ServerSocketUnet>();
    server->Connected().Subscribe([this](IPeer& peer) {
      ++serverConnected;
      // The peer is captured as a plain pointer because its own subscription must not keep it
      // alive. For the same reason an entry in peerByText is usable only while the peer exists.
      peer.MessageReceived().Subscribe([this, p = &peer](const IncommingMessagePtr& m) {
        // Comes before the check of the op code, so tests can wait for notes and pushes as well as
        // for echo requests.
        received.push_back(m);
        if (m->OpCode() != kEcho) return;
        peerByText[m->AsString()] = p;
        m->Respond("echo:" + m->AsString(), ResponseStatus::Success);
      });
    });
    server->Disconnected().Subscribe([this](IPeer&) { ++serverDisconnected; });
    server->Listen(0);
    ASSERT_GT(server->ListeningPort(), 0);
  }
  ClientSocketUnet& AddClient() {
    clients.push_back(std::make_unique<ClientSocketUnet>());
    // Allocated on its own so that the references captured below stay valid when the vector grows.
    events.push_back(std::make_unique<ClientEvents>());
    ClientSocketUnet& client = *clients.back();
    ClientEvents& e = *events.back();
    // All subscriptions are made before the caller connects, so the list of statuses begins with
    // Connecting.
    client.Connected().Subscribe([&e] { ++e.connected; });
    client.Disconnected().Subscribe([&e] { ++e.disconnected; });
    client.StatusChanged().Subscribe([&e](ConnectionStatus s) { e.statuses.push_back(s); });
    client.SetHandler(kPush, [&e](const IncommingMessagePtr& m) { e.pushes.push_back(m->AsString()); });
    return client;
  }
  ClientSocketUnet& ConnectedClient() {
    ClientSocketUnet& client = AddClient();
    client.Connect("127.0.0.1", server->ListeningPort());
    // Taken after Connect but before any frame has run, so the server cannot have counted this
    // client yet. Comparing with it works for any number of earlier connects, also after the
    // server was restarted.
    const int before = serverConnected;
    // Both ends have to know of the connection, or a test could look up a peer that the server
    // does not have yet. The client is returned even if this fails, so tests that depend on it
    // check again.
    Until([&] { return client.IsConnected() && serverConnected > before; });
    return client;
  }
  // A port where nothing ever answers: no host on it in process; a socket that never reads
  // on loopback.
  int SilentPort() {
    // In process no host is ever added on this port, so the number alone is enough.
    if (!GetParam().real) return 1;
    // One socket serves all calls of a test, and the destructor closes it.
    if (silentSocket_ != -1) return silentPort_;
    silentSocket_ = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    EXPECT_EQ(::bind(silentSocket_, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    socklen_t length = sizeof address;
    ::getsockname(silentSocket_, reinterpret_cast<sockaddr*>(&address), &length);
    // The kernel chose the port, because zero was asked for.
    silentPort_ = ntohs(address.sin_port);
    return silentPort_;
  }

  // Declared first and so destroyed last, after the sockets that its frames update.
  engine::testing::Driver driver;
  FrameworkLogCapture logs;
  std::shared_ptr<TapTransport> tap;
  std::unique_ptr<ServerSocketUnet> server;
  int serverConnected = 0;
  int serverDisconnected = 0;
  // Shared handles, so messages can be read, and their peers reached, long after the handler has
  // returned.
  std::vector<IncommingMessagePtr> received;  // at the server
  std::map<std::string, IPeer*> peerByText;
  std::vector<std::unique_ptr<ClientEvents>> events;
  std::vector<std::unique_ptr<ClientSocketUnet>> clients;

 private:
  int silentSocket_ = -1;
  int silentPort_ = 0;
};

TEST_P(SocketUnetTest, ServerAndTwoClientsExchangeAnAcknowledgedRequestAndAPush) {
  StartServer();
  ClientSocketUnet& a = ConnectedClient();
  ClientSocketUnet& b = ConnectedClient();
  // ConnectedClient cannot report a failure through its result, so the state is checked here
  // before anything is built on it.
  ASSERT_TRUE(a.IsConnected() && b.IsConnected());
  EXPECT_EQ(server->PeerCount(), 2u);
  EXPECT_THAT(events[0]->statuses, ElementsAre(ConnectionStatus::Connecting, ConnectionStatus::Connected));
  EXPECT_EQ(events[0]->connected, 1);
  EXPECT_FALSE(a.IsConnecting());

  std::map<std::string, std::pair<ResponseStatus, std::string>> answers;
  auto record = [&](const std::string& who) {
    // The name is copied into the callback, since the string it came from is a temporary that is
    // gone by the time the answer arrives.
    return [&answers, who](ResponseStatus status, const IncommingMessagePtr& response) {
      answers[who] = {status, response ? response->AsString() : ""};
    };
  };
  a.SendMessage(kEcho, std::string_view("a"), record("a"));
  b.SendMessage(kEcho, std::string_view("b"), record("b"));
  ASSERT_TRUE(Until([&] { return answers.size() == 2; }));
  EXPECT_EQ(answers["a"], std::make_pair(ResponseStatus::Success, std::string("echo:a")));
  EXPECT_EQ(answers["b"], std::make_pair(ResponseStatus::Success, std::string("echo:b")));

  // The server pushes to b alone.
  ASSERT_EQ(peerByText.count("b"), 1u);
  // The peer was remembered under the text it sent, which is how the server-side end of client b
  // is found.
  peerByText["b"]->SendMessage(kPush, std::string_view("news"));
  ASSERT_TRUE(Until([&] { return !events[1]->pushes.empty(); }));
  // The push has reached b by now; the extra frames give a copy sent to a by mistake the time to
  // appear.
  Settle();
  EXPECT_THAT(events[1]->pushes, ElementsAre("news"));
  EXPECT_TRUE(events[0]->pushes.empty());
}

TEST_P(SocketUnetTest, FramesTravelWithoutALengthPrefixOnTheDeliveryMethodsChannel) {
  StartServer();
  ClientSocketUnet& client = ConnectedClient();
  // Clears the traffic of the connect, so that entry i in the record is the message of case i.
  tap->sent.clear();
  tap->received.clear();
  received.clear();

  struct Case {
    DeliveryMethod method;
    int channel;
  };
  const std::vector<Case> cases = {
      {DeliveryMethod::Reliable, VessikTopology::ReliableChannel()},
      {DeliveryMethod::Unreliable, VessikTopology::UnreliableChannel()},
      {DeliveryMethod::ReliableSequenced, VessikTopology::ReliableSequencedChannel()},
  };
  // The numbers are fixed here because both ends must agree on them; comparing the cases with the
  // same functions alone would not notice a swap.
  EXPECT_EQ(VessikTopology::ReliableChannel(), 0);
  EXPECT_EQ(VessikTopology::UnreliableChannel(), 1);
  EXPECT_EQ(VessikTopology::ReliableSequencedChannel(), 2);

  std::vector<Bytes> frames;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    // The texts have 10, 11 and 12 characters, so each frame has its own size and can be
    // recognised by it on the receiving side.
    Message message = MessageHelper::Create(kNote, std::string(10 + i, 'x'));
    frames.push_back(message.ToBytes());
    client.SendMessage(message, cases[i].method);
  }
  // No frame has run since the sends, so SendMessage has to hand the bytes to the transport at
  // once.
  ASSERT_EQ(tap->sent.size(), cases.size());
  for (std::size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(tap->sent[i].channel, cases[i].channel) << i;
    EXPECT_EQ(tap->sent[i].bytes, frames[i]) << i;  // the frame itself, nothing before it
  }

  ASSERT_TRUE(Until([&] { return received.size() == cases.size(); }));
  // Sorted by channel, because messages on different channels may arrive in another order than
  // they were sent.
  std::map<int, int> sizeByChannel;
  for (const TapTransport::Received& r : tap->received) {
    if (r.event.type == engine::NetworkEventType::Data) sizeByChannel[r.event.channelId] = r.event.receivedSize;
  }
  for (std::size_t i = 0; i < cases.size(); ++i) {
    // The receiving side reports the bare frame's size too, so no prefix was added further down
    // either.
    EXPECT_EQ(sizeByChannel[cases[i].channel], static_cast<int>(frames[i].size())) << i;
  }
  for (const IncommingMessagePtr& m : received) EXPECT_EQ(m->OpCode(), kNote);
}

TEST_P(SocketUnetTest, AConnectEventWithAnErrorCreatesNoPeer) {
  StartServer();
  // Set before the client connects, so the first Connect event at the server already carries the
  // error.
  tap->failConnectsOnPort = server->ListeningPort();
  ClientSocketUnet& client = AddClient();
  client.Connect("127.0.0.1", server->ListeningPort());
  auto serverSawConnect = [&] {
    // Looks for a Connect event that has an error, which only the server's host can get from the
    // tap.
    for (const TapTransport::Received& r : tap->received) {
      if (r.event.type == engine::NetworkEventType::Connect && r.event.error != engine::NetworkError::Ok) return true;
    }
    return false;
  };
  // The client does connect, since its own event is left alone. The two ends disagree from here
  // on, which is the situation to be tested.
  ASSERT_TRUE(Until([&] { return serverSawConnect() && client.IsConnected(); }));
  // Data now arrives on a connection for which the server has no peer; it must be dropped, not
  // given to a handler.
  client.SendMessage(kNote, std::string_view("ignored"));
  Settle();

  EXPECT_EQ(serverConnected, 0);
  EXPECT_EQ(server->PeerCount(), 0u);
  EXPECT_TRUE(received.empty());
  // The 5 is the number of BadMessage, the error that the tap put into the event.
  EXPECT_THAT(logs.Messages(), ::testing::Contains("Error on ConnectEvent. ConnectionId: 1, error: 5"));
}

TEST_P(SocketUnetTest, AConnectThatNeverAnswersEndsDisconnectedAtTheGiveUpTime) {
  struct Case {
    int timeoutMillis;  // 0: the default
    double giveUpSeconds;
  };
  // Once with the overload without a time-out and once with 500 ms given.
  for (const Case c : {Case{0, 10.0}, Case{500, 0.5}}) {
    SCOPED_TRACE(c.timeoutMillis);
    ClientSocketUnet& client = AddClient();
    ClientEvents& e = *events.back();
    const int port = SilentPort();
    // Read before Connect, so the times below are measured from no later than the start of the
    // attempt.
    const double start = driver.world().realtimeSinceStartup();
    if (c.timeoutMillis == 0) {
      client.Connect("127.0.0.1", port);
    } else {
      client.Connect("127.0.0.1", port, c.timeoutMillis);
    }
    driver.Step();
    EXPECT_EQ(client.Status(), ConnectionStatus::Connecting);
    EXPECT_TRUE(client.IsConnecting());

    // Just before the give-up time: still waiting.
    driver.AdvanceRealTime(c.giveUpSeconds - 0.1 - (driver.world().realtimeSinceStartup() - start));
    // For the default case the clock was moved to 9.9 s after the start and this step brings it to
    // 9.95, still short of 10. The next advance and step reach 10.01, just past it. With 500 ms
    // the same steps give 0.45 and 0.51.
    driver.Step(0.05);
    EXPECT_EQ(client.Status(), ConnectionStatus::Connecting);
    driver.AdvanceRealTime(0.05);
    driver.Step(0.01);
    EXPECT_EQ(client.Status(), ConnectionStatus::Disconnected);
    EXPECT_FALSE(client.IsConnecting());
    EXPECT_FALSE(client.IsConnected());
    EXPECT_THAT(e.statuses, ElementsAre(ConnectionStatus::Connecting, ConnectionStatus::Disconnected));
    EXPECT_EQ(e.connected, 0);
    EXPECT_EQ(e.disconnected, 0);  // giving up changes the status only
  }
  // One for each of the two cases, so an attempt is not repeated while it waits.
  EXPECT_EQ(tap->connects, 2);  // one request per attempt
}

TEST_P(SocketUnetTest, EitherSideEndsTheConnection) {
  StartServer();
  ClientSocketUnet& client = ConnectedClient();
  ClientEvents& e = *events.back();

  // The server drops the client: a request still waiting is answered NotConnected.
  std::vector<ResponseStatus> answers;
  // The server records notes without answering them, so this request is still open when the
  // connection goes.
  client.SendMessage(kNote, std::string_view("unanswered"),
                     [&](ResponseStatus status, const IncommingMessagePtr&) { answers.push_back(status); });
  // Makes sure the request was delivered; its NotConnected then comes from the drop and not from a
  // failed send.
  ASSERT_TRUE(Until([&] { return received.size() == 1; }));
  received.front()->Peer()->Disconnect("bye");
  ASSERT_TRUE(Until([&] { return e.disconnected == 1 && serverDisconnected == 1; }));
  EXPECT_EQ(client.Status(), ConnectionStatus::Disconnected);
  EXPECT_FALSE(client.IsConnected());
  EXPECT_THAT(answers, ElementsAre(ResponseStatus::NotConnected));
  // The socket keeps its old peer after the connection has ended, and that peer knows it is
  // disconnected.
  EXPECT_FALSE(client.Peer()->IsConnected());
  EXPECT_THAT(logs.Messages(), ::testing::Contains("Disconnect event!"));
  EXPECT_EQ(server->PeerCount(), 0u);

  // Reconnecting gives a new peer whose requests count from 1 again.
  std::shared_ptr<IPeer> oldPeer = client.Peer();
  client.Connect("127.0.0.1", server->ListeningPort());
  ASSERT_TRUE(Until([&] { return client.IsConnected() && serverConnected == 2; }));
  // oldPeer is still held, so the new peer cannot have been given the same address.
  EXPECT_NE(client.Peer(), oldPeer);
  Message request = MessageHelper::Create(kEcho, std::string_view("again"));
  std::vector<ResponseStatus> again;
  // Returns the request id. The old peer had given out 1 already, so getting 1 again shows that
  // the count belongs to the peer.
  EXPECT_EQ(client.SendMessage(
                request, [&](ResponseStatus s, const IncommingMessagePtr&) { again.push_back(s); }, 5,
                DeliveryMethod::Reliable),
            1);
  ASSERT_TRUE(Until([&] { return !again.empty(); }));
  EXPECT_THAT(again, ElementsAre(ResponseStatus::Success));

  // The client leaves: it reports at once, the server when the transport tells it.
  client.Disconnect();
  // Two in total with the drop above. No frame has run since Disconnect, so the event was raised
  // inside the call.
  EXPECT_EQ(e.disconnected, 2);
  EXPECT_EQ(client.Status(), ConnectionStatus::Disconnected);
  ASSERT_TRUE(Until([&] { return serverDisconnected == 2; }));
  EXPECT_EQ(server->PeerCount(), 0u);
}

TEST_P(SocketUnetTest, StoppingDisconnectsEveryPeerOnceAndAListenAfterServesOnlyNewOnes) {
  StartServer();
  // The first peer is held the way a module holds a peer it serves.
  ConnectedClient().SendMessage(kNote, std::string_view("hold me"));
  ASSERT_TRUE(Until([&] { return received.size() == 1; }));
  // Sharing ownership keeps the peer alive after the server has forgotten it, so the test can ask
  // it and send through it later.
  std::shared_ptr<IPeer> held = received.front()->Peer();
  received.clear();
  ConnectedClient();
  ConnectedClient();
  std::vector<IPeer*> disconnected;
  // Added next to the fixture's counter to collect which peers were reported, and not just how
  // many.
  server->Disconnected().Subscribe([&](IPeer& peer) { disconnected.push_back(&peer); });

  server->Stop();
  EXPECT_EQ(server->PeerCount(), 0u) << "forgotten at once";
  EXPECT_FALSE(held->IsConnected());
  EXPECT_TRUE(disconnected.empty()) << "raised at the next update, not inside Stop";
  // Called directly, without a frame, so nothing but the server's own update can have raised the
  // events.
  server->Update();
  EXPECT_EQ(serverDisconnected, 3);
  EXPECT_EQ(disconnected.size(), 3u);
  // A set drops repeated addresses, so a size of 3 means three different peers and not one
  // reported several times.
  EXPECT_EQ(std::set<IPeer*>(disconnected.begin(), disconnected.end()).size(), 3u);
  EXPECT_FALSE(held->IsConnected());
  // Clients before events, as in the destructor: their handlers hold references into events.
  clients.clear();
  events.clear();
  Settle();
  EXPECT_EQ(serverDisconnected, 3) << "each once";

  // The same server object with the subscriptions from StartServer, so both counters go on from 3.
  server->Listen(0);
  ASSERT_GT(server->ListeningPort(), 0);
  ClientSocketUnet& next = ConnectedClient();
  ClientEvents& e = *events.back();
  EXPECT_EQ(server->PeerCount(), 1u);
  // The old peer sends nothing, even where the new host hands out the same connection id.
  Message stale = MessageHelper::Create(kPush, std::string_view("stale"));
  // Sent with the code whose handler on the new client collects texts, so a message that slipped
  // through to the new connection would show up in its pushes.
  held->SendMessage(stale, DeliveryMethod::Reliable);
  std::vector<std::string> answers;
  next.SendMessage(kEcho, std::string_view("fresh"),
                   [&](ResponseStatus, const IncommingMessagePtr& m) { answers.push_back(m ? m->AsString() : ""); });
  ASSERT_TRUE(Until([&] { return !answers.empty(); }));
  // The fresh answer alone does not prove that nothing else is under way, so a stale push gets
  // some frames in which to arrive.
  Settle();
  EXPECT_THAT(answers, ElementsAre("echo:fresh"));
  EXPECT_THAT(e.pushes, ::testing::IsEmpty());
  EXPECT_EQ(serverDisconnected, 3);
}

TEST_P(SocketUnetTest, BadBytesFromAPeerNeverStopTheServer) {
  // Every bad frame is logged; the driver keeps the lines, the console need not show them.
  engine::Debug::SetStderrEnabled(false);
  // Turns the output on again however the test is left, also after a failed assertion.
  struct Restore {
    ~Restore() { engine::Debug::SetStderrEnabled(true); }
  } restore;
  StartServer();
  // A raw connection that sends garbage: random bytes, cut frames, lying length fields, and a
  // message longer than the socket's buffer.
  engine::NetworkError error;
  // A host of its own with the same topology as the sockets, so the bytes below go out without any
  // client socket shaping them.
  const int rawHost = engine::NetworkTransport::AddHost(VessikTopology::Topology(), 0);
  const int raw = engine::NetworkTransport::Connect(rawHost, "127.0.0.1", server->ListeningPort(), error);
  std::array<std::uint8_t, 64> scratch{};
  // Kept outside the condition, because the Connect event is seen once while the condition may be
  // asked many times.
  bool up = false;
  ASSERT_TRUE(Until([&] {
    // Empties the raw host's queue on each call. Only the type of an event matters here, so a
    // small buffer will do.
    for (engine::ReceivedEvent ev;
         (ev = engine::NetworkTransport::Receive(rawHost, scratch)).type != engine::NetworkEventType::Nothing;) {
      up = up || ev.type == engine::NetworkEventType::Connect;
    }
    return up && serverConnected == 1;
  }));

  // A fixed seed, so that every run sends the same bytes.
  std::mt19937 random(4242);
  const Bytes good = MessageHelper::Create(kEcho, std::string_view("good")).ToBytes();
  // Fifty frames of each kind, all sent before the server gets its next frame.
  for (int i = 0; i < 200; ++i) {
    Bytes bytes;
    switch (i % 4) {
      case 0:  // random
        bytes.resize(1 + random() % 64);
        for (auto& b : bytes) b = static_cast<std::uint8_t>(random());
        break;
      case 1:  // a good frame cut short
        // Keeps at least one byte and at most all but the last, so the result is neither empty nor
        // whole.
        bytes.assign(good.begin(), good.begin() + 1 + static_cast<std::ptrdiff_t>(random() % (good.size() - 1)));
        break;
      case 2:  // a data length far beyond the message
        bytes = good;
        bytes[3] = 0x7F;
        break;
      case 3:  // a good frame with a random byte changed
        bytes = good;
        // The new value may equal the old one, or fall into the text, so some of these frames
        // still parse. Others fail, which is what the log check at the end counts on.
        bytes[random() % bytes.size()] = static_cast<std::uint8_t>(random());
        break;
    }
    // Any of the three channels that the topology tests above use, numbered 0 to 2.
    engine::NetworkTransport::Send(rawHost, raw, static_cast<int>(random() % 3), bytes, error);
  }
  // Ten bytes more than the receiving socket's buffer can take, so this one fails while it is
  // being received and not while it is parsed.
  engine::NetworkTransport::Send(rawHost, raw, 0, Bytes(ClientSocketUnet::MessageBufferSize + 10, 1), error);

  // A well-behaved client is still served.
  ClientSocketUnet& client = ConnectedClient();
  std::vector<std::string> answers;
  client.SendMessage(kEcho, std::string_view("still"),
                     [&](ResponseStatus, const IncommingMessagePtr& m) { answers.push_back(m ? m->AsString() : ""); });
  ASSERT_TRUE(Until([&] { return !answers.empty(); }));
  EXPECT_THAT(answers, ElementsAre("echo:still"));
  // The raw connection is still counted next to the new client: bad bytes cost a peer its messages
  // but not its connection.
  EXPECT_EQ(server->PeerCount(), 2u);
  EXPECT_GT(driver.capture().Count(engine::LogSeverity::Error, "Failed parsing an incomming message"), 0u);
  // The raw host belongs to no socket, so the fixture would not remove it.
  engine::NetworkTransport::RemoveHost(rawHost);
}

// Every call makes its own hub, so the hosts of one test are not shared with another.
std::shared_ptr<engine::INetworkTransport> InProcess() {
  return std::make_shared<engine::MemoryTransport>(engine::MemoryTransport::NewHub());
}
std::shared_ptr<engine::INetworkTransport> OverEnet() { return std::make_shared<engine::RudpTransport>(); }

// Each test runs once for each kind. The name becomes part of the test's name, so GoogleTest
// requires it to be unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Transports, SocketUnetTest,
                         ::testing::Values(TransportKind{"Memory", InProcess, false},
                                           TransportKind{"Enet", OverEnet, true}),
                         [](const ::testing::TestParamInfo<TransportKind>& info) { return info.param.name; });

}  // namespace
}  // namespace Vessik::Networking
