#pragma once
// Terrain as data: a heightfield and paint-layer (splat) weights over a rectangle of the x-z
// plane that starts at the terrain collider's position and spans `size`.
//
// - Heights: heightmapResolution x heightmapResolution samples, row (z) by row, each 0..1
//   of size.y.
// - Paint weights: alphamapHeight rows (z) x alphamapWidth columns (x) x one weight per
//   layer, stored row by row, then column, then layer; layer i is terrainLayers[i].
// Both load from a scene file as the fields of a TerrainCollider:
//
//   {"type": "TerrainCollider", "fields": {"terrainData": {
//      "size": {"x": 100, "y": 20, "z": 100}, "alphamapWidth": 2, "alphamapHeight": 2,
//      "terrainLayers": [{"diffuseTexture": {"name": "Grass"}}, {"diffuseTexture": {"name": "Mud"}}],
//      "alphamaps": [1, 0,  0, 1,  0.5, 0.5,  0, 1],
//      "heightmapResolution": 2, "heights": [0, 0.5, 0.5, 1]}}}
//
// The paint weights count only when their list holds exactly alphamapHeight x alphamapWidth
// x layers values: a declared size that does not match the weights supplied is refused (the
// terrain then has no paint weights, and physics logs an error naming its object), so a
// file's declared size never decides how much memory a read takes. Heights missing from a
// shorter list read as 0 here; physics refuses such a heightfield.

#include <string>
#include <vector>

#include "engine/math/vector3.h"
#include "engine/physics/collider.h"
#include "engine/render/texture.h"

namespace engine {

struct TerrainLayer {
  Texture2D diffuseTexture;
  static void DeclareFields(Fields<TerrainLayer>& f) { f.Field("diffuseTexture", &TerrainLayer::diffuseTexture); }
};

// A block of paint weights [row (z), column (x), layer].
struct AlphamapArray {
  int height = 0;  // rows
  int width = 0;   // columns
  int layers = 0;
  std::vector<float> values;

  float operator()(int row, int column, int layer) const;
};

struct TerrainData {
  Vector3 size{1, 1, 1};
  int heightmapResolution = 0;
  std::vector<float> heights;
  int alphamapWidth = 0;
  int alphamapHeight = 0;
  std::vector<float> alphamaps;
  std::vector<TerrainLayer> terrainLayers;

  int alphamapLayers() const { return static_cast<int>(terrainLayers.size()); }
  // Whether the weights supplied match the declared size.
  bool alphamapsMatch() const;
  // The weights of the block of `width` columns and `height` rows from (x, y); cells outside
  // the map read as 0. The block stops at the map's far edges (and holds nothing when the
  // weights are refused), so it is never larger than the weights supplied.
  AlphamapArray GetAlphamaps(int x, int y, int width, int height) const;
  // Writes the block at (x, y); cells outside the map are left out.
  void SetAlphamaps(int x, int y, const AlphamapArray& block);
  // The height in world units of sample (x, z), 0 outside the map.
  float GetHeight(int x, int z) const;

  static void DeclareFields(Fields<TerrainData>& f) {
    f.Field("size", &TerrainData::size)
        .Field("heightmapResolution", &TerrainData::heightmapResolution)
        .Field("heights", &TerrainData::heights)
        .Field("alphamapWidth", &TerrainData::alphamapWidth)
        .Field("alphamapHeight", &TerrainData::alphamapHeight)
        .Field("alphamaps", &TerrainData::alphamaps)
        .Field("terrainLayers", &TerrainData::terrainLayers);
  }
};

class TerrainCollider final : public Collider {
  KORVANE_DECLARE_TYPE(TerrainCollider, Collider, "TerrainCollider")

 public:
  TerrainData terrainData;

  static void DeclareFields(Fields<TerrainCollider>& f) { f.Field("terrainData", &TerrainCollider::terrainData); }
};

}  // namespace engine
