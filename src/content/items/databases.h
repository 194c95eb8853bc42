#pragma once
// The content databases, each one document of records, and how a record kind finds the
// database that holds it.

#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "content/items/effects.h"
#include "content/items/item.h"
#include "content/items/lootbox.h"
#include "content/items/progression.h"
#include "content/items/weapons.h"
#include "foundation/thread_safe_random.h"

namespace Korvane {

class LoadContext;
class PoolObjectDatabaseDocument;

// Weapons, attachments, equipment, skins, ammunition, grenades, melee weapons, emotes,
// enhancements and records without a game function.
class ItemDatabase final : public ItemSystem::ItemDatabaseBase<ItemDatabase> {
 public:
  static constexpr const char* kName = "ItemDatabase";
  static constexpr const char* kBundle = "itemdatabase";
};

class EffectDatabase final : public ItemSystem::ItemDatabaseBase<EffectDatabase> {
 public:
  static constexpr const char* kName = "EffectDatabase";
  static constexpr const char* kBundle = "effectdatabase";
};

class LootboxDatabase final : public ItemSystem::ItemDatabaseBase<LootboxDatabase> {
 public:
  static constexpr const char* kName = "LootboxDatabase";
  static constexpr const char* kBundle = "lootboxdatabase";

  mutable ThreadSafeRandom random;

  // A random ads reward among the records not excluded from random rewards and, when
  // ownedItems is given and not empty, not an owned item. Null when there is none.
  const LootboxAds* GetRandomLootboxAds(const std::vector<uint32_t>* ownedItems) const;
  const LootboxAds* GetRandomLootboxAds(const std::vector<uint32_t>* ownedItems, const RandomValueSource& draw) const;
};

class StageDatabase final : public ItemSystem::ItemDatabaseBase<StageDatabase> {
 public:
  static constexpr const char* kName = "StageDatabase";
  static constexpr const char* kBundle = "stagedatabase";
};

class MissionItemDatabase final : public ItemSystem::ItemDatabaseBase<MissionItemDatabase> {
 public:
  static constexpr const char* kName = "MissionItemDatabase";
  static constexpr const char* kBundle = "missionitemdatabase";
};

class GameLevelDatabase final : public ItemSystem::ItemDatabaseBase<GameLevelDatabase> {
 public:
  static constexpr const char* kName = "GameLevelDatabase";
  static constexpr const char* kBundle = "gameleveldatabase";

  // The first level (in record order) of that scene; null when none.
  const GameLevel* GetGameLevel(const std::string& scenePath) const;
  // The exact level, else the first of the scene.
  const GameLevel* GetGameLevel(const std::string& scenePath, const GameDifficulty* gameDifficulty) const;
  std::vector<const GameLevel*> GetGameLevels(const std::string& scenePath) const;
  // Builds the (scene, difficulty) index; the loader calls it once.
  void BuildLevelIndex();

 private:
  struct Entry {
    std::string scene;
    const GameDifficulty* difficulty;
    const GameLevel* level;
  };
  std::vector<Entry> gameLevelDictionary;
};

class BattleRewardDatabase final : public ItemSystem::ItemDatabaseBase<BattleRewardDatabase> {
 public:
  static constexpr const char* kName = "BattleRewardDatabase";
  static constexpr const char* kBundle = "battlerewarddatabase";

  const BattlePassSeason* GetBattlePassSeason(const std::string& identifier) const;
  void SetupRankedBattleSeasons();

