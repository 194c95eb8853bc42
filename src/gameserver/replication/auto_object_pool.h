#pragma once
// AutoObjectPool: reuse of small objects by their exact type, so that hot paths (every
// received keyframe) allocate nothing once warm. Obtain<T> takes an instance from T's queue
// (made on first use) or makes a new one, then calls OnObtain. Release
// calls OnRelease and queues the object under its exact run-time type when that type has a
// queue, and deletes it otherwise. The queues are unbounded and belong to the current
// world: they and what they hold go with it.

#include <deque>
#include <memory>
#include <typeindex>
#include <unordered_map>

#include "engine/core/world_local.h"

namespace Korvane {

class IAutoPoolableObject {
 public:
  virtual ~IAutoPoolableObject() = default;
  virtual void OnObtain() = 0;
  // Back to the state of a new object.
  virtual void OnRelease() = 0;
};

class AutoObjectPool {
 public:
  AutoObjectPool() = delete;

  template <class T>
  static T* Obtain() {
    static_assert(std::is_base_of_v<IAutoPoolableObject, T>, "pooled types implement IAutoPoolableObject");
    auto& queue = QueueOf(typeid(T));
    T* object;
    if (queue.empty()) {
      object = new T();
    } else {
      object = static_cast<T*>(queue.front().release());
      queue.pop_front();
    }
    object->OnObtain();
    return object;
  }

  // Null does nothing.
  static void Release(IAutoPoolableObject* object);

  // Objects waiting in T's queue (none when T has no queue yet).
  template <class T>
  static std::size_t Pooled() {
    return Pooled(typeid(T));
  }

 private:
  using Queue = std::deque<std::unique_ptr<IAutoPoolableObject>>;
  struct Queues {
    std::unordered_map<std::type_index, Queue> byType;
  };
  static Queue& QueueOf(std::type_index type);
  static std::size_t Pooled(std::type_index type);
  static inline engine::WorldLocal<Queues> queues_;
};

}  // namespace Korvane
