// The master under hostile load, as a real process: a crowd of lobbies with large
// properties, a client that asks for the game list over and over and never reads, a flood
// of connections from one address and oversized anonymous messages, while a client from
// another address keeps signing in. The master's resident memory stays under a stated
// bound while it lasts and comes back down once it is over. Then the same from many
// addresses: connection floods past the bound on unadmitted connections, a burst of
// connections from one address and registrations spread over one network, while an admitted
// client stays and others keep signing in.

#include <poll.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/world.h"
#include "engine/rudp/rudp.h"
#include "engine/testing/driver.h"
#include "masterserver/modules/testing/master_fixture.h"
#include "masterserver/net/client_socket_lidgren.h"
#include "masterserver/net/hrx_op_codes.h"
#include "masterserver/net/serialization_extensions.h"
#include "masterserver/net/server_behaviour.h"
#include "program_master.h"

namespace Vessik::MasterServer {
namespace {

using Networking::ClientSocketLidgren;
using Networking::HrxOpCodes;
using Networking::ResponseStatus;
using Networking::StringMap;
using Bytes = std::vector<std::uint8_t>;

constexpr const char* kAppId = "KorvaneMasterServer";
constexpr std::size_t kMiB = 1024 * 1024;

// What the attack may add to the master's resident memory over what it holds with its
// lobbies (about 24 MiB in all), and what may be left of it once the attack is over. It adds
// about 15 MiB; without the bound on unsent data it added over 120 MiB and kept it.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
constexpr std::size_t kAttackBound = (kSanitized ? 128 : 64) * kMiB;
constexpr std::size_t kLeftBound = (kSanitized ? 48 : 16) * kMiB;

// The bytes of the master's resident set (VmRSS); 0 when it cannot be read.
std::size_t ResidentBytes(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmRSS:", 0) == 0) return std::stoull(line.substr(6)) * 1024;
  }
  return 0;
}

std::shared_ptr<ClientSocketLidgren> NewClient(const std::string& address) {
  return std::make_shared<ClientSocketLidgren>(kAppId, 4.0F, 180.0F, [address](engine::RudpConfig& config) {
    config.localAddress = address;
    config.dualStack = false;
  });
}

class HostileLoadTest : public Testing::ProgramMasterTest {
 protected:
  // The flood's connections are timed out after 6 s, within the test, and long enough for the
  // ones that got in to send their large messages first on a loaded machine.
  explicit HostileLoadTest(
      std::string_view limits =
          R"({"anonymousTimeoutSeconds": 6, "registrationsPerAddressPerHour": 1000, "registrationsPerNetworkPerHour": 1000})") {
    std::ofstream(folder_ / "settings.json")
        << R"({"permissionKeys": [{"key": "game-server-key", "level": 100}], "gameVersion": "1.0.0",)"
        << R"("limits": )" << limits << ","
        << R"("dataFolder": ")" << folder_.string() << R"("})";
    if (kSanitized) {
      // The master's freed memory goes back to the system instead of waiting in quarantine.
      const char* options = std::getenv("ASAN_OPTIONS");
      const std::string more = "quarantine_size_mb=1:allocator_release_to_os_interval_ms=100";
      setenv("ASAN_OPTIONS", (options && *options ? std::string(options) + ":" + more : more).c_str(), 1);
    }
  }

  // Reads what the master wrote so far without waiting, so that its output never blocks it.
  void Drain() {
    pollfd fd{program.output, POLLIN, 0};
    while (poll(&fd, 1, 0) > 0) {
      char buffer[65536];
      const ssize_t n = read(program.output, buffer, sizeof buffer);
      if (n <= 0) return;
      program.text.append(buffer, static_cast<std::size_t>(n));
    }
  }
  std::size_t Resident() {
    Drain();
    const std::size_t bytes = ResidentBytes(program.pid);
    peak_ = std::max(peak_, bytes);
    return bytes;
  }
  std::size_t TakePeak() {
    const std::size_t peak = std::max(peak_, Resident());
    peak_ = 0;
    return peak;
  }

