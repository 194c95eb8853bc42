#include "masterserver/net/peer_unet.h"

#include <vector>

#include "engine/net/network_transport.h"
#include "masterserver/net/vessik_topology.h"

namespace Vessik::Networking {

namespace {

// Taken from the shared topology once for the process, whatever topology a socket uses.
struct Channels {
  int reliable = VessikTopology::ReliableChannel();
  int reliableSequenced = VessikTopology::ReliableSequencedChannel();
  int unreliable = VessikTopology::UnreliableChannel();
};

int ChannelOf(DeliveryMethod method) {
  static const Channels channels;
  switch (method) {
    case DeliveryMethod::Unreliable:
      return channels.unreliable;
    case DeliveryMethod::ReliableSequenced:
      return channels.reliableSequenced;
    case DeliveryMethod::Reliable:
      break;
  }
  return channels.reliable;
}

}  // namespace

PeerUnet::PeerUnet(int connectionId, int socketId) : connectionId_(connectionId), socketId_(socketId) {}

std::string PeerUnet::RemoteAddress() const { return engine::NetworkTransport::RemoteAddress(socketId_, connectionId_); }

void PeerUnet::Disconnect(std::string_view) {
  engine::NetworkError error;
  engine::NetworkTransport::Disconnect(socketId_, connectionId_, error);
}

void PeerUnet::SendPlainMessage(IMessage& message, DeliveryMethod method) {
  if (!isConnected_) return;
  const std::vector<std::uint8_t> frame = message.ToBytes();
  engine::NetworkError error;
  engine::NetworkTransport::Send(socketId_, connectionId_, ChannelOf(method), frame, error);
}

}  // namespace Vessik::Networking
