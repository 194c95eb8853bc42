// The game's content set in data/: it loads whole, every reference and term is there, and a
// broken document is refused with its file and field while nothing of the set loads.

#include "content/settings/content_set.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <set>

#include "content/localization/localization_message_center.h"
#include "content/localization/localization_table.h"
#include "engine/anim/string_hash.h"
#include "engine/testing/driver.h"

namespace Korvane {
namespace {

using Json = nlohmann::json;

// Every document of data/ copied into memory, so that a case can break one of them.
MemoryDocumentSource DataInMemory() {
  // ContentDocuments() decides what is copied, under the same bundle and asset names the loader
  // asks for. A document that cannot be read is reported by name and the loop goes on, so one run
  // shows all such documents.
  FolderDocumentSource folder(KORVANE_DATA_DIR);
  MemoryDocumentSource memory;
  for (const auto& doc : ContentDocuments()) {
    std::string text, error;
    EXPECT_TRUE(folder.Load(doc.bundle, doc.asset, text, error)) << doc.bundle << "/" << doc.asset << ": " << error;
    memory.Set(std::string(doc.bundle), std::string(doc.asset), text);
  }
  return memory;
}

// Returns a parsed copy. Changing it leaves the source as it was until the caller stores the text
// again with Set, and text that is not JSON makes parse throw.
Json Document(const MemoryDocumentSource& source, std::string_view bundle, std::string_view asset) {
  std::string text, error;
  EXPECT_TRUE(source.Load(bundle, asset, text, error));
  return Json::parse(text);
}

// The set is loaded once per process and shared by the tests that call this, so they get it const
// and copy whatever they want to change. The check on the result runs at every call, so each
// caller reports a failed load and not just the first.
const ContentSet& LoadedData() {
  static const ContentLoadResult result = LoadContentSetFromFolder(KORVANE_DATA_DIR);
  EXPECT_TRUE(result.ok()) << result.ErrorText();
  return *result.content;
}

TEST(ContentSetData, LoadsWholeFromTheDataFolder) {
  // Loads a set of its own instead of using LoadedData(), so that this test exercises the load
  // itself whatever ran before it.
  const auto result = LoadContentSetFromFolder(KORVANE_DATA_DIR);
  ASSERT_TRUE(result.ok()) << result.ErrorText();
  EXPECT_TRUE(result.errors.empty());
}

// Works for any database with GetItems(), latestItemID and kName. Empty slots in the list are
// allowed and skipped.
template <class TDatabase>
void ExpectIdsBelowLatest(const TDatabase& database) {
  for (const auto& item : database.GetItems())
    if (item) {
      // Equality passes, since the latest identifier may itself belong to a record: with a latest
      // of 30, a record 30 is fine and a record 31 fails.
      EXPECT_LE(item->id, database.latestItemID) << TDatabase::kName << " " << item->GetAssetName();
    }
}

TEST(ContentSetData, EveryDatabaseKeepsItsIdentifiersAtOrBelowItsLatest) {
  const auto& c = LoadedData();
  ExpectIdsBelowLatest(c.itemDatabase);
  ExpectIdsBelowLatest(c.effectDatabase);
  ExpectIdsBelowLatest(c.lootboxDatabase);
  ExpectIdsBelowLatest(c.stageDatabase);
  ExpectIdsBelowLatest(c.missionItemDatabase);
  ExpectIdsBelowLatest(c.gameLevelDatabase);
  ExpectIdsBelowLatest(c.battleRewardDatabase);
}

// Enough records of each kind that every rule has something to act on.
TEST(ContentSetData, HoldsEveryKindInNumbersThatExerciseItsRules) {
  // The minimums are lower bounds, so content can grow without touching this test. Removing
  // records can fail it even when the set still loads.
  const auto& c = LoadedData();
  const auto& items = c.itemDatabase;
  std::size_t primary = 0, secondary = 0, upgradedGuns = 0, gunsWithEnhancements = 0;
  // Any gun whose type is not PrimaryWeapon counts as secondary here, so a further weapon type
  // would be added to that total.
  for (const auto* gun : items.GetItemsOfType<GenericWeaponItem>()) {
    (gun->weaponType == WeaponType::PrimaryWeapon ? primary : secondary)++;
    // A gun counts as upgraded from two entries on; a single entry is not enough.
    if (gun->upgradeInfos.size() >= 2) ++upgradedGuns;
    if (!gun->enhancementItemToWeaponAttachments.empty()) ++gunsWithEnhancements;
  }
  EXPECT_GE(primary, 4u);
  EXPECT_GE(secondary, 2u);
  EXPECT_GE(upgradedGuns, 4u);
  EXPECT_GE(gunsWithEnhancements, 2u);
  EXPECT_GE(items.GetItemsOfType<WeaponScopeItem>().size(), 2u);
  EXPECT_GE(items.GetItemsOfType<WeaponRailItem>().size(), 2u);
  EXPECT_GE(items.GetItemsOfType<WeaponMuzzleItem>().size(), 2u);
  EXPECT_GE(items.GetItemsOfType<WeaponSideRailItem>().size(), 2u);
  EXPECT_GE(items.GetItemsOfType<WeaponSkinItem>().size(), 2u);
  EXPECT_GE(items.GetItemsOfType<MeleeWeaponItem>().size(), 2u);
  EXPECT_GE(items.GetItemsOfType<GrenadeItem>().size(), 2u);
  EXPECT_GE(items.GetItemsOfType<AmmoItem>().size(), 3u);
  // These four kinds share one minimum of 2. The failure message shows only the count, so the kind
  // has to be found from the order of the list.
  for (const auto& kind : {items.GetItemsOfType<VestItem>().size(), items.GetItemsOfType<HelmetItem>().size(),
                           items.GetItemsOfType<BagItem>().size(), items.GetItemsOfType<SkinItem>().size()})
    EXPECT_GE(kind, 2u);
  EXPECT_GE(items.GetItemsOfType<FullSkinItem>().size(), 1u);
  EXPECT_GE(items.GetItemsOfType<EnhancementItem>().size(), 2u);
  EXPECT_GE(items.GetItemsOfType<EmotionItem>().size(), 2u);
  EXPECT_GE(items.GetItemsOfType<DummyItem>().size(), 1u);
  EXPECT_GE(c.lootboxDatabase.GetItemsOfType<LootboxPVE>().size(), 2u);
  EXPECT_GE(c.lootboxDatabase.GetItemsOfType<LootboxAds>().size(), 3u);
  EXPECT_GE(c.effectDatabase.GetItemsOfType<SoundItem>().size(), 2u);
  EXPECT_GE(c.effectDatabase.GetItemsOfType<MedalFeedItem>().size(), 1u);
  EXPECT_GE(c.stageDatabase.GetItemsOfType<Stage>().size(), 2u);
  EXPECT_GE(c.stageDatabase.GetItemsOfType<TutorialStage>().size(), 1u);
  EXPECT_GE(c.missionItemDatabase.GetItemsOfType<MissionItem>().size(), 3u);
  EXPECT_GE(c.missionItemDatabase.GetItemsOfType<HintMissionItem>().size(), 1u);
  // Both season kinds must have exactly one record, unlike the minimums above, so adding a second
  // season means changing this line or the next.
  EXPECT_EQ(c.battleRewardDatabase.GetItemsOfType<BattlePassSeason>().size(), 1u);
  EXPECT_EQ(c.battleRewardDatabase.GetItemsOfType<RankedBattleSeason>().size(), 1u);
  EXPECT_GE(c.dailyRewards.dailyRewardItems.size(), 7u);

  // Two maps, each with its levels of several difficulties; the modes play the scenes the
  // content build makes.
  std::set<std::string> levelScenes;
  // Several levels share a scene path, and the set folds them into one entry. The number of levels
  // per scene is checked separately through GetGameLevels.
  for (const auto* level : c.gameLevelDatabase.GetItemsOfType<GameLevel>()) levelScenes.insert(level->scenePath);
  EXPECT_TRUE(levelScenes.contains("MetroStation"));
  EXPECT_TRUE(levelScenes.contains("HarborDocks"));
  EXPECT_GE(c.gameLevelDatabase.GetGameLevels("MetroStation").size(), 3u);
  // This walks gameModeSettings, the list that holds just the enabled modes with their enabled
  // maps, so a scene reachable only through a disabled entry does not count.
  std::set<std::string> pvpMaps;
  for (const auto& mode : c.gameSettings.gameModeSettings)
    if (mode.mapType == MapType::PVP)
      for (const auto& map : mode.gameMapSettings) pvpMaps.insert(map.scenePath);
  // Comparing whole sets catches an additional map as well as a missing one.
  EXPECT_EQ(pvpMaps, (std::set<std::string>{"scenes/TestMatch", "scenes/PvpTestMatch"}));
  // A reference that did not resolve would give a null pointer here, even though the season
  // records were counted above.
  ASSERT_NE(c.battleSettings.currentBattlePassSeason.get(), nullptr);
  ASSERT_NE(c.battleSettings.currentRankedBattleSeason.get(), nullptr);
}

// Every name, description and parameter term of the records has English text, and so has
// every fixed interface term.
TEST(ContentSetData, EveryTermTheContentAndTheInterfaceNameIsInTheLanguageSource) {
  const auto& c = LoadedData();
  std::set<std::string> terms;
  // A fatal check, because the loop below reads source 0 without asking again.
  ASSERT_EQ(c.languageSettings.languageSources.size(), 1u);
  for (const auto& term : c.languageSettings.languageSources[0].terms) {
    terms.insert(term.term);
    // One text per term means the source has English only. Adding a language to the data means
    // changing this check, which also guards the texts[0] below it.
    ASSERT_EQ(term.texts.size(), 1u) << term.term;
    EXPECT_FALSE(term.texts[0].empty()) << term.term;
  }
  // A generic lambda, because the databases are unrelated types that share only the members used
  // here. Each must be passed to it by hand further down, so a new database needs its own call.
  auto check = [&](const auto& database) {
    for (const auto& item : database.GetItems()) {
      if (!item) continue;
      EXPECT_TRUE(terms.contains(item->itemNameKey)) << item->GetAssetName() << ": " << item->itemNameKey;
      // A record may go without a description, but not without a name: the name key is looked up
      // unconditionally.
      if (!item->descriptionKey.empty()) {
        EXPECT_TRUE(terms.contains(item->descriptionKey)) << item->descriptionKey;
      }
      // Parameters are terms too, translated before they fill the placeholders, so plain text that
      // is not in the source fails here.
      for (const auto& p : item->itemNameParams) EXPECT_TRUE(terms.contains(p)) << p;
      for (const auto& p : item->descriptionParams) EXPECT_TRUE(terms.contains(p)) << p;
    }
  };
  check(c.itemDatabase);
  check(c.effectDatabase);
  check(c.lootboxDatabase);
  check(c.stageDatabase);
  check(c.missionItemDatabase);
  check(c.gameLevelDatabase);
  check(c.battleRewardDatabase);
  for (const auto& [accessor, term] : LocalizationMessageCenter::AllTerms())
    EXPECT_TRUE(terms.contains(std::string(term))) << accessor;
  // Uses the authored list with its disabled modes, so that a mode already has its text on the day
  // it is enabled.
  for (const auto& mode : c.gameSettings.m_gameModeSettings) EXPECT_TRUE(terms.contains(mode.displayName));
  // The client's start-up screens translate these before and while the content arrives.
  for (const char* term : {"LOADING", "INITIALIZING", "DownloadDescription", "DownloadingDescription",
                           "GameVersionUpdateRequired", "AskForExternalWritePermission", "MSG_PCYIC"})
    EXPECT_TRUE(terms.contains(term)) << term;
}

// ---- bad input -------------------------------------------------------------------------------

struct BadCase {
  // Also becomes the suffix of the generated test name, so it must be unique in the table and
  // consist of letters and digits.
  const char* name;
  const char* bundle;
  const char* asset;
  // Receives the whole parsed document by reference, so it can change one value or replace the
  // document altogether, as the DocumentNotAnObject case does.
  std::function<void(Json&)> breakIt;
  // Compared for equality, from the document's root: members joined by dots, array positions in
  // brackets counting from 0.
  const char* field;    // the field the error names
  // Searched for within the message, so the surrounding wording can change without breaking the
  // case.
  const char* message;  // a fragment of its text
};

// Each BadCase runs as a test of its own with a fresh copy of the data, so the damage done by one
// case cannot reach another.
class ContentSetRefuses : public ::testing::TestWithParam<BadCase> {};

// The document is parsed, broken and written back, and then the complete set is loaded. The whole
// set is needed because many rules concern references into other documents, such as a level naming
// a lootbox.
TEST_P(ContentSetRefuses, ReportsFileAndFieldAndLoadsNothing) {
  const BadCase& c = GetParam();
  MemoryDocumentSource source = DataInMemory();
  Json doc = Document(source, c.bundle, c.asset);
  c.breakIt(doc);
  source.Set(c.bundle, c.asset, doc.dump());

  const auto result = LoadContentSet(source);
  EXPECT_FALSE(result.ok());
  // Loading is all or nothing: one bad field in one document leaves no content object, not a
  // partial one.
  EXPECT_EQ(result.content, nullptr);
  ASSERT_FALSE(result.errors.empty());
  const std::string file = DocumentSource::FileName(c.bundle, c.asset);
  // One mistake may cause further errors elsewhere, so the expected one can stand anywhere in the
  // list. File, field and message must match in the same error, though; three partial matches
  // spread over different errors do not count.
  bool found = false;
  for (const auto& e : result.errors)
    found |= e.file == file && e.field == c.field && e.message.find(c.message) != std::string::npos;
  EXPECT_TRUE(found) << "expected " << file << ": " << c.field << ": ..." << c.message << "...\ngot:\n" << result.ErrorText();
}

// Index of the record with that identifier in a database document.
std::size_t IndexOf(const Json& doc, uint32_t id) {
  // Cases look records up by identifier, so that they break the intended record wherever it
  // stands. The is_object() test comes first because an entry may be something other than an
  // object, such as null, where a lookup by key is not allowed.
  for (std::size_t i = 0; i < doc["items"].size(); ++i)
    if (doc["items"][i].is_object() && doc["items"][i]["id"] == id) return i;
  // The fatal assertions of GoogleTest need a function returning void, so this records a failure
  // and returns index 0 to let the case run on.
  ADD_FAILURE() << "no record " << id;
  return 0;
}

// The expected paths hold fixed positions although IndexOf finds the records by identifier: record
// 200 is expected at items[19] and record 311 at items[30]. Inserting, removing or reordering
// records before them in the data means updating these strings. Cases that write to a fixed index,
// such as terms[3] or spawnPoolPrefabs[2], likewise need the data to have that many entries.
INSTANTIATE_TEST_SUITE_P(
    BadDocuments, ContentSetRefuses,
    ::testing::Values(
        BadCase{"WrongType", "itemdatabase", "ItemDatabase",
                [](Json& d) { d["items"][IndexOf(d, 200)]["weaponInfo"]["maxDamage"] = "thirty"; },
                "items[19].weaponInfo.maxDamage", "expected a number"},
        BadCase{"UnknownField", "setting/general", "RestSettings", [](Json& d) { d["maxOfflineStamnia"] = 40; },
                "maxOfflineStamnia", "unknown field"},
        BadCase{"UnknownNestedField", "gameleveldatabase", "GameLevelDatabase",
                [](Json& d) { d["items"][IndexOf(d, 10)]["rewards"]["expRewrd"] = 5; }, "items[3].rewards.expRewrd",
                "unknown field"},
        BadCase{"MissingReference", "gameleveldatabase", "GameLevelDatabase",
                [](Json& d) { d["items"][IndexOf(d, 11)]["rewards"]["lootboxes"][1] = 99; },
                "items[4].rewards.lootboxes[1]", "99 names no record of LootboxDatabase"},
        BadCase{"ReferenceOfTheWrongKind", "character/settings", "CharacterSettings",
                [](Json& d) { d["defaultMeleeWeapon"] = 200; }, "defaultMeleeWeapon", "not a Korvane.MeleeWeaponItem"},
        BadCase{"DuplicateIdentifier", "lootboxdatabase", "LootboxDatabase",
                [](Json& d) { d["items"][1]["id"] = d["items"][0]["id"]; }, "items[1].id", "duplicate identifier 1"},
        BadCase{"KindTheDatabaseDoesNotHold", "stagedatabase", "StageDatabase",
                [](Json& d) { d["items"][0]["kind"] = "GenericWeaponItem"; }, "items[0].kind", "unknown kind"},
        BadCase{"UnknownEnumName", "missionitemdatabase", "MissionItemDatabase",
                [](Json& d) { d["items"][IndexOf(d, 1)]["missionType"] = "Weekly"; }, "items[4].missionType",
                "unknown value \"Weekly\""},
        BadCase{"IntegerOutOfRange", "settings/general", "TransactionSettings",
                [](Json& d) { d["itemDisintegrationBaseCost"]["coinAmount"] = -5; },
                "itemDisintegrationBaseCost.coinAmount", "out of range"},
        BadCase{"DuplicateTerm", "settings/languagesettings", "I2LanguageSourceSettings",
                [](Json& d) { d["languageSources"][0]["terms"][1]["term"] = d["languageSources"][0]["terms"][0]["term"]; },
                "languageSources[0].terms[1].term", "duplicate term"},
        // One source on its own, without the list the bundle document reads, would leave
        // the client's table empty.
        BadCase{"LanguageSourceWithoutItsList", "settings/languagesettings", "I2LanguageSourceSettings",
                [](Json& d) { d = Json(d["languageSources"][0]); }, "languageSources", "expected an array of language sources"},
        BadCase{"LanguageSourceWithoutLanguages", "settings/languagesettings", "I2LanguageSourceSettings",
                [](Json& d) { d["languageSources"][0]["languages"] = Json::array(); },
                "languageSources[0].languages", "a language source needs a language"},
        BadCase{"TermTextOfTheWrongKind", "settings/languagesettings", "I2LanguageSourceSettings",
                [](Json& d) { d["languageSources"][0]["terms"][2]["texts"] = Json::array({7}); },
                "languageSources[0].terms[2]", "expected a term name and an array of texts"},
        BadCase{"MoreTextsThanLanguages", "settings/languagesettings", "I2LanguageSourceSettings",
                [](Json& d) { d["languageSources"][0]["terms"][3]["texts"].push_back("extra"); },
                "languageSources[0].terms[3].texts", "more texts than languages"},
        BadCase{"RecordWithoutIdentifier", "effectdatabase", "EffectDatabase",
                [](Json& d) { d["items"][0].erase("id"); }, "items[0].id", "missing identifier"},
        BadCase{"DocumentNotAnObject", "setting/gameplay", "BattleSettings", [](Json& d) { d = Json::array(); },
                "(document)", "expected an object"},
        BadCase{"RepeatedPoolName", "poolobjectdatabase", "PoolObjectDatabase",
                [](Json& d) { d["spawnPoolPrefabs"][1]["poolName"] = "Projectiles"; }, "spawnPoolPrefabs[1].poolName",
                "duplicate pool name \"Projectiles\""},
        BadCase{"RepeatedPooledIdentifier", "poolobjectdatabase", "PoolObjectDatabase",
                [](Json& d) { d["spawnPoolPrefabs"][2]["poolObjectPrefabs"][0]["_id"] = "FakeBullet"; },
                "spawnPoolPrefabs[2].poolObjectPrefabs[0]._id", "duplicate identifier \"FakeBullet\""},
        BadCase{"PooledEntryWithoutTemplate", "poolobjectdatabase", "PoolObjectDatabase",
                [](Json& d) { d["spawnPoolPrefabs"][0]["poolObjectPrefabs"][0]["data"].erase("prefab"); },
                "spawnPoolPrefabs[0].poolObjectPrefabs[0].data.prefab", "names no template"},
        BadCase{"UnknownPoolField", "poolobjectdatabase", "PoolObjectDatabase",
                [](Json& d) { d["spawnPoolPrefabs"][0]["poolObjectPrefabs"][0]["data"]["limitFifo"] = false; },
                "spawnPoolPrefabs[0].poolObjectPrefabs[0].data.limitFifo", "unknown field"},
        BadCase{"PooledObjectNoPoolHas", "itemdatabase", "ItemDatabase",
                [](Json& d) { d["items"][IndexOf(d, 311)]["grenadeExplosion"]["prefabID"] = "GrenadeExplosoin"; },
                "items[30].grenadeExplosion.prefabID", "\"GrenadeExplosoin\" names no template of PoolObjectDatabase"},
        // A surface's effects for a rifle that is not ammunition, an effect no pool holds or a
        // terrain surface nobody defined would only show as impacts that never appear.
        BadCase{"SurfaceImpactForAGunInsteadOfItsAmmunition", "surfacedatabase", "SurfaceDatabase",
                [](Json& d) { d["bulletImpactDataListForCollider"][0]["spawnDataList"][0]["ammoItem"] = 200; },
                "bulletImpactDataListForCollider[0].spawnDataList[0].ammoItem", "not a Korvane.AmmoItem"},
        BadCase{"SurfaceEffectNoPoolHas", "surfacedatabase", "SurfaceDatabase",
                [](Json& d) {
                  // Only the first object of the second spawn entry is changed, and the path must
                  // lead through all three nested lists to exactly that prefabID.
                  d["bulletImpactDataListForCollider"][0]["spawnDataList"][1]["objectsToBeSpawned"][0]["prefabID"] = "Sparks";
                },
                "bulletImpactDataListForCollider[0].spawnDataList[1].objectsToBeSpawned[0].prefabID",
                "\"Sparks\" names no template of PoolObjectDatabase"},
        BadCase{"TerrainImpactsForAnUndefinedSurface", "surfacedatabase", "SurfaceDatabase",
                [](Json& d) {
                  // The spawn list is left empty so that the identifier is the one thing wrong
                  // with this entry. The case relies on the data defining no terrain surface
                  // called "soil".
                  d["bulletImpactDataListForTerrainSurface"] = Json::parse(R"([{"identifier": "soil", "spawnDataList": []}])");
                },
                "bulletImpactDataListForTerrainSurface[0].identifier", "\"soil\" names no terrain surface"},
        // A foot names its maker and a maker its sets: a name that finds nothing is a step never heard.
        BadCase{"FootstepMakerNamingNoSet", "surfacedatabase", "SurfaceDatabase",
                [](Json& d) { d["footstepMakerDataList"][0]["footstepDataIDs"].push_back("gravel"); },
                "footstepMakerDataList[0].footstepDataIDs[1]", "\"gravel\" names no footstep set"},
        BadCase{"FootstepSetOnAnUndefinedSurface", "surfacedatabase", "SurfaceDatabase",
                [](Json& d) { d["footstepDataList"][0]["terrainSurfaceIDs"] = Json::array({"soil"}); },
                "footstepDataList[0].terrainSurfaceIDs[0]", "\"soil\" names no terrain surface"},
        BadCase{"RepeatedFootstepSet", "surfacedatabase", "SurfaceDatabase",
                [](Json& d) { d["footstepDataList"].push_back(d["footstepDataList"][0]); }, "footstepDataList[1]._id",
                "duplicate footstep set \"concrete\""},
        BadCase{"FootstepClipWithoutItsBundle", "surfacedatabase", "SurfaceDatabase",
                [](Json& d) { d["footstepDataList"][0]["footstepAudioClips"][0].erase("bundleName"); },
                "footstepDataList[0].footstepAudioClips[0]", "a clip needs its bundle and name"},
        // The game server picks one of a mode's maps; a mode offered without one has none.
        BadCase{"OfferedModeWithoutAMap", "settings/networking", "KorvaneGameSettings",
                [](Json& d) {
                  // Switches off the maps but leaves the mode itself enabled, which is what makes
                  // it an error. As no single map is at fault, the error names the list. The mode
                  // at index 2 must be an enabled one in the data.
                  for (auto& map : d["m_gameModeSettings"][2]["m_gameMapSettings"]) map["enabled"] = false;
                },
                "m_gameModeSettings[2].m_gameMapSettings", "an enabled mode without an enabled map"},
        BadCase{"RepeatedTerrainSurface", "surfacedatabase", "SurfaceDatabase",
                [](Json& d) {
                  // The names differ and the identifiers agree, which shows that the identifier
                  // alone decides what a duplicate is. The error falls on the second entry, index
                  // 1.
                  d["terrainSurfaceDataList"] = Json::parse(R"([{"id": "soil", "name": "Soil"}, {"id": "soil", "name": "Mud"}])");
                },
                "terrainSurfaceDataList[1].id", "duplicate terrain surface \"soil\""}),
    [](const ::testing::TestParamInfo<BadCase>& info) { return std::string(info.param.name); });

// Covers the two failures that come before any field can be examined, so the errors are compared
// by file and message and not by field.
TEST(ContentSetRefusesDocuments, MissingOrUnparsableDocumentNamesItsFile) {
  for (const bool missing : {true, false}) {
    // Taken anew in each round, so the document removed in the first round is back for the second.
    MemoryDocumentSource source = DataInMemory();
    if (missing) source.Remove("setting/general", "VIPSettings");
    else source.Set("setting/general", "VIPSettings", "{\"gameEndDiamondRewardsFactor\": ");
    const auto result = LoadContentSet(source);
    EXPECT_FALSE(result.ok());
    // Exactly one error: a document that could not be read must not bring a string of follow-on
    // errors about its absent fields.
    ASSERT_EQ(result.errors.size(), 1u) << result.ErrorText();
    EXPECT_EQ(result.errors[0].file, "setting/general/VIPSettings.json");
    EXPECT_EQ(result.errors[0].message, missing ? "document not found" : "not valid JSON");
  }
}

TEST(ContentSetRefusesDocuments, FolderSourceKeepsNamesInsideItsFolder) {
  // The root is a subfolder of the data on purpose. From here "../setting/general" with
  // "VIPSettings" leads to a document that does exist, so the refusal has to come from the name
  // check and not from a file that happens to be absent.
  FolderDocumentSource folder(KORVANE_DATA_DIR "/itemdatabase");
  std::string text, error;
  for (const auto& [bundle, asset] : std::vector<std::pair<std::string, std::string>>{
           {"..", "ItemDatabase"}, {"../setting/general", "VIPSettings"}, {"/etc", "passwd"}, {"a//b", "x"},
           {"setting", "../general"}, {"setting", "a/b"}, {"", "x"}}) {
    EXPECT_FALSE(folder.Load(bundle, asset, text, error)) << bundle << " " << asset;
    // The exact message separates a refused name from a valid name without a file. An empty
    // bundle, a doubled slash and a slash inside the asset name are refused in the same way as
    // "..".
    EXPECT_EQ(error, "invalid document name");
  }
}

// Emotes are played by the animator's hash of their trigger name; a hash written into the
// document by hand does not get to disagree with the name.
TEST(ContentSetData, EmoteTriggerHashesAreTheAnimatorsHashOfTheirNames) {
  MemoryDocumentSource source = DataInMemory();
  Json items = Document(source, "itemdatabase", "ItemDatabase");
  std::size_t emotes = 0;
  for (auto& item : items["items"])
    if (item.contains("animatorTriggerName")) {
      // The same wrong number goes into each emote, so a loader that kept the stored value would
      // fail for all of them.
      item["animatorTriggerHash"] = 12345;
      ++emotes;
    }
  // Without this the test could pass on data that has no emotes, with the loop below never
  // running.
  ASSERT_GE(emotes, 2u);
  source.Set("itemdatabase", "ItemDatabase", items.dump());
  const auto result = LoadContentSet(source);
  ASSERT_TRUE(result.ok()) << result.ErrorText();
  const auto loaded = result.content->itemDatabase.GetItemsOfType<EmotionItem>();
  // Ties the edited entries to the loaded records: as many EmotionItem records must come out as
  // entries with a trigger name went in.
  ASSERT_EQ(loaded.size(), emotes);
  for (const auto* emote : loaded) {
    EXPECT_NE(emote->animatorTriggerHash, 0) << emote->animatorTriggerName;
    // Compares against the engine's own function, which proves agreement with the animator but
    // would not notice a change of the hash itself; the fixed value for "Wave" below covers that.
    EXPECT_EQ(emote->animatorTriggerHash, engine::StringHash(emote->animatorTriggerName));
  }
  // Relies on record order: "Wave" has to stay the first emote in the document.
  const auto* wave = loaded[0];
  EXPECT_EQ(wave->animatorTriggerName, "Wave");
  EXPECT_EQ(wave->animatorTriggerHash, static_cast<int32_t>(0x2C96CCF4u)) << "FNV-1a of \"Wave\"";
}

// ---- installing ---------------------------------------------------------------------------------

TEST(ContentSetInstall, InstancesProxiesAndTextsFollowTheInstalledSet) {
  engine::testing::Driver d;
  const auto& c = LoadedData();
  // The proxy stores just the identifier 10 and looks the record up on each GetItem() call. The
  // same object therefore gives null before Install, the record after it, and null again after
  // Uninstall.
  const ItemSystem::ItemProxy<GameLevelDatabase, GameLevel> level{10};
  EXPECT_EQ(level.GetItem(), nullptr);  // no database yet: resolves later
  EXPECT_EQ(ItemDatabase::instance(), nullptr);

  c.Install();
  // Comparing addresses shows that Install publishes the set's own members and not copies. An
  // installed set must therefore outlive its use, which holds for the static one from
  // LoadedData().
  EXPECT_EQ(ItemDatabase::instance(), &c.itemDatabase);
  EXPECT_EQ(RestSettings::instance(), &c.restSettings);
  EXPECT_EQ(KorvaneGameSettings::instance(), &c.gameSettings);
  ASSERT_NE(level.GetItem(), nullptr);
  EXPECT_EQ(level.GetItem()->scenePath, "MetroStation");
  // A proxy of the wrong kind names nothing.
  EXPECT_EQ((ItemSystem::ItemProxy<GameLevelDatabase, GameDifficulty>{10}.GetItem()), nullptr);
  EXPECT_EQ(LocalizationTable::instance().currentLanguage(), "English");
  EXPECT_EQ(LocalizationMessageCenter::PleaseCheckYourConnection(), "Please check your internet connection");
  // itemName() gives the translated text and not the key, so this passes only if the database and
  // the language table were both filled from the set.
  EXPECT_EQ(c.itemDatabase.GetItemByID(142)->itemName(), "Tiger Skin");

  // The set is shared with other tests, so it is taken out again here; the instances and the proxy
  // must then behave as they did at the start.
  c.Uninstall();
  EXPECT_EQ(ItemDatabase::instance(), nullptr);
  EXPECT_EQ(level.GetItem(), nullptr);
}

}  // namespace
}  // namespace Korvane

