/*
 * Turns a hierarchy of outline objects into a flat triangle mesh. The points' world x and z go
 * onto an integer grid, Boost.Geometry unites and cuts the outlines there, and each resulting
 * polygon is split into triangles that BakeMap moves into the drawer's local space.
 * MapPolygonOutlines takes a shorter way from the same points to coloured lines, without clipping.
 * Both ways read the points through GetMapPolygonPoints, which renames and reparents objects, so
 * even drawing the outlines can change the hierarchy.
 */
#include "ui/hud/minimap_authoring.h"

#include <boost/geometry.hpp>
#include <boost/geometry/geometries/multi_polygon.hpp>
#include <boost/geometry/geometries/point_xy.hpp>
#include <boost/geometry/geometries/polygon.hpp>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "engine/core/game_object.h"
#include "engine/core/transform.h"

KORVANE_DEFINE_TYPE(Korvane::UI::MapPolygonPoint)
KORVANE_DEFINE_TYPE(Korvane::UI::MapPolygon)
KORVANE_DEFINE_TYPE(Korvane::UI::MapDrawer)

namespace Korvane::UI {
namespace {

namespace bg = boost::geometry;
using Point = bg::model::d2::point_xy<int64_t>;
using Polygon = bg::model::polygon<Point>;
using MultiPolygon = bg::model::multi_polygon<Polygon>;

// Grid steps per world unit. The cast to int64_t cuts toward zero: 1.239 becomes 123 and is read
// back as 1.23, and -1.239 becomes -123.
constexpr float kResolution = 100;

// One polygon's outline on the grid, with world z as the plan's y. It comes as a multi-polygon so
// that the result can also be empty.
MultiPolygon PathOf(MapPolygon& polygon) {
  Polygon path;
  for (const engine::Vector3& p : polygon.GetMapPolygonPointPositions()) {
    const Point point(static_cast<int64_t>(p.x * kResolution), static_cast<int64_t>(p.z * kResolution));
    // Points at the same hundredth are one point.
    if (!path.outer().empty() && bg::equals(path.outer().back(), point)) continue;
    path.outer().push_back(point);
  }
  MultiPolygon result;
  // Fewer than three distinct points enclose nothing; the empty result leaves the plan as it was
  // in a union or a difference.
  if (path.outer().size() < 3) return result;
  // Boost.Geometry expects closed rings in its own winding, while designers may place points
  // either way round, so the ring is closed and turned here before any set operation.
  bg::correct(path);
  result.push_back(std::move(path));
  return result;
}

std::vector<engine::Vector2> RingOf(const Polygon::ring_type& ring) {
  std::vector<engine::Vector2> points;
  for (std::size_t i = 0; i + 1 < ring.size(); ++i)  // the closing point repeats the first
    points.push_back({static_cast<float>(ring[i].x()) / kResolution, static_cast<float>(ring[i].y()) / kResolution});
  return points;
}

// Twice the signed area of the triangle o, a, b: positive when b lies left of the line from o to
// a, zero when the three are in line. (0,0), (1,0), (0,1) gives 1.
double Cross(engine::Vector2 o, engine::Vector2 a, engine::Vector2 b) {
  return static_cast<double>(a.x - o.x) * (b.y - o.y) - static_cast<double>(a.y - o.y) * (b.x - o.x);
}
// The shoelace sum, positive for a counter-clockwise ring. The unit square taken counter-clockwise
// adds up 0 + 1 + 1 + 0 and gives 1; taken the other way it gives -1.
double SignedArea(const std::vector<engine::Vector2>& ring) {
  double area = 0;
  for (std::size_t i = 0; i < ring.size(); ++i) area += Cross({0, 0}, ring[i], ring[(i + 1) % ring.size()]);
  return area / 2;
}
// True only for a crossing inside both segments. Segments that share an end or merely touch give a
// zero among the four products and do not count, so a bridge is not blocked by the edges that meet
// at its own ends. OnSegment covers the corner a bridge would run through.
bool SegmentsCross(engine::Vector2 a, engine::Vector2 b, engine::Vector2 c, engine::Vector2 d) {
  const double d1 = Cross(c, d, a), d2 = Cross(c, d, b), d3 = Cross(a, b, c), d4 = Cross(a, b, d);
  return ((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0));
}
// Whether p lies on the open segment a-b.
bool OnSegment(engine::Vector2 p, engine::Vector2 a, engine::Vector2 b) {
  if (Cross(a, b, p) != 0) return false;
  if ((p.x == a.x && p.y == a.y) || (p.x == b.x && p.y == b.y)) return false;
  return std::min(a.x, b.x) <= p.x && p.x <= std::max(a.x, b.x) && std::min(a.y, b.y) <= p.y && p.y <= std::max(a.y, b.y);
}
bool InTriangle(engine::Vector2 p, engine::Vector2 a, engine::Vector2 b, engine::Vector2 c) {
  // Strictly inside: a vertex on an edge (the bridge's ends, corners in line) blocks nothing.
  return Cross(a, b, p) > 0 && Cross(b, c, p) > 0 && Cross(c, a, p) > 0;
}

}  // namespace

MapPolygonPoint* MapPolygon::AddMapPolygonPoint(engine::Vector3 localPosition) {
  // The child count before the new object is made is the index it will have, which agrees with the
  // numbering in GetMapPolygonPoints.
  auto* go = engine::GameObject::Create("Point " + std::to_string(transform()->childCount()), transform());
  go->transform()->SetLocalPosition(localPosition);
  return go->AddComponent<MapPolygonPoint>();
}

std::vector<MapPolygonPoint*> MapPolygon::GetMapPolygonPoints() {
  // A point dragged onto another in the hierarchy would otherwise drop out of the outline's order.
  for (int i = 0; i < transform()->childCount(); ++i) {
    engine::Transform* child = transform()->GetChild(i);
    if (!child->gameObject()->GetComponent<MapPolygonPoint>()) continue;
    child->gameObject()->SetName("Point " + std::to_string(i));
    // Runs backwards because SetParent takes the point out of this child's list; going forwards
    // would skip the sibling that moves into its place.
    for (int j = child->childCount() - 1; j >= 0; --j)
      if (engine::Transform* under = child->GetChild(j); under->gameObject()->GetComponent<MapPolygonPoint>())
        under->SetParent(transform());
  }
  std::vector<MapPolygonPoint*> points;
  GetComponentsInChildren(points, true);
  return points;
}

std::vector<engine::Vector3> MapPolygon::GetMapPolygonPointPositions() {
  std::vector<engine::Vector3> positions;
  // World positions, so that polygons whose objects are placed or turned differently can be
  // combined in one plan.
  for (const MapPolygonPoint* point : GetMapPolygonPoints()) positions.push_back(point->transform()->position());
  return positions;
}

MapPolygon* MapDrawer::AddMapPolygon(engine::Vector3 localPosition) {
  auto* go = engine::GameObject::Create("MapPolygon", transform());
  go->transform()->SetLocalPosition(localPosition);
  return go->AddComponent<MapPolygon>();
}

// Works in two passes: additive polygons are united as they are met, and subtractive ones are put
// aside and cut out afterwards. A cut therefore applies to the whole plan, wherever its object
// stands in the hierarchy.
std::vector<MapDrawer::ClippedPolygon> MapDrawer::ClipPolygons() const {
  MultiPolygon plan;
  std::vector<MapPolygon*> subtractive;
  bool any = false;
  std::vector<MapPolygon*> polygons;
  GetComponentsInChildren(polygons);
  for (MapPolygon* polygon : polygons) {
    if (polygon->mapPolygonType == MapPolygonType::Substractive) {
      subtractive.push_back(polygon);
      continue;
    }
    MultiPolygon united;
    // The result goes to a separate variable since Boost reads both inputs while it fills the
    // output.
    bg::union_(plan, PathOf(*polygon), united);
    plan = std::move(united);
    any = true;
  }
  std::vector<ClippedPolygon> result;
  if (!any) return result;
  for (MapPolygon* polygon : subtractive) {
    MultiPolygon cut;
    bg::difference(plan, PathOf(*polygon), cut);
    plan = std::move(cut);
  }
  for (const Polygon& polygon : plan) {
    ClippedPolygon clipped{RingOf(polygon.outer()), {}};
    // Holes go one level deep. A piece of floor standing inside a hole is a polygon of its own in
    // the plan.
    for (const auto& hole : polygon.inners()) clipped.holeClippedPolygons.push_back({RingOf(hole), {}});
    result.push_back(std::move(clipped));
  }
  return result;
}

std::vector<engine::Vector2> TriangulateWithHoles(const MapDrawer::ClippedPolygon& polygon) {
  std::vector<engine::Vector2> ring = polygon.points;
  // The outline must run counter-clockwise and the holes clockwise. The joined ring then keeps the
  // floor on its left throughout, which the sign tests of the ear clipping rely on.
  if (SignedArea(ring) < 0) std::reverse(ring.begin(), ring.end());
  std::vector<std::vector<engine::Vector2>> holes;
  for (const auto& hole : polygon.holeClippedPolygons) {
    holes.push_back(hole.points);
    if (SignedArea(holes.back()) > 0) std::reverse(holes.back().begin(), holes.back().end());
  }
  // Bridge each hole into the ring from its rightmost point, rightmost holes first.
  const auto rightmost = [](const std::vector<engine::Vector2>& h) {
    return static_cast<std::size_t>(std::max_element(h.begin(), h.end(), [](auto a, auto b) { return a.x < b.x; }) - h.begin());
  };
  std::sort(holes.begin(), holes.end(), [&](const auto& a, const auto& b) { return a[rightmost(a)].x > b[rightmost(b)].x; });
  for (std::size_t k = 0; k < holes.size(); ++k) {
    const auto& hole = holes[k];
    if (hole.size() < 3) continue;
    const std::size_t m = rightmost(hole);
    const engine::Vector2 from = hole[m];
    // An index past the end stands for no visible corner found yet; if it stays so, the hole is
    // left out of the ring.
    std::size_t best = ring.size();
    double bestDistance = std::numeric_limits<double>::infinity();
    for (std::size_t i = 0; i < ring.size(); ++i) {
      const engine::Vector2 to = ring[i];
      const double distance = static_cast<double>(to.x - from.x) * (to.x - from.x) + static_cast<double>(to.y - from.y) * (to.y - from.y);
      // The cheap distance test comes first, so that the search through all edges runs only for a
      // corner that could win.
      if (distance >= bestDistance) continue;
      bool blocked = false;
      const auto blocks = [&](const std::vector<engine::Vector2>& edges) {
        for (std::size_t j = 0; j < edges.size() && !blocked; ++j)
          blocked = SegmentsCross(from, to, edges[j], edges[(j + 1) % edges.size()]) || OnSegment(edges[j], from, to);
      };
      blocks(ring);
      // Holes before k have been dealt with, and those bridged are tested as part of the ring.
      // Hole k itself is included, so the bridge cannot run across its own hole.
      for (std::size_t other = k; other < holes.size() && !blocked; ++other) blocks(holes[other]);
      if (!blocked) {
        best = i;
        bestDistance = distance;
      }
    }
    if (best == ring.size()) continue;
    // The new ring goes to the chosen corner, round the hole from m back to m, and on from the
    // same corner. Both bridge ends appear twice: a ring of 4 and a hole of 4 make 10 points.
    std::vector<engine::Vector2> joined(ring.begin(), ring.begin() + static_cast<std::ptrdiff_t>(best) + 1);
    for (std::size_t j = 0; j <= hole.size(); ++j) joined.push_back(hole[(m + j) % hole.size()]);
    joined.insert(joined.end(), ring.begin() + static_cast<std::ptrdiff_t>(best), ring.end());
    ring = std::move(joined);
  }
  // Ear clipping.
  std::vector<engine::Vector2> triangles;
  // Indices of the corners not yet clipped. Erasing from this list leaves the positions in ring
  // untouched.
  std::vector<std::size_t> left(ring.size());
  for (std::size_t i = 0; i < left.size(); ++i) left[i] = i;
  // Each pass removes one corner or leaves the loop, so 10 corners take at most 7 passes, far
  // below the 108 allowed here.
  std::size_t guard = left.size() * left.size() + 8;
  while (left.size() > 3 && guard-- > 0) {
    bool clipped = false;
    for (std::size_t i = 0; i < left.size(); ++i) {
      const std::size_t ia = left[(i + left.size() - 1) % left.size()], ib = left[i], ic = left[(i + 1) % left.size()];
      const engine::Vector2 a = ring[ia], b = ring[ib], c = ring[ic];
      // A corner that is straight or turns inward is no ear.
      if (Cross(a, b, c) <= 0) continue;
      bool empty = true;
      for (std::size_t j : left) {
        if (j == ia || j == ib || j == ic) continue;
        const engine::Vector2 p = ring[j];
        // Bridging put some points in the ring twice; the twin of one of the triangle's own
        // corners must not block it.
        if ((p.x == a.x && p.y == a.y) || (p.x == b.x && p.y == b.y) || (p.x == c.x && p.y == c.y)) continue;
        if (InTriangle(p, a, b, c)) {
          empty = false;
          break;
        }
      }
      if (!empty) continue;
      triangles.insert(triangles.end(), {a, b, c});
      left.erase(left.begin() + static_cast<std::ptrdiff_t>(i));
      clipped = true;
      break;
    }
    if (!clipped) break;
  }
  // The last three corners are kept only if they form a counter-clockwise triangle with an area. A
  // ring that began with fewer than three corners yields nothing.
  if (left.size() == 3 && Cross(ring[left[0]], ring[left[1]], ring[left[2]]) > 0)
    triangles.insert(triangles.end(), {ring[left[0]], ring[left[1]], ring[left[2]]});
  return triangles;
}

std::vector<MapOutline> MapPolygonOutlines(MapPolygon& selected) {
  std::vector<MapPolygon*> polygons{&selected};
  for (engine::Transform* up = selected.transform()->parent(); up; up = up->parent()) {
    const MapDrawer* drawer = up->gameObject()->GetComponent<MapDrawer>();
    // A drawer that does not draw all is passed over and the climb goes on, so one further up may
    // still bring in its polygons.
    if (!drawer || !drawer->drawAllMapPolygon) continue;
    polygons.clear();
    drawer->GetComponentsInChildren(polygons, true);
    break;
  }
  std::vector<MapOutline> outlines;
  for (MapPolygon* polygon : polygons) {
    MapOutline outline;
    const float y = polygon->transform()->position().y;
    for (const engine::Vector3& p : polygon->GetMapPolygonPointPositions()) outline.points.push_back({p.x, y, p.z});
    if (outline.points.size() < 2) continue;
    outline.color = polygon->mapPolygonType == MapPolygonType::Additive ? engine::Color{0, 1, 0, 1} : engine::Color{1, 0, 0, 1};
    outlines.push_back(std::move(outline));
  }
  return outlines;
}

engine::Mesh MapDrawer::BakeMap(float yOffset) const {
  engine::Mesh mesh;
  const float y = transform()->position().y + yOffset;
  for (const ClippedPolygon& polygon : ClipPolygons()) {
    const std::vector<engine::Vector2> triangles = TriangulateWithHoles(polygon);
    for (std::size_t t = 0; t + 2 < triangles.size(); t += 3) {
      // Triangles share no vertices: each adds three, and base is the index of its first. The
      // second triangle has base 3 and is written as 5, 4, 3.
      const int32_t base = static_cast<int32_t>(mesh.vertices.size());
      for (std::size_t k = 0; k < 3; ++k)
        mesh.vertices.push_back(transform()->InverseTransformPoint({triangles[t + k].x, y, triangles[t + k].y}));
      // Counter-clockwise from above is clockwise in the mesh's winding: written backwards to face up.
      mesh.triangles.insert(mesh.triangles.end(), {base + 2, base + 1, base});
    }
  }
  mesh.RecalculateNormals();
  return mesh;
}

}  // namespace Korvane::UI
