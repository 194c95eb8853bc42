#pragma once
// RudpTransport: the engine's transport interface (engine/net/transport.h) over the
// reliable-UDP peer, for real networks. Install it with NetworkTransport::SetActive.
//
// Each host is a RudpServer accepting on its port (port 0: a free one); each connection a
// host starts is a RudpClient of its own, on a free port. Connection ids count from 1 per
// host, for both kinds.
//
// Channels travel by the delivery method of their kind (DeliveryMethodOf). Channels of one
// topology that share a delivery method are not told apart on arrival: what comes by that
// method is reported on the lowest such channel.
//
// On the wire each message is one packet: the variable-length integer of its size, then its
// bytes (the form the master-server sockets use), so a message never starts like the
// peer's disconnect-reason packet. That is also why an empty message cannot be sent.
//
// The peers' settings: application identifier (both ends must agree), ping every 3 s, 180 s
// without an answer ends a connection, handshakes of 30 attempts 3 s apart.

#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "engine/net/transport.h"
#include "engine/rudp/rudp.h"

namespace engine {

class RudpTransport final : public INetworkTransport {
 public:
  static constexpr std::string_view DefaultAppIdentifier = "KorvaneServer";

  explicit RudpTransport(std::string appIdentifier = std::string(DefaultAppIdentifier));
  ~RudpTransport() override;
  RudpTransport(const RudpTransport&) = delete;
  RudpTransport& operator=(const RudpTransport&) = delete;

  // Unreliable kinds go unsequenced or sequenced; reliable ones ordered, or sequenced
  // (carried ordered, a stronger promise) for the sequenced kinds.
  static RudpDeliveryMethod DeliveryMethodOf(QosType kind);

  void Init() override { started_ = true; }
  bool IsStarted() const override { return started_; }
  void Shutdown() override;
  int AddHost(const HostTopology& topology, int port) override;
  bool RemoveHost(int hostId) override;
  int HostPort(int hostId) const override;
  // 0 (logged, with Ok) when the address does not resolve: nothing will answer.
  int Connect(int hostId, const std::string& address, int port, NetworkError& error) override;
  bool Disconnect(int hostId, int connectionId, NetworkError& error) override;
  // BadMessage for an empty message, too.
  bool Send(int hostId, int connectionId, int channelId, std::span<const std::uint8_t> bytes,
            NetworkError& error) override;
  ReceivedEvent Receive(int hostId, std::span<std::uint8_t> buffer) override;

 private:
  struct Host;
  RudpConfig MakeConfig(int port, int maximumConnections) const;
  // The event one message of the host's server (linkId 0) or of one of its clients gives.
  std::optional<ReceivedEvent> Translate(Host& host, int linkId, RudpIncomingMessage& message,
                                         std::span<std::uint8_t> buffer);

  std::string appIdentifier_;
  bool started_ = false;
  int nextHostId_ = 0;
  std::map<int, std::unique_ptr<Host>> hosts_;
};

}  // namespace engine
