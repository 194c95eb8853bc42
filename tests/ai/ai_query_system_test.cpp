// The authoring-time scanner of mutually visible navigation points, over the cover test
// level: points on the mesh's triangles at the grid's spacing, raised by the offset, and
// linked only where no wall stands between them.

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "ai/ai_query_system.h"
#include "engine/core/game_object.h"
#include "engine/nav/nav_bake.h"
#include "engine/nav/nav_mesh.h"
#include "engine/physics/physics.h"
#include "engine/prefs/files.h"
#include "engine/scene/scene_document.h"
#include "engine/testing/driver.h"

namespace ai_query_system_test {

using engine::Vector3;

// Works out from coordinates alone which pairs must or must not see each other, and compares that
// with the scanner's lists. Pairs that fit neither pattern are left unjudged.
TEST(AIQuerySystem, PointsSeeEachOtherOnlyWhereNoWallStandsBetween) {
  engine::testing::Driver d;
  std::string text;
  ASSERT_TRUE(engine::ReadFile(std::string(KORVANE_DATA_DIR) + "/scenes/CoverTest.scene", text));
  const engine::NavBakeResult nav = engine::BakeSceneNavigation(text, "CoverTest.scene");
  ASSERT_TRUE(nav.ok);
  engine::NavMesh::AddNavMeshData(engine::NavMeshData::FromBytes(nav.bytes, "CoverTest"));
  // The walls of the level as colliders (layer 8).
  auto wall = [](Vector3 at, Vector3 size) {
    auto* go = engine::GameObject::Create("Wall");
    go->SetLayer(8);
    go->transform()->SetPosition(at);
    go->AddComponent<engine::BoxCollider>()->size = size;
  };
  // Spans x -3 to 3, y 0 to 3 and z 3.8 to 4.2. The limits tested below (2.5, 3.5 and 4.5) stay
  // clear of those faces, so a line between the two sides has to pass through the box.
  wall({0, 1.5f, 4}, {6, 3, 0.4f});
  // The wall was only just placed; physics must know its position before the scan looks for
  // obstacles.
  engine::Physics::SyncTransforms();

  auto* scanner = engine::GameObject::Create("Scanner")->AddComponent<Korvane::AIQuerySystem>();
  scanner->bounds = {{0, 0, 0}, {12, 5, 12}};
  // Bit 8 matches the layer given to the wall.
  scanner->obstacleLayer = 1 << 8;
  scanner->maxRelationalDistance = 6;
  scanner->Scan();
  std::vector<const Korvane::AIPoint*> points;
  for (const Korvane::AIArea& area : scanner->areas)
    for (const Korvane::AIPoint& p : area.points) points.push_back(&p);
  ASSERT_GT(points.size(), 20u);
  int crossing = 0, open = 0;
  for (std::size_t i = 0; i < points.size(); ++i) {
    const Korvane::AIPoint& p = *points[i];
    // Indices run on across the areas, so the numbers in visiblePoints refer to this flat list.
    EXPECT_EQ(p.index, static_cast<int>(i));
    EXPECT_NEAR(p.position.y, 1.5f, 0.2f);  // the floor's mesh, raised
    const std::set<int> seen(p.visiblePoints.begin(), p.visiblePoints.end());
    for (const Korvane::AIPoint* q : points) {
      // 5 stays below the scanner's limit of 6, so distance cannot be why a judged pair is
      // unlinked.
      if (q == &p || (q->position - p.position).magnitude() > 5) continue;
      const bool behindTheWall = std::fabs(p.position.x) < 2.5f && std::fabs(q->position.x) < 2.5f &&
                                 ((p.position.z < 3.5f && q->position.z > 4.5f) || (p.position.z > 4.5f && q->position.z < 3.5f));
      if (behindTheWall) {
        EXPECT_EQ(seen.count(q->index), 0u) << i << " sees " << q->index << " through the wall";
        ++crossing;
      } else if (p.position.z < -5 && q->position.z < -5) {
        EXPECT_EQ(seen.count(q->index), 1u) << i << " misses " << q->index << " on open floor";
        ++open;
      }
    }
  }
  // Without pairs of both kinds the loop could pass having compared nothing.
  EXPECT_GT(crossing, 0);
  EXPECT_GT(open, 0);
}

}  // namespace ai_query_system_test
