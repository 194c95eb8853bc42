// The fixed numbers of damage: the kill record's byte, the body-part factors of a gun and
// the armour multiplier.
#include <gtest/gtest.h>

#include "combat/body_part.h"
#include "combat/damage_types.h"
#include "combat/player_health.h"
#include "combat_support.h"
#include "engine/testing/driver.h"

namespace Korvane::combattest {
namespace {

// Pins the numbers used in damage through tables of input and expected result, so a changed
// constant fails on a named row. Kill flags are packed into a byte and read back, bone numbers go
// through regions to a gun's factors, and armour is turned into a multiplier that depends on the
// dealer. The last test covers the body part that passes questions on to its character once Setup
// has linked them.
TEST(KillInfoByte, EachFlagHasItsOwnBitWhateverTheOthersHold) {
  struct Case {
    KillInfo info;
    int byte;
  };
  const Case cases[] = {
      {{}, 0},
      {{.headshot = true}, 1},
      {{.doubleKill = true}, 2},
      {{.explosionKill = true}, 4},
      {{.suicide = true}, 8},
      {{.meleeKill = true}, 16},
      {{.regionalKill = true}, 32},
      {{.headshot = true, .regionalKill = true, .suicide = true}, 41},
      {{true, true, true, true, true, true}, 63},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(static_cast<std::uint8_t>(c.info), c.byte);
    EXPECT_EQ(KillInfo::FromByte(static_cast<std::uint8_t>(c.byte)), c.info) << c.byte;
  }
  // The two top bits are never written and are ignored when read.
  EXPECT_EQ(KillInfo::FromByte(255), (KillInfo{true, true, true, true, true, true}));
  EXPECT_EQ(KillInfo::FromByte(64 | 128), KillInfo{});
}

TEST(BodyPartDamageMultiplierTable, RegionsAimingAndBonesThatDoNotExist) {
  BodyPartDamageMultiplier gun;
  // Only this factor is set, so the aimed results are the gun's default region factors. Without
  // aiming they are halved: head 1.5 becomes 0.75 and legs 0.6 becomes 0.3.
  gun.nonAimingDamageMultiplier = 0.5f;
  struct Case {
    std::uint32_t part;
    bool aiming;
    float factor;
  };
  // Bone 54 is the last valid number; from 55 upwards the factor is 0, aimed or not, so an unknown
  // bone deals no damage.
  const Case cases[] = {
      {9, true, 1.5f},    // neck counts as head
      {10, true, 1.5f},   {21, true, 1.5f}, {22, true, 1.5f}, {23, true, 1.5f},
      {11, true, 0.9f},   // shoulder: upper torso
      {8, true, 0.9f},    {12, true, 0.9f}, {54, true, 0.9f},
      {7, true, 0.8f},    // spine: lower torso
      {0, true, 0.8f},
      {13, true, 0.8f},   {18, true, 0.8f}, {24, true, 0.8f}, {38, true, 0.8f}, {39, true, 0.8f}, {53, true, 0.8f},
      {19, true, 0.6f},   // toes: legs
      {1, true, 0.6f},    {6, true, 0.6f},  {20, true, 0.6f},
      {10, false, 0.75f}, // without aiming the gun's own factor applies on top
      {3, false, 0.3f},
      {55, true, 0.0f},   {255, false, 0.0f}, {100000, true, 0.0f},
  };
  for (const auto& c : cases)
    EXPECT_FLOAT_EQ(GetDamageMultiplier(gun, c.part, c.aiming), c.factor) << c.part << (c.aiming ? " aiming" : "");
  // Every bone has a region.
  for (std::uint32_t part = 0; part <= 54; ++part) EXPECT_NE(RegionOf(part), BodyRegion::None) << part;
}

TEST(ArmourMultiplier, AgainstPlayersAndEveryoneElse) {
  engine::testing::Driver d;
  auto* go = MakeSoldier("dealer");
  auto* dealer = go->GetComponent<TestSoldier>();
  struct Case {
    std::int32_t armour;
    bool player;
    float multiplier;
  };
  // For a dealer who is no player, the rows fit 200 / (200 + armour): 200 gives 0.5 and 600 gives
  // 0.25. Negative armour raises damage, with -100 fitting 2 - 200 / 300 = 4/3. For a player, 300
  // gives the same 0.4 as that formula, but 0 gives 0.7 instead of 1.
  const Case cases[] = {
      {300, true, 0.4f}, {0, true, 0.7f}, {0, false, 1.0f}, {200, false, 0.5f}, {-100, false, 4.0f / 3.0f}, {600, false, 0.25f},
  };
  for (const auto& c : cases) {
    dealer->player = c.player;
    EXPECT_NEAR(CalculateDamageMultiplier(c.armour, dealer), c.multiplier, 1e-6) << c.armour;
  }
  // A null dealer is accepted and counts like a non-player at zero armour.
  EXPECT_FLOAT_EQ(CalculateDamageMultiplier(0, nullptr), 1.0f);
}

TEST(CharacterBodyPartIdentity, FollowsItsCharacterAndReportsNothingWithoutOne) {
  engine::testing::Driver d;
  auto* soldier = MakeSoldier("soldier")->GetComponent<TestSoldier>();
  // Team 2 differs from the 0 that an unlinked part reports, so the later check can pass only
  // through the link.
  soldier->team = 2;
  auto* part = engine::GameObject::Create("head")->AddComponent<CharacterBodyPart>();
  part->humanBodyPart = BodyPart::Head;
  EXPECT_EQ(part->networkIdentity(), nullptr);
  EXPECT_EQ(part->GetTeamID(), 0);
  EXPECT_FALSE(part->IsPlayer());
  EXPECT_EQ(part->GetDamageReceiver(), nullptr);
  // The soldier is passed for both arguments, so identity, team and damage receiver all lead back
  // to it.
  part->Setup(soldier, soldier);
  EXPECT_EQ(part->networkIdentity(), soldier->networkIdentity());
  EXPECT_EQ(part->GetTeamID(), 2);
  EXPECT_TRUE(part->IsPlayer());
  EXPECT_EQ(part->GetDamageReceiver(), soldier);
  EXPECT_EQ(part->GetBodyPart(), BodyPart::Head);
}

}  // namespace
}  // namespace Korvane::combattest
