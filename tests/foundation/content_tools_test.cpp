// Content tools: icon file names, capture sizes and callbacks with the PNGs they write,
// cutting sub-meshes, static batching groups and the skeleton gizmos.

#include "foundation/content_tools.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/physics/collider.h"
#include "engine/prefs/files.h"
#include "engine/render/render_settings.h"
#include "engine/render/renderer.h"
#include "engine/testing/driver.h"

namespace {

using QeUtility::IconCapturer::IconCapturer;

// The mesh holds just two opposite corners, centred on the object's origin, and no triangles. Its
// extent still equals the size passed in: (2, 1, 1) gives corners at x -1 and 1, y -0.5 and 0.5.
engine::GameObject* Box(const char* name, engine::Transform* parent, engine::Vector3 size) {
  auto* go = engine::GameObject::Create(name, parent);
  auto* filter = go->AddComponent<engine::MeshFilter>();
  filter->sharedMesh = std::make_shared<engine::Mesh>();
  filter->sharedMesh->vertices = {size * -0.5f, size * 0.5f};
  go->AddComponent<engine::MeshRenderer>();
  return go;
}

// The camera and the capturer sit on one object, and the boxes a test puts under `root` are the
// children that get captured. The pointers are plain and owned by nobody here. Create it after the
// Driver, as the tests do, since its constructor already makes engine objects.
struct Studio {
  Studio() {
    root = engine::GameObject::Create("Studio");
    root->AddComponent<engine::Camera>();
    capturer = root->AddComponent<IconCapturer>();
  }
  engine::GameObject* root;
  IconCapturer* capturer;
};

TEST(IconCapturerNames, RepeatedAndUnsafeNamesGetTheirOwnFiles) {
  engine::testing::Driver d;
  Studio s;
  // The third name turns into "Rifle_1" once the slash is replaced, while the repeated "Rifle"
  // gets " (1)". The two ways of making a name usable therefore must not meet in one file name.
  for (const char* name : {"Rifle", "Rifle", "Rifle/1"}) Box(name, s.root->transform(), engine::Vector3(2, 1, 1));
  std::vector<std::string> names;
  std::vector<int> pre;
  const std::string folder = d.dataPath().string() + "/icons/";
  // The first callback gets the whole list of file names before anything is captured, and the
  // second gets the index of the child about to be captured. Both return true to let the run go
  // on. The null last callback shows that a callback may be left out.
  s.capturer->CaptureIconsForAllChildren(-1, folder,
                                         [&](const std::vector<std::string>& n) { names = n; return true; },
                                         [&](int i) { pre.push_back(i); return true; }, nullptr);
  EXPECT_EQ(names, (std::vector<std::string>{"Rifle.png", "Rifle (1).png", "Rifle_1.png"}));
  EXPECT_EQ(pre, (std::vector<int>{0, 1, 2}));
  for (const auto& name : names) {
    std::string bytes;
    // An assert, not an expectation: the checks below index into `bytes` and must not run on a
    // file that could not be read.
    ASSERT_TRUE(engine::ReadFile(folder + name, bytes)) << name;
    // A PNG starts with a non-text byte, so the letters are looked for from offset 1.
    EXPECT_EQ(bytes.substr(1, 3), "PNG");
    // IHDR: 256 x 128 for a box twice as wide as high.
    auto be32 = [&](std::size_t at) {
      // The casts to unsigned char matter where char is signed. The height 128 is stored as 00 00
      // 00 80, and a plain char 0x80 would widen to -128 and spoil the whole value.
      return (static_cast<unsigned char>(bytes[at]) << 24) | (static_cast<unsigned char>(bytes[at + 1]) << 16) |
             (static_cast<unsigned char>(bytes[at + 2]) << 8) | static_cast<unsigned char>(bytes[at + 3]);
    };
    // The width is at offset 16, after the 8-byte signature, the 4-byte chunk length and the
    // 4-byte chunk type. The height follows 4 bytes later.
    EXPECT_EQ(be32(16), 256);
    EXPECT_EQ(be32(20), 128);
  }
  // Capturing must leave the children as active as they were before it.
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(s.root->transform()->GetChild(i)->gameObject()->activeSelf());
}

TEST(IconCapturerFlow, APrepareThatSaysNoCapturesNothingAndAFalsePostStopsTheRest) {
  engine::testing::Driver d;
  Studio s;
  auto* hidden = Box("Hidden", s.root->transform(), engine::Vector3(1, 1, 1));
  hidden->SetActive(false);
  Box("Shown", s.root->transform(), engine::Vector3(1, 1, 1));
  Box("Third", s.root->transform(), engine::Vector3(1, 1, 1));
  const std::string folder = d.dataPath().string() + "/none/";
  // A false from the first callback ends the run before the folder is made and before any child's
  // active state changes.
  s.capturer->CaptureIconsForAllChildren(-1, folder, [](const auto&) { return false; }, nullptr, nullptr);
  EXPECT_FALSE(std::filesystem::exists(folder));
  EXPECT_FALSE(hidden->activeSelf());
  EXPECT_TRUE(s.root->transform()->GetChild(1)->gameObject()->activeSelf());

  const std::string some = d.dataPath().string() + "/some/";
  int posts = 0;
  // The counter decides when to stop: after the first icon 1 < 2 lets the run go on, after the
  // second 2 < 2 is false. The second file is already written by then, so only the third is
  // missing.
  s.capturer->CaptureIconsForAllChildren(-1, some, nullptr, nullptr, [&](int) { return ++posts < 2; });
  EXPECT_EQ(posts, 2);
  EXPECT_TRUE(std::filesystem::exists(some + "Hidden.png"));
  EXPECT_TRUE(std::filesystem::exists(some + "Shown.png"));
  EXPECT_FALSE(std::filesystem::exists(some + "Third.png"));
  // The inactive child did get an icon, yet it is inactive again afterwards, even though the run
  // was stopped early.
  EXPECT_FALSE(hidden->activeSelf());
  // The capture's render settings are put back.
  EXPECT_EQ(engine::QualitySettings::shadowCascades(), 1);
  EXPECT_EQ(engine::QualitySettings::shadowDistance(), 150);
}

TEST(IconCapturerSize, TheLongerSideGetsTheResolution) {
  struct Case {
    float x, y;
    int resolution, width, height;
  };
  // The shorter side follows from the ratio: 2 to 1 at 256 gives 128. A resolution of 10 is raised
  // to 32 and 9000 is lowered to 8192. The limit applies before the ratio: 8192 / 3 is 2730.67,
  // cut to 2730, where 9000 / 3 would have given 3000.
  const Case cases[] = {{2, 1, 256, 256, 128}, {1, 2, 256, 128, 256}, {1, 1, 10, 32, 32}, {3, 1, 9000, 8192, 2730}};
  for (const Case& c : cases) {
    int w = 0, h = 0;
    IconCapturer::ImageSize(c.x, c.y, c.resolution, w, h);
    EXPECT_EQ(w, c.width) << c.x << "x" << c.y;
    EXPECT_EQ(h, c.height) << c.x << "x" << c.y;
  }
  // Nine characters that file names cannot hold on Windows, each replaced by one underscore. The
  // quote and the backslash are escaped in the literal but count as single characters.
  EXPECT_EQ(IconCapturer::LecalName("a:b*c?d\"e<f>g|h\\i/j"), "a_b_c_d_e_f_g_h_i_j");
}

TEST(MeshSubmesh, TheSubMeshKeepsOnlyItsVerticesInFirstUseOrder) {
  engine::Mesh mesh;
  // Thirteen vertices make index 12 valid. A vertex's x and its uv's x both equal its old index,
  // so the checks below can tell where a renumbered vertex came from.
  for (int i = 0; i < 13; ++i) {
    mesh.vertices.push_back(engine::Vector3(static_cast<float>(i), 0, 0));
    mesh.uv.push_back(engine::Vector2(static_cast<float>(i), 1));
  }
  mesh.triangles = {0, 1, 2};
  // Sub-mesh 0 is the mesh's `triangles`, and the lists in `subMeshes` count from 1. This list is
  // therefore sub-mesh 1, and index 2 is already past the end.
  mesh.subMeshes = {{12, 10, 11, 11, 12, 10}};
  auto sub = QeMaterialAtlasingTool::MeshExtension::GetSubmesh(mesh, 1);
  ASSERT_NE(sub, nullptr);
  ASSERT_EQ(sub->vertices.size(), 3u);
  EXPECT_EQ(sub->vertices[0].x, 12);
  EXPECT_EQ(sub->vertices[1].x, 10);
  EXPECT_EQ(sub->uv[2].x, 11);
  // Vertices are numbered as they first turn up: 12 becomes 0, 10 becomes 1 and 11 becomes 2. The
  // list 12, 10, 11, 11, 12, 10 thus reads 0, 1, 2, 2, 0, 1.
  EXPECT_EQ(sub->triangles, (std::vector<int32_t>{0, 1, 2, 2, 0, 1}));
  // The source has no normals, so the sub-mesh gets none rather than a filled-in array.
  EXPECT_TRUE(sub->normals.empty());
  EXPECT_EQ(QeMaterialAtlasingTool::MeshExtension::GetSubmesh(mesh, 2), nullptr);
  EXPECT_EQ(QeMaterialAtlasingTool::MeshExtension::GetSubmesh(mesh, -1), nullptr);
}

TEST(StaticBatchingGroups, StaticRenderersAreBatchedPerMaterialAndMultiMaterialOnesTogether) {
  engine::testing::Driver d;
  auto stone = std::make_shared<engine::Material>(), wood = std::make_shared<engine::Material>();
  auto* level = engine::GameObject::Create("Level");
  // Returns the instance id because the batches are reported as lists of ids.
  auto make = [&](const char* name, std::vector<std::shared_ptr<engine::Material>> materials, bool isStatic) {
    auto* go = engine::GameObject::Create(name, level->transform());
    go->isStatic = isStatic;
    go->AddComponent<engine::MeshRenderer>()->SetSharedMaterials(std::move(materials));
    return go->GetInstanceID();
  };
  const int a = make("A", {stone}, true), b = make("B", {wood}, true), c = make("C", {stone}, true);
  make("Moving", {stone}, false);
  const int m = make("Multi", {stone, wood}, true);
  // Only the parent is passed in; the renderers are found among its children.
  AdvancedStaticBatching::Combine({level});
  // Single-material groups come in the order their material is first met, stone before wood, and
  // the multi-material group comes last. "Multi" uses both materials but joins neither group, and
  // "Moving" appears nowhere because it is not static.
  EXPECT_EQ(engine::StaticBatchingUtility::batches(),
            (std::vector<std::vector<int>>{{a, c}, {b}, {m}}));
}

TEST(BonesDrawerGizmos, ASphereAtEveryNodeAndALineToEveryChild) {
  engine::testing::Driver d;
  auto* hips = engine::GameObject::Create("Hips");
  auto* spine = engine::GameObject::Create("Spine", hips->transform());
  engine::GameObject::Create("Head", spine->transform());
  engine::GameObject::Create("Leg", hips->transform());
  auto* drawer = hips->AddComponent<Utilities::BonesDrawer>();
  std::vector<Utilities::BonesDrawer::Sphere> spheres;
  std::vector<Utilities::BonesDrawer::Line> lines;
  // With `draw` still off the call must add nothing, so the counts further down come from the
  // second call alone.
  drawer->OnDrawGizmos(spheres, lines);
  EXPECT_TRUE(spheres.empty());
  drawer->draw = true;
  drawer->OnDrawGizmos(spheres, lines);
  EXPECT_EQ(spheres.size(), 4u);
  // Hips, Spine, Head and Leg make four spheres. Every node except the top one is the end of one
  // line, which leaves three.
  EXPECT_EQ(lines.size(), 3u);
  EXPECT_FLOAT_EQ(spheres[0].radius, 0.005f);
}

}  // namespace

