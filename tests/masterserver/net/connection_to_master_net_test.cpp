// ConnectionToMaster on the framework's own master connection (the facade's reliable-UDP
// client socket) against a ServerSocketLidgren on loopback. Delays are read on the driver's
// game clock; real time passes only for packets to cross loopback.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/core/application.h"
#include "engine/core/game_object.h"
#include "engine/core/time.h"
#include "engine/rudp/rudp.h"
#include "engine/testing/driver.h"
#include "masterserver/net/client_socket_lidgren.h"
#include "masterserver/net/connection_to_master.h"
#include "masterserver/net/hrx.h"
#include "masterserver/net/logging.h"
#include "masterserver/net/server_socket_lidgren.h"

namespace Vessik::Networking {
namespace {

using ::testing::SizeIs;
using MasterServer::Hrx;

constexpr double kFrame = 0.01;

// A UDP port that is bound but never answers: a master that is not up yet.
class SilentPort {
 public:
  SilentPort() {
    fd_ = ::socket(AF_INET6, SOCK_DGRAM, 0);
    int off = 0;
    ::setsockopt(fd_, IPPROTO_IPV6, IPV6_V6ONLY, &off, sizeof off);
    sockaddr_in6 address{};
    address.sin6_family = AF_INET6;
    address.sin6_addr = in6addr_any;
    address.sin6_port = 0;
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) ADD_FAILURE() << "bind failed";
    socklen_t length = sizeof address;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin6_port);
  }
  ~SilentPort() { Close(); }
  int port() const { return port_; }
  // Setting fd_ to -1 makes a second call do nothing: a test closes the port early to hand it to a
  // server, and the destructor calls this again.
  void Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_ = -1;
  int port_ = 0;
};

// Framework log lines with the game time at which they were written.
struct TimedLine {
  double time;
  LogLevel level;
  std::string message;
};

// Runs a ConnectionToMaster on real sockets. The fixture timestamps the component's log lines and
// derives attempts and delays from them; serverConnects and serverDisconnects give the server's
// view of the same events.
class ConnectionToMasterNetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    LogManager::Reset();
    LogManager::Initialize({[this](WqLogger& logger, LogLevel level, std::string_view message) {
                             // Keeps only the component's lines, so lines.back() is the
                             // component's last word and not something a socket logged.
                             if (logger.Name() == "ConnectionToMaster") {
                               lines.push_back({engine::Time::timeAsDouble(), level, std::string(message)});
                             }
                           }},
                           LogLevel::All);
    server = std::dynamic_pointer_cast<ServerSocketLidgren>(Hrx::Create().ServerSocket());
    ASSERT_NE(server, nullptr);
    server->Connected().Subscribe([this](IPeer&) { ++serverConnects; });
    server->Disconnected().Subscribe([this](IPeer&) { ++serverDisconnects; });
  }
  // Stops the server while the members its handlers write to still exist, then resets the log
  // manager, whose appender captures this fixture.
  void TearDown() override {
    server->Stop();
    LogManager::Reset();
  }

  // The object stays inactive while the fields are set, so the component first wakes with its
  // final settings. Debug level is needed because AttemptTimes reads the attempt lines, which are
  // logged at that level.
  ConnectionToMaster* Make(int port, bool autoReconnect) {
    engine::GameObject* object = engine::GameObject::Create("ConnectionToMaster");
    object->SetActive(false);
    auto* component = object->AddComponent<ConnectionToMaster>();
    component->logLevel = LogLevel::Debug;
    component->ServerPort = port;
    component->ConnectOnStart = true;
    component->AutoReconnect = autoReconnect;
    object->SetActive(true);
    return component;
  }

  // Steps frames until `done`, within a frame bound and a few seconds of wall clock.
  bool RunUntil(const std::function<bool()>& done, int maxFrames) {
    // Two bounds: 1000 frames are 10 s of game time, and 5 s of wall clock end a run whose packets
    // never arrive. The last done() counts a condition met by the final step.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    for (int i = 0; i < maxFrames && std::chrono::steady_clock::now() < deadline; ++i) {
      if (done()) return true;
      d.Step(kFrame);
    }
    return done();
  }
  std::vector<double> AttemptTimes() const {
    std::vector<double> out;
    for (const TimedLine& line : lines) {
      // Matches both "Connecting to server at: " and "Retrying to connect to server at: ", but not
      // "Connected to: ".
      if (line.message.find(" to server at: ") != std::string::npos) out.push_back(line.time);
    }
    return out;
  }
  bool Connected() const { return Hrx::Connection()->IsConnected(); }

  // Compares the gaps that follow attempt `from`. A gap may exceed its delay by 0.9 to 2.1 frames:
  // for 0.5 s that is 0.509 to 0.521 s. Two delays need three attempts, hence the + 1 in the first
  // assertion.
  static void ExpectDelays(const std::vector<double>& times, std::size_t from, const std::vector<double>& delays) {
    ASSERT_GE(times.size(), from + delays.size() + 1);
    for (std::size_t i = 0; i < delays.size(); ++i) {
      EXPECT_NEAR(times[from + i + 1] - times[from + i], delays[i] + 1.5 * kFrame, 0.6 * kFrame) << "interval " << i;
    }
  }

  engine::testing::Driver d;
  std::vector<TimedLine> lines;
  std::shared_ptr<ServerSocketLidgren> server;
  int serverConnects = 0;
  int serverDisconnects = 0;
};

