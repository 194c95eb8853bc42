// The hub shows the minimap as a match does: the square's baked map, made from the document
// packed beside the hub's scene, drawn around the local avatar.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "ai/soldiers/soldier_content.h"
#include "character/player/map.h"
#include "character/player/map_marker.h"
#include "client/session/session_fixture.h"
#include "content/bundles/asset_bundle_manager.h"
#include "engine/content/bundle_test_support.h"
#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/prefs/files.h"
#include "engine/render/render_texture.h"
#include "engine/scene/scene_manager.h"
#include "engine/scene/scene_registry.h"
#include "engine/testing/driver.h"
#include "ui/hud/minimap_viewer.h"
#include "ui/lobby/hub_menu_loading.h"
#include "ui/toolkit/probe.h"

namespace {

namespace fs = std::filesystem;

// The registered scene's builder makes nothing but a "Floor" object, so the map and the minimap
// that the test finds must be added by other code when the scene loads. SetUp therefore installs
// the hub's menu loading along with the game content, and TearDown takes the loading off again.
class HubMinimapTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Korvane::Testing::GameContent().Install();
    engine::SceneRegistry::Register("SafeZone", [] { engine::GameObject::Create("Floor"); }, "scenes/SafeZone");
    Korvane::UI::HubMenuLoading::Install();
  }
  void TearDown() override {
    Korvane::UI::HubMenuLoading::Uninstall();
    std::error_code ignored;
    // site_ is still empty when a test never packed a site, and the check then skips the delete.
    // The error code overload keeps a failed delete from throwing.
    if (!site_.empty()) fs::remove_all(site_, ignored);
  }
  // The interface bundle and, in the scenes' bundle, the hub's map document with its tiles.
  void OpenBundles() {
    // The process id in the name keeps test processes that run at the same time out of each
    // other's folder.
    site_ = fs::temp_directory_path() / ("korvane-hub-minimap-" + std::to_string(::getpid()));
    std::map<std::string, std::string> tree;
    equipment_test::AddDataFolder(tree, "ui");
    for (const auto& entry : fs::directory_iterator(fs::path(KORVANE_DATA_DIR) / "scenes")) {
      const std::string file = entry.path().filename().string();
      // rfind from position 0 can match only at the start, so this is a prefix test:
      // "SafeZoneMap_3" with any ending passes, while a file named "SafeZone" is skipped.
      if (file.rfind("SafeZoneMap", 0) != 0) continue;
      ASSERT_TRUE(engine::ReadFile(entry.path(), tree["scenes/" + file]));
    }
    const fs::path site = bundletest::PackTree(site_, tree);
    ASSERT_FALSE(site.empty());
    // The streaming path is the parent of the packed folder, while the base URL further down is
    // the folder itself.
    engine::StreamingAssets::SetPath(site.parent_path().string());
    AssetBundles::AssetBundleManagerBase::state().allowLoadFromFile = true;
    AssetBundles::AssetBundleManagerBase::SetBaseDownloadingURL(site.string());
    auto init = AssetBundles::AssetBundleManager::Initialize();
    ASSERT_TRUE(d.RunUntil([&] { return init->isDone(); }, 600));
    for (const char* bundle : {"ui", "scenes"}) {
      auto open = AssetBundles::AssetBundleManager::LoadAssetBundle(bundle);
      ASSERT_TRUE(d.RunUntil([&] { return open->isDone(); }, 600));
      // A request that is done may still have failed, so the error is checked apart from the wait.
      ASSERT_FALSE(open->isError()) << bundle;
    }
  }

  engine::testing::Driver d;
  fs::path site_;
};

TEST_F(HubMinimapTest, TheMinimapCentresOnTheAvatarOverTheSquaresMap) {
  OpenBundles();
  engine::SceneManager::LoadScene("SafeZone", engine::LoadSceneMode::Additive);
  d.Step();
  const engine::Scene hub = engine::SceneManager::GetSceneByName("SafeZone");
  ASSERT_FALSE(Korvane::Map::actives().empty()) << "the square's map made from its document";
  Korvane::Map* map = Korvane::Map::actives().front();
  EXPECT_EQ(map->gameObject()->name(), "SafeZoneMap");
  EXPECT_TRUE(map->gameObject()->scene() == hub);
  ASSERT_NE(Korvane::UI::UIProbe::Find("Minimap"), nullptr);
  EXPECT_TRUE(Korvane::UI::UIProbe::Find("Minimap")->scene() == hub) << "it leaves with the hub";
  EXPECT_TRUE(Korvane::UI::UIProbe::Read("Minimap/Panel/MapImage").active);

  // The avatar stands at the centre of the square's south-east quarter, tile 3.
  auto* avatar = engine::GameObject::Create("Avatar");
  // Positive x is east and negative z is south.
  avatar->transform()->SetPosition({10, 0, -10});
  Korvane::MapUser::MakeLocal(avatar);
  // One frame passes between naming the local avatar and asking the viewer which map it shows.
  d.Step();
  auto* viewer = Korvane::UI::UIProbe::Find("Minimap/Panel")->GetComponent<Korvane::UI::MapViewer>();
  ASSERT_NE(viewer, nullptr);
  EXPECT_EQ(viewer->GetCurrentMap(), map);
  // Earlier frames have drawn the minimap too; clearing the record leaves the blits of the single
  // step that follows.
  engine::RenderRecord::current().Clear();
  d.Step();
  std::vector<engine::BlitRecord> draws;
  // Kept are the blits that go to the minimap's own texture and name a source texture.
  for (const engine::BlitRecord& blit : engine::RenderRecord::current().blits())
    if (blit.destination.texture == viewer->mapRenderTexture() && !blit.sourceTexture.empty()) draws.push_back(blit);
  // One draw for each tile, in tile order, so the index into draws serves as the tile number
  // below.
  ASSERT_EQ(draws.size(), 4u);
  // For a texture 256 wide, half is 128 and tile 3 must be centred on (128, 128). The same half
  // serves for y, so the texture is taken as square.
  const float half = static_cast<float>(viewer->mapRenderTexture()->width) / 2;
  EXPECT_EQ(draws[3].sourceTexture, "SafeZoneMap_3");
  EXPECT_NEAR(draws[3].destinationRect->center().x, half, 1e-2);
  EXPECT_NEAR(draws[3].destinationRect->center().y, half, 1e-2);
  // Neighbouring tiles meet without a gap: if tile 3 starts at x = 80, tile 0 must end at 80.
  EXPECT_NEAR(draws[0].destinationRect->xMax(), draws[3].destinationRect->x, 1e-2) << "tile 0 north-west of it";
}

}  // namespace
