/*
 * Looks up the per-type queues behind Obtain, Pooled and Release, which takes ownership of the
 * object it is given.
 */
#include "gameserver/replication/auto_object_pool.h"

namespace Korvane {

AutoObjectPool::Queue& AutoObjectPool::QueueOf(std::type_index type) {
  auto& byType = queues_.Get().byType;
  auto it = byType.find(type);
  if (it == byType.end()) it = byType.emplace(type, Queue{}).first;
  return it->second;
}

std::size_t AutoObjectPool::Pooled(std::type_index type) {
  const auto& byType = queues_.Get().byType;
  const auto it = byType.find(type);
  return it == byType.end() ? 0 : it->second.size();
}

void AutoObjectPool::Release(IAutoPoolableObject* object) {
  if (!object) return;
  object->OnRelease();
  auto& byType = queues_.Get().byType;
  // typeid on the dereferenced object gives its run-time type, so a release through the base
  // pointer reaches the queue that Obtain uses.
  const auto it = byType.find(typeid(*object));
  if (it == byType.end()) {
    delete object;
    return;
  }
  it->second.emplace_back(object);
}

}  // namespace Korvane
