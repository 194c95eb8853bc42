// Rays, sweeps and overlaps against every shape kind: distances, normals, multi-hit order,
// masks and trigger modes, origin and start-overlap rules, transform sync, refused input,
// and one world never seeing another's shapes.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <memory>

#include "engine/core/world.h"
#include "engine/physics/physics_world.h"
#include "engine/testing/allocations/allocation_counter.h"
#include "physics_fixture.h"

namespace {

using engine::Collider;
using engine::Physics;
using engine::RaycastHit;
using engine::TriggerMode;
using engine::Vector3;
using namespace physics_test;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
// Valid as a cast's range, where it means no limit, but refused as an origin or a radius.
constexpr float kInf = std::numeric_limits<float>::infinity();

// The scene keeps the shape kinds on separate axes around the origin, so a ray from there meets
// one kind first. Along +z the near faces lie at 4.5 (Zone), 6.5 (Hidden), 9 (Box) and 29 (both
// twins); many expected distances below follow from these, so moving one object changes several
// tests.
class QueriesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Box("Box", {0, 0, 10}, {2, 2, 2});
    Sphere("Ball", {10, 0, 0}, 1);
    auto* capsule = Object("Pill", {-10, 0, 0})->AddComponent<engine::CapsuleCollider>();
    capsule->radius = 0.5f;
    capsule->height = 3;
    // A quad facing +z at z = -10, and a convex cube above the origin.
    auto quad = std::make_shared<engine::Mesh>();
    quad->vertices = {{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}};
    // Counter-clockwise seen from +z, which makes that side the front; the ray going down -z from
    // the origin expects the normal {0, 0, 1}.
    quad->triangles = {0, 1, 2, 0, 2, 3};
    Object("Quad", {0, 0, -10})->AddComponent<engine::MeshCollider>()->sharedMesh = quad;
    auto cube = std::make_shared<engine::Mesh>();
    for (float x : {-0.5f, 0.5f})
      for (float y : {-0.5f, 0.5f})
        for (float z : {-0.5f, 0.5f}) cube->vertices.push_back({x, y, z});
    // These four triangles name all eight corners but do not tile the cube's faces. The collider
    // is convex, so its shape comes from the corners: a ray from below expects the flat bottom at
    // 10 - 0.5 = 9.5.
    cube->triangles = {0, 1, 2, 3, 4, 5, 6, 7, 0, 2, 4, 6};
    auto* hull = Object("Hull", {0, 10, 0})->AddComponent<engine::MeshCollider>();
    hull->sharedMesh = cube;
    hull->convex = true;
    auto* terrain = Object("Ground", {100, 0, 100})->AddComponent<engine::TerrainCollider>();
    terrain->terrainData.size = {10, 4, 10};
    terrain->terrainData.heightmapResolution = 3;
    // Three by three samples as fractions of the terrain's height: 0.5 * 4 puts the surface at y =
    // 2, so a ray falling from y = 10 travels 8.
    terrain->terrainData.heights = {0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f};
    // The nearest thing on +z is a trigger, so the first hit shows whether triggers were seen.
    Box("Zone", {0, 0, 5}, {1, 1, 1})->isTrigger = true;
    // Sits between Zone and Box on layer 2, which the default mask leaves out; it shows up when a
    // mask includes that layer.
    Box("Hidden", {0, 0, 7}, {1, 1, 1}, 2);
    // The twins share one pose, so their distances tie and the order between them must come from
    // the instance ids.
    Box("TwinA", {0, 0, 30}, {2, 2, 2});
    Box("TwinB", {0, 0, 30}, {2, 2, 2});
  }
  // Built with the fixture, so it exists before SetUp creates the first object, and anew for each
  // test.
  engine::testing::Driver d;
};

