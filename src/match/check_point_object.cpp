/*
 * Gathers the blockers once on waking, then steps them in every late update towards the active
 * mark and switches the object off when the mark is clear and none is visible.
 */
#include "match/check_point_object.h"

#include "engine/core/game_object.h"

namespace Korvane {

void CheckPointObject::Awake() {
  std::vector<engine::Component*> components;
  gameObject()->GetComponentsInChildren<engine::Component>(components, false);
  for (engine::Component* component : components)
    if (dynamic_cast<ICheckPointBlocker*>(component)) checkPointBlockers_.push_back(component);
}

void CheckPointObject::SetActive(bool value) {
  active = value;
  if (value) gameObject()->SetActive(true);
}

void CheckPointObject::LateUpdate() {
  bool anyVisible = false;
  for (const auto& ref : checkPointBlockers_) {
    auto* blocker = dynamic_cast<ICheckPointBlocker*>(ref.Get());
    if (!blocker) continue;
    // Stepped before its visibility is read, so a blocker that vanishes in this frame no longer
    // keeps the object on.
    blocker->UpdateCheckPointBlocker(active);
    anyVisible = anyVisible || blocker->IsBlockerVisible();
  }
  if (!active && !anyVisible) gameObject()->SetActive(false);
}

}  // namespace Korvane

KORVANE_DEFINE_TYPE(Korvane::CheckPointObject)
