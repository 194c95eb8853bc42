#pragma once
// RealtimeLoop: runs a world's frames in real time until it quits. Between frames it does
// not spin: it sleeps in poll() on the world's wake descriptor until the next frame is due
// (targetFrameRate, when set), the world's earliest deadline (routine waits, delayed
// destroys, RequestWakeAt), World::Wake / posted work from any thread, or data arriving on
// a descriptor registered with World::AddPollDescriptor. Each frame holds the wakes of
// the worker threads it hands work to (HeldWakes) until it ends.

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
  World& world_;
  std::vector<pollfd> fds_;  // kept between waits, so that a wait allocates nothing
};

}  // namespace engine