TEST_F(QueriesTest, RaysHitEachShapeKindAtItsDistanceAndNormal) {
  struct Case {
    const char* what;
    Vector3 origin, direction;
    const char* collider;
    float distance;
    Vector3 normal;
  } cases[] = {
      {"box face", {0, 0, 0}, {0, 0, 1}, "Zone", 4.5f, {0, 0, -1}},
      {"sphere", {0, 0, 0}, {1, 0, 0}, "Ball", 9, {-1, 0, 0}},
      {"capsule side", {0, 0, 0}, {-1, 0, 0}, "Pill", 9.5f, {1, 0, 0}},
      {"capsule cap", {-10, 10, 0}, {0, -1, 0}, "Pill", 8.5f, {0, 1, 0}},
      {"static mesh front face", {0, 0, 0}, {0, 0, -1}, "Quad", 10, {0, 0, 1}},
      {"convex mesh", {0, 0, 0}, {0, 1, 0}, "Hull", 9.5f, {0, -1, 0}},
      {"terrain", {105, 10, 105}, {0, -1, 0}, "Ground", 8, {0, 1, 0}},
      {"unnormalised direction", {0, 0, 0}, {0, 0, 3}, "Zone", 4.5f, {0, 0, -1}},
      {"origin inside the box is ignored", {0, 0, 10}, {0, 0, 1}, "TwinA", 19, {0, 0, -1}},
  };
  for (const Case& c : cases) {
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast(c.origin, c.direction, hit)) << c.what;
    // For the ray that starts inside Box both twins are 19 away, so the single-hit form must
    // settle the tie as well, in favour of TwinA.
    EXPECT_EQ(hit.collider->gameObject()->name(), c.collider) << c.what;
    EXPECT_NEAR(hit.distance, c.distance, 0.02f) << c.what;
    EXPECT_NEAR(Vector3::Distance(hit.normal, c.normal), 0, 0.01f) << c.what;
    // Distance is in world units whatever the direction's length: {0, 0, 3} still gives 4.5, and
    // the point is rebuilt from the normalised direction.
    EXPECT_NEAR(Vector3::Distance(hit.point, c.origin + c.direction.normalized() * hit.distance), 0, 1e-3f) << c.what;
  }
  struct Miss {
    const char* what;
    Vector3 origin, direction;
    float maxDistance;
  } misses[] = {
      {"too short", {0, 0, 0}, {1, 0, 0}, 8.9f},
      {"static mesh back face", {0, 0, -20}, {0, 0, 1}, 9.5f},
      {"nothing there", {0, 0, 0}, {0, -1, 0}, kInf},
  };
  // The overload without a hit result. Ball's surface is 9 away, so a range of 8.9 ends just short
  // of it.
  for (const Miss& m : misses) EXPECT_FALSE(Physics::Raycast(m.origin, m.direction, m.maxDistance)) << m.what;
}

TEST_F(QueriesTest, MasksAndTriggerModesChooseWhatRaysSee) {
  struct Case {
    const char* what;
    // One bit per layer, so 1 << 2 sees layer 2 and nothing else.
    int mask;
    TriggerMode mode;
    bool queriesHitTriggers;
    const char* first;
  } cases[] = {
      {"default: triggers hit, layer 2 skipped", Physics::DefaultRaycastLayers, TriggerMode::Global, true, "Zone"},
      {"ignore triggers", Physics::DefaultRaycastLayers, TriggerMode::Ignore, true, "Box"},
      {"global follows the setting", Physics::DefaultRaycastLayers, TriggerMode::Global, false, "Box"},
      {"include overrides the setting", Physics::DefaultRaycastLayers, TriggerMode::Include, false, "Zone"},
      {"layer 2 only", 1 << 2, TriggerMode::Global, true, "Hidden"},
      {"every layer", Physics::AllLayers, TriggerMode::Ignore, true, "Hidden"},
  };
  for (const Case& c : cases) {
    // Set anew for each case, since a false left by one case would otherwise carry into the next.
    // It matters for TriggerMode::Global; with the setting off, Include still finds Zone while
    // Global goes on to Box.
    Physics::SetQueriesHitTriggers(c.queriesHitTriggers);
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit, kInf, c.mask, c.mode)) << c.what;
    EXPECT_EQ(hit.collider->gameObject()->name(), c.first) << c.what;
  }
}