  std::size_t peak_ = 0;
};

TEST_F(HostileLoadTest, TheMasterStaysWithinItsMemoryBoundAndKeepsServingAWellBehavedClient) {
  const int port = StartMaster({}, "master server listening");
  Testing::MasterFixture master({.externalPort = port});
  const auto pump = [&](const std::function<bool()>& done) {
    // A bound for a machine under heavy load, not a speed: these steps take seconds.
    return master.Pump([&] { return Resident() > 0 && done(); }, std::chrono::seconds(120));
  };
  int signIns = 0;
  // The well-behaved client: a fresh account from 127.0.0.2, signed in and gone again.
  const auto signInFromElsewhere = [&] {
    master.clientAddress = "127.0.0.2";
    auto& player = master.SignedIn("player" + std::to_string(++signIns));
    EXPECT_TRUE(player.socket->IsConnected()) << "sign-in " << signIns;
    player.socket->Disconnect();
  };
  signInFromElsewhere();
  const std::size_t idle = Resident();

  // 120 lobbies from 127.0.0.3, made by 30 game-server connections (4 each), with about
  // 28 KiB of properties apiece: a full game list is over 3 MiB.
  master.clientAddress = "127.0.0.3";
  StringMap properties{{"hrx.lobbyFactory", "Deathmatch"}};
  for (int i = 0; properties.size() < 64; ++i) properties["k" + std::to_string(i) + std::string(190, 'k')] = std::string(250, 'v');
  for (int maker = 0; maker < 30; ++maker) {
    auto& connection = master.GameServer();
    for (int lobby = 0; lobby < 4; ++lobby) {
      const Testing::Answer made =
          master.Ask(connection, HrxOpCodes::CreateLobby, Networking::SerializationExtensions::ToBytes(properties));
      ASSERT_EQ(made.status, ResponseStatus::Success) << made.Text();
    }
    Drain();
  }
  signInFromElsewhere();
  const std::size_t withLobbies = Resident();
  TakePeak();

  // The reader from 127.0.0.4 that never reads: admitted with a key, then 40 game searches,
  // then its world runs no frame again, so it acknowledges nothing the master sends.
  engine::testing::TestWorld silentWorld;
  std::shared_ptr<ClientSocketLidgren> reader;
  {
    engine::World::Scope scope(silentWorld.world());
    reader = NewClient("127.0.0.4");
    reader->Connect("127.0.0.1", port);
  }
  ASSERT_TRUE(pump([&] {
    silentWorld.Step();
    return reader->IsConnected();
  }));
  std::optional<ResponseStatus> keyAnswer;
  {
    engine::World::Scope scope(silentWorld.world());
    const std::string key = "game-server-key";
    reader->SendMessage(HrxOpCodes::RequestPermissionLevel, Bytes(key.begin(), key.end()),
                        [&](ResponseStatus status, const auto&) { keyAnswer = status; });
  }
  ASSERT_TRUE(pump([&] {
    silentWorld.Step();
    return keyAnswer.has_value();
  }));
  ASSERT_EQ(keyAnswer, ResponseStatus::Success);
  {
    engine::World::Scope scope(silentWorld.world());
    for (int i = 0; i < 40; ++i)
      reader->SendMessage(HrxOpCodes::FindGames, Networking::SerializationExtensions::ToBytes(StringMap{}));
  }
  silentWorld.Step();
  // Until the master lets the reader go, or its memory passes the bound.
  const auto readerDropped = [&] {
    return program.text.find("Dropped the connection from 127.0.0.4") != std::string::npos;
  };
  ASSERT_TRUE(pump([&] { return readerDropped() || Resident() > withLobbies + kAttackBound; }));
  EXPECT_TRUE(readerDropped());
  const std::size_t readerPeak = TakePeak();
  EXPECT_LE(readerPeak, withLobbies + kAttackBound) << "the reader's answers are kept";

  // A flood of 200 anonymous connections from 127.0.0.1: 50 get in, the others are told
  // why not. Ten of those that got in send a message of 1 MiB, one a message of 26 MiB.
  master.clientAddress = "127.0.0.1";
  std::vector<std::shared_ptr<ClientSocketLidgren>> flood;
  for (int i = 0; i < 200; ++i) {
    flood.push_back(NewClient("127.0.0.1"));
    flood.back()->Connect("127.0.0.1", port);
  }
  const auto refusedWith = [&](std::string_view reason) {
    return std::count_if(flood.begin(), flood.end(), [&](const auto& c) { return c->disconnectReason() == reason; });
  };
  const auto connected = [&] {
    return std::count_if(flood.begin(), flood.end(), [](const auto& c) { return c->IsConnected(); });
  };
  ASSERT_TRUE(pump([&] { return refusedWith(ServerBehaviour::TooManyConnectionsReason) == 150; }));
  EXPECT_EQ(connected(), 50);

  // The large messages go out at once, before their senders' time to sign in runs out.
  std::vector<std::shared_ptr<ClientSocketLidgren>> inside;
  for (const auto& c : flood)
    if (c->IsConnected()) inside.push_back(c);
  ASSERT_EQ(inside.size(), 50u);
  for (std::size_t i = 0; i < 10; ++i) inside[i]->SendMessage(HrxOpCodes::FindGames, Bytes(kMiB, 0x01));
  inside[10]->SendMessage(HrxOpCodes::FindGames, Bytes(26 * kMiB, 0x01));
  signInFromElsewhere();
  ASSERT_TRUE(pump([&] { return refusedWith(ServerBehaviour::MessageTooLargeReason) == 10; }));
  signInFromElsewhere();

  // Those left are disconnected once their time to sign in has run out.
  ASSERT_TRUE(pump([&] { return refusedWith(ServerBehaviour::AdmissionTimeoutReason) == 40; }));
  signInFromElsewhere();
  const std::size_t floodPeak = TakePeak();
  flood.clear();
  inside.clear();

  // Once the attack is over, the memory it cost is given back.
  master.driver.Steps(10);
  std::size_t after = Resident();
  const auto settled = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (after > withLobbies + kLeftBound && std::chrono::steady_clock::now() < settled) {
    master.Pump([&] { return true; });
    usleep(50000);
    after = Resident();
  }
  signInFromElsewhere();

  std::cout << "resident MiB: idle " << idle / kMiB << ", with lobbies " << withLobbies / kMiB << ", reader peak "
            << readerPeak / kMiB << ", flood peak " << floodPeak / kMiB << ", after " << after / kMiB << "\n";
  EXPECT_LE(floodPeak, withLobbies + kAttackBound);
  EXPECT_LE(after, withLobbies + kLeftBound);

  {
    engine::World::Scope scope(silentWorld.world());
    reader.reset();
  }
}

// Unadmitted connections may hold 200 places, 20 per address; a network registers 10
// accounts an hour. Flooders wait for their sign-in time-out of 60 s, which the test
// outlasts by far.
class ManyAddressLoadTest : public HostileLoadTest {
 protected:
  ManyAddressLoadTest()
      : HostileLoadTest(R"({"anonymousTimeoutSeconds": 60, "connectionsPerAddress": 20, "unadmittedConnections": 200,)"
                        R"( "registrationsPerAddressPerHour": 1000, "registrationsPerNetworkPerHour": 10})") {}

