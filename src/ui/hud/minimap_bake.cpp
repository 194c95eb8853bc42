/*
 * Bakes a scene's map into picture tiles. BakeSceneMap reads the scene and its map document,
 * reduces the scene to its colliders, builds both in a temporary scene and hands back the tiles
 * with the document's new text; it writes no file itself. The tiles are drawn with Cairo:
 * RenderMapSnapshots projects collider boxes and plan triangles through the map's camera, sorts
 * them by depth and fills them from the farthest to the nearest. SetUpMapCamera frames the whole
 * box, and MapTileProjection narrows that to one tile at a time.
 */
#include "ui/hud/minimap_bake.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <nlohmann/json.hpp>
#include <set>

#include "engine/content/template_sources.h"
#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/core/world.h"
#include "engine/physics/collider.h"
#include "engine/prefs/files.h"
#include "engine/physics/physics.h"
#include "engine/render/render_texture.h"
#include "engine/scene/scene_document.h"
#include "ui/hud/minimap_authoring.h"

namespace Korvane::UI {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

// The camera sits this far above the box's centre.
constexpr float kCameraOriginOffset = 0;
// The plan lies this far above its drawer, over the floor it outlines.
constexpr float kFloorOffset = 0.05f;
// The longest tile side and the most tiles a document may ask for.
constexpr int kMaxSidePixels = 4096;
constexpr long long kMaxTiles = 1024;
// What a floor plan is drawn in when its material has no colour.
constexpr engine::Color kFloorColour{0.55f, 0.6f, 0.65f, 1};

// Maps the given box to -1..1 on each axis, for a view that looks along negative z. With left 0
// and right 50, x = 0 goes to -1 and x = 50 to 1; with planes 0 and 10, z = 0 goes to -1 and z =
// -10 to 1. No pair of sides may be equal, as each difference is a divisor.
engine::Matrix4x4 Ortho(float left, float right, float bottom, float top, float nearPlane, float farPlane) {
  engine::Matrix4x4 p = engine::Matrix4x4::zero;
  p(0, 0) = 2 / (right - left);
  p(0, 3) = -(right + left) / (right - left);
  p(1, 1) = 2 / (top - bottom);
  p(1, 3) = -(top + bottom) / (top - bottom);
  p(2, 2) = -2 / (farPlane - nearPlane);
  p(2, 3) = -(farPlane + nearPlane) / (farPlane - nearPlane);
  p(3, 3) = 1;
  return p;
}

struct CairoSurface {
  // Must be declared before cr: members are initialised in order of declaration, and the context
  // is made from the surface.
  cairo_surface_t* surface;
  cairo_t* cr;
  CairoSurface(int width, int height)
      : surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height)), cr(cairo_create(surface)) {}
  ~CairoSurface() {
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
  }
  // The struct owns both handles, and a copy would release them a second time.
  CairoSurface(const CairoSurface&) = delete;
  CairoSurface& operator=(const CairoSurface&) = delete;
};

// Cairo delivers the PNG in pieces, so each call appends to the string behind closure.
cairo_status_t AppendPng(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

struct PngReader {
  // A reference, so the string must outlive the reader.
  const std::string& bytes;
  std::size_t at = 0;
};
cairo_status_t ReadPng(void* closure, unsigned char* data, unsigned int length) {
  auto* reader = static_cast<PngReader*>(closure);
  // at stays within the size, so the subtraction cannot wrap. Too few bytes left is a read error,
  // which is how a truncated PNG makes DecodePng fail.
  if (reader->bytes.size() - reader->at < length) return CAIRO_STATUS_READ_ERROR;
  std::memcpy(data, reader->bytes.data() + reader->at, length);
  reader->at += length;
  return CAIRO_STATUS_SUCCESS;
}

// Cairo's pixels are premultiplied; the tiles are opaque or clear, which read the same.
std::vector<uint32_t> PixelsOf(cairo_surface_t* surface) {
  // Cairo requires a flush before its pixel memory is read directly.
  cairo_surface_flush(surface);
  const int width = cairo_image_surface_get_width(surface), height = cairo_image_surface_get_height(surface);
  // A row in Cairo's memory may be longer than its pixels, so rows are copied one by one and the
  // result is packed without gaps, top row first.
  const int stride = cairo_image_surface_get_stride(surface);
  const unsigned char* data = cairo_image_surface_get_data(surface);
  std::vector<uint32_t> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  for (int y = 0; y < height; ++y)
    std::memcpy(&pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width)], data + static_cast<std::ptrdiff_t>(y) * stride,
                static_cast<std::size_t>(width) * 4);
  return pixels;
}

