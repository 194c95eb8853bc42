/*
 * Runs one client connection as a chain of asynchronous steps (resolve, connect, handshake, then a
 * read loop) on a thread that Connect starts. The handlers run under the `connection` lock, which
 * Connect, Close and the destructor also take. Payloads, the last error and the close status sit
 * behind a second, briefly held lock, so a polling main thread need not wait for a whole handler.
 * The destructor requests the close, lets the thread run out of work and joins it.
 */
#include "masterserver/net/web_socket.h"

#include <atomic>
#include <boost/asio/connect.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <cctype>
#include <chrono>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>
#include <utility>

#include "engine/core/world.h"
#include "masterserver/net/logging.h"
#include "masterserver/net/web_socket_executor.h"
#include "masterserver/net/web_socket_outbox.h"

namespace Vessik::Networking {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;

namespace {

struct Address {
  std::string host;
  std::string port;
  std::string target;
};

Address ParseUrl(const std::string& url) {
  const std::size_t schemeEnd = url.find("://");
  if (schemeEnd == std::string::npos) throw std::invalid_argument("Invalid WebSocket address: " + url);
  std::string scheme = url.substr(0, schemeEnd);
  // The cast to unsigned char is needed because tolower is undefined for negative values other
  // than EOF.
  for (char& c : scheme) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (scheme == "wss") {
    throw std::invalid_argument("Unsupported protocol: wss (this build has no TLS for secure WebSockets)");
  }
  if (scheme != "ws") throw std::invalid_argument("Unsupported protocol: " + scheme);

  const std::size_t authorityStart = schemeEnd + 3;
  const std::size_t pathStart = url.find('/', authorityStart);
  const std::string authority =
      url.substr(authorityStart, pathStart == std::string::npos ? std::string::npos : pathStart - authorityStart);
  Address address;
  address.target = pathStart == std::string::npos ? "/" : url.substr(pathStart);
  address.port = "80";
  std::string portText;
  // An IPv6 host stands in brackets because it contains colons itself: "[::1]:5000" gives "::1"
  // and "5000". After the bracket only a colon or the end may follow.
  if (!authority.empty() && authority.front() == '[') {
    const std::size_t close = authority.find(']');
    if (close == std::string::npos) throw std::invalid_argument("Invalid WebSocket address: " + url);
    address.host = authority.substr(1, close - 1);
    if (close + 1 < authority.size()) {
      if (authority[close + 1] != ':') throw std::invalid_argument("Invalid WebSocket address: " + url);
      portText = authority.substr(close + 2);
    }
  } else {
    const std::size_t colon = authority.rfind(':');
    address.host = authority.substr(0, colon);
    if (colon != std::string::npos) portText = authority.substr(colon + 1);
  }
  if (!portText.empty()) address.port = portText;
  if (address.host.empty() || address.port.empty() ||
      address.port.find_first_not_of("0123456789") != std::string::npos) {
    throw std::invalid_argument("Invalid WebSocket address: " + url);
  }
  return address;
}

}  // namespace

// Handlers hold the core through shared_from_this, so it lives until the last of them has run,
// even if the wrapper goes first.
struct WebSocket::Core : ws_detail::WebSocketOutbox<Core>, std::enable_shared_from_this<Core> {
  explicit Core(Address a) : address(std::move(a)), world(engine::World::CurrentOrNull()) {}

  // Declared before the executor, resolver and stream, which use it, and therefore destroyed after
  // them.
  asio::io_context ioc{1};
  // Keeps ioc.run() from returning while no operation is pending; the destructor releases it.
  std::optional<asio::executor_work_guard<asio::io_context::executor_type>> work{ioc.get_executor()};
  // Guarded by `connection` (see WebSocketOutbox), down to `thread`.
  ws_detail::LockingExecutor executor{ioc, connection};
  tcp::resolver resolver{executor};
  websocket::stream<beast::tcp_stream> ws{executor};
  beast::flat_buffer readBuffer;
  bool started = false;
  bool closeRequested = false;
  // `ended` (in WebSocketOutbox): opened and closed, or never opened

  Address address;
  std::atomic<engine::World*> world;  // cleared when the wrapper goes
  std::thread thread;

  // ---- read by the main thread
  std::atomic<bool> m_IsConnected{false};
  std::atomic<bool> IsConnecting{false};
  mutable std::mutex lock;  // everything below
  std::vector<std::vector<std::uint8_t>> m_Messages;
  std::string m_Error;
  CloseStatus lastClose;

