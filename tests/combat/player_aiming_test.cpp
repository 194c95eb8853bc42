// The player soldier's aiming and shooting step: buttons and restrictions to aim, scope and
// trigger for the soldier with authority, the replicated flags re-checked elsewhere, and
// what the gun is told.
#include <gtest/gtest.h>

#include "character/player/player_input.h"
#include "character/player/player_motor.h"
#include "engine/core/game_object.h"
#include "engine/net/network_identity.h"
#include "engine/testing/driver.h"

namespace Korvane {
namespace {

// A gun with scripted answers that counts the motor's calls and keeps the arguments of the last
// one, so a test can check what the gun was told as well as the flags the motor keeps for itself.
struct FakeGun : IPlayerWeapon {
  bool canShoot = true, canAim = true, canUseScope = false, canWeaponAim = true, canWeaponAutoAim = false;
  int aimCalls = 0, shootCalls = 0;
  bool lastAiming = false, lastScope = false, lastShooting = false;
  bool CanShoot() override { return canShoot; }
  bool CanAim() override { return canAim; }
  bool CanUseScope() override { return canUseScope; }
  bool CanWeaponAim() override { return canWeaponAim; }
  bool CanWeaponAutoAim() override { return canWeaponAutoAim; }
  void WhileAiming(bool aiming, bool scope) override {
    ++aimCalls;
    lastAiming = aiming;
    lastScope = scope;
  }
  bool WhileShooting(bool shooting, float) override {
    ++shootCalls;
    lastShooting = shooting;
    return shooting;
  }
  float detectionRange() const override { return 30; }
};

class AimingStep : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::GameObject::Create("Input")->AddComponent<PlayerInputReceiver>();
    // The lambda reads armed_ and gun_ at each call, so a test may disarm the soldier or replace
    // the gun's answers at any time, even after the motor exists. A null result is how an unarmed
    // soldier looks to the motor.
    PlayerMotor::currentWeaponOf.Get() = [this](const PlayerMotor&) -> IPlayerWeapon* { return armed_ ? &gun_ : nullptr; };
  }
  // The static hook holds a lambda that captured this fixture, so it must be emptied before the
  // fixture is destroyed, or it would keep a dangling pointer.
  void TearDown() override { PlayerMotor::currentWeaponOf.Get() = nullptr; }

  // Authority is chosen by leaving the NetworkIdentity out: a soldier without one takes the
  // authority path, while one that carries an identity never spawned counts as remote. The
  // identity goes on before the motor, and one frame runs before a test touches the soldier.
  PlayerMotor* Soldier(bool authority) {
    auto* go = engine::GameObject::Create("Soldier");
    if (!authority) go->AddComponent<engine::NetworkIdentity>();
    auto* motor = go->AddComponent<PlayerMotor>();
    d_.Step();
    return motor;
  }
  void Press(PlayerMotor* m, bool shoot, bool aim) {
    m->playerInput()->shoot.Set(shoot);
    m->playerInput()->aim.Set(aim);
  }

  engine::testing::Driver d_;
  FakeGun gun_;
  bool armed_ = true;
};

TEST_F(AimingStep, AnUnarmedSoldierNeitherAimsNorShootsAndNoGunIsAsked) {
  armed_ = false;
  PlayerMotor* m = Soldier(true);
  Press(m, true, true);
  m->HandleAimingAndShooting(false);
  EXPECT_FALSE(m->shooting);
  EXPECT_FALSE(m->shouldSyncAim);
  // gun_ itself would answer true here, so the false comes from having no current weapon.
  EXPECT_FALSE(m->CanWeaponAim());
  EXPECT_FALSE(m->CanWeaponAutoAim());
}

