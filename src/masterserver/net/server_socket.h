#pragma once
// The listening end: one peer per connected client, announced through Connected and
// Disconnected, each fed the frames its client sends. The events are raised on the main
// thread, from the socket's Update.
//
// The two events live here so that every transport raises the same objects; OnConnected
// and OnDisconnected are second names of them.

#include "engine/core/event.h"
#include "masterserver/net/peer.h"
#include "masterserver/net/updatable.h"

namespace Vessik::Networking {

class IServerSocket {
 public:
  virtual ~IServerSocket() = default;

  engine::Event<IPeer&>& Connected() { return connected_; }
  engine::Event<IPeer&>& OnConnected() { return connected_; }
  engine::Event<IPeer&>& Disconnected() { return disconnected_; }
  engine::Event<IPeer&>& OnDisconnected() { return disconnected_; }

  // Port 0 asks the system for a free port; ListeningPort tells which one it gave.
  virtual void Listen(int port) = 0;
  virtual void Stop() = 0;
  // The port actually bound, or 0 while not listening.
  virtual int ListeningPort() const = 0;

 protected:
  IServerSocket() = default;

 private:
  engine::Event<IPeer&> connected_;
  engine::Event<IPeer&> disconnected_;
};

}  // namespace Vessik::Networking