// One thing the camera sees from above: a collider's footprint or a triangle of the plan.
struct Shape {
  // Distance from the camera downwards; the shapes are sorted by it.
  float depth;
  std::vector<engine::Vector3> screen;  // pixels from the bottom left
  engine::Color colour;
};

bool Finite(engine::Vector3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// The first field of the map document a bake cannot work with, or empty.
std::string CheckMapDocument(const Map& map) {
  if (std::string field = map.Validate(); !field.empty()) return "Korvane.Map." + field + " must be positive and finite";
  // Widened before the multiplication, since 65536 by 65536 would overflow an int and could slip
  // under the limit.
  if (static_cast<long long>(map.mapClipArraySize.x) * map.mapClipArraySize.y > kMaxTiles)
    return "Korvane.Map.mapClipArraySize must make at most " + std::to_string(kMaxTiles) + " tiles";
  if (map.maxSidePixels <= 0 || map.maxSidePixels > kMaxSidePixels)
    return "Korvane.Map.maxSidePixels must lie between 1 and " + std::to_string(kMaxSidePixels);
  if (!Finite(map.transform()->position())) return "the map's position must be finite";
  std::vector<MapPolygonPoint*> points;
  // Inactive points are checked as well because the outline uses them too. A position that is not
  // finite has to be stopped before PathOf casts it to int64_t, which is undefined for such a
  // value.
  map.GetComponentsInChildren(points, true);
  for (const MapPolygonPoint* point : points)
    if (!Finite(point->transform()->position()))
      return "the outline point " + point->gameObject()->name() + " must lie at a finite position";
  return {};
}

}  // namespace

std::string MapDocumentName(std::string_view sceneName) { return std::string(sceneName) + "Map"; }
// Index 3 of a scene named Arena gives "ArenaMap_3".
std::string MapSnapshotName(std::string_view sceneName, int index) {
  return MapDocumentName(sceneName) + "_" + std::to_string(index);
}

void SetUpMapCamera(const Map& map, engine::Camera& camera) {
  const float sx = map.mapBoundingBoxSizeX(), sy = map.mapBoundingBoxSizeY(), sz = map.mapBoundingBoxSizeZ();
  camera.orthographic = true;
  camera.nearClipPlane = 0;
  camera.farClipPlane = sy;
  camera.orthographicSize = std::max(sx, sz);
  // The view starts at the height of the box's centre and reaches one full box height down. With
  // the centre at y = 10 and a height of 20 it covers 10 down to -10.
  const engine::Vector3 origin =
      map.transform()->position() + map.mapBoundingBox.center + engine::Vector3{0, kCameraOriginOffset, 0};
  // A quarter turn about x points the camera straight down, with world z running up the picture.
  const engine::Matrix4x4 placement = engine::Matrix4x4::TRS(origin, engine::Quaternion::Euler(90, 0, 0), {1, 1, 1});
  engine::Matrix4x4 flip = engine::Matrix4x4::identity;
  // The placement looks along positive z but the projection expects negative z, so the view's z
  // axis is mirrored.
  flip(2, 2) = -1;
  camera.SetWorldToCameraMatrix(flip * placement.inverse());
  camera.SetProjectionMatrix(Ortho(-sx / 2, sx / 2, -sz / 2, sz / 2, 0, sy));
}

