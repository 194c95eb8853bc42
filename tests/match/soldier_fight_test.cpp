// The armed soldiers' fight: held fire kills the enemy and the match's boards count it.
#include "match/soldier_fight.h"

namespace {

using Korvane::GameState;
using match_test::SoldierFight;

TEST_F(SoldierFight, HeldFireKillsTheEnemyAndTheBoardsCountTheKill) {
  const std::uint32_t full = m_->In(kServer, [&] { return Soldier(kServer, "bravo")->playerHealth()->health(); });
  ASSERT_GT(full, 0u);
  EXPECT_NE(m_->Props(kServer, "alpha")->teamID(), m_->Props(kServer, "bravo")->teamID());

  // A newly spawned soldier is protected for a moment; the fire waits for that.
  const bool died = HoldFireUntilTheTargetDies();
  ASSERT_TRUE(died) << "health left " << m_->In(kServer, [&] { return Soldier(kServer, "bravo")->playerHealth()->health(); });

  // The shots went through the mounted rifle: its magazine is short of what it fired.
  const std::int32_t clip = m_->In(kShooter, [&] { return Gun(kShooter, "alpha")->GetCurrentClipCapacity(); });
  EXPECT_LT(clip, m_->In(kShooter, [&] { return Gun(kShooter, "alpha")->GetMaxClipCapacity(); }));

  ASSERT_TRUE(m_->d.RunUntil(
      [&] { return Kills(kServer, "alpha") == 1 && Kills(kShooter, "alpha") == 1 && Kills(kTarget, "alpha") == 1; },
      300))
      << "server " << Kills(kServer, "alpha") << ", shooter " << Kills(kShooter, "alpha") << ", target "
      << Kills(kTarget, "alpha");
  EXPECT_EQ(Kills(kServer, "bravo"), 0u);
  EXPECT_TRUE(m_->d.RunUntil([&] { return m_->In(kTarget, [&] { return Soldier(kTarget, "bravo")->isDead; }); }, 300))
      << "the dead player's own soldier dies too";
}

}  // namespace