namespace Korvane {
namespace {

// ---- settings documents -------------------------------------------------------------------------

TEST(SettingsDocuments, DefaultsAreThoseOfTheDocuments) {
  // No document is read for these objects: the values come from the types' own defaults, which
  // apply when a document leaves a field out.
  const KorvaneGameSettings game;
  EXPECT_EQ(game.ironSourceAppKeyAndroid, "c3e6b8f4");
  EXPECT_EQ(game.adArenaTicketRewardCountPerDay, 3u);
  EXPECT_EQ(game.adStaminaReward, 6u);
  EXPECT_EQ(game.dummyResetStartTime.year, 2019);
  EXPECT_EQ(game.dummyResetStartTime.month, 9);
  EXPECT_EQ(RestSettings{}.maxOfflineStamina, 50);
  EXPECT_FLOAT_EQ(RestSettings{}.staminaPerOfflineMinutes, 0.5f);
  EXPECT_EQ(KorvaneTutorialSettings{}.playerTutorialLevel, 12);
  // An infinite limit means that no finite version is too new.
  EXPECT_TRUE(std::isinf(AppBuildVersion{}.maxCompatibleVersion));
  EXPECT_EQ(TransactionSettings{}.itemDisintegrationBaseCost, (CurrencyAmount{0, 250, 0, 0, 0, 0, 0}));
  EXPECT_FLOAT_EQ(VIPSettings{}.gameEndCopperRewardsFactor, 2);
  EXPECT_EQ(MissionSettings{}.dailyMissionLimitPerDay, 8);
  const auto& data = LoadedData();
  // The same values are checked in the loaded set, so that a default and its document cannot drift
  // apart unnoticed.
  EXPECT_EQ(data.restSettings.maxOfflineStamina, 50);
  EXPECT_EQ(data.transactionSettings.steelToCoinCostRadio, 100);
  // JSON has no number for infinity, so this shows that the limit stays open after going through a
  // document.
  EXPECT_TRUE(std::isinf(data.appBuildVersion.maxCompatibleVersion));
}

TEST(SettingsDocuments, UrlsPickThePlatformEntryOrTheDefault) {
  Url url{"http://default", {{11, "http://android"}, {8, "http://ios"}, {11, "http://second-android"}}};
  EXPECT_EQ(url.GetUrl(11), "http://android");
  EXPECT_EQ(url.GetUrl(8), "http://ios");
  EXPECT_EQ(url.GetUrl(2), "http://default");
  EXPECT_EQ((Url{"http://only", {}}.GetUrl(11)), "http://only");
}

TEST(SettingsDocuments, OnlyEnabledModesAndMapsAreOffered) {
  const auto& game = LoadedData().gameSettings;
  // m_gameModeSettings is the authored list and gameModeSettings the filtered one made from it.
  // Seven modes go in and six come out, so exactly one is disabled in the data.
  ASSERT_EQ(game.m_gameModeSettings.size(), 7u);
  for (const auto& mode : game.gameModeSettings) {
    EXPECT_TRUE(mode.enabled);
    EXPECT_NE(mode.displayName, "Control");
    for (const auto& map : mode.gameMapSettings) EXPECT_TRUE(map.enabled);
  }
  EXPECT_EQ(game.gameModeSettings.size(), 6u);
  // Index 4 counts in the filtered list, so it shifts if a mode before it is enabled or disabled.
  EXPECT_EQ(game.gameModeSettings[4].displayName, "Free For All");

  KorvaneGameSettings authored;
  authored.m_gameModeSettings.resize(3);
  auto& maps = authored.m_gameModeSettings[0].m_gameMapSettings;
  // Entries start out enabled: only maps[1] is switched off below, and the first and third maps
  // count as offered without being set.
  maps.resize(3);
  maps[0].scenePath = "A";
  maps[1].scenePath = "B";
  maps[1].enabled = false;
  maps[2].scenePath = "C";
  authored.m_gameModeSettings[1].enabled = false;
  authored.m_gameModeSettings[2].displayName = "Third";
  // An object built by hand has not been through loading, so the filtered lists have to be made by
  // this call. Modes 0 and 2 remain, which puts "Third" at index 1, and the first mode keeps maps
  // A and C, which puts "C" at index 1.
  authored.OnAfterDeserialize();
  ASSERT_EQ(authored.gameModeSettings.size(), 2u);
  EXPECT_EQ(authored.gameModeSettings[1].displayName, "Third");
  ASSERT_EQ(authored.gameModeSettings[0].gameMapSettings.size(), 2u);
  EXPECT_EQ(authored.gameModeSettings[0].gameMapSettings[1].scenePath, "C");
}

TEST(SettingsDocuments, CountriesWithoutAnEntryHaveNoFlag) {
  CountrySettings countries;
  countries.countryDataList = {{2, {"flags", "China"}}, {1, {"flags", "Belarus"}}, {2, {"flags", "China2"}}};
  // Must follow the filling of the list, since the look-ups below go by what this call makes of
  // it.
  countries.Initialize();
  EXPECT_TRUE(countries.initialized);
  ASSERT_NE(countries.GetTargetCountry(2), nullptr);
  // The opposite of Url::GetUrl, where the first of two equal entries wins.
  EXPECT_EQ(countries.GetTargetCountry(2)->assetName, "China2");  // the later entry wins
  EXPECT_EQ(countries.GetTargetCountry(3), nullptr);
  EXPECT_EQ(LoadedData().countrySettings.GetTargetCountry(0), nullptr);
}

TEST(SettingsDocuments, ClanEmblemLookUpsFallBackToTheFirstEntry) {
  const ClanSettings& clans = LoadedData().clanSettings;
  ASSERT_GE(clans.customSprList().size(), 2u);
  // The addresses are compared, so the look-up has to return the list's own entry and not an equal
  // one.
  EXPECT_EQ(&clans.GetCustomSpr(0), &clans.customSprList()[0]);
  EXPECT_EQ(&clans.GetCustomSpr(1), &clans.customSprList()[0]) << "custom icons count from 1";
  EXPECT_EQ(&clans.GetCustomSpr(2), &clans.customSprList()[1]);
  // Frames and icon colours fall back in the same way for an index below the list and for one past
  // its end.
  EXPECT_EQ(&clans.GetFrameSpr(-1), &clans.frameSprList()[0]);
  EXPECT_EQ(&clans.GetIconColor(1000), &clans.iconColorList()[0]);
  // Frames count from 0, so with 5 frames the highest valid index is 4 and 5 is refused.
  const auto frames = static_cast<std::int32_t>(clans.frameSprList().size());
  EXPECT_TRUE(clans.FitsEmblem(frames - 1, 0, 0, 0));
  EXPECT_FALSE(clans.FitsEmblem(frames, 0, 0, 0));
  EXPECT_FALSE(clans.FitsEmblem(0, -1, 0, 0));
  // Custom icons count from 1, so their highest valid number is the size of the list itself and
  // the first refused one is size + 1. A 0 passes in the check above. The look-ups hide a bad
  // index behind the first entry, so FitsEmblem is the one that tells whether an index is valid.
  EXPECT_FALSE(clans.FitsEmblem(0, 0, 0, static_cast<std::int32_t>(clans.customSprList().size()) + 1));
}

TEST(SettingsDocuments, DefaultGunsOfTheWrongSlotAreClearedBeforeStoring) {
  const auto& data = LoadedData();
  // A copy, because OnBeforeSerialize changes the object and the loaded set is shared and const.
  CharacterSettings settings = data.characterSettings;
  EXPECT_EQ(settings.defaultPrimaryWeapon->id, 200u);
  // The first call runs with both guns in their proper slots and must leave them alone; only after
  // the swap may it clear them.
  settings.OnBeforeSerialize();
  EXPECT_TRUE(settings.defaultPrimaryWeapon);
  EXPECT_TRUE(settings.defaultSecondaryWeapon);
  // Each gun is still a valid weapon reference after the swap, so it is the weapon's type that
  // gets it cleared, not a broken reference.
  std::swap(settings.defaultPrimaryWeapon, settings.defaultSecondaryWeapon);
  settings.OnBeforeSerialize();
  EXPECT_FALSE(settings.defaultPrimaryWeapon);
  EXPECT_FALSE(settings.defaultSecondaryWeapon);
}

}  // namespace
}  // namespace Korvane

