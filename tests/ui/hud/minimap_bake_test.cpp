// The map's tiles: looked down on through the map's orthographic camera, one tile of the grid
// at a time; the shipped arena's baked tiles are what the bake draws now, and its phone shows
// them in the minimap.
#include "ui/hud/minimap_bake.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "ai/soldiers/soldier_content.h"
#include "character/player/map_marker.h"
#include "content/bundles/asset_bundle_manager.h"
#include "engine/content/bundle_test_support.h"
#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics.h"
#include "engine/prefs/files.h"
#include "engine/render/render_texture.h"
#include "engine/scene/scene_manager.h"
#include "engine/scene/scene_registry.h"
#include "engine/testing/driver.h"
#include "ui/hud/match_hud_loading.h"
#include "ui/hud/minimap_authoring.h"
#include "ui/hud/minimap_viewer.h"
#include "ui/toolkit/probe.h"

namespace {

namespace fs = std::filesystem;
using Korvane::Map;
using Korvane::UI::MapSnapshot;

constexpr uint32_t kBackground = 0xFF000000;  // black, the default

// Packs the channels with alpha in the top byte and blue in the lowest, the layout in which the
// tests compare pixels. The floor colour (0.2, 0.6, 0.4, 1) becomes 51, 153, 102 and 255, so
// 0xFF336699. Rounding matters because a float product can land just below the whole number, and
// truncation would then lose one.
uint32_t Argb(engine::Color c) {
  const auto byte = [](float v) { return static_cast<uint32_t>(std::lround(v * 255)); };
  return byte(c.a) << 24 | byte(c.r) << 16 | byte(c.g) << 8 | byte(c.b);
}
// Pixels lie row after row, so a row is skipped by the texture's width. There is no range check: x
// and y must lie inside the tile.
uint32_t At(const MapSnapshot& s, int x, int y) {
  return s.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(s.texture.width) + static_cast<std::size_t>(x)];
}

// A 40 × 8 × 40 box whose camera sits 4 m above the ground, on a 2 × 2 grid of 32-pixel tiles:
// each tile 20 m square, 1.6 pixels a metre.
class MapBakeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    map_ = engine::GameObject::Create("Map")->AddComponent<Map>();
    // The second vector holds half sizes: 20, 4, 20 around a centre at height 4 gives the 40 × 8 ×
    // 40 box standing on the ground.
    map_->mapBoundingBox = engine::Bounds{{0, 4, 0}, {20, 4, 20}};
    map_->mapClipArraySize = {2, 2};
    map_->maxSidePixels = 32;
    map_->drawnMapMaterial.SetColor("_Color", kFloor);
  }
  // The centre is the middle of the box, the size its full extent: a centre at height 1 with a
  // height of 2 stands on the ground. These objects have a collider and no renderer, yet the bake
  // draws them, so colliders are what it takes the level from.
  engine::BoxCollider* Box(engine::Vector3 centre, engine::Vector3 size, int layer = 0) {
    auto* go = engine::GameObject::Create("Box");
    go->SetLayer(layer);
    go->transform()->SetPosition(centre);
    auto* box = go->AddComponent<engine::BoxCollider>();
    box->size = size;
    // Comes last, once position, collider and size are set, so that physics knows the box where it
    // stands before a bake looks for it.
    engine::Physics::SyncTransforms();
    return box;
  }
  // The floor plan over the box's west half, 10 cm above the ground.
  engine::Mesh WestHalf() {
    // Covers x from -20 to 0 over the full depth, so it fills the two western tiles, 0 and 2, and
    // leaves 1 and 3 without a plan.
    auto* drawer = engine::GameObject::Create("MapDrawer")->AddComponent<Korvane::UI::MapDrawer>();
    Korvane::UI::MapPolygon* polygon = drawer->AddMapPolygon({0, 0, 0});
    for (auto [x, z] : {std::pair{-20.f, -20.f}, {0.f, -20.f}, {0.f, 20.f}, {-20.f, 20.f}}) polygon->AddMapPolygonPoint({x, 0, z});
    return drawer->BakeMap(0.1f);
  }

  static constexpr engine::Color kFloor{0.2f, 0.6f, 0.4f, 1};
  engine::testing::Driver d;
  Map* map_ = nullptr;
};