TEST_F(QueriesTest, MultiHitCastsSortByDistanceThenInstanceIdAndBuffersCut) {
  // Takes the count apart from the container because a fixed buffer may have unfilled slots at its
  // end, whose collider must not be followed.
  auto names = [](const auto& hits, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += hits[i].collider->gameObject()->name() + " ";
    return s;
  };
  // Hidden is missing from the result because the default mask skips layer 2, while Zone is there
  // because triggers count by default.
  const auto all = Physics::RaycastAll({0, 0, 0}, {0, 0, 1});
  EXPECT_EQ(names(all, static_cast<int>(all.size())), "Zone Box TwinA TwinB ");
  EXPECT_NEAR(all[2].distance, 29, 0.01f);
  std::array<RaycastHit, 2> buffer;
  // Four colliders lie on the ray but the buffer holds two: the nearest two are kept, and the
  // return value is the number written, not the number found.
  EXPECT_EQ(Physics::RaycastNonAlloc({0, 0, 0}, {0, 0, 1}, buffer), 2);
  EXPECT_EQ(names(buffer, 2), "Zone Box ");

  // A sweep that starts inside the box: the multi-hit form reports it first at distance 0.
  std::array<RaycastHit, 8> swept;
  // The centre at z = 9.5 lies within Box, which spans 9 to 11. The twins follow after 29 - 9.5 -
  // 0.25 = 19.25.
  const int n = Physics::SphereCastNonAlloc({0, 0, 9.5f}, 0.25f, {0, 0, 1}, swept, kInf,
                                            Physics::DefaultRaycastLayers, TriggerMode::Ignore);
  ASSERT_EQ(n, 3);
  EXPECT_EQ(names(swept, n), "Box TwinA TwinB ");
  EXPECT_EQ(swept[0].distance, 0);
  EXPECT_NEAR(swept[1].distance, 19.25f, 0.02f);

  // Reaches from z = 9 to z = 31, which takes in Box and the twins. Hidden ends at 7.5 and stays
  // out even though all layers are asked for.
  const auto around = Physics::OverlapSphere({0, 0, 20}, 11, Physics::AllLayers);
  ASSERT_EQ(around.size(), 3u);
  // Overlaps have no distance to sort by, so they come in instance id order. The strict comparison
  // also rules out a collider listed twice.
  for (std::size_t i = 1; i < around.size(); ++i)
    EXPECT_LT(around[i - 1]->GetInstanceID(), around[i]->GetInstanceID());
  std::array<Collider*, 1> one;
  // With one slot for three overlaps, the lowest id must be the one kept, so a small buffer agrees
  // with the start of the full list.
  EXPECT_EQ(Physics::OverlapSphereNonAlloc({0, 0, 20}, 11, one, Physics::AllLayers), 1);
  EXPECT_EQ(one[0], around[0]);
}