namespace {

// Two quads in a strip along x, skinned to three bones: the left pair of vertices to bone 0,
// the middle pair mostly to 0 and partly to 1, the right pair to 1 with traces of 0 and of
// 2 (below the weight that counts) and one of a bone the renderer does not have.
struct SkinnedStrip {
  SkinnedStrip() {
    auto* root = engine::GameObject::Create("Soldier");
    for (const char* name : {"Spine", "Arm", "Hand"}) bones.push_back(engine::GameObject::Create(name, root->transform()));
    auto mesh = std::make_shared<engine::Mesh>();
    mesh->name = "Body";
    mesh->vertices = {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {1, 1, 0}, {2, 0, 0}, {2, 1, 0}};
    // The left quad is the mesh's own triangle list and the right quad is in `subMeshes`, so a
    // generator that reads only one of the two misses half the strip.
    mesh->triangles = {0, 1, 2, 2, 1, 3};
    mesh->subMeshes = {{2, 3, 4, 4, 3, 5}};
    // The fourth slot names bone 7 although there are three bones, and with a weight of 0.5 it
    // cannot be dropped for being small. Using it as an index would run past the bone list. An
    // index of -1 with weight 0 marks an empty slot.
    auto weights = [](int32_t b0, float w0, int32_t b1, float w1, int32_t b2 = -1, float w2 = 0) {
      engine::BoneWeight w;
      w.boneIndex0 = b0, w.weight0 = w0, w.boneIndex1 = b1, w.weight1 = w1, w.boneIndex2 = b2, w.weight2 = w2;
      w.boneIndex3 = 7, w.weight3 = 0.5f;  // no such bone
      return w;
    };
    // The slots are not sorted by weight. The middle pair lists bone 1 at 0.4 before bone 0 at
    // 0.6, so the main bone has to be found by comparing weights, not by taking the first slot.
    mesh->boneWeights = {weights(0, 1, -1, 0),   weights(0, 1, -1, 0),          weights(1, 0.4f, 0, 0.6f),
                         weights(1, 0.4f, 0, 0.6f), weights(0, 0.1f, 1, 0.9f, 2, 0.0005f),
                         weights(0, 0.1f, 1, 0.9f, 2, 0.0005f)};
    // Only the arm has a bind pose that changes anything: it moves points by -1 along x. Vertices
    // left in mesh space therefore show up in the arm's collider.
    mesh->bindposes = {engine::Matrix4x4::identity, engine::Matrix4x4::TRS({-1, 0, 0}, engine::Quaternion::identity, {1, 1, 1}),
                       engine::Matrix4x4::identity};
    auto* skin = root->AddComponent<engine::SkinnedMeshRenderer>();
    skin->sharedMesh = mesh;
    // The order must match the mesh's bone indices and bind poses: Spine is 0, Arm is 1 and Hand
    // is 2.
    for (engine::GameObject* bone : bones) skin->bones.emplace_back(bone->transform());
    generator = root->AddComponent<QeUtility::MeshColldierGeneratorForSkinnedMesh>();
    generator->skinnedMeshRenderer = engine::Ref<engine::SkinnedMeshRenderer>(skin);
  }
  // Null when the bone has no collider, and also when its collider has no mesh. The index must be
  // within `bones`.
  const engine::Mesh* ColliderOf(int bone) const {
    auto* collider = bones[static_cast<std::size_t>(bone)]->GetComponent<engine::MeshCollider>();
    return collider ? collider->sharedMesh.get() : nullptr;
  }
  std::vector<engine::GameObject*> bones;
  QeUtility::MeshColldierGeneratorForSkinnedMesh* generator = nullptr;
};

}  // namespace

