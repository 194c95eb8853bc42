#pragma once
// Work queued under a name runs in the order it was queued and never two at once for one
// name; work of different names runs side by side on the strands' own threads, as many
// names at a time as there are threads. A name with nothing queued holds nothing, so every
// user of the master can have a strand without a thread or a queue each. The threads are
// the strands' own, not the process's shared pool: their number bounds how many users'
// database work runs at once, and that work never holds the threads the fibers run on.
//
// A strand counts as work in flight (Threading::WorkInFlight) from its first queued work
// until its queue is empty again, so tests step their world only once it is done.
//
//   NameStrands strands(4);
//   strands.Post("ann", [] { /* ann's first request */ });
//   strands.Post("ann", [] { /* runs after the first */ });

#include <cstddef>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "foundation/thread_pool.h"

namespace Korvane::GameOps {

class NameStrands {
 public:
  explicit NameStrands(int threads);
  // Waits until the queued work has run.
  ~NameStrands();
  NameStrands(const NameStrands&) = delete;
  NameStrands& operator=(const NameStrands&) = delete;

  // Any thread. Work that throws is logged and dropped; the strand goes on.
  void Post(const std::string& name, std::function<void()> work);
  // Blocks until nothing is queued or running.
  void WaitIdle();
  // The names with work queued or running.
  std::size_t ActiveNames() const;

 private:
  struct Strand;
  static void RunThunk(void* strand);
  void Run(Strand& strand);

  mutable std::mutex lock_;
  std::condition_variable idle_;
  std::unordered_map<std::string, std::unique_ptr<Strand>> strands_;
  // Last: its threads go first, while the strands they run are still there.
  Threading::ThreadPool pool_;
};

}  // namespace Korvane::GameOps
