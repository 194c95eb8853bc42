// The weapon readouts of the HUD template without a soldier: the ammunition label waits on
// "--", the grenade count reads 0, and of two icon loads started in a row the later wins.
#include <gtest/gtest.h>

#include "content/items/weapons.h"
#include "hud_test_support.h"
#include "ui/hud/weapon_display.h"

namespace {

using Korvane::UI::UIProbe;
using Korvane::UI::WeaponDisplay;

TEST(WeaponReadouts, WithoutALocalSoldierTheAmmunitionWaitsAndNoGrenadesAreLeft) {
  engine::testing::Driver d;
  ASSERT_TRUE(hudtest::LoadTemplate("ui/MatchHUD.prefab"));
  d.Steps(3);
  EXPECT_EQ(UIProbe::Read("MatchHUD/Widgets/WeaponDisplay/Ammo").text, "--");
  EXPECT_EQ(UIProbe::Read("MatchHUD/Widgets/GrenadeAmount").text, "0");
}

TEST(WeaponReadouts, AQuickDoubleSwitchEndsWithTheLastWeaponsIcon) {
  engine::testing::Driver d;
  ASSERT_TRUE(hudtest::LoadTemplate("ui/MatchHUD.prefab"));
  d.Step();
  auto* display = hudtest::At<WeaponDisplay>("MatchHUD/Widgets/WeaponDisplay");
  ASSERT_NE(display, nullptr);
  Korvane::GenericWeaponItem rifle, pistol;
  rifle.icon = {"icons", "Rifle"};
  pistol.icon = {"icons", "Pistol"};
  display->LoadWeaponSprite(&rifle);
  display->LoadWeaponSprite(&pistol);
  d.Steps(3);
  EXPECT_FALSE(display->isLoadingIcon());
  EXPECT_EQ(UIProbe::Find("MatchHUD/TouchControls/Fire")->GetComponent<engine::Image>()->sprite, "Pistol")
      << "the rifle's load was dropped";
}

}  // namespace
