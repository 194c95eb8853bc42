// Terrain data: a terrain collider read from a scene file, and the block reads and writes of
// its paint weights and heights, with cells outside the map.

#include "engine/physics/physics.h"

#include <gtest/gtest.h>

#include "engine/core/game_object.h"
#include "engine/scene/scene_document.h"
#include "engine/testing/driver.h"

namespace {

using engine::AlphamapArray;
using engine::TerrainData;

// Checks how terrain data is stored, clipped and validated. The first test parses this scene and
// reads heights and weights back through the collider, the second writes and reads weight blocks
// on a bare TerrainData, and the third gives colliders map sizes that disagree with their weights.
// Weights lie flat in row, column, layer order, and reads outside the data give zero.
constexpr const char* kScene = R"({"objects": [{
  "name": "Ground", "localPosition": {"x": -50, "y": 0, "z": 10},
  "components": [{"type": "TerrainCollider", "fields": {"isTrigger": false, "terrainData": {
    "size": {"x": 100, "y": 20, "z": 60},
    "alphamapWidth": 2, "alphamapHeight": 2,
    "terrainLayers": [{"diffuseTexture": {"name": "Grass", "width": 512, "height": 512}},
                      {"diffuseTexture": {"name": "Mud"}}],
    "alphamaps": [1, 0,   0.25, 0.75,
                  0.5, 0.5,   0, 1],
    "heightmapResolution": 2, "heights": [0, 0.5, 0.25, 1]}}}]
}]})";

TEST(TerrainTest, ATerrainColliderLoadsItsDataFromASceneFile) {
  engine::testing::Driver d;
  engine::SceneDocument doc;
  ASSERT_TRUE(doc.Parse(kScene, "terrain.scene"));
  doc.Instantiate();
  engine::GameObject* ground = engine::GameObject::Find("Ground");
  ASSERT_NE(ground, nullptr);
  auto* terrain = ground->GetComponent<engine::TerrainCollider>();
  ASSERT_NE(terrain, nullptr);
  ASSERT_NE(ground->GetComponent<engine::Collider>(), nullptr) << "a terrain is a collider";
  const TerrainData& data = terrain->terrainData;
  EXPECT_EQ(data.size, (engine::Vector3{100, 20, 60}));
  // Stops the test here if a layer is missing, since both are indexed below.
  ASSERT_EQ(data.alphamapLayers(), 2);
  EXPECT_EQ(data.terrainLayers[0].diffuseTexture.name, "Grass");
  EXPECT_EQ(data.terrainLayers[0].diffuseTexture.width, 512);
  EXPECT_EQ(data.terrainLayers[1].diffuseTexture.name, "Mud");
  // Heights run along x first, so (1, 0) is the second entry: 0.5 * 20 = 10. Swapped axes would
  // pick 0.25 and give 5.
  EXPECT_FLOAT_EQ(data.GetHeight(1, 0), 10.0f) << "0.5 of size.y";
  EXPECT_FLOAT_EQ(data.GetHeight(1, 1), 20.0f);
  EXPECT_FLOAT_EQ(data.GetHeight(2, 0), 0.0f) << "outside the heightmap";

  const AlphamapArray all = data.GetAlphamaps(0, 0, 2, 2);
  struct Cell {
    int row, column, layer;
    float weight;
  };
  // Row 0, column 1, layer 1 is flat index (0 * 2 + 1) * 2 + 1 = 3, the 0.75. The last two cells
  // ask for a layer and a row that don't exist.
  const Cell cells[] = {{0, 0, 0, 1}, {0, 1, 1, 0.75f}, {1, 0, 0, 0.5f}, {1, 1, 1, 1}, {1, 1, 2, 0}, {2, 0, 0, 0}};
  for (const Cell& c : cells)
    EXPECT_FLOAT_EQ(all(c.row, c.column, c.layer), c.weight) << c.row << "," << c.column << "," << c.layer;
}

