#pragma once
// Helpers shared by the WebSocket client and server sockets.

#include "engine/core/ref.h"
#include "masterserver/net/updatable.h"

namespace Vessik::Networking {

class WqUpdateRunner;

// A socket's place in the current world's WqUpdateRunner: registered once however often
// Register is called (the runner would poll a second registration twice), and left safely
// when the runner has gone first (as when the world is torn down). Main thread only.
class UpdateRegistration {
 public:
  explicit UpdateRegistration(IUpdatable& target) : target_(target) {}
  ~UpdateRegistration() { Unregister(); }
  UpdateRegistration(const UpdateRegistration&) = delete;
  UpdateRegistration& operator=(const UpdateRegistration&) = delete;

  void Register();
  // The target is not polled again from here on.
  void Unregister();
  bool IsRegistered() const { return registered_; }

 private:
  IUpdatable& target_;
  bool registered_ = false;
  engine::Ref<WqUpdateRunner> runner_;
};

}  // namespace Vessik::Networking
