#pragma once
// SafeZoneTarget: one named place of the hub (the mission board, the clan desk, the match
// entrances, the equipment shop, the raid entrance), as the hub scene sets it up: where to
// go (its forward is the way to face there), other spots that serve as well, and what stands
// there to be used.

#include <vector>

#include "content/items/progression.h"
#include "engine/core/component.h"
#include "engine/core/fields.h"
#include "engine/core/ref.h"
#include "engine/core/transform.h"
#include "safezone/interactable.h"

namespace Korvane {

struct SafeZoneTarget {
  SafeZoneTargetId id = SafeZoneTargetId::None;
  engine::Ref<engine::Component> interactable;  // one that implements IInteractable, or none
  engine::Ref<engine::Transform> target;
  std::vector<engine::Ref<engine::Transform>> alternativeTargets;

  IInteractable* GetInteractable() const { return dynamic_cast<IInteractable*>(interactable.Get()); }

  static void DeclareFields(engine::Fields<SafeZoneTarget>& f) {
    f.Field("id", &SafeZoneTarget::id)
        .Field("interactable", &SafeZoneTarget::interactable)
        .Field("target", &SafeZoneTarget::target)
        .Field("alternativeTargets", &SafeZoneTarget::alternativeTargets);
  }
};

}  // namespace Korvane
