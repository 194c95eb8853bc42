#pragma once
// Pieces shared by the WebSocket client and server sockets.

#include "engine/core/ref.h"
#include "masterserver/net/updatable.h"

namespace Vessik::Networking {

class WqUpdateRunner;

// A socket's place in WqUpdateRunner's pass. The runner keeps raw pointers and drops a
// removed entry only after its next pass, so a socket destroyed between frames would still
// be called once. The runner therefore polls a small stand-in owned by the world, which
// forwards to the socket until the socket unregisters and goes quiet afterwards.
// Main thread only.
class UpdateRegistration {
 public:
  explicit UpdateRegistration(IUpdatable& target) : target_(target) {}
  ~UpdateRegistration() { Unregister(); }
  UpdateRegistration(const UpdateRegistration&) = delete;
  UpdateRegistration& operator=(const UpdateRegistration&) = delete;

  // Joins the current world's runner (once: a second call does nothing).
  void Register();
  // Leaves the runner: the target is not called again from here on.
  void Unregister();
  bool IsRegistered() const { return hook_ != nullptr; }

  struct Hook;

 private:
  IUpdatable& target_;
  Hook* hook_ = nullptr;
  engine::Ref<WqUpdateRunner> runner_;
};

}  // namespace Vessik::Networking
