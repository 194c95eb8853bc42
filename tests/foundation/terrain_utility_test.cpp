// The terrain texture under a point: cell rounding and clamping at the edges, ties between
// layers, the exact-type test for terrain colliders, and the per-world first-read caches.

#include "foundation/terrain_utility.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "engine/core/game_object.h"
#include "engine/testing/driver.h"

namespace {

using engine::TerrainCollider;
using engine::Vector3;
using Utilities::TerrainUtility;

class BoxCollider : public engine::Collider {
  KORVANE_TYPE(BoxCollider, engine::Collider, "Test.TerrainUtility.BoxCollider")
};

class TerrainUtilityTest : public ::testing::Test {
 protected:
  // A 100 x 60 terrain at (-50, 0, 10) with 4 x 2 weight cells over three layers.
  TerrainUtilityTest() {
    auto* go = engine::GameObject::Create("Ground");
    go->transform()->SetPosition({-50, 0, 10});
    terrain = go->AddComponent<TerrainCollider>();
    engine::TerrainData& data = terrain->terrainData;
    data.size = {100, 10, 60};
    data.alphamapWidth = 4;
    data.alphamapHeight = 2;
    for (const char* name : {"Grass", "Mud", "Rock"}) data.terrainLayers.push_back({{name, 0, 0}});
    // Row 0: grass, mud, a tie of grass and rock, rock. Row 1: mud, a tie of mud and rock, rock, grass.
    data.alphamaps = {
        1, 0, 0,  0, 1, 0,  0.5f, 0, 0.5f,  0, 0, 1,
        0, 1, 0,  0, 0.5f, 0.5f,  0, 0, 1,  1, 0, 0,
    };
  }
  std::string TextureAt(Vector3 p) {
    const engine::Texture2D* t = TerrainUtility::GetMainTexture(terrain, p);
    return t ? t->name : "null";
  }
  engine::testing::Driver d;
  TerrainCollider* terrain;
};

TEST_F(TerrainUtilityTest, TheStrongestLayerOfTheNearestCellWithEdgesAndTies) {
  struct Case {
    float x, z;  // world point; the terrain covers x -50..50, z 10..70
    const char* texture;
    const char* why;
  };
  const Case cases[] = {
      {-50, 10, "Grass", "the corner cell"},
      {-38, 10, "Grass", "0.48 of a cell rounds down"},
      {-37, 10, "Mud", "0.52 of a cell rounds up"},
      {-12.5f, 10, "Grass", "1.5 cells: halves go to the even cell, 2"},
      {12.5f, 10, "Grass", "2.5 cells: to the even cell, 2"},
      {13, 10, "Rock", "2.52 cells: cell 3"},
      {0, 10, "Grass", "cell 2: grass and rock tie, the lower layer wins"},
      {50, 10, "Rock", "the far edge maps to the last cell"},
      {-500, -500, "Grass", "outside, below both edges: the first cell"},
      {500, 900, "Grass", "outside, beyond both edges: the last cell (row 1, column 3)"},
      {-25, 70, "Mud", "row 1, cell 1: mud and rock tie"},
      {std::numeric_limits<float>::quiet_NaN(), 10, "Grass", "a point that is not a number takes the first cell"},
  };
  for (const Case& c : cases) EXPECT_EQ(TextureAt({c.x, 0, c.z}), c.texture) << c.x << "," << c.z << ": " << c.why;
}

TEST_F(TerrainUtilityTest, WeightsAreReadOnceAndTerrainsWithoutLayersGiveNull) {
  EXPECT_EQ(TextureAt({-50, 0, 10}), "Grass");
  terrain->terrainData.alphamaps[0] = 0;  // repainted at run time
  terrain->terrainData.alphamaps[2] = 1;
  EXPECT_EQ(TextureAt({-50, 0, 10}), "Grass") << "the first-read weights stay";
  EXPECT_EQ(TerrainUtility::GetMainTexture(nullptr, {0, 0, 0}), nullptr);

  auto* bare = engine::GameObject::Create("Bare")->AddComponent<TerrainCollider>();
  bare->terrainData.alphamapWidth = 2;
  bare->terrainData.alphamapHeight = 2;
  EXPECT_EQ(TerrainUtility::GetMainTexture(bare, {0, 0, 0}), nullptr);
  auto* flat = engine::GameObject::Create("Flat")->AddComponent<TerrainCollider>();
  flat->terrainData.size = {0, 0, 0};  // a degenerate size never divides into a crash
  flat->terrainData.alphamapWidth = 1;
  flat->terrainData.alphamapHeight = 1;
  flat->terrainData.terrainLayers.push_back({{"Sand", 0, 0}});
  flat->terrainData.alphamaps = {1};
  ASSERT_NE(TerrainUtility::GetMainTexture(flat, {3, 0, 3}), nullptr);
  EXPECT_EQ(TerrainUtility::GetMainTexture(flat, {3, 0, 3})->name, "Sand");

  {
    engine::testing::Driver other;  // another world reads its own terrains
    auto* fresh = engine::GameObject::Create("Ground")->AddComponent<TerrainCollider>();
    fresh->terrainData = terrain->terrainData;
    const engine::Texture2D* t = TerrainUtility::GetMainTexture(fresh, {-50, 0, 10});
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->name, "Rock") << "the repainted weights, read fresh";
  }
}

TEST_F(TerrainUtilityTest, OnlyATerrainColliderIsATerrain) {
  EXPECT_EQ(TerrainUtility::GetTerrain(nullptr), nullptr);
  EXPECT_EQ(TerrainUtility::GetTerrain(terrain), terrain);
  EXPECT_EQ(TerrainUtility::GetTerrain(terrain), terrain) << "the cached answer";
  auto* box = engine::GameObject::Create("Box")->AddComponent<BoxCollider>();
  EXPECT_EQ(TerrainUtility::GetTerrain(box), nullptr);
}

}  // namespace
