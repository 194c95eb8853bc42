// The game server's boss template comes from the bosses' bundle through the boss checks: the
// shipped one (from the built bundles) registers, one without arena regions or aim bones (a
// bundle baked here from a changed copy) is refused by name and nothing is registered.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "content/bundles/asset_bundle_manager.h"
#include "content/templates/spawnable_prefab_manager.h"
#include "engine/content/asset_bundle.h"
#include "engine/content/bundle_builder.h"
#include "engine/prefs/files.h"
#include "engine/testing/driver.h"
#include "match_player.h"
#include "ai/monsters/monster_wiring.h"

namespace {

// A failed load is recorded with its reason but doesn't end the test here: the null bundle still
// goes back to the caller.
std::shared_ptr<engine::AssetBundle> Open(const std::filesystem::path& file) {
  std::string why;
  auto bundle = engine::AssetBundle::LoadFromFile(file, &why);
  EXPECT_TRUE(bundle) << file << ": " << why;
  return bundle;
}

// Looks for the text anywhere within a single line of this driver's log, so a reason matches
// whatever stands before or after it.
bool Logged(const engine::testing::Driver& d, const std::string& text) {
  for (const auto& line : d.logs())
    if (line.text.find(text) != std::string::npos) return true;
  return false;
}

TEST(BossTemplates, TheShippedBossRegistersAndOneWithoutRegionsOrAimBonesIsRefusedByName) {
  const std::filesystem::path built = Korvane::Testing::MatchBundlesFolder();
  std::string shipped;
  ASSERT_TRUE(engine::ReadFile(std::string(KORVANE_DATA_DIR) + "/monsters/bosses/GiantBoss.prefab", shipped));
  {
    // The block ends this driver's life before the cases below make drivers of their own.
    engine::testing::Driver d;
    AssetBundles::AssetBundleManager::LoadAssetBundleDirectly("monsters/animators", Open(built / "monsters/animators"));
    AssetBundles::AssetBundleManager::LoadAssetBundleDirectly(Korvane::BossBundle, Open(built / Korvane::BossBundle));
    std::string error;
    // The call is handed no bundle, only a place for the error, so both bundles must be loaded
    // into the manager first.
    EXPECT_TRUE(Korvane::InstallBossTemplates(error)) << error;
    EXPECT_NE(Korvane::SpawnablePrefabManager::GetSpawnablePrefab("GiantBoss"), nullptr);
    AssetBundles::AssetBundleManager::Finialize();
  }

  // Each case empties one array of one component and leaves the rest whole, so the logged reason
  // can be tied to that array. The first turns arenaRegions into [] and keeps the AimIK bones.
  struct Case {
    const char* component;
    const char* field;
    const char* reason;
  };
  const Case cases[] = {
      {"Korvane.GiantBossCommander", "arenaRegions", "boss template \"GiantBoss\" names no arena regions: refused"},
      {"AimIK", "bones", "boss template \"GiantBoss\" has no aim bones: refused"},
  };
  // The process id keeps test processes running side by side out of each other's folders.
  const auto root = std::filesystem::temp_directory_path() / ("korvane-boss-templates-" + std::to_string(::getpid()));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reason);
    // Parsed anew for each case, so the second starts with its arena regions intact.
    nlohmann::json broken = nlohmann::json::parse(shipped);
    // If no component had the case's type, the copy would stay as shipped and the refusal expected
    // below would not come.
    for (auto& component : broken["objects"][0]["components"])
      if (component["type"] == c.component) component["fields"][c.field] = nlohmann::json::array();
    // Clears the previous case's prefab and baked output before this one is built.
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(root / "data/monsters/bosses");
    ASSERT_TRUE(engine::WriteFileAtomic(root / "data/monsters/bosses/GiantBoss.prefab", broken.dump()));
    engine::BundleBuildOptions options;
    options.dataFolder = root / "data";
    options.outputFolder = root / "out";
    const engine::BundleBuildResult baked = engine::BuildBundles(options);
    ASSERT_TRUE(baked.ok) << baked.error;

    engine::testing::Driver d;
    AssetBundles::AssetBundleManager::LoadAssetBundleDirectly("monsters/animators", Open(built / "monsters/animators"));
    // Only the boss bundle is the changed one; the animators come from the normal build.
    AssetBundles::AssetBundleManager::LoadAssetBundleDirectly(Korvane::BossBundle,
                                                              Open(root / "out/Android" / Korvane::BossBundle));
    std::string error;
    EXPECT_FALSE(Korvane::InstallBossTemplates(error));
    // This error is the same for both cases, so the log line checked next is what tells them
    // apart.
    EXPECT_EQ(error, "boss template GiantBoss@monsters/bosses refused");
    EXPECT_TRUE(Logged(d, c.reason));
    // The same name was registered in the first block, so null also shows that nothing of that
    // registration is left.
    EXPECT_EQ(Korvane::SpawnablePrefabManager::GetSpawnablePrefab("GiantBoss"), nullptr);
    AssetBundles::AssetBundleManager::Finialize();
  }
  std::filesystem::remove_all(root);
}

}  // namespace
