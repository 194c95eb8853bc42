#pragma once
// Navigation meshes and the queries on them. The meshes are baked offline (nav_bake.h) and
// added to the current world while their scene's NavSurface is enabled (nav_surface.h);
// queries see every mesh the world holds.
//
// Areas run 0-31, each with the cost baked for it (a path minimises length x cost); area 31
// marks the surfaces cover scans read. An area mask has bit a for area a; AllAreas is -1.
//
// - SamplePosition: the nearest mesh point within maxDistance of the source (a sphere).
// - Raycast: walks the straight line over the mesh from the source (set down on the mesh)
//   towards the target. True (blocked) when an edge or an area outside the mask stops it
//   before the target, with hit.position the stop point and hit.normal the edge's normal;
//   false when it reaches the target (hit.position is then the target on the mesh). A
//   source that is not on the mesh is blocked where it stands.
// - CalculatePath: the cheapest path between two points on the mesh; false (status
//   PathInvalid, no corners) when either end is not on it. When the target cannot be
//   reached the path ends at the nearest reachable point (PathPartial) and the answer is
//   still true.
// - CalculateTriangulation: every polygon of every mesh as triangles, with the area of
//   each triangle.
// "On the mesh" means within 0.5 across and 1.0 up or down of a polygon. NaN or infinite
// input gives a false answer (Raycast: blocked at the source), never a crash.

#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/math/vector3.h"

namespace engine {

struct NavMeshHit {
  Vector3 position;
  Vector3 normal;
  float distance = std::numeric_limits<float>::infinity();
  int mask = 0;  // the area bit of the polygon at position
  bool hit = false;
};

enum class NavMeshPathStatus { PathComplete = 0, PathPartial = 1, PathInvalid = 2 };

class NavMeshPath {
 public:
  std::vector<Vector3> corners;
  NavMeshPathStatus status = NavMeshPathStatus::PathInvalid;
  void ClearCorners() {
    corners.clear();
    status = NavMeshPathStatus::PathInvalid;
  }
};

struct NavMeshTriangulation {
  std::vector<Vector3> vertices;
  std::vector<int> indices;  // three per triangle
  std::vector<int> areas;    // one per triangle
};

// A loaded navigation mesh; shared by the worlds and surfaces that add it (on one thread:
// its queries keep their search state inside it).
class NavMeshData {
 public:
  // Null, with one error line naming `source`, for bytes that are not whole navigation
  // data (missing, truncated, damaged, of another format).
  static std::shared_ptr<NavMeshData> FromBytes(std::string_view bytes, const std::string& source);
  ~NavMeshData();
  NavMeshData(const NavMeshData&) = delete;
  NavMeshData& operator=(const NavMeshData&) = delete;

  float GetAreaCost(int area) const;  // 1 outside 0-31
  float agentRadius() const;          // the settings it was baked for
  float agentHeight() const;

  struct Impl;
  Impl& impl() const { return *impl_; }

 private:
  NavMeshData();
  std::unique_ptr<Impl> impl_;
};

// A mesh added to a world; 0 is none.
struct NavMeshDataInstance {
  uint64_t id = 0;
  bool valid() const { return id != 0; }
};

class NavMesh {
 public:
  static constexpr int AllAreas = -1;

  static NavMeshDataInstance AddNavMeshData(std::shared_ptr<const NavMeshData> data);
  // Agents on that mesh are off the mesh afterwards.
  static void RemoveNavMeshData(NavMeshDataInstance instance);

  static bool SamplePosition(Vector3 sourcePosition, NavMeshHit& hit, float maxDistance, int areaMask);
  static bool Raycast(Vector3 sourcePosition, Vector3 targetPosition, NavMeshHit& hit, int areaMask);
  static bool CalculatePath(Vector3 sourcePosition, Vector3 targetPosition, int areaMask, NavMeshPath& path);
  static NavMeshTriangulation CalculateTriangulation();
};

}  // namespace engine
