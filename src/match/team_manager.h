#pragma once
// Which units belong to which team, for the computer-driven commanders. Units add and
// remove themselves (team identifier: 0 none, 1 team A, 2 team B).

#include <cstdint>
#include <map>
#include <vector>

#include "foundation/singleton.h"

namespace Korvane {

class Unit;

class Team {
 public:
  std::vector<Unit*> teammateList;
};

class TeamManager final : public Singleton<TeamManager> {
  KORVANE_DECLARE_TYPE(TeamManager, engine::Behaviour, "Korvane.TeamManager")

 public:
  std::map<std::uint8_t, Team> teamDictionary;

  // The team of that identifier, made on first use.
  Team& GetTeam(std::uint8_t teamID) { return teamDictionary[teamID]; }
  // Adds the unit once.
  void AddTeammate(std::uint8_t teamID, Unit* unit);
  // False when the unit was not in that team.
  bool RemoveTeammate(std::uint8_t teamID, Unit* unit);
  // To and from the list of the team the unit reports now; a later change of its team does
  // not move it between lists.
  void AddUnit(Unit& unit);
  void RemoveUnit(Unit& unit);

 protected:
  // While it lives, enabled units join its lists.
  void Awake() override;
  void OnDestroy() override;
};

}  // namespace Korvane
