// The content's mode documents: each reads into its mode with its settings, and a document
// with an unknown mode or a negative target or time limit is refused naming the file and
// the field.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "match/control.h"
#include "match/free_for_all.h"
#include "match/game_rule_asset.h"
#include "match/team_based_game_rule.h"

namespace {

using Korvane::LoadGameRuleAsset;

std::string ModeDocument(const std::string& relative) {
  std::ifstream in(std::string(KORVANE_DATA_DIR) + "/" + relative);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(ModeDocuments, EachModeOfTheContentReadsIntoItsRule) {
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

TEST(ModeDocuments, AnUnknownModeOrANegativeTargetOrDurationIsRefusedByFileAndField) {
  struct Case {
    const char* text;
    const char* reason;
  };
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
