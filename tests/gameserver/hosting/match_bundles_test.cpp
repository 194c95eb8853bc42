// A game server's match assets from built bundles: each mode's rule comes from its document,
// a mode without one has no rule, and a missing bundle, a missing document or a rule that does
// not read stops the start-up with the asset named, leaving the rules as they were.

#include "gameserver/hosting/match_bundles.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "content/bundles/asset_bundle_manager.h"
#include "engine/content/asset_bundle.h"
#include "engine/content/bundle_test_support.h"
#include "engine/testing/driver.h"
#include "match/game_manager.h"
#include "match/game_rule.h"
#include "match/pvp_game_rule.h"

namespace Korvane {
namespace {

class MatchBundlesTest : public ::testing::Test {
 protected:
  std::filesystem::path Pack(const std::map<std::string, std::string>& files) {
    return bundletest::PackTree(d.dataPath() / "site", files);
  }
  static MatchScenes Table(const std::string& text) {
    MatchScenes table;
    std::string error;
    EXPECT_TRUE(MatchScenes::FromText(text, table, error)) << error;
    return table;
  }
  // The rule the game manager's provider gives for that mode (none without a provider).
  static std::shared_ptr<const GameRule> RuleOf(std::uint8_t mode) {
    GameManager probe;
    GameManager::SetServerGameModeIndex(mode);
    return probe.GetGameRule();
  }

  engine::testing::Driver d;
};

constexpr const char* kTable = R"({"gameModes": [
    {"maps": [{"scenePath": "scenes/Plain"}]},
    {"maps": [{"scenePath": "scenes/Arena"}], "gameRule": {"bundleName": "match", "assetName": "ArenaRule"}}],
  "bundles": ["match"]})";

TEST_F(MatchBundlesTest, EachModeGetsTheRuleOfItsDocumentAndTheBundleServesTheScenesTemplates) {
  const auto folder = Pack({{"match/ArenaRule.json", R"({"type": "Korvane.PvpGameRule",
                                                        "fields": {"minPlayerCountToStart": 3, "terminateDelay": 4}})"},
                            {"match/Soldier.prefab", R"({"objects": [{"name": "Soldier"}]})"}});
  std::string error;
  ASSERT_TRUE(MatchBundles::Install(Table(kTable), folder, error)) << error;
  const auto arena = RuleOf(1);
  ASSERT_NE(arena, nullptr);
  EXPECT_NE(dynamic_cast<const PvpGameRule*>(arena.get()), nullptr);
  EXPECT_EQ(arena->minPlayerCountToStart, 3);
  EXPECT_EQ(arena->terminateDelay, 4);
  EXPECT_EQ(RuleOf(0), nullptr);
  EXPECT_EQ(RuleOf(7), nullptr);
  // The scene's template setups load from the opened bundle.
  const auto soldier = AssetBundles::AssetBundleManager::LoadAsset<engine::TemplateAsset>("match", "Soldier");
  ASSERT_NE(soldier, nullptr);
  EXPECT_EQ(soldier->gameObject->name(), "Soldier");
}

TEST_F(MatchBundlesTest, AnAssetThatDoesNotLoadStopsTheStartUpWithItsName) {
  struct Case {
    std::string table;
    std::string rule;
    std::string named;
  };
  const std::string good = R"({"type": "Korvane.PvpGameRule"})";
  const std::vector<Case> cases = {
      {R"({"bundles": ["match", "missing"]})", good, "bundle missing"},
      {R"({"gameModes": [{"gameRule": {"bundleName": "match", "assetName": "Other"}}], "bundles": ["match"]})", good,
       "Other@match"},
      {R"({"gameModes": [{"gameRule": {"bundleName": "elsewhere", "assetName": "ArenaRule"}}], "bundles": ["match"]})",
       good, "ArenaRule@elsewhere"},
      {kTable, R"({"type": "Korvane.PvpGameRule", "fields": {"minPlayerCount": 2}})", "fields.minPlayerCount"},
      {kTable, R"({"type": "Korvane.NoSuchRule"})", "Korvane.NoSuchRule"},
      {kTable, "[1, 2]", "ArenaRule@match"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.table + " / " + c.rule);
    const auto folder = Pack({{"match/ArenaRule.json", c.rule}});
    std::string error;
    EXPECT_FALSE(MatchBundles::Install(Table(c.table), folder, error));
    EXPECT_NE(error.find(c.named), std::string::npos) << error;
    EXPECT_EQ(RuleOf(1), nullptr);
  }
}

}  // namespace
}  // namespace Korvane
