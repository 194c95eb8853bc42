#pragma once
// Arena regions: the named trigger volumes of a boss arena. Each region knows, between
// physics steps, which living and vulnerable units stayed inside it during the last step
// (each once); the scene's manager finds a region by its identifier. Bosses count the
// enemies in their regions to choose where to attack, and their regional attacks hit the
// units of the regions they name.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/ref.h"
#include "engine/physics/physics.h"
#include "foundation/singleton.h"

namespace Korvane {

class Unit;

class ArenaRegion : public engine::Behaviour, public engine::ITriggerHandler {
  KORVANE_DECLARE_TYPE(ArenaRegion, engine::Behaviour, "Korvane.ArenaRegion")

 public:
  std::string regionIdentifier;

  static void DeclareFields(engine::Fields<ArenaRegion>& f) { f.Field("regionIdentifier", &ArenaRegion::regionIdentifier); }

  const std::vector<engine::Ref<Unit>>& units() const { return units_; }
  // Appends every unit of team 0 or of a team other than myTeamID, in list order.
  void GetEnemies(std::int8_t myTeamID, std::vector<Unit*>& enemies) const;
  int GetEnemiesCount(std::int8_t myTeamID) const;

  void OnTriggerStay(engine::Collider* other) override;

 protected:
  void OnEnable() override;
  void OnDisable() override;
  void FixedUpdate() override;

 private:
  std::vector<engine::Ref<Unit>> units_;
  // Colliders met so far, by instance id, and the unit on each one's object.
  std::map<int, engine::Ref<Unit>> unitsDictionary_;
};

class ArenaRegionManager : public Singleton<ArenaRegionManager> {
  KORVANE_DECLARE_TYPE(ArenaRegionManager, engine::Behaviour, "Korvane.ArenaRegionManager")

 public:
  // None for an unknown identifier.
  ArenaRegion* GetArenaRegion(const std::string& regionIdentifier) const;
  // A later region of the same identifier replaces the earlier.
  void RegisterArenaRegion(ArenaRegion& region);
  // Removes the entry of the region's identifier, whichever region it holds.
  void UnregisterArenaRegion(const ArenaRegion& region);

 private:
  std::map<std::string, engine::Ref<ArenaRegion>> arenaRegionDictionary_;
};

}  // namespace Korvane
