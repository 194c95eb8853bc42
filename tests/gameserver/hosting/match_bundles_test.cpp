// A game server's match assets from built bundles: each mode of the game settings' mode table
// gets the rule of its document, a mode without one has no rule, and a missing bundle, a
// missing document or a rule that does not read stops the start-up with the mode's entry and
// the asset named, leaving the rules as they were. A match-scene table with modes of its own
// is refused.

#include "gameserver/hosting/match_bundles.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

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
  // A mode table whose modes name these rules ({} for none).
  static KorvaneGameSettings Modes(const std::vector<ItemSystem::BundleAssetReference>& rules) {
    KorvaneGameSettings settings;
    for (const auto& rule : rules) {
      GameModeSetting& mode = settings.gameModeSettings.emplace_back();
      mode.displayName = "Mode";
      mode.gameRule = rule;
    }
    return settings;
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

constexpr const char* kTable = R"({"bundles": ["match"]})";
const KorvaneGameSettings kModes = []{
  KorvaneGameSettings settings;
  settings.gameModeSettings.resize(2);
  settings.gameModeSettings[1].gameRule = {"match", "ArenaRule"};
  return settings;
}();

TEST_F(MatchBundlesTest, EachModeGetsTheRuleOfItsDocumentAndTheBundleServesTheScenesTemplates) {
  const auto folder = Pack({{"match/ArenaRule.json", R"({"type": "Korvane.PvpGameRule",
                                                        "fields": {"minPlayerCountToStart": 3, "terminateDelay": 4}})"},
                            {"match/Soldier.prefab", R"({"objects": [{"name": "Soldier"}]})"}});
  std::string error;
  ASSERT_TRUE(MatchBundles::Install(Table(kTable), kModes, folder, error)) << error;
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
    KorvaneGameSettings modes;
    std::string rule;
    std::string named;
  };
  const std::string good = R"({"type": "Korvane.PvpGameRule"})";
  const std::string modeEntry = "KorvaneGameSettings: gameModeSettings[1] (Mode) gameRule: ";
  const std::vector<Case> cases = {
      {R"({"bundles": ["match", "missing"]})", kModes, good, "bundle missing"},
      {kTable, Modes({{}, {"match", "Other"}}), good, modeEntry + "Other@match is not in an open bundle"},
      {kTable, Modes({{}, {"elsewhere", "ArenaRule"}}), good, modeEntry + "ArenaRule@elsewhere is not in an open bundle"},
      {kTable, kModes, R"({"type": "Korvane.PvpGameRule", "fields": {"minPlayerCount": 2}})", "fields.minPlayerCount"},
      {kTable, kModes, R"({"type": "Korvane.NoSuchRule"})", "Korvane.NoSuchRule"},
      {kTable, kModes, "[1, 2]", "ArenaRule@match does not read"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.table + " / " + c.rule);
    const auto folder = Pack({{"match/ArenaRule.json", c.rule}});
    std::string error;
    EXPECT_FALSE(MatchBundles::Install(Table(c.table), c.modes, folder, error));
    EXPECT_NE(error.find(c.named), std::string::npos) << error;
    EXPECT_EQ(RuleOf(1), nullptr);
    // The bundles are closed again.
    std::string why;
    EXPECT_EQ(AssetBundles::AssetBundleManager::GetLoadedAssetBundle("match", why), nullptr);
  }
}

TEST_F(MatchBundlesTest, AMatchSceneTableWithModesOfItsOwnIsRefused) {
  MatchScenes table;
  std::string error;
  EXPECT_FALSE(MatchScenes::FromText(R"({"gameModes": [{"maps": [{"scenePath": "scenes/Arena"}]}], "bundles": ["match"]})",
                                     table, error));
  EXPECT_NE(error.find("gameModes: the game modes are the game settings'"), std::string::npos) << error;
}

}  // namespace
}  // namespace Korvane
