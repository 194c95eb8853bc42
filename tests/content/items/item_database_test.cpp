// Finding records: the identifier index, empty slots, kinds, proxies, names with
// parameters and the asset names of records.

#include <gtest/gtest.h>

#include <climits>

#include "content/items/databases.h"
#include "content/localization/localization_table.h"
#include "engine/testing/driver.h"
#include "item_test_support.h"

namespace Korvane {
namespace {

using testing::Add;

TEST(ItemDatabaseIndex, LaterRecordOfAnIdentifierWinsAndEmptySlotsAreSkipped) {
  ItemDatabase db;
  Add<AmmoItem>(db, 7, "first");
  db.items.emplace_back();  // an empty slot
  Add<AmmoItem>(db, 7, "second");
  Add<GrenadeItem>(db, 0, "zero");
  // The first lookup builds the index from the list as it is now, which is why both records with
  // identifier 7 had to be added before it.
  ASSERT_NE(db.GetItemByID(7), nullptr);
  EXPECT_EQ(db.GetItemByID(7)->itemNameKey, "second");
  EXPECT_EQ(db.GetItemByID(0)->itemNameKey, "zero");
  EXPECT_EQ(db.GetItemByID(8), nullptr);
  // Two keys, 7 and 0: the empty slot adds none and the second record 7 replaces the first. The
  // list itself keeps both, so the query by kind below still finds two.
  EXPECT_EQ(db.itemDictionary().size(), 2u);
  EXPECT_EQ(db.GetItemsOfType<AmmoItem>().size(), 2u);
  EXPECT_EQ(&db.GetItems(), &db.items);  // the live list itself

  // The index is built once: records added afterwards are not indexed.
  Add<AmmoItem>(db, 9);
  EXPECT_EQ(db.GetItemByID(9), nullptr);
  // Five slots: two records with 7, the empty one, the zero record and the late record 9. Only the
  // index missed the addition.
  EXPECT_EQ(db.GetItems().size(), 5u);
}

TEST(ItemDatabaseIndex, KindQueriesFollowTheClassTree) {
  ItemDatabase db;
  Add<GenericWeaponItem>(db, 1);
  Add<MeleeWeaponItem>(db, 2);
  Add<WeaponScopeItem>(db, 3);
  Add<GenericWeaponItem>(db, 4);
  Add<VestItem>(db, 5);
  // A base class finds records of its derived classes, in list order. The melee weapon with
  // identifier 2 is not among them, so code that wants melee weapons has to ask for them
  // separately.
  const auto weapons = db.GetItemsOfType<WeaponItem>();
  ASSERT_EQ(weapons.size(), 2u);
  EXPECT_EQ(weapons[0]->id, 1u);
  EXPECT_EQ(weapons[1]->id, 4u);
  EXPECT_EQ(db.GetItemsOfType<WeaponAttachmentItem>().size(), 1u);
  EXPECT_EQ(db.GetItemsOfType<EquipmentItem>().size(), 1u);
  EXPECT_EQ(db.GetItemsOfType<UpgradableItem>().size(), 3u);
}

TEST(ItemProxy, ResolvesThroughTheInstalledDatabaseByKind) {
  // Installed databases belong to the current world, so a driver has to exist before SetInstance
  // is called.
  engine::testing::Driver d;
  GameLevelDatabase db;
  auto& level0 = Add<GameLevel>(db, 0);
  Add<GameDifficulty>(db, 1);
  // A proxy holds an identifier and looks the record up at each call. The same object therefore
  // gives null before the database is installed and the record afterwards.
  const ItemSystem::ItemProxy<GameLevelDatabase, GameLevel> zero{0}, none{-1}, negative{-5}, difficulty{1};
  EXPECT_EQ(zero.GetItem(), nullptr);  // before the database is there
  GameLevelDatabase::SetInstance(&db);
  EXPECT_EQ(zero.GetItem(), &level0);
  EXPECT_EQ(none.GetItem(), nullptr);
  EXPECT_EQ(negative.GetItem(), nullptr);
  EXPECT_EQ(difficulty.GetItem(), nullptr);  // a record of another kind
  // Identifiers from a peer or a saved file that no record has name nothing.
  for (int32_t id : {INT32_MIN, -2, 2, 77, INT32_MAX})
    EXPECT_EQ((ItemSystem::ItemProxy<GameLevelDatabase, GameLevel>{id}.GetItem()), nullptr) << id;
  // This is -1 converted to unsigned, the value a negative identifier would become if it reached
  // the index directly.
  EXPECT_EQ(db.GetItemByID(UINT32_MAX), nullptr);
  EXPECT_EQ((ItemSystem::ItemProxy<GameLevelDatabase, GameDifficulty>{1}.GetItem()), db.GetItemByID(1));
  // The database is a local that is destroyed before the driver, so the installed pointer is
  // cleared while it is still valid.
  GameLevelDatabase::SetInstance(nullptr);
}

TEST(ItemProxy, EachWorldSeesItsOwnDatabase) {
  engine::testing::MultiDriver worlds(2);
  StageDatabase first, second;
  Add<Stage>(first, 3, "first");
  Add<Stage>(second, 3, "second");
  // One proxy serves both worlds because it keeps no database of its own; the current world
  // decides which record it finds.
  const ItemSystem::ItemProxy<StageDatabase, Stage> proxy{3};
  worlds.MakeCurrent(0);
  StageDatabase::SetInstance(&first);
  worlds.MakeCurrent(1);
  StageDatabase::SetInstance(&second);
  EXPECT_EQ(proxy.GetItem()->itemNameKey, "second");
  // Going back to the first world shows that the second SetInstance did not replace the database
  // installed here.
  worlds.MakeCurrent(0);
  EXPECT_EQ(proxy.GetItem()->itemNameKey, "first");
}

class ItemNames : public ::testing::Test {
 protected:
  void SetUp() override {
    auto& table = LocalizationTable::instance();
    // The order of the languages fixes the order of the texts in each SetTerm below: English
    // first, then Deutsch.
    table.Reset({"English", "Deutsch"});
    table.SetTerm("Skin_Weapon", {"{0} {1} Skin", "{0} {1} Tarnung"});
    table.SetTerm("Desert", {"Desert", "Wüste"});
    table.SetTerm("Tiger", {"Tiger", "Tiger"});
    table.SetTerm("OnePlaceholder", {"Level {0}", "Stufe {0}"});
    table.SetTerm("Broken", {"Level {0", "Stufe {0"});
    table.SetTerm("Missing", {"Take {2}", "Nimm {2}"});
    table.SetTerm("EmptyText", {"", ""});
    table.SetTerm("Desc", {"Made in the {0}", "Gemacht in der {0}"});
  }
  engine::testing::Driver d;
};

TEST_F(ItemNames, ParametersFillThePlaceholdersInTheCurrentLanguage) {
  ItemDatabase db;
  auto& skin = Add<WeaponSkinItem>(db, 1, "Skin_Weapon");
  // Parameters are terms themselves and are translated before they fill the placeholders. In
  // Deutsch, Desert becomes Wüste, and only then is it put in place of {0}.
  skin.itemNameParams = {"Desert", "Tiger"};
  skin.descriptionKey = "Desc";
  skin.descriptionParams = {"Desert"};
  EXPECT_EQ(skin.itemName(), "Desert Tiger Skin");
  EXPECT_EQ(skin.description(), "Made in the Desert");
  // Nothing is set on the record after the switch, so the new texts show that names and
  // descriptions are put together at each call and not stored.
  ASSERT_TRUE(LocalizationTable::instance().SetCurrentLanguage("Deutsch"));
  EXPECT_EQ(skin.itemName(), "Wüste Tiger Tarnung");
  EXPECT_EQ(skin.description(), "Gemacht in der Wüste");
}

TEST_F(ItemNames, TextsWithoutParametersOrWithBrokenPlaceholdersFallBack) {
  ItemDatabase db;
  struct Case {
    const char* key;
    std::vector<std::string> params;
    const char* name;
  } cases[] = {
      {"OnePlaceholder", {}, "Level {0}"},           // no parameters: returned unformatted
      {"Broken", {"Desert"}, "Broken"},              // a format error shows the term
      {"Missing", {"Desert"}, "Missing"},            // an index without an argument too
      {"EmptyText", {}, "EmptyText"},                // an empty translation shows the term
      {"NotInTheTable", {}, "NotInTheTable"},        // an unknown term is itself
  };
  engine::LogCapture logs;
  uint32_t id = 1;
  for (const auto& c : cases) {
    auto& item = Add<AmmoItem>(db, id++, c.key);
    item.itemNameParams = c.params;
    EXPECT_EQ(item.itemName(), c.name) << c.key;
  }
  // The two errors come from Broken, whose brace is never closed, and from Missing, which asks for
  // index 2 with one argument. The empty translation and the unknown term fall back without a log
  // entry.
  EXPECT_EQ(logs.Count(engine::LogSeverity::Error), 2u);
}

TEST(ItemAssetName, IsTheFullTypeNameAndTheIdentifier) {
  GameLevelDatabase levels;
  ItemDatabase items;
  // The name is built from the class name with its namespace, then _#, the identifier and .asset.
  // Renaming a class or moving it to another namespace therefore changes the asset names of its
  // records.
  EXPECT_EQ(Add<GameLevel>(levels, 12).GetAssetName(), "Korvane.GameLevel_#12.asset");
  EXPECT_EQ(Add<GenericWeaponItem>(items, 0).GetAssetName(), "Korvane.GenericWeaponItem_#0.asset");
}

}  // namespace
}  // namespace Korvane

