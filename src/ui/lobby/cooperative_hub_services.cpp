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