TEST_F(MapBakeTest, TheCameraLooksStraightDownOverTheBoxWithNorthAtTheTop) {
  engine::Camera* camera = map_->gameObject()->AddComponent<engine::Camera>();
  // A target of 100 × 100 makes the expected screen numbers easy to read: the box's centre falls
  // on 50, 50 and its north-east corner on 100, 100.
  camera->targetTexture = std::make_shared<engine::RenderTexture>(100, 100, 24);
  Korvane::UI::SetUpMapCamera(*map_, *camera);
  EXPECT_TRUE(camera->orthographic);
  EXPECT_FLOAT_EQ(camera->nearClipPlane, 0);
  // The camera hangs at the box's centre, at height 4, so a depth of 8 reaches down to height -4.
  EXPECT_FLOAT_EQ(camera->farClipPlane, 8);
  EXPECT_FLOAT_EQ(camera->orthographicSize, 40);
  const auto centre = camera->WorldToScreenPoint({0, 4, 0});
  EXPECT_NEAR(centre.x, 50, 1e-3);
  EXPECT_NEAR(centre.y, 50, 1e-3);
  // The third value is the depth below the camera: 0 at the camera's own height of 4, and 4 for
  // the ground point checked further down.
  EXPECT_NEAR(centre.z, 0, 1e-4);
  const engine::Bounds volume = Korvane::UI::MapCapturedVolume(*map_);
  // With a box height of 8 this is 4 - (8 × 0.5 + 0.05) = -0.05.
  EXPECT_NEAR(volume.center.y, -0.05f, 1e-5) << "the outlined volume hangs SY × 0.5 + 0.05 below the box's centre";
  EXPECT_NEAR(volume.size().x, 40, 1e-4);
  EXPECT_NEAR(volume.size().y, 8, 1e-4);
  const auto northEastGround = camera->WorldToScreenPoint({20, 0, 20});
  EXPECT_NEAR(northEastGround.x, 100, 1e-3) << "east at the right";
  EXPECT_NEAR(northEastGround.y, 100, 1e-3) << "north at the top";
  EXPECT_NEAR(northEastGround.z, 4, 1e-4);
}

TEST_F(MapBakeTest, EachTileShowsItsQuarterOfThePlanAndTheLevel) {
  Box({-10, 1, 10}, {4, 2, 4});  // north-west: tile 0
  // The box spans x -12 to -8 and z 8 to 12. Tile 0 spans x -20 to 0 and z 0 to 20, so the box
  // stands in its middle, at pixel 16, 16.
  const std::vector<MapSnapshot> tiles = Korvane::UI::RenderMapSnapshots(*map_, WestHalf(), "Arena");
  ASSERT_EQ(tiles.size(), 4u);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(tiles[i].texture.name, "Arena_" + std::to_string(i));
    EXPECT_EQ(tiles[i].texture.width, 32);
    EXPECT_EQ(tiles[i].texture.height, 32);
    EXPECT_FALSE(tiles[i].png.empty());
  }
  // The wall stands in the middle of tile 0, over the plan; the rest of the west is plan.
  const uint32_t wallColour = At(tiles[0], 16, 16);
  // The shade of the wall is not foretold, only that it is neither plan nor background; the sample
  // then serves as the reference for its neighbour.
  EXPECT_NE(wallColour, Argb(kFloor));
  EXPECT_NE(wallColour, kBackground);
  EXPECT_EQ(At(tiles[0], 2, 2), Argb(kFloor));
  // Tiles are numbered row by row from the north-west: 0 and 1 are the northern row, 2 and 3 the
  // southern.
  EXPECT_EQ(At(tiles[2], 16, 16), Argb(kFloor)) << "south-west";
  EXPECT_EQ(At(tiles[1], 16, 16), kBackground) << "north-east: no plan";
  EXPECT_EQ(At(tiles[3], 16, 16), kBackground) << "south-east";
  // The wall's 4 m are 6.4 pixels across, centred.
  EXPECT_EQ(At(tiles[0], 14, 16), wallColour);
  // The wall covers 16 ± 3.2 pixels, from 12.8 to 19.2, so column 14 is wall and column 11 is
  // already plan.
  EXPECT_EQ(At(tiles[0], 11, 16), Argb(kFloor));
}

