#pragma once
// AISoldierSpawner: the spawner the check point processes of cooperative stages call for a
// computer-driven soldier. It instantiates the template registered under prefabId, hands its
// commander the destination (forced or not) and the cover settings, confines its cover points
// to the check point's bounds, starts its animator in the asked state and spawns it on the
// network. A missing template is logged and creates nothing.

#include <string>

#include "engine/core/ref.h"
#include "match/spawn_setups.h"

namespace Korvane {

class AISoldierSpawner final : public BaseSpawner {
  KORVANE_DECLARE_TYPE(AISoldierSpawner, BaseSpawner, "Korvane.AISoldierSpawner")

 public:
  std::string prefabId = "AISoldier";
  bool forcedDestination = false;
  bool dontResetForcedDestination = false;
  bool allowToTakeCover = true;
  engine::Ref<engine::Transform> coverDefendingPoint;
  float maxDistanceToCoverDefendingPoint = 15;
  bool contraintInCheckPoint = true;

  Unit* Spawn(CheckPoint* checkPoint, engine::Vector3 position, engine::Quaternion rotation,
              engine::Transform* destination, const std::string& spawnAnimatorStateOverride) override;
  std::string* spawnedTemplate() override { return &prefabId; }

  static void DeclareFields(engine::Fields<AISoldierSpawner>& f) {
    f.Field("spawnAnimatorState", &AISoldierSpawner::spawnAnimatorState)
        .Field("prefabId", &AISoldierSpawner::prefabId)
        .Field("forcedDestination", &AISoldierSpawner::forcedDestination)
        .Field("dontResetForcedDestination", &AISoldierSpawner::dontResetForcedDestination)
        .Field("allowToTakeCover", &AISoldierSpawner::allowToTakeCover)
        .Field("coverDefendingPoint", &AISoldierSpawner::coverDefendingPoint)
        .Field("maxDistanceToCoverDefendingPoint", &AISoldierSpawner::maxDistanceToCoverDefendingPoint)
        .Field("contraintInCheckPoint", &AISoldierSpawner::contraintInCheckPoint);
  }
};

}  // namespace Korvane
