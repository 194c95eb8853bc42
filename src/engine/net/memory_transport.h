#pragma once
// MemoryTransport: the default transport, in process and deterministic. Transports joined
// to the same hub reach each other's hosts by port (the address is not looked at); the
// process-wide hub joins every world of the process.
//
// A connect to a port with a host is accepted at once (both ends see Connect at their next
// Receive), refused with a Disconnect when that host has accepted its limit, and never
// answered when no host has the port. Messages wait in the receiving host in the order they were sent.
// A disconnect reaches the other end after the messages its closer sent before it.
//
// A connection carries no address unless the connecting transport was given one
// (SetSourceAddress): then the accepting end reads it as the connection's remote address,
// which is what limits kept per address need.
//
// Tests script the network per channel kind: a delay in seconds of the receiving world's
// real time, and a loss rate for unreliable kinds, drawn from a seeded generator. Order
// within a channel is kept whatever the delays.

#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>

#include "engine/net/transport.h"

namespace engine {

class World;
class MemoryHub;

struct ChannelConditions {
  double delaySeconds = 0;
  double lossRate = 0;  // 0 to 1, the share of messages dropped
};

class MemoryTransport : public INetworkTransport {
 public:
  static constexpr int FirstFreePort = 49152;  // where ports for port 0 are taken from
  static constexpr std::uint64_t DefaultLossSeed = 12345;

  // Joined to the process-wide hub; delays are measured on the world current now.
  MemoryTransport();
  // Joined to the given hub (see NewHub), for transports kept apart from the rest; null
  // joins the process-wide hub.
  explicit MemoryTransport(std::shared_ptr<MemoryHub> hub);
  ~MemoryTransport() override;
  MemoryTransport(const MemoryTransport&) = delete;
  MemoryTransport& operator=(const MemoryTransport&) = delete;

  static std::shared_ptr<MemoryHub> NewHub();

  // Applies to what this transport sends on channels of that kind from now on. Throws
  // std::invalid_argument for a negative delay, a rate outside 0 to 1, or loss on a
  // reliable kind (a reliable channel does not lose messages).
  void SetConditions(QosType kind, ChannelConditions conditions);
  // Restarts the loss generator.
  void SetLossSeed(std::uint64_t seed);
  // The address the connections this transport starts from now on come from; empty: none.
  void SetSourceAddress(std::string address);

  void Init() override { started_ = true; }
  bool IsStarted() const override { return started_; }
  void Shutdown() override;
  int AddHost(const HostTopology& topology, int port) override;
  bool RemoveHost(int hostId) override;
  int HostPort(int hostId) const override;
  int Connect(int hostId, const std::string& address, int port, NetworkError& error) override;
  bool Disconnect(int hostId, int connectionId, NetworkError& error) override;
  bool Send(int hostId, int connectionId, int channelId, std::span<const std::uint8_t> bytes,
            NetworkError& error) override;
  ReceivedEvent Receive(int hostId, std::span<std::uint8_t> buffer) override;
  std::string RemoteAddress(int hostId, int connectionId) const override;

 private:
  friend class MemoryHub;
  struct Host;
  bool Drops(QosType kind);
  void RemoveHostLocked(int hostId);

  std::shared_ptr<MemoryHub> hub_;
  World* world_;
  bool started_ = false;
  int nextHostId_ = 0;
  std::map<int, std::shared_ptr<Host>> hosts_;
  std::map<QosType, ChannelConditions> conditions_;
  std::uint64_t lossState_ = DefaultLossSeed;
  std::string sourceAddress_;
};

}  // namespace engine