TEST_F(MapBakeTest, OnlyTheMapsLayersWithinTheCamerasDepthAreDrawn) {
  // A mask with one bit set per layer: 1 << 11 lets layer 11 through and nothing else.
  map_->realMapLayerMask = 1 << 11;
  Box({-10, 1, 10}, {4, 2, 4}, 11);   // drawn
  Box({10, 1, 10}, {4, 2, 4}, 0);     // another layer
  Box({-10, -6, -10}, {4, 2, 4}, 11); // its top 5 m below the camera's far plane
  // An empty plan, so that a pixel which differs from the background can only come from a box.
  // Each box stands in the middle of its own tile, which lets one pixel a tile decide.
  const std::vector<MapSnapshot> tiles = Korvane::UI::RenderMapSnapshots(*map_, engine::Mesh{}, "Arena");
  ASSERT_EQ(tiles.size(), 4u);
  EXPECT_NE(At(tiles[0], 16, 16), kBackground);
  EXPECT_EQ(At(tiles[1], 16, 16), kBackground);
  EXPECT_EQ(At(tiles[2], 16, 16), kBackground);
}

TEST_F(MapBakeTest, ATileKeepsTheBoxsProportionsWithItsLongerSideAtTheLimit) {
  // Half sizes again: the box is 40 m by 10 m and, with a grid of one, so is the tile. Its longer
  // side gets 64 pixels, 1.6 a metre, which leaves 10 × 1.6 = 16 for the shorter.
  map_->mapBoundingBox = engine::Bounds{{0, 4, 0}, {20, 4, 5}};
  map_->mapClipArraySize = {1, 1};
  map_->maxSidePixels = 64;
  int width = 0, height = 0;
  Korvane::UI::MapTilePixels(*map_, width, height);
  EXPECT_EQ(width, 64);
  EXPECT_EQ(height, 16);
  const std::vector<MapSnapshot> tiles = Korvane::UI::RenderMapSnapshots(*map_, engine::Mesh{}, "Strip");
  ASSERT_EQ(tiles.size(), 1u);
  int w = 0, h = 0;
  std::vector<uint32_t> pixels;
  ASSERT_TRUE(Korvane::UI::DecodePng(tiles[0].png, w, h, pixels));
  EXPECT_EQ(w, 64);
  EXPECT_EQ(h, 16);
  // The picture must decode to the very pixels of the snapshot, so size, row order and channel
  // order all survive the encoding.
  EXPECT_EQ(pixels, tiles[0].pixels);
}

// A data folder of one scene and its map document, under a fresh temporary folder.
class MapDocumentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("korvane-map-bake-" + std::to_string(::getpid()));
    fs::create_directories(root_ / "scenes");
    // The map document belongs to the scene by name: Yard.scene goes with YardMap.prefab in the
    // same folder. The tests write the latter themselves.
    Write("scenes/Yard.scene", R"({"objects": [{"name": "Floor", "components": [{"type": "BoxCollider"}]}]})");
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }
  // A failed write is reported here but ends only this helper, not the test that called it.
  void Write(const std::string& file, const std::string& text) { ASSERT_TRUE(engine::WriteFileAtomic(root_ / file, text)); }
  // The first argument is pasted between the braces of the map's fields, so it must be bare JSON
  // members without braces of their own; the second is a whole JSON value, the position of Point
  // 0. The other two points are fixed and make a triangle with it.
  static std::string Document(const std::string& mapFields, const std::string& point) {
    return R"({"objects": [{"name": "YardMap", "components": [{"type": "Korvane.Map", "fields": {)" + mapFields +
           R"(}}], "children": [{"name": "MapDrawer", "components": [{"type": "Korvane.UI.MapDrawer"}], "children": [
             {"name": "MapPolygon", "components": [{"type": "Korvane.UI.MapPolygon"}], "children": [
               {"name": "Point 0", "localPosition": )" + point + R"(, "components": [{"type": "Korvane.UI.MapPolygonPoint"}]},
               {"name": "Point 1", "localPosition": {"x": 4, "z": -4}, "components": [{"type": "Korvane.UI.MapPolygonPoint"}]},
               {"name": "Point 2", "localPosition": {"x": 4, "z": 4}, "components": [{"type": "Korvane.UI.MapPolygonPoint"}]}]}]}]}]})";
  }

  engine::testing::Driver d;
  fs::path root_;
};

