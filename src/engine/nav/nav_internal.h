#pragma once
// What the navigation sources share: a loaded mesh with its Detour objects, and the
// navigation state of a world.

#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>

#include <memory>
#include <vector>

#include "engine/core/world_local.h"
#include "engine/nav/nav_data_internal.h"
#include "engine/nav/nav_mesh.h"

namespace engine {

class NavAgent;

struct NavMeshData::Impl {
  nav_detail::NavDataContents contents;
  dtNavMesh* mesh = nullptr;
  dtNavMeshQuery* query = nullptr;
  // The box around every tile, so that a search never walks the tile grid past the mesh.
  float boundsMin[3] = {0, 0, 0}, boundsMax[3] = {0, 0, 0};
  ~Impl();

  // A filter over the areas of the mask, with the baked costs.
  dtQueryFilter Filter(int areaMask) const;
  int AreaOf(dtPolyRef ref) const;  // -1 when the reference is stale
};

namespace nav_detail {

inline constexpr float kOnMeshExtents[3] = {0.5f, 1.0f, 0.5f};

bool Finite(Vector3 v);
// Logs "<call> refused: the <what> (x, y, z) is NaN or infinite" and returns true for such a v.
bool RefuseUnlessFinite(const char* call, const char* what, Vector3 v);

struct MeshEntry {
  uint64_t id = 0;
  std::shared_ptr<const NavMeshData> data;
};

// The point on one of the world's meshes nearest to p within the extents (a box around p).
// A wide box is searched outward from p, growing fourfold, and never past a mesh's bounds:
// the cost follows the polygons near p, not the size of the box.
struct Located {
  const MeshEntry* mesh = nullptr;
  dtPolyRef ref = 0;
  Vector3 point;
};

struct NavWorld {
  std::vector<MeshEntry> meshes;
  uint64_t nextId = 1;
  std::vector<NavAgent*> agents;
  uint64_t phaseToken = 0;

  Located Locate(Vector3 p, const float* halfExtents, int areaMask) const;
  const MeshEntry* Find(uint64_t id) const;
  // The pass joins the frame with the first mesh or agent (from the next frame when that
  // happens during one).
  void EnsurePass();
  void AddAgent(NavAgent* agent);
  void RemoveAgent(NavAgent* agent);
  void RunPass();

  static NavWorld& Get();
  static inline WorldLocal<NavWorld> local;
};

inline Vector3 ToVec(const float* f) { return {f[0], f[1], f[2]}; }
inline void FromVec(Vector3 v, float* f) {
  f[0] = v.x;
  f[1] = v.y;
  f[2] = v.z;
}

}  // namespace nav_detail
}  // namespace engine