TEST_F(ConnectionToMasterNetTest, TheFacadesSocketsAreReliableUdpWithTheFrameworksSettings) {
  const auto client = std::dynamic_pointer_cast<ClientSocketLidgren>(Hrx::Connection());
  ASSERT_NE(client, nullptr);
  EXPECT_EQ(client->appIdentifier(), "KorvaneMasterServer");
  EXPECT_FLOAT_EQ(client->pingInterval(), 4);
  EXPECT_FLOAT_EQ(client->connectionTimeout(), 180);
  EXPECT_EQ(server->appIdentifier(), "KorvaneMasterServer");
  EXPECT_EQ(server->maxConnections(), 2000);
  EXPECT_FLOAT_EQ(server->pingInterval(), 4);
  EXPECT_FLOAT_EQ(server->connectionTimeout(), 180);
  EXPECT_NE(Hrx::Create().ServerSocket(), server);  // a new socket each time
}

TEST_F(ConnectionToMasterNetTest, StartedBeforeItsServerItRetriesAtTheDelaysAndConnectsOnceTheServerIsUp) {
  SilentPort master;
  ConnectionToMaster* connector = Make(master.port(), false);
  // Five attempts have four waits between them, 0.5 + 1 + 2 + 4 = 7.5 s, or about 780 frames with
  // the 0.2 s before the first.
  ASSERT_TRUE(RunUntil([&] { return AttemptTimes().size() >= 5; }, 2000));
  const std::vector<double> times = AttemptTimes();
  EXPECT_NEAR(times[0], 0.2 + kFrame, 1.5 * kFrame);
  ExpectDelays(times, 0, {0.5, 1, 2, 4});
  EXPECT_EQ(lines[0].message, "Connecting to server at: 127.0.0.1:" + std::to_string(master.port()));
  EXPECT_EQ(lines[1].message, "Retrying to connect to server at: 127.0.0.1:" + std::to_string(master.port()));
  EXPECT_FALSE(Connected());
  EXPECT_EQ(serverConnects, 0);

  // The master comes up on that port: the next attempt, 4 s after the last, gets through.
  master.Close();
  // Possible only after Close has released the port. The next check makes sure the server got that
  // very port, since the component keeps trying the old one.
  server->Listen(connector->ServerPort);
  ASSERT_EQ(server->ListeningPort(), connector->ServerPort);
  // Client and server learn of the connection at different moments, so both sides are waited for.
  ASSERT_TRUE(RunUntil([&] { return Connected() && serverConnects == 1; }, 1000));
  EXPECT_FLOAT_EQ(connector->TimeToConnect, 0.5);
  EXPECT_EQ(lines.back().level, LogLevel::Info);
  EXPECT_EQ(lines.back().message, "Connected to: 127.0.0.1:" + std::to_string(master.port()));
  EXPECT_THAT(AttemptTimes(), SizeIs(6));
  EXPECT_GE(engine::Time::timeAsDouble() - times.back(), 4.0);
  EXPECT_THAT(server->GetPeers(), SizeIs(1));
}

TEST_F(ConnectionToMasterNetTest, ALostConnectionIsSeenAndRetriedFromTheShortestDelay) {
  server->Listen(0);
  const int port = server->ListeningPort();
  ConnectionToMaster* connector = Make(port, true);
  std::vector<double> drops;
  Hrx::Connection()->Disconnected().Subscribe([&] { drops.push_back(engine::Time::timeAsDouble()); });
  ASSERT_TRUE(RunUntil([&] { return Connected() && serverConnects == 1; }, 500));
  d.Steps(100, kFrame);  // past the wait of the attempt that connected: now only watching

  // The master drops the client: the client is back on its way within a frame.
  server->GetPeers().at(0)->Disconnect("Going away");
  // Connected() alone could still be true from the old connection, before the client has processed
  // the drop; the server's second connect proves a new one.
  ASSERT_TRUE(RunUntil([&] { return serverConnects == 2 && Connected(); }, 500));
  ASSERT_THAT(drops, SizeIs(1));
  // Between -0.1 and 1.1 frames after the drop: no 0.5 s wait comes first.
  EXPECT_NEAR(AttemptTimes().back() - drops[0], 0.5 * kFrame, 0.6 * kFrame);
  EXPECT_EQ(serverDisconnects, 1);
  EXPECT_THAT(server->GetPeers(), SizeIs(1));
  d.Steps(100, kFrame);

  // The master goes away: attempts follow at once, then after 0.5 s and 1 s.
  const std::size_t before = AttemptTimes().size();
  server->Stop();
  ASSERT_TRUE(RunUntil([&] { return drops.size() == 2; }, 500));
  EXPECT_FLOAT_EQ(connector->TimeToConnect, 0.5);
  ASSERT_TRUE(RunUntil([&] { return AttemptTimes().size() >= before + 3; }, 500));
  EXPECT_NEAR(AttemptTimes()[before] - drops[1], 0.5 * kFrame, 0.6 * kFrame);
  ExpectDelays(AttemptTimes(), before, {0.5, 1});

  // And once it is back, so is the client.
  server->Listen(port);
  ASSERT_EQ(server->ListeningPort(), port);
  // The waits have gone on doubling meanwhile, so the next attempt may be 2 s or more away; 1000
  // frames leave 10 s.
  ASSERT_TRUE(RunUntil([&] { return Connected() && serverConnects == 3; }, 1000));
  EXPECT_FLOAT_EQ(connector->TimeToConnect, 0.5);
}