  using Sockets = std::vector<std::shared_ptr<ClientSocketLidgren>>;
  static Sockets ConnectAll(const std::vector<std::string>& addresses, int perAddress, int port) {
    Sockets sockets;
    for (const std::string& address : addresses)
      for (int i = 0; i < perAddress; ++i) {
        sockets.push_back(NewClient(address));
        sockets.back()->Connect("127.0.0.1", port);
      }
    return sockets;
  }
  static std::size_t Count(const Sockets& sockets, const std::function<bool(const ClientSocketLidgren&)>& which) {
    return static_cast<std::size_t>(std::count_if(sockets.begin(), sockets.end(), [&](const auto& c) { return which(*c); }));
  }
  static std::vector<std::string> Addresses(const std::string& network, int count) {
    std::vector<std::string> addresses;
    for (int i = 1; i <= count; ++i) addresses.push_back(network + std::to_string(i));
    return addresses;
  }
};

TEST_F(ManyAddressLoadTest, FloodsFromManyAddressesNeitherDisplaceTheAdmittedNorKeepNewPlayersOut) {
  const int port = StartMaster({}, "master server listening");
  Testing::MasterFixture master({.externalPort = port});
  const auto pump = [&](const std::function<bool()>& done) {
    return master.Pump([&] { return Resident() > 0 && done(); }, std::chrono::seconds(120));
  };
  int signIns = 0;
  const auto signInFrom = [&](const std::string& address) {
    master.clientAddress = address;
    auto& player = master.SignedIn("many" + std::to_string(++signIns));
    EXPECT_TRUE(player.socket->IsConnected()) << "sign-in " << signIns << " from " << address;
    player.socket->Disconnect();
  };
  master.clientAddress = "127.0.1.2";
  auto& keeper = master.SignedIn("keeper");
  const auto keeperServed = [&] {
    EXPECT_TRUE(keeper.socket->IsConnected());
    const Testing::Answer games =
        master.Ask(keeper, HrxOpCodes::FindGames, Networking::SerializationExtensions::ToBytes(StringMap{}));
    EXPECT_EQ(games.status, ResponseStatus::Success) << games.Text();
  };
  const std::size_t idle = Resident();
  TakePeak();

  // 30 addresses of 20 anonymous connections each: 600 arrivals for 200 places. Each arrival
  // past them displaces the oldest waiting one, so 400 are told why and 200 stay waiting.
  Sockets flood = ConnectAll(Addresses("127.0.2.", 30), 20, port);
  const auto displaced = [&] {
    return Count(flood, [](const auto& c) { return c.disconnectReason() == ServerBehaviour::DisplacedReason; });
  };
  const auto waiting = [&] { return Count(flood, [](const auto& c) { return c.IsConnected(); }); };
  ASSERT_TRUE(pump([&] { return displaced() == 400 && waiting() == 200; }))
      << displaced() << " displaced, " << waiting() << " waiting";
  keeperServed();
  // A newcomer takes the place of the oldest flooder; once signed in it holds a place of its
  // own that the flood can no longer take.
  signInFrom("127.0.3.1");
  EXPECT_EQ(waiting(), 199u);
  keeperServed();

  // A burst of 300 connections from one address: no more than 20 are in at a time (those
  // that get in displace flooders until the burst's address holds the most, then one
  // another), the rest are refused at once, and none of it keeps a player from another
  // address out.
  Sockets burst = ConnectAll({"127.0.4.1"}, 300, port);
  const auto told = [&](std::string_view reason) {
    return Count(burst, [&](const auto& c) { return c.disconnectReason() == reason; });
  };
  ASSERT_TRUE(pump([&] {
    return told(ServerBehaviour::TooManyConnectionsReason) + told(ServerBehaviour::TooManyNewConnectionsReason) +
               told(ServerBehaviour::DisplacedReason) + Count(burst, [](const auto& c) { return c.IsConnected(); }) ==
           300;
  }));
  EXPECT_LE(Count(burst, [](const auto& c) { return c.IsConnected(); }), 20u);
  // Refused before they cost a place: past the address's open connections or past its
  // allowance of new ones (twice as many).
  EXPECT_GE(told(ServerBehaviour::TooManyConnectionsReason) + told(ServerBehaviour::TooManyNewConnectionsReason), 260u);
  signInFrom("127.0.5.1");
  keeperServed();

  // Ten addresses of one network use up its hourly registrations; other networks go on.
  for (const std::string& address : Addresses("127.0.6.", 10)) signInFrom(address);
  signInFrom("127.0.7.1");
  keeperServed();
  const std::size_t peak = TakePeak();
  std::cout << "resident MiB: idle " << idle / kMiB << ", peak under the floods " << peak / kMiB << "\n";
  EXPECT_LE(peak, idle + kAttackBound);
}

// Reconnect storms, run in every frame of the test's world (the frames that carry the
// players' sign-ins), at up to `perSecond` new connections: each address keeps `hold`
// connections open and opens a new one for each that ends; with `churn` it also drops its
// oldest one for each new one, so it reconnects for ever.
class ReconnectStorm {
 public:
  ReconnectStorm(std::vector<std::string> addresses, std::size_t hold, bool churn, double perSecond, int port,
                 std::function<void()> everyFrame)
      : addresses_(std::move(addresses)),
        hold_(hold),
        churn_(churn),
        perSecond_(perSecond),
        port_(port),
        held_(addresses_.size()),
        started_(std::chrono::steady_clock::now()),
        everyFrame_(std::move(everyFrame)) {
    token_ = engine::World::Current().AddPhaseCallback(engine::FramePhase::AsyncOperations, [this] {
      Round();
      everyFrame_();
    });
  }
  ~ReconnectStorm() {
    engine::World::Current().RemovePhaseCallback(token_);
    held_.clear();
  }
  std::size_t attempts() const { return attempts_; }

