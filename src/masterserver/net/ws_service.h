#pragma once
// One WebSocket connection on the server, made by ServerSocketWs for each client. Runs on
// Boost.Beast (web_socket_server.h): the library thread only queues what happens (the
// open, each payload, an error, the close) and wakes the main loop; Step, once a frame on
// the main thread, hands it all to the listeners in the order it happened. A session that
// ends while payloads wait still delivers them, then its close.
//
// It also limits the message rate: in a window of at least one second a client may send
// maxMessageCountPerSecond - 1 messages; the message that reaches the limit is not
// delivered and closes the session. Windows restart on the first frame one second of real
// time (realtimeSinceStartup) after the last restart.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/core/event.h"
#include "masterserver/net/web_socket_server.h"

namespace Vessik::Networking {

class WsService final : public WebSocketBehavior, public std::enable_shared_from_this<WsService> {
 public:
  // Library thread: the session has opened; ServerSocketWs announces it from here.
  using OpenedHandler = std::function<void(const std::shared_ptr<WsService>& service)>;

  static constexpr int DefaultMaxMessageCountPerSecond = 100;

  // `wake` (any thread) is called whenever something is queued for the main thread.
  WsService(std::function<void()> wake, OpenedHandler opened,
            int maxMessageCountPerSecond = DefaultMaxMessageCountPerSecond);

  // The message that brings a window's count to this closes the session.
  const int maxMessageCountPerSecond;

  // Raised by Step, on the main thread.
  engine::Event<>& OnOpenEvent() { return onOpen_; }
  engine::Event<const std::string&>& OnCloseEvent() { return onClose_; }  // the close reason
  engine::Event<const std::string&>& OnErrorEvent() { return onError_; }  // the error text
  // The payload; a listener may take the bytes (the peer does).
  engine::Event<std::vector<std::uint8_t>&>& OnMessageEvent() { return onMessage_; }

  // Main thread, once a frame: restarts the rate window when it is due, then raises the
  // queued events in order.
  void Step();
  // Closes this session (normal closure, no reason).
  void Disconnect() { CloseSession(1000); }

 protected:
  void OnOpen() override;
  void OnMessage(std::vector<std::uint8_t>&& data) override;
  void OnError(const std::string& message) override;
  void OnClose(std::uint16_t code, const std::string& reason) override;

 private:
  struct Queued {
    enum class Kind { Open, Message, Error, Close } kind;
    std::vector<std::uint8_t> data;
    std::string text;
  };
  void Push(Queued item);

  std::function<void()> wake_;
  OpenedHandler opened_;

  std::mutex lock_;  // the queue and the rate window
  std::vector<Queued> messageQueue_;
  std::int32_t messageReceivedInLastSecond_ = 0;
  bool refused_ = false;  // the limit was reached: nothing more is taken
  // Main thread only.
  double lastResetMessageReceivedCountTimer_ = 0;
  bool windowStarted_ = false;
  double wakeRequestedFor_ = -1;
  std::vector<Queued> delivering_;

  engine::Event<> onOpen_;
  engine::Event<const std::string&> onClose_;
  engine::Event<const std::string&> onError_;
  engine::Event<std::vector<std::uint8_t>&> onMessage_;
};

}  // namespace Vessik::Networking
