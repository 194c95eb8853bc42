/*
 * Lays a grid of snapshot textures over a box in the world and draws it into the active render
 * target. Awake checks the authored fields and picks the shader; the tiles themselves are made on
 * the first drawing request, so the snapshots may still be filled in until then. Each request maps
 * world x-z to pixels around the inspected point. Enabled maps stand as raw pointers in a list
 * kept per world, which OnEnable and OnDisable keep in step.
 */
#include "character/player/map.h"

#include <algorithm>
#include <cmath>

#include "engine/core/debug.h"
#include "engine/core/transform.h"
#include "engine/core/world_local.h"
#include "engine/render/render_texture.h"

KORVANE_DEFINE_TYPE(Korvane::Map)

namespace Korvane {
namespace {

engine::WorldLocal<std::vector<Map*>> activeMaps;

}  // namespace

const std::vector<Map*>& Map::actives() { return activeMaps.Get(); }

float Map::mapBoundingBoxSizeX() const { return transform()->localScale().x * mapBoundingBox.size().x; }
float Map::mapBoundingBoxSizeY() const { return transform()->localScale().y * mapBoundingBox.size().y; }
float Map::mapBoundingBoxSizeZ() const { return transform()->localScale().z * mapBoundingBox.size().z; }

// Returns the name of the first bad field: the grid, then the scale, then the box. The height
// counts too, although the tiles use x and z alone. The isfinite test is needed because NaN makes
// v <= 0 false.
std::string Map::Validate() const {
  if (mapClipArraySize.x <= 0 || mapClipArraySize.y <= 0) return "mapClipArraySize";
  const engine::Vector3 scale = transform()->localScale();
  for (float v : {scale.x, scale.y, scale.z})
    if (!std::isfinite(v) || v <= 0) return "localScale";
  const engine::Vector3 size = mapBoundingBox.size();
  for (float v : {size.x, size.y, size.z})
    if (!std::isfinite(v) || v <= 0) return "mapBoundingBox";
  return {};
}

void Map::Awake() {
  initialized_ = false;
  if (const std::string field = Validate(); !field.empty()) {
    usable_ = false;
    engine::Debug::LogError("Map " + gameObject()->name() + ": " + field + " must be positive and finite");
  }
  mapClipMaterial_ = std::make_shared<engine::Material>();
  mapClipMaterial_->shader = !overrideMaterial.empty() ? overrideMaterial
                             : hasTransparency        ? kTransparentMapShader
                                                      : kMapShader;
  // Half of a tile's world size: a scaled box 100 wide in 4 columns gives 12.5. Skipped for an
  // unusable map, whose column count may be zero.
  if (usable_)
    mapClipExtent_ = {mapBoundingBoxSizeX() * 0.5f / mapClipArraySize.x, mapBoundingBoxSizeZ() * 0.5f / mapClipArraySize.y};
}

void Map::OnEnable() { activeMaps.Get().push_back(this); }
void Map::OnDisable() { std::erase(activeMaps.Get(), this); }

void Map::SetUpTiles() {
  // Set before the checks, so a map that fails them is not tried again and warns once.
  initialized_ = true;
  if (!usable_) return;
  const int columns = mapClipArraySize.x, rows = mapClipArraySize.y;
  if (snapshots.size() != static_cast<std::size_t>(columns) * rows) {
    engine::Debug::LogWarning("Map " + gameObject()->name() + " has " + std::to_string(snapshots.size()) +
                              " snapshots for a grid of " + std::to_string(columns) + " x " + std::to_string(rows) +
                              ": it draws nothing");
    return;
  }
  const float sx = mapBoundingBoxSizeX(), sz = mapBoundingBoxSizeZ();
  const engine::Vector3 origin = transform()->position() + mapBoundingBox.center;
  for (int j = 0; j < rows; ++j) {
    for (int i = 0; i < columns; ++i) {
      // Edges relative to the box centre: with sx = 100 and 4 columns, column 1 runs from -25 to
      // 0. Rows count down from the largest z.
      const float left = sx / columns * i - sx / 2, right = sx / columns * (i + 1) - sx / 2;
      const float top = sz / 2 - sz / rows * j, bottom = sz / 2 - sz / rows * (j + 1);
      MapClip clip;
      clip.localPosition = {(left + right) / 2, 0, (top + bottom) / 2};
      const float w = right - left + mapClipBoundingBoxMargin, h = top - bottom + mapClipBoundingBoxMargin;
      const engine::Vector3 centre = origin + clip.localPosition;
      clip.bounds = {centre.x - w / 2, centre.z - h / 2, w, h};
      clip.mapTexture = snapshots[i + j * columns];
      mapClips_.push_back(std::move(clip));
    }
  }
}

void Map::InternalRequestRendering(engine::Vector3 inspectPosition, engine::Vector2 inspectExtents) {
  if (!initialized_) SetUpTiles();
  const std::shared_ptr<engine::RenderTexture>& target = engine::RenderTexture::active();
  if (mapClips_.empty() || !target || inspectExtents.x <= 0 || inspectExtents.y <= 0) return;
  const float w = static_cast<float>(target->width), h = static_cast<float>(target->height);
  const float ex = inspectExtents.x, ez = inspectExtents.y;
  const engine::Vector3 origin = transform()->position() + mapBoundingBox.center;
  for (const MapClip& clip : mapClips_) {
    const engine::Vector3 d =
        origin + clip.localPosition - inspectPosition - engine::Vector3{mapClipExtent_.x, 0, mapClipExtent_.y};
    // A ratio of half-sizes equals that of the full sizes: an extent of 12.5 on a 200 pixel target
    // with ex = 50 is 50 pixels wide.
    const float width = mapClipExtent_.x * w / ex, height = mapClipExtent_.y * h / ez;
    const float x = (d.x / (2 * ex) + 0.5f) * w;
    // World z grows upwards and pixel y downwards, and d is the tile's lowest corner. With h =
    // 200, ez = 50 and height = 50, d.z = 25 gives 200 - 50 - 150 = 0: the tile touches the top.
    const float y = h - height - (d.z / (2 * ez) + 0.5f) * h;
    engine::Graphics::DrawTexture({x, y, width, height}, clip.mapTexture.name, mapClipMaterial_);
  }
}

void Map::DeclareFields(engine::Fields<Map>& f) {
  f.Field("mapDescription", &Map::mapDescription)
      .Field("enableCeilingChecking", &Map::enableCeilingChecking)
      .Field("ceilingLayer", &Map::ceilingLayer)
      .Field("mapBoundingBox", &Map::mapBoundingBox)
      .Field("mapClipBoundingBoxMargin", &Map::mapClipBoundingBoxMargin)
      .Field("hasTransparency", &Map::hasTransparency)
      .Field("overrideMaterial", &Map::overrideMaterial)
      .Field("mapClipArraySize", &Map::mapClipArraySize)
      .Field("snapshots", &Map::snapshots)
      .Field("maxSidePixels", &Map::maxSidePixels)
      .Field("mapBackground", &Map::mapBackground)
      .Field("drawnMapMaterial", &Map::drawnMapMaterial)
      .Field("realMapLayerMask", &Map::realMapLayerMask)
      .Field("drawBoundingBox", &Map::drawBoundingBox)
      .Field("boundingBoxColor", &Map::boundingBoxColor)
      .Field("drawMapClipsBoundingBoxes", &Map::drawMapClipsBoundingBoxes);
}

}  // namespace Korvane
