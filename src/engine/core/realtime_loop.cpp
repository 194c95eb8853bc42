/*
 * Runs frames one after another on the calling thread, pausing between them either to keep a pace
 * or until something is due. Each frame is told the time from the previous frame's start to its
 * own, so work and pause both count. The world's scope stays open for the whole loop.
 */
#include "engine/core/realtime_loop.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <ctime>
#include <limits>
#include <vector>

#include "engine/core/application.h"
#include "engine/core/held_wakes.h"
#include "engine/core/world.h"

namespace engine {

int RealtimeLoop::Run() {
  World::Scope scope(world_);
  double last = world_.realtimeSinceStartup();
  while (!world_.hasQuit()) {
    const double frameStart = world_.realtimeSinceStartup();
    {
      // The workers that the frame's work goes to wake once it is all queued and sent.
      HeldWakes::Scope hold;
      world_.RunFrame(frameStart - last);
    }
    last = frameStart;
    if (world_.hasQuit()) break;
    if (const int fps = Application::targetFrameRate(); fps > 0) {
      // At 50 frames per second, a frame that took 5 ms is followed by a 15 ms sleep. After one
      // longer than 20 ms the span is negative and the next starts at once.
      SleepFor(frameStart + 1.0 / fps - world_.realtimeSinceStartup());
      continue;
    }
    double next = world_.NextDeadline();
    if (const int fps = Application::minimumFrameRate(); fps > 0) next = std::min(next, frameStart + 1.0 / fps);
    WaitUntil(next);
  }
  return 0;
}

namespace {
timespec Span(double seconds) {
  timespec span{static_cast<time_t>(seconds), 0};
  span.tv_nsec = static_cast<long>((seconds - static_cast<double>(span.tv_sec)) * 1e9);
  return span;
}
}  // namespace

void RealtimeLoop::SleepFor(double seconds) {
  if (!(seconds > 0)) return;
  timespec left = Span(seconds);
  // A signal cuts the sleep short; nanosleep leaves the remainder in left, so the retry sleeps
  // only that.
  while (nanosleep(&left, &left) < 0 && errno == EINTR) {
  }
}

void RealtimeLoop::WaitUntil(double realtime) {
  // The wake descriptor first, then the sockets: readable data on any of them ends the wait.
  const std::vector<int>& sockets = world_.pollDescriptors();
  std::vector<pollfd>& fds = fds_;
  fds.clear();
  fds.push_back({world_.wakeDescriptor(), POLLIN, 0});
  for (int fd : sockets) fds.push_back({fd, POLLIN, 0});
  timespec timeout{};
  timespec* limit = nullptr;
  if (std::isfinite(realtime)) {
    // A deadline already past becomes a zero timeout, which does not block. With no finite
    // deadline, limit stays null and only a descriptor ends the wait.
    timeout = Span(std::max(0.0, realtime - world_.realtimeSinceStartup()));
    limit = &timeout;
  }
  int ready;
  do {
    ready = ppoll(fds.data(), fds.size(), limit, nullptr);
  } while (ready < 0 && errno == EINTR);
  if (ready > 0 && (fds[0].revents & POLLIN)) {
    uint64_t count;
    // Left unread, the wake would keep the descriptor readable and end the next wait at once.
    [[maybe_unused]] ssize_t n = read(world_.wakeDescriptor(), &count, sizeof count);
  }
}

}  // namespace engine