 private:
  void Round() {
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started_).count();
    const auto due = static_cast<std::size_t>(seconds * perSecond_);
    for (std::size_t i = 0; i < addresses_.size() && attempts_ < due; ++i) {
      auto& open = held_[i];
      std::erase_if(open, [](const auto& c) { return c->ConnectionStatus() == engine::RudpConnectionStatus::Disconnected; });
      if (churn_ && open.size() >= hold_) open.pop_front();
      while (open.size() < hold_ && attempts_ < due) {
        engine::RudpConfig config(kAppId);
        config.localAddress = addresses_[i];
        config.dualStack = false;
        auto client = std::make_unique<engine::RudpClient>(std::move(config));
        if (!client->Start() || !client->Connect("127.0.0.1", port_)) break;
        open.push_back(std::move(client));
        ++attempts_;
      }
    }
  }

  const std::vector<std::string> addresses_;
  const std::size_t hold_;
  const bool churn_;
  const double perSecond_;
  const int port_;
  std::vector<std::deque<std::unique_ptr<engine::RudpClient>>> held_;
  const std::chrono::steady_clock::time_point started_;
  const std::function<void()> everyFrame_;
  std::size_t attempts_ = 0;
  engine::World::PhaseToken token_ = 0;
};

// The master's limits as deployed (50 connections per address, 1,000 waiting to sign in)
// under two storms: one address reconnecting as fast as it can, then 45 addresses holding
// 50 connections each and reopening every one that ends. Players from other addresses sign
// in all the while; how long each took is printed. Most of that time is the test's own: each
// sign-in's client makes an RSA key pair of 2,048 bits for its key exchange (about 94% of a
// sign-in's time in a profile of a debug run, the master's process about a fifth of the
// samples), and making one takes from under 0.1 s to near 1 s on a busy machine, whatever the
// storm; the master's own rates are measured in bench_master_auth.
class ReconnectStormTest : public HostileLoadTest {
 protected:
  ReconnectStormTest()
      : HostileLoadTest(R"({"registrationsPerAddressPerHour": 1000, "registrationsPerNetworkPerHour": 1000})") {}
};

