// The map's model: tiles drawn into the active target, marker registration and the
// registry's news to viewers, marker layers and template names.
#include "character/player/map.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "character/player/map_marker.h"
#include "engine/core/game_object.h"
#include "engine/core/object.h"
#include "engine/core/transform.h"
#include "engine/render/render_texture.h"
#include "engine/testing/driver.h"

namespace {

using Korvane::Map;
using Korvane::MapManager;
using Korvane::MapMarker;
using Korvane::MapMarkerLayerData;
using Korvane::MapMarkerLayerMask;
using Korvane::MapMarkerPrefab;
using Korvane::MapMarkerPrefabDatabase;

// Runs each test under its own engine driver and supplies maps centred on the origin. DrawWhole
// turns one rendering request into the list of blits it recorded, so the tests judge tile names
// and rectangles, never pixels.
class MapModelTest : public ::testing::Test {
 protected:
  Map* MakeMap(engine::Vector3 size, int columns, int rows, int snapshots) {
    auto* go = engine::GameObject::Create("Map");
    // The object stays inactive until every field is filled, so the map comes up with its box,
    // grid and tiles already in place.
    go->SetActive(false);
    auto* map = go->AddComponent<Map>();
    // The box is a centre and half sizes: a size of {20, 10, 20} is stored as {10, 5, 10}.
    map->mapBoundingBox = {{0, 0, 0}, size * 0.5f};
    map->mapClipArraySize = {columns, rows};
    // The number of tiles is passed apart from the grid so that a test can make the two disagree.
    for (int i = 0; i < snapshots; ++i) map->snapshots.push_back({"tile" + std::to_string(i), 64, 64});
    go->SetActive(true);
    return map;
  }
  // Draws the map's whole box into a 100 × 100 target and returns its tile draws.
  std::vector<engine::BlitRecord> DrawWhole(Map* map, engine::Vector2 extents) {
    auto target = std::make_shared<engine::RenderTexture>(100, 100, 0);
    engine::RenderTexture::SetActive(target);
    // A test may draw more than once; without this the second list would still hold the first
    // draw's tiles.
    engine::RenderRecord::current().Clear();
    map->InternalRequestRendering({0, 0, 0}, extents);
    // The target belongs to this call, so it stops being the active one before it goes. The blits
    // are read afterwards and returned by value.
    engine::RenderTexture::SetActive(nullptr);
    return engine::RenderRecord::current().blits();
  }

