#pragma once
// AISoldierActorPusher: other bodies push a computer-driven soldier aside as they push any
// unit of a team, except while it vaults, climbs, goes into or holds cover, or aims from it:
// a soldier in cover keeps its point.

#include "character/player/actor_pusher.h"
#include "engine/core/ref.h"

namespace Korvane {

class AISoldierController;

class AISoldierActorPusher final : public TeamUnitActorPusher {
  KORVANE_DECLARE_TYPE(AISoldierActorPusher, TeamUnitActorPusher, "Korvane.AISoldierActorPusher")

 public:
  AISoldierController* aiSoldierController() const { return aiSoldierController_.Get(); }
  bool CanBePushed() override;

 protected:
  void Awake() override;

 private:
  engine::Ref<AISoldierController> aiSoldierController_;
};

}  // namespace Korvane
