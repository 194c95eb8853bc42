/*
 * Declares plain data structs that tie record kinds to databases by name. One macro generates a
 * struct for each kind, deriving from the general picker and filling in its two fields, so the
 * list of uses reads as a table. The names are strings that the compiler does not check against
 * the real classes, so renaming a kind or a database means editing them here too.
 */
#pragma once
// Authoring information on record kinds and identifier fields: which database a kind of
// record is stored in (ItemCategoryAttribute) and which kinds an identifier field may name
// (ItemPickerAttribute). The authoring tool reads them; nothing at run time does.

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace ItemSystem {

struct ItemCategoryAttribute {
  std::string catergoryName;
  // Defaults to the largest value, so an ascending sort puts a kind with no order of its own last.
  int32_t order = std::numeric_limits<int32_t>::max();
  std::string itemDatabaseType;
};

struct ItemPickerAttribute {
  std::string itemDatabaseType = "ItemDatabase";
  // Kind names as the macro uses below give them carry no namespace: "WeaponItem", where the
  // record's kTypeName would start with "Korvane.".
  std::vector<std::string> itemTypes;
};

// The base is initialised as an aggregate, so Database and {Kind} must stay in the order of its
// fields, and the inner braces make a list of one name. The expansion already ends in a semicolon,
// so uses take none.
#define KORVANE_ITEM_PICKER(Attribute, Kind, Database) \
  struct Attribute : ItemSystem::ItemPickerAttribute { \
    Attribute() : ItemSystem::ItemPickerAttribute{Database, {Kind}} {} \
  };

}  // namespace ItemSystem

namespace Korvane {

// Expands to a struct whose database is "ItemDatabase" and whose list holds just "WeaponItem".
// These pairs agree with the DatabaseOf specialisations in databases.h; a kind that moves to
// another database has to change in both places.
KORVANE_ITEM_PICKER(WeaponItemPickerAttribute, "WeaponItem", "ItemDatabase")
KORVANE_ITEM_PICKER(GenericWeaponItemPickerAttribute, "GenericWeaponItem", "ItemDatabase")
KORVANE_ITEM_PICKER(MeleeWeaponItemPickerAttributeAttribute, "MeleeWeaponItem", "ItemDatabase")
KORVANE_ITEM_PICKER(GrenadeItemPickerAttribute, "GrenadeItem", "ItemDatabase")
KORVANE_ITEM_PICKER(AmmoItemPickerAttribute, "AmmoItem", "ItemDatabase")
KORVANE_ITEM_PICKER(EquipmentItemPickerAttribute, "EquipmentItem", "ItemDatabase")
KORVANE_ITEM_PICKER(EmotionItemPickerAttribute, "EmotionItem", "ItemDatabase")
KORVANE_ITEM_PICKER(WeaponAttachmentItemPickerAttribute, "WeaponAttachmentItem", "ItemDatabase")
KORVANE_ITEM_PICKER(WeaponMuzzleItemPickerAttribute, "WeaponMuzzleItem", "ItemDatabase")
KORVANE_ITEM_PICKER(WeaponRailItemPickerAttribute, "WeaponRailItem", "ItemDatabase")
KORVANE_ITEM_PICKER(WeaponScopeItemPickerAttribute, "WeaponScopeItem", "ItemDatabase")
KORVANE_ITEM_PICKER(WeaponSideRailItemPickerAttribute, "WeaponSideRailItem", "ItemDatabase")
KORVANE_ITEM_PICKER(WeaponSkinItemPickerAttribute, "WeaponSkinItem", "ItemDatabase")
KORVANE_ITEM_PICKER(GameLevelPickerAttribute, "GameLevel", "GameLevelDatabase")
KORVANE_ITEM_PICKER(GameDifficultyPickerAttribute, "GameDifficulty", "GameLevelDatabase")
KORVANE_ITEM_PICKER(BaseStagePickerAttribute, "BaseStage", "StageDatabase")
KORVANE_ITEM_PICKER(StagePickerAttribute, "Stage", "StageDatabase")
KORVANE_ITEM_PICKER(TutorialStagePickerAttribute, "TutorialStage", "StageDatabase")
KORVANE_ITEM_PICKER(BattlePassPickerAttribute, "BattlePass", "BattleRewardDatabase")
KORVANE_ITEM_PICKER(BattlePassSeasonPickerAttribute, "BattlePassSeason", "BattleRewardDatabase")
KORVANE_ITEM_PICKER(RankedBattleRewardPickerAttribute, "RankedBattleSeason", "BattleRewardDatabase")
KORVANE_ITEM_PICKER(MissionItemPickerAttribute, "MissionItem", "MissionItemDatabase")
KORVANE_ITEM_PICKER(LootboxPVEPickerAttribute, "LootboxPVE", "LootboxDatabase")
KORVANE_ITEM_PICKER(LootboxAdsPickerAttribute, "LootboxAds", "LootboxDatabase")
KORVANE_ITEM_PICKER(SoundItemPickerAttribute, "SoundItem", "EffectDatabase")
KORVANE_ITEM_PICKER(MedalFeedItemPickerAttribute, "MedalFeedItem", "EffectDatabase")

}  // namespace Korvane

#undef KORVANE_ITEM_PICKER
