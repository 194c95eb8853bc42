#include "stop_signals.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>

#include "engine/core/application.h"
#include "engine/core/debug.h"
#include "engine/core/world.h"

namespace korvane {
namespace {

// The handler may only do async-signal-safe things: it sets a flag and writes to the
// world's wake descriptor (an eventfd: write(2) is async-signal-safe), so the loop wakes
// and the next frame asks the application to quit. A signal handler has no world to reach,
// so these two are the process's.
std::atomic<bool> stopRequested{false};
std::atomic<int> wakeDescriptor{-1};
static_assert(std::atomic<bool>::is_always_lock_free && std::atomic<int>::is_always_lock_free);

extern "C" void OnStopSignal(int) {
  stopRequested.store(true);
  const int fd = wakeDescriptor.load();
  if (fd >= 0) {
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = write(fd, &one, sizeof one);
  }
}

}  // namespace

void InstallStopSignals(engine::World& world) {
  wakeDescriptor.store(world.wakeDescriptor());
  struct sigaction action {};
  action.sa_handler = &OnStopSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  world.AddPhaseCallback(engine::FramePhase::Input, [] {
    static bool quitting = false;
    if (quitting || !stopRequested.load()) return;
    quitting = true;
    engine::Debug::Log("korvane: stopping");
    engine::Application::Quit();
  });
}

void ClearStopSignals() { wakeDescriptor.store(-1); }

}  // namespace korvane
