#include "match/team_manager.h"

#include <algorithm>

namespace Korvane {

void TeamManager::AddTeammate(std::uint8_t teamID, Unit* unit) {
  if (!unit) return;
  auto& list = GetTeam(teamID).teammateList;
  if (std::find(list.begin(), list.end(), unit) == list.end()) list.push_back(unit);
}

bool TeamManager::RemoveTeammate(std::uint8_t teamID, Unit* unit) {
  auto team = teamDictionary.find(teamID);
  if (team == teamDictionary.end()) return false;
  auto& list = team->second.teammateList;
  auto it = std::find(list.begin(), list.end(), unit);
  if (it == list.end()) return false;
  list.erase(it);
  return true;
}

}  // namespace Korvane