TEST_F(ReconnectStormTest, PlayersFromOtherAddressesSignInWhileTheStormsRun) {
  const int port = StartMaster({}, "master server listening");
  Testing::MasterFixture master({.externalPort = port});
  int signIns = 0;
  const auto signInsDuring = [&](const ReconnectStorm& storm, const std::string& network, const char* what) {
    // Until the storm is in full swing.
    const std::size_t from = storm.attempts();
    master.Pump([&] { return storm.attempts() > from + 500; }, std::chrono::seconds(60));
    for (int i = 1; i <= 5; ++i) {
      master.clientAddress = network + std::to_string(i);
      const auto started = std::chrono::steady_clock::now();
      auto& player = master.SignedIn("storm" + std::to_string(++signIns));
      const auto took = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
      EXPECT_TRUE(player.socket->IsConnected()) << what << ": sign-in " << i << " from " << master.clientAddress;
      std::cout << what << ": sign-in " << i << " took " << took << " ms\n";
      player.socket->Disconnect();
    }
    std::cout << what << ": " << storm.attempts() - from << " connection attempts meanwhile\n";
  };
  {
    // The master's output is read all the while, so that it never waits to write it.
    ReconnectStorm storm({"127.0.8.1"}, 50, true, 1000, port, [this] { Drain(); });
    signInsDuring(storm, "127.0.9.", "one address reconnecting");
  }
  {
    std::vector<std::string> addresses;
    for (int i = 1; i <= 45; ++i) addresses.push_back("127.0." + std::to_string(10 + i) + ".1");
    ReconnectStorm storm(addresses, 50, false, 1000, port, [this] { Drain(); });
    signInsDuring(storm, "127.0.70.", "45 addresses holding 50 each");
  }
}

}  // namespace
}  // namespace Vessik::MasterServer
