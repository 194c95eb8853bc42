/*
 * Chooses spawn poses for a team and sets them on the floor. A handler's public GetSpawnPoint runs
 * the virtual GetSpawnPointInternal, which subclasses override to choose, and then SnapToFloor, so
 * an override need not find the ground itself. The random handler works on lists that
 * BuildPointLists must fill first, and its choice changes state: it reorders the list and notes
 * the point in pointDelay_. The zone handler delegates to another handler or falls back to the
 * random choice, and the rule-based manager selects which handler is asked.
 */
#include "match/spawn_points.h"

#include <limits>
#include <utility>

#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/nav/nav_mesh.h"
#include "engine/physics/physics.h"
#include "foundation/list_extension.h"
#include "match/player_properties.h"

namespace Korvane {

namespace {

constexpr float kSnapRayRaise = 1.0f;
constexpr float kSnapReach = 0.5f;
constexpr float kSnapLift = 0.1f;

// Replaces the list's content, so building again leaves no duplicates; a null root gives an empty
// list.
void AppendPoints(std::vector<SpawnPointInfo>& list, engine::Transform* root) {
  list.clear();
  if (!root) return;
  if (root->childCount() == 0) {
    list.push_back({root, 0});
    return;
  }
  for (int i = 0; i < root->childCount(); ++i) list.push_back({root->GetChild(i), 0});
}

}  // namespace

// ---- handler

void SpawnPointHandler::GetSpawnPoint(std::uint8_t teamID, engine::Vector3& position, engine::Quaternion& rotation) {
  GetSpawnPointInternal(teamID, position, rotation);
  SnapToFloor(position);
}

void SpawnPointHandler::SnapToFloor(engine::Vector3& position) const {
  engine::RaycastHit hit;
  engine::NavMeshHit navHit;
  engine::Vector3 floor;
  if (engine::Physics::Raycast(position + engine::Vector3{0, kSnapRayRaise, 0}, engine::Vector3{0, -1, 0}, hit,
                               kSnapReach, floorLayer, engine::TriggerMode::Ignore)) {
    floor = hit.point;
  } else if (engine::NavMesh::SamplePosition(position, navHit, kSnapReach, engine::NavMesh::AllAreas)) {
    floor = navHit.position;
  } else {
    return;
  }
  // The whole position is replaced, not just its height, so a navigation mesh hit may also shift x
  // and z. A floor at y = 2 gives y = 2.1.
  position = floor + engine::Vector3{0, kSnapLift, 0};
}

void SpawnPointHandler::GetSpawnPointInternal(std::uint8_t /*teamID*/, engine::Vector3& position,
                                              engine::Quaternion& rotation) {
  position = transform()->position();
  rotation = transform()->rotation();
}

// ---- random handler

void RandomSpawnPointHandler::BuildPointLists() {
  pointDelay_.clear();
  AppendPoints(neutralSpawnPointList_, neutralSpawnPoints.Get());
  // A team list that falls back holds the same transforms as the neutral one, and since
  // pointDelay_ is keyed by transform, a use by one group delays the point for the other too.
  AppendPoints(teamASpawnPointList_, teamASpawnPoints ? teamASpawnPoints.Get() : neutralSpawnPoints.Get());
  AppendPoints(teamBSpawnPointList_, teamBSpawnPoints ? teamBSpawnPoints.Get() : neutralSpawnPoints.Get());
}

const std::vector<SpawnPointInfo>& RandomSpawnPointHandler::PointList(std::uint8_t teamID) const {
  return const_cast<RandomSpawnPointHandler*>(this)->MutableList(teamID);
}

std::vector<SpawnPointInfo>& RandomSpawnPointHandler::MutableList(std::uint8_t teamID) {
  if (teamID == 2) return teamBSpawnPointList_;
  if (teamID == 1) return teamASpawnPointList_;
  return neutralSpawnPointList_;
}

// Keeps the smallest squared distance per point, which orders like the true distance without a
// square root: visible enemies 3 and 5 units away give min(9, 25) = 9. The offset raises both ends
// of the sight line, while the distance is taken between the unraised positions.
void RandomSpawnPointHandler::MeasureDistances(std::vector<SpawnPointInfo>& list, std::uint8_t teamID) const {
  const engine::Vector3 offset{0, sightCheckingOffset, 0};
  const auto& players = PlayerProperties::playerPropertiesList();
  for (SpawnPointInfo& info : list) {
    info.nearestPlayerDistance = std::numeric_limits<float>::infinity();
    if (!info.spawnPoint) continue;
    const engine::Vector3 point = info.spawnPoint->position();
    for (PlayerProperties* player : players) {
      // With no team every player counts as an enemy, teammates included.
      if (teamID != 0 && player->teamID() == teamID) continue;
      const engine::Vector3 at = player->transform()->position();
      if (engine::Physics::Linecast(point + offset, at + offset, sightBlockingLayer)) continue;
      const float distance = (at - point).sqrMagnitude();
      if (distance < info.nearestPlayerDistance) info.nearestPlayerDistance = distance;
    }
  }
}

void RandomSpawnPointHandler::GetSpawnPointInternal(std::uint8_t teamID, engine::Vector3& position,
                                                    engine::Quaternion& rotation) {
  std::vector<SpawnPointInfo>& list = MutableList(teamID);
  std::erase_if(list, [](const SpawnPointInfo& info) { return !info.spawnPoint; });
  if (list.empty()) {
    SpawnPointHandler::GetSpawnPointInternal(teamID, position, rotation);
    return;
  }
  // Shuffling has to come before the sort, which leaves ties as it finds them. Distances 9,
  // infinity, 25, infinity become infinity, infinity, 25, 9, and chance decides which of the two
  // unseen points leads.
  QeUtility::ListExtension::Shuffle(list);
  MeasureDistances(list, teamID);
  // Stable, largest first: points no enemy sees keep their shuffled order among themselves.
  for (size_t pass = 0; pass + 1 < list.size(); ++pass)
    for (size_t i = 0; i + 1 < list.size() - pass; ++i)
      if (list[i].nearestPlayerDistance < list[i + 1].nearestPlayerDistance) std::swap(list[i], list[i + 1]);
  const float now = engine::Time::realtimeSinceStartup();
  // If every point is still delayed, the loop below picks none and the first in the order is used
  // anyway.
  const SpawnPointInfo* chosen = &list.front();
  for (const SpawnPointInfo& info : list) {
    auto delay = pointDelay_.find(info.spawnPoint.Get());
    if (delay == pointDelay_.end() || delay->second < now) {
      chosen = &info;
      break;
    }
  }
  engine::Transform* point = chosen->spawnPoint.Get();
  // With a delay of 2, a point taken at time 10 is passed over through 12 and free again just
  // after.
  pointDelay_[point] = now + spawnPointDelayTime;
  position = point->position();
  rotation = point->rotation();
}

// ---- zone handler

void ControlSpawnPointHandler::GetSpawnPointInternal(std::uint8_t teamID, engine::Vector3& position,
                                                     engine::Quaternion& rotation) {
  std::vector<IControlZoneSpawn*> held;
  for (const auto& zone : controlZones)
    if (auto* spawn = dynamic_cast<IControlZoneSpawn*>(zone.Get()); spawn && spawn->GetOwnerTeamID() == teamID)
      held.push_back(spawn);
  SpawnPointHandler* handler =
      held.empty() ? nullptr : held[static_cast<size_t>(engine::Random::Range(0, static_cast<int>(held.size())))]
                                   ->GetZoneSpawnPointHandler();
  // A zone that answers with this very handler would lead back into this method, so it is treated
  // like holding no zone.
  if (!handler || handler == this) {
    RandomSpawnPointHandler::GetSpawnPointInternal(teamID, position, rotation);
    return;
  }
  // The public method snaps with the zone handler's own floorLayer; the outer GetSpawnPoint then
  // snaps the result again with this one's.
  handler->GetSpawnPoint(teamID, position, rotation);
}

// ---- managers

void SpawnPointManager::GetSpawnPoint(const GameRule* /*gameRule*/, std::uint8_t /*teamID*/, engine::Vector3& position,
                                      engine::Quaternion& rotation) {
  position = engine::Vector3{};
  rotation = engine::Quaternion::identity;
}

void GameRuleBasedSpawnPointManager::BuildMap() {
  gameRuleBasedSpawnPointsDict_.clear();
  for (const auto& entry : gameRuleBasedSpawnPoints)
    if (entry.gameRule) gameRuleBasedSpawnPointsDict_[entry.gameRule.get()] = entry.spawnPointHandler;
}

void GameRuleBasedSpawnPointManager::GetSpawnPoint(const GameRule* gameRule, std::uint8_t teamID,
                                                   engine::Vector3& position, engine::Quaternion& rotation) {
  SpawnPointHandler* handler = defaultSpawnPointHandler.Get();
  // Rules match by address, not by content. An entry whose handler is empty still overrides the
  // default, and its rule then gets the base pose.
  if (auto found = gameRuleBasedSpawnPointsDict_.find(gameRule); found != gameRuleBasedSpawnPointsDict_.end())
    handler = found->second.Get();
  if (!handler) {
    SpawnPointManager::GetSpawnPoint(gameRule, teamID, position, rotation);
    return;
  }
  handler->GetSpawnPoint(teamID, position, rotation);
}

}  // namespace Korvane

KORVANE_DEFINE_TYPE(Korvane::SpawnPointHandler)
KORVANE_DEFINE_TYPE(Korvane::RandomSpawnPointHandler)
KORVANE_DEFINE_TYPE(Korvane::ControlSpawnPointHandler)
KORVANE_DEFINE_TYPE(Korvane::SpawnPointManager)
KORVANE_DEFINE_TYPE(Korvane::GameRuleBasedSpawnPointManager)