TEST_F(MapDocumentTest, TheBakeNamesItsTilesInTheDocument) {
  Write("scenes/YardMap.prefab", Document(R"("mapClipArraySize": {"x": 3, "y": 1}, "maxSidePixels": 8)", R"({"x": -4, "z": -4})"));
  const Korvane::UI::SceneMapBake bake = Korvane::UI::BakeSceneMap(root_, root_ / "scenes/Yard.scene");
  ASSERT_TRUE(bake.ok) << bake.error;
  EXPECT_TRUE(bake.asked);
  ASSERT_EQ(bake.snapshots.size(), 3u);
  // The bake hands back the document as text with the tiles entered in it, so it is parsed again
  // here to reach the new field.
  const auto document = nlohmann::json::parse(bake.mapDocument);
  const auto& snapshots = document["objects"][0]["components"][0]["fields"]["snapshots"];
  ASSERT_EQ(snapshots.size(), 3u);
  EXPECT_EQ(snapshots[2]["name"], "YardMap_2");
  // Eight pixels over 10 m are 0.8 a metre; 3.33 × 0.8 is 2.67, rounded to 3.
  EXPECT_EQ(snapshots[2]["width"], 3) << "a tile 3.33 m by 10 m, its longer side 8 pixels";
  EXPECT_EQ(snapshots[2]["height"], 8);
  EXPECT_EQ(document["objects"][0]["children"][0]["name"], "MapDrawer") << "the plan stays as written";
  EXPECT_EQ(engine::SceneManager::sceneCount(), 1) << "the bake's scene is gone";

  const Korvane::UI::SceneMapBake none = Korvane::UI::BakeSceneMap(root_, root_ / "scenes/Elsewhere.scene");
  // A scene with no map document is a success with nothing asked for, not an error. The walk
  // through the shipped scenes below relies on this to pass over scenes without a map.
  EXPECT_TRUE(none.ok);
  EXPECT_FALSE(none.asked);
}

// Each case spoils one value and names the text that the error must contain beside the file's
// name, so a refusal for another reason doesn't pass.
TEST_F(MapDocumentTest, AnUnusableDocumentIsRefusedNamingItsFileAndField) {
  struct Case {
    const char* fields;
    const char* point;
    const char* named;
  };
  // The cases are a zero grid side, a negative half size, a zero pixel limit, a grid of 100 × 100
  // = 10000 tiles against the limit of 1024, and a coordinate of 1e39, which is valid JSON but
  // beyond the largest float, about 3.4e38.
  for (const Case& c : {Case{R"("mapClipArraySize": {"x": 0, "y": 2})", R"({"x": -4, "z": -4})", "mapClipArraySize"},
                        Case{R"("mapBoundingBox": {"extents": {"x": 5, "y": -1, "z": 5}})", R"({"x": -4, "z": -4})", "mapBoundingBox"},
                        Case{R"("maxSidePixels": 0)", R"({"x": -4, "z": -4})", "maxSidePixels"},
                        Case{R"("mapClipArraySize": {"x": 100, "y": 100})", R"({"x": -4, "z": -4})", "at most 1024 tiles"},
                        Case{"", R"({"x": 1e39, "z": -4})", "Point 0"}}) {
    // Every pass overwrites the same document, so each bake reads its own case alone.
    Write("scenes/YardMap.prefab", Document(c.fields, c.point));
    const Korvane::UI::SceneMapBake bake = Korvane::UI::BakeSceneMap(root_, root_ / "scenes/Yard.scene");
    EXPECT_FALSE(bake.ok) << c.named;
    EXPECT_NE(bake.error.find("YardMap.prefab"), std::string::npos) << bake.error;
    EXPECT_NE(bake.error.find(c.named), std::string::npos) << bake.error;
  }
}

