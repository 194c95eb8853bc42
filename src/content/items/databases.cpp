/*
 * Turns parsed documents into typed item records and answers lookups on them. ReadDatabase picks
 * the record kinds its database accepts and lets ReadItemRecords create and fill the records;
 * FinishDatabase then runs their load hooks and builds the indexes. The level index copies each
 * level's difficulty pointer, so the difficulties must be set before FinishDatabase runs. The
 * indexes hold plain pointers to records owned by the database and must be rebuilt when its items
 * change.
 */
#include "content/items/databases.h"

#include <functional>
#include <unordered_set>

#include "content/items/content_reader.h"

namespace Korvane {
namespace {

using Kind = ItemKind;

template <class T>
constexpr Kind KindOf() {
  return ItemKindOf<T>();
}

// Declared without a definition, so reading a database that has no list of kinds fails to compile.
template <class TDatabase>
struct KindsOf;
template <>
struct KindsOf<ItemDatabase> {
  // Only listed kinds can be created from this database's documents; a record type left out here
  // is reported as an unknown kind.
  static constexpr Kind kinds[] = {
      KindOf<GenericWeaponItem>(),  KindOf<MeleeWeaponItem>(), KindOf<GrenadeItem>(),     KindOf<AmmoItem>(),
      KindOf<VestItem>(),           KindOf<HelmetItem>(),      KindOf<BagItem>(),         KindOf<SkinItem>(),
      KindOf<FullSkinItem>(),       KindOf<WeaponScopeItem>(), KindOf<WeaponRailItem>(),  KindOf<WeaponMuzzleItem>(),
      KindOf<WeaponSideRailItem>(), KindOf<WeaponSkinItem>(),  KindOf<EnhancementItem>(), KindOf<EmotionItem>(),
      KindOf<DummyItem>()};
};
template <>
struct KindsOf<EffectDatabase> {
  static constexpr Kind kinds[] = {KindOf<SoundItem>(), KindOf<MedalFeedItem>()};
};
template <>
struct KindsOf<LootboxDatabase> {
  static constexpr Kind kinds[] = {KindOf<LootboxPVE>(), KindOf<LootboxAds>()};
};
template <>
struct KindsOf<StageDatabase> {
  static constexpr Kind kinds[] = {KindOf<BaseStage>(), KindOf<Stage>(), KindOf<TutorialStage>()};
};
template <>
struct KindsOf<MissionItemDatabase> {
  static constexpr Kind kinds[] = {KindOf<MissionItem>(), KindOf<HintMissionItem>(), KindOf<MissionConditionItem>()};
};
template <>
struct KindsOf<GameLevelDatabase> {
  static constexpr Kind kinds[] = {KindOf<GameLevel>(), KindOf<GameDifficulty>()};
};
template <>
struct KindsOf<BattleRewardDatabase> {
  static constexpr Kind kinds[] = {KindOf<BattlePass>(), KindOf<BattlePassSeason>(), KindOf<RankedBattleSeason>()};
};

}  // namespace

// Appends one slot per entry of "items", null where the entry is null or rejected, so with an
// initially empty vector the positions match the indexes in error paths. Code that walks the
// records must expect null. A record with bad fields is reported but kept.
void ReadItemRecords(LoadContext& ctx, const nlohmann::json& document, const char* databaseName,
                     std::span<const ItemKind> kinds, uint32_t& latestItemID,
                     std::vector<std::unique_ptr<ItemSystem::Item>>& records) {
  ObjectReader root(ctx, document, "");
  if (!root.ok()) return;
  root("latestItemID", latestItemID);
  const Json* items = root.Take("items");
  // A document without "items" is accepted and adds no records.
  if (!items) return;
  if (!items->is_array()) return ctx.Error("items", "expected an array, found " + detail::KindOf(*items));
  std::unordered_set<uint32_t> seen;
  records.reserve(items->size());
  for (std::size_t i = 0; i < items->size(); ++i) {
    const std::string path = "items[" + std::to_string(i) + "]";
    const Json& entry = (*items)[i];
    // A null entry is a legal empty slot and raises no error, unlike an entry of another
    // non-object kind, which the reader below reports.
    if (entry.is_null()) {
      records.emplace_back();
      continue;
    }
    ObjectReader r(ctx, entry, path);
    if (!r.ok()) {
      records.emplace_back();
      continue;
    }
    std::unique_ptr<ItemSystem::Item> item;
    // Taking "kind" also marks it as known, so the reader does not report it as an unknown field.
    const Json* type = r.Take("kind");
    if (!type || !type->is_string()) {
      ctx.Error(path + ".kind", "expected the record's kind");
    } else {
      for (const Kind& kind : kinds)
        if (*type == kind.name) item = kind.make();
      if (!item) ctx.Error(path + ".kind", "unknown kind \"" + type->get<std::string>() + "\" for " + databaseName);
    }
    // Marking the keys as taken keeps the reader's destructor from adding an unknown-field error
    // for each of them on top of the kind error.
    if (!item) {
      // The record's own fields are not checked when its kind is unknown.
      for (const auto& [key, value] : entry.items()) r.Take(key);
      records.emplace_back();
      continue;
    }
    // Tests only that the key is present; reading goes on without it, so the record's other errors
    // are still found.
    if (!r.Take("id")) ctx.Error(path + ".id", "missing identifier");
    item->ReadFields(r);
    // Has to follow ReadFields, so that the identifier compared is the one the record ends up
    // with. A duplicate is reported, yet its record stays in the list.
    if (!seen.insert(item->id).second)
      ctx.Error(path + ".id", "duplicate identifier " + std::to_string(item->id));
    // Moving the pointer leaves the record itself in place, so references collected in the context
    // while reading its fields still point to the right spot.
    records.push_back(std::move(item));
  }
}

template <class TDatabase>
void ReadDatabase(LoadContext& ctx, const nlohmann::json& document, TDatabase& database) {
  ReadItemRecords(ctx, document, TDatabase::kName, KindsOf<TDatabase>::kinds, database.latestItemID, database.items);
}

// The hooks run on all records before anything is indexed, so the dictionary and the indexes are
// built from what the hooks leave behind.
template <class TDatabase>
void FinishDatabase(TDatabase& database) {
  for (auto& item : database.items)
    if (item) item->OnLoaded();
  database.InitializeItemDictionary();
  // The branch is discarded for other databases, which therefore need no such method.
  if constexpr (std::is_same_v<TDatabase, GameLevelDatabase>) database.BuildLevelIndex();
  if constexpr (std::is_same_v<TDatabase, BattleRewardDatabase>) database.SetupRankedBattleSeasons();
}

// The templates are defined in this source file, so other files can link only against the
// instantiations listed here. A new database needs a line here as well as a KindsOf list.
#define KORVANE_INSTANTIATE(D)                                               \
  template void ReadDatabase<D>(LoadContext&, const nlohmann::json&, D&); \
  template void FinishDatabase<D>(D&);
KORVANE_INSTANTIATE(ItemDatabase)
KORVANE_INSTANTIATE(EffectDatabase)
KORVANE_INSTANTIATE(LootboxDatabase)
KORVANE_INSTANTIATE(StageDatabase)
KORVANE_INSTANTIATE(MissionItemDatabase)
KORVANE_INSTANTIATE(GameLevelDatabase)
KORVANE_INSTANTIATE(BattleRewardDatabase)
#undef KORVANE_INSTANTIATE

// ---- lookups -----------------------------------------------------------------------------------

const LootboxAds* LootboxDatabase::GetRandomLootboxAds(const std::vector<uint32_t>* ownedItems) const {
  return GetRandomLootboxAds(ownedItems, RandomFrom(random));
}

// Picks one candidate with its chance as weight. Returns null when the exclusions leave no
// candidate.
const LootboxAds* LootboxDatabase::GetRandomLootboxAds(const std::vector<uint32_t>* ownedItems,
                                                       const RandomValueSource& draw) const {
  // A null list and an empty one both mean that nothing is filtered out.
  const bool filterOwned = ownedItems && !ownedItems->empty();
  std::vector<const LootboxAds*> candidates;
  int64_t sum = 0;
  for (const LootboxAds* ads : GetItemsOfType<LootboxAds>()) {
    if (ads->excludedFromRandomAdsReward) continue;
    // Only rewards of type Item with an item set can count as owned; other reward types stay in
    // the draw.
    if (filterOwned && ads->rewardType == LootBoxRewardType::Item && ads->item &&
        std::find(ownedItems->begin(), ownedItems->end(), ads->item->id) != ownedItems->end())
      continue;
    candidates.push_back(ads);
    sum += ads->chance;
  }
  if (candidates.empty()) return nullptr;
  // The sum is kept in 64 bits and capped because draw takes an int. With a sum of 0 nothing is
  // drawn and r stays 0, which selects the first candidate when all chances are 0.
  const int r = sum > 0 ? draw(static_cast<int>(std::min<int64_t>(sum, std::numeric_limits<int>::max()))) : 0;
  int64_t total = 0;
  // Walks the running total up to r. With chances 30 and 70, a draw of 30 returns the first (30 >=
  // 30) and 31 returns the second (100 >= 31).
  for (const LootboxAds* ads : candidates) {
    total += ads->chance;
    if (total >= r) return ads;
  }
  return nullptr;
}

namespace {
// Keeps what follows the last slash: "Levels/Desert" becomes "Desert", and a name without a slash
// is returned whole.
std::string ScenePart(const std::string& sceneName) {
  const auto slash = sceneName.rfind('/');
  return slash == std::string::npos ? sceneName : sceneName.substr(slash + 1);
}
}  // namespace

void GameLevelDatabase::BuildLevelIndex() {
  gameLevelDictionary.clear();
  for (const GameLevel* level : GetItemsOfType<GameLevel>()) {
    Entry entry{ScenePart(level->scene.sceneName), level->gameDifficulty.get(), level};
    bool replaced = false;
    // A scene and difficulty pair has one entry. A later level with the same pair takes over the
    // existing entry, so it keeps the earlier position in the index.
    for (auto& existing : gameLevelDictionary)
      if (existing.scene == entry.scene && existing.difficulty == entry.difficulty) {
        existing.level = level;
        replaced = true;
      }
    if (!replaced) gameLevelDictionary.push_back(entry);
  }
}

// The argument is compared as given with the indexed last part, so "Desert" matches where
// "Levels/Desert" does not. With several difficulties the first indexed one wins.
const GameLevel* GameLevelDatabase::GetGameLevel(const std::string& scenePath) const {
  for (const auto& entry : gameLevelDictionary)
    if (entry.scene == scenePath) return entry.level;
  return nullptr;
}

const GameLevel* GameLevelDatabase::GetGameLevel(const std::string& scenePath,
                                                 const GameDifficulty* gameDifficulty) const {
  for (const auto& entry : gameLevelDictionary)
    if (entry.scene == scenePath && entry.difficulty == gameDifficulty) return entry.level;
  // Without an exact match the scene's first level is returned, so the result may have another
  // difficulty than the one asked for.
  return GetGameLevel(scenePath);
}

std::vector<const GameLevel*> GameLevelDatabase::GetGameLevels(const std::string& scenePath) const {
  std::vector<const GameLevel*> levels;
  for (const auto& entry : gameLevelDictionary)
    if (entry.scene == scenePath) levels.push_back(entry.level);
  return levels;
}

// When seasons share an identifier, the last one visited wins. Clearing first keeps pointers from
// an earlier run out of the map.
void BattleRewardDatabase::SetupRankedBattleSeasons() {
  battlePassSeasonByIdentifier.clear();
  for (const BattlePassSeason* season : GetItemsOfType<BattlePassSeason>())
    battlePassSeasonByIdentifier[season->seasonIdentifier] = season;
}

const BattlePassSeason* BattleRewardDatabase::GetBattlePassSeason(const std::string& identifier) const {
  const auto it = battlePassSeasonByIdentifier.find(identifier);
  return it == battlePassSeasonByIdentifier.end() ? nullptr : it->second;
}

}  // namespace Korvane
