// The sprite and colour registry: level-rank pictures, currency icon order, price colours,
// equipment-kind pictures, ladder badges, the focus image and the balance notice.

#include <string>
#include <vector>

#include "content/items/weapons.h"
#include "engine/core/game_object.h"
#include "toolkit_test_support.h"
#include "ui/toolkit/game_ui_setting_center.h"

namespace gameuisettingcentertest {
namespace {

using Korvane::UI::EquipmentItemType;
using Korvane::UI::GameUISettingCenter;
using Korvane::UI::LadderRank;

// Fills a registry by hand with short, telling names, so that an expected value shows at once
// which list and entry it came from. The lists are partly incomplete on purpose of the checks for
// missing entries, while the shipped data is covered by the separate template test at the end.
class Registry : public ::testing::Test {
 protected:
  Registry() {
    auto* object = engine::GameObject::Create("GameUISettingCenter");
    // Inactive while the lists are filled, so that the registry wakes with all of its entries in
    // place.
    object->SetActive(false);
    center = object->AddComponent<GameUISettingCenter>();
    for (int i = 0; i < 10; ++i) center->rankSprite.push_back("rank" + std::to_string(i));
    center->equipSpriteList = {{EquipmentItemType::PrimaryWeaponItem, "primary"},
                               {EquipmentItemType::SecondaryWeaponItem, "secondary"},
                               {EquipmentItemType::HelmetItem, "helmet"},
                               {EquipmentItemType::MeleeWeaponItem, "melee"},
                               {EquipmentItemType::VestItem, "vest"},
                               {EquipmentItemType::SkinItem, "skin"},
                               {EquipmentItemType::BagItem, "bag"},
                               {EquipmentItemType::FullSkin, "fullskin"}};
    // Only three ranks have a badge here; Captain and Major serve as the ranks without one.
    center->ladderRankSprite = {{LadderRank::Undetermined, "badge0", "bg0"},
                                {LadderRank::Private, "badge1", "bg1"},
                                {LadderRank::General, "badge8", "bg8"}};
    center->freeIconSprite = "coinIcon";
    center->goldCoinIconSprite = "diamondIcon";
    center->copperSprite = "copper";
    center->steelSprite = "steel";
    center->staminaSprite = "stamina";
    center->arenaTicketSprite = "ticket";
    center->focusSpr = "focus";
    object->SetActive(true);
  }

