/*
 * Runs a WebSocket server on one library thread that drives a single io_context. Start binds the
 * acceptor and launches the thread; Accept makes a Session per connection, which reads the HTTP
 * request, picks a behaviour by path, completes the handshake and then loops between Read and
 * OnRead until End. Calls from other threads reach a session through the behaviour's weak pointer:
 * sends go to the shared outbox, while closes and aborts are posted. Core and sessions point at
 * each other, so a session must take itself out of the core's set when it finishes. Stop relies on
 * that to let the thread run out of work.
 */
#include "masterserver/net/web_socket_server.h"

#include <algorithm>
#include <atomic>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ip/v6_only.hpp>
#include <boost/asio/post.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <chrono>
#include <exception>
#include <mutex>
#include <optional>
#include <random>
#include <set>
#include <thread>
#include <utility>

#include "engine/core/debug.h"
#include "masterserver/net/web_socket_executor.h"
#include "masterserver/net/web_socket_outbox.h"

namespace Vessik::Networking {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;

namespace ws_detail {

constexpr std::uint16_t kAbnormalClosure = 1006;
constexpr std::size_t kRequestHeaderLimit = 8 * 1024;

// Shared between the server object, the library thread and the sessions. The io_context is
// declared first so that it is destroyed last, after the acceptor and the sessions that use it.
struct ServerCore {
  asio::io_context ioc{1};
  // Keeps run() from returning while nothing is pending; Stop resets it so that the thread can
  // finish.
  std::optional<asio::executor_work_guard<asio::io_context::executor_type>> work{ioc.get_executor()};
  tcp::acceptor acceptor{ioc};
  std::thread thread;
  std::atomic<bool> running{false};
  std::atomic<std::uint16_t> port{0};
  // Weak, because a shared pointer to itself would keep the core alive forever. Accept locks it to
  // give each session an owning pointer.
  std::weak_ptr<ServerCore> self;

  int waitTimeSeconds = 10;
  std::size_t maxMessageSize = std::size_t{1} << 20;
  std::vector<std::pair<std::string, WebSocketServer::BehaviorFactory>> services;

  // ---- library thread only
  std::set<std::shared_ptr<Session>> sessions;
  bool stopping = false;
  std::uint16_t stopCode = 1000;
  std::string stopReason;
  std::mt19937_64 idSource{std::random_device{}()};

  // One 64-bit draw yields 16 digits, lowest four bits first, so a new one is taken at i = 0 and i
  // = 16. A draw ending in 0x2f starts its half with "f2".
  std::string NewId() {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string id(32, '0');
    std::uint64_t bits = 0;
    for (std::size_t i = 0; i < id.size(); ++i) {
      if (i % 16 == 0) bits = idSource();
      id[i] = kDigits[bits & 0xF];
      bits >>= 4;
    }
    return id;
  }

  // Matches the whole path exactly, and the first registration wins when a path was added twice.
  // "/game?x=1" looks up "/game"; without a '?', find gives npos and substr keeps the whole
  // target. The result points into `services`, which must not change while the library thread
  // runs.
  const WebSocketServer::BehaviorFactory* FindService(std::string_view target) const {
    const std::string_view path = target.substr(0, target.find('?'));
    for (const auto& [servicePath, factory] : services)
      if (servicePath == path) return &factory;
    return nullptr;
  }

  void Accept();
  void StopAll();
};

// Behaviour callbacks come from the game side of the code: an error there ends up in the
// log and never unwinds through the library thread.
template <class Fn>
void Guarded(const char* what, Fn&& fn) {
  try {
    fn();
  } catch (const std::exception& e) {
    engine::Debug::LogError(std::string("WebSocket ") + what + " failed: " + e.what());
  } catch (...) {
    engine::Debug::LogError(std::string("WebSocket ") + what + " failed");
  }
}

// One connection, from the raw socket to its last callback. Run, OnRequest and OnAccepted lead to
// the open state; from there OnRead repeats until an error brings End. A connection that fails
// earlier leaves through Drop instead. Each pending handler holds a shared pointer, so the session
// outlives its removal from the core's set.
struct Session : WebSocketOutbox<Session>, std::enable_shared_from_this<Session> {
  // The order of construction matters: the base comes first and makes `connection`, then `core`,
  // then the executor that needs both, then the stream on that executor. Destruction runs
  // backwards, so the stream goes while the io_context still exists.
  explicit Session(std::shared_ptr<ServerCore> c) : core(std::move(c)), executor(core->ioc, connection), ws(executor) {}

