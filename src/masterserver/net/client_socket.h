#pragma once
// The connecting end of one connection, whatever the transport underneath.
//
// IClientSocket is what callers hold. BaseClientSocket carries everything the transports
// share: the current peer and the send forms that go through it (dropped silently while
// there is none), the three events, the handler table for what the other side pushes,
// WaitConnection, the connection listeners and Reconnect. A transport implements the
// status queries, DoConnect, Disconnect and Update, and installs each new peer with
// AttachPeer so its messages reach the handler table.
//
// Everything here runs on the main thread.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/core/event.h"
#include "masterserver/net/packet_handler_table.h"
#include "masterserver/net/peer.h"
#include "masterserver/net/updatable.h"

namespace Vessik::Networking {

enum class ConnectionStatus : std::uint8_t {
  None = 0,
  Connecting = 1,
  Connected = 2,
  Disconnected = 3,
};

class IClientSocket;
// Called once by WaitConnection: when connected, or when the wait timed out (check
// IsConnected).
using ConnectionCallback = std::function<void(IClientSocket& socket)>;

class IClientSocket {
 public:
  static constexpr int DefaultConnectTimeoutMillis = 10000;
  static constexpr float DefaultWaitSeconds = 10.0F;

  virtual ~IClientSocket() = default;

  virtual ConnectionStatus Status() const = 0;
  virtual bool IsConnected() const = 0;
  virtual bool IsConnecting() const = 0;
  virtual std::string ConnectionIp() const = 0;
  virtual int ConnectionPort() const = 0;

  virtual engine::Event<>& Connected() = 0;
  virtual engine::Event<>& Disconnected() = 0;
  virtual engine::Event<ConnectionStatus>& StatusChanged() = 0;

  // Not every transport uses the time-out.
  void Connect(const std::string& ip, int port, int timeoutMillis) { DoConnect(ip, port, timeoutMillis); }
  void Connect(const std::string& ip, int port) { DoConnect(ip, port, DefaultConnectTimeoutMillis); }

  virtual void WaitConnection(ConnectionCallback connectionCallback, float timeoutSeconds) = 0;
  void WaitConnection(ConnectionCallback connectionCallback) {
    WaitConnection(std::move(connectionCallback), DefaultWaitSeconds);
  }
  // Subscribes to Connected; the token removes the listener again.
  virtual engine::EventToken AddConnectionListener(std::function<void()> callback,
                                                   bool invokeInstantlyIfConnected = true) = 0;
  virtual void RemoveConnectionListener(engine::EventToken callback) = 0;

  // Handlers for what the other side sends without being asked; one per operation code.
  virtual std::shared_ptr<IPacketHandler> SetHandler(std::shared_ptr<IPacketHandler> handler) = 0;
  virtual std::shared_ptr<IPacketHandler> SetHandler(std::int16_t opCode,
                                                     IncommingMessageHandler handlerMethod) = 0;
  virtual void RemoveHandler(const std::shared_ptr<IPacketHandler>& handler) = 0;

  // Disconnect, then Connect again to the stored address and port.
  virtual void Reconnect() = 0;
  virtual void Disconnect() = 0;

 protected:
  virtual void DoConnect(const std::string& ip, int port, int timeoutMillis) = 0;
};

class BaseClientSocket : public IMsgDispatcher, public IClientSocket, public IUpdatable {
 public:
  BaseClientSocket();
  ~BaseClientSocket() override;
  BaseClientSocket(const BaseClientSocket&) = delete;
  BaseClientSocket& operator=(const BaseClientSocket&) = delete;

  // The peer of the current connection; null before the first Connect.
  std::shared_ptr<IPeer> Peer() const override { return peer_; }

  engine::Event<>& Connected() override { return connected_; }
  engine::Event<>& Disconnected() override { return disconnected_; }
  engine::Event<ConnectionStatus>& StatusChanged() override { return statusChanged_; }

  using IClientSocket::WaitConnection;
  void WaitConnection(ConnectionCallback connectionCallback, float timeoutSeconds) override;
  engine::EventToken AddConnectionListener(std::function<void()> callback,
                                           bool invokeInstantlyIfConnected = true) override;
  void RemoveConnectionListener(engine::EventToken callback) override;

  std::shared_ptr<IPacketHandler> SetHandler(std::shared_ptr<IPacketHandler> handler) override;
  std::shared_ptr<IPacketHandler> SetHandler(std::int16_t opCode, IncommingMessageHandler handlerMethod) override;
  void RemoveHandler(const std::shared_ptr<IPacketHandler>& handler) override;

  void Reconnect() override;

 protected:
  std::int32_t SendAcknowledgedMessage(IMessage& message, ResponseCallback responseCallback, int timeoutSecs,
                                       DeliveryMethod method) override;
  void SendPlainMessage(IMessage& message, DeliveryMethod method) override;

  // Makes `peer` the current peer and routes its messages to the handler table; the
  // previous peer, if any, stops being routed (the caller disposes it).
  void AttachPeer(std::shared_ptr<IPeer> peer);
  // Stops routing the current peer and clears it; returns it for disposal.
  std::shared_ptr<IPeer> DetachPeer();

 private:
  std::shared_ptr<IPeer> peer_;
  engine::EventToken peerMessageToken_;
  PacketHandlerTable handlers_;
  engine::Event<> connected_;
  engine::Event<> disconnected_;
  engine::Event<ConnectionStatus> statusChanged_;
  // Lets a WaitConnection time-out that fires after the socket is gone do nothing.
  std::shared_ptr<BaseClientSocket*> self_;
};

}  // namespace Vessik::Networking
