// Speed and armour from worn equipment, and the armour's factor on incoming damage.

#include <gtest/gtest.h>

#include "character/equipment/character_attributes.h"
#include "content/settings/settings_documents.h"
#include "engine/core/game_object.h"
#include "engine/testing/driver.h"
#include "playerdata/test_items.h"

namespace {

using namespace Korvane;

// The player-versus-player rows fit 0.1 + 0.6 x 300 / (300 + armour): 150 gives 0.1 + 0.4 = 0.5,
// and a huge armour approaches 0.1 without reaching it. The other rows fit 200 / (200 + armour),
// so 150 gives 200 / 350 = 0.5714. Negative armour mirrors the curve around its value at 0: -300
// gives 0.7 + 0.3 = 1.0, and -200 gives 1 + 0.5 = 1.5.
TEST(DamageMultiplier, FollowsTheArmourCurves) {
  struct Case {
    int armor;
    bool pvp;
    float factor;
  };
  const Case cases[] = {
      {0, true, 0.7f},   {300, true, 0.4f},      {150, true, 0.5f},      {-300, true, 1.0f},
      {0, false, 1.0f},  {200, false, 0.5f},     {150, false, 0.571428f}, {-200, false, 1.5f},
      {1000000, true, 0.1f + 0.6f * 300.0f / 1000300.0f},
  };
  for (const Case& c : cases)
    EXPECT_NEAR(CalculateDamageMultiplier(c.armor, c.pvp), c.factor, 1e-5f) << c.armor << (c.pvp ? " pvp" : " pve");
}

class AttributesTest : public ::testing::Test {
 protected:
  // The settings become the current instance before the handler is created, so they are there for
  // whatever it reads at start. The second entry, {2.0, 99}, is a decoy: a result near it would
  // mean the wrong base entry was used.
  AttributesTest() {
    settings.characterBaseAttributesList = {{1.0f, 0}, {2.0f, 99}};
    CharacterSettings::SetInstance(&settings);
    handler = engine::GameObject::Create("Soldier")->AddComponent<CharacterAttributesHandler>();
  }
  engine::testing::Driver d;
  CharacterSettings settings;
  Testing::TestItems items;
  CharacterAttributesHandler* handler = nullptr;
};

TEST_F(AttributesTest, StartsAtNormalSpeedAndEqualsTheFirstBaseEntryWithoutEquipment) {
  EXPECT_FLOAT_EQ(handler->characterAttributes().movementSpeed, 1.0f);
  EXPECT_EQ(handler->characterAttributes().armor, 0);
  // Changed after the handler exists, so the update must read the base entry again and not a copy
  // kept from the start.
  settings.characterBaseAttributesList.front() = {0.9f, 7};
  std::vector<EquippedPiece> none;
  handler->UpdateAttributes(none);
  EXPECT_FLOAT_EQ(handler->characterAttributes().movementSpeed, 0.9f);
  EXPECT_EQ(handler->characterAttributes().armor, 7);
}

// The total is the first base entry plus each piece's modifier. For the three pieces, speed is 1 +
// 0 - 0.05 + 0.03 = 0.98 and armour is 0 + 100 + 50 + 5 = 155.
TEST_F(AttributesTest, AddsEveryPieceAtItsLevelInContributionOrder) {
  auto* vest = const_cast<VestItem*>(items.Add<VestItem>(1));
  vest->originalCharacterAttributesModifier = {0, 100, ""};
  auto* helmet = const_cast<HelmetItem*>(items.Add<HelmetItem>(2));
  helmet->originalCharacterAttributesModifier = {-0.05f, 50, ""};
  // Level 1 of the helmet replaces its modifier rather than adding to it.
  helmet->upgradeInfos.push_back({0, {-0.1f, 80, ""}, {}});
  auto* fullSkin = const_cast<FullSkinItem*>(items.Add<FullSkinItem>(3));
  fullSkin->originalCharacterAttributesModifier = {0.03f, 5, ""};

  // The full skin comes first here so that sorting has something to move, and the entry without an
  // item must be passed over without being read.
  std::vector<EquippedPiece> pieces = {{fullSkin, 0}, {helmet, 0}, {nullptr, 0}, {vest, 0}};
  handler->UpdateAttributes(pieces);
  EXPECT_NEAR(handler->characterAttributes().movementSpeed, 0.98f, 1e-6f);
  EXPECT_EQ(handler->characterAttributes().armor, 155);
  EXPECT_EQ(pieces.back().item, fullSkin) << "sorted in place, full skin last";

  std::vector<EquippedPiece> vestAndHelmet = {{helmet, 0}, {vest, 0}};
  handler->UpdateAttributes(vestAndHelmet);
  EXPECT_NEAR(handler->characterAttributes().movementSpeed, 0.95f, 1e-6f);
  EXPECT_EQ(handler->characterAttributes().armor, 150);
  EXPECT_NEAR(CalculateDamageMultiplier(150, true), 0.5f, 1e-6f);
  EXPECT_NEAR(CalculateDamageMultiplier(150, false), 0.5714f, 1e-4f);

  // Level 0 means the original modifier and level 1 the first upgrade entry. Replacing gives 1 -
  // 0.1 = 0.9 and 80; adding the two would give 0.85 and 130.
  std::vector<EquippedPiece> upgraded = {{helmet, 1}};
  handler->UpdateAttributes(upgraded);
  EXPECT_NEAR(handler->characterAttributes().movementSpeed, 0.9f, 1e-6f);
  EXPECT_EQ(handler->characterAttributes().armor, 80);
}

}  // namespace
