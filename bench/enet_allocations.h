#pragma once
// ENet's own allocations, counted: the benchmarks that set a bare ENet beside the game's
// transport count both the same way. Install before the process's first ENet host; a later
// enet_initialize (the game's transport starts ENet itself) keeps the callbacks.

#include <enet/enet.h>

#include <cstdint>
#include <cstdlib>

namespace bench {

inline std::uint64_t enetAllocations = 0;

inline void* CountedEnetMalloc(std::size_t size) {
  ++enetAllocations;
  return std::malloc(size);
}

inline void CountEnetAllocations() {
  static const bool installed = [] {
    ENetCallbacks callbacks{};
    callbacks.malloc = CountedEnetMalloc;
    callbacks.free = std::free;
    callbacks.no_memory = std::abort;
    return enet_initialize_with_callbacks(ENET_VERSION, &callbacks) == 0;
  }();
  if (!installed) std::abort();
}

}  // namespace bench
