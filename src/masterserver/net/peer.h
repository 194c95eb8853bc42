#pragma once
// One end of one connection, as every module sees it, and the send forms the modules use.

#include <any>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include "engine/core/event.h"
#include "engine/net/network_message.h"
#include "masterserver/net/message.h"

namespace Vessik::Networking {

class IIncommingMessage;
class IPeer;
class ISerializablePacket;

using IncommingMessagePtr = std::shared_ptr<IIncommingMessage>;
// Receives the answer to a request; `response` is null when there is none (not connected).
using ResponseCallback = std::function<void(ResponseStatus status, const IncommingMessagePtr& response)>;
using PeerActionHandler = std::function<void(IPeer& peer)>;
using IncommingMessageHandler = std::function<void(const IncommingMessagePtr& message)>;

// The send forms. Every form builds its message through MessageHelper::Create (they are
// defined in message_helper.cpp); acknowledged forms end in SendMessage(message, callback,
// timeout, method), plain ones in SendMessage(message, method).
class IMsgDispatcher {
 public:
  static constexpr int DefaultTimeoutSecs = 60;

  virtual ~IMsgDispatcher() = default;
  virtual std::shared_ptr<IPeer> Peer() const = 0;

  void SendMessage(std::int16_t opCode);
  void SendMessage(std::int16_t opCode, const ISerializablePacket& packet);
  void SendMessage(std::int16_t opCode, const ISerializablePacket& packet, DeliveryMethod method);
  void SendMessage(std::int16_t opCode, const ISerializablePacket& packet, ResponseCallback responseCallback);
  void SendMessage(std::int16_t opCode, const ISerializablePacket& packet, ResponseCallback responseCallback,
                   int timeoutSecs);
  // The same four forms with an engine message as the payload.
  void SendMessage(std::int16_t opCode, const engine::MessageBase& message);
  void SendMessage(std::int16_t opCode, const engine::MessageBase& message, DeliveryMethod method);
  void SendMessage(std::int16_t opCode, const engine::MessageBase& message, ResponseCallback responseCallback);
  void SendMessage(std::int16_t opCode, const engine::MessageBase& message, ResponseCallback responseCallback,
                   int timeoutSecs);
  void SendMessage(std::int16_t opCode, ResponseCallback responseCallback);
  void SendMessage(std::int16_t opCode, std::vector<std::uint8_t> data);
  void SendMessage(std::int16_t opCode, std::vector<std::uint8_t> data, ResponseCallback responseCallback);
  void SendMessage(std::int16_t opCode, std::vector<std::uint8_t> data, ResponseCallback responseCallback,
                   int timeoutSecs);
  void SendMessage(std::int16_t opCode, std::string_view data);
  void SendMessage(std::int16_t opCode, std::string_view data, ResponseCallback responseCallback);
  void SendMessage(std::int16_t opCode, std::string_view data, ResponseCallback responseCallback, int timeoutSecs);
  void SendMessage(std::int16_t opCode, std::int32_t data);
  void SendMessage(std::int16_t opCode, std::int32_t data, ResponseCallback responseCallback);
  void SendMessage(std::int16_t opCode, std::int32_t data, ResponseCallback responseCallback, int timeoutSecs);
  void SendMessage(IMessage& message) { SendPlainMessage(message, DeliveryMethod::Reliable); }
  void SendMessage(IMessage& message, ResponseCallback responseCallback) {
    SendAcknowledgedMessage(message, std::move(responseCallback), DefaultTimeoutSecs, DeliveryMethod::Reliable);
  }
  void SendMessage(IMessage& message, ResponseCallback responseCallback, int timeoutSecs) {
    SendAcknowledgedMessage(message, std::move(responseCallback), timeoutSecs, DeliveryMethod::Reliable);
  }
  // Waits for an answer: returns the request's id, or -1 (after calling back NotConnected)
  // when the connection is down.
  std::int32_t SendMessage(IMessage& message, ResponseCallback responseCallback, int timeoutSecs,
                           DeliveryMethod method) {
    return SendAcknowledgedMessage(message, std::move(responseCallback), timeoutSecs, method);
  }
  void SendMessage(IMessage& message, DeliveryMethod method) { SendPlainMessage(message, method); }

 protected:
  virtual std::int32_t SendAcknowledgedMessage(IMessage& message, ResponseCallback responseCallback,
                                               int timeoutSecs, DeliveryMethod method) = 0;
  virtual void SendPlainMessage(IMessage& message, DeliveryMethod method) = 0;
};

class IPeer : public IMsgDispatcher {
 public:
  virtual bool HasHighestPermission() const = 0;
  // Distinct per peer, handed out in the order peers are first asked.
  virtual std::int32_t Id() = 0;
  virtual bool IsConnected() const = 0;
  virtual engine::Event<IPeer&>& Disconnected() = 0;
  virtual engine::Event<const IncommingMessagePtr&>& MessageReceived() = 0;
  // The same event as MessageReceived.
  engine::Event<const IncommingMessagePtr&>& OnMessage() { return MessageReceived(); }
  virtual void Disconnect(std::string_view reason) = 0;

  // The source address of the connection as text ("127.0.0.1"); empty where the transport
  // has none (in-process peers). Limits kept per address use it as their key.
  virtual std::string RemoteAddress() const { return {}; }

  // A connection is admitted once it has signed in, presented a permission key or
  // registered as a spawned process. The server host disconnects connections that stay
  // unadmitted too long and holds them to a smaller message size.
  virtual void MarkAdmitted() = 0;
  virtual bool IsAdmitted() const = 0;

  // Requests sent over this connection whose answer has not come yet (nor their time-out).
  virtual std::size_t PendingRequestCount() const { return 0; }

  virtual void SetProperty(std::int32_t id, std::any data) = 0;
  // Empty when there is no value.
  virtual std::any GetProperty(std::int32_t id) const = 0;
  virtual std::any GetProperty(std::int32_t id, std::any defaultValue) const = 0;

  // One extension object per type, stored under the type named in the call.
  template <class T>
  std::shared_ptr<T> AddExtension(std::shared_ptr<T> extension) {
    SetExtension(typeid(T), extension);
    return extension;
  }
  template <class T>
  std::shared_ptr<T> GetExtension() const {
    return std::static_pointer_cast<T>(FindExtension(typeid(T)));
  }
  template <class T>
  bool HasExtension() const {
    return FindExtension(typeid(T)) != nullptr;
  }

 protected:
  virtual void SetExtension(std::type_index type, std::shared_ptr<void> extension) = 0;
  virtual std::shared_ptr<void> FindExtension(std::type_index type) const = 0;
};

// Handles one operation code (client sockets and server hosts keep one per code).
class IPacketHandler {
 public:
  virtual ~IPacketHandler() = default;
  virtual std::int16_t OpCode() const = 0;
  virtual void Handle(const IncommingMessagePtr& message) = 0;
};

class PacketHandler final : public IPacketHandler {
 public:
  PacketHandler(std::int16_t opCode, IncommingMessageHandler handler)
      : opCode_(opCode), handler_(std::move(handler)) {}
  std::int16_t OpCode() const override { return opCode_; }
  void Handle(const IncommingMessagePtr& message) override { handler_(message); }

 private:
  std::int16_t opCode_;
  IncommingMessageHandler handler_;
};

}  // namespace Vessik::Networking