// The shipped maps' tiles in data/ are what the bake draws now: a change to a map document
// or to the level of its scene needs `korvane-mapbake --data data`.
TEST(ShippedMapTest, EveryCommittedMapIsWhatTheBakeDraws) {
  const fs::path data = KORVANE_DATA_DIR;
  int maps = 0;
  for (const auto& entry : fs::directory_iterator(data / "scenes")) {
    if (entry.path().extension() != ".scene") continue;
    // Made anew for each scene and destroyed at the end of the pass, before the next bake begins.
    engine::testing::Driver d;
    const Korvane::UI::SceneMapBake bake = Korvane::UI::BakeSceneMap(data, entry.path());
    ASSERT_TRUE(bake.ok) << bake.error;
    if (!bake.asked) continue;
    ++maps;
    const std::string name = entry.path().stem().string();
    std::string document;
    ASSERT_TRUE(engine::ReadFile(data / "scenes" / (name + "Map.prefab"), document));
    // Compared as text, so the layout of the committed document counts as well as its values.
    EXPECT_EQ(document, bake.mapDocument) << name;
    ASSERT_EQ(bake.snapshots.size(), 4u) << name;
    for (const MapSnapshot& tile : bake.snapshots) {
      std::string png;
      ASSERT_TRUE(engine::ReadFile(data / "scenes" / (tile.texture.name + ".png"), png)) << tile.texture.name;
      int width = 0, height = 0;
      std::vector<uint32_t> pixels;
      // The pictures are compared by their decoded pixels, not by their bytes: a file packed
      // differently with the same picture still passes.
      ASSERT_TRUE(Korvane::UI::DecodePng(png, width, height, pixels)) << tile.texture.name;
      EXPECT_EQ(width, tile.texture.width);
      EXPECT_EQ(height, tile.texture.height);
      // Wrapped in EXPECT_TRUE, so a mismatch prints the tile's name and not two long lists of
      // pixels.
      EXPECT_TRUE(pixels == tile.pixels) << tile.texture.name << " is out of date";
    }
  }
  // The loop skips scenes without a map in silence, so this count is what notices a map document
  // that has gone missing. It changes when a map is added or removed.
  EXPECT_EQ(maps, 6) << "the arena, the cooperative stages' yards and the hub";
}

// The phone's arena: the map document and tiles packed beside the scene, the minimap of the
// interface bundle, and the viewer drawing the four tiles into its target around the player.
class ShippedMapViewerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    equipment_test::DataContent().Install();
    engine::SceneRegistry::Register("PvpTestMatch", [] { engine::GameObject::Create("Floor"); }, "scenes/PvpTestMatch");
    Korvane::UI::MatchHudLoading::Install();
  }
  // The loading is uninstalled whatever the test did; the folder is deleted only if the test got
  // as far as naming one.
  void TearDown() override {
    Korvane::UI::MatchHudLoading::Uninstall();
    std::error_code ignored;
    if (!site_.empty()) fs::remove_all(site_, ignored);
  }

  engine::testing::Driver d;
  fs::path site_;
};

