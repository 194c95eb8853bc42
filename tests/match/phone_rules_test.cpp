// On a phone, the match scene's GameManager takes the rule of the game server's mode from the
// game settings' mode table, read from the bundle that the table's entry names; a mode the
// phone cannot find a readable rule for leaves it without one, logged, and nothing breaks.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <memory>
#include <string>

#include "content/bundles/asset_bundle_manager.h"
#include "content/settings/content_set.h"
#include "content/settings/settings_documents.h"
#include "engine/content/asset_bundle.h"
#include "engine/content/bundle_test_support.h"
#include "engine/core/debug.h"
#include "engine/testing/driver.h"
#include "match/game_rule.h"
#include "match/game_rule_asset.h"
#include "match/match_worlds.h"
#include "match/soldier_wiring.h"
#include "safezone/install.h"

namespace {

constexpr int kPhone = 1;

// The test match's rule with a duration of its own, so that a rule the phone holds is known
// to come from its bundle.
const char* kBundledRule = R"({"type": "Korvane.TeamDeathmatch", "fields": {"minPlayerCountToStart": 1,
  "gameStartDelay": 2, "gameDuration": 42, "targetKillCount": 30}})";

class PhoneRules : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = std::filesystem::temp_directory_path() / ("korvane-phone-rules-" + std::to_string(::getpid()));
    site_ = bundletest::PackTree(
        folder_, {{"rules/Deathmatch.json", kBundledRule}, {"rules/Broken.json", R"({"type": "Korvane.NoSuchRule"})"}});
    // Mode 0 has no rule; 1 is in the open bundle; 2 names a bundle the phone has not
    // opened; 3 does not read.
    settings_.gameModeSettings.resize(4);
    settings_.gameModeSettings[1].gameRule = {"rules", "Deathmatch"};
    settings_.gameModeSettings[2].gameRule = {"lobby", "Deathmatch"};
    settings_.gameModeSettings[3].gameRule = {"rules", "Broken"};
  }
  void TearDown() override {
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }

  // A match whose server plays mode `gameModeIndex` under its own rule, joined by a phone
  // that has the game settings, the open bundle and the phone's rule provider; the rule the
  // phone's GameManager took, or null.
  Korvane::GameRule* PhoneRuleWhenTheServerPlays(match_test::MatchWorlds& m, std::uint8_t gameModeIndex) {
    auto serverRule = std::make_shared<match_test::TimedRule>();
    serverRule->minPlayerCountToStart = 1;
    m.In(match_test::MatchWorlds::kServer, [&] { Korvane::GameManager::SetServerGameModeIndex(gameModeIndex); });
    m.StartServer(serverRule);
    m.In(kPhone, [&] {
      std::string error;
      auto bundle = engine::AssetBundle::LoadFromFile(site_ / "rules", &error);
      ASSERT_TRUE(bundle) << error;
      Korvane::GameManager::instance()->constrainedGameRule = nullptr;
      Korvane::KorvaneGameSettings::SetInstance(&settings_);
      AssetBundles::AssetBundleManager::LoadAssetBundleDirectly("rules", bundle);
      Korvane::InstallPhoneRuleProvider();
    });
    m.Join(kPhone, "alpha");
    EXPECT_TRUE(m.d.RunUntil([&] { return m.State(kPhone) != Korvane::GameState::Inactive; }, 300))
        << "the phone follows the server's state";
    return m.In(kPhone, [&] {
      Korvane::GameRule* rule = Korvane::GameManager::instance()->gameRule();
      Korvane::KorvaneGameSettings::SetInstance(nullptr);
      return rule;
    });
  }

  std::filesystem::path folder_, site_;
  Korvane::KorvaneGameSettings settings_;
};

TEST_F(PhoneRules, APhoneTakesTheRuleOfTheServersModeFromTheBundleItsTableNames) {
  match_test::MatchWorlds m{1};
  Korvane::GameRule* rule = PhoneRuleWhenTheServerPlays(m, 1);
  ASSERT_NE(rule, nullptr);
  EXPECT_EQ(m.In(kPhone, [&] { return rule->GetGameDuration(); }), 42) << "the bundle's rule, not the server's";
}

TEST_F(PhoneRules, AModeWithoutAReadableRuleLeavesThePhoneWithoutOne) {
  struct Case {
    std::uint8_t mode;
    const char* logged;  // a fragment of the error line, or none
  };
  // Mode 9 is one the game server plays but the phone's settings lack: its content is not the
  // game server's.
  for (const Case& c : {Case{0, nullptr}, Case{9, "game mode 9: the game settings have 4 modes"},
                        Case{2, "Deathmatch@lobby is not in an open bundle"}, Case{3, "Broken@rules does not read"}}) {
    engine::LogCapture log;
    match_test::MatchWorlds m{1};
    EXPECT_EQ(PhoneRuleWhenTheServerPlays(m, c.mode), nullptr) << int(c.mode);
    if (c.logged) EXPECT_GT(log.Count(engine::LogSeverity::Error, c.logged), 0u) << int(c.mode);
    else EXPECT_EQ(log.Count(engine::LogSeverity::Error, "The rule of game mode"), 0u) << int(c.mode);
  }
}

// The phone and the game server read one mode table, the game settings' in data/: each mode
// it offers plays scenes of data/scenes and, when it names a rule, a rule document of data/
// (a bundle is a folder of data/) that reads.
TEST(ShippedModeTable, EveryOfferedModeNamesScenesAndARuleTheContentBuildMakes) {
  engine::testing::Driver d;
  const Korvane::ContentLoadResult loaded = Korvane::LoadContentSetFromFolder(KORVANE_DATA_DIR);
  ASSERT_TRUE(loaded.ok()) << loaded.ErrorText();
  // The rules name items and medals of the content.
  loaded.content->Install();
  // The hub's mode names its rule kind of the layer beside the match's.
  Korvane::safezone::RegisterTypes();
  const std::filesystem::path data(KORVANE_DATA_DIR);
  const auto& modes = loaded.content->gameSettings.gameModeSettings;
  ASSERT_FALSE(modes.empty());
  std::size_t withRules = 0;
  for (std::size_t i = 0; i < modes.size(); ++i) {
    const Korvane::GameModeSetting& mode = modes[i];
    SCOPED_TRACE("mode " + std::to_string(i) + " (" + mode.displayName + ")");
    ASSERT_FALSE(mode.gameMapSettings.empty());
    for (const auto& map : mode.gameMapSettings)
      EXPECT_TRUE(std::filesystem::is_regular_file(data / (map.scenePath + ".scene"))) << map.scenePath;
    if (mode.gameRule.empty()) continue;
    ++withRules;
    std::ifstream file(data / mode.gameRule.bundleName / (mode.gameRule.assetName + ".json"));
    ASSERT_TRUE(file) << mode.gameRule.assetName << "@" << mode.gameRule.bundleName;
    std::stringstream text;
    text << file.rdbuf();
    std::string error;
    EXPECT_NE(Korvane::LoadGameRuleAsset(text.str(), mode.gameRule.assetName, &error), nullptr) << error;
  }
  // The test match's, team deathmatch, its ranked twin and free-for-all.
  EXPECT_GE(withRules, 4u);
}

}  // namespace
