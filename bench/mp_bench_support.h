#pragma once
// What the multiplayer benchmarks share: a transport that counts the engine's payload
// bytes (without the UDP and peer headers) on their way through another one, and one
// server world with client worlds over the game's UDP transport, stepped in lockstep, whose
// server frames are timed on this thread's CPU clock.

#include <time.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/core/world.h"
#include "engine/net/network_client.h"
#include "engine/net/network_transport.h"
#include "engine/net/transport.h"
#include "engine/testing/driver.h"
#include "gameserver/transport/lidgren_network_transport.h"

namespace bench {

// The transport with its payload bytes counted.
class CountingTransport final : public engine::INetworkTransport {
 public:
  explicit CountingTransport(std::shared_ptr<engine::INetworkTransport> inner) : inner_(std::move(inner)) {}
  std::uint64_t sent = 0;
  std::uint64_t received = 0;

  void Init() override { inner_->Init(); }
  bool IsStarted() const override { return inner_->IsStarted(); }
  void Shutdown() override { inner_->Shutdown(); }
  int AddHost(const engine::HostTopology& topology, int port) override { return inner_->AddHost(topology, port); }
  bool RemoveHost(int hostId) override { return inner_->RemoveHost(hostId); }
  int HostPort(int hostId) const override { return inner_->HostPort(hostId); }
  int Connect(int hostId, const std::string& address, int port, engine::NetworkError& error) override {
    return inner_->Connect(hostId, address, port, error);
  }
  bool Disconnect(int hostId, int connectionId, engine::NetworkError& error) override {
    return inner_->Disconnect(hostId, connectionId, error);
  }
  bool Send(int hostId, int connectionId, int channelId, std::span<const std::uint8_t> bytes,
            engine::NetworkError& error) override {
    sent += bytes.size();
    return inner_->Send(hostId, connectionId, channelId, bytes, error);
  }
  void SendToMany(int hostId, std::span<const int> connectionIds, int channelId, std::span<const std::uint8_t> bytes,
                  std::span<engine::SendOutcome> outcomes) override {
    sent += bytes.size() * connectionIds.size();
    inner_->SendToMany(hostId, connectionIds, channelId, bytes, outcomes);
  }
  engine::ReceivedEvent Receive(int hostId, std::span<std::uint8_t> buffer) override {
    engine::ReceivedEvent event = inner_->Receive(hostId, buffer);
    if (event.type == engine::NetworkEventType::Data) received += static_cast<std::uint64_t>(event.receivedSize);
    return event;
  }
  std::string RemoteAddress(int hostId, int connectionId) const override {
    return inner_->RemoteAddress(hostId, connectionId);
  }

 private:
  std::shared_ptr<engine::INetworkTransport> inner_;
};

inline double ThreadCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// World 0 is the server's, 1..clients the clients'; each has its own counting transport,
// active in it. Destroyed clients first, the server last.
class LockstepWorlds {
 public:
  struct Side {
    std::unique_ptr<engine::testing::TestWorld> world;
    std::shared_ptr<CountingTransport> transport;
  };

  explicit LockstepWorlds(int clients) : sides(static_cast<std::size_t>(clients + 1)) {
    for (Side& side : sides) {
      side.world = std::make_unique<engine::testing::TestWorld>();
      engine::World::Scope scope(side.world->world());
      side.transport = std::make_shared<CountingTransport>(std::make_shared<Korvane::LidgrenNetworkTransport>());
      engine::NetworkTransport::SetActive(side.transport);
    }
  }
  ~LockstepWorlds() {
    while (!sides.empty()) sides.pop_back();
  }
  int clients() const { return static_cast<int>(sides.size()) - 1; }
  engine::World& world(int index) { return sides[static_cast<std::size_t>(index)].world->world(); }

  void StepAll(double frame) {
    for (Side& side : sides) side.world->Step(frame);
  }
  // Steps until every client world holds at least `objects` networked objects, then one
  // second more; false when maxFrames were not enough.
  bool WaitForObjects(std::size_t objects, double frame, int maxFrames = 6000) {
    auto everyone = [&] {
      for (int i = 1; i <= clients(); ++i) {
        engine::World::Scope scope(world(i));
        if (engine::ClientScene::objects().size() < objects) return false;
      }
      return true;
    };
    for (int frames = 0; !everyone(); ++frames) {
      if (frames >= maxFrames) return false;
      StepAll(frame);
    }
    for (int i = 0; i < static_cast<int>(1 / frame); ++i) StepAll(frame);
    return true;
  }
  // Steps `frames` frames from zeroed counters; the server world's CPU seconds.
  double Measure(int frames, double frame) {
    for (Side& side : sides) side.transport->sent = side.transport->received = 0;
    double serverCpu = 0;
    for (int f = 0; f < frames; ++f) {
      const double before = ThreadCpuSeconds();
      sides[0].world->Step(frame);
      serverCpu += ThreadCpuSeconds() - before;
      for (std::size_t i = 1; i < sides.size(); ++i) sides[i].world->Step(frame);
    }
    return serverCpu;
  }
  // The clients' bytes since the last Measure began.
  std::uint64_t ClientBytesSent() const { return Sum(&CountingTransport::sent); }
  std::uint64_t ClientBytesReceived() const { return Sum(&CountingTransport::received); }
  std::uint64_t ServerBytesSent() const { return sides[0].transport->sent; }

  std::vector<Side> sides;

 private:
  std::uint64_t Sum(std::uint64_t CountingTransport::*field) const {
    std::uint64_t total = 0;
    for (std::size_t i = 1; i < sides.size(); ++i) total += (*sides[i].transport).*field;
    return total;
  }
};

}  // namespace bench
