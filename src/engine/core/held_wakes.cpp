#include "engine/core/held_wakes.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace engine {

namespace {

struct Deferred {
  void* owner;
  HeldWakes::ReleaseFn release;
};

struct ThreadHold {
  int depth = 0;
  std::vector<Deferred> deferred;  // a handful of queues at most
};

thread_local ThreadHold hold;

}  // namespace

HeldWakes::Scope::Scope() { ++hold.depth; }

HeldWakes::Scope::~Scope() {
  if (--hold.depth == 0) Release();
}

bool HeldWakes::Holding() { return hold.depth > 0; }

void HeldWakes::Defer(void* owner, ReleaseFn release) {
  auto& list = hold.deferred;
  if (std::any_of(list.begin(), list.end(), [owner](const Deferred& d) { return d.owner == owner; })) return;
  list.push_back(Deferred{owner, release});
}

void HeldWakes::Release() {
  // A release may queue more work (and defer again): it runs in the next round.
  while (!hold.deferred.empty()) {
    std::vector<Deferred> now = std::exchange(hold.deferred, {});
    for (const Deferred& d : now) d.release(d.owner);
  }
}

}  // namespace engine
