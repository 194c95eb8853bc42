// The vault and climb checks in small headless scenes: a low wall with ground behind gives a
// normal vault and no long vault, the same wall before a drop the reverse; blockers in
// front, low roofs, sideways snapping and a landing too close to the far face are refused;
// a climb lands on a surface at most half a metre below the roof.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "character/player/player_motor.h"
#include "engine/core/game_object.h"
#include "engine/testing/driver.h"
#include "soldier_fixture.h"

namespace Korvane {
namespace {

using engine::Vector3;
using player_test::TestSoldier;

constexpr int kVaultBlockLayer = 10, kVaultableLayer = 12, kClimbableLayer = 13;

engine::GameObject* Block(const char* name, int layer, Vector3 center, Vector3 size) {
  engine::BoxCollider* box = player_test::Box(name, center, size);
  box->gameObject()->SetLayer(layer);
  return box->gameObject();
}

VaultControl Vault(bool requireGround) {
  VaultControl c;
  c.groundCheckDistance = 1.2f;
  c.requireGroundAtDestination = requireGround;
  c.heightOffsetIfNoGroundAtDestination = requireGround ? 0 : -0.25f;
  c.vaultableLayer = 1 << kVaultableLayer;
  c.blockLayer = 1 << kVaultBlockLayer;
  c.floorLayer = 1 << 0;
  return c;
}

void ExpectPoint(Vector3 actual, Vector3 expected, const std::string& what) {
  EXPECT_NEAR((actual - expected).magnitude(), 0, 2e-3f)
      << what << ": (" << actual.x << ", " << actual.y << ", " << actual.z << ")";
}

// The ground in front of the obstacle; behind it (z beyond 1.6) either more ground or a pit.
struct VaultScene {
  explicit VaultScene(bool groundBehind) {
    objects.push_back(player_test::Box("Front", {0, -0.5f, -9.2f}, {20, 1, 21.6f})->gameObject());  // z up to 1.6
    const float top = groundBehind ? 0 : -3;
    objects.push_back(player_test::Box("Behind", {0, top - 0.5f, 11.6f}, {20, 1, 20})->gameObject());  // z 1.6..21.6
  }
  ~VaultScene() {
    for (engine::GameObject* go : objects) engine::Object::DestroyImmediate(go);
  }
  void Add(engine::GameObject* go) { objects.push_back(go); }
  std::vector<engine::GameObject*> objects;
};

TEST(VaultChecks, TheNormalAndTheLongVaultEachNeedTheirOwnGroundBehind) {
  engine::testing::Driver d;
  TestSoldier* s = player_test::MakeSoldier({0, 0, 0}, false);
  s->actor()->characterController()->radius = 0.4f;
  // A wall 1 m high, 0.4 m deep, its face at z 1.2.
  const Vector3 wallCenter{0, 0.5f, 1.4f}, wallSize{3, 1, 0.4f};

  struct Case {
    const char* what;
    bool groundBehind;
    std::function<void(VaultScene&)> extra;
    bool normal, longVault;
  } cases[] = {
      {"ground behind", true, nullptr, true, false},
      {"a drop behind", false, nullptr, false, true},
      {"a blocker in front", true,
       [](VaultScene& scene) {
         scene.Add(Block("Fence", kVaultBlockLayer, {0, 0.4f, 0.8f}, {3, 0.8f, 0.2f}));
       },
       false, false},
      {"the landing on the obstacle itself", false,
       [](VaultScene& scene) { scene.Add(Block("Deck", kVaultableLayer, {0, 0.5f, 3.0f}, {3, 1, 2.8f})); }, false,
       false},
  };
  for (const Case& c : cases) {
    VaultScene scene(c.groundBehind);
    scene.Add(Block("Wall", kVaultableLayer, wallCenter, wallSize));
    if (c.extra) c.extra(scene);
    d.Step();
    EXPECT_EQ(s->CheckForVaulting({0, 0, 1}, Vault(true)), c.normal) << c.what;
    if (c.normal) {
      ExpectPoint(s->vaultingPosition, {0, 0, 0.8f}, c.what);
      ExpectPoint(s->vaultingForward, {0, 0, 1}, c.what);
      ExpectPoint(s->vaultingRoof, {0, 1, 1.25f}, c.what);
      ExpectPoint(s->vaultingDestination, {0, 0, 2.25f}, c.what);
    }
    EXPECT_EQ(s->CheckForVaulting({0, 0, 1}, Vault(false)), c.longVault) << c.what;
    if (c.longVault) ExpectPoint(s->vaultingDestination, {0, 0.75f, 2.25f}, c.what);  // the roof height - 0.25
  }
}

TEST(VaultChecks, LowRoofsSidewaysSnappingAndACrampedLandingAreRefused) {
  engine::testing::Driver d;
  TestSoldier* s = player_test::MakeSoldier({0, 0, 0}, false);
  s->actor()->characterController()->radius = 0.4f;
  struct Case {
    const char* what;
    Vector3 center, size;
    std::function<void(VaultControl&)> tune;
    bool vaults;
  } cases[] = {
      {"a knee-high wall", {0, 0.225f, 1.4f}, {3, 0.45f, 0.4f}, nullptr, false},
      {"just high enough", {0, 0.275f, 1.4f}, {3, 0.55f, 0.4f}, nullptr, true},
      {"its end 0.2 m to the side", {0.3f, 0.5f, 1.4f}, {1, 1, 0.4f}, nullptr, true},
      {"snapped further than allowed", {0.3f, 0.5f, 1.4f}, {1, 1, 0.4f},
       [](VaultControl& c) { c.maxHorizontalSnapping = 0.15f; }, false},
      {"the landing too close to the far face", {0, 0.5f, 1.4f}, {3, 1, 0.4f},
       [](VaultControl& c) { c.vaultingAvailability = 0.8f; }, false},
  };
  for (const Case& c : cases) {
    VaultScene scene(true);
    scene.Add(Block("Wall", kVaultableLayer, c.center, c.size));
    d.Step();
    VaultControl control = Vault(true);
    if (c.tune) c.tune(control);
    EXPECT_EQ(s->CheckForVaulting({0, 0, 1}, control), c.vaults) << c.what;
  }
  // The sideways case stands by the wall's end, edgeOffset in from it.
  VaultScene scene(true);
  scene.Add(Block("Wall", kVaultableLayer, {0.3f, 0.5f, 1.4f}, {1, 1, 0.4f}));
  d.Step();
  ASSERT_TRUE(s->CheckForVaulting({0, 0, 1}, Vault(true)));
  ExpectPoint(s->vaultingPosition, {-0.2f + 0.4f, 0, 0.8f}, "snapped start");
}

TEST(ClimbChecks, TheLandingMayLieAtMostHalfAMetreBelowTheRoof) {
  engine::testing::Driver d;
  TestSoldier* s = player_test::MakeSoldier({0, 0, 0}, false);
  s->actor()->characterController()->radius = 0.4f;
  ClimbControl control;
  control.roofCheckingOffset = 2.5f;
  control.climbingDistance = 0.8f;
  control.climbableLayer = 1 << kClimbableLayer;
  control.blockLayer = 1 << kVaultBlockLayer;
  control.floorLayer = 1 << 0;

  // A wall 1.6 m high and 0.3 m thick with its face at z 1.2, a platform behind it.
  struct Case {
    float platformTop;
    bool climbs;
  } cases[] = {{1.3f, true}, {1.55f, true}, {0.9f, false}};
  for (const Case& c : cases) {
    engine::GameObject* floor = player_test::Box("Floor", {0, -0.5f, 0}, {20, 1, 20})->gameObject();
    engine::GameObject* wall = Block("Wall", kClimbableLayer, {0, 0.8f, 1.35f}, {3, 1.6f, 0.3f});
    engine::GameObject* platform =
        player_test::Box("Platform", {0, c.platformTop / 2, 2.75f}, {3, c.platformTop, 2.5f})->gameObject();
    d.Step();
    const std::string what = "platform at " + std::to_string(c.platformTop);
    EXPECT_EQ(s->CheckForClimbing({0, 0, 1}, control), c.climbs) << what;
    ExpectPoint(s->climbingPosition, {0, 0, 0.8f}, what);
    ExpectPoint(s->climbingRoof, {0, 1.6f, 1.25f}, what);
    if (c.climbs) ExpectPoint(s->climbingDestination, {0, c.platformTop, 2.05f}, what);
    for (engine::GameObject* go : {floor, wall, platform}) engine::Object::DestroyImmediate(go);
  }

  // Too low to climb, and a blocker in front of a climbable wall.
  engine::BoxCollider* floor = player_test::Box("Floor", {0, -0.5f, 0}, {20, 1, 20});
  (void)floor;
  engine::GameObject* low = Block("Low", kClimbableLayer, {0, 0.45f, 1.35f}, {3, 0.9f, 0.3f});
  d.Step();
  EXPECT_FALSE(s->CheckForClimbing({0, 0, 1}, control));
  engine::Object::DestroyImmediate(low);
  Block("Wall", kClimbableLayer, {0, 0.8f, 1.35f}, {3, 1.6f, 0.3f});
  Block("Platform", 0, {0, 0.65f, 2.75f}, {3, 1.3f, 2.5f});
  Block("Crate", kVaultBlockLayer, {0, 0.5f, 0.9f}, {3, 1, 0.2f});
  d.Step();
  EXPECT_FALSE(s->CheckForClimbing({0, 0, 1}, control));
}

}  // namespace
}  // namespace Korvane
