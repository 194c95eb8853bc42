// The bake and the mesh's way into a scene: deterministic bytes, packing into the scene's
// bundle, loading with the scene, and refusal of bad scenes and damaged meshes.

#include <DetourNavMesh.h>
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>

#include "engine/content/asset_bundle.h"
#include "engine/content/bundle_builder.h"
#include "engine/nav/nav_bake.h"
#include "engine/nav/nav_data_internal.h"
#include "engine/nav/nav_mesh.h"
#include "engine/nav/nav_surface.h"
#include "engine/scene/scene_manager.h"
#include "engine/scene/scene_registry.h"
#include "engine/testing/driver.h"
#include "engine/nav/nav_test_support.h"

namespace {

namespace fs = std::filesystem;
using engine::NavMesh;
using engine::NavMeshHit;

// Takes the driver as an argument because some tests search a local driver's log rather than the
// fixture's.
bool AnyLogContains(const engine::testing::Driver& d, const std::string& text) {
  for (const auto& line : d.logs())
    if (line.text.find(text) != std::string::npos) return true;
  return false;
}

// Output streams do not create folders, so the parents are made first. Binary mode keeps the bytes
// unchanged, and the temporary stream closes at the end of the statement, so the file is complete
// on return.
void Write(const fs::path& file, const std::string& bytes) {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << bytes;
}

TEST(NavBake, TheSameSceneBakesToTheSameBytes) {
  // The two bakes get different names, so equal bytes also show that the name does not end up in
  // the data.
  const engine::NavBakeResult a = engine::BakeSceneNavigation(navtest::SceneText(), "a");
  const engine::NavBakeResult b = engine::BakeSceneNavigation(navtest::SceneText(), "b");
  ASSERT_TRUE(a.ok && b.ok) << a.error << b.error;
  EXPECT_TRUE(a.asked);
  EXPECT_GT(a.bytes.size(), 1000u);
  EXPECT_EQ(a.bytes, b.bytes);
  // Reading the bytes back shows that area costs and the agent's radius travel with the mesh and
  // need not be set again after loading.
  const auto data = engine::NavMeshData::FromBytes(a.bytes, "a");
  ASSERT_TRUE(data);
  EXPECT_EQ(data->GetAreaCost(0), 1.0f);
  EXPECT_EQ(data->GetAreaCost(navtest::kMud), 10.0f);
  EXPECT_EQ(data->agentRadius(), 0.5f);
}

TEST(NavBake, RefusesScenesItCannotBake) {
  // Leaves the JSON open right after "fields": each case adds the fields object and closes the
  // brackets, so a bad setting can be slipped in without repeating the rest.
  const std::string surface = R"({"name": "N", "components": [{"type": "NavSurface", "fields": )";
  const std::string floor =
      R"({"name": "F", "isStatic": true, "components": [{"type": "BoxCollider", "fields": {"size": {"x": 10, "y": 1, "z": 10}}}]})";
  struct Case {
    const char* what;
    std::string text;
    const char* error;  // empty: baked
  };
  const Case cases[] = {
      {"not JSON", "{", "not a JSON scene document"},
      {"no objects", "{}", "no \"objects\" list"},
      {"nothing static", R"({"objects": [)" + surface + R"({}}]}, {"name": "F", "components": [{"type": "BoxCollider"}]}]})",
       "no static collider geometry"},
      {"a trigger only", R"({"objects": [)" + surface +
                             R"({}}]}, {"name": "F", "isStatic": true, "components": [{"type": "BoxCollider", "fields": {"isTrigger": true}}]}]})",
       "no static collider geometry"},
      {"area out of range", R"({"objects": [)" + surface + R"({"areas": [{"object": "F", "area": 32}]}}]}, )" + floor + "]}",
       "area 32 is not 0-31"},
      {"cost below 1", R"({"objects": [)" + surface + R"({"areaCosts": [{"area": 2, "cost": 0.5}]}}]}, )" + floor + "]}",
       "must be 1 or more"},
      {"bad agent", R"({"objects": [)" + surface + R"({"agentRadius": -1}}]}, )" + floor + "]}", "out of range"},
      {"too steep to stand on", R"({"objects": [)" + surface + R"({}}]}, {"name": "F", "isStatic": true, "localEulerAngles": {"x": 80}, "components": [{"type": "BoxCollider", "fields": {"size": {"x": 10, "y": 1, "z": 10}}}]}]})",
       "walkable"},
      {"a floor", R"({"objects": [)" + surface + R"({}}]}, )" + floor + "]}", ""},
  };
  // An empty error text marks the case that must bake. Without it, refusals alone could pass even
  // if no scene could be baked.
  for (const Case& c : cases) {
    const engine::NavBakeResult r = engine::BakeSceneNavigation(c.text, "s.scene");
    EXPECT_EQ(r.ok, std::string(c.error).empty()) << c.what << ": " << r.error;
    if (!r.ok) {
      EXPECT_NE(r.error.find(c.error), std::string::npos) << c.what << ": " << r.error;
      // rfind with position 0 looks at the start alone, so this checks that the error begins with
      // the scene's name.
      EXPECT_EQ(r.error.rfind("s.scene: ", 0), 0u) << r.error;
    }
  }
  // Geometry without a NavSurface is not an error: the bake succeeds, reports that none was asked
  // for and returns no bytes. A caller has to look at more than ok before using the result.
  const engine::NavBakeResult plain = engine::BakeSceneNavigation(R"({"objects": [)" + floor + "]}", "p");
  EXPECT_TRUE(plain.ok);
  EXPECT_FALSE(plain.asked);
  EXPECT_TRUE(plain.bytes.empty());
}

TEST(NavBake, DamagedDataIsRefusedWithAnErrorLine) {
  engine::testing::Driver d;
  const std::string& good = navtest::BakedBytes();
  std::string flipped = good;
  // Flips a single bit in the middle and leaves the length unchanged, so a size check could not
  // find it.
  flipped[flipped.size() / 2] ^= 0x40;
  std::string wrongFormat = good;
  wrongFormat[8] = 9;
  struct Case {
    const char* what;
    std::string bytes;
    const char* error;
  };
  const Case cases[] = {
      {"empty", "", "not navigation data"},
      {"other bytes", std::string(100, 'x'), "not navigation data"},
      {"truncated", good.substr(0, good.size() - 40), "damaged"},
      {"a flipped bit", flipped, "damaged"},
      {"another format", wrongFormat, "damaged"},
  };
  for (const Case& c : cases) {
    // The log is emptied for each case, so the count of 1 shows that each refusal writes exactly
    // one line. That ASSERT also guards the access to logs()[0].
    d.ClearLogs();
    EXPECT_FALSE(engine::NavMeshData::FromBytes(c.bytes, "m.bytes")) << c.what;
    ASSERT_EQ(d.logs().size(), 1u) << c.what;
    EXPECT_NE(d.logs()[0].text.find("NavMeshData: m.bytes: "), std::string::npos) << d.logs()[0].text;
    EXPECT_NE(d.logs()[0].text.find(c.error), std::string::npos) << c.what << ": " << d.logs()[0].text;
  }
}

// A tile whose sizes add up but whose indices point outside it (data that passed its
// digest yet was built wrong) is refused before Detour follows an index.
TEST(NavBake, ATileWithIndicesOutsideItIsRefused) {
  engine::testing::Driver d;
  engine::nav_detail::NavDataContents good;
  std::string why;
  // The data is unpacked so that the tile can be changed on its own and packed again. Changing the
  // packed bytes directly would be caught by the digest and never reach the check on indices.
  ASSERT_TRUE(engine::nav_detail::ReadNavData(navtest::BakedBytes(), good, why)) << why;
  dtMeshHeader h;
  // Copied rather than cast, since a string's buffer need not be aligned for the header type.
  std::memcpy(&h, good.tile.data(), sizeof h);
  // Rounds up to a multiple of 4: 5 becomes 8, and 8 stays 8.
  const auto align = [](std::size_t x) { return (x + 3) & ~std::size_t{3}; };
  // Detour stores a tile's sections one after another, each padded to 4 bytes: header, vertices,
  // polygons, links, detail meshes, detail vertices, detail triangles, bounding-volume nodes. Each
  // offset is the sum of the sizes before it, so a missed section would send the changes below to
  // the wrong place.
  const std::size_t polys = align(sizeof(dtMeshHeader)) + align(sizeof(float) * 3 * h.vertCount);
  const std::size_t details = polys + align(sizeof(dtPoly) * h.polyCount) + align(sizeof(dtLink) * h.maxLinkCount);
  const std::size_t tris = details + align(sizeof(dtPolyDetail) * h.detailMeshCount) +
                           align(sizeof(float) * 3 * h.detailVertCount);
  const std::size_t nodes = tris + align(4 * h.detailTriCount);
  // With no nodes in the tile, the last case would write outside the node section.
  ASSERT_GT(h.bvNodeCount, 0);
  const auto poke16 = [](std::string& t, std::size_t at, uint16_t v) { std::memcpy(&t[at], &v, sizeof v); };
  struct Case {
    const char* what;
    // Each function overwrites one index and leaves the counts in the header alone, so the sizes
    // still add up. Detour stores a neighbour as its index plus 1, so polyCount itself would still
    // be valid and polyCount + 5 is not.
    std::function<void(std::string&)> damage;
  } cases[] = {
      {"a polygon's vertex", [&](std::string& t) { poke16(t, polys + offsetof(dtPoly, verts), 0xfff0); }},
      {"a polygon's neighbour",
       [&](std::string& t) { poke16(t, polys + offsetof(dtPoly, neis), static_cast<uint16_t>(h.polyCount + 5)); }},
      {"a detail triangle's vertex", [&](std::string& t) { t[tris] = static_cast<char>(250); }},
      {"a detail mesh's triangles",
       [&](std::string& t) {
         // Triangles are numbered from 0 to the count minus 1, so a base equal to the count
         // already points past the last one.
         const uint32_t far = static_cast<uint32_t>(h.detailTriCount);
         std::memcpy(&t[details + offsetof(dtPolyDetail, triBase)], &far, sizeof far);
       }},
      {"a bounding-volume node",
       [&](std::string& t) {
         // A negative value in a node tells Detour how far to skip ahead. With 10 nodes this gives
         // -13, and a skip of 13 from the first node lands beyond the tree.
         const int bad = -(h.bvNodeCount + 3);
         std::memcpy(&t[nodes + offsetof(dtBVNode, i)], &bad, sizeof bad);
       }},
  };
  for (const Case& c : cases) {
    // Each case works on a fresh copy, so the damage does not add up from one to the next.
    engine::nav_detail::NavDataContents damaged = good;
    c.damage(damaged.tile);
    d.ClearLogs();
    EXPECT_FALSE(engine::NavMeshData::FromBytes(engine::nav_detail::WriteNavData(damaged), "m.bytes")) << c.what;
    ASSERT_EQ(d.logs().size(), 1u) << c.what;
    EXPECT_NE(d.logs()[0].text.find("the navigation tile is damaged"), std::string::npos) << d.logs()[0].text;
  }
  // The untouched contents go through the same packing and must load, which shows that the
  // refusals come from the changed indices and not from repacking.
  EXPECT_TRUE(engine::NavMeshData::FromBytes(engine::nav_detail::WriteNavData(good), "m.bytes"));
}

class NavBundle : public ::testing::Test {
 protected:
  engine::testing::Driver d;
  // Built from the driver's data path, so d has to be declared before it.
  fs::path root = d.dataPath() / "navbundle";

