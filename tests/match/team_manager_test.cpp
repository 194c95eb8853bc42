// The team lists the computer-driven commanders read: units join once and leave by team.

#include <gtest/gtest.h>

#include "engine/core/game_object.h"
#include "engine/testing/driver.h"
#include "character/player/unit.h"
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

// A unit of a team the test chooses.
class TeamUnit final : public Unit {
  KORVANE_TYPE(TeamUnit, Unit, "MatchTest.TeamUnit")

 public:
  std::int8_t team = 1;
  std::int8_t GetTeamID() const override { return team; }
  Korvane::Health* GetHealthComp() override { return nullptr; }
};

TEST(TeamManager, EnabledUnitsJoinTheListOfTheirTeamWhileTheManagerLives) {
  engine::testing::Driver d;
  auto* early = engine::GameObject::Create("Early")->AddComponent<TeamUnit>();
  auto* teams = engine::GameObject::Create("Teams");
  auto* manager = teams->AddComponent<TeamManager>();
  EXPECT_TRUE(manager->GetTeam(1).teammateList.empty()) << "a unit enabled before the manager is not listed";

  auto* alpha = engine::GameObject::Create("Alpha")->AddComponent<TeamUnit>();
  auto* bravoObject = engine::GameObject::Create("Bravo");
  bravoObject->SetActive(false);
  auto* bravo = bravoObject->AddComponent<TeamUnit>();
  bravo->team = 2;
  bravoObject->SetActive(true);
  EXPECT_EQ(manager->GetTeam(1).teammateList, std::vector<Unit*>{alpha});
  EXPECT_EQ(manager->GetTeam(2).teammateList, std::vector<Unit*>{bravo});

  // Leaving takes the unit off the list of the team it reports then.
  alpha->team = 2;
  alpha->SetEnabled(false);
  EXPECT_EQ(manager->GetTeam(1).teammateList, std::vector<Unit*>{alpha});
  alpha->team = 1;
  alpha->SetEnabled(true);
  alpha->SetEnabled(false);
  EXPECT_TRUE(manager->GetTeam(1).teammateList.empty());

  engine::Object::Destroy(teams);
  d.Step();
  bravo->SetEnabled(false);
  early->SetEnabled(false);
  alpha->SetEnabled(true);  // no manager: the registry alone
  EXPECT_EQ(Unit::units().back(), alpha);
}

}  // namespace
