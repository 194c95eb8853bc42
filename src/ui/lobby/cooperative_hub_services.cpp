/*
 * Forwards requests from the cooperative screens to whichever callbacks the hub has set in this
 * world's CooperativeHubServices; an unset query answers false and an unset action is skipped, so
 * callers need no check of their own.
 */
#include "ui/lobby/cooperative_hub_services.h"

#include "engine/core/world_local.h"

namespace Korvane::UI {

namespace {
engine::WorldLocal<CooperativeHubServices> services;
}

CooperativeHubServices& CooperativeHubServices::Get() { return services.Get(); }

bool CooperativeHubServices::PveTutorialInProgress() {
  const auto& f = Get().isPveTutorialInProgress;
  return f && f();
}

bool CooperativeHubServices::AnyTutorialInProgress() {
  const auto& f = Get().isAnyTutorialInProgress;
  return f && f();
}

bool CooperativeHubServices::AnyAvailableTutorial() {
  const auto& f = Get().isAnyAvailableTutorial;
  return f && f();
}

void CooperativeHubServices::ShowTutorialHint() {
  if (const auto& f = Get().showTutorialHint) f();
}

// With no callback set, `onCancelled` is dropped without being run, so a caller must not count on
// it to finish its own work.
void CooperativeHubServices::GotoTarget(SafeZoneTargetId target, std::function<void()> onCancelled) {
  if (const auto& f = Get().gotoTarget) f(target, std::move(onCancelled));
}

// The callback's bool result is discarded here; a caller that needs it has to use the member
// itself.
void CooperativeHubServices::SetTutorialInteraction(CooperativeTutorialState state, bool ignoreLastState) {
  if (const auto& f = Get().setTutorialInteraction) f(state, ignoreLastState);
}

void CooperativeHubServices::SetTalkToMaria(bool talk) {
  if (const auto& f = Get().setTalkToMaria) f(talk);
}

void CooperativeHubServices::OnMatchMakingCancelled() {
  if (const auto& f = Get().onMatchMakingCancelled) f();
}

}  // namespace Korvane::UI