// The distance is how far the centre moves before the surfaces touch, so the radius comes off:
// Box's face at 9 less 0.5 gives 8.5. For the start overlap, a sphere at 8.8 reaches 9.3 and is
// already in Box; the single-hit form passes over it and goes on to TwinA, 29 - 0.5 - 8.8 = 19.7.
// The multi-hit form reports such a start at distance 0 instead.
TEST_F(QueriesTest, SweepsMeasureTheCentresTravelAndSkipStartOverlaps) {
  struct Case {
    const char* what;
    bool capsule;
    Vector3 origin;
    float radius;
    Vector3 direction;
    const char* collider;
    float distance;
    Vector3 normal;
  } cases[] = {
      {"sphere onto a box face", false, {0, 0, 0}, 0.5f, {0, 0, 1}, "Box", 8.5f, {0, 0, -1}},
      {"sphere onto a sphere", false, {0, 0, 0}, 0.5f, {1, 0, 0}, "Ball", 8.5f, {-1, 0, 0}},
      {"sphere onto terrain", false, {105, 10, 105}, 1, {0, -1, 0}, "Ground", 7, {0, 1, 0}},
      {"sphere onto a static mesh", false, {0, 0, 0}, 0.5f, {0, 0, -1}, "Quad", 9.5f, {0, 0, 1}},
      {"start overlap skipped", false, {0, 0, 8.8f}, 0.5f, {0, 0, 1}, "TwinA", 19.7f, {0, 0, -1}},
      {"capsule onto a sphere", true, {0, 0, 0}, 0.25f, {1, 0, 0}, "Ball", 8.75f, {-1, 0, 0}},
  };
  for (const Case& c : cases) {
    RaycastHit hit;
    const bool found =
        c.capsule ? Physics::CapsuleCast(c.origin + Vector3{0, -0.5f, 0}, c.origin + Vector3{0, 0.5f, 0}, c.radius,
                                         c.direction, hit, kInf, Physics::DefaultRaycastLayers, TriggerMode::Ignore)
                  : Physics::SphereCast(c.origin, c.radius, c.direction, hit, kInf, Physics::DefaultRaycastLayers,
                                        TriggerMode::Ignore);
    ASSERT_TRUE(found) << c.what;
    EXPECT_EQ(hit.collider->gameObject()->name(), c.collider) << c.what;
    EXPECT_NEAR(hit.distance, c.distance, 0.03f) << c.what;
    EXPECT_NEAR(Vector3::Distance(hit.normal, c.normal), 0, 0.02f) << c.what;
  }
  RaycastHit hit;
  ASSERT_TRUE(Physics::SphereCast({0, 0, 0}, 0.5f, {0, 0, 1}, hit, kInf, Physics::DefaultRaycastLayers,
                                  TriggerMode::Ignore));
  // The centre stops at z = 8.5, but the reported point is on the touched surface at z = 9.
  EXPECT_NEAR(Vector3::Distance(hit.point, {0, 0, 9}), 0, 0.03f) << "the contact point, on the face";
  // The small sphere spans 9.1 to 9.3, wholly inside Box without crossing a face; being contained
  // counts as overlapping.
  EXPECT_TRUE(Physics::CheckSphere({0, 0, 9.2f}, 0.1f));
  // Reaches 8.9, a tenth short of Box's face.
  EXPECT_FALSE(Physics::CheckSphere({0, 0, 8.5f}, 0.4f, Physics::DefaultRaycastLayers));
  // The upper end reaches -1.55 + 0.1 = -1.45, just past the bottom of Pill at -1.5. A shape
  // without the rounded cap would end at -1 and be missed.
  EXPECT_EQ(Physics::OverlapCapsule({-10, -5, 0}, {-10, -1.55f, 0}, 0.1f).size(), 1u) << "reaches the capsule's cap";
}

TEST_F(QueriesTest, MovedTransformsReachQueriesAsAutoSyncSays) {
  engine::GameObject* box = engine::GameObject::Find("Box");
  // Box's near face is now at z = 2, in front of Zone at 4.5, so the distance alone tells which
  // pose physics holds.
  box->transform()->SetPosition({0, 0, 3});
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit));
  EXPECT_NEAR(hit.distance, 2, 1e-3f) << "auto sync: moved before the query";

  Physics::SetAutoSyncTransforms(false);
  box->transform()->SetPosition({0, 0, 10});
  ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit));
  EXPECT_NEAR(hit.distance, 2, 1e-3f) << "without auto sync the old pose holds";
  // Box goes back to z = 10 for physics, which leaves Zone as the nearest at 4.5.
  Physics::SyncTransforms();
  ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit));
  EXPECT_NEAR(hit.distance, 4.5f, 1e-3f);
  box->transform()->SetPosition({0, 0, 2});
  // Auto sync is still off here, so the step itself has to bring the new pose in: the face at z =
  // 1.
  d.Step(0.02);
  ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit));
  EXPECT_NEAR(hit.distance, 1, 1e-3f) << "a physics step syncs";

  // Enabled and active are read at once.
  box->GetComponent<Collider>()->enabled = false;
  // No sync lies between the change and this ray. A disabled collider must drop out even though
  // its pose in physics is still the nearest.
  ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit));
  EXPECT_EQ(hit.collider->gameObject()->name(), "Zone");
  box->GetComponent<Collider>()->enabled = true;
  engine::GameObject::Find("Zone")->SetActive(false);
  ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit));
  EXPECT_EQ(hit.collider->gameObject()->name(), "Box");
  // The box pointer must not be used after this. With Zone inactive, Hidden masked out and Box
  // gone, the twins are next on the ray.
  engine::Object::DestroyImmediate(box);
  ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit, kInf, Physics::DefaultRaycastLayers, TriggerMode::Ignore));
  EXPECT_EQ(hit.collider->gameObject()->name(), "TwinA") << "a destroyed collider is gone at once";
}

