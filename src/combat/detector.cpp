/*
 * Trigger reports maintain one list of references and purge dead entries from it, while a query
 * filters that list without changing it.
 */
#include "combat/detector.h"

#include <algorithm>

#include "engine/core/game_object.h"

namespace Korvane {

// A collider that is disabled or on an inactive object keeps its entry, so it shows up again once
// active.
std::vector<engine::Collider*> Detector::colliders() const {
  std::vector<engine::Collider*> list;
  list.reserve(inside_.size());
  for (const auto& c : inside_)
    if (engine::Collider* collider = c.Get(); collider && collider->enabled && collider->gameObject()->activeInHierarchy())
      list.push_back(collider);
  return list;
}

void Detector::OnTriggerEnter(engine::Collider* other) {
  if (!other) return;
  std::erase_if(inside_, [](const engine::Ref<engine::Collider>& c) { return !c.Get(); });
  // A repeated enter must not list a collider twice.
  if (std::none_of(inside_.begin(), inside_.end(), [&](const auto& c) { return c.Get() == other; }))
    inside_.emplace_back(other);
}

void Detector::OnTriggerExit(engine::Collider* other) {
  std::erase_if(inside_, [&](const engine::Ref<engine::Collider>& c) { return !c.Get() || c.Get() == other; });
}

}  // namespace Korvane

KORVANE_DEFINE_TYPE(Korvane::Detector)
