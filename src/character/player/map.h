#pragma once
// Map: one mapped area of a scene, a grid of top-down snapshot tiles laid over a box, which
// draws into whatever render target is active when a viewer asks. Every enabled map is in
// actives(), in the order they were enabled; the viewer takes the first when it has none.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/math/bounds.h"
#include "engine/math/color.h"
#include "engine/math/rect.h"
#include "engine/math/vector2.h"
#include "engine/math/vector3.h"
#include "engine/render/material.h"
#include "engine/render/texture.h"

namespace Korvane {

struct IntVector2 {
  int32_t x = 0;
  int32_t y = 0;
  static void DeclareFields(engine::Fields<IntVector2>& f) { f.Field("x", &IntVector2::x).Field("y", &IntVector2::y); }
};

// One tile set up for drawing.
struct MapClip {
  engine::Vector3 localPosition;  // tile centre relative to the box centre, y 0
  engine::Rect bounds{0, 0, 0, 0};  // world x-z, grown by the margin (outlines only)
  engine::Texture2D mapTexture;
};

class Map : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(Map, engine::Behaviour, "Korvane.Map")

 public:
  static constexpr const char* kMapShader = "QeMapSystem/MapShader";
  static constexpr const char* kTransparentMapShader = "QeMapSystem/TransparentMapShader";

  // ---- authored
  std::string mapDescription;
  bool enableCeilingChecking = true;
  int32_t ceilingLayer = -1;
  engine::Bounds mapBoundingBox{{0, 0, 0}, {5, 5, 5}};
  float mapClipBoundingBoxMargin = 0;
  bool hasTransparency = false;
  std::string overrideMaterial;  // a shader name; empty: the map's own
  IntVector2 mapClipArraySize{1, 1};
  // Row 0 at the largest z; index = column + row × columns.
  std::vector<engine::Texture2D> snapshots;
  // Read only by the snapshot bake: a tile's longer side in pixels, what the tiles start
  // from, the floor plan's colour ("_Color") and the layers of the level's geometry drawn.
  int32_t maxSidePixels = 512;
  engine::Color mapBackground{0, 0, 0, 1};
  engine::Material drawnMapMaterial;
  int32_t realMapLayerMask = -1;
  // The authoring view's outlines: the captured volume, and each tile's rectangle.
  bool drawBoundingBox = true;
  engine::Color boundingBoxColor{1, 1, 1, 0.7f};
  bool drawMapClipsBoundingBoxes = false;

  static const std::vector<Map*>& actives();

  float mapBoundingBoxSizeX() const;
  float mapBoundingBoxSizeY() const;
  float mapBoundingBoxSizeZ() const;
  engine::Vector2 mapClipExtent() const { return mapClipExtent_; }
  const std::vector<MapClip>& mapClips() const { return mapClips_; }
  bool initialized() const { return initialized_; }
  const std::shared_ptr<engine::Material>& mapClipMaterial() const { return mapClipMaterial_; }

  // Draws the tiles so that the world rectangle centred on inspectPosition (x, z) with the
  // half-sizes inspectExtents fills the active render target.
  void InternalRequestRendering(engine::Vector3 inspectPosition, engine::Vector2 inspectExtents);

  // The first field a map cannot be drawn with ("mapClipArraySize" …), or empty.
  std::string Validate() const;

  static void DeclareFields(engine::Fields<Map>& f);

 protected:
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  void SetUpTiles();

  bool initialized_ = false;
  bool usable_ = true;
  std::shared_ptr<engine::Material> mapClipMaterial_;
  engine::Vector2 mapClipExtent_;
  std::vector<MapClip> mapClips_;
};

}  // namespace Korvane
