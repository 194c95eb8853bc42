// The team lists the computer-driven commanders read: units join once and leave by team.

#include <gtest/gtest.h>

#include "engine/core/game_object.h"
#include "engine/testing/driver.h"
#include "match/team_manager.h"

namespace {

using Korvane::TeamManager;
using Korvane::Unit;

TEST(TeamManager, UnitsJoinTheirTeamOnceAndLeaveOnlyTheTeamTheyAreIn) {
  engine::testing::Driver d;
  auto* manager = engine::GameObject::Create("Teams")->AddComponent<TeamManager>();
  ASSERT_EQ(TeamManager::instance(), manager);
  // The lists hold the units' addresses only; the soldiers are not needed for that.
  int soldierA = 0, soldierB = 0;
  Unit* a = reinterpret_cast<Unit*>(&soldierA);
  Unit* b = reinterpret_cast<Unit*>(&soldierB);

  manager->AddTeammate(1, a);
  manager->AddTeammate(1, a);
  manager->AddTeammate(2, b);
  manager->AddTeammate(1, nullptr);
  EXPECT_EQ(manager->GetTeam(1).teammateList, std::vector<Unit*>{a});
  EXPECT_EQ(manager->GetTeam(2).teammateList, std::vector<Unit*>{b});

  EXPECT_FALSE(manager->RemoveTeammate(2, a));
  EXPECT_FALSE(manager->RemoveTeammate(7, a)) << "a team nobody joined";
  EXPECT_TRUE(manager->RemoveTeammate(1, a));
  EXPECT_TRUE(manager->GetTeam(1).teammateList.empty());

  engine::GameObject::Create("Second")->AddComponent<TeamManager>();
  d.Step();
  EXPECT_EQ(TeamManager::instance(), manager) << "a second manager in the scene removes itself";
}

}  // namespace
