// The content's mode documents: each reads into its mode with its settings, and a document
// with an unknown mode or a negative target or time limit is refused naming the file and
// the field.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "content/settings/content_set.h"
#include "engine/core/world.h"
#include "engine/testing/driver.h"
#include "match/control.h"
#include "match/free_for_all.h"
#include "match/game_rule_asset.h"
#include "match/pvp_game_rule.h"
#include "match/team_based_game_rule.h"

namespace {

using Korvane::LoadGameRuleAsset;

// The whole file comes back as one string. A path that does not open reports nothing here, so a
// missing document shows up at the caller, whose assertion on the loaded rule prints the loader's
// error.
std::string ModeDocument(const std::string& relative) {
  std::ifstream in(std::string(KORVANE_DATA_DIR) + "/" + relative);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The content's items installed, as a game server and a phone have them when they read rules.
class ModeDocumentsWithItems : public ::testing::Test {
 protected:
  // Runs with the test's world current, because the fixture's members are built before it.
  // ASSERT_TRUE leaves SetUp at a failed load, with content still null.
  void SetUp() override {
    auto loaded = Korvane::LoadContentSetFromFolder(KORVANE_DATA_DIR);
    ASSERT_TRUE(loaded.ok()) << loaded.ErrorText();
    content = loaded.content;
    content->Install();
  }
  // googletest calls TearDown even after a fatal failure in SetUp, so content may be null here.
  void TearDown() override {
    if (content) content->Uninstall();
  }
  // The order of these members matters: the scope needs the world, and destruction runs backwards,
  // so the content is released first, then the scope ends, then the world goes.
  engine::testing::TestWorld test;
  engine::World::Scope scope{test.world()};
  std::shared_ptr<const Korvane::ContentSet> content;
};

// Loads the five documents by their path under the data folder and passes that path as the name
// too, so a failure says which document is at fault.
TEST_F(ModeDocumentsWithItems, EveryPlayerAgainstPlayerModeFillsInWithNamesAndPresetLoadouts) {
  for (const char* file : {"match/TeamDeathmatch.json", "match/RankedTeamDeathmatch.json", "match/Control.json",
                           "match/FreeForAll.json", "match/TestRule.json"}) {
    std::string error;
    auto rule = LoadGameRuleAsset(ModeDocument(file), file, &error);
    ASSERT_TRUE(rule) << error;
    // A cast to a reference throws std::bad_cast when the document yields some other kind of rule,
    // which fails the test at once, before the remaining files.
    auto& pvp = dynamic_cast<Korvane::PvpGameRule&>(*rule);
    EXPECT_TRUE(pvp.enableSpawningFakePlayer) << file;
    EXPECT_FALSE(pvp.nameList.empty()) << file;
    EXPECT_NE(pvp.headshotMedalFeed, nullptr) << file;
    EXPECT_NE(pvp.killstreakMedalFeed, nullptr) << file;
    // Fatal, unlike the checks above it, because the following lines read through this pointer.
    ASSERT_TRUE(pvp.playerInventoryDataList) << file;
    const auto& presets = pvp.playerInventoryDataList->fakePlayerInventoryDatas;
    ASSERT_FALSE(presets.empty()) << file;
    for (const auto& preset : presets) {
      EXPECT_FALSE(preset.HasEmptySlot()) << file << ": a preset dresses every slot";
      // The reader accepts a weight of 0, as the refusal text in the next test shows, so a
      // successful load does not prove that a preset can be drawn. This line does.
      EXPECT_GT(preset.chance, 0) << file;
    }
    EXPECT_FALSE(pvp.playerInventoryDataList->randomWeapons.empty()) << file;
    // A drawn preset is a copy the fill-in may keep.
    auto drawn = pvp.GetRandomInventoryData();
    ASSERT_TRUE(drawn) << file;
    EXPECT_NE(drawn->primaryWeapon.weapon, nullptr);
  }
}

// Checks the exact text of a refusal: the document's name, the path of the field with list
// indexes, then the reason.
TEST_F(ModeDocumentsWithItems, ALoadoutListNamingAnUnknownOrMisplacedItemIsRefusedByFileAndField) {
  // A preset's slots without the enclosing braces, so that a case can splice them in beside a
  // chance or leave them as the whole preset.
  const std::string good =
      R"("primaryWeapon": {"weapon": 200}, "secondaryWeapon": {"weapon": 210}, "meleeWeapon": 300, "grenade": 310,
         "helmet": {"item": 410}, "vest": {"item": 400}, "bag": {"item": 420}, "skin": {"item": 430},
         "fullSkin": {"item": 440})";
  // Places the given text as the value of playerInventoryDataList in an otherwise minimal rule,
  // which is why the expected paths start with the prefix p below.
  auto doc = [](const std::string& list) {
    return R"({"type": "Korvane.TeamDeathmatch", "fields": {"playerInventoryDataList": )" + list + "}}";
  };
  std::string error;
  // The same slots are accepted first, so the refusals below come from what a case changes and not
  // from the slots themselves.
  auto fine = LoadGameRuleAsset(doc(R"({"fakePlayerInventoryDatas": [{"chance": 2, )" + good + "}]}"), "M.json", &error);
  ASSERT_TRUE(fine) << error;
  struct Case {
    std::string list;
    const char* reason;
  };
  const std::string p = "fields.playerInventoryDataList";
  // The faults sit behind valid neighbours where an index matters: preset 0 is good and preset 1
  // names 999, attachment 100 passes and 410, a helmet, fails at index 1. Items 400 and 210 exist
  // but are a vest and a secondary weapon, so the kind is checked as well as the identifier. The
  // last case is wrong as a whole, so its reason follows the prefix with no field name.
  const Case cases[] = {
      {R"({"fakePlayerInventoryDatas": [{)" + good + R"(}, {"chance": 1, "primaryWeapon": {"weapon": 999}}]})",
       ".fakePlayerInventoryDatas[1].primaryWeapon.weapon: 999 names no WeaponItem"},
      {R"({"randomHelmets": [{"item": 400}]})", ".randomHelmets[0].item: 400 names no HelmetItem"},
      {R"({"randomWeapons": [{"weapon": 210}]})", ".randomWeapons[0].weapon: is no primary weapon"},
      {R"({"randomWeapons": [{"weapon": 200, "attachments": [100, 410]}]})",
       ".randomWeapons[0].attachments[1]: 410 names no WeaponAttachmentItem"},
      {R"({"fakePlayerInventoryDatas": [{"chance": 1, "primaryWeapon": {"weapon": 200}}]})",
       ".fakePlayerInventoryDatas[0].secondaryWeapon: missing"},
      {R"({"fakePlayerInventoryDatas": [{"chance": -1, )" + good + "}]}",
       ".fakePlayerInventoryDatas[0].chance: not a weight from 0 to 1000000"},
      {R"({"randomizeInventoryProbability": 1.5})", ".randomizeInventoryProbability: not a probability from 0 to 1"},
      {R"({"randomVest": []})", ".randomVest: no such setting"},
      {R"([])", ": not an object"},
  };
  for (const auto& c : cases) {
    // The name is a label for the message; the text is already in the first argument, so no such
    // file has to exist.
    EXPECT_EQ(LoadGameRuleAsset(doc(c.list), "data/match/Mode.json", &error), nullptr) << c.list;
    // error is shared by the whole loop and compared in full, so a refusal has to replace the
    // previous text and not append to it.
    EXPECT_EQ(error, "data/match/Mode.json: " + p + c.reason);
  }
  // The medals and sounds are named in the effect database the same way.
  EXPECT_EQ(LoadGameRuleAsset(R"({"type": "Korvane.FreeForAll", "fields": {"killstreakMedalFeed": 1}})", "F.json", &error),
            nullptr);
  EXPECT_EQ(error, "F.json: fields.killstreakMedalFeed: 1 names no MedalFeedItem");
}

// Stands outside the fixture on purpose: a world is current but no content is installed. Even an
// empty list is refused, so the database is required before there is an identifier to look up.
TEST(ModeDocuments, ALoadoutListNeedsTheItemDatabase) {
  engine::testing::TestWorld test;
  engine::World::Scope scope{test.world()};
  std::string error;
  EXPECT_EQ(LoadGameRuleAsset(R"({"type": "Korvane.FreeForAll", "fields": {"playerInventoryDataList": {}}})",
                              "F.json", &error),
            nullptr);
  EXPECT_EQ(error, "F.json: fields.playerInventoryDataList: no item database to name its items");
}

// The numbers are those of the shipped documents, so retuning a mode there means changing them
// here too.
TEST_F(ModeDocumentsWithItems, EachModeOfTheContentReadsIntoItsRule) {
  std::string error;
  auto tdm = LoadGameRuleAsset(ModeDocument("match/TeamDeathmatch.json"), "TeamDeathmatch.json", &error);
  ASSERT_TRUE(tdm) << error;
  auto& deathmatch = dynamic_cast<Korvane::TeamDeathmatch&>(*tdm);
  EXPECT_EQ(deathmatch.targetKillCount, 30);
  EXPECT_EQ(deathmatch.GetGameDuration(), 600);
  EXPECT_EQ(deathmatch.winnerCurrencyReward.CoinReward, 30u);
  EXPECT_EQ(deathmatch.loserCurrencyReward.CoinReward, 12u);

  auto ranked = LoadGameRuleAsset(ModeDocument("match/RankedTeamDeathmatch.json"), "Ranked.json", &error);
  ASSERT_TRUE(ranked) << error;
  // Where no setting is read, the cast to a pointer is enough: it gives null for another kind, and
  // the test carries on with the other modes.
  EXPECT_NE(dynamic_cast<Korvane::RankedTeamDeathmatch*>(ranked.get()), nullptr);

  auto control = LoadGameRuleAsset(ModeDocument("match/Control.json"), "Control.json", &error);
  ASSERT_TRUE(control) << error;
  EXPECT_EQ(dynamic_cast<Korvane::Control&>(*control).GetTeamTargetScore(), 300);

  auto ffa = LoadGameRuleAsset(ModeDocument("match/FreeForAll.json"), "FreeForAll.json", &error);
  ASSERT_TRUE(ffa) << error;
  EXPECT_EQ(dynamic_cast<Korvane::FreeForAll&>(*ffa).GetGameDuration(), 300);

  auto test = LoadGameRuleAsset(ModeDocument("match/TestRule.json"), "TestRule.json", &error);
  ASSERT_TRUE(test) << error;
  EXPECT_NE(dynamic_cast<Korvane::TestRule*>(test.get()), nullptr);
}

// Sets up no world and installs no content, so these faults have to be found without an item
// database.
TEST(ModeDocuments, AnUnknownModeOrANegativeTargetOrDurationIsRefusedByFileAndField) {
  struct Case {
    const char* text;
    const char* reason;
  };
  // Settings belong to a mode: targetKillCount is known to TeamDeathmatch, where -3 is refused for
  // its sign, but FreeForAll refuses the same name even with a valid 3. The colour with a
  // component of 2 and the reward with a Gold entry are reported as values of the wrong kind, not
  // as a range or an unknown setting.
  const Case cases[] = {
      {R"({"type": "Korvane.CaptureTheFlag"})", "type: unknown rule kind Korvane.CaptureTheFlag"},
      {R"({"type": "Korvane.TeamDeathmatch", "fields": {"targetKillCount": -3}})",
       "fields.targetKillCount: must not be negative"},
      {R"({"type": "Korvane.TeamDeathmatch", "fields": {"gameDuration": -1}})", "fields.gameDuration: must not be negative"},
      {R"({"type": "Korvane.Control", "fields": {"targetScore": -300}})", "fields.targetScore: must not be negative"},
      {R"({"type": "Korvane.FreeForAll", "fields": {"gameDuration": -60}})", "fields.gameDuration: must not be negative"},
      {R"({"type": "Korvane.FreeForAll", "fields": {"targetKillCount": 3}})", "fields.targetKillCount: no such setting"},
      {R"({"type": "Korvane.TeamDeathmatch", "fields": {"alliedTeamColor": [0, 0, 2, 1]}})",
       "fields.alliedTeamColor: a value of the wrong kind"},
      {R"({"type": "Korvane.TeamDeathmatch", "fields": {"winnerCurrencyReward": {"Gold": 5}}})",
       "fields.winnerCurrencyReward: a value of the wrong kind"},
  };
  for (const auto& c : cases) {
    std::string error;
    EXPECT_EQ(LoadGameRuleAsset(c.text, "data/match/Mode.json", &error), nullptr) << c.text;
    EXPECT_EQ(error, std::string("data/match/Mode.json: ") + c.reason);
  }
}

}  // namespace
