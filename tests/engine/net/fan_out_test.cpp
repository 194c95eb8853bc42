// One message to many connections: every connection gets it once and intact, the server's
// remote connections through one transport send (where a transport can share one packet),
// and a connection that is gone fails the fan-out without keeping it from the others.
// In process.
#include "engine/net/network_fan_out.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/net/memory_transport.h"
#include "engine/net/network_client.h"
#include "engine/net/network_server.h"
#include "engine/net/network_transport.h"
#include "engine/testing/driver.h"

namespace engine {
namespace {

using Bytes = std::vector<std::uint8_t>;
constexpr std::int16_t kShout = 100;

// The server's transport, with its sends written down.
class SendRecordingTransport final : public INetworkTransport {
 public:
  explicit SendRecordingTransport(std::shared_ptr<INetworkTransport> inner) : inner_(std::move(inner)) {}
  int singleSends = 0;
  std::vector<std::vector<int>> manySends;  // the connection ids of each

  void Init() override { inner_->Init(); }
  bool IsStarted() const override { return inner_->IsStarted(); }
  void Shutdown() override { inner_->Shutdown(); }
  int AddHost(const HostTopology& topology, int port) override { return inner_->AddHost(topology, port); }
  bool RemoveHost(int hostId) override { return inner_->RemoveHost(hostId); }
  int HostPort(int hostId) const override { return inner_->HostPort(hostId); }
  int Connect(int hostId, const std::string& address, int port, NetworkError& error) override {
    return inner_->Connect(hostId, address, port, error);
  }
  bool Disconnect(int hostId, int connectionId, NetworkError& error) override {
    return inner_->Disconnect(hostId, connectionId, error);
  }
  bool Send(int hostId, int connectionId, int channelId, std::span<const std::uint8_t> bytes,
            NetworkError& error) override {
    ++singleSends;
    return inner_->Send(hostId, connectionId, channelId, bytes, error);
  }
  void SendToMany(int hostId, std::span<const int> connectionIds, int channelId, std::span<const std::uint8_t> bytes,
                  std::span<SendOutcome> outcomes) override {
    manySends.emplace_back(connectionIds.begin(), connectionIds.end());
    inner_->SendToMany(hostId, connectionIds, channelId, bytes, outcomes);
  }
  ReceivedEvent Receive(int hostId, std::span<std::uint8_t> buffer) override { return inner_->Receive(hostId, buffer); }

 private:
  std::shared_ptr<INetworkTransport> inner_;
};

// A server world and three client worlds, connected; each client keeps the shouts it gets.
class FanOutTest : public ::testing::Test {
 protected:
  static constexpr int kClients = 3;

  void SetUp() override {
    auto hub = MemoryTransport::NewHub();
    recording_ = std::make_shared<SendRecordingTransport>(std::make_shared<MemoryTransport>(hub));
    NetworkTransport::SetActive(recording_);
    ASSERT_TRUE(NetworkServer::Listen(0));
    const int port = NetworkServer::listenPort();
    for (int i = 1; i <= kClients; ++i) {
      d_.MakeCurrent(i);
      NetworkTransport::SetActive(std::make_shared<MemoryTransport>(hub));
      clients_[i] = std::make_unique<NetworkClient>();
      clients_[i]->RegisterHandler(kShout, [this, i](NetworkMessage& m) {
        shouts_[i].push_back(m.reader->ReadBytesAndSize());
      });
      clients_[i]->Connect("127.0.0.1", port);
      // One at a time: the server's connection ids follow the clients' order.
      ASSERT_TRUE(d_.RunUntil([&] {
        d_.MakeCurrent(0);
        return std::count_if(NetworkServer::connections().begin(), NetworkServer::connections().end(),
                             [](NetworkConnection* c) { return c != nullptr; }) == i;
      }));
    }
    d_.MakeCurrent(0);
    for (NetworkConnection* conn : NetworkServer::connections())
      if (conn) server_.push_back(conn);
  }
  void TearDown() override {
    for (int i = 1; i <= kClients; ++i) {
      d_.MakeCurrent(i);
      clients_[i].reset();
    }
    d_.MakeCurrent(0);
    NetworkServer::Shutdown();
  }

  void Settle() {
    for (int i = 0; i < 3; ++i) d_.Step();
  }
  static Bytes Shout(const Bytes& payload) {
    NetworkWriter w;
    w.StartMessage(kShout);
    w.WriteBytesAndSize(payload);
    w.FinishMessage();
    const auto span = w.AsSpan();
    return Bytes(span.begin(), span.end());
  }

  testing::MultiDriver d_{kClients + 1};
  std::shared_ptr<SendRecordingTransport> recording_;
  std::array<std::unique_ptr<NetworkClient>, kClients + 1> clients_;
  std::array<std::vector<Bytes>, kClients + 1> shouts_;
  std::vector<NetworkConnection*> server_;  // the server's connections, in id order
};

TEST_F(FanOutTest, EveryConnectionGetsTheMessageOnceThroughOneTransportSend) {
  const Bytes payload = {1, 2, 3, 250, 0, 7};
  const Bytes message = Shout(payload);
  recording_->singleSends = 0;
  {
    NetworkFanOut fanOut;
    fanOut.Add(server_[2]);
    fanOut.Add(nullptr);
    fanOut.Add(server_[0]);
    fanOut.Add(server_[1]);
    EXPECT_TRUE(fanOut.Send(message, 0));
  }
  EXPECT_EQ(recording_->singleSends, 0);
  ASSERT_EQ(recording_->manySends.size(), 1u);
  std::vector<int> ids = recording_->manySends[0];
  std::sort(ids.begin(), ids.end());
  EXPECT_EQ(ids, (std::vector<int>{server_[0]->connectionId, server_[1]->connectionId, server_[2]->connectionId}));
  Settle();
  for (int i = 1; i <= kClients; ++i) EXPECT_EQ(shouts_[i], std::vector<Bytes>{payload}) << "client " << i;
}

TEST_F(FanOutTest, AConnectionThatIsGoneFailsTheFanOutAndTheOthersStillGetIt) {
  server_[1]->Disconnect();
  // One the transport does not know (any more): gone without an error line.
  NetworkConnection unknown(server_[0]->hostId, 99, "127.0.0.1");
  d_.ClearLogs();
  {
    NetworkFanOut fanOut;
    for (NetworkConnection* conn : {server_[0], server_[1], &unknown, server_[2]}) fanOut.Add(conn);
    EXPECT_FALSE(fanOut.Send(Shout({9}), 0));
  }
  Settle();
  EXPECT_EQ(shouts_[1], std::vector<Bytes>{Bytes{9}});
  EXPECT_TRUE(shouts_[2].empty());
  EXPECT_EQ(shouts_[3], std::vector<Bytes>{Bytes{9}});
  for (const LogLine& line : d_.logs()) EXPECT_NE(line.severity, LogSeverity::Error) << line.text;

  // A fan-out with nobody in it sends nothing and fails nothing.
  NetworkFanOut empty;
  EXPECT_TRUE(empty.Send(Shout({1}), 0));
}

}  // namespace
}  // namespace engine
