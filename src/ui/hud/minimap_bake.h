#pragma once
// The map's tiles, baked by the content tools (korvane-mapbake), never during play. A scene
// that shows a map keeps its map document beside it, "<scene>Map.prefab": the Map with its
// box and grid, and a MapDrawer whose polygons are the floor plan. The bake looks down on
// the scene's geometry and the plan through the map's orthographic camera, one tile at a
// time, and writes each tile as "<scene>Map_<index>.png" beside the scene, naming them in
// the document's snapshots.
//
// A tile shows, over the map's background, the footprints of the level's colliders on
// realMapLayerMask and the floor plan in drawnMapMaterial's "_Color", lower ones first, each
// only when it lies within the camera's depth (the box's centre down to SY below it).

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "character/player/map.h"
#include "engine/math/matrix4x4.h"
#include "engine/render/camera.h"
#include "engine/render/material.h"
#include "engine/render/texture.h"

namespace Korvane::UI {

// The map camera: orthographic, near plane 0, far plane SY, size the larger of SX and SZ,
// at the map's position plus the box's centre, looking straight down with world +z at the
// top of the picture, its projection spanning the whole box.
void SetUpMapCamera(const Map& map, engine::Camera& camera);
// The camera's projection narrowed to one tile: row 0 at the largest z.
engine::Matrix4x4 MapTileProjection(const Map& map, int column, int row);
// The volume the camera captures as the authoring view shows it (with drawBoundingBox):
// SX × SY × SZ, its centre SY × 0.5 + 0.05 below the box's centre.
engine::Bounds MapCapturedVolume(const Map& map);
// A tile's size in pixels: its longer side maxSidePixels, the other in proportion (at least 1).
void MapTilePixels(const Map& map, int& width, int& height);

struct MapSnapshot {
  engine::Texture2D texture;      // its name and size, as the map document names it
  std::vector<uint32_t> pixels;   // 0xAARRGGBB, rows from the top
  std::string png;
};

// Every tile of the map, index = column + row × columns, through the camera on the map's
// object (added when it has none). `floor` is the floor plan in world space (may be empty).
std::vector<MapSnapshot> RenderMapSnapshots(Map& map, const engine::Mesh& floor, const std::string& baseName);

struct SceneMapBake {
  bool asked = false;  // the scene has a map document
  bool ok = false;
  std::string error;   // names the file and the field
  std::vector<MapSnapshot> snapshots;
  std::string mapDocument;  // the document with its snapshots named
};

std::string MapDocumentName(std::string_view sceneName);  // "<scene>Map"
std::string MapSnapshotName(std::string_view sceneName, int index);  // "<scene>Map_<index>"

// Bakes the map of `scene`, a scene file of the data folder, in the current world (which
// it leaves as it found it).
SceneMapBake BakeSceneMap(const std::filesystem::path& dataFolder, const std::filesystem::path& scene);

// A PNG's pixels as 0xAARRGGBB rows from the top; false when the bytes are no PNG.
bool DecodePng(const std::string& png, int& width, int& height, std::vector<uint32_t>& pixels);

}  // namespace Korvane::UI