TEST_F(ShippedMapViewerTest, TheViewerDrawsTheArenasBakedTilesIntoItsTarget) {
  site_ = fs::temp_directory_path() / ("korvane-map-viewer-" + std::to_string(::getpid()));
  // Maps each path inside the data tree to the file's bytes; PackTree makes the bundles from it.
  std::map<std::string, std::string> tree;
  equipment_test::AddDataFolder(tree, "ui");
  for (const auto& entry : fs::directory_iterator(fs::path(KORVANE_DATA_DIR) / "scenes")) {
    const std::string file = entry.path().filename().string();
    // Finding the prefix at position 0 means the name starts with it. This keeps the arena's map
    // document and its tiles and leaves the files of other maps out.
    if (file.rfind("PvpTestMatchMap", 0) != 0) continue;
    std::string bytes;
    ASSERT_TRUE(engine::ReadFile(entry.path(), bytes));
    tree["scenes/" + file] = bytes;
  }
  const fs::path site = bundletest::PackTree(site_, tree);
  ASSERT_FALSE(site.empty());
  engine::StreamingAssets::SetPath(site.parent_path().string());
  AssetBundles::AssetBundleManagerBase::state().allowLoadFromFile = true;
  AssetBundles::AssetBundleManagerBase::SetBaseDownloadingURL(site.string());
  auto init = AssetBundles::AssetBundleManager::Initialize();
  ASSERT_TRUE(d.RunUntil([&] { return init->isDone(); }, 600));
  // Both are opened before the scene loads: ui holds the minimap, scenes the map document and its
  // tiles, and the scene's map and viewer are looked for right after the load.
  for (const char* bundle : {"ui", "scenes"}) {
    auto open = AssetBundles::AssetBundleManager::LoadAssetBundle(bundle);
    ASSERT_TRUE(d.RunUntil([&] { return open->isDone(); }, 600));
    ASSERT_FALSE(open->isError()) << bundle;
  }

  engine::SceneManager::LoadScene("PvpTestMatch", engine::LoadSceneMode::Additive);
  d.Step();
  const engine::Scene arena = engine::SceneManager::GetSceneByName("PvpTestMatch");
  // ASSERT, because front() on an empty list is undefined.
  ASSERT_FALSE(Map::actives().empty()) << "the arena's map made from its document";
  Map* map = Map::actives().front();
  EXPECT_TRUE(map->gameObject()->scene() == arena);
  ASSERT_EQ(map->snapshots.size(), 4u);
  // Each tile it names is packed beside the scene, a picture of the size it says.
  for (const engine::Texture2D& tile : map->snapshots) {
    // The tile is packed as raw bytes and loaded as a text asset under its name without an
    // extension; the picture appears only when those bytes are decoded.
    const auto text = AssetBundles::AssetBundleManager::LoadAsset<engine::TextAsset>("scenes", tile.name);
    ASSERT_NE(text, nullptr) << tile.name;
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;
    ASSERT_TRUE(Korvane::UI::DecodePng(std::string(text->bytes()), width, height, pixels)) << tile.name;
    EXPECT_EQ(width, tile.width);
    EXPECT_EQ(height, tile.height);
  }

  auto* player = engine::GameObject::Create("Player");
  // Makes this object the local player. It was created without a position being set, and the
  // viewer centres its drawing on it.
  Korvane::MapUser::MakeLocal(player);
  auto* viewer = Korvane::UI::UIProbe::Find("Minimap/Panel")->GetComponent<Korvane::UI::MapViewer>();
  ASSERT_NE(viewer, nullptr);
  d.Step();
  EXPECT_EQ(viewer->GetCurrentMap(), map);
  // The viewer took up the map in the step before. Clearing the record here leaves the blits of a
  // single step, so four draws mean four tiles drawn once each.
  engine::RenderRecord::current().Clear();
  d.Step();
  std::vector<engine::BlitRecord> draws;
  // Keeps the blits that go into the viewer's own target and have a named source texture; other
  // drawing of the same step is left out. The order of the record is kept, which lets the checks
  // below go by index.
  for (const engine::BlitRecord& blit : engine::RenderRecord::current().blits())
    if (blit.destination.texture == viewer->mapRenderTexture() && !blit.sourceTexture.empty()) draws.push_back(blit);
  ASSERT_EQ(draws.size(), 4u);
  // Around the player at the arena's centre: tile 0 (north-west) ends at the target's centre,
  // tile 3 (south-east) starts there.
  const float half = static_cast<float>(viewer->mapRenderTexture()->width) / 2;
  EXPECT_EQ(draws[0].sourceTexture, "PvpTestMatchMap_0");
  EXPECT_NEAR(draws[0].destinationRect->xMax(), half, 1e-2);
  // The target's y grows downwards: the northern tile's yMax is its southern edge and meets the
  // centre, where the southern tile's y begins.
  EXPECT_NEAR(draws[0].destinationRect->yMax(), half, 1e-2);
  EXPECT_EQ(draws[3].sourceTexture, "PvpTestMatchMap_3");
  EXPECT_NEAR(draws[3].destinationRect->x, half, 1e-2);
  EXPECT_NEAR(draws[3].destinationRect->y, half, 1e-2);
}

}  // namespace
