/*
 * Rebuilds the list of units in a region on every physics step: FixedUpdate empties it and the
 * trigger-stay calls that follow refill it, so a unit that has left is simply not added again. The
 * enemy queries read that list as it stands. The manager maps identifiers to regions, which enter
 * on enable and leave on disable.
 */
#include "match/arena_region.h"

#include <algorithm>

#include "character/player/unit.h"
#include "engine/core/game_object.h"
#include "engine/physics/collider.h"

namespace Korvane {

namespace {

// Team 0 is hostile to everyone, itself included: with myTeamID 0, a unit of team 0 still counts
// as an enemy.
bool IsEnemy(const Unit& unit, std::int8_t myTeamID) {
  const int team = unit.GetTeamID();
  return team == 0 || team != myTeamID;
}

}  // namespace

void ArenaRegion::OnEnable() {
  if (ArenaRegionManager* manager = ArenaRegionManager::instance()) manager->RegisterArenaRegion(*this);
}

void ArenaRegion::OnDisable() {
  if (ArenaRegionManager* manager = ArenaRegionManager::instance()) manager->UnregisterArenaRegion(*this);
}

void ArenaRegion::FixedUpdate() { units_.clear(); }

void ArenaRegion::OnTriggerStay(engine::Collider* other) {
  if (!other) return;
  const int id = other->GetInstanceID();
  // The component lookup is remembered by collider id. A collider without a Unit is not stored, so
  // it is looked up again on its next call.
  auto found = unitsDictionary_.find(id);
  if (found == unitsDictionary_.end()) {
    Unit* unit = other->gameObject()->GetComponent<Unit>();
    if (!unit) return;
    found = unitsDictionary_.emplace(id, unit).first;
  }
  Unit* unit = found->second.Get();
  if (!unit || unit->IsDead() || unit->IsInvulnerable()) return;
  // A unit may arrive through several colliders; without this test it would be counted and hit
  // once for each.
  if (std::any_of(units_.begin(), units_.end(), [unit](const engine::Ref<Unit>& u) { return u.Get() == unit; })) return;
  units_.push_back(unit);
}

void ArenaRegion::GetEnemies(std::int8_t myTeamID, std::vector<Unit*>& enemies) const {
  for (const auto& unit : units_)
    if (unit && IsEnemy(*unit, myTeamID)) enemies.push_back(unit.Get());
}

int ArenaRegion::GetEnemiesCount(std::int8_t myTeamID) const {
  return static_cast<int>(
      std::count_if(units_.begin(), units_.end(), [myTeamID](const auto& u) { return u && IsEnemy(*u, myTeamID); }));
}

ArenaRegion* ArenaRegionManager::GetArenaRegion(const std::string& regionIdentifier) const {
  const auto found = arenaRegionDictionary_.find(regionIdentifier);
  return found == arenaRegionDictionary_.end() ? nullptr : found->second.Get();
}

void ArenaRegionManager::RegisterArenaRegion(ArenaRegion& region) {
  arenaRegionDictionary_[region.regionIdentifier] = &region;
}

void ArenaRegionManager::UnregisterArenaRegion(const ArenaRegion& region) {
  arenaRegionDictionary_.erase(region.regionIdentifier);
}

}  // namespace Korvane

KORVANE_DEFINE_TYPE(Korvane::ArenaRegion)
KORVANE_DEFINE_TYPE(Korvane::ArenaRegionManager)
