#pragma once
// The client end of one WebSocket connection, under ClientSocketWs. Runs on Boost.Beast:
// the connection lives on a worker thread of its own, which only queues what it receives
// (payloads, the open and close flags, the last error) for the main thread to read, and
// wakes the main loop when it does. Sends may come from the main thread at any time; they
// go out in order once the connection is open.
//
// A WebSocket belongs to the world that made it (its errors are logged there) and must be
// destroyed before that world.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace engine {
class World;
}

namespace Vessik::Networking {

class WebSocket {
 public:
  // Seconds the library waits for the opening handshake and for the answer to a close.
  static constexpr int WaitTimeSeconds = 10;
  // Largest message taken from the server; a larger one ends the connection.
  static constexpr std::size_t MaxMessageSize = std::size_t{1} << 20;

  struct CloseStatus {
    std::uint16_t code = 0;  // 0: not closed by a close frame
    std::string reason;
    bool operator==(const CloseStatus&) const = default;
  };

  // "ws://host:port/path". Any other scheme throws std::invalid_argument with
  // "Unsupported protocol: " and the scheme; "wss" is a known scheme, but this build has no
  // TLS and refuses it the same way with its own text. A malformed address throws as well.
  explicit WebSocket(std::string url);
  // Closes the connection (waiting at most WaitTimeSeconds for the server's answer) and
  // joins the worker thread.
  ~WebSocket();
  WebSocket(const WebSocket&) = delete;
  WebSocket& operator=(const WebSocket&) = delete;

  const std::string& Url() const { return mUrl; }

  // Starts connecting on the worker thread (once; later calls do nothing).
  void Connect();
  // Queues one binary message. Before the connection opens it waits; once the connection is
  // closed it is dropped.
  void Send(std::vector<std::uint8_t> data);
  // Starts the closing handshake (or abandons a connect in progress).
  void Close();

  // Any thread.
  bool IsConnected() const;
  bool IsConnecting() const;
  // The text of the last error, empty while there was none.
  std::string Error() const;
  // How the server closed the connection.
  CloseStatus LastClose() const;

  // Moves every payload received so far, in arrival order, to the end of `out`; false when
  // there was none.
  bool Recv(std::vector<std::vector<std::uint8_t>>& out);

  struct Core;

 private:
  std::string mUrl;
  std::shared_ptr<Core> core_;
};

}  // namespace Vessik::Networking