  void Wake() {
    if (engine::World* w = world.load()) w->Wake();
  }

  void NoteError(const std::string& text) {
    {
      std::lock_guard guard(lock);
      m_Error = text;
    }
    // The framework log belongs to the main thread.
    if (engine::World* w = world.load()) w->Post([text] { Logs::Error(text); });
  }

  // Called with `connection` held. IsConnecting is set before the thread exists, so a caller sees
  // it as soon as Connect returns.
  void Start() {
    started = true;
    IsConnecting = true;
    asio::post(executor, [self = shared_from_this()] { self->Resolve(); });
    thread = std::thread([this] { ioc.run(); });
  }

  void Resolve() {
    // Each step up to the connection looks at closeRequested again, because a cancel reaches only
    // an operation still under way; one that has already finished may still report success.
    if (closeRequested) return Abandon();
    resolver.async_resolve(address.host, address.port,
                           [self = shared_from_this()](beast::error_code ec, tcp::resolver::results_type results) {
                             self->OnResolved(ec, std::move(results));
                           });
  }

  void OnResolved(beast::error_code ec, tcp::resolver::results_type results) {
    if (closeRequested) return Abandon();
    if (ec) return FailConnect(ec);
    beast::get_lowest_layer(ws).expires_after(std::chrono::seconds(WaitTimeSeconds));
    beast::get_lowest_layer(ws).async_connect(
        results, [self = shared_from_this()](beast::error_code e, const tcp::endpoint&) { self->OnConnected(e); });
  }

  void OnConnected(beast::error_code ec) {
    if (closeRequested) return Abandon();
    if (ec) return FailConnect(ec);
    // From here the WebSocket stream's own time-outs apply; the deadline set for the TCP connect
    // would otherwise cut the connection later.
    beast::get_lowest_layer(ws).expires_never();
    beast::error_code ignored;
    beast::get_lowest_layer(ws).socket().set_option(tcp::no_delay(true), ignored);
    websocket::stream_base::timeout timeouts{};
    // Beast applies this limit to the closing handshake too, which bounds how long the destructor
    // can wait for the server's answer.
    timeouts.handshake_timeout = std::chrono::seconds(WaitTimeSeconds);
    // A server that stays silent does not end the connection.
    timeouts.idle_timeout = websocket::stream_base::none();
    timeouts.keep_alive_pings = false;
    ws.set_option(timeouts);
    ws.read_message_max(MaxMessageSize);
    ws.binary(true);
    // The Host header needs the brackets that ParseUrl removed: "::1" becomes "[::1]:5000".
    const std::string host = address.host.find(':') != std::string::npos ? "[" + address.host + "]" : address.host;
    ws.async_handshake(host + ":" + address.port, address.target,
                       [self = shared_from_this()](beast::error_code e) { self->OnHandshake(e); });
  }

  void OnHandshake(beast::error_code ec) {
    if (ec) {
      // A handshake cut off by RequestClose is no error, so nothing is noted.
      if (closeRequested) return Abandon();
      return FailConnect(ec);
    }
    open = true;
    // Set before IsConnecting is cleared, so a reader never finds both false while the connection
    // is opening.
    m_IsConnected = true;
    IsConnecting = false;
    Wake();
    // Starts the read loop. OnRead starts the next read only after handling the last, since the
    // stream allows one read at a time.
    Read();
    TakeOutbox();
    WriteNext();
  }

  void FailConnect(beast::error_code ec) {
    // Noted before Abandon clears IsConnecting, so whoever sees the attempt over also finds its
    // error.
    NoteError(ec.message());
    Abandon();
  }

  // Gives up a connection that never opened.
  void Abandon() {
    beast::error_code ignored;
    beast::get_lowest_layer(ws).socket().close(ignored);
    ended = true;
    IsConnecting = false;
    DropOutbox();
    Wake();
  }

  void Read() {
    ws.async_read(readBuffer, [self = shared_from_this()](beast::error_code ec, std::size_t) { self->OnRead(ec); });
  }

