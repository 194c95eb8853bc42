/*
 * Answers two surface queries, with lookup tables held per world. GetTerrain narrows a collider to
 * a terrain and remembers only successes. GetMainTexture turns a world point into a weight-map
 * cell through NearestCell, scans that cell's layers for the strongest, and returns its diffuse
 * texture.
 */
#include "foundation/terrain_utility.h"

#include <cmath>
#include <unordered_map>

#include "engine/core/ref.h"
#include "engine/core/transform.h"
#include "engine/core/world_local.h"
#include "engine/math/mathf.h"

namespace Utilities {

namespace {

struct Caches {
  std::unordered_map<engine::Ref<engine::Collider>, engine::Ref<engine::TerrainCollider>> colliderToTerrainDictionary;
  std::unordered_map<engine::Ref<engine::TerrainCollider>, engine::AlphamapArray> terrainToAlphaMapDictionary;
};

engine::WorldLocal<Caches> caches;

// The nearest cell to a point `offset` into a side of length `size` split into `count`
// cells, clamped to the map; degenerate sizes and non-finite points give an edge, not a
// crash.
int NearestCell(float offset, float size, int count) {
  if (count <= 0) return 0;
  const float scaled = offset / size * static_cast<float>(count);
  // Zero offset over zero size gives NaN, which would slip past both comparisons below.
  if (std::isnan(scaled)) return 0;
  if (scaled <= 0.0f) return 0;
  // Catches infinity and huge values before they are rounded to an int. With size 100 and count
  // 10, offset 37 scales to 3.7 and gives cell 4, while 95 scales to 9.5 and stops here at 9.
  if (scaled >= static_cast<float>(count - 1)) return count - 1;
  return engine::Mathf::Clamp(engine::Mathf::RoundToInt(scaled), 0, count - 1);
}

}  // namespace

engine::TerrainCollider* TerrainUtility::GetTerrain(engine::Collider* collider) {
  if (!collider) return nullptr;
  Caches& c = caches.Get();
  const engine::Ref<engine::Collider> key(collider);
  if (auto it = c.colliderToTerrainDictionary.find(key); it != c.colliderToTerrainDictionary.end()) {
    // A handle that no longer resolves falls through to the type check.
    if (engine::TerrainCollider* terrain = it->second.Get()) return terrain;
  }
  // Comparing type descriptors by address rejects subclasses too, and makes the static_cast below
  // valid.
  if (&collider->GetType() != &engine::TypeOf<engine::TerrainCollider>()) return nullptr;
  auto* terrain = static_cast<engine::TerrainCollider*>(collider);
  c.colliderToTerrainDictionary[key] = terrain;
  return terrain;
}

const engine::Texture2D* TerrainUtility::GetMainTexture(engine::TerrainCollider* terrain, engine::Vector3 position) {
  if (!terrain) return nullptr;
  const engine::TerrainData& data = terrain->terrainData;
  Caches& c = caches.Get();
  const engine::Ref<engine::TerrainCollider> key(terrain);
  auto it = c.terrainToAlphaMapDictionary.find(key);
  if (it == c.terrainToAlphaMapDictionary.end())
    it = c.terrainToAlphaMapDictionary
             .emplace(key, data.GetAlphamaps(0, 0, data.alphamapWidth, data.alphamapHeight))
             .first;
  const engine::AlphamapArray& weights = it->second;

  const engine::Vector3 origin = terrain->transform()->position();
  // Only the terrain's position is subtracted, so its rotation and scale play no part; world x
  // picks the column and z the row.
  const int column = NearestCell(position.x - origin.x, data.size.x, weights.width);
  const int row = NearestCell(position.z - origin.z, data.size.z, weights.height);
  int strongest = 0;
  for (int layer = 1; layer < weights.layers; ++layer)
    if (weights(row, column, layer) > weights(row, column, strongest)) strongest = layer;
  // The remembered weights can be older than the terrain data, so the index is checked against the
  // current layers before use.
  if (data.terrainLayers.empty() || strongest >= data.alphamapLayers()) return nullptr;
  return &data.terrainLayers[static_cast<std::size_t>(strongest)].diffuseTexture;
}

}  // namespace Utilities
