#pragma once
// A unit's marks on the match HUD, as the unit's own templates ask for them: the templates
// (a game server loads them too) carry these small components, and the HUD, which only a
// phone makes, fills the maker while its indicator canvas lives. Without a maker (a game
// server, a scene without the HUD) nothing is made. Main thread only.

#include <cstdint>

#include "engine/core/behaviour.h"
#include "engine/core/ref.h"

namespace Korvane {

class PlayerClanData;
class Unit;

// The HUD's side: it owns the label and bar templates and the canvas they live on.
class IUnitIndicationMaker {
 public:
  virtual ~IUnitIndicationMaker() = default;
  // The label made to follow `tracked`, set up for the unit; null when none can be made.
  virtual engine::Component* MakeUnitLabel(Unit& unit, engine::Transform& tracked) = 0;
  virtual void SetupLadderRank(engine::Component& label, std::uint32_t ladderRank) = 0;
  virtual void SetupClan(engine::Component& label, const PlayerClanData* clanData) = 0;
  // The health bar made to follow `tracked`, set up for the unit; null when none can be made.
  virtual engine::Component* MakeHealthBar(Unit& unit, engine::Transform& tracked) = 0;
  virtual void DestroyIndicator(engine::Component& indicator) = 0;
};

// The current world's maker, or null.
IUnitIndicationMaker* UnitIndicationMaker();
void SetUnitIndicationMaker(IUnitIndicationMaker* maker);
// A maker goes only when it is still the one set.
void ClearUnitIndicationMaker(const IUnitIndicationMaker* maker);
// Whether this process plays the client side of the match network (a phone or a host).
bool MatchClientActive();

// Gives its unit a health bar on this phone's HUD for as long as the unit's object lives.
class HealthIndication final : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(HealthIndication, engine::Behaviour, "Korvane.HealthIndication")

 public:
  engine::Ref<Unit> unit;  // none: the unit on this object

  engine::Component* healthIndicatorInstance() const { return healthIndicatorInstance_.Get(); }
  void TryCreateIndicator();
  void TryDestroyIndicator();

  static void DeclareFields(engine::Fields<HealthIndication>& f) { f.Field("unit", &HealthIndication::unit); }

 protected:
  void Start() override;
  // A HUD made after the unit arrived still gets its bar.
  void Update() override;
  void OnDestroy() override;

 private:
  engine::Ref<engine::Component> healthIndicatorInstance_;
};

}  // namespace Korvane
