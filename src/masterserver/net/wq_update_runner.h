#pragma once
// Polls every registered socket once per frame: that is where client and server sockets
// drain their transports. One per world, made on first use; it survives scene loads.
//
// Registration takes effect at the next pass; a removed updatable is never called again, so
// it may be destroyed right after Remove. The runner does not own what it polls.

#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/event.h"
#include "masterserver/net/updatable.h"

namespace Vessik::Networking {

class WqUpdateRunner final : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(WqUpdateRunner, engine::Behaviour, "Vessik.Networking.WqUpdateRunner")

 public:
  // The current world's runner; makes a scene object "Update Runner" with it when there is none.
  static WqUpdateRunner& Instance();

  // Queued for the next pass, unless already queued.
  void Add(IUpdatable* updatable);
  // Never polled again, not even later in a pass that is running.
  void Remove(IUpdatable* updatable);

  // Raised when the application quits.
  engine::Event<>& ApplicationQuit() { return applicationQuit_; }

 protected:
  void Awake() override;
  void Update() override;
  void OnApplicationQuit() override;

 private:
  std::vector<IUpdatable*> addList_;
  bool hasRemoved_ = false;  // cleared slots in runnables_ to compact after the pass
  std::vector<IUpdatable*> runnables_;
  engine::Event<> applicationQuit_;
};

}  // namespace Vessik::Networking
