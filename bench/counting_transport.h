/*
 * Stands in front of another transport and passes each call on with its arguments and result
 * unchanged, so the engine can use it wherever it takes an INetworkTransport. Only Send and
 * Receive do more, each adding to a public running total that a benchmark reads directly. No
 * method resets the totals, not even Shutdown, so the traffic of one stretch is the difference of
 * two readings.
 */
#pragma once
// A transport that counts the engine's payload bytes (without the UDP and peer headers)
// on their way through another one, for the multiplayer benchmarks.

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "engine/net/transport.h"

namespace bench {

// The transport with its payload bytes counted.
class CountingTransport final : public engine::INetworkTransport {
 public:
  // Shares ownership of the inner transport, which must not be null: the methods use it without a
  // check.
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
    // Counted per call, whatever the inner transport answers: 100 bytes sent to three connections
    // add 300.
    sent += bytes.size();
    return inner_->Send(hostId, connectionId, channelId, bytes, error);
  }
  engine::ReceivedEvent Receive(int hostId, std::span<std::uint8_t> buffer) override {
    engine::ReceivedEvent event = inner_->Receive(hostId, buffer);
    // The size is known only after the inner call, and events other than Data add nothing.
    if (event.type == engine::NetworkEventType::Data) received += static_cast<std::uint64_t>(event.receivedSize);
    return event;
  }
  std::string RemoteAddress(int hostId, int connectionId) const override {
    return inner_->RemoteAddress(hostId, connectionId);
  }

 private:
  std::shared_ptr<engine::INetworkTransport> inner_;
};

}  // namespace bench
