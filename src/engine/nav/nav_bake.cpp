/*
 * Bakes a scene document into navigation bytes: the JSON tree is walked for static colliders,
 * their triangles are gathered in world space, Recast turns them into a polygon mesh, and Detour
 * packs that mesh into a tile which WriteNavData wraps. BakeSceneNavigation drives this and leaves
 * with an error text at the first step that fails. The settings must be checked before the walk,
 * since areas are later narrowed to a byte and used as array indices. Area numbers change form on
 * the way: shifted up by one for Recast, then back to 0..31 and paired with a flag bit for Detour.
 */
#include "engine/nav/nav_bake.h"

#include <DetourNavMeshBuilder.h>
#include <Recast.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>

#include "engine/math/matrix4x4.h"
#include "engine/math/quaternion.h"
#include "engine/nav/nav_data_internal.h"

namespace engine {
namespace {

using nlohmann::json;
using nav_detail::kAreaCount;

// World-space triangles that the collector's shapes append to. Entry t of areas belongs to the
// three indices starting at tris[3 * t], so both lists must grow together.
struct Geometry {
  std::vector<float> verts;  // x, y, z
  std::vector<int> tris;
  std::vector<int> areas;  // per triangle, 0..31

  // Returns the index of the new vertex, counted in vertices and not in floats: with 6 floats
  // stored, adding one makes 9, and 9 / 3 - 1 gives 2.
  int AddVertex(Vector3 v) {
    verts.insert(verts.end(), {v.x, v.y, v.z});
    return static_cast<int>(verts.size() / 3) - 1;
  }
  void AddTriangle(int a, int b, int c, int area) {
    tris.insert(tris.end(), {a, b, c});
    areas.push_back(area);
  }
};

// A missing key or a value of another type gives the fallback, so a malformed field does not
// throw.
float Number(const json& j, const char* key, float fallback) {
  const auto it = j.find(key);
  return it != j.end() && it->is_number() ? it->get<float>() : fallback;
}

// Each component falls back by itself: a size of {"x": 4} with a fallback of one becomes (4, 1,
// 1).
Vector3 Vec(const json& j, const char* key, Vector3 fallback) {
  const auto it = j.find(key);
  if (it == j.end() || !it->is_object()) return fallback;
  return {Number(*it, "x", fallback.x), Number(*it, "y", fallback.y), Number(*it, "z", fallback.z)};
}

bool Flag(const json& j, const char* key, bool fallback) {
  const auto it = j.find(key);
  return it != j.end() && it->is_boolean() ? it->get<bool>() : fallback;
}

// localRotation wins over localEulerAngles when it is an object. The quaternion is brought to
// length 1, so (0, 0, 0, 2) becomes (0, 0, 0, 1); one of nearly zero length cannot be divided and
// gives the identity, without a look at the Euler angles.
Matrix4x4 LocalMatrix(const json& object) {
  Quaternion rotation = Quaternion::identity;
  if (const auto it = object.find("localRotation"); it != object.end() && it->is_object()) {
    Quaternion q{Number(*it, "x", 0), Number(*it, "y", 0), Number(*it, "z", 0), Number(*it, "w", 1)};
    const float n = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    if (n > 1e-6f) rotation = Quaternion{q.x / n, q.y / n, q.z / n, q.w / n};
  } else {
    rotation = Quaternion::Euler(Vec(object, "localEulerAngles", Vector3::zero));
  }
  return Matrix4x4::TRS(Vec(object, "localPosition", Vector3::zero), rotation, Vec(object, "localScale", Vector3::one));
}

// Walks the object tree and appends the shapes it accepts to geometry. It holds the settings by
// reference, so they must outlive it.
struct Collector {
  const NavBakeSettings& settings;
  Geometry geometry;

