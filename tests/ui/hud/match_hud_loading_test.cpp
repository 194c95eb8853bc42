// The phone's match HUD comes from the interface bundle of data/: made in each scene that a
// player-against-player mode of the game settings plays, and in no other; without the bundle
// the match plays on with an error line instead.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <vector>

#include "ai/soldiers/soldier_content.h"
#include "character/equipment/equipment_support.h"
#include "content/bundles/asset_bundle_manager.h"
#include "engine/core/game_object.h"
#include "engine/render/camera.h"
#include "engine/scene/scene_manager.h"
#include "engine/scene/scene_registry.h"
#include "engine/testing/driver.h"
#include "hud_test_support.h"
#include "ui/hud/match_hud_loading.h"
#include "ui/hud/minimap_viewer.h"
#include "ui/toolkit/probe.h"

namespace {

using Korvane::UI::MatchHudLoading;
using Korvane::UI::UIProbe;

// The four registered scenes build nothing but a Floor object, so a MatchHUD root found in one of
// them was put there by the installed MatchHudLoading. A test that expects the HUD calls
// LoadInterfaceBundle before its first Load; the last test leaves that call out to reach the error
// line.
class MatchHudLoadingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    equipment_test::DataContent().Install();
    // The game settings' player-against-player maps are scenes/TestMatch and
    // scenes/PvpTestMatch; the hub is not one.
    // Game levels of the content are staged in DungeonTest and DungeonRaid.
    for (const char* name : {"PvpTestMatch", "SafeZone", "DungeonTest", "DungeonRaid"})
      engine::SceneRegistry::Register(name, [] { engine::GameObject::Create("Floor"); }, std::string("scenes/") + name);
    MatchHudLoading::Install();
    MatchHudLoading::Install();  // a second call adds no second HUD
  }
  // The error_code overload of remove_all reports a failure without throwing, so a folder that
  // can't be deleted doesn't fail a test whose checks have passed.
  void TearDown() override {
    MatchHudLoading::Uninstall();
    std::error_code ignored;
    if (!site_.empty()) std::filesystem::remove_all(site_, ignored);
  }

  // Packs the ui data folder into a temporary site, points the bundle manager at it and waits
  // until the bundle is open. A failed ASSERT returns from this helper only; the calling test body
  // goes on.
  void LoadInterfaceBundle() {
    // The process id in the name keeps test processes that run at the same time out of each
    // other's folders.
    site_ = std::filesystem::temp_directory_path() / ("korvane-match-hud-" + std::to_string(::getpid()));
    const auto site = soldier_test::PackDataFolders(site_, {"ui"});
    ASSERT_FALSE(site.empty());
    // The streaming path is the parent of the packed site while the download URL is the site
    // itself; both are set before Initialize runs.
    engine::StreamingAssets::SetPath(site.parent_path().string());
    AssetBundles::AssetBundleManagerBase::state().allowLoadFromFile = true;
    AssetBundles::AssetBundleManagerBase::SetBaseDownloadingURL(site.string());
    auto init = AssetBundles::AssetBundleManager::Initialize();
    ASSERT_TRUE(d.RunUntil([&] { return init->isDone(); }, 600));
    auto open = AssetBundles::AssetBundleManager::LoadAssetBundle(MatchHudLoading::kBundle);
    ASSERT_TRUE(d.RunUntil([&] { return open->isDone(); }, 600));
    // Being done is not the same as having succeeded, so the error is asked for separately once
    // the wait is over.
    ASSERT_FALSE(open->isError());
  }
  // Additive, so scenes loaded earlier stay beside the new one. The driver steps twice before the
  // scene is looked up by name; callers check isLoaded on the result themselves.
  engine::Scene Load(const char* name) {
    engine::SceneManager::LoadScene(name, engine::LoadSceneMode::Additive);
    d.Step();
    d.Step();
    return engine::SceneManager::GetSceneByName(name);
  }

  // The HUDs made in the loaded scenes (the bundle's own copy of the template is in none).
  static int Huds() {
    int huds = 0;
    for (int i = 0; i < engine::SceneManager::sceneCount(); ++i) {
      // A fresh list for each scene, so roots of an earlier scene can't be counted again.
      std::vector<engine::GameObject*> roots;
      engine::SceneManager::GetSceneAt(i).GetRootGameObjects(roots);
      // The comparison adds 0 or 1. Only roots are compared: an object of that name deeper in a
      // hierarchy doesn't count.
      for (engine::GameObject* root : roots) huds += root->name() == "MatchHUD";
    }
    return huds;
  }

  engine::testing::Driver d;
  // Empty until LoadInterfaceBundle sets it, which tells TearDown that there is nothing to delete.
  std::filesystem::path site_;
};

