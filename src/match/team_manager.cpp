/*
 * Keeps one list of units per team number and, while the singleton lives, points the UnitTeamLists
 * hooks at those lists so that units join and leave through them.
 */
#include "match/team_manager.h"

#include <algorithm>

#include "character/player/unit.h"

namespace Korvane {

void TeamManager::AddTeammate(std::uint8_t teamID, Unit* unit) {
  if (!unit) return;
  auto& list = GetTeam(teamID).teammateList;
  if (std::find(list.begin(), list.end(), unit) == list.end()) list.push_back(unit);
}

bool TeamManager::RemoveTeammate(std::uint8_t teamID, Unit* unit) {
  // find and not GetTeam: operator[] would leave an empty team behind for an identifier that was
  // not in use.
  auto team = teamDictionary.find(teamID);
  if (team == teamDictionary.end()) return false;
  auto& list = team->second.teammateList;
  auto it = std::find(list.begin(), list.end(), unit);
  if (it == list.end()) return false;
  list.erase(it);
  return true;
}

void TeamManager::AddUnit(Unit& unit) { AddTeammate(static_cast<std::uint8_t>(unit.GetTeamID()), &unit); }

void TeamManager::RemoveUnit(Unit& unit) { RemoveTeammate(static_cast<std::uint8_t>(unit.GetTeamID()), &unit); }

void TeamManager::Awake() {
  Singleton<TeamManager>::Awake();
  if (instance() != this) return;
  UnitTeamLists& lists = UnitTeamLists::Current();
  lists.add = [this](Unit& unit, std::int8_t teamID) { AddTeammate(static_cast<std::uint8_t>(teamID), &unit); };
  lists.remove = [this](Unit& unit, std::int8_t teamID) { RemoveTeammate(static_cast<std::uint8_t>(teamID), &unit); };
}

void TeamManager::OnDestroy() {
  // The hooks capture this, so they are cleared before it goes; a duplicate leaves the live
  // instance's hooks alone.
  if (instance() == this) UnitTeamLists::Current() = {};
  Singleton<TeamManager>::OnDestroy();
}

}  // namespace Korvane

KORVANE_DEFINE_TYPE(Korvane::TeamManager)
