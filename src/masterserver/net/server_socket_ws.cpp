#include "masterserver/net/server_socket_ws.h"

#include <atomic>
#include <exception>
#include <string>
#include <utility>

#include "engine/core/debug.h"
#include "engine/core/world.h"
#include "masterserver/net/peer_ws_server.h"
#include "masterserver/net/v_timer.h"
#include "masterserver/net/web_socket_server.h"
#include "masterserver/net/ws_service.h"

namespace Vessik::Networking {

namespace {
constexpr const char* kServicePath = "/w";
constexpr std::uint16_t kNormalClosure = 1000;
constexpr const char* kStopReason = "Stopping";
}  // namespace

// What the library thread reaches: the queue of work for the main thread and the world to
// wake. Services keep it, so it may outlive the socket (it then only fills up unread).
struct ServerSocketWs::Shared {
  std::atomic<engine::World*> world{nullptr};  // cleared when the socket goes
  std::mutex lock;
  std::vector<std::function<void()>> executeOnUpdate;

  void Wake() {
    if (engine::World* w = world.load()) w->Wake();
  }
  void Queue(std::function<void()> action) {
    {
      std::lock_guard guard(lock);
      executeOnUpdate.push_back(std::move(action));
    }
    Wake();
  }
};

struct ServerSocketWs::Connection {
  std::shared_ptr<WsService> service;
  std::shared_ptr<PeerWsServer> peer;
  engine::EventToken step;
  engine::EventToken forwardDisconnected;
};

ServerSocketWs::ServerSocketWs() : shared_(std::make_shared<Shared>()) {}

ServerSocketWs::~ServerSocketWs() {
  // Nothing queued from here on is for the world to handle.
  shared_->world = nullptr;
  registration_.Unregister();
  if (VTimer* timer = timer_.Get(); timer != nullptr && quitToken_) timer->ApplicationQuit().Unsubscribe(quitToken_);
  if (_server) {
    _server->Stop(kNormalClosure, kStopReason);
    _server.reset();
  }
  {
    // Announcements nobody will run hold their services, and the services hold this queue.
    std::lock_guard guard(shared_->lock);
    shared_->executeOnUpdate.clear();
  }
  // Peers the owner keeps must not call back into a socket that is gone.
  for (auto& [service, connection] : connections_) {
    connection->peer->Disconnected().Unsubscribe(connection->forwardDisconnected);
    service->OnOpenEvent().Clear();
    service->OnMessageEvent().Clear();
    service->OnErrorEvent().Clear();
    service->OnCloseEvent().Clear();
  }
  connections_.clear();
}

void ServerSocketWs::Listen(int port) {
  if (_server) return;
  if (port < 0 || port > 65535) {
    engine::Debug::LogError("ServerSocketWs cannot listen on port " + std::to_string(port));
    return;
  }
  if (!timer_) {
    VTimer& timer = VTimer::Instance();
    timer_ = &timer;
    quitToken_ = timer.ApplicationQuit().Subscribe([this] { Stop(); });
  }
  shared_->world = &engine::World::Current();

  auto server = std::make_unique<WebSocketServer>();
  server->SetWaitTime(WaitTimeSeconds);
  server->SetMaxMessageSize(maxMessageSize_);
  // Runs on the library thread: the service only queues from there.
  server->AddWebSocketService(kServicePath, [shared = shared_, this, limit = maxMessageCountPerSecond_] {
    return std::make_shared<WsService>([shared] { shared->Wake(); },
                                       [shared, this](const std::shared_ptr<WsService>& service) {
                                         shared->Queue([this, service] { Announce(service); });
                                       },
                                       limit);
  });
  std::string error;
  if (!server->Start(static_cast<std::uint16_t>(port), &error)) {
    engine::Debug::LogError("ServerSocketWs cannot listen on port " + std::to_string(port) + ": " + error);
    return;
  }
  _server = std::move(server);
  stopped_ = false;
  registration_.Register();
}

void ServerSocketWs::Stop() {
  if (!_server) return;
  // Returns once every session has closed: their closes then wait in the services' queues
  // for the next Update.
  _server->Stop(kNormalClosure, kStopReason);
  _server.reset();
  stopped_ = true;
}

int ServerSocketWs::ListeningPort() const { return _server ? _server->Port() : 0; }

void ServerSocketWs::ExecuteOnUpdate(std::function<void()> action) { shared_->Queue(std::move(action)); }

void ServerSocketWs::Update() {
  // Queued work first: a connection announced now has its first frames handled in the same
  // Update. The queue is taken whole so that an action may queue more (for the next Update)
  // without waiting for this one.
  {
    std::lock_guard guard(shared_->lock);
    running_.swap(shared_->executeOnUpdate);
  }
  for (std::function<void()>& action : running_) {
    try {
      action();
    } catch (const std::exception& e) {
      engine::Debug::LogError(e.what());
    } catch (...) {
      engine::Debug::LogError("ServerSocketWs: a queued action failed");
    }
  }
  running_.clear();

  onUpdate_.Invoke();

  if (stopped_ && connections_.empty()) {
    bool idle;
    {
      std::lock_guard guard(shared_->lock);
      idle = shared_->executeOnUpdate.empty();
    }
    if (idle) {
      stopped_ = false;
      registration_.Unregister();
    }
  }
}

void ServerSocketWs::Announce(const std::shared_ptr<WsService>& service) {
  auto connection = std::make_unique<Connection>();
  connection->service = service;
  connection->peer = std::make_shared<PeerWsServer>(service);
  connection->peer->SetMaxUnsentBytes(maxUnsentBytesPerPeer_);
  std::weak_ptr<PeerWsServer> weak = connection->peer;
  WsService* key = service.get();

  service->OnMessageEvent().Subscribe([weak](std::vector<std::uint8_t>& data) {
    if (std::shared_ptr<PeerWsServer> peer = weak.lock()) peer->HandleDataReceived(std::move(data));
  });
  service->OnOpenEvent().Subscribe([weak] {
    if (std::shared_ptr<PeerWsServer> peer = weak.lock()) peer->SetConnected(true);
  });
  // An error is followed by the close: whichever comes first ends the session, once.
  auto end = [weak] {
    std::shared_ptr<PeerWsServer> peer = weak.lock();
    if (!peer || !peer->IsConnected()) return;
    peer->SetConnected(false);
    peer->NotifyDisconnectEvent();
  };
  service->OnErrorEvent().Subscribe([end](const std::string&) { end(); });
  service->OnCloseEvent().Subscribe([this, end, key](const std::string&) {
    end();
    Forget(key);
  });
  connection->forwardDisconnected =
      connection->peer->Disconnected().Subscribe([this](IPeer& peer) { Disconnected().Invoke(peer); });
  connection->step = onUpdate_.Subscribe([key] { key->Step(); });

  std::shared_ptr<PeerWsServer> peer = connection->peer;
  connections_.emplace(key, std::move(connection));
  peer->StartDelayedMessages();
  Connected().Invoke(*peer);
}

void ServerSocketWs::Forget(WsService* service) {
  auto it = connections_.find(service);
  if (it == connections_.end()) return;
  onUpdate_.Unsubscribe(it->second->step);
  it->second->peer->Disconnected().Unsubscribe(it->second->forwardDisconnected);
  connections_.erase(it);
}

}  // namespace Vessik::Networking
