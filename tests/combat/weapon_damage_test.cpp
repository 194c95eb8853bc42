// The damage of one shot as the server computes it: fall-off with the distance between
// shooter and victim, the body part and aiming, and the level factors against units of a
// cooperative level.
#include <gtest/gtest.h>

#include "combat/match_hook.h"
#include "content/items/progression.h"
#include "weapon_support.h"

namespace Korvane::combattest {
namespace {

class ShotDamage : public WeaponBench {
 protected:
  void SetUp() override {
    WeaponBench::SetUp();
    item_ = MakeRifle();
    item_->damageMultiplier.nonAimingDamageMultiplier = 0.5f;
    gun_ = Equip(item_.get());
    victim_ = MakeSoldier("Victim")->GetComponent<TestSoldier>();
    SetCombatMatch(&match_);
  }
  void TearDown() override { SetCombatMatch(nullptr); }

  std::unique_ptr<GenericWeaponItem> item_;
  PlayerGenericWeapon* gun_ = nullptr;
  TestSoldier* victim_ = nullptr;
  TestMatch match_;
};

TEST_F(ShotDamage, FallOffBodyPartAndAiming) {
  struct Case {
    float distance;
    std::uint8_t part;
    bool aiming;
    float damage;
    bool critical;
  };
  const Case cases[] = {
      {0, BodyPart::Chest, true, 30 * 0.9f, false},
      {20, BodyPart::Chest, true, 30 * 0.9f, false},       // fall-off starts
      {30, BodyPart::Chest, true, 27 * 0.9f, false},       // a quarter of the way: 30 − 12/4
      {40, BodyPart::Chest, true, 24 * 0.9f, false},
      {60, BodyPart::Chest, true, 18 * 0.9f, false},       // fall-off ends
      {500, BodyPart::Chest, true, 18 * 0.9f, false},
      {40, BodyPart::Head, true, 24 * 1.5f, true},
      {40, 13 /* left upper arm */, true, 24 * 0.8f, false},
      {40, BodyPart::Chest, false, 24 * 0.9f * 0.5f, false},
      {40, BodyPart::Head, false, 24 * 1.5f * 0.5f, true},
  };
  for (const Case& c : cases) {
    victim_->transform()->SetPosition({0, 0, c.distance});
    bool critical = !c.critical;
    EXPECT_NEAR(gun_->CalculateDamage(victim_, c.part, c.aiming, critical), c.damage, 1e-4) << c.distance;
    EXPECT_EQ(critical, c.critical) << int(c.part);
  }
}

TEST_F(ShotDamage, EqualFallOffDistancesGiveFullDamageEverywhere) {
  item_->weaponInfo.damageDropOffStart = item_->weaponInfo.damageDropOffEnd = 20;
  std::vector<const WeaponAttachmentItem*> none;
  gun_->SetupWeaponAttachment(0, none, nullptr);
  for (float d : {0.0f, 20.0f, 300.0f}) {
    victim_->transform()->SetPosition({0, 0, d});
    bool critical = false;
    EXPECT_NEAR(gun_->CalculateDamage(victim_, BodyPart::Chest, true, critical), 27, 1e-4) << d;
  }
}

TEST_F(ShotDamage, LevelAdvantageAndDisadvantageAgainstUnitsOfACooperativeLevel) {
  GameLevel level;  // advantage up to 1.25 at 5 levels, disadvantage down to 0.5 at 5
  item_->additionalPveDamage = 2;
  item_->additionalPveDamageMultiplier = 1.5f;
  victim_->transform()->SetPosition({0, 0, 10});
  const float damage = 30 * 0.9f;
  const float pve = 2 + damage * 1.5f;
  struct Case {
    bool player;
    bool withLevel;
    std::int32_t victimLevel;  // the gun is of level 10
    float expected;
  };
  const Case cases[] = {
      {true, true, 0, damage},   // players ignore levels
      {false, false, 0, damage}, // so does a match without a level
      {false, true, 10, pve},
      {false, true, 7, pve * 1.15f},
      {false, true, 5, pve * 1.25f},
      {false, true, 0, pve * 1.25f},  // beyond the largest difference
      {false, true, 12, pve * 0.8f},
      {false, true, 15, pve * 0.5f},
      {false, true, 40, pve * 0.5f},
  };
  for (const Case& c : cases) {
    victim_->player = c.player;
    victim_->pveLevel = c.victimLevel;
    match_.level = c.withLevel ? &level : nullptr;
    bool critical = false;
    EXPECT_NEAR(gun_->CalculateDamage(victim_, BodyPart::Chest, true, critical), c.expected, 1e-3)
        << c.player << " " << c.victimLevel;
  }
}

}  // namespace
}  // namespace Korvane::combattest
