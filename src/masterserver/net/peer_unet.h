#pragma once
// The peer of one engine-transport connection (runs on the engine's NetworkTransport).
// Frames go out as they are, one transport message each (the transport keeps message
// boundaries, so no length prefix), on the VessikTopology channel of the delivery method.

#include <string>
#include <string_view>

#include "masterserver/net/base_peer.h"

namespace Vessik::Networking {

class PeerUnet final : public BasePeer {
 public:
  // The connection `connectionId` of the transport host `socketId`; not connected until the
  // socket says so.
  PeerUnet(int connectionId, int socketId);
  ~PeerUnet() override { Dispose(); }

  int ConnectionId() const { return connectionId_; }
  int SocketId() const { return socketId_; }

  bool IsConnected() const override { return isConnected_; }
  void SetIsConnected(bool connected) { isConnected_ = connected; }
  // Closes the engine connection; the transport has no room for the reason.
  void Disconnect(std::string_view reason) override;
  // What the transport knows of the other end (the in-process transport: what it was given).
  std::string RemoteAddress() const override;

 protected:
  // Sends only while connected.
  void SendPlainMessage(IMessage& message, DeliveryMethod method) override;

 private:
  int connectionId_;
  int socketId_;
  bool isConnected_ = false;
};

}  // namespace Vessik::Networking