// Each collider follows its own transform and its ancestors'; a query after other
// transforms moved brings nothing up to date.
TEST_F(QueriesTest, AncestorsMovesReachQueriesAndUnrelatedMovesVisitNothing) {
  engine::GameObject* rig = Object("Rig", {0, 0, 0});
  engine::GameObject* arm = Object("Arm", {0, 0, 0});
  arm->transform()->SetParent(rig->transform(), false);
  // Hand hangs two levels below Rig, so a move of Rig reaches the collider through Arm, which has
  // no collider of its own.
  Box("Hand", {0, 0, 0}, {1, 1, 1})->transform()->SetParent(arm->transform(), false);
  std::vector<engine::GameObject*> bones;
  for (int i = 0; i < 50; ++i) bones.push_back(Object("Bone", {0, 0, 0}));
  d.Step(0.02);
  // Looks straight down at x = 50.3, beside the centre of where Hand should be. The 0.3 offset
  // still hits the unit box, whose half width is 0.5, but misses it once the scale of 0.1 cuts
  // that to 0.05.
  auto hand = [] {
    RaycastHit hit;
    const bool found = Physics::Raycast({50.3f, 0.2f, 50}, {0, -1, 0}, hit, 10, Physics::DefaultRaycastLayers, TriggerMode::Ignore);
    return found ? hit.collider->gameObject()->name() : std::string("none");
  };
  EXPECT_EQ(hand(), "none");
  rig->transform()->SetPosition({50, -1, 50});
  EXPECT_EQ(hand(), "Hand") << "the grandparent moved";
  // Arm moves to x = 55, so Hand spans 54.5 to 55.5 and leaves the ray.
  arm->transform()->SetLocalPosition({5, 0, 0});
  EXPECT_EQ(hand(), "none") << "the parent moved";
  // Arm is now a root while Hand stays its child: Hand has to follow the new, shorter chain of
  // ancestors.
  arm->transform()->SetParent(nullptr, false);
  arm->transform()->SetPosition({50, -1, 50});
  EXPECT_EQ(hand(), "Hand") << "moved with its new parent";
  arm->transform()->SetLocalScale({0.1f, 1, 1});
  EXPECT_EQ(hand(), "none") << "its box shrank with the parent's scale";
  arm->transform()->SetLocalScale({1, 1, 1});
  EXPECT_EQ(hand(), "Hand");

  auto& physics = engine::detail::PhysicsWorld::Current();
  for (int frame = 0; frame < 3; ++frame) {
    // Fifty transforms change before the ray that triggers the sync. Zero visits shows that the
    // work depends on which colliders moved, not on how many transforms did.
    for (engine::GameObject* bone : bones) bone->transform()->SetPosition({static_cast<float>(frame), 1, 0});
    ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}));
    EXPECT_EQ(physics.lastSyncVisits(), 0u) << "bones without colliders moved";
  }
  engine::GameObject::Find("Box")->transform()->SetPosition({0, 0, 3});
  // The cast must come between the move and the count, because the count describes the latest sync
  // and this cast is what runs it.
  ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}));
  EXPECT_EQ(physics.lastSyncVisits(), 1u) << "one collider moved";
}