TEST(SkinnedMeshColliders, EachBoneGetsTheTrianglesItMainlyMovesInItsOwnSpace) {
  engine::testing::Driver d;
  SkinnedStrip strip;
  strip.generator->Generate();

  const engine::Mesh* spine = strip.ColliderOf(0);
  ASSERT_NE(spine, nullptr);
  EXPECT_EQ(spine->vertices.size(), 6u) << "the right quad touches the middle pair, so it comes along";
  // A triangle goes to a bone when at least one of its corners mainly follows that bone. Both
  // right-hand triangles use vertex 3, which follows the spine at 0.6, so they join the left quad.
  // First-use order keeps the numbers as they were.
  EXPECT_EQ(spine->triangles, (std::vector<int32_t>{0, 1, 2, 2, 1, 3, 2, 3, 4, 4, 3, 5}));
  ASSERT_EQ(spine->normals.size(), 6u);
  // The source mesh has no normals, so these are worked out from the triangles. For 0, 1, 2 the
  // edges are (0, 1, 0) and (1, 0, 0), and their cross product is (0, 0, -1).
  EXPECT_EQ(spine->normals[0], engine::Vector3(0, 0, -1));

  // The right quad, renumbered in first use order and moved into the arm's bind space.
  const engine::Mesh* arm = strip.ColliderOf(1);
  ASSERT_NE(arm, nullptr);
  // Only vertices 4 and 5 mainly follow the arm, which leaves out the left quad. Vertices 2, 3, 4
  // and 5 become 0 to 3, so 2, 3, 4, 4, 3, 5 reads 0, 1, 2, 2, 1, 3.
  EXPECT_EQ(arm->triangles, (std::vector<int32_t>{0, 1, 2, 2, 1, 3}));
  ASSERT_EQ(arm->vertices.size(), 4u);
  EXPECT_EQ(arm->vertices[0], engine::Vector3(0, 0, 0)) << "source vertex 2 at x 1, bind pose -1";
  EXPECT_EQ(arm->vertices[2], engine::Vector3(1, 0, 0));

  EXPECT_EQ(strip.ColliderOf(2), nullptr) << "a bone that moves no triangle gets no collider";
}

TEST(SkinnedMeshColliders, WithTwoBonesAVertexAlsoCountsForItsSecondStrongest) {
  engine::testing::Driver d;
  SkinnedStrip strip;
  strip.generator->twoBones = true;
  strip.generator->Generate();

  ASSERT_NE(strip.ColliderOf(1), nullptr);
  // Bone 7 has to be dropped before the two strongest are picked. The middle pair has 0.6 for the
  // spine, 0.5 for bone 7 and 0.4 for the arm; if bone 7 took second place, the arm would lose the
  // left quad and keep only four vertices.
  EXPECT_EQ(strip.ColliderOf(1)->vertices.size(), 6u) << "the middle pair's share of the arm now counts";
  EXPECT_EQ(strip.ColliderOf(1)->triangles, (std::vector<int32_t>{0, 1, 2, 2, 1, 3, 2, 3, 4, 4, 3, 5}));
  EXPECT_EQ(strip.ColliderOf(2), nullptr) << "a weight of 0.0005 never counts";
}
