/*
 * Passes changes of the enabled flag to Lifecycle, and routine calls to the world's routine runner
 * with the behaviour as owner.
 */
#include "engine/core/behaviour.h"

#include "engine/core/debug.h"
#include "engine/core/world_internal.h"

namespace engine {

void Behaviour::SetEnabled(bool enabled) {
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  // Before Awake only the flag is recorded.
  if (awakened_) detail::Lifecycle::Sync(this);
}

RoutineHandle Behaviour::StartCoroutine(Routine routine) {
  if (!gameObject()->activeInHierarchy() || detail::Lifecycle::Dying(this)) {
    Debug::LogError("StartCoroutine: '" + name() + "' is inactive or destroyed; the routine was not started");
    return {};
  }
  detail::WorldState& s = detail::Lifecycle::State();
  return s.routines->Start(this, std::move(routine), s.RoutineNow());
}

// Goes by the handle alone; this behaviour is not checked as its owner.
void Behaviour::StopCoroutine(RoutineHandle handle) { detail::Lifecycle::State().routines->Stop(std::move(handle)); }

void Behaviour::StopAllCoroutines() { detail::Lifecycle::State().routines->StopAll(this); }

}  // namespace engine

KORVANE_DEFINE_TYPE(engine::Behaviour)