// Column 0 is the left edge and row 0 the top one, where z is largest. For a box 100 by 100 cut
// into 4 columns and 2 rows, column 1 spans x from -25 to 0 and row 0 spans z from 50 down to 0,
// both measured from the centre.
engine::Matrix4x4 MapTileProjection(const Map& map, int column, int row) {
  const float sx = map.mapBoundingBoxSizeX(), sy = map.mapBoundingBoxSizeY(), sz = map.mapBoundingBoxSizeZ();
  const int columns = std::max(1, map.mapClipArraySize.x), rows = std::max(1, map.mapClipArraySize.y);
  const float left = sx / columns * column - sx / 2, right = sx / columns * (column + 1) - sx / 2;
  const float top = sz / 2 - sz / rows * row, bottom = sz / 2 - sz / rows * (row + 1);
  return Ortho(left, right, bottom, top, 0, sy);
}

engine::Bounds MapCapturedVolume(const Map& map) {
  const float sx = map.mapBoundingBoxSizeX(), sy = map.mapBoundingBoxSizeY(), sz = map.mapBoundingBoxSizeZ();
  const engine::Vector3 centre = map.transform()->position() + map.mapBoundingBox.center;
  // Centred half a height and 0.05 below the box's centre: a centre at y = 10 with a height of 20
  // gives a volume centred at y = -0.05. The second triple holds half sizes.
  return {{centre.x, centre.y - (sy * 0.5f + 0.05f), centre.z}, {sx / 2, sy / 2, sz / 2}};
}

void MapTilePixels(const Map& map, int& width, int& height) {
  const float w = map.mapBoundingBoxSizeX() / std::max(1, map.mapClipArraySize.x);
  const float h = map.mapBoundingBoxSizeZ() / std::max(1, map.mapClipArraySize.y);
  const int side = std::max(1, map.maxSidePixels);
  // The longer side of a tile gets maxSidePixels and the other follows the tile's shape, with at
  // least one pixel. A tile of 50 by 25 units at 1024 comes out as 1024 by 512; a square one gets
  // the full side both ways.
  width = w >= h ? side : std::max(1, static_cast<int>(std::lround(side * w / h)));
  height = h >= w ? side : std::max(1, static_cast<int>(std::lround(side * h / w)));
}

