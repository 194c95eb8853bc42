#pragma once
// The listening socket over WebSocket, running on Boost.Beast (web_socket_server.h): clients
// connect to "ws://host:port/w". The library thread accepts connections and reads them,
// but only queues work: each connection's announcement goes through ExecuteOnUpdate, its
// payloads, error and close through its WsService. Update, polled once a frame on the main
// thread by WqUpdateRunner, runs the queued work and then lets every session hand on what
// it received, so Connected, each peer's frames, answers and Disconnected all reach the
// owner on the main thread, in the order they happened. A connection that opens and sends
// in one frame is announced before its first frame is handled.
//
// The library thread wakes the world's loop whenever it queues work, so a message is
// handled within one poll of its arrival. Each peer holds back what the server sends for
// its first 0.2 s (PeerWsServer); each session limits its client's message rate (WsService).
//
// A socket belongs to the world current at Listen and must be destroyed before it.

#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "engine/core/event.h"
#include "engine/core/ref.h"
#include "masterserver/net/server_socket.h"
#include "masterserver/net/updatable.h"
#include "masterserver/net/web_socket_support.h"

namespace engine {
class World;
}

namespace Vessik::Networking {

class PeerWsServer;
class VTimer;
class WebSocketServer;
class WsService;

class ServerSocketWs final : public IServerSocket, public IUpdatable {
 public:
  // Seconds the library waits for a handshake, opening or closing.
  static constexpr int WaitTimeSeconds = 10;
  // Largest message a client may send unless SetMaxMessageSize says otherwise; a larger one
  // closes its session.
  static constexpr std::size_t MaxMessageSize = std::size_t{1} << 20;

  ServerSocketWs();
  // Stops the library (as Stop does) without raising any more events.
  ~ServerSocketWs() override;
  ServerSocketWs(const ServerSocketWs&) = delete;
  ServerSocketWs& operator=(const ServerSocketWs&) = delete;

  // Listens on `port` (0: any free one) at the path "/w"; ignored while listening. Stop
  // runs when the application quits. A port that cannot be bound is logged as an error.
  void Listen(int port) override;
  // Closes every session with 1000 "Stopping" and stops listening. The peers' Disconnected
  // follow at the next Update; after it the socket is no longer polled.
  void Stop() override;
  int ListeningPort() const override;

  // The rate limit of the sessions of the next Listen (WsService); the framework keeps the
  // default of 100. Measurements of the transport itself lift it.
  void SetMaxMessageCountPerSecond(int count) { maxMessageCountPerSecond_ = count; }
  // For the sessions of the next Listen.
  void SetMaxMessageSize(std::size_t bytes) { maxMessageSize_ = bytes; }
  // For peers announced from now on: what one may have sent that its client has not taken
  // (PeerWsServer); 0, the default: no bound.
  void SetMaxUnsentBytesPerPeer(std::size_t bytes) { maxUnsentBytesPerPeer_ = bytes; }

  void Update() override;
  // Any thread: `action` runs on the main thread at the start of the next Update.
  void ExecuteOnUpdate(std::function<void()> action);
  // Raised by every Update after the queued work: each live session runs its step here.
  engine::Event<>& OnUpdate() { return onUpdate_; }

 private:
  struct Shared;
  struct Connection;

  void Announce(const std::shared_ptr<WsService>& service);
  void Forget(WsService* service);

  std::unique_ptr<WebSocketServer> _server;
  std::shared_ptr<Shared> shared_;
  std::vector<std::function<void()>> running_;
  std::unordered_map<WsService*, std::unique_ptr<Connection>> connections_;
  engine::Event<> onUpdate_;
  UpdateRegistration registration_{*this};
  engine::Ref<VTimer> timer_;
  engine::EventToken quitToken_;
  bool stopped_ = false;
  int maxMessageCountPerSecond_ = 100;  // WsService::DefaultMaxMessageCountPerSecond
  std::size_t maxMessageSize_ = MaxMessageSize;
  std::size_t maxUnsentBytesPerPeer_ = 0;
};

}  // namespace Vessik::Networking
