#pragma once
// LidgrenNetworkTransport: the transport the multiplayer layer uses between phones and game
// servers, over the reliable-UDP peer. Every engine host is one peer: a client peer for a
// host opened on port 0, a server peer on any other port. A client peer has one connection,
// id 1; a server peer numbers its connected clients from 1, never reusing an id.
//
// Channels: each channel of the host's connection configuration goes by the delivery method
// of its kind, on the sequence channel that counts the earlier channels of the same kind.
// A channel without an entry sends reliable ordered on sequence channel 0, and what arrives
// by a (method, sequence channel) pair without an entry is reported on channel 0.
//
// On the wire a data packet is the delivery method byte, the sequence channel byte, then the
// engine's bytes. The peer carries no sequence channel of its own, and the leading method
// byte (never 0) keeps a data packet from reading as the peer's reason packet.

#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "engine/net/network_writer.h"
#include "engine/net/transport.h"
#include "engine/rudp/rudp.h"

namespace Korvane {

class LidgrenNetworkTransport final : public engine::INetworkTransport {
 public:
  static constexpr const char* AppIdentifier = "KorvaneServer";
  // The longest packet a peer takes in: the two header bytes and one message of the layer.
  static constexpr std::size_t kMaxPacketBytes = 2 + engine::NetworkWriter::MaxMessageSize;

  struct LidgrenChannel {
    engine::RudpDeliveryMethod deliveryMethod = engine::RudpDeliveryMethod::ReliableOrdered;
    int sequenceChannel = 0;
    friend auto operator<=>(const LidgrenChannel&, const LidgrenChannel&) = default;
  };
  using ChannelMap = std::map<int, LidgrenChannel>;
  using ReverseChannelMap = std::map<LidgrenChannel, int>;

  static engine::RudpDeliveryMethod DeliveryMethodOf(engine::QosType kind);
  // Both maps of a connection configuration, as a peer builds them.
  static std::pair<ChannelMap, ReverseChannelMap> MapChannels(const engine::ConnectionConfig& config);
  // The peer settings of a host: server (port given) or client (port 0).
  static engine::RudpConfig PeerConfig(int port, int maximumConnections);
  // Unfinished handshakes one address may hold on a server peer; a newer connect from it
  // frees the slot of its oldest.
  static constexpr int DefaultHandshakesPerAddress = 8;

  LidgrenNetworkTransport();
  ~LidgrenNetworkTransport() override;
  LidgrenNetworkTransport(const LidgrenNetworkTransport&) = delete;
  LidgrenNetworkTransport& operator=(const LidgrenNetworkTransport&) = delete;

  void Init() override { isStarted_ = true; }
  bool IsStarted() const override { return isStarted_; }
  // Peers are left as they are.
  void Shutdown() override { isStarted_ = false; }
  int AddHost(const engine::HostTopology& topology, int port) override;
  // The same as AddHost.
  int AddWebsocketHost(const engine::HostTopology& topology, int port) { return AddHost(topology, port); }
  // Stops the peer; its id stays taken.
  bool RemoveHost(int hostId) override;
  int HostPort(int hostId) const override;
  int Connect(int hostId, const std::string& address, int port, engine::NetworkError& error) override;
  bool Disconnect(int hostId, int connectionId, engine::NetworkError& error) override;
  bool Send(int hostId, int connectionId, int channelId, std::span<const std::uint8_t> bytes,
            engine::NetworkError& error) override;
  // On a server peer one packet, shared by every connection it goes to.
  void SendToMany(int hostId, std::span<const int> connectionIds, int channelId, std::span<const std::uint8_t> bytes,
                  std::span<engine::SendOutcome> outcomes) override;
  engine::ReceivedEvent Receive(int hostId, std::span<std::uint8_t> buffer) override;
  std::string RemoteAddress(int hostId, int connectionId) const override;
  // On a server peer: asked before each client is let in (the peer asks for approval).
  bool SetConnectFilter(int hostId, ConnectFilter filter) override;
  // The local IPv4 address the client peers opened from now on bind to; empty (the
  // default): any address of either family.
  void SetClientLocalAddress(std::string address) { clientLocalAddress_ = std::move(address); }
  // The bound on unfinished handshakes per address of the server peers opened from now on.
  void SetHandshakesPerAddress(int bound) { handshakesPerAddress_ = bound; }

  // The remote address and port of a connection; none, 0 and WrongConnection when there is
  // none. network is all ones and node 0.
  struct ConnectionInfo {
    std::string address;
    int port = 0;
    std::uint64_t network = ~std::uint64_t{0};
    std::uint16_t node = 0;
  };
  ConnectionInfo GetConnectionInfo(int hostId, int connectionId, engine::NetworkError& error) const;
  // The connection's average round trip in milliseconds, rounded down.
  int GetCurrentRTT(int hostId, int connectionId, engine::NetworkError& error) const;

 private:
  struct NetworkPeer;
  NetworkPeer* FindPeer(int hostId, engine::NetworkError& error) const;
  std::shared_ptr<engine::RudpConnection> FindConnection(const NetworkPeer& peer, int connectionId) const;

  // The packet header of a channel of the peer.
  static LidgrenChannel ChannelOf(const NetworkPeer& peer, int channelId);
  static void LogFailedSend(int channelId, engine::RudpSendResult result);

  // By id, for the per-message lookup; ids count from 1 and stay taken.
  std::vector<std::unique_ptr<NetworkPeer>> peersById_;
  // SendToMany's lists, kept between calls.
  std::vector<engine::RudpConnection*> manyConnections_;
  std::vector<engine::RudpSendResult> manyResults_;
  bool isStarted_ = false;
  int nextPeerId_ = 1;
  std::string clientLocalAddress_;
  int handshakesPerAddress_ = DefaultHandshakesPerAddress;
};

}  // namespace Korvane
