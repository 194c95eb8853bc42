#pragma once
// The map's floor plan as level designers draw it: a MapDrawer with MapPolygon children (each
// an outline of MapPolygonPoint children), baked into one flat, up-facing mesh: the additive
// polygons united, the subtractive ones cut out, the result triangulated. Run by the content
// tools, never during play.

#include <cstdint>
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/math/color.h"
#include "engine/math/vector2.h"
#include "engine/math/vector3.h"
#include "engine/render/material.h"

namespace Korvane::UI {

class MapPolygonPoint : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(MapPolygonPoint, engine::Behaviour, "Korvane.UI.MapPolygonPoint")
};

enum class MapPolygonType : int32_t { Additive = 0, Substractive = 1 };

class MapPolygon : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(MapPolygon, engine::Behaviour, "Korvane.UI.MapPolygon")

 public:
  MapPolygonType mapPolygonType = MapPolygonType::Additive;

  MapPolygonPoint* AddMapPolygonPoint(engine::Vector3 localPosition);
  // Tidies the children first: each point's object is renamed after its place, and points
  // dropped under another point move up to the polygon. Inactive points are included.
  std::vector<MapPolygonPoint*> GetMapPolygonPoints();
  std::vector<engine::Vector3> GetMapPolygonPointPositions();

  static void DeclareFields(engine::Fields<MapPolygon>& f) { f.Field("mapPolygonType", &MapPolygon::mapPolygonType); }
};

class MapDrawer : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(MapDrawer, engine::Behaviour, "Korvane.UI.MapDrawer")

 public:
  // Outline every polygon under the drawer while one of them is selected, not only that one.
  bool drawAllMapPolygon = true;

  struct ClippedPolygon {
    std::vector<engine::Vector2> points;
    std::vector<ClippedPolygon> holeClippedPolygons;
  };

  MapPolygon* AddMapPolygon(engine::Vector3 localPosition);
  // The plan's outlines at a hundredth of a unit: additive polygons united, subtractive cut out.
  std::vector<ClippedPolygon> ClipPolygons() const;
  // The floor mesh in the drawer's local space, yOffset above the drawer, every face up.
  engine::Mesh BakeMap(float yOffset) const;

  static void DeclareFields(engine::Fields<MapDrawer>& f) { f.Field("drawAllMapPolygon", &MapDrawer::drawAllMapPolygon); }
};

// A closed line the authoring view draws.
struct MapOutline {
  std::vector<engine::Vector3> points;
  engine::Color color;
};

// What the authoring view outlines while `selected` is selected: the polygon alone, or every
// polygon of a drawer above it that draws all; each through its points at the polygon's own
// height, green when additive and red when subtractive, only with two points or more.
std::vector<MapOutline> MapPolygonOutlines(MapPolygon& selected);

// The triangles of a simple polygon with holes (x, z as the points' x, y), three corners
// each, counter-clockwise seen from above; the holes are bridged into the outline first.
std::vector<engine::Vector2> TriangulateWithHoles(const MapDrawer::ClippedPolygon& polygon);

}  // namespace Korvane::UI
