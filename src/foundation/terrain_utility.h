#pragma once
// TerrainUtility: which terrain collider a collider is, and which paint layer's texture
// lies under a world point (for impact and footstep surfaces).
//
// Both remember their answers in the current world for as long as the world lives: a
// collider once found to be a terrain, and each terrain's paint weights, read once on the
// first texture request (a terrain repainted later keeps its first-read weights). Keys are
// object handles, so a destroyed terrain's entry never answers for a new one.
// Main thread only.

#include "engine/math/vector3.h"
#include "engine/physics/collider.h"
#include "engine/physics/terrain.h"
#include "engine/render/texture.h"

namespace Utilities {

class TerrainUtility {
 public:
  TerrainUtility() = delete;

  // The collider as a terrain collider when its exact type is TerrainCollider; else null.
  static engine::TerrainCollider* GetTerrain(engine::Collider* collider);
  // The texture of the strongest paint layer at the weight-map cell nearest to the point
  // (points outside the terrain take the nearest edge cell; on equal weights the lower
  // layer wins); null for a null terrain or one without layers. The texture is the one in
  // the terrain's layer definitions (valid while those are not changed).
  static const engine::Texture2D* GetMainTexture(engine::TerrainCollider* terrain, engine::Vector3 position);
};

}  // namespace Utilities