// Expects floor in world space, as its vertices go straight into the camera's projection, and a
// map that has passed CheckMapDocument. The snapshots come row by row from the top left, in the
// order of the numbers in their names.
std::vector<MapSnapshot> RenderMapSnapshots(Map& map, const engine::Mesh& floor, const std::string& baseName) {
  engine::Camera* camera = map.GetComponent<engine::Camera>();
  if (!camera) camera = map.gameObject()->AddComponent<engine::Camera>();
  SetUpMapCamera(map, *camera);
  int width = 0, height = 0;
  MapTilePixels(map, width, height);
  // Cairo does the drawing; the target has the size of a tile so that WorldToScreenPoint answers
  // in that tile's pixels.
  camera->targetTexture = std::make_shared<engine::RenderTexture>(width, height, 24);
  camera->targetTexture->name = baseName;

  // Collected once for all tiles, since only the projection changes from tile to tile.
  std::vector<engine::Collider*> colliders;
  std::vector<engine::GameObject*> roots;
  map.gameObject()->scene().GetRootGameObjects(roots);
  for (engine::GameObject* root : roots) {
    std::vector<engine::Collider*> found;
    root->transform()->GetComponentsInChildren(found);
    colliders.insert(colliders.end(), found.begin(), found.end());
  }
  const engine::Color floorColour =
      map.drawnMapMaterial.HasProperty("_Color") ? map.drawnMapMaterial.GetColor("_Color") : kFloorColour;
  const float sy = map.mapBoundingBoxSizeY();
  // Tests depth alone. What lies beside the tile is cut off by Cairo at the edge of the surface.
  const auto seen = [&](float depth) { return depth >= 0 && depth <= sy; };

  std::vector<MapSnapshot> snapshots;
  const int columns = map.mapClipArraySize.x, rows = map.mapClipArraySize.y;
  for (int row = 0; row < rows; ++row) {
    for (int column = 0; column < columns; ++column) {
      // Has to come before the shapes are built, because their screen points depend on this tile's
      // projection.
      camera->SetProjectionMatrix(MapTileProjection(map, column, row));
      std::vector<Shape> shapes;
      for (const engine::Collider* collider : colliders) {
        if (!collider->enabled || collider->isTrigger) continue;
        // The & 31 keeps the shift within the mask's 32 bits; layer 3, for example, tests the bit
        // of value 8.
        if (((1u << (collider->gameObject()->layer() & 31)) & static_cast<uint32_t>(map.realMapLayerMask)) == 0) continue;
        // The footprint is the top of the axis-aligned bounds, so a sphere or a turned box is
        // drawn as an upright rectangle. A collider whose top rises above the camera is left out
        // whole, even if its lower part lies in view.
        const engine::Bounds b = collider->bounds();
        const float top = b.max().y;
        const engine::Vector3 centre = camera->WorldToScreenPoint({b.center.x, top, b.center.z});
        if (!seen(centre.z)) continue;
        // Higher geometry lighter, so that walls stand out of the floor they stand on.
        const float shade = 0.35f + 0.55f * std::clamp(1 - centre.z / sy, 0.0f, 1.0f);
        // The shade runs from 0.9 at the camera's height to 0.35 at the bottom of the view;
        // halfway down it is 0.625.
        shapes.push_back({centre.z,
                          {camera->WorldToScreenPoint({b.min().x, top, b.min().z}),
                           camera->WorldToScreenPoint({b.max().x, top, b.min().z}),
                           camera->WorldToScreenPoint({b.max().x, top, b.max().z}),
                           camera->WorldToScreenPoint({b.min().x, top, b.max().z})},
                          {shade, shade, shade, 1}});
      }
      for (std::size_t t = 0; t + 2 < floor.triangles.size(); t += 3) {
        Shape shape{0, {}, floorColour};
        for (int k = 0; k < 3; ++k)
          shape.screen.push_back(camera->WorldToScreenPoint(floor.vertices[static_cast<std::size_t>(floor.triangles[t + k])]));
        // The plan is level and the camera looks straight down, so one corner's depth stands for
        // the triangle.
        shape.depth = shape.screen[0].z;
        if (seen(shape.depth)) shapes.push_back(std::move(shape));
      }
      // Farthest first, so that nearer shapes paint over what lies below them. The stable sort
      // keeps shapes of equal depth in the order they were added, with plan triangles over
      // colliders, and the picture does not vary between bakes.
      std::stable_sort(shapes.begin(), shapes.end(), [](const Shape& a, const Shape& b) { return a.depth > b.depth; });

      CairoSurface picture(width, height);
      cairo_t* cr = picture.cr;
      // Hard edges: a bake gives the same pixels wherever it runs.
      cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
      const engine::Color bg = map.mapBackground;
      cairo_set_source_rgba(cr, bg.r, bg.g, bg.b, bg.a);
      // SOURCE stores the background with its own alpha in every pixel; the shapes are then laid
      // over it.
      cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
      cairo_paint(cr);
      cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
      for (const Shape& shape : shapes) {
        cairo_new_path(cr);
        // Screen points count up from the bottom and Cairo counts down from the top, hence height
        // - p.y. The first line_to on an empty path only sets the starting point.
        for (const engine::Vector3& p : shape.screen) cairo_line_to(cr, p.x, height - p.y);
        cairo_close_path(cr);
        cairo_set_source_rgba(cr, shape.colour.r, shape.colour.g, shape.colour.b, shape.colour.a);
        cairo_fill(cr);
      }
      MapSnapshot snapshot;
      // Numbered along the rows: with 4 columns, row 1 and column 2 make tile 6.
      snapshot.texture.name = baseName + "_" + std::to_string(column + row * columns);
      snapshot.texture.width = width;
      snapshot.texture.height = height;
      snapshot.pixels = PixelsOf(picture.surface);
      cairo_surface_write_to_png_stream(picture.surface, &AppendPng, &snapshot.png);
      snapshots.push_back(std::move(snapshot));
    }
  }
  camera->targetTexture.reset();
  // Puts back the projection of the whole box, which the tiles had replaced.
  SetUpMapCamera(map, *camera);
  return snapshots;
}

