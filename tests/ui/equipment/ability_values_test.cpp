// The ability numbers of guns and melee weapons, their gains, and the level labels.

#include <gtest/gtest.h>

#include "equipment_test_support.h"
#include "engine/prefs/player_prefs.h"
#include "ui/equipment/ability_data_manager.h"

namespace equipmenttest {
namespace {

class AbilityValues : public ::testing::Test {
 protected:
  // The members are built before this body and outlive the destructor's, so the global database
  // pointer is set and cleared while items is alive; clearing it keeps a later test from reaching
  // a destroyed one.
  AbilityValues() { ItemDatabase::SetInstance(&items.database); }
  ~AbilityValues() override { ItemDatabase::SetInstance(nullptr); }
  float Value(const WeaponItem* gun, WeaponAbilityType type, uint32_t level = 0) {
    return AbilityDataManager::GetWeaponAbilityValue(gun, type, nullptr, level);
  }

  Items items;
  engine::testing::Driver d;
};

TEST_F(AbilityValues, DamageInstabilityAndTheRestFromTheDefinition) {
  GenericWeaponItem* gun = items.Add<GenericWeaponItem>(1, "Gun");
  gun->weaponInfo.minDamage = 10;
  gun->weaponInfo.maxDamage = 20;
  gun->additionalPveDamageMultiplier = 1.5f;
  gun->additionalPveDamage = 2;
  gun->weaponRecoilInfo.cameraKickUpPosRange = 1;
  gun->weaponRecoilInfo.cameraKickLeftRotRange = 2;
  gun->weaponRecoilInfo.cameraKickRightRotRange = 2;
  gun->weaponInfo.damageDropOffStart = 10;
  gun->weaponInfo.damageDropOffEnd = 30;
  gun->weaponInfo.maxClipCapacity = 30;
  gun->weaponInfo.maxInaccuracy = 4;
  gun->weaponInfo.inaccurarcyMultiplierWhenAiming = 0.5f;
  gun->pveLevel = 3;
  // The mean of 10 and 20 is 15; times 1.5 plus 2 gives 24.5.
  EXPECT_FLOAT_EQ(Value(gun, WeaponAbilityType::Damage), 24.5f);
  EXPECT_FLOAT_EQ(Value(gun, WeaponAbilityType::PvpDamage), 15);
  EXPECT_FLOAT_EQ(Value(gun, WeaponAbilityType::Instability), 7);
  EXPECT_FLOAT_EQ(Value(gun, WeaponAbilityType::FireRange), 20);
  EXPECT_FLOAT_EQ(Value(gun, WeaponAbilityType::MagazineCapacity), 30);
  // 4 * 0.5: the value shown is the one while aiming.
  EXPECT_FLOAT_EQ(Value(gun, WeaponAbilityType::Inaccuracy), 2);
  const auto list = AbilityDataManager::GetWeaponAbilityValueList(gun, 0, nullptr);
  ASSERT_EQ(list.size(), 8u);
  EXPECT_FLOAT_EQ(list[1], 24.5f) << "display order: anti-infected, damage, pvp damage, ...";
  EXPECT_FLOAT_EQ(list[2], 15);
  // Titles and values are parallel lists, so index 7 is the last of the eight in both.
  EXPECT_EQ(AbilityDataManager::GetWeaponAbilityTitleList()[7], "Magazine Capacity");

  MeleeWeaponItem* knife = items.Add<MeleeWeaponItem>(2, "Knife");
  knife->damage = 40;
  knife->additionalPveDamageMultiplier = 2;
  knife->additionalPveDamage = 5;
  knife->pveLevel = 4;
  // A knife has two numbers, its PvE level and then its damage, 40 * 2 + 5 = 85.
  EXPECT_EQ(AbilityDataManager::GetMeleeWeaponAbilityValue(knife), (std::vector<float>{4, 85}));
}

TEST_F(AbilityValues, GainsOfTheNextStepAndOfAnAttachment) {
  GenericWeaponItem* gun = items.Add<GenericWeaponItem>(1, "Gun");
  gun->weaponInfo.fireRate = 100;
  gun->upgradeFireRateMultiplier = 2;
  // Two steps mean levels 0 to 2, with 2 the last.
  gun->upgradeInfos.resize(2);
  WeaponMuzzleItem* plain = items.Add<WeaponMuzzleItem>(3, "Plain");
  Own({gun}, {0});
  auto next = AbilityDataManager::GetWeaponAbilityIncreaseValueList(gun, nullptr, true);
  // A gain is the difference from the current value: 100 * 2 - 100 = 100, at index 3.
  EXPECT_FLOAT_EQ(next[3], 100) << "fire rate doubles at the next level";
  Own({gun}, {2});
  for (float gain : AbilityDataManager::GetWeaponAbilityIncreaseValueList(gun, nullptr, true))
    EXPECT_EQ(gain, 0) << "nothing past the last step";
  // The muzzle was given no modifiers, so attaching it changes none of the numbers.
  for (float gain : AbilityDataManager::GetWeaponAttachAbilityValue(gun, plain)) EXPECT_EQ(gain, 0);
}

TEST_F(AbilityValues, AGunThatIsNotGenericReadsZeroWithAnErrorEach) {
  struct OtherGun final : WeaponItem {
    const char* TypeName() const override { return "Test.OtherGun"; }
    std::vector<const WeaponAttachmentItem*> GetDefaultWeaponAttachmentItems() const override { return {}; }
    const std::unordered_set<const WeaponAttachmentItem*>& GetAllowedWeaponAttachmentItems(
        int32_t, const std::vector<const EnhancementItem*>*) const override {
      return none;
    }
    // Held as a member because GetAllowedWeaponAttachmentItems returns a reference, which must not
    // point to a local.
    std::unordered_set<const WeaponAttachmentItem*> none;
  } other;
  // The list keeps its full length, so the values still line up with the titles; each of the eight
  // lookups logs its own error.
  const auto values = AbilityDataManager::GetWeaponAbilityValueList(&other, 0, nullptr);
  EXPECT_EQ(values, std::vector<float>(8, 0));
  int errors = 0;
  for (const auto& line : d.logs()) errors += line.text == "weaponItem not Generic";
  EXPECT_EQ(errors, 8);
}

TEST_F(AbilityValues, LevelLabels) {
  HelmetItem* helmet = items.Add<HelmetItem>(1, "Helmet");
  // Five steps. The label is level + 1 while a step is left, so 4 shows 5, and from level 5 on it
  // is Max.
  helmet->upgradeInfos.resize(5);
  GrenadeItem* grenade = items.Add<GrenadeItem>(2, "Frag");
  struct Case {
    uint32_t level;
    const char* label;
  };
  for (const Case& c : std::vector<Case>{{0, "1"}, {3, "4"}, {4, "5"}, {5, "Max"}, {9, "Max"}}) {
    Own({helmet, grenade}, {c.level, 3});
    EXPECT_EQ(AbilityDataManager::GetItemLevelStr(helmet), c.label) << c.level;
    EXPECT_EQ(AbilityDataManager::GetItemLevelStr(grenade), "Max");
  }
  EXPECT_EQ(AbilityDataManager::GetItemLevelStr(nullptr), "Max");
}

TEST(EquipmentChoice, SetIndexWrapsIntoTheTable) {
  engine::testing::Driver d;
  Equipments choice;
  choice.key = "Choice";
  choice.equipment = {{"a", 1, 1}, {"b", 2, 2}, {"c", 3, 3}};
  struct Case {
    int32_t asked;
    int32_t stored;
  };
  // Indices wrap in both directions over three entries: 3 becomes 0, 7 becomes 1, and -4 becomes
  // 2. In C++ -4 % 3 is -1, so the plain remainder is not enough for negative input.
  for (const Case& c : std::vector<Case>{{-1, 2}, {3, 0}, {1, 1}, {-4, 2}, {7, 1}}) {
    choice.SetIndex(c.asked, true);
    EXPECT_EQ(choice.index, c.stored) << c.asked;
    // The wrapped index is saved, not the one asked for. The fallback -9 is no valid index, so a
    // key that was never written would show.
    EXPECT_EQ(engine::PlayerPrefs::GetInt("Choice", -9), c.stored);
  }
  Equipments empty;
  // With no entries there is nothing to wrap by, since a remainder by 0 is undefined; the index
  // stays 0.
  empty.SetIndex(-1, false);
  EXPECT_EQ(empty.index, 0);
}

TEST(AttachmentKinds, AKindCoversItsClassAndAPointDefaultsToTen) {
  engine::testing::Driver d;
  WeaponScopeItem scope;
  WeaponMuzzleItem muzzle;
  EXPECT_TRUE(IsOfAttachmentKind(&scope, Enum_WeaponAttachment::WeaponScopeItem));
  EXPECT_FALSE(IsOfAttachmentKind(&scope, Enum_WeaponAttachment::WeaponMuzzleItem));
  EXPECT_FALSE(IsOfAttachmentKind(&muzzle, Enum_WeaponAttachment::None));
  EXPECT_FALSE(IsOfAttachmentKind(nullptr, Enum_WeaponAttachment::WeaponScopeItem));
  // First what is equipped, then the defaults: the muzzle is of another kind, so the search for a
  // scope falls through to the second list.
  EXPECT_EQ(WeaponScrollRectCtrl::GetEquippedWeaponAttachmentItems({&muzzle}, {&scope}, Enum_WeaponAttachment::WeaponScopeItem),
            &scope)
      << "the default stands in for a kind not equipped";
  ASSERT_TRUE(toolkittest::LoadTemplate("ui/WeaponAttachPoints.prefab"));
  auto* muzzlePoint = engine::GameObject::Find("WeaponAttachPoints/Muzzle")->GetComponent<WeaponAttachButtonPoint>();
  auto* side = engine::GameObject::Find("WeaponAttachPoints/SideRail")->GetComponent<WeaponAttachButtonPoint>();
  EXPECT_EQ(muzzlePoint->fieldOfView, 12);
  EXPECT_EQ(side->attachmentType, Enum_WeaponAttachment::WeaponSideRailItem);
  EXPECT_EQ(side->fieldOfView, 10) << "a point without a field of view uses 10";
  side->transform()->SetPosition(engine::Vector3{1, 2, 3});
  // The target follows the transform, here to the y it was just moved to.
  EXPECT_EQ(side->targetPointPos().y, 2);
}

}  // namespace
}  // namespace equipmenttest