// The hub stays loaded beside the match, so the scene comparisons below prove that the HUD goes
// into the match's own scene and not just into some loaded one.
TEST_F(MatchHudLoadingTest, APlayerAgainstPlayerSceneGetsTheHudAndTakesItAlongWhenItUnloads) {
  LoadInterfaceBundle();
  Load("SafeZone");
  EXPECT_EQ(Huds(), 0) << "the hub is no match";

  const engine::Scene match = Load("PvpTestMatch");
  ASSERT_TRUE(match.isLoaded());
  const auto hud = UIProbe::Read("MatchHUD");
  EXPECT_TRUE(hud.found && hud.active);
  EXPECT_TRUE(UIProbe::Read("MatchHUD/Widgets/HealthBar").found);
  EXPECT_TRUE(UIProbe::Find("MatchHUD")->scene() == match);
  // Exactly one, although SetUp installed the loading twice and two scenes are open.
  EXPECT_EQ(Huds(), 1);
  // ASSERT and not EXPECT, here and at the other lookups by name, because the next line follows
  // the pointer.
  ASSERT_NE(UIProbe::Find("Minimap"), nullptr) << "the minimap beside the HUD";
  EXPECT_TRUE(UIProbe::Find("Minimap")->scene() == match);
  EXPECT_TRUE(UIProbe::Read("Minimap/Panel/MapImage").active);
  EXPECT_NE(UIProbe::Find("Minimap/Panel")->GetComponent<Korvane::UI::MapViewer>(), nullptr);
  ASSERT_NE(UIProbe::Find("PlayerControls"), nullptr) << "the phone's camera and input receiver beside it";
  EXPECT_TRUE(UIProbe::Find("PlayerControls")->scene() == match);
  EXPECT_TRUE(UIProbe::Read("PlayerControls/TouchInput").active);
  // The player camera is what the match's screen shows: the main camera.
  ASSERT_NE(engine::Camera::main(), nullptr);
  EXPECT_EQ(engine::Camera::main()->gameObject(), UIProbe::Find("PlayerControls/PlayerCamera"));
  ASSERT_NE(UIProbe::Find("GameEndUIPvP"), nullptr) << "the results wait for the match's end";
  EXPECT_TRUE(UIProbe::Find("GameEndUIPvP")->scene() == match);
  // The results object is active while its main panel is hidden: it is there from the start of the
  // match but shows nothing yet.
  EXPECT_TRUE(UIProbe::Read("GameEndUIPvP").active);
  EXPECT_FALSE(UIProbe::Read("GameEndUIPvP/MainPanel").active);
  // Only this kind's death panel answers a death: the cooperative one would lie over its buttons.
  EXPECT_TRUE(UIProbe::Read("MatchHUD/DeadInfoPanel").active);
  EXPECT_FALSE(UIProbe::Read("MatchHUD/DeadInfoPanelPvE").active);

  engine::SceneManager::UnloadScene("PvpTestMatch");
  d.Step();
  d.Step();
  EXPECT_EQ(Huds(), 0);
  EXPECT_FALSE(UIProbe::Read("MatchHUD").active) << "only the bundle's inactive template is left";
}

// Each pass unloads its stage before the next one loads, so the count of one in the second pass
// can't be left over from the first.
TEST_F(MatchHudLoadingTest, TheCooperativeStagesScenesGetTheHudToo) {
  LoadInterfaceBundle();
  for (const char* name : {"DungeonTest", "DungeonRaid"}) {
    SCOPED_TRACE(name);
    const engine::Scene stage = Load(name);
    ASSERT_TRUE(stage.isLoaded());
    EXPECT_EQ(Huds(), 1);
    std::vector<engine::GameObject*> roots;
    stage.GetRootGameObjects(roots);
    EXPECT_TRUE(std::any_of(roots.begin(), roots.end(), [](engine::GameObject* root) { return root->name() == "MatchHUD"; }))
        << "made in the stage's scene, so that it leaves with the stage";
    EXPECT_TRUE(std::any_of(roots.begin(), roots.end(), [](engine::GameObject* root) { return root->name() == "GameEndUIPvE"; }))
        << "the cooperative results wait for the stage's end";
    EXPECT_FALSE(UIProbe::Read("GameEndUIPvE/StageResult").active);
    EXPECT_TRUE(std::none_of(roots.begin(), roots.end(), [](engine::GameObject* root) { return root->name() == "GameEndUIPvP"; }))
        << "no player-against-player results in a stage";
    EXPECT_TRUE(UIProbe::Read("MatchHUD/DeadInfoPanelPvE").active);
    EXPECT_FALSE(UIProbe::Read("MatchHUD/DeadInfoPanel").active) << "no player-against-player death panel in a stage";
    engine::SceneManager::UnloadScene(name);
    d.Step();
    d.Step();
    EXPECT_EQ(Huds(), 0);
  }
}

TEST_F(MatchHudLoadingTest, WithoutTheInterfaceBundleTheMatchPlaysOnAndSaysWhy) {
  Load("PvpTestMatch");
  EXPECT_EQ(Huds(), 0);
  // The count must be exactly one: neither a silent failure nor a line repeated by the second
  // Install passes.
  EXPECT_EQ(hudtest::CountLogs(d.logs(), "The template MatchHUD@ui is not loaded: PvpTestMatch plays without it"), 1);
}

}  // namespace
