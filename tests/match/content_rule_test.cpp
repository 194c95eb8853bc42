// The match under the content's test rule asset and player template: the timings come from
// the asset, the players from the template; assets that do not read are refused by name.

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "engine/scene/scene_document.h"
#include "match/game_rule_asset.h"
#include "match/match_worlds.h"
#include "match/pvp_game_rule.h"

namespace {

using Korvane::GameState;
using Korvane::LoadGameRuleAsset;

// A file that cannot be opened gives an empty string, not an error; the test then fails where the
// text is parsed.
std::string Read(const std::string& relative) {
  std::ifstream in(std::string(KORVANE_DATA_DIR) + "/" + relative);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(ContentRule, TheTestMatchRunsUnderTheContentsShortTimingsAndTemplate) {
  std::string error;
  auto rule = LoadGameRuleAsset(Read("match/TestMatchRule.json"), "match/TestMatchRule.json", &error);
  ASSERT_TRUE(rule) << error;
  EXPECT_EQ(rule->minPlayerCountToStart, 2);
  EXPECT_FLOAT_EQ(rule->gameStartDelay, 2);
  EXPECT_FLOAT_EQ(rule->terminateDelay, 5);
  EXPECT_FALSE(rule->restartOnGameEnded);

  engine::SceneDocument player;
  ASSERT_TRUE(player.Parse(Read("match/TestPlayer.prefab"), "match/TestPlayer.prefab"));
  // The worlds get a pointer to the parsed template, so the document is declared first and
  // outlives them.
  match_test::MatchWorlds m(2, &player);
  m.StartServer(rule);
  m.Join(1, "alpha");
  m.Join(2, "bravo", 2);
  // Start-up waits for the asset's minimum of two players, which the second join meets.
  ASSERT_TRUE(m.d.RunUntil([&] { return m.State(0) == GameState::StartUp; }, 120));
  // Each client is asked for the other's player, so the spawns have crossed the network.
  EXPECT_TRUE(m.Props(2, "alpha") && m.Props(1, "bravo")) << "both spawned from the content's template";
  // Brackets the delay from both sides: a start that comes too early fails here, one that comes
  // too late fails within the next 60 steps.
  m.Steps(100);
  EXPECT_EQ(m.State(1), GameState::StartUp) << "the start delay is 2 s";
  ASSERT_TRUE(m.d.RunUntil([&] { return m.State(1) == GameState::Playing; }, 60));
}

TEST(ContentRule, AnAssetThatDoesNotReadIsRefusedWithTheReason) {
  struct Case {
    const char* text;
    const char* reason;
  };
  const Case cases[] = {
      {"not json", "not a JSON object"},
      {R"({"fields": {}})", "\"type\" names no rule kind"},
      {R"({"type": "Korvane.NoSuchRule"})", "type: unknown rule kind Korvane.NoSuchRule"},
      {R"({"type": "Korvane.PvpGameRule", "fields": {"gameStartDelai": 1}})", "fields.gameStartDelai: no such setting"},
      {R"({"type": "Korvane.PvpGameRule", "fields": {"minPlayerCountToStart": "two"}})",
       "fields.minPlayerCountToStart: a value of the wrong kind"},
      {R"({"type": "Korvane.PvpGameRule", "fields": {"killScore": -5}})", "fields.killScore: a value of the wrong kind"},
  };
  // Each refusal must return null and set the message to the asset's name, a colon and the exact
  // reason.
  for (const auto& c : cases) {
    std::string error;
    EXPECT_EQ(LoadGameRuleAsset(c.text, "rule.json", &error), nullptr) << c.text;
    EXPECT_EQ(error, std::string("rule.json: ") + c.reason);
  }
  // The counterpart to the refusals: a list of strings is a legal field value. The cast below
  // relies on the type named in the text.
  std::string error;
  auto names = LoadGameRuleAsset(R"({"type": "Korvane.PvpGameRule", "fields": {"nameList": ["Ash", "Birch"]}})",
                                 "rule.json", &error);
  ASSERT_TRUE(names) << error;
  EXPECT_EQ(static_cast<Korvane::PvpGameRule&>(*names).nameList, (std::vector<std::string>{"Ash", "Birch"}));
}

}  // namespace
