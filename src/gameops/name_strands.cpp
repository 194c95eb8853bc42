#include "gameops/name_strands.h"

#include <algorithm>
#include <exception>

#include "engine/core/debug.h"
#include "engine/core/held_wakes.h"
#include "foundation/work_in_flight.h"

namespace Korvane::GameOps {

namespace {
// Works a strand runs before it lets the other ready names have the thread: one user's
// burst cannot hold a thread while others wait.
constexpr int kBatch = 16;
}  // namespace

struct NameStrands::Strand {
  NameStrands* owner;
  std::string name;
  std::deque<std::function<void()>> queue;
};

NameStrands::NameStrands(int threads) : pool_(static_cast<unsigned>(std::max(1, threads))) {}

NameStrands::~NameStrands() { WaitIdle(); }

void NameStrands::Post(const std::string& name, std::function<void()> work) {
  std::lock_guard guard(lock_);
  auto [it, fresh] = strands_.try_emplace(name);
  if (fresh) it->second = std::make_unique<Strand>(Strand{this, name, {}});
  Strand& strand = *it->second;
  strand.queue.push_back(std::move(work));
  if (fresh) {
    // A strand exists exactly while it has work, and is queued on the pool or running.
    Threading::WorkInFlight::Begin();
    pool_.QueueWorkItem(&NameStrands::RunThunk, &strand);
  }
}

void NameStrands::RunThunk(void* strand) {
  auto* s = static_cast<Strand*>(strand);
  s->owner->Run(*s);
}

void NameStrands::Run(Strand& strand) {
  for (int done = 0;; ++done) {
    std::function<void()> work;
    {
      std::lock_guard guard(lock_);
      if (strand.queue.empty()) {
        strands_.erase(std::string(strand.name));  // destroys the strand
        if (strands_.empty()) idle_.notify_all();
        Threading::WorkInFlight::End();
        return;
      }
      if (done == kBatch) {
        pool_.QueueWorkItem(&NameStrands::RunThunk, &strand);
        return;
      }
      work = std::move(strand.queue.front());
      strand.queue.pop_front();
    }
    try {
      work();
    } catch (const std::exception& error) {
      engine::Debug::LogError(std::string("a game operation's work failed: ") + error.what());
    } catch (...) {
      engine::Debug::LogError("a game operation's work failed");
    }
  }
}

void NameStrands::WaitIdle() {
  // Work this thread queued while it holds its wakes would wait for the wait to end.
  engine::HeldWakes::Release();
  std::unique_lock guard(lock_);
  idle_.wait(guard, [this] { return strands_.empty(); });
}

std::size_t NameStrands::ActiveNames() const {
  std::lock_guard guard(lock_);
  return strands_.size();
}

}  // namespace Korvane::GameOps