#include "content/items/item_attributes.h"

namespace Korvane {
namespace {

// The pickers name the databases the loader resolves their kinds against.
TEST(ItemPickers, EachPickerNamesTheDatabaseItsKindIsLoadedFrom) {
  // Both sides are written down independently, the picker as a name and the loader as a template
  // constant, so a kind moved to another database shows up here if only one side follows.
  const struct {
    ItemSystem::ItemPickerAttribute picker;
    const char* database;
  } cases[] = {
      {MeleeWeaponItemPickerAttributeAttribute(), DatabaseOf<MeleeWeaponItem>::kName},
      {WeaponSkinItemPickerAttribute(), DatabaseOf<WeaponSkinItem>::kName},
      {GameDifficultyPickerAttribute(), DatabaseOf<GameDifficulty>::kName},
      {TutorialStagePickerAttribute(), DatabaseOf<TutorialStage>::kName},
      {RankedBattleRewardPickerAttribute(), DatabaseOf<RankedBattleSeason>::kName},
      {LootboxAdsPickerAttribute(), DatabaseOf<LootboxAds>::kName},
      {MedalFeedItemPickerAttribute(), DatabaseOf<MedalFeedItem>::kName},
      {MissionItemPickerAttribute(), DatabaseOf<MissionItem>::kName},
  };
  for (const auto& c : cases) EXPECT_EQ(c.picker.itemDatabaseType, c.database);
  // The reward picker offers whole seasons, since the rewards are part of the season record.
  EXPECT_EQ(RankedBattleRewardPickerAttribute().itemTypes, std::vector<std::string>{"RankedBattleSeason"});
  // A picker without arguments falls back to the item database, and a category without an order
  // gets the largest integer, which puts it last in an ascending sort.
  EXPECT_EQ(ItemSystem::ItemPickerAttribute().itemDatabaseType, "ItemDatabase");
  EXPECT_EQ(ItemSystem::ItemCategoryAttribute().order, INT32_MAX);
}

}  // namespace
}  // namespace Korvane
