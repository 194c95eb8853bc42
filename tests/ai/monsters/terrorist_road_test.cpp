// A terrorist on a dedicated game server and two phones over loopback sockets and the game's
// own transport: it goes into battle against a target on the server, walks to its firing
// position, and both phones' copies follow its body through the actor and animator
// synchronisation (its motor replicates nothing of its own).

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ai/ai_target_detector.h"
#include "ai/monsters/terrorist_commander.h"
#include "ai/monsters/terrorist_controller.h"
#include "ai/soldiers/loopback_road.h"
#include "ai/soldiers/soldier_content.h"
#include "content/bundles/asset_bundle_manager.h"
#include "engine/anim/animator.h"
#include "engine/core/game_object.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics.h"
#include "engine/prefs/files.h"

namespace terrorist_road_test {

using engine::Vector3;

// Plays one scenario in three worlds, indexed 0 to 2, of which 1 and 2 are the phones. The
// templates are loaded in each world before the phones join and the terrorist is spawned on the
// server. The server's commander then picks a firing position, the body walks there, and the
// phones' copies are held against it. Positions are read inside m.In for their own world and
// carried out as plain vectors for the comparison.
std::string Read(const std::string& path) {
  std::string text;
  EXPECT_TRUE(engine::ReadFile(std::string(KORVANE_DATA_DIR) + "/" + path, text)) << path;
  return text;
}

class Target final : public Korvane::Unit {
  KORVANE_TYPE(Target, Korvane::Unit, "TerroristRoadTest.Target")
 public:
  std::int8_t GetTeamID() const override { return 1; }
  Korvane::Health* GetHealthComp() override { return nullptr; }
  float GetAimablePointOffset(bool) const override { return 1.5f; }
};

class TerroristRoad : public soldier_test::LoopbackRoad {
 protected:
  TerroristRoad() : LoopbackRoad([](int) { Decorate(); }) {}

  // Each world has the floor of the navigation test's room A.
  static void Decorate() {
    auto* floor = engine::GameObject::Create("Floor");
    // The box is 1 m thick, so a centre at y -0.5 puts its top at y 0; x and z run from -1 to 11.
    floor->transform()->SetPosition({5, -0.5f, 5});
    floor->AddComponent<engine::BoxCollider>()->size = {12, 1, 12};
    engine::Physics::SyncTransforms();
  }
  // And the template of data/, its soldier controller from the animators' bundle, as a
  // process finds it.
  void LoadTemplates() {
    const auto site = soldier_test::PackSoldierAnimators("korvane-terrorist-road");
    ASSERT_FALSE(site.empty());
    std::vector<std::shared_ptr<AssetBundles::ILoadAssetBundleManifestOperation>> manifests(3);
    std::vector<std::shared_ptr<AssetBundles::ILoadAssetBundleOperation>> bundles(3);
    for (int world = 0; world < 3; ++world)
      m.In(world, [&] {
        soldier_test::PointBundlesAt(site);
        manifests[world] = AssetBundles::AssetBundleManager::Initialize();
      });
    // Builds a wait condition that asks each world about its own operation and stops at the first
    // unfinished one. It refers to the vector without copying it, so the vector must outlive the
    // wait.
    const auto all = [&](const auto& operations) {
      return [&] {
        for (int world = 0; world < 3; ++world)
          if (!m.In(world, [&] { return operations[world]->isDone(); })) return false;
        return true;
      };
    };
    ASSERT_TRUE(Wait(all(manifests), "the bundle manifests"));
    for (int world = 0; world < 3; ++world)
      m.In(world, [&] { bundles[world] = AssetBundles::AssetBundleManager::LoadAssetBundle("character/animators"); });
    ASSERT_TRUE(Wait(all(bundles), "the animators' bundle"));
    for (int world = 0; world < 3; ++world)
      m.In(world, [&] { EXPECT_TRUE(Korvane::LoadTerroristTemplate("Terrorist", Read("ai/Terrorist.prefab"), "Terrorist.prefab")); });
  }
  Korvane::TerroristController* Copy(int world) { return Soldier<Korvane::TerroristController>(world); }
};

TEST_F(TerroristRoad, BothPhonesFollowTheTerroristsBodyAsItWalksToItsFiringPosition) {
  LoadTemplates();
  // An ASSERT inside LoadTemplates leaves only that function, so the test has to stop itself here.
  if (HasFatalFailure()) return;
  Join(1, "Ann");
  Join(2, "Bob");
  Korvane::TerroristController* server = SpawnSoldier<Korvane::TerroristController>(
      "Terrorist", Vector3(2, 0, 2), [](engine::GameObject& go) {
        auto* detector = go.GetComponent<Korvane::AITargetDetector>();
        // The target is a bare unit and no player, so the detector is opened to all units.
        detector->alwaysDetectAllPossibleTargets = true;
        detector->alwaysDetectAllPlayersOnly = false;
        auto* commander = go.GetComponent<Korvane::TerroristCommander>();
        // The target will stand about 7.2 m from the start, so a position 3 to 4 m from it leaves
        // a walk of roughly 3.2 m or more.
        commander->sampledPosDistanceToTarget = {3, 4};
        // A zero range ends the wait at once; the usual one is 5 to 10 s.
        commander->samplingDestinationCooldown.Trigger({0, 0});
      });
  ASSERT_TRUE(server);
  ASSERT_TRUE(Wait([&] { return Copy(1) && Copy(2); }, "both phones have the terrorist"));
  // The target exists in the server's world alone and is not network-spawned, so the phones can
  // learn of the walk only through the terrorist's own replication.
  m.In(kServer, [&] { engine::GameObject::Create("Target")->AddComponent<Target>()->transform()->SetPosition({6, 0, 8}); });
  Korvane::TerroristCommander* commander = m.In(kServer, [&] { return server->commander(); });
  ASSERT_TRUE(Wait([&] { return m.In(kServer, [&] { return commander->agent()->hasPath(); }); }, "a firing position"));
  const Vector3 start{2, 0, 2};
  // Taken once, so the walk is measured against this position even if the agent is later sent
  // elsewhere.
  const Vector3 goal = m.In(kServer, [&] { return commander->agent()->destination(); });
  ASSERT_TRUE(Wait([&] {
    return m.In(kServer, [&] { return Vector3::Distance(server->GetPosition(), goal) < 0.5f; });
  }, "the terrorist walks to its firing position"));
  const Vector3 at = m.In(kServer, [&] { return server->GetPosition(); });
  EXPECT_GT(Vector3::Distance(at, start), 1.0f);
  // The phones' copies come to where the server's body stands.
  const auto followed = [&](int phone) {
    Korvane::TerroristController* copy = Copy(phone);
    // Read anew on each poll, so the copies are compared with where the body is now and not with
    // where it first arrived.
    const Vector3 there = m.In(kServer, [&] { return server->GetPosition(); });
    return copy && m.In(phone, [&] { return Vector3::Distance(copy->GetPosition(), there) < 0.1f; });
  };
  ASSERT_TRUE(Wait([&] { return followed(1) && followed(2); }, "both phones' copies follow the body"));
  for (int phone : {1, 2}) {
    Korvane::TerroristController* copy = Copy(phone);
    m.In(phone, [&] {
      EXPECT_FALSE(copy->hasAuthority());
      EXPECT_EQ(copy->commander(), nullptr) << "only the server decides";
      EXPECT_GT(Vector3::Distance(copy->GetPosition(), start), 1.0f) << phone;
    });
  }
}

}  // namespace terrorist_road_test