  std::shared_ptr<ServerCore> core;
  // Guarded by `connection` (see WebSocketOutbox), as is the session's state below.
  LockingExecutor executor;
  websocket::stream<beast::tcp_stream> ws;
  beast::flat_buffer buffer;
  std::optional<http::request_parser<http::empty_body>> parser;
  // A member because async_write only refers to the message, which must live until the write
  // completes.
  std::shared_ptr<http::response<http::string_body>> refusal;
  std::shared_ptr<WebSocketBehavior> behavior;

  std::optional<std::pair<std::uint16_t, std::string>> pendingClose;  // after the writes ahead of it

  void Run() {
    beast::error_code ignored;
    // Turns off Nagle's algorithm, so that small frames are not held back to be merged. A failure
    // here costs only latency.
    beast::get_lowest_layer(ws).socket().set_option(tcp::no_delay(true), ignored);
    parser.emplace();
    parser->header_limit(kRequestHeaderLimit);
    // Limits how long a client may take over its request. OnRequest switches this timer off again,
    // because the WebSocket stream has its own from there on and the two must not both run.
    beast::get_lowest_layer(ws).expires_after(std::chrono::seconds(core->waitTimeSeconds));
    http::async_read(beast::get_lowest_layer(ws), buffer, *parser,
                     [self = shared_from_this()](beast::error_code ec, std::size_t) { self->OnRequest(ec); });
  }

  void OnRequest(beast::error_code ec) {
    if (ec) return Drop();
    beast::get_lowest_layer(ws).expires_never();
    // A client may not send frames before the handshake's answer; whatever it sent anyway
    // is dropped rather than read as the start of a message.
    buffer.consume(buffer.size());
    const http::request<http::empty_body>& request = parser->get();
    if (!websocket::is_upgrade(request)) return Refuse(http::status::bad_request, "Not a WebSocket request");
    const WebSocketServer::BehaviorFactory* factory =
        core->FindService(std::string_view(request.target().data(), request.target().size()));
    if (factory == nullptr) return Refuse(http::status::not_found, "Not Found");
    // If the factory throws, `behavior` stays null and the client gets the same 503 as for a
    // factory that returns null.
    Guarded("service factory", [&] { behavior = (*factory)(); });
    if (!behavior) return Refuse(http::status::service_unavailable, "Service Unavailable");
    // Filled in before the handshake is answered, so that OnOpen can already use them. The session
    // owns the behaviour, hence only a weak pointer back.
    behavior->id_ = core->NewId();
    behavior->remoteAddress_ = RemoteAddressText();
    behavior->session_ = weak_from_this();

    websocket::stream_base::timeout timeouts{};
    // Covers the closing handshake as well as the opening one. With no idle timeout, a client that
    // stays silent remains connected.
    timeouts.handshake_timeout = std::chrono::seconds(core->waitTimeSeconds);
    timeouts.idle_timeout = websocket::stream_base::none();
    timeouts.keep_alive_pings = false;
    ws.set_option(timeouts);
    ws.read_message_max(core->maxMessageSize);
    ws.binary(true);
    ws.async_accept(request, [self = shared_from_this()](beast::error_code e) { self->OnAccepted(e); });
  }

  void Refuse(http::status status, std::string text) {
    refusal = std::make_shared<http::response<http::string_body>>(status, parser->get().version());
    refusal->set(http::field::content_type, "text/plain");
    refusal->keep_alive(false);
    refusal->body() = std::move(text);
    // Derives Content-Length from the body, so the body must be set first.
    refusal->prepare_payload();
    beast::get_lowest_layer(ws).expires_after(std::chrono::seconds(core->waitTimeSeconds));
    http::async_write(beast::get_lowest_layer(ws), *refusal,
                      [self = shared_from_this()](beast::error_code, std::size_t) { self->Drop(); });
  }

