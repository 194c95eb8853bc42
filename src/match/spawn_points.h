#pragma once
// Where players and fill-ins appear. The game manager asks the SpawnPointManager on its own
// object for a pose; the rule-based manager hands the question to the handler set up for the
// match's rule asset (or its default handler), and the handler chooses a point and sets it
// down on the floor.
//
// RandomSpawnPointHandler avoids points used in the last seconds and, among the others,
// takes the one whose nearest visible enemy is farthest away. Main thread, server side.

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/ref.h"
#include "engine/core/transform.h"
#include "engine/math/quaternion.h"
#include "engine/math/vector3.h"

namespace Korvane {

class GameRule;

class SpawnPointHandler : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(SpawnPointHandler, engine::Behaviour, "Korvane.SpawnPointHandler")

 public:
  static constexpr int kDefaultFloorLayer = (1 << 0) | (1 << 27) | (1 << 29);
  int floorLayer = kDefaultFloorLayer;

  // The handler's own choice, then set down on the floor (or the navigation mesh).
  void GetSpawnPoint(std::uint8_t teamID, engine::Vector3& position, engine::Quaternion& rotation);
  // A ray from 1 m above down to 0.5 m above the point against floorLayer, else the
  // navigation mesh within 0.5 m; a found floor is raised by 0.1 m. Otherwise unchanged.
  void SnapToFloor(engine::Vector3& position) const;

  static void DeclareFields(engine::Fields<SpawnPointHandler>& f) { f.Field("floorLayer", &SpawnPointHandler::floorLayer); }

 protected:
  // This object's pose.
  virtual void GetSpawnPointInternal(std::uint8_t teamID, engine::Vector3& position, engine::Quaternion& rotation);
};

// One candidate point and, while a choice runs, the squared distance to its nearest visible
// enemy (+infinity when no enemy sees it).
struct SpawnPointInfo {
  engine::Ref<engine::Transform> spawnPoint;
  float nearestPlayerDistance = 0;
};

class RandomSpawnPointHandler : public SpawnPointHandler {
  KORVANE_DECLARE_TYPE(RandomSpawnPointHandler, SpawnPointHandler, "Korvane.RandomSpawnPointHandler")

 public:
  float spawnPointDelayTime = 2;
  float sightCheckingOffset = 1.5f;
  int sightBlockingLayer = 0;
  // Each a parent whose direct children are the points, or a point itself; the team ones
  // fall back to the neutral one when absent.
  engine::Ref<engine::Transform> neutralSpawnPoints;
  engine::Ref<engine::Transform> teamASpawnPoints;
  engine::Ref<engine::Transform> teamBSpawnPoints;

  // Builds the three lists from the transforms above (done on Awake; call again after
  // changing them).
  void BuildPointLists();
  const std::vector<SpawnPointInfo>& PointList(std::uint8_t teamID) const;

  static void DeclareFields(engine::Fields<RandomSpawnPointHandler>& f) {
    f.Field("spawnPointDelayTime", &RandomSpawnPointHandler::spawnPointDelayTime)
        .Field("sightCheckingOffset", &RandomSpawnPointHandler::sightCheckingOffset)
        .Field("sightBlockingLayer", &RandomSpawnPointHandler::sightBlockingLayer)
        .Field("neutralSpawnPoints", &RandomSpawnPointHandler::neutralSpawnPoints)
        .Field("teamASpawnPoints", &RandomSpawnPointHandler::teamASpawnPoints)
        .Field("teamBSpawnPoints", &RandomSpawnPointHandler::teamBSpawnPoints);
  }

 protected:
  void Awake() override { BuildPointLists(); }
  void GetSpawnPointInternal(std::uint8_t teamID, engine::Vector3& position, engine::Quaternion& rotation) override;

 private:
  std::vector<SpawnPointInfo>& MutableList(std::uint8_t teamID);
  void MeasureDistances(std::vector<SpawnPointInfo>& list, std::uint8_t teamID) const;

  std::vector<SpawnPointInfo> neutralSpawnPointList_;
  std::vector<SpawnPointInfo> teamASpawnPointList_;
  std::vector<SpawnPointInfo> teamBSpawnPointList_;
  // Until when (real time) each used point is avoided.
  std::map<engine::Transform*, float> pointDelay_;
};

// What the zone handler needs of a control zone: who holds it and where its holders spawn.
// ControlZone implements it.
class IControlZoneSpawn {
 public:
  virtual ~IControlZoneSpawn() = default;
  virtual std::uint8_t GetOwnerTeamID() const = 0;
  virtual SpawnPointHandler* GetZoneSpawnPointHandler() const = 0;
};

// Spawns a team at one of the zones it holds (chosen uniformly), through that zone's own
// handler; a team that holds none spawns from this handler's own lists.
class ControlSpawnPointHandler : public RandomSpawnPointHandler {
  KORVANE_DECLARE_TYPE(ControlSpawnPointHandler, RandomSpawnPointHandler, "Korvane.ControlSpawnPointHandler")

 public:
  // Components that implement IControlZoneSpawn; others are skipped.
  std::vector<engine::Ref<engine::Component>> controlZones;

 protected:
  void GetSpawnPointInternal(std::uint8_t teamID, engine::Vector3& position, engine::Quaternion& rotation) override;
};

class SpawnPointManager : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(SpawnPointManager, engine::Behaviour, "Korvane.SpawnPointManager")

 public:
  // The base answers the origin with no rotation.
  virtual void GetSpawnPoint(const GameRule* gameRule, std::uint8_t teamID, engine::Vector3& position,
                             engine::Quaternion& rotation);
};

struct GameRuleBasedSpawnPoint {
  std::shared_ptr<const GameRule> gameRule;
  engine::Ref<SpawnPointHandler> spawnPointHandler;
};

class GameRuleBasedSpawnPointManager final : public SpawnPointManager {
  KORVANE_DECLARE_TYPE(GameRuleBasedSpawnPointManager, SpawnPointManager, "Korvane.GameRuleBasedSpawnPointManager")

 public:
  engine::Ref<SpawnPointHandler> defaultSpawnPointHandler;
  // A later entry for the same asset replaces an earlier one.
  std::vector<GameRuleBasedSpawnPoint> gameRuleBasedSpawnPoints;

  // Builds the map from the entries (done on Awake; call again after changing them).
  void BuildMap();
  void GetSpawnPoint(const GameRule* gameRule, std::uint8_t teamID, engine::Vector3& position,
                     engine::Quaternion& rotation) override;

  // A scene names its default handler; the per-rule entries are set in code.
  static void DeclareFields(engine::Fields<GameRuleBasedSpawnPointManager>& f) {
    f.Field("defaultSpawnPointHandler", &GameRuleBasedSpawnPointManager::defaultSpawnPointHandler);
  }

 protected:
  void Awake() override { BuildMap(); }

 private:
  std::map<const GameRule*, engine::Ref<SpawnPointHandler>> gameRuleBasedSpawnPointsDict_;
};

}  // namespace Korvane