TEST_F(AimingStep, ButtonsRestrictionsAndTheGunsScopeDecideAimAndTrigger) {
  struct Case {
    const char* name;
    bool shoot, aim, restrictShoot, restrictAim, gunHasScope, gunCanShoot;
    bool shooting, aiming, usingScope, syncAim;
  };
  const Case cases[] = {
      {"Shoot", true, false, false, false, false, true, true, false, false, false},
      {"GunRefuses", true, false, false, false, false, false, false, false, false, false},
      {"ShootRestricted", true, false, true, false, false, true, false, false, false, false},
      {"AimWithoutScope", false, true, false, false, false, true, false, true, false, true},
      {"AimWithScope", false, true, false, false, true, true, false, true, true, true},
      {"AimRestricted", false, true, false, true, true, true, false, false, false, false},
  };
  // One motor runs through all the cases, so the step must also clear what the case before left.
  // AimRestricted follows AimWithScope, for example, and has to bring usingScope back from true to
  // false.
  PlayerMotor* m = Soldier(true);
  for (const Case& c : cases) {
    gun_ = FakeGun{};
    gun_.canUseScope = c.gunHasScope;
    gun_.canAim = !c.gunHasScope;  // a scoped gun aims through its scope only
    gun_.canShoot = c.gunCanShoot;
    PlayerRestrict r;
    r.shoot = c.restrictShoot;
    r.aim = c.restrictAim;
    m->SetPlayerRestrict(r);
    Press(m, c.shoot, c.aim);
    m->HandleAimingAndShooting(false);
    EXPECT_EQ(m->shooting, c.shooting) << c.name;
    EXPECT_EQ(m->aiming, c.aiming) << c.name;
    EXPECT_EQ(m->usingScope, c.usingScope) << c.name;
    EXPECT_EQ(m->shouldSyncAim, c.syncAim) << c.name;
    // The gun must hear the decision and not the button: in ShootRestricted the button is down,
    // yet the gun is told false.
    EXPECT_EQ(gun_.lastShooting, c.shooting) << c.name;
    EXPECT_EQ(gun_.lastAiming, c.aiming) << c.name;
  }
}

TEST_F(AimingStep, APendingShotWaitsOutTheRestrictionAndIsClearedWhenItFires) {
  PlayerMotor* m = Soldier(true);
  // No button is pressed in this test, so the pending flag alone has to cause the shot. The
  // restricted step must leave it set, or the shot would be lost before the second step.
  m->pendingToShoot = true;
  PlayerRestrict r;
  r.shoot = true;
  m->SetPlayerRestrict(r);
  m->HandleAimingAndShooting(false);
  EXPECT_FALSE(m->shooting);
  EXPECT_TRUE(m->pendingToShoot);
  m->SetPlayerRestrict({});
  m->HandleAimingAndShooting(false);
  EXPECT_TRUE(m->shooting);
  EXPECT_FALSE(m->pendingToShoot);
}

TEST_F(AimingStep, ARemoteSoldierReChecksTheReplicatedFlagsWithItsOwnGun) {
  PlayerMotor* m = Soldier(false);
  // A remote soldier's wishes come from these two flags. Its own gun can only turn them down:
  // canAim false drops the aim while the shot passes, then canShoot false drops the shot too.
  m->syncIsAiming = m->syncIsShooting = true;
  gun_.canAim = false;
  m->HandleAimingAndShooting(false);
  EXPECT_FALSE(m->aiming);
  EXPECT_TRUE(m->shooting);
  gun_.canShoot = false;
  m->HandleAimingAndShooting(false);
  EXPECT_FALSE(m->shooting);
  EXPECT_FALSE(m->shouldSyncAim);
}

TEST_F(AimingStep, ARagdolledSoldiersGunIsToldToStop) {
  PlayerMotor* m = Soldier(true);
  // Both buttons are held, so the false values below come from the ragdoll argument. The single
  // call matters: the step still reaches the gun to say stop, where returning early would leave it
  // firing.
  Press(m, true, true);
  m->usingScope = true;
  m->HandleAimingAndShooting(true);
  EXPECT_EQ(gun_.shootCalls, 1);
  EXPECT_FALSE(gun_.lastShooting);
  EXPECT_FALSE(gun_.lastAiming);
  EXPECT_FALSE(m->shooting);
  EXPECT_TRUE(m->usingScope);  // kept while ragdolled
}

TEST_F(AimingStep, AShotOfTheSoldierWithAuthorityIsMarkedForTheNextKeyframe) {
  PlayerMotor* own = Soldier(true);
  own->AfterSuccessfulShooting();
  EXPECT_TRUE(own->shouldSyncShoot);
  PlayerMotor* remote = Soldier(false);
  remote->AfterSuccessfulShooting();
  EXPECT_FALSE(remote->shouldSyncShoot);
}

TEST_F(AimingStep, AutoAimNeedsTheGunAndThePlayersSetting) {
  PlayerMotor* m = Soldier(true);
  gun_.canWeaponAutoAim = true;
  EXPECT_TRUE(m->CanWeaponAutoAim());
  PlayerMotor::autoAimDisabled.Get() = true;
  EXPECT_FALSE(m->CanWeaponAutoAim());
  // The setting is static and would carry over into later tests, so it is put back. The checks
  // above are EXPECTs, which do not return early, so a failed one still reaches this line.
  PlayerMotor::autoAimDisabled.Get() = false;
}

}  // namespace
}  // namespace Korvane
