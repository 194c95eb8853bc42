// How a held trigger becomes shots on fixed steps: the four fire modes, catch-up of
// automatic fire, the bolt, bursts, reloads, inaccuracy, and the rounds of a copy that does
// not own its shooter.
#include <gtest/gtest.h>

#include "weapon_support.h"

namespace Korvane::combattest {
namespace {

struct TriggerCase {
  const char* name;
  FireMode mode;
  std::int32_t magazine;
  std::vector<std::pair<bool, int>> script;  // held, physics steps
  int shots;
  std::int32_t magazineAfter;
};

class FireModeTable : public WeaponBench, public ::testing::WithParamInterface<TriggerCase> {};

TEST_P(FireModeTable, ShotsAndRoundsFollowTheMode) {
  const TriggerCase& c = GetParam();
  auto item = MakeRifle(c.mode);
  PlayerGenericWeapon* gun = Equip(item.get());
  gun->genericWeaponMotor()->currentClipCapacity = c.magazine;
  for (auto [held, steps] : c.script) Hold(held, steps);
  EXPECT_EQ(soldier()->shotsFired, c.shots);
  EXPECT_EQ(gun->GetCurrentClipCapacity(), c.magazineAfter);
}

INSTANTIATE_TEST_SUITE_P(
    Modes, FireModeTable,
    ::testing::Values(
        // The first pull must follow a release, even the very first one.
        TriggerCase{"SemiAutoHeldFromTheStartFiresNothing", FireMode::SemiAuto, 30, {{true, 20}}, 0, 30},
        TriggerCase{"SemiAutoHeldFiresOnce", FireMode::SemiAuto, 30, {{false, 1}, {true, 50}}, 1, 29},
        TriggerCase{"SemiAutoReleasedForOneStepFiresAgain", FireMode::SemiAuto, 30,
                    {{false, 1}, {true, 10}, {false, 1}, {true, 10}}, 2, 28},
        TriggerCase{"SingleRefusesUntilTheBolt", FireMode::Single, 30,
                    {{false, 1}, {true, 10}, {false, 1}, {true, 50}}, 1, 29},
        TriggerCase{"BurstWithFewerRoundsFiresWhatIsLeftAfterRelease", FireMode::Burst, 2,
                    {{false, 1}, {true, 1}, {false, 20}}, 2, 0},
        TriggerCase{"AFullBurstFiresItsCount", FireMode::Burst, 30,
                    {{false, 1}, {true, 1}, {false, 20}}, 3, 27},
        TriggerCase{"AutoHeldOneSecondFiresTheRate", FireMode::Auto, 30, {{true, 50}}, 10, 20},
        TriggerCase{"AutoStopsAtAnEmptyMagazine", FireMode::Auto, 4, {{true, 50}}, 4, 0},
        TriggerCase{"AnEmptyMagazineFiresNothing", FireMode::Auto, 0, {{true, 50}}, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(WeaponBench, ABurstSpacesItsBulletsByItsIntervalWithTheTriggerReleased) {
  auto item = MakeRifle(FireMode::Burst);
  Equip(item.get());
  Hold(false, 1);
  Hold(true, 1);
  EXPECT_EQ(soldier()->shotsFired, 1);  // the first bullet leaves at once
  Hold(false, 2);                       // 0.04 s: the next waits for 0.06 s
  EXPECT_EQ(soldier()->shotsFired, 1);
  EXPECT_TRUE(soldier()->gun->IsProcessingShooting());
  Hold(false, 2);
  EXPECT_EQ(soldier()->shotsFired, 2);
  Hold(false, 5);
  EXPECT_EQ(soldier()->shotsFired, 3);
  EXPECT_FALSE(soldier()->gun->IsProcessingShooting());
}

TEST_F(WeaponBench, AutomaticFireCatchesUpOnALongCallButNeverPastTheMagazine) {
  auto item = MakeRifle(FireMode::Auto);
  PlayerGenericWeapon* gun = Equip(item.get());
  engine::Object::DestroyImmediate(soldier_->GetComponent<TestTrigger>());  // this test calls the gun itself
  // 0.25 s at a shot each 0.1 s: two shots and 0.05 s carried, then three.
  EXPECT_TRUE(gun->WhileShooting(true, 0.25f));
  EXPECT_EQ(soldier()->shotsFired, 2);
  d_.Step(0.25);
  EXPECT_TRUE(gun->WhileShooting(true, 0.25f));
  EXPECT_EQ(soldier()->shotsFired, 5);
  EXPECT_EQ(gun->GetCurrentClipCapacity(), 25);

  gun->genericWeaponMotor()->currentClipCapacity = 1;
  d_.Step(0.25);
  gun->WhileShooting(true, 0.25f);
  EXPECT_EQ(soldier()->shotsFired, 6);
  EXPECT_EQ(gun->GetCurrentClipCapacity(), 0);
  EXPECT_FALSE(gun->WhileShooting(true, 0.25f));  // empty: nothing fires, nothing waits
}

TEST_F(WeaponBench, TheBoltCanBeWorkedOnlyAfterItsDelayAndThenSingleFireIsReady) {
  auto item = MakeRifle(FireMode::Single);
  PlayerGenericWeapon* gun = Equip(item.get());
  EXPECT_FALSE(gun->CanBoltAction());
  Hold(false, 1);
  Hold(true, 1);
  ASSERT_EQ(soldier()->shotsFired, 1);
  EXPECT_TRUE(gun->genericWeaponMotor()->NeedBoltAction());
  Hold(true, 23);  // 0.48 s after the shot
  EXPECT_FALSE(gun->CanBoltAction());
  Hold(true, 3);  // 0.54 s
  EXPECT_TRUE(gun->CanBoltAction());
  EXPECT_EQ(soldier()->shotsFired, 1);
  gun->BoltAction();
  EXPECT_FALSE(gun->CanBoltAction());
  Hold(true, 5);  // the trigger held through the bolt still needs a release
  EXPECT_EQ(soldier()->shotsFired, 1);
  Hold(false, 1);
  Hold(true, 1);
  EXPECT_EQ(soldier()->shotsFired, 2);
}

TEST_F(WeaponBench, ACopyWithoutAuthorityFiresFromTheFlagWithoutUsingRounds) {
  auto item = MakeRifle(FireMode::Auto);
  PlayerGenericWeapon* gun = Equip(item.get(), /*authority=*/false);
  Hold(true, 50);
  EXPECT_EQ(soldier()->shotsFired, 10);
  EXPECT_EQ(gun->GetCurrentClipCapacity(), 30);
}

TEST_F(WeaponBench, ReloadByTypeFromTheCarriedRounds) {
  struct Case {
    ReloadType type;
    bool inventory;
    std::int32_t carried, magazine, after, carriedAfter;
  };
  const Case cases[] = {
      {ReloadType::Increment, true, 10, 5, 6, 9},
      {ReloadType::Fill, true, 100, 5, 30, 75},
      {ReloadType::Fill, true, 7, 5, 12, 0},
      {ReloadType::Fill, true, 0, 5, 5, 0},
      {ReloadType::Fill, false, 0, 5, 30, 0},  // nothing carried to count: filled for free
  };
  for (const Case& c : cases) {
    auto item = MakeRifle(FireMode::Single);
    item->weaponInfo.reloadType = c.type;
    TestAmmo ammo;
    ammo.carried = c.carried;
    PlayerGenericWeapon* gun = Equip(item.get(), true, c.inventory ? &ammo : nullptr);
    gun->genericWeaponMotor()->currentClipCapacity = c.magazine;
    gun->genericWeaponMotor()->SetRequireBoltAction(true);
    EXPECT_EQ(gun->CanReload(), c.carried > 0 || !c.inventory);
    gun->Reload();
    EXPECT_EQ(gun->GetCurrentClipCapacity(), c.after);
    EXPECT_EQ(ammo.carried, c.carriedAfter);
    EXPECT_FALSE(gun->genericWeaponMotor()->NeedBoltAction());  // a reload works the bolt
    engine::Object::DestroyImmediate(soldier_);
  }
}

TEST_F(WeaponBench, APendingBoltForbidsReloadingOnlyWhereTheGunSaysSo) {
  auto item = MakeRifle(FireMode::Single);
  TestAmmo ammo;
  ammo.carried = 10;
  PlayerGenericWeapon* gun = Equip(item.get(), true, &ammo);
  Hold(false, 1);
  Hold(true, 1);
  ASSERT_TRUE(gun->genericWeaponMotor()->NeedBoltAction());
  EXPECT_TRUE(gun->CanReload());
  gun->boltActionBeforeReload = true;
  EXPECT_FALSE(gun->CanReload());
  gun->BoltAction();
  EXPECT_TRUE(gun->CanReload());
  gun->genericWeaponMotor()->currentClipCapacity = 30;
  EXPECT_FALSE(gun->CanReload());  // full
}

TEST_F(WeaponBench, InaccuracyGrowsWhileFiringStaysInItsBoundsAndRecovers) {
  auto item = MakeRifle(FireMode::Auto);
  PlayerGenericWeapon* gun = Equip(item.get());
  GenericWeaponMotor* motor = gun->genericWeaponMotor();
  Hold(false, 1);
  EXPECT_FLOAT_EQ(motor->weaponInaccuracy(), 1);  // raised to the base on the first step
  float highest = 0;
  for (int i = 0; i < 50; ++i) {
    Hold(true, 1);
    EXPECT_GE(motor->weaponInaccuracy(), 1);
    EXPECT_LE(motor->weaponInaccuracy(), 5);
    highest = std::max(highest, motor->weaponInaccuracy());
  }
  EXPECT_FLOAT_EQ(highest, 5);
  gun->SetAiming(true);
  EXPECT_FLOAT_EQ(gun->inaccuracy(), 2.5f);  // halved while aiming
  gun->SetAiming(false);
  Hold(false, 9);  // the growth lasts 0.3 s after the last shot, fired in the last 0.1 s
  EXPECT_FLOAT_EQ(motor->weaponInaccuracy(), 5);
  Hold(false, 20);
  EXPECT_LT(motor->weaponInaccuracy(), 5);
  Hold(false, 100);
  EXPECT_FLOAT_EQ(motor->weaponInaccuracy(), 1);
}

TEST_F(WeaponBench, TheScopeDecidesAimingAndAnAutomaticZoomLastsItsDuration) {
  auto item = MakeRifle(FireMode::Single);
  WeaponScopeItem scope;
  scope.canAim = true;
  scope.canAutoAim = true;
  scope.autoAimDuration = 0.5f;
  scope.aimSpeed = 8;
  scope.aimMagnification = 2;
  item->defaultScope = {1, &scope};
  item->OnLoaded();
  WeaponScopeItem other;  // not allowed on this gun: dropped by the set-up
  soldier_ = MakeSoldier("Shooter");
  soldier_->GetComponent<engine::NetworkIdentity>()->ForceAuthority(true);
  PlayerGenericWeapon* gun = Arm(soldier_, item.get(), nullptr, {&other, &scope});
  EXPECT_EQ(gun->scope(), &scope);
  EXPECT_TRUE(gun->CanWeaponAim());
  EXPECT_TRUE(gun->CanAim());
  EXPECT_FALSE(gun->CanUseScope());
  EXPECT_FLOAT_EQ(gun->aimSpeed(), 8);
  EXPECT_FLOAT_EQ(gun->aimMagnification(), 2);
  gun->WhileAiming(true, false);
  EXPECT_TRUE(gun->aiming());
  // A pending bolt forbids aiming until it is worked.
  Hold(false, 1);
  Hold(true, 1);
  EXPECT_FALSE(gun->CanAim());
  gun->BoltAction();
  EXPECT_TRUE(gun->CanAim());

  // A short tap zooms in for the scope's duration.
  EXPECT_TRUE(gun->TryAutoAim(true));
  d_.Step(0.3);
  EXPECT_TRUE(gun->TryAutoAim(false));
  d_.Step(0.3);
  EXPECT_FALSE(gun->TryAutoAim(false));
  // With an empty magazine it does not start.
  gun->EmptyAmmo();
  d_.Step(1);
  EXPECT_FALSE(gun->TryAutoAim(true));
}

TEST_F(WeaponBench, AGunWithoutAnItemHasNoMotorAndAnswersNo) {
  PlayerGenericWeapon* gun = Equip(nullptr);
  EXPECT_EQ(gun->weaponMotor(), nullptr);
  EXPECT_FALSE(gun->WhileShooting(true, kStep));
  EXPECT_FALSE(gun->CanReload());
  EXPECT_FALSE(gun->CanAim());
  EXPECT_EQ(gun->GetCurrentClipCapacity(), 0);
  EXPECT_FLOAT_EQ(gun->aimSpeed(), 5);
  EXPECT_FLOAT_EQ(gun->aimMagnification(), 1);
  bool critical = true;
  EXPECT_EQ(gun->CalculateDamage(soldier(), BodyPart::Head, true, critical), 0);
}

}  // namespace
}  // namespace Korvane::combattest