 private:
  std::unordered_map<std::string, const BattlePassSeason*> battlePassSeasonByIdentifier;
};

// The databases a reference may name.
struct ItemDatabases {
  const ItemDatabase* itemDatabase = nullptr;
  const EffectDatabase* effectDatabase = nullptr;
  const LootboxDatabase* lootboxDatabase = nullptr;
  const StageDatabase* stageDatabase = nullptr;
  const MissionItemDatabase* missionItemDatabase = nullptr;
  const GameLevelDatabase* gameLevelDatabase = nullptr;
  const BattleRewardDatabase* battleRewardDatabase = nullptr;
  // Pooled objects that records name by identifier; unchecked when absent.
  const PoolObjectDatabaseDocument* poolObjectDatabase = nullptr;
};

#define KORVANE_DATABASE_OF(Kind, Database, member)                                   \
  template <>                                                                         \
  struct DatabaseOf<Kind> {                                                           \
    static constexpr const char* kName = Database::kName;                            \
    static const Database* Get(const ItemDatabases& dbs) { return dbs.member; }       \
  };

// A reference to a record of any kind names one of the item database.
KORVANE_DATABASE_OF(ItemSystem::Item, ItemDatabase, itemDatabase)
KORVANE_DATABASE_OF(WeaponItem, ItemDatabase, itemDatabase)
KORVANE_DATABASE_OF(GenericWeaponItem, ItemDatabase, itemDatabase)
KORVANE_DATABASE_OF(MeleeWeaponItem, ItemDatabase, itemDatabase)
KORVANE_DATABASE_OF(GrenadeItem, ItemDatabase, itemDatabase)
KORVANE_DATABASE_OF(AmmoItem, ItemDatabase, itemDatabase)
KORVANE_DATABASE_OF(EquipmentItem, ItemDatabase, itemDatabase)
KORVANE_DATABASE_OF(HelmetItem, ItemDatabase, itemDatabase)
KORVANE_DATABASE_OF(VestItem, ItemDatabase, itemDatabase)
KORVANE_DATABASE_OF(BagItem, ItemDatabase, itemDatabase)
KORVANE_DATABASE_OF(SkinItem, ItemDatabase, itemDatabase)
KORVANE_DATABASE_OF(FullSkinItem, ItemDatabase, itemDatabase)
KORVANE_DATABASE_OF(EmotionItem, ItemDatabase, itemDatabase)
KORVANE_DATABASE_OF(EnhancementItem, ItemDatabase, itemDatabase)
KORVANE_DATABASE_OF(WeaponAttachmentItem, ItemDatabase, itemDatabase)
KORVANE_DATABASE_OF(WeaponScopeItem, ItemDatabase, itemDatabase)
KORVANE_DATABASE_OF(WeaponRailItem, ItemDatabase, itemDatabase)
KORVANE_DATABASE_OF(WeaponMuzzleItem, ItemDatabase, itemDatabase)
KORVANE_DATABASE_OF(WeaponSideRailItem, ItemDatabase, itemDatabase)
KORVANE_DATABASE_OF(WeaponSkinItem, ItemDatabase, itemDatabase)
KORVANE_DATABASE_OF(SoundItem, EffectDatabase, effectDatabase)
KORVANE_DATABASE_OF(MedalFeedItem, EffectDatabase, effectDatabase)
KORVANE_DATABASE_OF(LootboxPVE, LootboxDatabase, lootboxDatabase)
KORVANE_DATABASE_OF(LootboxAds, LootboxDatabase, lootboxDatabase)
KORVANE_DATABASE_OF(BaseStage, StageDatabase, stageDatabase)
KORVANE_DATABASE_OF(Stage, StageDatabase, stageDatabase)
KORVANE_DATABASE_OF(TutorialStage, StageDatabase, stageDatabase)
KORVANE_DATABASE_OF(MissionItem, MissionItemDatabase, missionItemDatabase)
KORVANE_DATABASE_OF(MissionConditionItem, MissionItemDatabase, missionItemDatabase)
KORVANE_DATABASE_OF(HintMissionItem, MissionItemDatabase, missionItemDatabase)
KORVANE_DATABASE_OF(GameLevel, GameLevelDatabase, gameLevelDatabase)
KORVANE_DATABASE_OF(GameDifficulty, GameLevelDatabase, gameLevelDatabase)
KORVANE_DATABASE_OF(BattlePass, BattleRewardDatabase, battleRewardDatabase)
KORVANE_DATABASE_OF(BattlePassSeason, BattleRewardDatabase, battleRewardDatabase)
KORVANE_DATABASE_OF(RankedBattleSeason, BattleRewardDatabase, battleRewardDatabase)
#undef KORVANE_DATABASE_OF

// Reads one database document ({"latestItemID": n, "items": [record or null, ...]}, each
// record tagged with its kind in "kind") into `database`. Records of a kind the database
// does not hold and identifiers used twice are errors. References are resolved later by
// the context's Link, then FinishDatabase runs the load hooks.
template <class TDatabase>
void ReadDatabase(LoadContext& ctx, const nlohmann::json& document, TDatabase& database);
template <class TDatabase>
void FinishDatabase(TDatabase& database);

// A record kind a database document may hold: its tag in "kind" (the type name without its
// namespace) and how to make an empty record of it.
struct ItemKind {
  const char* name;
  std::unique_ptr<ItemSystem::Item> (*make)();
};
template <class T>
constexpr ItemKind ItemKindOf() {
  std::string_view full = T::kTypeName;
  return {T::kTypeName + full.rfind('.') + 1, [] { return std::unique_ptr<ItemSystem::Item>(new T()); }};
}
// ReadDatabase for a database of a higher library, which names its own kinds.
void ReadItemRecords(LoadContext& ctx, const nlohmann::json& document, const char* databaseName,
                     std::span<const ItemKind> kinds, uint32_t& latestItemID,
                     std::vector<std::unique_ptr<ItemSystem::Item>>& items);

}  // namespace Korvane