TEST(TerrainTest, BlockReadsAndWritesStayInsideTheMap) {
  TerrainData data;
  data.alphamapWidth = 3;
  data.alphamapHeight = 2;
  data.terrainLayers.resize(2);
  AlphamapArray block;
  block.height = 2;
  block.width = 2;
  block.layers = 2;
  block.values = {1, 2, 3, 4, 5, 6, 7, 8};  // [row][column][layer]
  // The block's other cells would land in column 3 or row 2, so only its first two values, 1 and
  // 2, are kept.
  data.SetAlphamaps(2, 1, block);           // only (row 1, column 2) is inside
  // The map had no weights yet; the write brings it to full size, 2 rows * 3 columns * 2 layers.
  EXPECT_EQ(data.alphamaps.size(), 12u);
  // Indices in the result count from the block's corner: its (1, 1) is row 1, column 2 of the map,
  // where the write landed.
  const AlphamapArray back = data.GetAlphamaps(1, 0, 3, 3);  // reaches past both edges
  EXPECT_FLOAT_EQ(back(1, 1, 0), 1.0f);
  EXPECT_FLOAT_EQ(back(1, 1, 1), 2.0f);
  EXPECT_FLOAT_EQ(back(1, 2, 0), 0.0f) << "past the last column";
  EXPECT_FLOAT_EQ(back(2, 0, 0), 0.0f) << "past the last row";

  EXPECT_EQ(back.width, 2) << "the block stops at the map's edge";
  EXPECT_EQ(back.height, 2);
}

TEST(TerrainTest, DeclaredAlphamapSizesThatDoNotMatchTheWeightsAreRefused) {
  engine::testing::Driver d;
  // A map is usable when width * height * layers equals the weights given: Exact has 2 * 3 * 2 =
  // 12, while Ragged declares 48 and brings 1.
  struct Case {
    const char* name;
    int width, height, layers;
    std::size_t weights;
    bool usable;
  } cases[] = {
      {"Huge", 4000, 4000, 4, 0, false},  // a file's size with nothing behind it
      {"Ragged", 4, 4, 3, 1, false},
      {"TooMany", 1, 1, 1, 2, false},
      {"Negative", -2, 2, 1, 0, false},
      {"Exact", 2, 3, 2, 12, true},
  };
  for (const Case& c : cases) {
    engine::GameObject* go = engine::GameObject::Create(c.name);
    auto* terrain = go->AddComponent<engine::TerrainCollider>();
    TerrainData& data = terrain->terrainData;
    // The heights are valid in every case, so only the weights can be refused.
    data.heightmapResolution = 2;
    data.heights = {0, 0, 0, 0};
    data.alphamapWidth = c.width;
    data.alphamapHeight = c.height;
    data.terrainLayers.resize(static_cast<std::size_t>(c.layers));
    data.alphamaps.assign(c.weights, 0.5f);
    EXPECT_EQ(data.alphamapsMatch(), c.usable) << c.name;
    const AlphamapArray all = data.GetAlphamaps(0, 0, c.width, c.height);
    EXPECT_LE(all.values.size(), c.weights) << c.name << ": never more than the weights supplied";
    // Ragged and TooMany do hold a 0.5 at the front, yet read as 0: a mismatched map is refused
    // whole.
    EXPECT_FLOAT_EQ(all(0, 0, 0), c.usable ? 0.5f : 0.0f) << c.name;
  }
  engine::Physics::SyncTransforms();
  for (const Case& c : cases) {
    int lines = 0;
    // Each matching line adds one, so a mismatch reported twice fails as surely as one never
    // reported.
    for (const auto& line : d.logs())
      lines += line.text.find(std::string("on '") + c.name + "' declares") != std::string::npos;
    EXPECT_EQ(lines, c.usable ? 0 : 1) << c.name;
  }
  EXPECT_TRUE(engine::Physics::Raycast({0.5f, 5, 0.5f}, {0, -1, 0})) << "the heightfield itself still collides";
}

}  // namespace
