#pragma once
// RealtimeLoop: runs a world's frames in real time until it quits. With a target frame
// rate it runs them at that pace: between frames it sleeps until the next one is due, and
// whatever arrives meanwhile (data, posted work, deadlines) waits for that frame. Without
// one it does not spin either: it sleeps in poll() on the world's wake descriptor until the
// world's earliest deadline (routine waits, delayed destroys, RequestWakeAt, the minimum
// frame rate), World::Wake / posted work from any thread, or data arriving on a descriptor
// registered with World::AddPollDescriptor. Each frame holds the wakes of the worker
// threads it hands work to (HeldWakes) until it ends.

#include <poll.h>

#include <vector>

namespace engine {

class World;

class RealtimeLoop {
 public:
  explicit RealtimeLoop(World& world) : world_(world) {}
  // Returns once the world has quit (the exit code: 0).
  int Run();

 private:
  void WaitUntil(double realtime);
  static void SleepFor(double seconds);
  World& world_;
  std::vector<pollfd> fds_;  // kept between waits, so that a wait allocates nothing
};

}  // namespace engine
