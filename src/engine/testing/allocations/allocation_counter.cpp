#include "engine/testing/allocations/allocation_counter.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
// Process-wide by nature: the allocator is the process's, not a world's.
std::atomic<long long> allocations{0};
}  // namespace

#if !defined(__SANITIZE_ADDRESS__)
// GCC pairs the inlined malloc with these frees and warns; they do match.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
  allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return ::operator new(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop
#endif

namespace engine::testing {

bool AllocationsCounted() {
#if defined(__SANITIZE_ADDRESS__)
  return false;
#else
  return true;
#endif
}

long long Allocations() { return allocations.load(std::memory_order_relaxed); }

}  // namespace engine::testing
