/*
 * Forwards name and tag calls to the owning GameObject. `gameObject_` starts out null and is not
 * checked, so it must be set first.
 */
#include "engine/core/component.h"

#include "engine/core/game_object.h"

namespace engine {

const std::string& Component::name() const { return gameObject_->name(); }
void Component::SetName(std::string name) { gameObject_->SetName(std::move(name)); }
const std::string& Component::tag() const { return gameObject_->tag(); }
bool Component::CompareTag(std::string_view tag) const { return gameObject_->CompareTag(tag); }

}  // namespace engine

KORVANE_DEFINE_TYPE(engine::Component)
