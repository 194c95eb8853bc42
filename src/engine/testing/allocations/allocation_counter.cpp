/*
 * Puts counting versions of the global operator new and delete over malloc and free. Every
 * replaced new goes through Allocate, which bumps one atomic counter that Allocations() reads; the
 * deletes leave it alone, so the count never falls and a test compares two readings. Under
 * AddressSanitizer the replacements drop out and AllocationsCounted() says so.
 */
#include "engine/testing/allocations/allocation_counter.h"

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

namespace {
// Process-wide by nature: the allocator is the process's, not a world's.
std::atomic<long long> allocations{0};
}  // namespace

#if !defined(__SANITIZE_ADDRESS__)
namespace {
// The count rises before the attempt, so a new that ends in bad_alloc is counted too. A size of 0
// becomes 1 because malloc(0) may return null, which would then be taken for running out of
// memory.
void* Allocate(std::size_t size, std::size_t align) {
  allocations.fetch_add(1, std::memory_order_relaxed);
  if (size == 0) size = 1;
  // aligned_alloc wants a multiple of the alignment, so the size is rounded up: 40 bytes at 32
  // become (40 + 31) / 32 * 32 = 64.
  void* p = align <= alignof(std::max_align_t) ? std::malloc(size)
                                                : std::aligned_alloc(align, (size + align - 1) / align * align);
  if (p == nullptr) throw std::bad_alloc();
  return p;
}
}  // namespace

// GCC pairs the inlined malloc with these frees and warns; they do match.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) { return Allocate(size, alignof(std::max_align_t)); }
void* operator new[](std::size_t size) { return Allocate(size, alignof(std::max_align_t)); }
void* operator new(std::size_t size, std::align_val_t a) { return Allocate(size, static_cast<std::size_t>(a)); }
void* operator new[](std::size_t size, std::align_val_t a) { return Allocate(size, static_cast<std::size_t>(a)); }
// free releases memory from malloc and aligned_alloc alike, so the size and alignment that the
// other forms receive can be ignored.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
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