// On failure returns false and leaves the three outputs untouched.
bool DecodePng(const std::string& png, int& width, int& height, std::vector<uint32_t>& pixels) {
  PngReader reader{png};
  cairo_surface_t* surface = cairo_image_surface_create_from_png_stream(&ReadPng, &reader);
  const bool ok = cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS;
  if (ok) {
    width = cairo_image_surface_get_width(surface);
    height = cairo_image_surface_get_height(surface);
    pixels = PixelsOf(surface);
  }
  cairo_surface_destroy(surface);
  return ok;
}

namespace {

// The bake sees a scene's geometry only: its other components (network manager, rules,
// templates) would run their own start-up in the bake's world.
void KeepGeometry(Json& objects) {
  static const std::set<std::string, std::less<>> kinds = {"BoxCollider", "SphereCollider", "CapsuleCollider",
                                                          "MeshCollider", "TerrainCollider"};
  // Also ends the recursion when an object's children are not a list.
  if (!objects.is_array()) return;
  for (Json& object : objects) {
    if (!object.is_object()) continue;
    if (auto components = object.find("components"); components != object.end() && components->is_array()) {
      Json kept = Json::array();
      for (const Json& component : *components) {
        const auto type = component.find("type");
        if (type != component.end() && type->is_string() && kinds.count(type->get<std::string>())) kept.push_back(component);
      }
      *components = std::move(kept);
    }
    // An object left without components stays in the tree, so that colliders further down keep
    // their parents.
    if (auto children = object.find("children"); children != object.end()) KeepGeometry(*children);
  }
}

// The document's Map component, the root's.
Json* MapComponentOf(Json& document) {
  // The result points into document, so it is valid only while document lives and its component
  // list is not resized. Anything but exactly one root object gives null.
  auto objects = document.find("objects");
  if (objects == document.end() || !objects->is_array() || objects->size() != 1) return nullptr;
  auto components = (*objects)[0].find("components");
  if (components == (*objects)[0].end() || !components->is_array()) return nullptr;
  for (Json& component : *components)
    if (component.is_object() && component.value("type", "") == Map::StaticType().name) return &component;
  return nullptr;
}

}  // namespace

