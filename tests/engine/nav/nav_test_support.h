#pragma once
// The navigation tests' scene: data/scenes/NavTest.scene, baked once per test program.
//
//   room A   x 0..10,  z 0..10,  floor y 0; mud (area 3, cost 10) on x 4..6, z 0..7
//   ramp     x 10..14, z 4..6,   y 0 -> 2
//   room B   x 14..24, z 0..10,  floor y 2; wall x 18.8..19.2, z 0..6;
//            cover ledge (area 31) x 20..23, z 7..9.5, y 2.3
//   gap      z 10..13 between room A and room C
//   room C   x 0..12,  z 13..25, floor y 0 (reached from nowhere)
//   corridor x 14..24, z 14..18, floor y 0 (reached from nowhere)
// The bake erodes 0.5 (the agent radius) from every edge.

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>

#include "engine/nav/nav_bake.h"
#include "engine/nav/nav_mesh.h"
#include "engine/prefs/files.h"

namespace navtest {

inline constexpr float kInf = std::numeric_limits<float>::infinity();

inline std::string SceneText() {
  std::string text;
  EXPECT_TRUE(engine::ReadFile(std::string(KORVANE_DATA_DIR) + "/scenes/NavTest.scene", text));
  return text;
}

inline const std::string& BakedBytes() {
  static const std::string bytes = [] {
    const engine::NavBakeResult r = engine::BakeSceneNavigation(SceneText(), "NavTest.scene");
    EXPECT_TRUE(r.ok) << r.error;
    return r.bytes;
  }();
  return bytes;
}

inline std::shared_ptr<const engine::NavMeshData> TestMesh() {
  static const std::shared_ptr<const engine::NavMeshData> data =
      engine::NavMeshData::FromBytes(BakedBytes(), "NavTest");
  return data;
}

// Adds the test mesh to the current world.
inline engine::NavMeshDataInstance AddTestMesh() {
  auto data = TestMesh();
  EXPECT_TRUE(data);
  return engine::NavMesh::AddNavMeshData(data);
}

inline constexpr int kMud = 3;
inline constexpr int kCover = 31;

}  // namespace navtest
