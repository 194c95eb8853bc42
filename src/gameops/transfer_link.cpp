#include "gameops/transfer_link.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <stdexcept>

#include "engine/core/main_thread.h"

namespace Korvane::GameOps {

using Vessik::Networking::ResponseStatus;

namespace {

// A peer that goes away mid-write must not end the process with SIGPIPE: the signal is held
// back on this thread while the link writes, and one it raised is taken before letting go.
class NoBrokenPipeSignal {
 public:
  NoBrokenPipeSignal() {
    sigemptyset(&pipe_);
    sigaddset(&pipe_, SIGPIPE);
    sigset_t pending;
    sigpending(&pending);
    pendingBefore_ = sigismember(&pending, SIGPIPE) == 1;
    pthread_sigmask(SIG_BLOCK, &pipe_, &previous_);
  }
  ~NoBrokenPipeSignal() {
    if (!pendingBefore_) {
      const timespec none{};
      while (sigtimedwait(&pipe_, nullptr, &none) == SIGPIPE) {
      }
    }
    pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
  }
  NoBrokenPipeSignal(const NoBrokenPipeSignal&) = delete;
  NoBrokenPipeSignal& operator=(const NoBrokenPipeSignal&) = delete;

 private:
  sigset_t pipe_{};
  sigset_t previous_{};
  bool pendingBefore_ = false;
};

SSL_CTX* LinkContext(const TransferTls& tls) { return static_cast<SSL_CTX*>(tls.Context()); }

void SetLinkTimeouts(int fd, int seconds) {
  timeval tv{};
  tv.tv_sec = seconds;
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
}

using Clock = std::chrono::steady_clock;

// One TLS step on a non-blocking socket, repeated until it is done or `deadline` passes: a
// peer that sends a byte now and then gains nothing, since the deadline does not move.
// The step's result (> 0) or 0.
template <typename Step>
int LinkStep(SSL* ssl, Clock::time_point deadline, Step step) {
  const int fd = SSL_get_fd(ssl);
  while (true) {
    const int result = step();
    if (result > 0) return result;
    short events = 0;
    switch (SSL_get_error(ssl, result)) {
      case SSL_ERROR_WANT_READ:
        events = POLLIN;
        break;
      case SSL_ERROR_WANT_WRITE:
        events = POLLOUT;
        break;
      default:
        ERR_clear_error();
        return 0;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return 0;
    pollfd waiting{fd, events, 0};
    const int ready = poll(&waiting, 1, static_cast<int>(std::min<long long>(left, 1000)));
    if (ready < 0 && errno != EINTR) return 0;
  }
}

void MakeNonBlocking(int fd) { fcntl(fd, F_SETFL, fcntl(fd, F_GETFL, 0) | O_NONBLOCK); }

bool LinkWriteAll(SSL* ssl, const std::vector<std::uint8_t>& bytes, Clock::time_point deadline,
                  bool* started = nullptr) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const int n = LinkStep(ssl, deadline, [&] {
      return SSL_write(ssl, bytes.data() + done, static_cast<int>(bytes.size() - done));
    });
    if (n <= 0) return false;
    if (started) *started = true;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

bool LinkReadExactly(SSL* ssl, std::uint8_t* out, std::size_t size, Clock::time_point deadline) {
  std::size_t done = 0;
  while (done < size) {
    const int n = LinkStep(ssl, deadline, [&] { return SSL_read(ssl, out + done, static_cast<int>(size - done)); });
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

void PutLinkLength(std::vector<std::uint8_t>& out, std::uint32_t length) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(length >> shift));
}

// The length read, or none when it does not come in time; `oversized` when it is over the cap.
std::optional<std::uint32_t> ReadLinkLength(SSL* ssl, Clock::time_point deadline, bool* oversized = nullptr) {
  std::uint8_t bytes[4];
  if (!LinkReadExactly(ssl, bytes, 4, deadline)) return std::nullopt;
  const std::uint32_t length = (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) |
                               (std::uint32_t{bytes[2]} << 8) | std::uint32_t{bytes[3]};
  if (length > kMaxFrameBytes) {
    if (oversized) *oversized = true;
    return std::nullopt;
  }
  return length;
}

// A JSON object of `length` bytes, or none; `malformed` when the bytes came but do not read.
std::optional<nlohmann::json> ReadLinkObject(SSL* ssl, std::uint32_t length, Clock::time_point deadline,
                                             bool* malformed = nullptr) {
  std::vector<std::uint8_t> text(length);
  if (!LinkReadExactly(ssl, text.data(), text.size(), deadline)) return std::nullopt;
  nlohmann::json body = nlohmann::json::parse(text.begin(), text.end(), nullptr, false);
  if (body.is_discarded() || !body.is_object()) {
    if (malformed) *malformed = true;
    return std::nullopt;
  }
  return body;
}

struct LinkCloser {
  SSL* ssl = nullptr;
  int fd = -1;
  ~LinkCloser() {
    if (ssl) {
      SSL_shutdown(ssl);
      SSL_free(ssl);
    }
    if (fd >= 0) close(fd);
  }
};

}  // namespace

TransferTls::TransferTls(const TransferLinkFiles& files, bool server) : timeoutSeconds_(files.timeoutSeconds) {
  SSL_CTX* ctx = SSL_CTX_new(server ? TLS_server_method() : TLS_client_method());
  if (!ctx) throw std::runtime_error("the transfer link's TLS could not be set up");
  context_ = ctx;
  SSL_CTX_set_min_proto_version(ctx, TLS1_2_VERSION);
  // One request per connection: a session ticket would never be used, and after the
  // handshake the target sends nothing but its answer.
  if (server) SSL_CTX_set_num_tickets(ctx, 0);
  if (SSL_CTX_use_certificate_chain_file(ctx, files.certificateFile.c_str()) != 1)
    throw std::runtime_error("the transfer certificate does not load: " + files.certificateFile);
  if (SSL_CTX_use_PrivateKey_file(ctx, files.privateKeyFile.c_str(), SSL_FILETYPE_PEM) != 1 ||
      SSL_CTX_check_private_key(ctx) != 1)
    throw std::runtime_error("the transfer private key does not load or fit: " + files.privateKeyFile);
  if (SSL_CTX_load_verify_locations(ctx, files.caFile.c_str(), nullptr) != 1)
    throw std::runtime_error("the transfer authority does not load: " + files.caFile);
  // Both ends show a certificate of the transfer authority, or the handshake fails.
  SSL_CTX_set_verify(ctx, SSL_VERIFY_PEER | SSL_VERIFY_FAIL_IF_NO_PEER_CERT, nullptr);
  ERR_clear_error();
}

TransferTls::~TransferTls() { SSL_CTX_free(LinkContext(*this)); }

std::optional<TransferLinkAnswer> SendOverTransferLink(const TransferTls& tls, const std::string& hostPort,
                                                       std::int16_t opCode, const nlohmann::json& body,
                                                       std::string& error, bool* requestLeft) {
  const NoBrokenPipeSignal quiet;
  if (requestLeft) *requestLeft = false;
  const auto colon = hostPort.rfind(':');
  if (colon == std::string::npos) {
    error = "the target master's address is not host:port";
    return std::nullopt;
  }
  const std::string host = hostPort.substr(0, colon);
  const std::string port = hostPort.substr(colon + 1);
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (getaddrinfo(host.c_str(), port.c_str(), &hints, &found) != 0 || !found) {
    error = "the target master's address does not resolve";
    return std::nullopt;
  }
  LinkCloser link;
  int failure = 0;
  for (addrinfo* at = found; at && link.fd < 0; at = at->ai_next) {
    const int fd = socket(at->ai_family, at->ai_socktype, at->ai_protocol);
    if (fd < 0) continue;
    // The connect is held to the time-out by the send time-out.
    SetLinkTimeouts(fd, tls.TimeoutSeconds());
    if (connect(fd, at->ai_addr, at->ai_addrlen) == 0) {
      link.fd = fd;
    } else {
      failure = errno;
      close(fd);
    }
  }
  freeaddrinfo(found);
  if (link.fd < 0) {
    error = std::string("the target master does not answer (") + std::strerror(failure) + ")";
    return std::nullopt;
  }
  MakeNonBlocking(link.fd);
  // One deadline for the handshake and the request, another for the answer: a target that
  // trickles bytes holds the worker no longer than that.
  const auto timeout = std::chrono::seconds(tls.TimeoutSeconds());
  const auto sending = Clock::now() + timeout;
  link.ssl = SSL_new(LinkContext(tls));
  SSL_set_fd(link.ssl, link.fd);
  // The target's certificate must name the address it is reached at.
  X509_VERIFY_PARAM* check = SSL_get0_param(link.ssl);
  in6_addr ignored{};
  if (inet_pton(AF_INET, host.c_str(), &ignored) == 1 || inet_pton(AF_INET6, host.c_str(), &ignored) == 1) {
    X509_VERIFY_PARAM_set1_ip_asc(check, host.c_str());
  } else {
    X509_VERIFY_PARAM_set1_host(check, host.c_str(), 0);
  }
  if (LinkStep(link.ssl, sending, [&] { return SSL_connect(link.ssl); }) != 1) {
    ERR_clear_error();
    error = "the target master's certificate was refused, or it refused ours";
    return std::nullopt;
  }
  const std::string text = body.dump();
  std::vector<std::uint8_t> frame;
  frame.push_back(static_cast<std::uint8_t>(static_cast<std::uint16_t>(opCode) >> 8));
  frame.push_back(static_cast<std::uint8_t>(opCode & 0xFF));
  PutLinkLength(frame, static_cast<std::uint32_t>(text.size()));
  frame.insert(frame.end(), text.begin(), text.end());
  std::uint8_t status = 0;
  const auto answering = Clock::now() + timeout;
  if (!LinkWriteAll(link.ssl, frame, sending, requestLeft) || !LinkReadExactly(link.ssl, &status, 1, answering)) {
    error = "the target master did not answer in time";
    return std::nullopt;
  }
  const auto length = ReadLinkLength(link.ssl, answering);
  std::optional<nlohmann::json> answer = length ? ReadLinkObject(link.ssl, *length, answering) : std::nullopt;
  if (!answer || status == 0 || status > static_cast<std::uint8_t>(ResponseStatus::NotHandled)) {
    error = "the target master's answer does not read";
    return std::nullopt;
  }
  return TransferLinkAnswer{static_cast<ResponseStatus>(status), std::move(*answer)};
}

TransferLinkServer::TransferLinkServer(std::shared_ptr<TransferTls> tls, Handler handle)
    : tls_(std::move(tls)), handle_(std::move(handle)) {}

TransferLinkServer::~TransferLinkServer() { Stop(); }

bool TransferLinkServer::Start(const std::string& bindAddress, int port, std::string& error) {
  listenFd_ = socket(AF_INET, SOCK_STREAM, 0);
  if (listenFd_ < 0) {
    error = "no socket for the transfer link";
    return false;
  }
  const int yes = 1;
  setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  if (inet_pton(AF_INET, bindAddress.c_str(), &address.sin_addr) != 1 ||
      bind(listenFd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(listenFd_, 64) != 0) {
    error = "the transfer link cannot listen on " + bindAddress + ":" + std::to_string(port);
    close(listenFd_);
    listenFd_ = -1;
    return false;
  }
  acceptor_ = std::thread(engine::MainThread::Bind([this] { AcceptLoop(); }));
  return true;
}

void TransferLinkServer::Stop() {
  if (stopping_.exchange(true)) return;
  if (listenFd_ >= 0) shutdown(listenFd_, SHUT_RDWR);
  if (acceptor_.joinable()) acceptor_.join();
  if (listenFd_ >= 0) close(listenFd_);
  listenFd_ = -1;
  std::vector<Connection> running;
  {
    std::lock_guard guard(lock_);
    running.swap(connections_);
  }
  for (Connection& connection : running) connection.thread.join();
}

void TransferLinkServer::AcceptLoop() {
  while (!stopping_.load()) {
    pollfd waiting{listenFd_, POLLIN, 0};
    if (poll(&waiting, 1, 200) <= 0) continue;
    sockaddr_storage from{};
    socklen_t fromSize = sizeof from;
    const int fd = accept(listenFd_, reinterpret_cast<sockaddr*>(&from), &fromSize);
    if (fd < 0) continue;
    char text[INET6_ADDRSTRLEN] = {};
    if (from.ss_family == AF_INET)
      inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in&>(from).sin_addr, text, sizeof text);
    else if (from.ss_family == AF_INET6)
      inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6&>(from).sin6_addr, text, sizeof text);
    const std::string address = text;
    std::lock_guard guard(lock_);
    if (stopping_.load()) {
      close(fd);
      break;
    }
    // The connections that have ended are joined (at once: they are over); the others go on.
    for (auto it = connections_.begin(); it != connections_.end();) {
      if (it->done->load()) {
        it->thread.join();
        it = connections_.erase(it);
      } else {
        ++it;
      }
    }
    // Until its request has read, a connection is anybody's: few of them per address and in
    // all, so that strangers cannot take the places of the masters.
    std::size_t unread = 0, unreadHere = 0;
    for (const Connection& connection : connections_) {
      if (connection.requestRead->load()) continue;
      ++unread;
      if (connection.address == address) ++unreadHere;
    }
    if (unread >= kMaxUnreadConnections || unreadHere >= kMaxUnreadPerAddress ||
        connections_.size() >= kMaxConnections) {
      refusedConnections_.fetch_add(1);
      close(fd);
      continue;
    }
    Connection connection;
    connection.address = address;
    connection.done = std::make_shared<std::atomic<bool>>(false);
    connection.requestRead = std::make_shared<std::atomic<bool>>(false);
    connection.thread = std::thread(engine::MainThread::Bind(
        [this, fd, done = connection.done, requestRead = connection.requestRead] {
          Serve(fd, *requestRead);
          done->store(true);
        }));
    connections_.push_back(std::move(connection));
  }
}

void TransferLinkServer::Serve(int fd, std::atomic<bool>& requestRead) {
  const NoBrokenPipeSignal quiet;
  LinkCloser link;
  link.fd = fd;
  MakeNonBlocking(fd);
  const auto timeout = std::chrono::seconds(tls_->TimeoutSeconds());
  // One deadline for the handshake and the whole request, however the bytes trickle in.
  const auto deadline = Clock::now() + timeout;
  link.ssl = SSL_new(LinkContext(*tls_));
  SSL_set_fd(link.ssl, fd);
  // A peer without a certificate of the transfer authority ends here.
  if (LinkStep(link.ssl, deadline, [&] { return SSL_accept(link.ssl); }) != 1) {
    ERR_clear_error();
    return;
  }
  std::uint8_t code[2];
  if (!LinkReadExactly(link.ssl, code, 2, deadline)) return;
  const auto opCode = static_cast<std::int16_t>((code[0] << 8) | code[1]);
  bool refused = false;
  const auto length = ReadLinkLength(link.ssl, deadline, &refused);
  std::optional<nlohmann::json> body = length ? ReadLinkObject(link.ssl, *length, deadline, &refused) : std::nullopt;
  requestRead.store(true);
  if (!body && !refused) return;  // it did not come in time
  TransferLinkAnswer answer{ResponseStatus::Invalid, nlohmann::json{{"error", "IM"}}};
  if (refused) {
    // Refused before anything of it reaches the store; the connection ends with the answer.
    refusedFrames_.fetch_add(1);
  } else {
    struct Waiting {
      std::mutex lock;
      std::condition_variable done;
      std::optional<TransferLinkAnswer> answer;
    };
    auto waiting = std::make_shared<Waiting>();
    handle_(opCode, std::move(*body), [waiting](TransferLinkAnswer made) {
      std::lock_guard guard(waiting->lock);
      waiting->answer = std::move(made);
      waiting->done.notify_all();
    });
    std::unique_lock guard(waiting->lock);
    // The link's time-out: the source gives up then as well, and cancels.
    if (!waiting->done.wait_for(guard, timeout, [&] { return waiting->answer.has_value(); })) return;
    answer = std::move(*waiting->answer);
  }
  const std::string text = answer.body.dump();
  std::vector<std::uint8_t> frame{static_cast<std::uint8_t>(answer.status)};
  PutLinkLength(frame, static_cast<std::uint32_t>(text.size()));
  frame.insert(frame.end(), text.begin(), text.end());
  LinkWriteAll(link.ssl, frame, Clock::now() + timeout);
}

}  // namespace Korvane::GameOps