  engine::testing::Driver driver;
};

TEST_F(MapModelTest, TilesFillTheirQuartersRowZeroAtTheLargestZ) {
  Map* map = MakeMap({20, 10, 20}, 2, 2, 4);
  const auto draws = DrawWhole(map, {10, 10});
  ASSERT_EQ(draws.size(), 4u);
  // 100 pixels show 20 units, so a tile 10 units wide takes 50 pixels. Tiles run along a row
  // first: tile2 is row 1, column 0.
  const struct { const char* tile; float x, y; } expected[] = {
      {"tile0", 0, 0}, {"tile1", 50, 0}, {"tile2", 0, 50}, {"tile3", 50, 50}};
  for (std::size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(expected[i].tile);
    EXPECT_EQ(draws[i].sourceTexture, expected[i].tile);
    ASSERT_TRUE(draws[i].destinationRect.has_value());
    EXPECT_NEAR(draws[i].destinationRect->x, expected[i].x, 1e-3);
    EXPECT_NEAR(draws[i].destinationRect->y, expected[i].y, 1e-3);
    EXPECT_NEAR(draws[i].destinationRect->width, 50, 1e-3);
    EXPECT_NEAR(draws[i].destinationRect->height, 50, 1e-3);
    EXPECT_EQ(draws[i].shader, Map::kMapShader);
  }
  // Half the range doubles every tile about the inspected point.
  const auto closer = DrawWhole(map, {5, 5});
  ASSERT_EQ(closer.size(), 4u);
  // Now 100 pixels show 10 units, 10 pixels each. The first tile starts at x -10 and the view at
  // -5, which puts its left side at -50 and makes it 100 wide.
  EXPECT_NEAR(closer[0].destinationRect->x, -50, 1e-3);
  EXPECT_NEAR(closer[0].destinationRect->width, 100, 1e-3);
}

TEST_F(MapModelTest, ATileCountOffTheGridDrawsNothing) {
  // Three tiles for four cells: the map draws none of them rather than a part, yet still counts as
  // initialized.
  Map* map = MakeMap({20, 10, 20}, 2, 2, 3);
  EXPECT_TRUE(DrawWhole(map, {10, 10}).empty());
  EXPECT_TRUE(map->initialized());
}

TEST_F(MapModelTest, TileHalfSizesFollowTheBoxAndGrid) {
  Map* map = MakeMap({40, 10, 40}, 4, 4, 16);
  // A box 40 wide in 4 columns has tiles 10 wide, whose half is 5.
  EXPECT_FLOAT_EQ(map->mapClipExtent().x, 5);
  EXPECT_FLOAT_EQ(map->mapClipExtent().y, 5);
  EXPECT_EQ(Map::actives(), std::vector<Map*>{map});
  map->SetEnabled(false);
  EXPECT_TRUE(Map::actives().empty());
}

TEST_F(MapModelTest, ABadGridIsRefusedWithItsFieldNamed) {
  // Zero columns times two rows equals the zero tiles passed, so comparing counts would find
  // nothing wrong; Validate has to name the grid itself.
  Map* map = MakeMap({20, 10, 20}, 0, 2, 0);
  EXPECT_EQ(map->Validate(), "mapClipArraySize");
  EXPECT_TRUE(DrawWhole(map, {10, 10}).empty());
  // The grid and tile count fit here, and a box without height is still refused.
  Map* flat = MakeMap({20, 0, 20}, 1, 1, 1);
  EXPECT_EQ(flat->Validate(), "mapBoundingBox");
}

TEST_F(MapModelTest, MarkersRegisterOnceAndViewersHearOfLaterOnes) {
  std::vector<MapMarker*> markers;
  for (int i = 0; i < 3; ++i) {
    markers.push_back(engine::GameObject::Create("M")->AddComponent<MapMarker>());
    markers.back()->SetActive(true);
  }
  int raised = 0;
  std::vector<MapMarker*> heard;
  // Markers already registered come back as the result and are not sent to the callback, which
  // hears only of later ones. The viewer's address is the key it unregisters with.
  const auto& before = MapManager::instance().RegisterMapViewer(this, [&](MapMarker* m) {
    ++raised;
    heard.push_back(m);
  });
  EXPECT_EQ(before, markers);

  auto* late = engine::GameObject::Create("Late")->AddComponent<MapMarker>();
  late->SetActive(true);
  // Activating twice registers once: one call to the viewer, and 3 + 1 = 4 markers.
  late->SetActive(true);
  EXPECT_EQ(raised, 1);
  EXPECT_EQ(heard, std::vector<MapMarker*>{late});
  EXPECT_EQ(MapManager::instance().mapMarkers().size(), 4u);

  late->SetActive(false);
  late->SetActive(false);
  EXPECT_EQ(MapManager::instance().mapMarkers().size(), 3u);
  // Destroying an active marker takes it out of the registry.
  engine::Object::Destroy(markers[0]->gameObject());
  // Destroy takes effect during the step, so the count is read after it.
  driver.Step();
  EXPECT_EQ(MapManager::instance().mapMarkers().size(), 2u);
  // The callback refers to locals of this test, so it must be unregistered before they go.
  // Reactivating the marker afterwards leaves the count of calls at 1.
  MapManager::instance().UnregisterMapViewer(this);
  late->SetActive(true);
  EXPECT_EQ(raised, 1);
}

TEST_F(MapModelTest, LayersMasksAndNames) {
  auto* marker = engine::GameObject::Create("M")->AddComponent<MapMarker>();
  // Without the table: -1, 0 and the empty text.
  EXPECT_EQ(MapMarkerLayerMask::NameToLayer("Ally"), -1);
  // These checks must come before Load, which fills a table shared by all callers.
  EXPECT_EQ(MapMarkerLayerMask::GetMask({"Ally"}), 0);
  EXPECT_EQ(MapMarkerLayerMask::LayerToName(1), "");

  MapMarkerLayerMask::Load(MapMarkerLayerData{.customLayers = {"Ally", "Enemy"}});
  // Custom layers count from 1, so Ally is bit 1 (2) and Enemy bit 2 (4), together 6. An unknown
  // name adds no bit.
  EXPECT_EQ(MapMarkerLayerMask::GetMask({"Ally", "Enemy"}), 6);
  EXPECT_EQ(MapMarkerLayerMask::GetMask({"Ally", "Nobody"}), 2);
  EXPECT_EQ(MapMarkerLayerMask::LayerToName(1), "Ally");
  EXPECT_EQ(MapMarkerLayerMask::NameToLayer("Enemy"), 2);

  marker->SetMapMarkerLayer("Enemy");
  EXPECT_EQ(marker->mapMarkerConfig.mapMarkerLayer, 2);
  // Neither of these names moves the marker off layer 2.
  marker->SetMapMarkerLayer("Default");
  marker->SetMapMarkerLayer("Nobody");
  EXPECT_EQ(marker->mapMarkerConfig.mapMarkerLayer, 2);
}

TEST_F(MapModelTest, TemplatesAreNamedByTheirPlaceAndLoadedById) {
  MapMarkerPrefabDatabase database;
  // Every template starts with the same id, 9, so the later lookup by 3 works only because
  // FixDatabase numbers them by their place.
  for (const char* name : {"A", "B", "C", "Enemy Flag"}) database.prefabs.push_back({.id = 9, .prefabName = name, .mapMarkerConfig = {}});
  database.prefabs[3].mapMarkerConfig.markerSize = 24;
  database.FixDatabase();
  EXPECT_EQ(database.prefabs[3].GetAssetName(database), "MapMarkerPrefab_enemy_flag_#3");
  // A template outside the database is named by the number of templates in it, 4, and not by its
  // own id, 7.
  const MapMarkerPrefab stray{.id = 7, .prefabName = "Stray", .mapMarkerConfig = {}};
  EXPECT_EQ(stray.GetAssetName(database), "MapMarkerPrefab_stray_#4");
  MapMarkerPrefabDatabase::SetLoaded(database);

  auto* marker = engine::GameObject::Create("M")->AddComponent<MapMarker>();
  marker->LoadMapMarkerConfigFromDatabase(3);
  EXPECT_FLOAT_EQ(marker->mapMarkerConfig.markerSize, 24);
  EXPECT_EQ(marker->loadedPrefab(), 3);
  marker->LoadMapMarkerConfigFromDatabase(42);  // unknown: left as it was, logged once
  marker->LoadMapMarkerConfigFromDatabase(42);
  EXPECT_FLOAT_EQ(marker->mapMarkerConfig.markerSize, 24);
  EXPECT_EQ(marker->loadedPrefab(), 3);
  // Loading by id records the template in loadedPrefab and leaves this field at -1.
  EXPECT_EQ(marker->mapMarkerPrefab, -1);
}

}  // namespace