  std::string RemoteAddressText() {
    beast::error_code ec;
    const tcp::endpoint remote = beast::get_lowest_layer(ws).socket().remote_endpoint(ec);
    // The peer may already have gone, in which case the address is left empty.
    if (ec) return {};
    const asio::ip::address address = remote.address();
    if (address.is_v6() && address.to_v6().is_v4_mapped())
      return asio::ip::make_address_v4(asio::ip::v4_mapped, address.to_v6()).to_string();
    return address.to_string();
  }

  // Ends a connection that never opened: its behaviour, if any, hears nothing.
  void Drop() {
    // Can be reached twice, for instance when a stop drops the session and its aborted handler
    // then arrives with an error.
    if (ended) return;
    ended = true;
    beast::error_code ignored;
    beast::get_lowest_layer(ws).socket().shutdown(tcp::socket::shutdown_both, ignored);
    beast::get_lowest_layer(ws).close();
    DropOutbox();
    core->sessions.erase(shared_from_this());
  }

  void OnAccepted(beast::error_code ec) {
    // A successful handshake may already be queued when StopAll runs; the check on `stopping`
    // keeps it from opening a session after that.
    if (ec || core->stopping) return Drop();
    // Set before the callback, so that a send made inside OnOpen can start its write immediately.
    open = true;
    Guarded("open handler", [&] { behavior->OnOpen(); });
    Read();
    // Picks up frames that were queued before the session was open: Enqueue leaves those without
    // posting a flush.
    TakeOutbox();
    WriteNext();
  }

  void Read() {
    ws.async_read(buffer, [self = shared_from_this()](beast::error_code ec, std::size_t) { self->OnRead(ec); });
  }

  void OnRead(beast::error_code ec) {
    if (ec) return End(ec);
    const auto data = buffer.cdata();
    const auto* bytes = static_cast<const std::uint8_t*>(data.data());
    // Copied out because the buffer is emptied and reused by the next read.
    std::vector<std::uint8_t> payload(bytes, bytes + data.size());
    buffer.consume(buffer.size());
    Guarded("message handler", [&] { behavior->OnMessage(std::move(payload)); });
    if (!ended) Read();
  }

  // Errors that only mean the connection is gone. They give OnClose with 1006 but no OnError;
  // operation_aborted is among them because closing the socket locally ends the pending read that
  // way.
  static bool IsPlainDisconnect(const beast::error_code& ec) {
    return ec == asio::error::eof || ec == http::error::end_of_stream || ec == asio::error::connection_reset ||
           ec == asio::error::connection_aborted || ec == asio::error::broken_pipe ||
           ec == asio::error::not_connected || ec == asio::error::operation_aborted;
  }

  // The end of an opened session, reached from its read. A close frame with 1000 and "bye" gives
  // OnClose(1000, "bye"). A message above the size limit is neither a close nor a plain
  // disconnect, so it gives OnError and then OnClose with 1006.
  void End(const beast::error_code& ec) {
    if (ended) return;
    // Set before the callbacks run: a send made from OnError or OnClose is then discarded by
    // Enqueue.
    ended = true;
    open = false;
    std::uint16_t code = kAbnormalClosure;
    std::string reason;
    if (ec == websocket::error::closed) {
      // A close frame without a status reads as code 0: report it as "no status" (1005).
      code = ws.reason().code == websocket::close_code::none ? std::uint16_t{1005} : ws.reason().code;
      reason.assign(ws.reason().reason.data(), ws.reason().reason.size());
    } else if (!IsPlainDisconnect(ec)) {
      const std::string text = ec.message();
      Guarded("error handler", [&] { behavior->OnError(text); });
    }
    beast::error_code ignored;
    beast::get_lowest_layer(ws).socket().close(ignored);
    DropOutbox();
    Guarded("close handler", [&] { behavior->OnClose(code, reason); });
    core->sessions.erase(shared_from_this());
  }

