/*
 * Creates and removes a unit's health bar through whichever maker the current world has set. Start
 * makes the first attempt and Update repeats it until a bar exists, so the unit and the maker may
 * arrive in either order; OnDestroy gives the bar back.
 */
#include "character/player/unit_indication.h"

#include "character/player/unit.h"
#include "engine/core/game_object.h"
#include "engine/core/world_local.h"
#include "engine/net/network_client.h"
#include "engine/net/network_server.h"

namespace Korvane {

namespace {
engine::WorldLocal<IUnitIndicationMaker*> maker;
}

IUnitIndicationMaker* UnitIndicationMaker() { return maker.Get(); }
void SetUnitIndicationMaker(IUnitIndicationMaker* m) { maker.Get() = m; }
void ClearUnitIndicationMaker(const IUnitIndicationMaker* m) {
  if (maker.Get() == m) maker.Get() = nullptr;
}

bool MatchClientActive() { return engine::NetworkClient::active() || engine::NetworkServer::localClientActive(); }

void HealthIndication::Start() { TryCreateIndicator(); }

void HealthIndication::Update() {
  if (!healthIndicatorInstance_ && UnitIndicationMaker()) TryCreateIndicator();
}

void HealthIndication::OnDestroy() { TryDestroyIndicator(); }

void HealthIndication::TryCreateIndicator() {
  IUnitIndicationMaker* m = UnitIndicationMaker();
  // The instance check keeps the repeated calls from making a second bar.
  if (!m || healthIndicatorInstance_ || !MatchClientActive()) return;
  if (!unit) unit = engine::Ref<Unit>(GetComponent<Unit>());
  if (!unit) return;
  healthIndicatorInstance_ = engine::Ref<engine::Component>(m->MakeHealthBar(*unit, *transform()));
}

void HealthIndication::TryDestroyIndicator() {
  engine::Component* made = healthIndicatorInstance_.Get();
  // Forgotten before the maker is asked, so a second call finds nothing to destroy.
  healthIndicatorInstance_ = {};
  if (!made) return;
  if (IUnitIndicationMaker* m = UnitIndicationMaker()) m->DestroyIndicator(*made);
}

}  // namespace Korvane
