/*
 * Keeps one set of hub callbacks per world and forwards the market's calls to it. Each wrapper
 * tests its callback first, since calling an empty std::function throws; an unset question answers
 * false.
 */
#include "ui/market/market_services.h"

#include "engine/core/world_local.h"

namespace Korvane {

namespace {
engine::WorldLocal<MarketServices> services;
}  // namespace

MarketServices& MarketServices::Get() { return services.Get(); }

bool MarketServices::ShopTutorialInProgress() {
  const auto& inProgress = Get().isShopTutorialInProgress;
  return inProgress && inProgress();
}

bool MarketServices::HubTutorialShowing() {
  const auto& showing = Get().isHubTutorialShowing;
  return showing && showing();
}

void MarketServices::SetTutorialInteraction(SafezoneTutorialState state, bool ignoreLastState) {
  if (const auto& set = Get().setTutorialInteraction) set(state, ignoreLastState);
}

void MarketServices::OpenShoppingCoinUIPanel() {
  if (const auto& open = Get().openShoppingCoinUIPanel) open();
}

void MarketServices::PlaySFX(UI::UISoundType type) {
  // Returning here keeps the clip manager from playing the same sound again.
  if (const auto& play = Get().playSound) return play(type);
  UI::UISoundEffectClipManager::PlaySFX(type);
}

}  // namespace Korvane
