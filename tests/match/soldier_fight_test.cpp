// The armed soldiers' fight: held fire kills the enemy and the match's boards count it.
#include "match/soldier_fight.h"
#include "combat/melee_attack.h"
#include "gameserver/replication/keyframe_synchronization_handler.h"
#include "match/spawn_points.h"

namespace {

using engine::Vector3;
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

// The owner drives its soldier: the game server's copy and the other phone's follow it,
// through a teleport (as the respawn after the teams are drawn at the start makes) and a
// walk of a little each frame.
// The match's own template: its owner sends its body's keyframes, which the server plays
// back and forwards to the other phone (whose game network manager takes the forwards).
class OwnerDrivenSoldierFight : public SoldierFight {
 protected:
  const char* Template() const override { return "match/PvpTestPlayer.prefab"; }
};

TEST_F(OwnerDrivenSoldierFight, TheOtherProcessesFollowWhereTheOwnerMovesItsSoldier) {
  const auto at = [&](int w) { return m_->In(w, [&] { return Soldier(w, "alpha")->transform()->position(); }); };
  const auto flat = [](Vector3 v) { return Vector3{v.x, 0, v.z}; };
  const auto seen = [&] {
    std::string text;
    for (int w : {kShooter, kServer, kTarget}) {
      const Vector3 p = at(w);
      text += "world " + std::to_string(w) + " (" + std::to_string(p.x) + ", " + std::to_string(p.z) + "); ";
    }
    return text;
  };
  const auto followed = [&](Vector3 where) {
    for (int w : {kServer, kTarget})
      if ((flat(at(w)) - flat(where)).magnitude() > 0.1f) return false;
    return true;
  };

  const Vector3 point{3, 0, -4};
  ASSERT_GT((flat(at(kServer)) - flat(point)).magnitude(), 1.0f);
  m_->In(kShooter, [&] { Soldier(kShooter, "alpha")->TeleportTo(point, engine::Quaternion::identity); });
  EXPECT_TRUE(m_->d.RunUntil([&] { return followed(point); }, 300)) << seen();

  int step = 0;
  const Vector3 end = point + Vector3{2, 0, 0};
  ASSERT_TRUE(m_->d.RunUntil(
      [&] {
        if (step == 40) return true;
        ++step;
        m_->In(kShooter, [&] { Soldier(kShooter, "alpha")->actor()->SetPosition(point + Vector3{0.05f * step, 0, 0}); });
        return false;
      },
      100));
  EXPECT_TRUE(m_->d.RunUntil([&] { return followed(end); }, 300)) << seen();
}

}  // namespace

namespace {

// With the match's own template, the shooter's aim and shots reach the game server through
// its owner's keyframes and commands, and the kill is counted there.
TEST_F(OwnerDrivenSoldierFight, HeldFireKillsTheEnemyAndTheBoardsCountTheKill) {
  ASSERT_TRUE(HoldFireUntilTheTargetDies())
      << "health left " << m_->In(kServer, [&] { return Soldier(kServer, "bravo")->playerHealth()->health(); });
  EXPECT_TRUE(m_->d.RunUntil(
      [&] { return Kills(kServer, "alpha") == 1 && Kills(kShooter, "alpha") == 1 && Kills(kTarget, "alpha") == 1; },
      300));
}

}  // namespace

namespace {

// The match's own template spawned at team points 12 m apart, as the test match places its
// teams, and nothing moved but by its owner: each process's copy of a soldier stands where
// its owner put it, and the shooter aims only its own soldier at the target's copy on its
// own process, as a phone does.
using Korvane::PlayerSoldier;
constexpr std::uint32_t kTeamPointsDropsSceneId = 41;

class TeamPointsSoldierFight : public OwnerDrivenSoldierFight {
 protected:
  void Dress(int, engine::GameObject& match) override {
    match_test::MakeFloorAndDrops(kTeamPointsDropsSceneId);
    auto* points = engine::GameObject::Create("SpawnPoints")->AddComponent<Korvane::RandomSpawnPointHandler>();
    for (auto [team, z] : {std::pair{&points->teamASpawnPoints, -6.0f}, std::pair{&points->teamBSpawnPoints, 6.0f}}) {
      auto* point = engine::GameObject::Create("Point");
      point->transform()->SetPosition({0, 0, z});
      *team = point->transform();
    }
    points->BuildPointLists();
    auto* manager = match.AddComponent<Korvane::GameRuleBasedSpawnPointManager>();
    manager->defaultSpawnPointHandler = points;
    manager->BuildMap();
  }
  // The shooter's own soldier faces and aims at the target as the shooter's process sees it.
  void AimOwnSoldier() {
    m_->In(kShooter, [&] {
      PlayerSoldier* shooter = Soldier(kShooter, "alpha");
      const Vector3 target = Soldier(kShooter, "bravo")->GetPosition();
      Vector3 toward = target - shooter->GetPosition();
      toward.y = 0;
      shooter->faceDirection = toward.normalized();
      shooter->aimTarget = target + Vector3{0, 1.25f, 0};
    });
  }
};

TEST_F(TeamPointsSoldierFight, AShooterAimingOnlyItsOwnSoldierKillsTheEnemyAtTheOtherTeamsPoint) {
  ASSERT_TRUE(m_->d.RunUntil(
      [&] { return m_->In(kServer, [&] { return !Soldier(kServer, "bravo")->playerHealth()->isInvulnerable(); }); }, 600));
  const float apart = m_->In(kShooter, [&] {
    return (Soldier(kShooter, "bravo")->GetPosition() - Soldier(kShooter, "alpha")->GetPosition()).magnitude();
  });
  EXPECT_NEAR(apart, 12.0f, 1.0f) << "the soldiers stand at their teams' points";
  AimOwnSoldier();
  m_->In(kShooter, [&] { input_->PressButton("Shoot"); });
  const bool died = m_->d.RunUntil(
      [&] {
        AimOwnSoldier();
        return m_->In(kServer, [&] { return Soldier(kServer, "bravo")->isDead; });
      },
      600);
  m_->In(kShooter, [&] { input_->ReleaseButton("Shoot"); });
  ASSERT_TRUE(died) << "health left " << m_->In(kServer, [&] { return Soldier(kServer, "bravo")->playerHealth()->health(); })
                    << ", rounds left "
                    << m_->In(kShooter, [&] { return Gun(kShooter, "alpha")->GetCurrentClipCapacity(); });
  EXPECT_TRUE(m_->d.RunUntil(
      [&] { return Kills(kServer, "alpha") == 1 && Kills(kShooter, "alpha") == 1 && Kills(kTarget, "alpha") == 1; },
      300));
}

}  // namespace

