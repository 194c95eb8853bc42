/*
 * Turns navigation-mesh triangles into a graph of sample points. Each accepted triangle yields one
 * area, a grid laid over its horizontal box is dropped onto it, and points that can see one
 * another are linked. Scan links in a second pass, because the stored indices run across all
 * areas, and an octree narrows that pass to near points before the line tests.
 */
#include "ai/ai_query_system.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "ai/cover_point_octree.h"
#include "engine/nav/nav_mesh.h"
#include "engine/physics/physics.h"

namespace Korvane {
namespace {

using engine::Vector3;

// Where the vertical line through (x, z) meets the triangle, if it does.
std::optional<Vector3> DownOnto(float x, float z, Vector3 a, Vector3 b, Vector3 c) {
  // Twice the signed area of the triangle seen from above. Near zero the triangle is vertical or
  // degenerate, has no single height to give, and cannot be divided by.
  const float d = (b.z - c.z) * (a.x - c.x) + (c.x - b.x) * (a.z - c.z);
  if (std::fabs(d) < 1e-9f) return std::nullopt;
  const float u = ((b.z - c.z) * (x - c.x) + (c.x - b.x) * (z - c.z)) / d;
  const float v = ((c.z - a.z) * (x - c.x) + (a.x - c.x) * (z - c.z)) / d;
  const float w = 1 - u - v;
  if (u < 0 || v < 0 || w < 0) return std::nullopt;
  return Vector3{x, u * a.y + v * b.y + w * c.y, z};
}

}  // namespace

void AIQuerySystem::Scan() {
  areas.clear();
  const engine::NavMeshTriangulation mesh = engine::NavMesh::CalculateTriangulation();
  int index = 0;
  std::vector<AIPoint*> all;
  for (std::size_t t = 0; 3 * t + 2 < mesh.indices.size(); ++t) {
    const Vector3 a = mesh.vertices[mesh.indices[3 * t]], b = mesh.vertices[mesh.indices[3 * t + 1]],
                  c = mesh.vertices[mesh.indices[3 * t + 2]];
    if (!bounds.Contains(a) || !bounds.Contains(b) || !bounds.Contains(c)) continue;
    AIArea& area = areas.emplace_back();
    const Vector3 lo = Vector3::Min(a, Vector3::Min(b, c)), hi = Vector3::Max(a, Vector3::Max(b, c));
    // A width of 4 at density 1.5 gives 3 columns, at 0, 1.5 and 3.
    const int nx = static_cast<int>(std::ceil((hi.x - lo.x) / density));
    const int nz = static_cast<int>(std::ceil((hi.z - lo.z) / density));
    if (nx < 1) continue;
    for (int k = 0; k < nx; ++k)
      for (int l = 0; l < nz; ++l)
        if (auto hit = DownOnto(lo.x + density * static_cast<float>(k), lo.z + density * static_cast<float>(l), a, b, c))
          area.points.push_back({index++, *hit + Vector3::up * aiPointOffset, {}});
  }
  // Pointers are taken once the areas are filled, since growing the vectors later would leave them
  // dangling. The walk repeats the order in which index was dealt out, so all[j]->index equals j.
  for (AIArea& area : areas)
    for (AIPoint& p : area.points) all.push_back(&p);
  CoverPointOctree octree(bounds, 4);
  for (std::size_t i = 0; i < all.size(); ++i) octree.Add(static_cast<int>(i), {all[i]->position, {0.5f, 0.5f, 0.5f}});
  std::vector<int> near;
  for (AIPoint* p : all) {
    near.clear();
    octree.GetNearby(p->position, maxRelationalDistance, near);
    for (const int j : near)
      if (all[j] != p && !engine::Physics::Linecast(p->position, all[j]->position, obstacleLayer))
        p->visiblePoints.push_back(all[j]->index);
  }
}

}  // namespace Korvane

KORVANE_DEFINE_TYPE(Korvane::AIQuerySystem)
