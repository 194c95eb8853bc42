#pragma once
// The once-a-second tick of the main-thread clock. The clock component owns it; peers hold it
// by shared pointer, so a peer that outlives the clock's scene object unsubscribes safely.

#include <atomic>
#include <cstdint>

#include "engine/core/event.h"

namespace Vessik::Networking {

class TickSource {
 public:
  // Seconds counted since the clock started; read from any thread.
  std::int64_t CurrentTick() const { return currentTick_.load(std::memory_order_acquire); }
  engine::Event<std::int64_t>& OnTick() { return onTick_; }

  // The clock's side: counts one second and returns the new tick (the clock then raises OnTick).
  std::int64_t Advance() { return currentTick_.fetch_add(1, std::memory_order_acq_rel) + 1; }
  void Restart() { currentTick_.store(0, std::memory_order_release); }

 private:
  std::atomic<std::int64_t> currentTick_{0};
  engine::Event<std::int64_t> onTick_;
};

}  // namespace Vessik::Networking
