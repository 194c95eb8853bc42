/*
 * Turns navigation bytes into Detour objects and answers position, ray and path queries on them.
 * FromBytes checks the data, gives a copy of the tile to a dtNavMesh and records its bounds;
 * AddNavMeshData then puts the mesh into the current world's list. The point queries begin with
 * Locate, which snaps a point to the nearest polygon among those meshes, and go on with that mesh
 * and a filter made from the area mask. Positions that are not finite are logged and refused
 * before they reach Detour.
 */
#include <DetourAlloc.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "engine/core/debug.h"
#include "engine/nav/nav_agent.h"
#include "engine/nav/nav_internal.h"

namespace engine {

using nav_detail::Finite;
using nav_detail::FromVec;
using nav_detail::kOnMeshExtents;
using nav_detail::NavWorld;
using nav_detail::ToVec;

namespace {

// The longest chain of polygons a query keeps. A path that needs more is cut there and comes back
// as partial.
constexpr int kMaxPathPolys = 512;
constexpr int kMaxCorners = 256;
// Search nodes of each mesh's query. When they run out Detour returns the best path found so far,
// which CalculatePath reports as partial.
constexpr int kQueryNodes = 4096;

// Rounds up to a multiple of 4, as Detour pads the arrays of a tile: 5 gives 8, and 8 stays 8.
int Align4(int x) { return (x + 3) & ~3; }

// Detour trusts the counts in a tile header when it lays out the tile; check that they
// describe exactly the bytes there are.
bool TileSizeMatches(const std::string& tile) {
  if (tile.size() < sizeof(dtMeshHeader)) return false;
  // Copied out because the bytes of a string need not be aligned for the struct.
  dtMeshHeader h;
  std::memcpy(&h, tile.data(), sizeof(h));
  if (h.magic != DT_NAVMESH_MAGIC || h.version != DT_NAVMESH_VERSION) return false;
  const int counts[] = {h.polyCount, h.vertCount, h.maxLinkCount, h.detailMeshCount, h.detailVertCount,
                        h.detailTriCount, h.bvNodeCount, h.offMeshConCount};
  // A negative count would turn into a huge size, and the upper limit of about a million keeps the
  // products below within an int.
  for (int c : counts)
    if (c < 0 || c > (1 << 20)) return false;
  if (h.polyCount < 1 || h.offMeshBase < 0 || h.offMeshBase > h.polyCount) return false;
  const long long size = Align4(sizeof(dtMeshHeader)) + Align4(sizeof(float) * 3 * h.vertCount) +
                         Align4(sizeof(dtPoly) * h.polyCount) + Align4(sizeof(dtLink) * h.maxLinkCount) +
                         Align4(sizeof(dtPolyDetail) * h.detailMeshCount) +
                         Align4(sizeof(float) * 3 * h.detailVertCount) + Align4(4 * h.detailTriCount) +
                         Align4(sizeof(dtBVNode) * h.bvNodeCount) +
                         Align4(sizeof(dtOffMeshConnection) * h.offMeshConCount);
  return size == static_cast<long long>(tile.size());
}

// Detour follows the indices inside a tile without checking them: every vertex, neighbour,
// detail mesh, bounding-volume node and off-mesh connection must point inside the tile.
// TileSizeMatches has passed.
bool TileIndicesValid(const std::string& tile) {
  dtMeshHeader h;
  std::memcpy(&h, tile.data(), sizeof(h));
  for (int k = 0; k < 3; ++k)
    if (!std::isfinite(h.bmin[k]) || !std::isfinite(h.bmax[k]) || h.bmin[k] > h.bmax[k]) return false;
  if (!std::isfinite(h.bvQuantFactor)) return false;
  // at moves over the arrays in the order Detour lays them out, and the names keep where each
  // begins. links is the start of the off-mesh connections; the dtLink array gets no name, as
  // Detour fills it itself when the tile is added.
  std::size_t at = Align4(sizeof(dtMeshHeader));
  const std::size_t verts = at;
  at += Align4(sizeof(float) * 3 * h.vertCount);
  const std::size_t polys = at;
  at += Align4(sizeof(dtPoly) * h.polyCount);
  at += Align4(sizeof(dtLink) * h.maxLinkCount);
  const std::size_t details = at;
  at += Align4(sizeof(dtPolyDetail) * h.detailMeshCount);
  const std::size_t detailVerts = at;
  at += Align4(sizeof(float) * 3 * h.detailVertCount);
  const std::size_t detailTris = at;
  at += Align4(4 * h.detailTriCount);
  const std::size_t nodes = at;
  at += Align4(sizeof(dtBVNode) * h.bvNodeCount);
  const std::size_t links = at;
  const char* base = tile.data();
  for (int i = 0; i < 3 * h.vertCount; ++i) {
    float v;
    std::memcpy(&v, base + verts + sizeof(float) * i, sizeof v);
    if (!std::isfinite(v)) return false;
  }
  for (int i = 0; i < 3 * h.detailVertCount; ++i) {
    float v;
    std::memcpy(&v, base + detailVerts + sizeof(float) * i, sizeof v);
    if (!std::isfinite(v)) return false;
  }
  // Ground polygons come first and each has a detail mesh; off-mesh ones follow.
  if (h.detailMeshCount < h.offMeshBase) return false;
  for (int i = 0; i < h.polyCount; ++i) {
    dtPoly poly;
    std::memcpy(&poly, base + polys + sizeof(dtPoly) * i, sizeof poly);
    const bool offMesh = poly.getType() == DT_POLYTYPE_OFFMESH_CONNECTION;
    if (offMesh != (i >= h.offMeshBase)) return false;
    // An off-mesh connection is a line between two points, while a ground polygon needs at least
    // three corners.
    if (poly.vertCount > DT_VERTS_PER_POLYGON || poly.vertCount < (offMesh ? 2 : 3)) return false;
    for (int j = 0; j < poly.vertCount; ++j) {
      if (poly.verts[j] >= h.vertCount) return false;
      // 0 is an outer edge and other values are the neighbour's index plus one: with 10 polygons,
      // 10 means polygon 9 and 11 is refused. DT_EXT_LINK marks an edge towards another tile,
      // which holds no index.
      const unsigned short nei = poly.neis[j];
      if (nei != 0 && !(nei & DT_EXT_LINK) && nei - 1 >= h.polyCount) return false;
    }
    if (offMesh) continue;
    dtPolyDetail d;
    std::memcpy(&d, base + details + sizeof(dtPolyDetail) * i, sizeof d);
    // Summed in 64 bits, because the bases are unsigned 32-bit values and a large one could wrap
    // round to a small sum.
    if (static_cast<long long>(d.vertBase) + d.vertCount > h.detailVertCount ||
        static_cast<long long>(d.triBase) + d.triCount > h.detailTriCount)
      return false;
    for (int t = 0; t < d.triCount; ++t) {
      const auto* tri = reinterpret_cast<const unsigned char*>(base + detailTris + 4 * (d.triBase + t));
      // Numbers below the polygon's vertex count are its own corners, the ones from there on its
      // extra detail vertices: 4 corners and 2 detail vertices allow 0..5.
      for (int k = 0; k < 3; ++k)
        if (tri[k] >= poly.vertCount + d.vertCount) return false;
    }
  }
  for (int i = 0; i < h.bvNodeCount; ++i) {
    dtBVNode node;
    std::memcpy(&node, base + nodes + sizeof(dtBVNode) * i, sizeof node);
    // A leaf holds a polygon index, an inner node the negated jump that skips its subtree. Node 2
    // with -5 jumps to 7, which may equal the node count, the end of the walk, but not exceed it.
    if (node.i >= 0 ? node.i >= h.polyCount : static_cast<long long>(i) - node.i > h.bvNodeCount) return false;
  }
  for (int i = 0; i < h.offMeshConCount; ++i) {
    dtOffMeshConnection c;
    std::memcpy(&c, base + links + sizeof(dtOffMeshConnection) * i, sizeof c);
    if (c.poly < h.offMeshBase || c.poly >= h.polyCount) return false;
    for (float v : c.pos)
      if (!std::isfinite(v)) return false;
  }
  return true;
}

// An area outside 0..31, such as the -1 that AreaOf gives, has no bit and makes an empty mask.
int MeshAreaBit(int area) {
  return area >= 0 && area < nav_detail::kAreaCount ? 1 << area : 0;
}

}  // namespace

bool nav_detail::Finite(Vector3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

bool nav_detail::RefuseUnlessFinite(const char* call, const char* what, Vector3 v) {
  if (Finite(v)) return false;
  char text[96];
  std::snprintf(text, sizeof text, "(%g, %g, %g)", v.x, v.y, v.z);
  Debug::LogError(std::string(call) + " refused: the " + what + " " + text + " is NaN or infinite");
  return true;
}

// ---- NavMeshData --------------------------------------------------------------------------

NavMeshData::Impl::~Impl() {
  // The query goes first because it points to the mesh. Either may still be null when loading
  // failed early, which Detour's free functions accept.
  dtFreeNavMeshQuery(query);
  dtFreeNavMesh(mesh);
}

// Translates an area mask into Detour's include flags through the baked table. If areas 0, 3 and
// 31 have bits 0, 1 and 2, a mask of areas 3 and 31 gives 2 | 4 = 6. Areas without polygons add
// nothing, and with no flag set the filter lets no polygon through.
dtQueryFilter NavMeshData::Impl::Filter(int areaMask) const {
  dtQueryFilter filter;
  unsigned short include = 0;
  for (int a = 0; a < nav_detail::kAreaCount; ++a) {
    filter.setAreaCost(a, contents.costs[a]);
    // The cast keeps the sign out of the shift, since area 31 sits in the sign bit; a mask of -1
    // selects all areas.
    if ((static_cast<uint32_t>(areaMask) >> a & 1u) && contents.flagBit[a] != nav_detail::kNoFlag)
      include = static_cast<unsigned short>(include | 1u << contents.flagBit[a]);
  }
  filter.setIncludeFlags(include);
  filter.setExcludeFlags(0);
  return filter;
}

int NavMeshData::Impl::AreaOf(dtPolyRef ref) const {
  const dtMeshTile* tile = nullptr;
  const dtPoly* poly = nullptr;
  if (dtStatusFailed(mesh->getTileAndPolyByRef(ref, &tile, &poly))) return -1;
  return poly->getArea();
}

NavMeshData::NavMeshData() : impl_(std::make_unique<Impl>()) {}
NavMeshData::~NavMeshData() = default;

// Returns null after logging the reason when a step fails; what was built until then is released
// with data.
std::shared_ptr<NavMeshData> NavMeshData::FromBytes(std::string_view bytes, const std::string& source) {
  std::shared_ptr<NavMeshData> data(new NavMeshData());
  Impl& impl = *data->impl_;
  std::string why;
  if (!nav_detail::ReadNavData(bytes, impl.contents, why)) {
    Debug::LogError("NavMeshData: " + source + ": " + why);
    return nullptr;
  }
  // The order is needed: the index check reads arrays at offsets that the size check has shown to
  // lie inside the tile.
  if (!TileSizeMatches(impl.contents.tile) || !TileIndicesValid(impl.contents.tile)) {
    Debug::LogError("NavMeshData: " + source + ": the navigation tile is damaged");
    return nullptr;
  }
  const int size = static_cast<int>(impl.contents.tile.size());
  // The mesh will release this buffer with dtFree, so it has to come from dtAlloc.
  auto* tile = static_cast<unsigned char*>(dtAlloc(size, DT_ALLOC_PERM));
  impl.mesh = dtAllocNavMesh();
  impl.query = dtAllocNavMeshQuery();
  if (!tile || !impl.mesh || !impl.query) {
    dtFree(tile);
    Debug::LogError("NavMeshData: " + source + ": out of memory");
    return nullptr;
  }
  std::memcpy(tile, impl.contents.tile.data(), size);
  // With DT_TILE_FREE_DATA the mesh owns the tile once init succeeds; after a failure it still has
  // to be freed here.
  if (dtStatusFailed(impl.mesh->init(tile, size, DT_TILE_FREE_DATA))) {
    dtFree(tile);
    Debug::LogError("NavMeshData: " + source + ": Detour refused the navigation tile");
    return nullptr;
  }
  // The mesh works on its own buffer, so this copy would take up memory for as long as the data
  // lives.
  impl.contents.tile.clear();
  impl.contents.tile.shrink_to_fit();
  if (dtStatusFailed(impl.query->init(impl.mesh, kQueryNodes))) {
    Debug::LogError("NavMeshData: " + source + ": the query could not be set up");
    return nullptr;
  }
  // The first tile sets the bounds and later ones widen them. Starting from the zeros in Impl
  // would stretch the box to the origin.
  bool first = true;
  for (int i = 0; i < impl.mesh->getMaxTiles(); ++i) {
    // The cast picks the const getTile, as the other overload is private in dtNavMesh.
    const dtMeshTile* t = static_cast<const dtNavMesh*>(impl.mesh)->getTile(i);
    if (!t || !t->header) continue;
    for (int k = 0; k < 3; ++k) {
      impl.boundsMin[k] = first ? t->header->bmin[k] : std::min(impl.boundsMin[k], t->header->bmin[k]);
      impl.boundsMax[k] = first ? t->header->bmax[k] : std::max(impl.boundsMax[k], t->header->bmax[k]);
    }
    first = false;
  }
  return data;
}

// An area outside the table costs 1, the same as one the bake was given no cost for.
float NavMeshData::GetAreaCost(int area) const {
  return area >= 0 && area < nav_detail::kAreaCount ? impl_->contents.costs[area] : 1.0f;
}
float NavMeshData::agentRadius() const { return impl_->contents.agentRadius; }
float NavMeshData::agentHeight() const { return impl_->contents.agentHeight; }

// ---- the world's meshes -------------------------------------------------------------------

NavWorld& NavWorld::Get() { return local.Get(); }

// Returns null when the id is not in the list. The pointer may go stale as soon as meshes changes.
const nav_detail::MeshEntry* NavWorld::Find(uint64_t id) const {
  for (const MeshEntry& m : meshes)
    if (m.id == id) return &m;
  return nullptr;
}

namespace {

// Past this half size a box is searched outward from its centre.
constexpr float kGrowFrom = 4.0f;

// The polygon nearest to a point among those a box query finds.
struct NearestPoly final : dtPolyQuery {
  // query and point must be set before the search. The best polygon carries over from one box to
  // the next, so a wider box can improve the result but not lose it.
  const dtNavMeshQuery* query = nullptr;
  const float* point = nullptr;
  dtPolyRef ref = 0;
  float nearest[3] = {0, 0, 0};
  float distanceSq = FLT_MAX;
  void process(const dtMeshTile*, dtPoly**, dtPolyRef* refs, int count) override {
    for (int i = 0; i < count; ++i) {
      float closest[3];
      if (dtStatusFailed(query->closestPointOnPoly(refs[i], point, closest, nullptr))) continue;
      const float dx = closest[0] - point[0], dy = closest[1] - point[1], dz = closest[2] - point[2];
      const float d = dx * dx + dy * dy + dz * dz;
      if (d < distanceSq) {
        distanceSq = d;
        ref = refs[i];
        std::memcpy(nearest, closest, sizeof nearest);
      }
    }
  }
};

// The box around `center` with `half`, cut to the mesh's bounds; false when they miss.
bool CutToBounds(const NavMeshData::Impl& impl, const float* center, const float* half, float* boxCenter,
                 float* boxHalf) {
  // On each axis the two ranges are intersected: a centre of 10 with half 4 against bounds 0..12
  // leaves 6..12, so centre 9 and half 3. The extra 0.01 keeps a flat mesh from giving a box
  // without height.
  for (int k = 0; k < 3; ++k) {
    const float lo = std::max(center[k] - half[k], impl.boundsMin[k]);
    const float hi = std::min(center[k] + half[k], impl.boundsMax[k]);
    if (!(lo <= hi)) return false;
    boxCenter[k] = 0.5f * (lo + hi);
    boxHalf[k] = 0.5f * (hi - lo) + 0.01f;
  }
  return true;
}

}  // namespace

nav_detail::Located NavWorld::Locate(Vector3 p, const float* halfExtents, int areaMask) const {
  Located best;
  float bestDistance = FLT_MAX;
  float center[3];
  FromVec(p, center);
  for (const MeshEntry& m : meshes) {
    const NavMeshData::Impl& impl = m.data->impl();
    const dtQueryFilter filter = impl.Filter(areaMask);
    dtPolyRef ref = 0;
    float nearest[3];
    // Small boxes go straight to Detour. It reports success with a reference of 0 when the box
    // holds no polygon, so both are tested.
    if (std::max({halfExtents[0], halfExtents[1], halfExtents[2]}) <= kGrowFrom) {
      if (dtStatusFailed(impl.query->findNearestPoly(center, halfExtents, &filter, &ref, nearest)) || !ref) continue;
    } else {
      // Outward from p: a box of half size h holds the nearest polygon once one within h is
      // found, since anything outside it is farther than h.
      NearestPoly search;
      search.query = impl.query;
      search.point = center;
      float far = 0;  // from p to the farthest corner of the bounds, per axis at most
      for (int k = 0; k < 3; ++k)
        far = std::max({far, std::fabs(center[k] - impl.boundsMin[k]), std::fabs(center[k] - impl.boundsMax[k])});
      // With extents of 100 the half sizes run 4, 16, 64, 100. A polygon 5.5 away, found in a
      // corner of the first box, does not end the search, because one 4.5 away could lie just
      // outside; the box of 16 settles it. Without a hit the loop ends once the extents are
      // reached or the box takes in the whole mesh.
      for (float h = kGrowFrom;; h *= 4) {
        const float half[3] = {std::min(h, halfExtents[0]), std::min(h, halfExtents[1]), std::min(h, halfExtents[2])};
        float boxCenter[3], boxHalf[3];
        if (CutToBounds(impl, center, half, boxCenter, boxHalf))
          impl.query->queryPolygons(boxCenter, boxHalf, &filter, &search);
        // Exact comparison works because std::min returns the extent itself once h has passed it.
        const bool whole = half[0] == halfExtents[0] && half[1] == halfExtents[1] && half[2] == halfExtents[2];
        if (whole || h >= far || (search.ref && search.distanceSq <= h * h)) break;
      }
      if (!search.ref) continue;
      ref = search.ref;
      std::memcpy(nearest, search.nearest, sizeof nearest);
    }
    const float d = (ToVec(nearest) - p).sqrMagnitude();
    // Strictly nearer, so of two meshes at the same distance the one added first is kept. The
    // result points into meshes and must not be held across a change of that list.
    if (d < bestDistance) {
      bestDistance = d;
      best = {&m, ref, ToVec(nearest)};
    }
  }
  return best;
}

NavMeshDataInstance NavMesh::AddNavMeshData(std::shared_ptr<const NavMeshData> data) {
  if (!data) {
    Debug::LogError("NavMesh.AddNavMeshData: no navigation data");
    return {};
  }
  NavWorld& w = NavWorld::Get();
  w.EnsurePass();
  // Ids count up and are not given out again, so the instance of a removed mesh cannot match a
  // later one.
  w.meshes.push_back({w.nextId++, std::move(data)});
  return {w.meshes.back().id};
}

void NavMesh::RemoveNavMeshData(NavMeshDataInstance instance) {
  NavWorld& w = NavWorld::Get();
  const auto it = std::find_if(w.meshes.begin(), w.meshes.end(), [&](const auto& m) { return m.id == instance.id; });
  if (it == w.meshes.end()) return;
  // Agents are told while the mesh is still in the list. The call must not add or remove agents,
  // since that would disturb this loop.
  for (NavAgent* agent : w.agents) agent->OnMeshRemoved(instance.id);
  w.meshes.erase(it);
}

// ---- queries ------------------------------------------------------------------------------

bool NavMesh::SamplePosition(Vector3 sourcePosition, NavMeshHit& hit, float maxDistance, int areaMask) {
  hit = NavMeshHit{};
  if (nav_detail::RefuseUnlessFinite("NavMesh.SamplePosition", "position", sourcePosition)) return false;
  // Written as a negation so that NaN is refused along with negative numbers.
  if (!(maxDistance >= 0)) {
    Debug::LogError("NavMesh.SamplePosition refused: the distance " + std::to_string(maxDistance) + " is NaN or negative");
    return false;
  }
  // An infinite reach is searched outward from the point, within the meshes' bounds.
  const float reach = std::min(maxDistance, FLT_MAX);
  const float extents[3] = {reach, reach, reach};
  const nav_detail::Located at = NavWorld::Get().Locate(sourcePosition, extents, areaMask);
  if (!at.mesh) return false;
  const float distance = Vector3::Distance(at.point, sourcePosition);
  // The search box reaches farther at its corners than the distance allows: with a reach of 2, a
  // point offset by (2, 0, 2) is inside the box but 2.83 away.
  if (distance > maxDistance) return false;
  hit.position = at.point;
  hit.normal = Vector3::up;
  hit.distance = distance;
  hit.mask = MeshAreaBit(at.mesh->data->impl().AreaOf(at.ref));
  hit.hit = true;
  return true;
}

bool NavMesh::Raycast(Vector3 sourcePosition, Vector3 targetPosition, NavMeshHit& hit, int areaMask) {
  // Preset to blocked at the start, which is the answer when the input is refused or the start is
  // not on a mesh.
  hit = NavMeshHit{};
  hit.position = sourcePosition;
  hit.distance = 0;
  hit.hit = true;
  if (nav_detail::RefuseUnlessFinite("NavMesh.Raycast", "start", sourcePosition) ||
      nav_detail::RefuseUnlessFinite("NavMesh.Raycast", "end", targetPosition))
    return true;
  const nav_detail::Located at = NavWorld::Get().Locate(sourcePosition, kOnMeshExtents, areaMask);
  if (!at.mesh) return true;
  const NavMeshData::Impl& impl = at.mesh->data->impl();
  const dtQueryFilter filter = impl.Filter(areaMask);
  float start[3], end[3], normal[3] = {0, 0, 0}, t = 0;
  FromVec(at.point, start);
  FromVec(targetPosition, end);
  dtPolyRef visited[kMaxPathPolys];
  int visitedCount = 0;
  impl.query->raycast(at.ref, start, end, &filter, &t, normal, visited, &visitedCount, kMaxPathPolys);
  // Detour sets t to the fraction of the way at which a wall is hit, or to FLT_MAX when the end
  // was reached. From x = 0 to 10, a t of 0.3 stops at 3.
  const bool blocked = t <= 1.0f;
  Vector3 stop = blocked ? at.point + (targetPosition - at.point) * t : targetPosition;
  dtPolyRef last = visitedCount > 0 ? visited[visitedCount - 1] : at.ref;
  float p[3], height = 0;
  FromVec(stop, p);
  // The ray runs in the x-z plane, so the height is read from the last polygon it entered. If
  // rounding puts the stop just off that polygon no height is found, and the nearest point on it
  // is taken instead.
  if (dtStatusSucceed(impl.query->getPolyHeight(last, p, &height))) stop.y = height;
  else {
    float closest[3];
    if (dtStatusSucceed(impl.query->closestPointOnPoly(last, p, closest, nullptr))) stop = ToVec(closest);
  }
  hit.position = stop;
  hit.normal = blocked ? ToVec(normal) : Vector3::zero;
  // Measured from the snapped start, not from the position passed in, and after the height was
  // corrected.
  hit.distance = Vector3::Distance(at.point, stop);
  hit.mask = MeshAreaBit(impl.AreaOf(last));
  hit.hit = blocked;
  return blocked;
}

// Finds the chain of polygons between the snapped ends, then pulls a line tight through it to get
// the corners. When it returns false it has added no corners.
bool NavMesh::CalculatePath(Vector3 sourcePosition, Vector3 targetPosition, int areaMask, NavMeshPath& path) {
  path.ClearCorners();
  if (nav_detail::RefuseUnlessFinite("NavMesh.CalculatePath", "start", sourcePosition) ||
      nav_detail::RefuseUnlessFinite("NavMesh.CalculatePath", "end", targetPosition))
    return false;
  const NavWorld& w = NavWorld::Get();
  const nav_detail::Located from = w.Locate(sourcePosition, kOnMeshExtents, areaMask);
  if (!from.mesh) return false;
  const NavMeshData::Impl& impl = from.mesh->data->impl();
  const dtQueryFilter filter = impl.Filter(areaMask);
  float start[3], end[3], target[3];
  FromVec(from.point, start);
  FromVec(targetPosition, target);
  dtPolyRef endRef = 0;
  // The end is looked for on the start's mesh alone, because a Detour path cannot cross from one
  // mesh object to another.
  if (dtStatusFailed(impl.query->findNearestPoly(target, kOnMeshExtents, &filter, &endRef, end)) || !endRef)
    return false;
  dtPolyRef polys[kMaxPathPolys];
  int count = 0;
  if (dtStatusFailed(impl.query->findPath(from.ref, endRef, start, end, &filter, polys, &count, kMaxPathPolys)) ||
      count == 0)
    return false;
  // When the end cannot be reached Detour gives the way to the polygon it found nearest to it, so
  // the last polygon tells whether the path is complete. A partial path then ends at that
  // polygon's closest point to the target.
  const bool complete = polys[count - 1] == endRef;
  if (!complete) impl.query->closestPointOnPoly(polys[count - 1], end, end, nullptr);
  float corners[kMaxCorners * 3];
  int cornerCount = 0;
  impl.query->findStraightPath(start, end, polys, count, corners, nullptr, nullptr, &cornerCount, kMaxCorners);
  if (cornerCount == 0) return false;
  for (int i = 0; i < cornerCount; ++i) path.corners.push_back(ToVec(&corners[3 * i]));
  path.status = complete ? NavMeshPathStatus::PathComplete : NavMeshPathStatus::PathPartial;
  return true;
}

// Joins the world's meshes into one triangle list with one area per triangle. It uses the
// polygons' corners and not the finer detail mesh, so heights between corners are approximate.
NavMeshTriangulation NavMesh::CalculateTriangulation() {
  NavMeshTriangulation out;
  for (const nav_detail::MeshEntry& m : NavWorld::Get().meshes) {
    const dtNavMesh& mesh = *m.data->impl().mesh;
    for (int t = 0; t < mesh.getMaxTiles(); ++t) {
      const dtMeshTile* tile = mesh.getTile(t);
      if (!tile || !tile->header) continue;
      // Polygon indices count within their tile, so they are shifted by the number of vertices
      // already gathered.
      const int base = static_cast<int>(out.vertices.size());
      for (int v = 0; v < tile->header->vertCount; ++v) out.vertices.push_back(ToVec(&tile->verts[3 * v]));
      for (int p = 0; p < tile->header->polyCount; ++p) {
        const dtPoly& poly = tile->polys[p];
        // Off-mesh connections have two points and no surface, so they give no triangles.
        if (poly.getType() != DT_POLYTYPE_GROUND) continue;
        // A fan around the first corner, which works because the polygons are convex: five corners
        // give (0, 1, 2), (0, 2, 3) and (0, 3, 4).
        for (int k = 2; k < poly.vertCount; ++k) {
          out.indices.insert(out.indices.end(), {base + poly.verts[0], base + poly.verts[k - 1], base + poly.verts[k]});
          out.areas.push_back(poly.getArea());
        }
      }
    }
  }
  return out;
}

}  // namespace engine