SceneMapBake BakeSceneMap(const fs::path& dataFolder, const fs::path& scene) {
  SceneMapBake result;
  const std::string sceneName = scene.stem().string();
  // A scene file with the stem Arena looks for ArenaMap.prefab in its own folder.
  const fs::path documentFile = scene.parent_path() / (MapDocumentName(sceneName) + ".prefab");
  std::error_code ec;
  if (!fs::exists(documentFile, ec)) {
    // A scene without a map document is no failure: ok is set and the function returns before
    // asked is.
    result.ok = true;
    return result;
  }
  result.asked = true;
  const engine::ContentDocument sceneText = engine::ReadContentDocument(dataFolder, scene);
  const engine::ContentDocument mapText = engine::ReadContentDocument(dataFolder, documentFile);
  if (!sceneText.ok || !mapText.ok) {
    result.error = !sceneText.ok ? sceneText.error : mapText.error;
    return result;
  }
  // The document is rewritten as it is written (placements and all), made as it is packed.
  std::string mapSource;
  if (!engine::ReadFile(documentFile, mapSource)) {
    result.error = documentFile.string() + ": cannot read it";
    return result;
  }
  // Parsing with exceptions off turns malformed text into a value that is not an object, which the
  // test below catches.
  Json sceneTree = Json::parse(sceneText.text, nullptr, false);
  Json mapTree = Json::parse(mapSource, nullptr, false);
  Json* mapComponent = mapTree.is_object() ? MapComponentOf(mapTree) : nullptr;
  if (!sceneTree.is_object() || !mapComponent) {
    result.error = (!sceneTree.is_object() ? scene : documentFile).string() +
                   (!sceneTree.is_object() ? ": the scene cannot be read" : ": its one root object must hold a Korvane.Map");
    return result;
  }
  if (auto objects = sceneTree.find("objects"); objects != sceneTree.end()) KeepGeometry(*objects);
  // The results are dropped; the calls touch the authoring types before the documents that may
  // name them are parsed and built.
  MapPolygonPoint::StaticType();
  MapPolygon::StaticType();
  MapDrawer::StaticType();
  engine::SceneDocument sceneDocument, mapDocument;
  // Parses the reduced tree rather than the text that was read, so only colliders are made from
  // the scene.
  if (!sceneDocument.Parse(sceneTree.dump(), scene.string())) {
    result.error = scene.string() + ": the scene cannot be read";
    return result;
  }
  if (!mapDocument.Parse(mapText.text, documentFile.string())) {
    result.error = documentFile.string() + ": the map document cannot be read (its error is logged)";
    return result;
  }
  engine::World& world = engine::World::Current();
  // From here on a failure sets the error and falls through instead of returning, because the
  // objects and the temporary scene must be removed at the end.
  const engine::Scene bakeScene = world.CreateScene(sceneName, scene.string());
  sceneDocument.Instantiate(bakeScene);
  mapDocument.Instantiate(bakeScene);
  // Collider bounds are read during drawing and have to match the placements just made.
  engine::Physics::SyncTransforms();
  Map* map = nullptr;
  std::vector<engine::GameObject*> roots;
  bakeScene.GetRootGameObjects(roots);
  for (engine::GameObject* root : roots)
    if (!map) map = root->GetComponent<Map>();
  if (!map) {
    result.error = documentFile.string() + ": its Korvane.Map was not made";
  } else if (const std::string wrong = CheckMapDocument(*map); !wrong.empty()) {
    result.error = documentFile.string() + ": " + wrong;
  } else {
    engine::Mesh floor;
    if (const MapDrawer* drawer = map->GetComponentInChildren<MapDrawer>(true)) {
      floor = drawer->BakeMap(kFloorOffset);
      // BakeMap answers in the drawer's local space, while the drawing needs world space. Without
      // a drawer the floor stays empty and the tiles show colliders only.
      for (engine::Vector3& v : floor.vertices) v = drawer->transform()->TransformPoint(v);
    }
    result.snapshots = RenderMapSnapshots(*map, floor, MapDocumentName(sceneName));
    // mapComponent points into mapTree, so the assignment below replaces the list of snapshots in
    // the very tree that is dumped next. The ordered JSON type keeps the other keys in the order
    // they had.
    Json named = Json::array();
    for (const MapSnapshot& snapshot : result.snapshots)
      named.push_back({{"name", snapshot.texture.name}, {"width", snapshot.texture.width}, {"height", snapshot.texture.height}});
    (*mapComponent)["fields"]["snapshots"] = std::move(named);
    result.mapDocument = mapTree.dump(1) + "\n";
    result.ok = true;
  }
  // Reached after success and failure alike; the objects go first, then the scene that held them.
  for (engine::GameObject* root : roots) engine::Object::DestroyImmediate(root);
  world.RemoveScene(bakeScene);
  return result;
}

}  // namespace Korvane::UI