  void OnRead(beast::error_code ec) {
    if (ec) return OnEnded(ec);
    const auto data = readBuffer.cdata();
    std::vector<std::uint8_t> payload(static_cast<const std::uint8_t*>(data.data()),
                                      static_cast<const std::uint8_t*>(data.data()) + data.size());
    // Without this the next message would be appended to the one just copied out.
    readBuffer.consume(readBuffer.size());
    bool wasEmpty;
    {
      std::lock_guard guard(lock);
      wasEmpty = m_Messages.empty();
      m_Messages.push_back(std::move(payload));
    }
    // One wake per batch: the main thread takes the whole queue at once.
    if (wasEmpty) Wake();
    Read();
  }

  // A read error is how an open connection ends. A close frame fills lastClose, for example with
  // 1000 and "Stopping", and leaves the error text alone; an abort after our own close request is
  // not recorded either.
  void OnEnded(beast::error_code ec) {
    open = false;
    ended = true;
    if (ec == websocket::error::closed) {
      std::lock_guard guard(lock);
      lastClose = {ws.reason().code, std::string(ws.reason().reason.data(), ws.reason().reason.size())};
    } else if (!(closeRequested && ec == asio::error::operation_aborted)) {
      NoteError(ec.message());
    }
    beast::error_code ignored;
    beast::get_lowest_layer(ws).socket().close(ignored);
    // Cleared only after the close status or error is stored, so a reader that sees the connection
    // gone can rely on both.
    m_IsConnected = false;
    DropOutbox();
    Wake();
  }

  // ---- sending: WebSocketOutbox, which asks these two about the close.
  bool CloseWaiting() const { return closeRequested; }

  // ---- closing (under `connection`): what was sent before goes out first, then the close.
  void RequestClose() {
    // A repeated request does nothing, so the destructor may follow an earlier Close.
    if (closeRequested || ended) return;
    closeRequested = true;
    if (open) {
      TakeOutbox();
      return WriteNext();
    }
    // Still connecting: abandon whatever step is under way; its handler sees closeRequested.
    resolver.cancel();
    beast::error_code ignored;
    beast::get_lowest_layer(ws).socket().cancel(ignored);
  }

  void SendClose() {
    if (closeSent || !open) return;
    closeSent = true;
    ws.async_close(websocket::close_code::normal, [self = shared_from_this()](beast::error_code) {
      // The pending read ends with the server's answer (or the time-out) and reports it.
    });
  }
};

WebSocket::WebSocket(std::string url) : mUrl(std::move(url)) { core_ = std::make_shared<Core>(ParseUrl(mUrl)); }

WebSocket::~WebSocket() {
  // Nothing that happens from here on is for the world to handle.
  core_->world = nullptr;
  bool started;
  {
    // The lock must be released before the join below: the handlers still to run need it, and the
    // thread could not finish.
    std::lock_guard guard(*core_->connection);
    started = core_->started;
    if (started) core_->RequestClose();
  }
  // Lets run() return once the remaining handlers are done; with the guard in place the join would
  // never end.
  core_->work.reset();
  if (started) {
    core_->thread.join();
  } else {
    // Whatever was posted finds no connection; running it leaves no handler holding the core.
    core_->ioc.run();
  }
}

void WebSocket::Connect() {
  // Held through Start, so the first handler waits until the `thread` member is assigned.
  std::lock_guard guard(*core_->connection);
  if (core_->started) return;
  core_->Start();
}

void WebSocket::Send(std::vector<std::uint8_t> data) { core_->Enqueue(std::move(data)); }

void WebSocket::Close() {
  std::lock_guard guard(*core_->connection);
  if (core_->started) core_->RequestClose();
}

bool WebSocket::IsConnected() const { return core_->m_IsConnected.load(); }
bool WebSocket::IsConnecting() const { return core_->IsConnecting.load(); }

std::string WebSocket::Error() const {
  std::lock_guard guard(core_->lock);
  return core_->m_Error;
}

WebSocket::CloseStatus WebSocket::LastClose() const {
  std::lock_guard guard(core_->lock);
  return core_->lastClose;
}

bool WebSocket::Recv(std::vector<std::vector<std::uint8_t>>& out) {
  std::lock_guard guard(core_->lock);
  if (core_->m_Messages.empty()) return false;
  // An empty `out` takes the whole queue by a swap, without touching single payloads. Otherwise
  // they are appended: 2 already there and 3 queued leave 5, the older ones first.
  if (out.empty()) {
    out.swap(core_->m_Messages);
  } else {
    for (auto& m : core_->m_Messages) out.push_back(std::move(m));
    core_->m_Messages.clear();
  }
  return true;
}

}  // namespace Vessik::Networking