namespace {

// The match's soldier templates strike with their melee handler: its sensor lists the enemy
// standing within reach, the window of a melee state (numbered on every process as the
// animator's would be) hits it, and the game server deals the knife's damage.
class TemplateMeleeFight : public SoldierFight, public ::testing::WithParamInterface<const char*> {
 protected:
  const char* Template() const override { return GetParam(); }
  void Outfit(int, Korvane::PlayerInventoryData& loadout) override {
    loadout.meleeWeapon = equipment_test::DataItem<Korvane::MeleeWeaponItem>(kKnife);
  }
  static constexpr std::uint32_t kKnife = 300;  // a melee weapon of data/
  Korvane::MeleeAttackSMB state_[3];
};

TEST_P(TemplateMeleeFight, ABlowOfTheTemplatesMeleeHandlerDealsTheKnifesDamage) {
  for (int w : {kServer, kShooter, kTarget}) {
    m_->In(w, [&] {
      auto* handler = Soldier(w, "alpha")->GetComponent<Korvane::MeleeAttackHandler>();
      ASSERT_NE(handler, nullptr) << "world " << w;
      ASSERT_NE(handler->detector.Get(), nullptr) << "world " << w;
      Korvane::MeleeAttackInfo window;
      window.timing = {0, 1};
      window.meleeAttackDetection.radius = 1.5f;
      state_[w].meleeAttackInfos = {window};
      handler->InitializeSMBs({&state_[w]});
    });
  }
  ASSERT_TRUE(m_->d.RunUntil(
      [&] { return m_->In(kServer, [&] { return !Soldier(kServer, "bravo")->playerHealth()->isInvulnerable(); }); },
      600));
  range_ = 1;
  // Every process's copies settle where their owners put them; the sensor hears the enemy
  // come in.
  for (int i = 0; i < 30; ++i) {
    FaceOff();
    m_->Steps(1);
  }
  const std::uint32_t before = m_->In(kServer, [&] { return Soldier(kServer, "bravo")->playerHealth()->health(); });
  m_->In(kShooter, [&] {
    auto* handler = Soldier(kShooter, "alpha")->GetComponent<Korvane::MeleeAttackHandler>();
    handler->MeleeAttack(state_[kShooter].meleeAttackInfos[0]);
  });
  const float knife = m_->In(kServer, [&] { return equipment_test::DataItem<Korvane::MeleeWeaponItem>(kKnife)->damage; });
  ASSERT_GT(knife, 0);
  EXPECT_TRUE(m_->d.RunUntil(
      [&] {
        FaceOff();
        return m_->In(kServer, [&] { return Soldier(kServer, "bravo")->playerHealth()->health(); }) < before;
      },
      60))
      << "the blow reached the game server";
  // The knife's damage, rounded by the intake, against a player without armour (× 0.7).
  EXPECT_EQ(before - m_->In(kServer, [&] { return Soldier(kServer, "bravo")->playerHealth()->health(); }),
            static_cast<std::uint32_t>(std::nearbyint(knife) * 0.7f));
}

INSTANTIATE_TEST_SUITE_P(Templates, TemplateMeleeFight,
                         ::testing::Values("match/TestSoldier.prefab", "match/PvpTestPlayer.prefab",
                                           "match/PvpTestFemalePlayer.prefab"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           std::string name = info.param;
                           name = name.substr(name.find('/') + 1);
                           return name.substr(0, name.find('.'));
                         });

}  // namespace