  engine::testing::Driver d;
  GameUISettingCenter* center;
};

TEST_F(Registry, LevelRankPictureIsTheTensOfTheLevelAndPastTheEndTheFirstWithAnError) {
  struct Case {
    uint32_t level;
    std::string sprite;
    bool error;
  };
  // The index is the level divided by ten: 9 gives 0, 10 gives 1 and 99 gives 9, the last of the
  // ten pictures. Level 100 gives 10, one past the end, so the first picture is returned and an
  // error logged. The largest level checks that a huge index takes the same path.
  for (const Case& c : std::vector<Case>{{0, "rank0", false},
                                         {9, "rank0", false},
                                         {10, "rank1", false},
                                         {99, "rank9", false},
                                         {100, "rank0", true},
                                         {4000000000u, "rank0", true}}) {
    // Cleared for each row, or the error of an earlier level would count against a later one.
    d.ClearLogs();
    EXPECT_EQ(center->GetRankSpriteByLevel(c.level), c.sprite) << c.level;
    // The message names the index, so this exact text fits level 100 alone. The other level past
    // the end is caught by the severity check below.
    EXPECT_EQ(toolkittest::HasLog(d, "over rank Sprite length. targetIndex: 10|| rankSprite.Length: 10"),
              c.error && c.level == 100)
        << c.level;
    bool anyError = false;
    for (const auto& line : d.logs()) anyError |= line.severity == engine::LogSeverity::Error;
    EXPECT_EQ(anyError, c.error) << c.level;
  }
  // With no pictures at all there is no first one to fall back to, so the result is empty.
  center->rankSprite.clear();
  EXPECT_EQ(center->GetRankSpriteByLevel(5), "") << "no picture configured gives none";
}

TEST_F(Registry, CurrencyIconIsTheFirstNonZeroAmountInItsOrder) {
  struct Case {
    Korvane::CurrencyAmount amount;
    std::string icon;
  };
  // Takes the amounts in the field order of CurrencyAmount, diamond first, which is not the order
  // in which the icons are chosen.
  const auto amount = [](uint32_t diamond, uint32_t coin, uint32_t medal, uint32_t steel, uint32_t copper,
                         uint32_t stamina, uint32_t ticket) {
    return Korvane::CurrencyAmount{diamond, coin, medal, steel, copper, stamina, ticket};
  };
  // Coin comes before diamond, then copper, steel, stamina and ticket. The first row has both 3
  // diamonds and 5 coins and shows the coin; the third has copper and steel and shows copper.
  // Medals have no icon, so 7 medals alone give the same empty result as no amount.
  for (const Case& c : std::vector<Case>{{amount(3, 5, 0, 0, 0, 0, 0), "coinIcon"},
                                         {amount(3, 0, 1, 1, 1, 1, 1), "diamondIcon"},
                                         {amount(0, 0, 0, 1, 1, 1, 1), "copper"},
                                         {amount(0, 0, 0, 1, 0, 1, 1), "steel"},
                                         {amount(0, 0, 0, 0, 0, 1, 1), "stamina"},
                                         {amount(0, 0, 0, 0, 0, 0, 1), "ticket"},
                                         {amount(0, 0, 7, 0, 0, 0, 0), ""},
                                         {amount(0, 0, 0, 0, 0, 0, 0), ""}})
    EXPECT_EQ(center->GetCurrenyIcon(c.amount), c.icon) << c.icon;
  EXPECT_EQ(center->GetCurrenyIcon(Korvane::UI::SaleFor::Coin), "coinIcon");
  EXPECT_EQ(center->GetCurrenyIcon(Korvane::UI::SaleFor::Diamond), "diamondIcon");
  // A sale kind that is neither coin nor diamond gives no icon.
  EXPECT_EQ(center->GetCurrenyIcon(static_cast<Korvane::UI::SaleFor>(5)), "");
}

TEST_F(Registry, PriceColoursAreEightUpperCaseHexDigits) {
  center->freeCoinTextColor = engine::Color{1, 1, 1, 1};
  center->goldCoinTextColor = engine::Color{1, 0.5f, 0, 0.2f};
  EXPECT_EQ(center->ConvertCoinColorStr("120"), "<color=#FFFFFFFF>120</color>");
  // The digits run red, green, blue, alpha. A half is 127.5 of 255 and rounds up to 128, hex 80,
  // and 0.2 is 51, hex 33.
  EXPECT_EQ(center->ConvertDiamondColorStr("7"), "<color=#FF800033>7</color>");
  center->freeCoinTextColor = engine::Color{2, -1, 0.0f, 1};
  EXPECT_EQ(center->ConvertCoinColorStr(""), "<color=#FF0000FF></color>") << "channels out of 0..1 are clamped";
}

TEST_F(Registry, EquipmentPictureFollowsTheItemKindAndOthersLogNotRegisterItem) {
  // Left as constructed: the expected "primary" relies on the default weapon type, while the next
  // item sets its type explicitly.
  Korvane::GenericWeaponItem primary;
  Korvane::GenericWeaponItem secondary;
  secondary.weaponType = Korvane::WeaponType::SecondaryWeapon;
  Korvane::MeleeWeaponItem melee;
  Korvane::HelmetItem helmet;
  Korvane::VestItem vest;
  Korvane::SkinItem skin;
  Korvane::BagItem bag;
  Korvane::FullSkinItem full;
  // A real item of a kind that has no picture, to set beside the null item; both give an empty
  // name and the same log line.
  Korvane::GrenadeItem grenade;
  struct Case {
    const ItemSystem::Item* item;
    std::string sprite;
  };
  for (const Case& c : std::vector<Case>{{&primary, "primary"},
                                         {&secondary, "secondary"},
                                         {&melee, "melee"},
                                         {&helmet, "helmet"},
                                         {&vest, "vest"},
                                         {&skin, "skin"},
                                         {&bag, "bag"},
                                         {&full, "fullskin"},
                                         {&grenade, ""},
                                         {nullptr, ""}}) {
    d.ClearLogs();
    EXPECT_EQ(center->GetItemTypeSprite(c.item), c.sprite);
    // The log must appear exactly when no picture is found, so a registered kind that logs fails
    // as well.
    EXPECT_EQ(toolkittest::HasLog(d, "not register item"), c.sprite.empty()) << c.sprite;
  }
}

TEST_F(Registry, LadderBadgesAndTheirNeighbours) {
  EXPECT_EQ(center->GetLadderRankSprite(LadderRank::Private), "badge1");
  EXPECT_EQ(center->GetLadderRankSprite(LadderRank::Major), "");
  // Filled beforehand so that the Captain lookup below can show that both outputs are cleared and
  // not left at their old values.
  std::string badge = "x", bg = "y";
  center->GetLadderRankSprite(LadderRank::General, badge, bg);
  EXPECT_EQ(badge + "/" + bg, "badge8/bg8");
  center->GetLadderRankSprite(LadderRank::Captain, badge, bg);
  EXPECT_EQ(badge + "/" + bg, "/");
  // The neighbours follow the order of the ranks, and stepping past either end gives no badge
  // instead of wrapping round.
  EXPECT_EQ(center->GetNextLadderRankSprite(LadderRank::Undetermined), "badge1");
  EXPECT_EQ(center->GetNextLadderRankSprite(LadderRank::General), "");
  EXPECT_EQ(center->GetPrevLadderRankSprite(LadderRank::Private), "badge0");
  EXPECT_EQ(center->GetPrevLadderRankSprite(LadderRank::Undetermined), "");

  auto* holder = engine::GameObject::Create("Badge");
  auto* image = holder->AddComponent<engine::Image>();
  center->SetLadderRankImage(LadderRank::General, image);
  EXPECT_EQ(image->sprite, "badge8");
  EXPECT_TRUE(holder->activeSelf());
  // The image was shown by the call before, so this sees it being switched off.
  center->SetLadderRankImage(LadderRank::Major, image);
  EXPECT_FALSE(holder->activeSelf()) << "a rank without a badge hides the image";
  // No image to set: the call has to do nothing and return.
  center->SetLadderRankImage(LadderRank::Private, nullptr);
}

TEST_F(Registry, FocusImageIsMadeOnceAndAgainAfterItIsDestroyed) {
  // The image is made by the first call and kept, so the second call must return the same object.
  engine::Image* first = center->focusImage();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(center->focusImage(), first);
  EXPECT_EQ(Korvane::UI::UIProbe::Read("FocusImage").sprite, "focus");
  // It is placed at x 1000 when made.
  EXPECT_EQ(first->transform()->position().x, 1000);
  // Destroyed at once, without a frame in between, so the next call has to notice that the kept
  // image is gone and make another.
  engine::Object::DestroyImmediate(first->gameObject());
  engine::Image* second = center->focusImage();
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->sprite, "focus");
}

TEST_F(Registry, SecondInstanceRemovesItselfAndTheBalanceNoticeReachesSubscribers) {
  // Held through a Ref, which reads as null once the object is destroyed, where a raw pointer
  // would be left dangling.
  engine::Ref<GameUISettingCenter> other(engine::GameObject::Create("Other")->AddComponent<GameUISettingCenter>());
  d.Step();
  EXPECT_EQ(GameUISettingCenter::instance(), center);
  EXPECT_EQ(other.Get(), nullptr);
  // -1 stands for no mode chosen, as 0 could be a real index.
  EXPECT_EQ(center->gameModeIndex(), -1);
  center->SetGameModeIndex(2, "ranked");
  EXPECT_EQ(center->gameModeIndex(), 2);
  EXPECT_EQ(center->gameModeKey(), "ranked");

  std::vector<int32_t> seen;
  const engine::EventToken token = GameUISettingCenter::OnPriceNoticeAction().Subscribe([&](int32_t v) { seen.push_back(v); });
  GameUISettingCenter::BankAccountNoticeResponse(450);
  // The second notice, 10, must not arrive after this. The handler also refers to the local seen,
  // so it may not stay subscribed beyond the test.
  GameUISettingCenter::OnPriceNoticeAction().Unsubscribe(token);
  GameUISettingCenter::BankAccountNoticeResponse(10);
  EXPECT_EQ(seen, std::vector<int32_t>{450});
}

TEST(RegistryTemplate, TheShippedTemplateCoversEveryKindRankAndCurrency) {
  engine::testing::Driver d;
  ASSERT_TRUE(toolkittest::LoadTemplate("ui/GameUISettingCenter.prefab"));
  GameUISettingCenter* center = GameUISettingCenter::instance();
  ASSERT_NE(center, nullptr);
  // Eight entries, one for each equipment kind that the hand-made registry above lists too.
  EXPECT_EQ(center->equipSpriteDict().size(), 8u);
  Korvane::GrenadeItem grenade;
  Korvane::BagItem bag;
  EXPECT_EQ(center->GetItemTypeSprite(&bag), "Icon_Bag");
  EXPECT_EQ(center->GetItemTypeSprite(&grenade), "");
  EXPECT_EQ(center->GetRankSpriteByLevel(99), "LevelRank_09");
  // Index 9 is the last valid one of ten, so level 99 must find its picture without the error.
  EXPECT_FALSE(toolkittest::HasLog(d, "over rank Sprite length. targetIndex: 9|| rankSprite.Length: 10"));
  // Walks the ranks by number, 0 to 8, so a rank left out of the shipped list is named in the
  // failure.
  for (int rank = 0; rank <= 8; ++rank)
    EXPECT_NE(center->GetLadderRankSprite(static_cast<LadderRank>(rank)), "") << rank;
  EXPECT_EQ(center->GetCharacterIcon(Korvane::CharacterType::Female2), "Character_Female2");
  EXPECT_EQ(center->GetCharacterIcon(Korvane::CharacterType::None), "");
  EXPECT_EQ(center->ConvertCoinColorStr("120"), "<color=#FFFFFFFF>120</color>");
  // The shipped diamond colour differs from the coin's white, so a mix-up of the two would show
  // here.
  EXPECT_EQ(center->ConvertDiamondColorStr("5"), "<color=#FFD700FF>5</color>");
}

}  // namespace
}  // namespace gameuisettingcentertest
