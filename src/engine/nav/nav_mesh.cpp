#include <DetourAlloc.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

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

constexpr int kMaxPathPolys = 512;
constexpr int kMaxCorners = 256;
constexpr int kQueryNodes = 4096;

int Align4(int x) { return (x + 3) & ~3; }

// Detour trusts the counts in a tile header when it lays out the tile; check that they
// describe exactly the bytes there are.
bool TileSizeMatches(const std::string& tile) {
  if (tile.size() < sizeof(dtMeshHeader)) return false;
  dtMeshHeader h;
  std::memcpy(&h, tile.data(), sizeof(h));
  if (h.magic != DT_NAVMESH_MAGIC || h.version != DT_NAVMESH_VERSION) return false;
  const int counts[] = {h.polyCount, h.vertCount, h.maxLinkCount, h.detailMeshCount, h.detailVertCount,
                        h.detailTriCount, h.bvNodeCount, h.offMeshConCount};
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

int MeshAreaBit(int area) {
  return area >= 0 && area < nav_detail::kAreaCount ? 1 << area : 0;
}

}  // namespace

bool nav_detail::Finite(Vector3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// ---- NavMeshData --------------------------------------------------------------------------

NavMeshData::Impl::~Impl() {
  dtFreeNavMeshQuery(query);
  dtFreeNavMesh(mesh);
}

dtQueryFilter NavMeshData::Impl::Filter(int areaMask) const {
  dtQueryFilter filter;
  unsigned short include = 0;
  for (int a = 0; a < nav_detail::kAreaCount; ++a) {
    filter.setAreaCost(a, contents.costs[a]);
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

std::shared_ptr<NavMeshData> NavMeshData::FromBytes(std::string_view bytes, const std::string& source) {
  std::shared_ptr<NavMeshData> data(new NavMeshData());
  Impl& impl = *data->impl_;
  std::string why;
  if (!nav_detail::ReadNavData(bytes, impl.contents, why)) {
    Debug::LogError("NavMeshData: " + source + ": " + why);
    return nullptr;
  }
  if (!TileSizeMatches(impl.contents.tile)) {
    Debug::LogError("NavMeshData: " + source + ": the navigation tile is damaged");
    return nullptr;
  }
  const int size = static_cast<int>(impl.contents.tile.size());
  auto* tile = static_cast<unsigned char*>(dtAlloc(size, DT_ALLOC_PERM));
  impl.mesh = dtAllocNavMesh();
  impl.query = dtAllocNavMeshQuery();
  if (!tile || !impl.mesh || !impl.query) {
    dtFree(tile);
    Debug::LogError("NavMeshData: " + source + ": out of memory");
    return nullptr;
  }
  std::memcpy(tile, impl.contents.tile.data(), size);
  if (dtStatusFailed(impl.mesh->init(tile, size, DT_TILE_FREE_DATA))) {
    dtFree(tile);
    Debug::LogError("NavMeshData: " + source + ": Detour refused the navigation tile");
    return nullptr;
  }
  impl.contents.tile.clear();
  impl.contents.tile.shrink_to_fit();
  if (dtStatusFailed(impl.query->init(impl.mesh, kQueryNodes))) {
    Debug::LogError("NavMeshData: " + source + ": the query could not be set up");
    return nullptr;
  }
  return data;
}

float NavMeshData::GetAreaCost(int area) const {
  return area >= 0 && area < nav_detail::kAreaCount ? impl_->contents.costs[area] : 1.0f;
}
float NavMeshData::agentRadius() const { return impl_->contents.agentRadius; }
float NavMeshData::agentHeight() const { return impl_->contents.agentHeight; }

// ---- the world's meshes -------------------------------------------------------------------

NavWorld& NavWorld::Get() { return local.Get(); }

const nav_detail::MeshEntry* NavWorld::Find(uint64_t id) const {
  for (const MeshEntry& m : meshes)
    if (m.id == id) return &m;
  return nullptr;
}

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
    if (dtStatusFailed(impl.query->findNearestPoly(center, halfExtents, &filter, &ref, nearest)) || !ref) continue;
    const float d = (ToVec(nearest) - p).sqrMagnitude();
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
  w.meshes.push_back({w.nextId++, std::move(data)});
  return {w.meshes.back().id};
}

void NavMesh::RemoveNavMeshData(NavMeshDataInstance instance) {
  NavWorld& w = NavWorld::Get();
  const auto it = std::find_if(w.meshes.begin(), w.meshes.end(), [&](const auto& m) { return m.id == instance.id; });
  if (it == w.meshes.end()) return;
  for (NavAgent* agent : w.agents) agent->OnMeshRemoved(instance.id);
  w.meshes.erase(it);
}

// ---- queries ------------------------------------------------------------------------------

bool NavMesh::SamplePosition(Vector3 sourcePosition, NavMeshHit& hit, float maxDistance, int areaMask) {
  hit = NavMeshHit{};
  if (!Finite(sourcePosition) || !(maxDistance >= 0) || std::isnan(maxDistance)) return false;
  const float reach = std::min(maxDistance, 1e6f);
  const float extents[3] = {reach, reach, reach};
  const nav_detail::Located at = NavWorld::Get().Locate(sourcePosition, extents, areaMask);
  if (!at.mesh) return false;
  const float distance = Vector3::Distance(at.point, sourcePosition);
  if (distance > maxDistance) return false;
  hit.position = at.point;
  hit.normal = Vector3::up;
  hit.distance = distance;
  hit.mask = MeshAreaBit(at.mesh->data->impl().AreaOf(at.ref));
  hit.hit = true;
  return true;
}

bool NavMesh::Raycast(Vector3 sourcePosition, Vector3 targetPosition, NavMeshHit& hit, int areaMask) {
  hit = NavMeshHit{};
  hit.position = sourcePosition;
  hit.distance = 0;
  hit.hit = true;
  if (!Finite(sourcePosition) || !Finite(targetPosition)) return true;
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
  const bool blocked = t <= 1.0f;
  Vector3 stop = blocked ? at.point + (targetPosition - at.point) * t : targetPosition;
  dtPolyRef last = visitedCount > 0 ? visited[visitedCount - 1] : at.ref;
  float p[3], height = 0;
  FromVec(stop, p);
  if (dtStatusSucceed(impl.query->getPolyHeight(last, p, &height))) stop.y = height;
  else {
    float closest[3];
    if (dtStatusSucceed(impl.query->closestPointOnPoly(last, p, closest, nullptr))) stop = ToVec(closest);
  }
  hit.position = stop;
  hit.normal = blocked ? ToVec(normal) : Vector3::zero;
  hit.distance = Vector3::Distance(at.point, stop);
  hit.mask = MeshAreaBit(impl.AreaOf(last));
  hit.hit = blocked;
  return blocked;
}

bool NavMesh::CalculatePath(Vector3 sourcePosition, Vector3 targetPosition, int areaMask, NavMeshPath& path) {
  path.ClearCorners();
  if (!Finite(sourcePosition) || !Finite(targetPosition)) return false;
  const NavWorld& w = NavWorld::Get();
  const nav_detail::Located from = w.Locate(sourcePosition, kOnMeshExtents, areaMask);
  if (!from.mesh) return false;
  const NavMeshData::Impl& impl = from.mesh->data->impl();
  const dtQueryFilter filter = impl.Filter(areaMask);
  float start[3], end[3], target[3];
  FromVec(from.point, start);
  FromVec(targetPosition, target);
  dtPolyRef endRef = 0;
  if (dtStatusFailed(impl.query->findNearestPoly(target, kOnMeshExtents, &filter, &endRef, end)) || !endRef)
    return false;
  dtPolyRef polys[kMaxPathPolys];
  int count = 0;
  if (dtStatusFailed(impl.query->findPath(from.ref, endRef, start, end, &filter, polys, &count, kMaxPathPolys)) ||
      count == 0)
    return false;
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

NavMeshTriangulation NavMesh::CalculateTriangulation() {
  NavMeshTriangulation out;
  for (const nav_detail::MeshEntry& m : NavWorld::Get().meshes) {
    const dtNavMesh& mesh = *m.data->impl().mesh;
    for (int t = 0; t < mesh.getMaxTiles(); ++t) {
      const dtMeshTile* tile = mesh.getTile(t);
      if (!tile || !tile->header) continue;
      const int base = static_cast<int>(out.vertices.size());
      for (int v = 0; v < tile->header->vertCount; ++v) out.vertices.push_back(ToVec(&tile->verts[3 * v]));
      for (int p = 0; p < tile->header->polyCount; ++p) {
        const dtPoly& poly = tile->polys[p];
        if (poly.getType() != DT_POLYTYPE_GROUND) continue;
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