// The non-allocating forms touch the heap only while their scratch lists first grow, also
// when a collider moved in between.
TEST_F(QueriesTest, NonAllocatingFormsDoNotAllocateOnceWarm) {
  // Without counting, a difference of zero would prove nothing, so the test is skipped rather than
  // passed.
  if (!engine::testing::AllocationsCounted()) GTEST_SKIP() << "allocations are not counted in this build";
  std::array<RaycastHit, 4> hits;
  std::array<Collider*, 4> found;
  engine::Transform* box = engine::GameObject::Find("Box")->transform();
  int total = 0;
  // Moves Box before the casts, so the cost of syncing a moved collider falls inside the measured
  // rounds too.
  const auto round = [&](float z) {
    box->SetPosition({0, 0, z});
    total += Physics::RaycastNonAlloc({0, 0, -20}, {0, 0, 1}, hits);
    total += Physics::SphereCastNonAlloc({0, 0, -20}, 0.5f, {0, 0, 1}, hits);
    total += Physics::OverlapSphereNonAlloc({0, 0, 30}, 3, found);
    total += Physics::OverlapCapsuleNonAlloc({0, -1, 30}, {0, 1, 30}, 3, found);
  };
  // The warm-up uses the same two positions as the measured rounds, so the scratch lists have
  // already held what those rounds need.
  round(10);
  round(11);
  const auto before = engine::testing::Allocations();
  // Alternates 10 and 11, starting with 10 after the warm-up ended on 11, so Box really moves in
  // each round.
  for (int i = 0; i < 10; ++i) round(10 + static_cast<float>(i % 2));
  EXPECT_EQ(engine::testing::Allocations() - before, 0);
  // Guards against passing because the casts found nothing to store.
  EXPECT_GT(total, 0);
}

TEST_F(QueriesTest, BadQueriesAreRefusedWithAnErrorLine) {
  struct Case {
    const char* what;
    Vector3 origin, direction;
    float distance, radius;
  } cases[] = {
      {"NaN direction", {0, 0, 0}, {kNaN, 0, 1}, kInf, 1},
      {"zero direction", {0, 0, 0}, {0, 0, 0}, kInf, 1},
      {"infinite origin", {kInf, 0, 0}, {0, 0, 1}, kInf, 1},
      {"negative distance", {0, 0, 0}, {0, 0, 1}, -1, 1},
      {"NaN distance", {0, 0, 0}, {0, 0, 1}, kNaN, 1},
      {"zero radius", {0, 0, 0}, {0, 0, 1}, kInf, 0},
      {"negative radius", {0, 0, 0}, {0, 0, 1}, kInf, -1},
      {"NaN radius", {0, 0, 0}, {0, 0, 1}, kInf, kNaN},
  };
  for (const Case& c : cases) {
    RaycastHit hit;
    const int before = ErrorsContaining(d, "refused");
    // A radius of 1 marks the rows whose fault is in the origin, direction or distance. The other
    // rows have a good ray and a bad radius, so a plain ray would rightly succeed and is left out.
    if (c.radius == 1) {
      EXPECT_FALSE(Physics::Raycast(c.origin, c.direction, hit, c.distance)) << c.what;
      EXPECT_TRUE(Physics::RaycastAll(c.origin, c.direction, c.distance).empty()) << c.what;
    }
    EXPECT_FALSE(Physics::SphereCast(c.origin, c.radius, c.direction, hit, c.distance)) << c.what;
    // OverlapSphere takes no direction or distance, so those rows give it a NaN radius to have it
    // refused as well.
    EXPECT_EQ(Physics::OverlapSphere(c.origin, c.radius == 1 ? kNaN : c.radius).size(), 0u) << c.what;
    // At least two lines per row, one from SphereCast and one from OverlapSphere; the rows that
    // also cast rays may add more.
    EXPECT_GE(ErrorsContaining(d, "refused"), before + 2) << c.what;
  }
  // One line for the NaN direction and one for the zero direction. RaycastAll was refused for the
  // same rows, so its lines must not contain this text.
  EXPECT_EQ(ErrorsContaining(d, "Physics.Raycast refused: the direction"), 2);
  RaycastHit hit;
  EXPECT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit)) << "later queries still work";
}