  void AddBox(const Matrix4x4& m, const json& fields, int area) {
    const Vector3 c = Vec(fields, "center", Vector3::zero);
    const Vector3 h = Vec(fields, "size", Vector3::one) * 0.5f;
    int v[8];
    // The corners are built in the box's own space and then transformed, so rotation and scale of
    // the object and its ancestors apply. Corner 5 is binary 101: +x, -y, +z.
    for (int i = 0; i < 8; ++i)
      v[i] = geometry.AddVertex(
          m.MultiplyPoint3x4(c + Vector3{(i & 1) ? h.x : -h.x, (i & 2) ? h.y : -h.y, (i & 4) ? h.z : -h.z}));
    // Corner i has +x when bit 0, +y when bit 1, +z when bit 2; every face winds clockwise
    // seen from outside.
    static constexpr int kFaces[6][4] = {{2, 6, 7, 3}, {0, 1, 5, 4}, {1, 3, 7, 5},
                                         {0, 4, 6, 2}, {4, 5, 7, 6}, {0, 2, 3, 1}};
    // Each face is split along the diagonal from its first to its third corner. For the top face
    // {2, 6, 7, 3} the edges from corner 2 run to +z and to +x+z, and their cross product points
    // to +y, the sign the slope test relies on.
    for (const auto& f : kFaces) {
      geometry.AddTriangle(v[f[0]], v[f[1]], v[f[2]], area);
      geometry.AddTriangle(v[f[0]], v[f[2]], v[f[3]], area);
    }
  }

  void AddMesh(const Matrix4x4& m, const json& fields, int area) {
    const auto mesh = fields.find("sharedMesh");
    if (mesh == fields.end() || !mesh->is_object()) return;
    const auto vs = mesh->find("vertices");
    const auto ts = mesh->find("triangles");
    if (vs == mesh->end() || ts == mesh->end() || !vs->is_array() || !ts->is_array()) return;
    // Indices in the document count from the mesh's own first vertex; base moves them to where its
    // vertices start in the shared list, so it must be taken before they are added.
    const int base = static_cast<int>(geometry.verts.size() / 3);
    const int count = static_cast<int>(vs->size());
    for (const json& v : *vs) geometry.AddVertex(m.MultiplyPoint3x4({Number(v, "x", 0), Number(v, "y", 0), Number(v, "z", 0)}));
    // Left-over indices that make no full triangle are ignored. A triangle with an index that is
    // not an integer or lies outside the mesh's vertices is dropped alone, which keeps later
    // lookups inside verts.
    for (size_t i = 0; i + 2 < ts->size(); i += 3) {
      int idx[3];
      bool good = true;
      for (int k = 0; k < 3; ++k) {
        const json& t = (*ts)[i + k];
        idx[k] = t.is_number_integer() ? t.get<int>() : -1;
        good = good && idx[k] >= 0 && idx[k] < count;
      }
      if (good) geometry.AddTriangle(base + idx[0], base + idx[1], base + idx[2], area);
    }
  }

  void AddTerrain(const Matrix4x4& m, const json& fields, int area) {
    const auto data = fields.find("terrainData");
    if (data == fields.end() || !data->is_object()) return;
    const Vector3 size = Vec(*data, "size", Vector3::one);
    const auto res = data->find("heightmapResolution");
    const int n = res != data->end() && res->is_number_integer() ? res->get<int>() : 0;
    // A single sample a side would divide by zero in n - 1 below, and the upper limit bounds the n
    // * n allocation.
    if (n < 2 || n > 4097) return;
    // Samples that are missing or not numbers stay at 0, and surplus ones are ignored.
    std::vector<float> heights(static_cast<size_t>(n) * n, 0.0f);
    if (const auto hs = data->find("heights"); hs != data->end() && hs->is_array())
      for (size_t i = 0; i < hs->size() && i < heights.size(); ++i)
        if ((*hs)[i].is_number()) heights[i] = (*hs)[i].get<float>();
    // The terrain starts at its object's position; only its translation applies.
    const Vector3 origin = m.MultiplyPoint3x4(Vector3::zero);
    const int base = static_cast<int>(geometry.verts.size() / 3);
    // Samples run along x first, then z. With n = 3, size.x = 10 and size.y = 20, a value of 0.5
    // in sample 1 lands at x = 5 and 10 above the origin.
    for (int z = 0; z < n; ++z)
      for (int x = 0; x < n; ++x)
        geometry.AddVertex(origin + Vector3{size.x * x / (n - 1), heights[z * n + x] * size.y, size.z * z / (n - 1)});
    for (int z = 0; z + 1 < n; ++z)
      for (int x = 0; x + 1 < n; ++x) {
        // b is the next sample along x, c and d lie one row further in z. The two triangles share
        // the diagonal a-d and wind so that flat ground faces up.
        const int a = base + z * n + x, b = a + 1, c = a + n, d = c + 1;
        geometry.AddTriangle(a, c, d, area);
        geometry.AddTriangle(a, d, b, area);
      }
  }