  // ---- from any thread; the writing itself is WebSocketOutbox's.
  void Send(std::vector<std::uint8_t> data) {
    if (!core->running) return;
    Enqueue(std::move(data));
  }

  // Closing touches the server's session table: that is the library thread's.
  void RequestClose(std::uint16_t code, std::string reason) {
    if (!core->running) return;
    asio::post(executor, [self = shared_from_this(), code, reason = std::move(reason)]() mutable {
      self->Close(code, std::move(reason));
    });
  }

  void RequestAbort() {
    if (!core->running) return;
    asio::post(executor, [self = shared_from_this()] { self->Abort(); });
  }

  // Library thread: what waits to be written goes; closing the socket ends the pending read,
  // which reports the end as for any lost connection.
  void Abort() {
    if (ended) return;
    if (!open) return Drop();
    DropOutbox();
    beast::error_code ignored;
    beast::get_lowest_layer(ws).socket().close(ignored);
  }

  bool CloseWaiting() const { return pendingClose.has_value(); }

  // Library thread: what was sent before goes out first, then the close frame.
  void Close(std::uint16_t code, std::string reason) {
    // The first close wins; the code and reason of a later one are ignored.
    if (ended || closeSent || pendingClose) return;
    if (!open) return Drop();
    pendingClose.emplace(code, std::move(reason));
    // With a write under way, WriteNext returns at once and OnWritten carries on. Frames sent
    // during those writes may still go ahead of the close frame, which waits until `writing` is
    // empty.
    TakeOutbox();
    WriteNext();
  }

