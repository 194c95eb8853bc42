#include "foundation/work_in_flight.h"

#include <atomic>
#include <thread>

#include "engine/core/held_wakes.h"

namespace Threading::WorkInFlight {

namespace {
std::atomic<std::int64_t> inFlight{0};
}  // namespace

void Begin() { inFlight.fetch_add(1, std::memory_order_relaxed); }

// Release: whoever sees the count at zero also sees what the work wrote.
void End() { inFlight.fetch_sub(1, std::memory_order_release); }

std::int64_t Count() { return inFlight.load(std::memory_order_acquire); }

bool WaitUntilNone(std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  engine::HeldWakes::Release();  // work this thread queued would wait for the wait
  // Work is usually done within microseconds; a slow query or a loaded machine gets sleeps.
  for (int round = 0; Count() != 0; ++round) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    if (round < 64) {
      std::this_thread::yield();
    } else {
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
  }
  return true;
}

}  // namespace Threading::WorkInFlight