  // Goes depth first. An inactive object ends the walk for its whole subtree, while one that is
  // not static adds no shape but still passes its transform and area on to its children.
  void Walk(const json& object, const Matrix4x4& parent, int inheritedArea) {
    if (!object.is_object() || !Flag(object, "active", true)) return;
    const Matrix4x4 world = parent * LocalMatrix(object);
    int area = inheritedArea;
    const auto name = object.find("name");
    const std::string objectName = name != object.end() && name->is_string() ? name->get<std::string>() : "GameObject";
    // There is no early exit, so when the list names an object twice the last entry wins. An
    // object without an entry keeps the area it inherited.
    for (const NavAreaObject& a : settings.areas)
      if (a.object == objectName) area = a.area;
    if (Flag(object, "isStatic", false))
      if (const auto comps = object.find("components"); comps != object.end() && comps->is_array())
        for (const json& c : *comps) {
          if (!c.is_object()) continue;
          const auto type = c.find("type");
          if (type == c.end() || !type->is_string()) continue;
          // A component without fields is read as an empty object: enabled, not a trigger, and
          // with the defaults of its shape, so a bare BoxCollider is a unit cube.
          static const json kEmpty = json::object();
          const auto f = c.find("fields");
          const json& fields = f != c.end() && f->is_object() ? *f : kEmpty;
          if (!Flag(fields, "enabled", true) || Flag(fields, "isTrigger", false)) continue;
          const std::string& t = type->get_ref<const std::string&>();
          if (t == "BoxCollider") AddBox(world, fields, area);
          else if (t == "MeshCollider") AddMesh(world, fields, area);
          else if (t == "TerrainCollider") AddTerrain(world, fields, area);
        }
    if (const auto children = object.find("children"); children != object.end() && children->is_array())
      for (const json& child : *children) Walk(child, world, area);
  }
};

// Searches depth first, an object's own components before its children, and stops at the first
// match. The result points into the document or to a static empty object, so the document must
// outlive it.
const json* FindSurface(const json& object) {
  if (!object.is_object()) return nullptr;
  if (const auto comps = object.find("components"); comps != object.end() && comps->is_array())
    for (const json& c : *comps)
      if (c.is_object() && c.value("type", json()).is_string() && c["type"] == "NavSurface") {
        static const json kEmpty = json::object();
        const auto f = c.find("fields");
        return f != c.end() && f->is_object() ? &*f : &kEmpty;
      }
  if (const auto children = object.find("children"); children != object.end() && children->is_array())
    for (const json& child : *children)
      if (const json* s = FindSurface(child)) return s;
  return nullptr;
}

// Frees a Recast object at the end of its scope, which covers the early returns of the bake.
// Copying is forbidden because two owners would free the same pointer.
template <class T, void (*Free)(T*)>
struct Owned {
  T* p;
  explicit Owned(T* value) : p(value) {}
  ~Owned() { Free(p); }
  Owned(const Owned&) = delete;
  Owned& operator=(const Owned&) = delete;
  T& operator*() const { return *p; }
};

// Takes the result by value and hands it back changed, so a failure after the surface was found
// still reports asked as true.
NavBakeResult Fail(NavBakeResult r, const std::string& source, const std::string& why) {
  r.ok = false;
  r.error = source + ": " + why;
  return r;
}

}  // namespace

std::string NavMeshFileName(std::string_view sceneName) { return std::string(sceneName) + "_NavMesh.bytes"; }

NavBakeResult BakeSceneNavigation(std::string_view sceneText, const std::string& source) {
  NavBakeResult result;
  // The false turns exceptions off: text that does not parse gives a discarded value, which is
  // tested next.
  const json doc = json::parse(sceneText, nullptr, false);
  if (doc.is_discarded() || !doc.is_object()) return Fail(result, source, "not a JSON scene document");
  const auto objects = doc.find("objects");
  if (objects == doc.end() || !objects->is_array()) return Fail(result, source, "the scene has no \"objects\" list");
  const json* surface = nullptr;
  for (const json& o : *objects)
    if ((surface = FindSurface(o))) break;
  if (!surface) {
    result.ok = true;
    return result;
  }
  result.asked = true;

  NavBakeSettings s;
  if (!FromJsonOverwrite(surface->dump(), s)) return Fail(result, source, "the NavSurface settings cannot be read");
  // NaN is refused throughout: by isfinite here, and below by asking whether a value is not inside
  // its range, which holds for NaN.
  const auto positive = [](float v, float limit) { return std::isfinite(v) && v > 0 && v <= limit; };
  if (!positive(s.agentRadius, 100) || !positive(s.agentHeight, 100) || !(s.agentClimb >= 0 && s.agentClimb <= 100) ||
      !(s.agentSlope >= 0 && s.agentSlope < 90) || !positive(s.cellSize, 10) || !positive(s.cellHeight, 10))
    return Fail(result, source, "the NavSurface agent or cell settings are out of range");
  nav_detail::NavDataContents contents;
  // Areas the settings do not list keep cost 1, and kNoFlag stays on those that end up without a
  // polygon.
  contents.costs.fill(1.0f);
  contents.flagBit.fill(nav_detail::kNoFlag);
  for (const NavAreaCost& c : s.areaCosts) {
    if (c.area < 0 || c.area >= kAreaCount) return Fail(result, source, "area " + std::to_string(c.area) + " is not 0-31");
    // Detour's search estimates the remaining way by its plain length. A cost below 1 would make
    // that estimate too high, and the path found might not be the cheapest. ReadNavData holds the
    // same limits.
    if (!std::isfinite(c.cost) || c.cost < 1 || c.cost > 1e6f)
      return Fail(result, source, "the cost of area " + std::to_string(c.area) + " must be 1 or more");
    contents.costs[c.area] = c.cost;
  }
  for (const NavAreaObject& a : s.areas)
    if (a.area < 0 || a.area >= kAreaCount) return Fail(result, source, "area " + std::to_string(a.area) + " is not 0-31");

  Collector collector{s, {}};
  for (const json& o : *objects) collector.Walk(o, Matrix4x4::identity, 0);
  Geometry& g = collector.geometry;
  if (g.tris.empty()) return Fail(result, source, "the scene has no static collider geometry to walk on");
  for (float v : g.verts)
    if (!std::isfinite(v) || std::fabs(v) > 1e5f) return Fail(result, source, "the collider geometry lies out of range");

  // Recast keeps area 0 for "not walkable": areas enter it shifted by one.
  const float walkableY = std::cos(s.agentSlope * 3.14159265358979f / 180.0f);
  std::vector<unsigned char> triAreas(g.areas.size());
  // The height of the unit normal is compared with the cosine of the slope limit. At 45 degrees
  // that is about 0.707, so flat ground (1) passes while a wall (0) and a ceiling (-1) do not. A
  // triangle without surface has no normal and counts as not walkable.
  for (size_t t = 0; t < g.areas.size(); ++t) {
    const float* a = &g.verts[3 * g.tris[3 * t]];
    const float* b = &g.verts[3 * g.tris[3 * t + 1]];
    const float* c = &g.verts[3 * g.tris[3 * t + 2]];
    const Vector3 n = Vector3::Cross({b[0] - a[0], b[1] - a[1], b[2] - a[2]}, {c[0] - a[0], c[1] - a[1], c[2] - a[2]});
    const float len = n.magnitude();
    // Area 0 enters as 1 and area 31 as 32. Triangles marked RC_NULL_AREA are still rasterised
    // below, because they block the way and limit the headroom over walkable ground.
    triAreas[t] = len > 0 && n.y / len > walkableY ? static_cast<unsigned char>(g.areas[t] + 1) : RC_NULL_AREA;
  }

  rcConfig cfg{};
  cfg.cs = s.cellSize;
  cfg.ch = s.cellHeight;
  cfg.walkableSlopeAngle = s.agentSlope;
  // Recast counts these in cells. Height and radius round up so that the agent gets no less room
  // than asked, and climb rounds down so that steps get no higher: a radius of 0.5 over cells of
  // 0.15 is 3.33, taken as 4.
  cfg.walkableHeight = static_cast<int>(std::ceil(s.agentHeight / cfg.ch));
  cfg.walkableClimb = static_cast<int>(std::floor(s.agentClimb / cfg.ch));
  cfg.walkableRadius = static_cast<int>(std::ceil(s.agentRadius / cfg.cs));
  cfg.maxEdgeLen = static_cast<int>(12.0f / cfg.cs);
  cfg.maxSimplificationError = 1.3f;
  // Both are counted in cells: at a cell size of 0.15, 64 cells cover 1.44 square units. Isolated
  // regions below the first are dropped, and regions below the second are joined to a neighbour
  // where possible.
  cfg.minRegionArea = 8 * 8;
  cfg.mergeRegionArea = 20 * 20;
  // Detour polygons hold at most 6 vertices (DT_VERTS_PER_POLYGON); with a larger value the tile
  // could not be made.
  cfg.maxVertsPerPoly = 6;
  cfg.detailSampleDist = cfg.cs * 6;
  cfg.detailSampleMaxError = cfg.ch;
  const int nverts = static_cast<int>(g.verts.size() / 3);
  rcCalcBounds(g.verts.data(), nverts, cfg.bmin, cfg.bmax);
  rcCalcGridSize(cfg.bmin, cfg.bmax, cfg.cs, &cfg.width, &cfg.height);
  // The product is taken in 64 bits because it can overflow an int. At a cell size of 0.15 the
  // limit is a square of 4096 cells, about 614 units a side.
  if (static_cast<long long>(cfg.width) * cfg.height > 16LL * 1024 * 1024)
    return Fail(result, source, "the scene is too large for one navigation tile at this cell size");

  rcContext ctx(false);
  Owned<rcHeightfield, rcFreeHeightField> solid(rcAllocHeightfield());
  Owned<rcCompactHeightfield, rcFreeCompactHeightfield> chf(rcAllocCompactHeightfield());
  Owned<rcContourSet, rcFreeContourSet> cset(rcAllocContourSet());
  Owned<rcPolyMesh, rcFreePolyMesh> pmesh(rcAllocPolyMesh());
  Owned<rcPolyMeshDetail, rcFreePolyMeshDetail> dmesh(rcAllocPolyMeshDetail());
  bool built = rcCreateHeightfield(&ctx, *solid, cfg.width, cfg.height, cfg.bmin, cfg.bmax, cfg.cs, cfg.ch) &&
               rcRasterizeTriangles(&ctx, g.verts.data(), nverts, g.tris.data(), triAreas.data(),
                                    static_cast<int>(triAreas.size()), *solid, cfg.walkableClimb);
  if (built) {
    // The order matters: the filter for low obstacles can make spans walkable again and would undo
    // the ledge filter if it ran after it.
    rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *solid);
    rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid);
    rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *solid);
    // The area is shrunk by the agent's radius before regions are formed, so the mesh covers where
    // the agent's centre may be. The 0 is the border size, as a single tile has no neighbours.
    built = rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid, *chf) &&
            rcErodeWalkableArea(&ctx, cfg.walkableRadius, *chf) && rcBuildDistanceField(&ctx, *chf) &&
            rcBuildRegions(&ctx, *chf, 0, cfg.minRegionArea, cfg.mergeRegionArea) &&
            rcBuildContours(&ctx, *chf, cfg.maxSimplificationError, cfg.maxEdgeLen, *cset) &&
            rcBuildPolyMesh(&ctx, *cset, cfg.maxVertsPerPoly, *pmesh) &&
            rcBuildPolyMeshDetail(&ctx, *pmesh, *chf, cfg.detailSampleDist, cfg.detailSampleMaxError, *dmesh);
  }
  if (!built) return Fail(result, source, "the navigation mesh could not be built");
  if ((*pmesh).npolys == 0) return Fail(result, source, "no surface of the scene is walkable");
  if ((*pmesh).nverts >= 0xffff) return Fail(result, source, "the navigation mesh has too many vertices for one tile");

  // Areas back to 0..31; each area in use gets a polygon flag bit, in area order.
  rcPolyMesh& pm = *pmesh;
  bool used[kAreaCount] = {};
  for (int i = 0; i < pm.npolys; ++i) {
    // The areas index arrays of 32 from here on, so anything outside 1..32 must stop first;
    // subtracting from 0 would wrap to 255.
    if (pm.areas[i] == RC_NULL_AREA || pm.areas[i] > kAreaCount)
      return Fail(result, source, "the navigation mesh came out with an unknown area");
    pm.areas[i] = static_cast<unsigned char>(pm.areas[i] - 1);
    used[pm.areas[i]] = true;
  }
  int nextBit = 0;
  for (int a = 0; a < kAreaCount; ++a)
    if (used[a]) {
      // Bits 0..15 can be given out and a seventeenth area is refused. With areas 0, 3 and 31 in
      // use the bits are 0, 1 and 2, and the polygon flags become 1, 2 and 4.
      if (nextBit == 16) return Fail(result, source, "the navigation mesh uses more than 16 areas");
      contents.flagBit[a] = static_cast<uint8_t>(nextBit++);
    }
  // A polygon whose flags are 0 passes no Detour filter, so they must be set before the tile is
  // made from pm.
  for (int i = 0; i < pm.npolys; ++i) pm.flags[i] = static_cast<unsigned short>(1u << contents.flagBit[pm.areas[i]]);

  // params borrows the arrays of pmesh and dmesh, which live until the function returns.
  dtNavMeshCreateParams params{};
  params.verts = pm.verts;
  params.vertCount = pm.nverts;
  params.polys = pm.polys;
  params.polyAreas = pm.areas;
  params.polyFlags = pm.flags;
  params.polyCount = pm.npolys;
  params.nvp = pm.nvp;
  params.detailMeshes = (*dmesh).meshes;
  params.detailVerts = (*dmesh).verts;
  params.detailVertsCount = (*dmesh).nverts;
  params.detailTris = (*dmesh).tris;
  params.detailTriCount = (*dmesh).ntris;
  // These three are in world units, unlike the cell counts in cfg.
  params.walkableHeight = s.agentHeight;
  params.walkableRadius = s.agentRadius;
  params.walkableClimb = s.agentClimb;
  rcVcopy(params.bmin, pm.bmin);
  rcVcopy(params.bmax, pm.bmax);
  params.cs = cfg.cs;
  params.ch = cfg.ch;
  params.buildBvTree = true;
  unsigned char* data = nullptr;
  int size = 0;
  if (!dtCreateNavMeshData(&params, &data, &size)) return Fail(result, source, "the Detour tile could not be made");
  // The tile comes from Detour's allocator, so its bytes are copied and the buffer is given back
  // with dtFree.
  contents.tile.assign(reinterpret_cast<const char*>(data), static_cast<size_t>(size));
  dtFree(data);
  contents.agentRadius = s.agentRadius;
  contents.agentHeight = s.agentHeight;
  contents.agentClimb = s.agentClimb;
  result.bytes = nav_detail::WriteNavData(contents);
  result.ok = true;
  return result;
}

}  // namespace engine
