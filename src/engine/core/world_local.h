#pragma once
// WorldLocal<T>: class-wide mutable state of game code, one value per world, made with T's
// default constructor on first use and destroyed with the world (in reverse order of first
// use). Declare it where a plain static would go:
//
//   static inline engine::WorldLocal<GameManager*> instance;
//   GameManager*& current = instance.Get();
//
// Get() is a slot index into the world's vector: cheap enough for hot paths.

#include <atomic>

#include "engine/core/world.h"

namespace engine {

namespace detail {
int AllocateWorldLocalSlot();
}

template <class T>
class WorldLocal {
 public:
  constexpr WorldLocal() = default;
  WorldLocal(const WorldLocal&) = delete;
  WorldLocal& operator=(const WorldLocal&) = delete;

  T& Get() const { return Get(World::Current()); }
  T& Get(World& world) const {
    int slot = slot_.load(std::memory_order_relaxed);
    if (slot < 0) slot = Allocate();
    void* object = world.LocalAt(slot);
    if (!object) object = world.CreateLocal(slot, &Create, &Destroy);
    return *static_cast<T*>(object);
  }
  // Whether the world has made its value yet.
  bool Exists(World& world) const {
    const int slot = slot_.load(std::memory_order_relaxed);
    return slot >= 0 && world.LocalAt(slot) != nullptr;
  }

 private:
  int Allocate() const {
    int expected = -1;
    const int fresh = detail::AllocateWorldLocalSlot();
    return slot_.compare_exchange_strong(expected, fresh) ? fresh : expected;
  }
  static void* Create() { return new T(); }
  static void Destroy(void* object) { delete static_cast<T*>(object); }

  mutable std::atomic<int> slot_{-1};
};

}  // namespace engine