  // Packs data/scenes/NavTest.scene (and `extra` files) with its baked mesh, as the build does.
  fs::path Pack(bool withMesh, const std::string& meshBytes) {
    Write(root / "data" / "scenes" / "NavTest.scene", navtest::SceneText());
    if (withMesh) Write(root / "baked" / "scenes" / engine::NavMeshFileName("NavTest"), meshBytes);
    // The folder is handed to the builder even when no mesh was written, so it has to exist in
    // that case too.
    fs::create_directories(root / "baked");
    engine::BundleBuildOptions options;
    options.dataFolder = root / "data";
    options.outputFolder = root / "out";
    options.extraFolders = {root / "baked"};
    const engine::BundleBuildResult r = engine::BuildBundles(options);
    // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
    // returns a value.
    EXPECT_TRUE(r.ok) << r.error;
    return root / "out" / "Android" / "scenes";
  }
};

TEST_F(NavBundle, TheMeshIsPackedIntoTheScenesBundleAndLoadsWithTheScene) {
  const fs::path file = Pack(true, navtest::BakedBytes());
  auto bundle = engine::AssetBundle::LoadFromFile(file);
  ASSERT_TRUE(bundle);
  // The asset is found under its file name without the extension.
  EXPECT_TRUE(bundle->Contains("NavTest_NavMesh"));
  const auto text = bundle->LoadAsset<engine::TextAsset>("NavTest_NavMesh");
  ASSERT_TRUE(text);
  EXPECT_EQ(text->bytes(), navtest::BakedBytes());

  NavMeshHit hit;
  // Opening the bundle does not add the mesh to the world; that happens when the scene loads.
  EXPECT_FALSE(NavMesh::SamplePosition({2, 0, 8}, hit, 1, NavMesh::AllAreas));
  engine::SceneManager::LoadScene("NavTest");
  // The step lets the requested load take place before the mesh is queried.
  d.Step();
  EXPECT_TRUE(NavMesh::SamplePosition({2, 0, 8}, hit, 1, NavMesh::AllAreas));
  EXPECT_FALSE(AnyLogContains(d, "NavSurface"));
  // Loading another scene takes the mesh away with its surface.
  engine::SceneRegistry::Register("Empty", [] {});
  engine::SceneManager::LoadScene("Empty");
  d.Step();
  EXPECT_FALSE(NavMesh::SamplePosition({2, 0, 8}, hit, 1, NavMesh::AllAreas));
}

TEST_F(NavBundle, AMissingOrDamagedMeshLeavesTheSceneWithoutOneAndSaysSo) {
  std::string damaged = navtest::BakedBytes();
  damaged[100] ^= 1;
  struct Case {
    const char* what;
    bool withMesh;
    std::string bytes;
    const char* error;
  };
  const Case cases[] = {
      {"missing", false, "", "NavSurface: the bundle \"scenes\" holds no navigation mesh for the scene \"NavTest\""},
      {"damaged", true, damaged, "NavMeshData: scenes/NavTest_NavMesh.bytes: the navigation data is damaged"},
  };
  for (const Case& c : cases) {
    engine::testing::Driver world;
    // Clears the files of the round before, so a mesh or bundle packed earlier cannot hide a
    // missing one.
    fs::remove_all(root);
    auto bundle = engine::AssetBundle::LoadFromFile(Pack(c.withMesh, c.bytes));
    ASSERT_TRUE(bundle);
    engine::SceneManager::LoadScene("NavTest");
    world.Step();
    // The bundle itself opens in both cases; the fault shows up when the scene loads, as a log
    // line and a world without a mesh.
    EXPECT_TRUE(AnyLogContains(world, c.error)) << c.what;
    NavMeshHit hit;
    EXPECT_FALSE(NavMesh::SamplePosition({2, 0, 8}, hit, 1, NavMesh::AllAreas)) << c.what;
    // Unloaded here because the next round deletes and rebuilds the file at the same path.
    bundle->Unload(true);
  }
}

TEST_F(NavBundle, AnExtraFileThatTheDataHasAlreadyIsRefused) {
  // Both folders hold the same relative path, scenes/A.json. The build fails instead of letting
  // one file silently replace the other, even though their contents are equal.
  Write(root / "data" / "scenes" / "A.json", "{}");
  Write(root / "baked" / "scenes" / "A.json", "{}");
  engine::BundleBuildOptions options;
  options.dataFolder = root / "data";
  options.outputFolder = root / "out";
  options.extraFolders = {root / "baked"};
  const engine::BundleBuildResult r = engine::BuildBundles(options);
  EXPECT_FALSE(r.ok);
  EXPECT_NE(r.error.find("has a file of that name already"), std::string::npos) << r.error;
}

}  // namespace
