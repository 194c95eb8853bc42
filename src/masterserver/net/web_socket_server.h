#pragma once
// The listening side of WebSocket, under ServerSocketWs. Runs on Boost.Beast over Asio: one
// library thread accepts connections, answers the opening handshakes and reads every
// session. A send starts its write on the sending thread when the session is free (the
// frame is then on the wire without waiting for the library thread to wake), else it waits
// for the library thread. A connection is served by the behaviour that the factory of its
// path makes; the server calls the behaviour on its library thread and nowhere else.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Vessik::Networking {

namespace ws_detail {
struct Session;
struct ServerCore;
}  // namespace ws_detail

// One connection as its behaviour sees it. The callbacks run on the library thread, one at
// a time and in the order the events happened; SendData and CloseSession may be called
// from any thread and do nothing once the session has ended.
class WebSocketBehavior {
 public:
  virtual ~WebSocketBehavior() = default;

  // 32 hexadecimal digits, distinct per session.
  const std::string& ID() const { return id_; }

  // Sends one binary message.
  void SendData(std::vector<std::uint8_t> data);
  // Starts the closing handshake with this code and reason.
  void CloseSession(std::uint16_t code = 1000, std::string reason = {});
  // Ends the session at once and frees what still waits to be written, without a closing
  // handshake (OnClose follows with 1006): for a client that has stopped reading, whose
  // close frame would wait behind everything queued.
  void DropSession();
  // Bytes sent that are not yet handed to the system's socket; 0 once the session has ended.
  std::size_t QueuedBytes() const;
  // The client's address as text ("127.0.0.1"; IPv4 clients of a dual-stack socket in
  // their IPv4 form). Set before the first callback, unchanged after.
  const std::string& RemoteAddress() const { return remoteAddress_; }

 protected:
  friend struct ws_detail::Session;

  virtual void OnOpen() {}
  // One whole message (binary or text, as bytes), at most the server's message size.
  virtual void OnMessage(std::vector<std::uint8_t>&& data) = 0;
  // A failure of the connection or of the protocol; OnClose follows.
  virtual void OnError(const std::string& message) { (void)message; }
  // The session has ended: with the close frame's code and reason, or 1006 and no reason
  // when the connection ended without one. The last callback of a session.
  virtual void OnClose(std::uint16_t code, const std::string& reason) {
    (void)code;
    (void)reason;
  }

 private:
  std::string id_;
  std::string remoteAddress_;
  std::weak_ptr<ws_detail::Session> session_;
};

class WebSocketServer {
 public:
  using BehaviorFactory = std::function<std::shared_ptr<WebSocketBehavior>()>;

  WebSocketServer();
  // Stops as Stop(1001, "") would.
  ~WebSocketServer();
  WebSocketServer(const WebSocketServer&) = delete;
  WebSocketServer& operator=(const WebSocketServer&) = delete;

  // Settings, before Start: how long a handshake (opening or closing) may take, and the
  // largest message a client may send (a larger one closes its session with 1009).
  void SetWaitTime(int seconds);
  void SetMaxMessageSize(std::size_t bytes);
  // Connections asking for `path` (the query part aside) are served by what `factory` makes;
  // a request for another path is answered 404 Not Found.
  void AddWebSocketService(std::string path, BehaviorFactory factory);

  // Listens on every address (IPv6 with IPv4 mapped where the system allows, else IPv4) on
  // `port`, 0 for any free one, and starts the library thread. False, with the reason in
  // `error`, when the port cannot be bound.
  bool Start(std::uint16_t port, std::string* error);
  bool IsListening() const;
  // The bound port; 0 while not listening.
  std::uint16_t Port() const;
  // Stops accepting, closes every session with the code and reason (waiting at most the wait
  // time for each answer), and joins the library thread. Every behaviour has had OnClose
  // when it returns.
  void Stop(std::uint16_t code, std::string_view reason);

 private:
  std::shared_ptr<ws_detail::ServerCore> core_;
  int waitTimeSeconds_ = 10;
  std::size_t maxMessageSize_ = std::size_t{1} << 20;
  std::vector<std::pair<std::string, BehaviorFactory>> services_;
};

}  // namespace Vessik::Networking