#include "content/settings/bundle_document_source.h"
#include "engine/content/bundle_builder.h"

namespace Korvane {
namespace {

// The set as a deployment ships it: data/ packed by the bundle build, read back from the
// platform folder of archives.
TEST(ContentSetFromBundles, LoadsTheSameSetFromTheBuiltBundles) {
  engine::testing::Driver d;
  const auto out = std::filesystem::path(::testing::TempDir()) / "content_bundles";
  // Clears what an earlier run may have left, since a failed assertion ends the test before the
  // clean-up at its end. An old archive could otherwise stand in for one the build did not write.
  std::filesystem::remove_all(out);
  const auto built = engine::BuildBundles({KORVANE_DATA_DIR, out, "Android", ""});
  ASSERT_TRUE(built.ok) << built.error;
  // The build writes into a subfolder named after the platform it was given, so the reader is
  // pointed at that and not at the output folder itself.
  const auto result = LoadContentSetFromBundles(out / "Android");
  ASSERT_TRUE(result.ok()) << result.ErrorText();
  const auto& fromFolder = LoadedData();
  // The two sets are compared by the number of records and terms, not by content. A bundle packed
  // without some of its data would show as a smaller count.
  EXPECT_EQ(result.content->itemDatabase.GetItems().size(), fromFolder.itemDatabase.GetItems().size());
  ASSERT_EQ(result.content->languageSettings.languageSources.size(), 1u);
  EXPECT_EQ(result.content->languageSettings.languageSources[0].terms.size(),
            fromFolder.languageSettings.languageSources[0].terms.size());
  // Following the season reference shows that links between documents from different bundles
  // resolve as well.
  EXPECT_EQ(result.content->battleSettings.currentRankedBattleSeason->id, 20u);

  // A bundle missing from the build names the document it should have held.
  std::filesystem::remove(out / "Android" / "lootboxdatabase");
  const auto missing = LoadContentSetFromBundles(out / "Android");
  EXPECT_FALSE(missing.ok());
  ASSERT_FALSE(missing.errors.empty());
  // Other documents refer to lootboxes and may report errors too, but the absent document has to
  // come first in the list.
  EXPECT_EQ(missing.errors[0].file, "lootboxdatabase/LootboxDatabase.json");
  std::filesystem::remove_all(out);
}

}  // namespace
}  // namespace Korvane