  void SendClose() {
    // From here WriteNext starts no more writes, since no data frame may follow a close frame.
    closeSent = true;
    // A close frame has room for 123 bytes of reason.
    const std::string& text = pendingClose->second;
    websocket::close_reason why(static_cast<websocket::close_code>(pendingClose->first),
                                beast::string_view(text.data(), std::min<std::size_t>(text.size(), 123)));
    // Only after `why` is built, as `text` refers into pendingClose.
    pendingClose.reset();
    ws.async_close(why, [self = shared_from_this()](beast::error_code) {
      // The pending read ends with the client's answer (or the time-out) and reports it.
    });
  }
};

void ServerCore::Accept() {
  // A ServerCore lives until its thread is joined, so `this` outlives every handler;
  // sessions keep it as a shared pointer for the sends that reach them from outside.
  auto session = std::make_shared<Session>(self.lock());
  acceptor.async_accept(beast::get_lowest_layer(session->ws).socket(), [this, session](beast::error_code ec) {
    // Returning without another Accept ends the loop and releases the unused session.
    if (stopping || !acceptor.is_open()) return;
    if (!ec) {
      sessions.insert(session);
      // This handler runs on the acceptor's executor, not the session's, so it must take the lock
      // that Run expects to be held.
      std::lock_guard guard(*session->connection);
      session->Run();
    }
    Accept();
  });
}

void ServerCore::StopAll() {
  // Set before the acceptor closes, so that the aborted accept does not start another one.
  stopping = true;
  beast::error_code ignored;
  acceptor.close(ignored);
  // Copy: a session leaves the set as it ends.
  const std::vector<std::shared_ptr<Session>> all(sessions.begin(), sessions.end());
  for (const auto& session : all) {
    std::lock_guard guard(*session->connection);
    session->Close(stopCode, stopReason);
  }
}

}  // namespace ws_detail

// ---- behaviour ----------------------------------------------------------------------------

void WebSocketBehavior::SendData(std::vector<std::uint8_t> data) {
  if (std::shared_ptr<ws_detail::Session> session = session_.lock()) session->Send(std::move(data));
}

void WebSocketBehavior::CloseSession(std::uint16_t code, std::string reason) {
  if (std::shared_ptr<ws_detail::Session> session = session_.lock()) session->RequestClose(code, std::move(reason));
}

void WebSocketBehavior::DropSession() {
  if (std::shared_ptr<ws_detail::Session> session = session_.lock()) session->RequestAbort();
}

std::size_t WebSocketBehavior::QueuedBytes() const {
  const std::shared_ptr<ws_detail::Session> session = session_.lock();
  return session ? session->queuedBytes.load() : 0;
}

// ---- server -------------------------------------------------------------------------------

WebSocketServer::WebSocketServer() = default;

WebSocketServer::~WebSocketServer() { Stop(1001, ""); }

void WebSocketServer::SetWaitTime(int seconds) { waitTimeSeconds_ = seconds; }
void WebSocketServer::SetMaxMessageSize(std::size_t bytes) { maxMessageSize_ = bytes; }

void WebSocketServer::AddWebSocketService(std::string path, BehaviorFactory factory) {
  services_.emplace_back(std::move(path), std::move(factory));
}

bool WebSocketServer::Start(std::uint16_t port, std::string* error) {
  // Already listening counts as success, and the given port is then ignored.
  if (IsListening()) return true;
  auto core = std::make_shared<ws_detail::ServerCore>();
  core->self = core;
  // The core works on copies: settings or services changed later apply from the next Start and
  // never touch the running thread's data.
  core->waitTimeSeconds = waitTimeSeconds_;
  core->maxMessageSize = maxMessageSize_;
  core->services = services_;

  beast::error_code ec;
  // Closes the acceptor again on failure, so that the IPv4 attempt can open it afresh. When both
  // attempts fail, `ec` holds the error of the second.
  auto bind = [&](const tcp::endpoint& endpoint, bool dualStack) {
    ec = {};
    core->acceptor.open(endpoint.protocol(), ec);
    if (ec) return false;
    if (dualStack) core->acceptor.set_option(asio::ip::v6_only(false), ec);
    core->acceptor.set_option(asio::socket_base::reuse_address(true), ec);
    core->acceptor.bind(endpoint, ec);
    if (!ec) core->acceptor.listen(asio::socket_base::max_listen_connections, ec);
    if (ec) {
      beast::error_code ignored;
      core->acceptor.close(ignored);
      return false;
    }
    return true;
  };
  if (!bind(tcp::endpoint(tcp::v6(), port), true) && !bind(tcp::endpoint(tcp::v4(), port), false)) {
    if (error != nullptr) *error = ec.message();
    return false;
  }
  // Read back from the socket, because with port 0 the system chooses the number.
  core->port = core->acceptor.local_endpoint(ec).port();
  core->running = true;
  // Safe to call on this thread only because the library thread does not exist yet.
  core->Accept();
  core->thread = std::thread([c = core.get()] {
    // An exception from a handler leaves run(), which may simply be called again; a normal return
    // means that no work is left.
    for (;;) {
      try {
        c->ioc.run();
        return;
      } catch (const std::exception& e) {
        engine::Debug::LogError(std::string("WebSocket server: ") + e.what());
      }
    }
  });
  core_ = std::move(core);
  return true;
}

bool WebSocketServer::IsListening() const { return core_ != nullptr; }

std::uint16_t WebSocketServer::Port() const { return core_ ? core_->port.load() : 0; }

// Must not be called from a behaviour's callback: the library thread would then have to join
// itself. A second call finds no core and returns.
void WebSocketServer::Stop(std::uint16_t code, std::string_view reason) {
  if (!core_) return;
  std::shared_ptr<ws_detail::ServerCore> core = std::move(core_);
  // From here on sends from outside are dropped instead of queued behind the stop.
  core->running = false;
  asio::post(core->ioc, [c = core.get(), code, why = std::string(reason)] {
    c->stopCode = code;
    c->stopReason = why;
    c->StopAll();
  });
  // run() now returns by itself once the last handler is done, which gives the closing handshakes
  // time to finish; stopping the io_context would cut them off.
  core->work.reset();
  core->thread.join();
  // Every session has ended and left the set; this only breaks a cycle a failure left.
  core->sessions.clear();
}

}  // namespace Vessik::Networking