// A master that refuses the connection: the attempt failed, whatever the library did on the
// way there. Nothing reports or logs a connection, and the back-off keeps growing.
struct Refusal {
  const char* name;
  const char* serverAppIdentifier;
  int maxConnections;  // 1 with another client on the only place: full
  std::string_view reason;
};

void PrintTo(const Refusal& refusal, std::ostream* os) { *os << refusal.name; }

// The fixture's own `server` never listens here; the test body creates the one that refuses.
class RefusingMasterTest : public ConnectionToMasterNetTest, public ::testing::WithParamInterface<Refusal> {};

TEST_P(RefusingMasterTest, ARefusedAttemptCountsAsFailedAndTheDelaysGoOnGrowing) {
  const Refusal& refusal = GetParam();
  ServerSocketLidgren refusing(refusal.serverAppIdentifier, refusal.maxConnections, 4.0F, 180.0F);
  int refusingConnects = 0;
  refusing.Connected().Subscribe([&](IPeer&) { ++refusingConnects; });
  refusing.Listen(0);
  ASSERT_GT(refusing.ListeningPort(), 0);
  std::unique_ptr<ClientSocketLidgren> occupant;
  if (refusal.maxConnections == 1) {
    // Uses the server's own identifier, so that it is let in and takes the single place. It is a
    // plain socket without the component, so it adds no lines to AttemptTimes.
    occupant = std::make_unique<ClientSocketLidgren>(refusal.serverAppIdentifier, 4.0F, 180.0F);
    occupant->Connect("127.0.0.1", refusing.ListeningPort());
    ASSERT_TRUE(RunUntil([&] { return occupant->IsConnected() && refusingConnects == 1; }, 1000));
  }

  const auto connection = std::dynamic_pointer_cast<ClientSocketLidgren>(Hrx::Connection());
  ASSERT_NE(connection, nullptr);
  int connects = 0;
  int disconnects = 0;
  std::vector<std::string> reasons;
  connection->Connected().Subscribe([&] { ++connects; });
  connection->Disconnected().Subscribe([&] {
    ++disconnects;
    // A missing reason becomes "(none)" and so fails the comparison below instead of passing
    // unnoticed.
    reasons.push_back(connection->disconnectReason().value_or("(none)"));
  });
  Make(refusing.ListeningPort(), false);
  // Three refusals suffice because the fourth attempt may still be unanswered when the loop ends.
  ASSERT_TRUE(RunUntil([&] { return AttemptTimes().size() >= 4 && disconnects >= 3; }, 2000))
      << AttemptTimes().size() << " attempts, " << disconnects << " refusals";

  // Had a refusal counted as a connection, the delay would have gone back to 0.5 s. The time of
  // the first attempt is not checked: connecting the occupant may already have used up game time.
  ExpectDelays(AttemptTimes(), 0, {0.5, 1, 2});
  EXPECT_EQ(connects, 0);
  EXPECT_THAT(reasons, ::testing::Each(std::string(refusal.reason)));
  for (const TimedLine& line : lines) EXPECT_EQ(line.message.find("Connected to:"), std::string::npos) << line.message;
  EXPECT_EQ(refusingConnects, refusal.maxConnections == 1 ? 1 : 0);
  refusing.Stop();
}

// The second case has 2000 places, so only the identifier can be the cause. The names become part
// of the test names, where GoogleTest permits only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Refusals, RefusingMasterTest,
                         ::testing::Values(Refusal{"ServerFull", "KorvaneMasterServer", 1, engine::kRudpServerFull},
                                           Refusal{"WrongApplicationIdentifier", "SomeOtherGame", 2000,
                                                   engine::kRudpWrongApplicationIdentifier}),
                         [](const ::testing::TestParamInfo<Refusal>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace Vessik::Networking
