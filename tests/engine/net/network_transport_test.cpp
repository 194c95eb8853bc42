#include "engine/net/network_transport.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/net/memory_transport.h"
#include "engine/testing/driver.h"

namespace engine {
namespace {

// One reliable channel, reached as channel 0 in the sends below, and up to 8 default connections.
// That 8 is what the recorded "AddHost 8 0" line shows.
HostTopology OneChannel() {
  ConnectionConfig config;
  config.AddChannel(QosType::Reliable);
  return HostTopology(config, 8);
}

// Records what the facade forwards to it.
class RecordingTransport final : public INetworkTransport {
 public:
  // Calls in arrival order with their arguments flattened to text, so one vector comparison checks
  // order and values together. The const queries IsStarted and HostPort add no entry.
  std::vector<std::string> calls;
  void Init() override { calls.push_back("Init"); }
  bool IsStarted() const override { return true; }
  void Shutdown() override { calls.push_back("Shutdown"); }
  int AddHost(const HostTopology& topology, int port) override {
    calls.push_back("AddHost " + std::to_string(topology.MaxDefaultConnections()) + " " + std::to_string(port));
    // The fixed results differ from one another (host 7, connection 3, port 1000 + hostId), so a
    // forwarder that mixed up or dropped a return value would be noticed.
    return 7;
  }
  bool RemoveHost(int hostId) override {
    calls.push_back("RemoveHost " + std::to_string(hostId));
    return true;
  }
  int HostPort(int hostId) const override { return 1000 + hostId; }
  int Connect(int hostId, const std::string& address, int port, NetworkError& error) override {
    calls.push_back("Connect " + std::to_string(hostId) + " " + address + " " + std::to_string(port));
    error = NetworkError::Ok;
    return 3;
  }
  bool Disconnect(int hostId, int connectionId, NetworkError& error) override {
    calls.push_back("Disconnect " + std::to_string(hostId) + " " + std::to_string(connectionId));
    // Connect and Send set Ok, so this differing value shows that the caller's own error variable
    // is the one being written.
    error = NetworkError::WrongConnection;
    return false;
  }
  bool Send(int hostId, int connectionId, int channelId, std::span<const std::uint8_t> bytes,
            NetworkError& error) override {
    calls.push_back("Send " + std::to_string(hostId) + " " + std::to_string(connectionId) + " " +
                    std::to_string(channelId) + " " + std::to_string(bytes.size()));
    error = NetworkError::Ok;
    return true;
  }
  ReceivedEvent Receive(int hostId, std::span<std::uint8_t> buffer) override {
    calls.push_back("Receive " + std::to_string(hostId) + " " + std::to_string(buffer.size()));
    // The 2 is the receivedSize the test reads back. The buffer itself is left untouched.
    return {NetworkEventType::Data, 3, 0, 2, NetworkError::Ok};
  }
};

TEST(NetworkTransportTest, ForwardsToTheInstalledTransport) {
  testing::Driver driver;
  auto recording = std::make_shared<RecordingTransport>();
  NetworkTransport::SetActive(recording);
  EXPECT_EQ(&NetworkTransport::Active(), recording.get());

  NetworkError error;
  std::array<std::uint8_t, 16> buffer{};
  const std::array<std::uint8_t, 4> bytes{};
  NetworkTransport::Init();
  EXPECT_EQ(NetworkTransport::AddHost(OneChannel(), 0), 7);
  EXPECT_EQ(NetworkTransport::HostPort(7), 1007);
  EXPECT_EQ(NetworkTransport::Connect(7, "10.0.0.1", 5000, error), 3);
  EXPECT_TRUE(NetworkTransport::Send(7, 3, 0, bytes, error));
  EXPECT_EQ(NetworkTransport::Receive(7, buffer).receivedSize, 2);
  EXPECT_FALSE(NetworkTransport::Disconnect(7, 3, error));
  EXPECT_EQ(error, NetworkError::WrongConnection);
  EXPECT_TRUE(NetworkTransport::RemoveHost(7));
  NetworkTransport::Shutdown();
  // HostPort was called too but is not in the list, because the recorder does not log it. The
  // sizes 4 and 16 come from the two arrays above, which shows the spans arrive with their full
  // length.
  EXPECT_EQ(recording->calls,
            (std::vector<std::string>{"Init", "AddHost 8 0", "Connect 7 10.0.0.1 5000", "Send 7 3 0 4", "Receive 7 16",
                                      "Disconnect 7 3", "RemoveHost 7", "Shutdown"}));

  // Uninstalling goes back to the in-process default.
  NetworkTransport::SetActive(nullptr);
  EXPECT_NE(dynamic_cast<MemoryTransport*>(&NetworkTransport::Active()), nullptr);
}

TEST(NetworkTransportTest, EachWorldHasItsOwnTransportAndTheDefaultsReachEachOther) {
  testing::MultiDriver worlds(2);
  std::array<std::uint8_t, 16> buffer{};
  NetworkError error;

  worlds.MakeCurrent(0);
  // Kept as a reference so that its address can be compared once the other world is current.
  INetworkTransport& serverTransport = NetworkTransport::Active();
  EXPECT_NE(dynamic_cast<MemoryTransport*>(&serverTransport), nullptr);
  const int server = NetworkTransport::AddHost(OneChannel(), 0);
  // The host was added with port 0, so the port the client has to dial is read back from the
  // transport.
  const int port = NetworkTransport::HostPort(server);

  worlds.MakeCurrent(1);
  EXPECT_NE(&NetworkTransport::Active(), &serverTransport);
  const int client = NetworkTransport::AddHost(OneChannel(), 0);
  // Made through the second world's own transport, yet it reaches a port opened in the first
  // world.
  const int conn = NetworkTransport::Connect(client, "127.0.0.1", port, error);
  ASSERT_EQ(error, NetworkError::Ok);
  EXPECT_EQ(NetworkTransport::Receive(client, buffer).type, NetworkEventType::Connect);
  const std::array<std::uint8_t, 3> hello{1, 2, 3};
  ASSERT_TRUE(NetworkTransport::Send(client, conn, 0, hello, error));

  worlds.MakeCurrent(0);
  // Events come out in order: the Connect has to be taken first, and the next Receive then yields
  // the three bytes.
  EXPECT_EQ(NetworkTransport::Receive(server, buffer).type, NetworkEventType::Connect);
  ReceivedEvent data = NetworkTransport::Receive(server, buffer);
  EXPECT_EQ(data.type, NetworkEventType::Data);
  EXPECT_EQ(data.receivedSize, 3);
  EXPECT_EQ(buffer[2], 3);
  NetworkTransport::RemoveHost(server);
}

TEST(NetworkTransportTest, AWorldThatEndsClosesItsConnections) {
  testing::TestWorld serverWorld;
  // Held in an optional so that the client world can be destroyed in mid-test while the server
  // world lives on.
  std::optional<testing::TestWorld> clientWorld(std::in_place);
  std::array<std::uint8_t, 16> buffer{};
  NetworkError error;

  int server = -1;
  int port = 0;
  {
    World::Scope scope(serverWorld.world());
    server = NetworkTransport::AddHost(OneChannel(), 0);
    port = NetworkTransport::HostPort(server);
  }
  {
    World::Scope scope(clientWorld->world());
    const int client = NetworkTransport::AddHost(OneChannel(), 0);
    NetworkTransport::Connect(client, "127.0.0.1", port, error);
  }
  // Neither Disconnect nor RemoveHost was called for the client, so the Disconnect the server sees
  // below can come only from the world being destroyed.
  clientWorld.reset();

  World::Scope scope(serverWorld.world());
  // The Connect is still delivered although its sender is gone, followed by a single Disconnect
  // and then an empty queue.
  EXPECT_EQ(NetworkTransport::Receive(server, buffer).type, NetworkEventType::Connect);
  EXPECT_EQ(NetworkTransport::Receive(server, buffer).type, NetworkEventType::Disconnect);
  EXPECT_EQ(NetworkTransport::Receive(server, buffer).type, NetworkEventType::Nothing);
}

}  // namespace
}  // namespace engine