TEST(ColliderInputTest, BadShapesAreLeftOutWithAnErrorNamingTheObject) {
  engine::testing::Driver d;
  struct Case {
    const char* name;
    void (*make)(engine::GameObject*);
  } cases[] = {
      {"NaNBox", [](engine::GameObject* g) { g->AddComponent<engine::BoxCollider>()->size = {kNaN, 1, 1}; }},
      {"FlatBox", [](engine::GameObject* g) { g->AddComponent<engine::BoxCollider>()->size = {0, 1, 1}; }},
      {"ZeroBall", [](engine::GameObject* g) { g->AddComponent<engine::SphereCollider>()->radius = 0; }},
      {"InfBall", [](engine::GameObject* g) { g->AddComponent<engine::SphereCollider>()->radius = kInf; }},
      {"ThinPill", [](engine::GameObject* g) { g->AddComponent<engine::CapsuleCollider>()->radius = -1; }},
      {"NoMesh", [](engine::GameObject* g) { g->AddComponent<engine::MeshCollider>(); }},
      {"EmptyMesh",
       [](engine::GameObject* g) {
         g->AddComponent<engine::MeshCollider>()->sharedMesh = std::make_shared<engine::Mesh>();
       }},
      {"WildMesh",
       [](engine::GameObject* g) {
         auto mesh = std::make_shared<engine::Mesh>();
         mesh->vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
         // Three vertices allow indices 0 to 2, so the 3 points past the end.
         mesh->triangles = {0, 1, 3};
         g->AddComponent<engine::MeshCollider>()->sharedMesh = mesh;
       }},
      {"FarAway",
       [](engine::GameObject* g) {
         // The box has its default size here; the pose is what cannot be used.
         g->transform()->SetPosition({kInf, 0, 0});
         g->AddComponent<engine::BoxCollider>();
       }},
      {"ShortTerrain",
       [](engine::GameObject* g) {
         auto* t = g->AddComponent<engine::TerrainCollider>();
         // A resolution of 4 calls for 4 * 4 = 16 heights, and two are given.
         t->terrainData.heightmapResolution = 4;
         t->terrainData.heights = {0, 0};
       }},
  };
  // All are created at the origin, where a bad shape let into physics could stop the ray below or
  // turn up in the overlap. FarAway then moves itself off.
  for (const Case& c : cases) c.make(Object(c.name, {0, 0, 0}));
  Box("Good", {0, 0, 5}, {1, 1, 1});
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast({0, 0, -5}, {0, 0, 1}, hit));
  EXPECT_EQ(hit.collider->gameObject()->name(), "Good");
  EXPECT_EQ(Physics::OverlapSphere({0, 0, 0}, 1).size(), 0u);
  // The ray and the overlap have both run by now, yet one line per object is allowed. The quotes
  // around the name make it match as a whole.
  for (const Case& c : cases) EXPECT_EQ(ErrorsContaining(d, std::string("on '") + c.name + "'"), 1) << c.name;
  // A step gives physics another chance to look at the same bad data, which must not log again.
  d.Step(0.02);
  for (const Case& c : cases) EXPECT_EQ(ErrorsContaining(d, std::string("on '") + c.name + "'"), 1) << "once: " << c.name;

  // Mended data comes back into physics.
  engine::GameObject::Find("ZeroBall")->GetComponent<engine::SphereCollider>()->radius = 0.5f;
  // The radius is a plain field, so the sync has to notice the new value by itself. ZeroBall is
  // then the one overlap, which also shows that the others are still left out.
  Physics::SyncTransforms();
  ASSERT_EQ(Physics::OverlapSphere({0, 0, 0}, 0.1f).size(), 1u);
}

TEST(PhysicsWorldsTest, TwoWorldsNeverSeeEachOthersShapes) {
  engine::testing::TestWorld a, b;
  {
    // Objects and queries go to the world of the scope in force. The inner braces end this one
    // before the scope for b begins.
    engine::World::Scope in(a.world());
    Box("InA", {0, 0, 5}, {1, 1, 1});
  }
  engine::World::Scope in(b.world());
  // The same ray would meet InA at 4.5 if the worlds shared shapes.
  EXPECT_FALSE(Physics::Raycast({0, 0, 0}, {0, 0, 1}));
  // Placed farther away than InA, so a leaked InA would be the nearer hit and the name check would
  // fail.
  Box("InB", {0, 0, 8}, {1, 1, 1});
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit));
  EXPECT_EQ(hit.collider->gameObject()->name(), "InB");
}

}  // namespace
