#pragma once
// The link between two masters for account transfers: TLS with certificates on both ends
// (each side checks the other's against the transfer authority), one request and one answer
// per connection.
//
// Frames: a request is the int16 code (big-endian), a uint32 length (big-endian) and that
// many bytes of a JSON object; an answer is a status byte (ResponseStatus), a uint32 length
// and a JSON object. Either is at most kMaxFrameBytes. The connect, the handshake with the
// request, and the answer are each held to the link's time-out as a whole, however slowly the
// bytes come. Nothing of a body is logged.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "masterserver/net/message.h"

namespace Korvane::GameOps {

struct TransferLinkFiles {
  std::string certificateFile;
  std::string privateKeyFile;
  std::string caFile;
  int timeoutSeconds = 10;
};

struct TransferLinkAnswer {
  Vessik::Networking::ResponseStatus status = Vessik::Networking::ResponseStatus::Default;
  nlohmann::json body;
};

inline constexpr std::uint32_t kMaxFrameBytes = 1 << 20;

// The TLS settings of one side, loaded once; shared by both directions.
class TransferTls {
 public:
  // Loads the files; throws std::runtime_error naming the file that failed (never its content).
  TransferTls(const TransferLinkFiles& files, bool server);
  ~TransferTls();
  TransferTls(const TransferTls&) = delete;
  TransferTls& operator=(const TransferTls&) = delete;
  void* Context() const { return context_; }
  int TimeoutSeconds() const { return timeoutSeconds_; }

 private:
  void* context_ = nullptr;
  int timeoutSeconds_;
};

// Blocking, on a worker thread: one request to `hostPort` ("host:port"); none when the link
// fails (no connection, a refused certificate, a time-out, an answer that does not read),
// with the reason in `error`. `requestLeft`, when given, tells whether any of the request
// was written: when not, the target cannot have acted on it.
std::optional<TransferLinkAnswer> SendOverTransferLink(const TransferTls& tls, const std::string& hostPort,
                                                       std::int16_t opCode, const nlohmann::json& body,
                                                       std::string& error, bool* requestLeft = nullptr);

// The target's listener: each connection runs on a thread of its own; `handle` gets the
// request on that thread and answers through the function it is given (from any thread),
// which the connection waits for up to the time-out. Connections whose request has not read
// yet are few per address and in all; more are closed at once. A frame over the size cap or
// that is not a JSON object is answered `Invalid` without reaching `handle`, counted, and
// its connection closed.
class TransferLinkServer {
 public:
  using Answer = std::function<void(TransferLinkAnswer)>;
  using Handler = std::function<void(std::int16_t opCode, nlohmann::json body, Answer answer)>;

  TransferLinkServer(std::shared_ptr<TransferTls> tls, Handler handle);
  ~TransferLinkServer();
  TransferLinkServer(const TransferLinkServer&) = delete;
  TransferLinkServer& operator=(const TransferLinkServer&) = delete;

  // Listens on 127.0.0.1 or `bindAddress` at `port`; false with the reason.
  bool Start(const std::string& bindAddress, int port, std::string& error);
  // Stops accepting and waits for the connections in progress (each bounded by the time-out).
  void Stop();

  static constexpr std::size_t kMaxUnreadPerAddress = 4;
  static constexpr std::size_t kMaxUnreadConnections = 32;
  static constexpr std::size_t kMaxConnections = 128;

  // Frames refused for their size or form; connections closed at once for the bounds above.
  std::uint64_t RefusedFrames() const { return refusedFrames_.load(); }
  std::uint64_t RefusedConnections() const { return refusedConnections_.load(); }

 private:
  struct Connection {
    std::string address;
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> done;
    std::shared_ptr<std::atomic<bool>> requestRead;
  };
  void AcceptLoop();
  void Serve(int fd, std::atomic<bool>& requestRead);

  std::shared_ptr<TransferTls> tls_;
  Handler handle_;
  int listenFd_ = -1;
  std::atomic<bool> stopping_{false};
  std::atomic<std::uint64_t> refusedFrames_{0};
  std::atomic<std::uint64_t> refusedConnections_{0};
  std::thread acceptor_;
  std::mutex lock_;
  std::vector<Connection> connections_;
};

}  // namespace Korvane::GameOps
