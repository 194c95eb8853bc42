// Terrain data: a terrain collider read from a scene file, and the block reads and writes of
// its paint weights and heights, with cells outside the map.

#include "engine/physics/terrain.h"

#include <gtest/gtest.h>

#include "engine/core/game_object.h"
#include "engine/scene/scene_document.h"
#include "engine/testing/driver.h"

namespace {

using engine::AlphamapArray;
using engine::TerrainData;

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
  ASSERT_EQ(data.alphamapLayers(), 2);
  EXPECT_EQ(data.terrainLayers[0].diffuseTexture.name, "Grass");
  EXPECT_EQ(data.terrainLayers[0].diffuseTexture.width, 512);
  EXPECT_EQ(data.terrainLayers[1].diffuseTexture.name, "Mud");
  EXPECT_FLOAT_EQ(data.GetHeight(1, 0), 10.0f) << "0.5 of size.y";
  EXPECT_FLOAT_EQ(data.GetHeight(1, 1), 20.0f);
  EXPECT_FLOAT_EQ(data.GetHeight(2, 0), 0.0f) << "outside the heightmap";

  const AlphamapArray all = data.GetAlphamaps(0, 0, 2, 2);
  struct Cell {
    int row, column, layer;
    float weight;
  };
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
  data.SetAlphamaps(2, 1, block);           // only (row 1, column 2) is inside
  EXPECT_EQ(data.alphamaps.size(), 12u);
  const AlphamapArray back = data.GetAlphamaps(1, 0, 3, 3);  // reaches past both edges
  EXPECT_FLOAT_EQ(back(1, 1, 0), 1.0f);
  EXPECT_FLOAT_EQ(back(1, 1, 1), 2.0f);
  EXPECT_FLOAT_EQ(back(1, 2, 0), 0.0f) << "past the last column";
  EXPECT_FLOAT_EQ(back(2, 0, 0), 0.0f) << "past the last row";

  TerrainData ragged;  // a list shorter than its dimensions, as a hand-written file may have
  ragged.alphamapWidth = 4;
  ragged.alphamapHeight = 4;
  ragged.terrainLayers.resize(3);
  ragged.alphamaps = {0.5f};
  const AlphamapArray read = ragged.GetAlphamaps(0, 0, 4, 4);
  EXPECT_FLOAT_EQ(read(0, 0, 0), 0.5f);
  EXPECT_FLOAT_EQ(read(3, 3, 2), 0.0f);
}

}  // namespace
