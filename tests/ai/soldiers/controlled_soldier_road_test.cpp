// The computer-driven soldier of the shipped template (data/ai/AISoldier.prefab, its
// controller from the character/animators bundle) between a dedicated game server and two
// phones over loopback sockets and the game's own transport: sent into cover on the server, it
// walks there and leans out at the cover's edge; on both phones its body sits on the cover
// point looking away from the wall and the visible body follows the interpolation window; a
// teleport on the server first makes the phones' visible body jump with it.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "ai/ai_unit_templates.h"
#include "ai/soldiers/loopback_road.h"
#include "ai/soldiers/soldier_content.h"
#include "ai/soldiers/soldier_controller.h"
#include "character/animation/hash.h"
#include "character/player/unit_update_manager.h"
#include "ai/soldiers/soldier_commander.h"
#include "content/bundles/asset_bundle_manager.h"
#include "engine/core/time.h"
#include "engine/prefs/files.h"

namespace controlled_soldier_road_test {

using engine::Vector3;
using Korvane::AISoldierController;

Vector3 Flat(Vector3 v) {
  v.y = 0;
  return v;
}

class ControlledSoldierRoad : public soldier_test::LoopbackRoad {
 protected:
  ControlledSoldierRoad() : LoopbackRoad([](int) { Decorate(); }) {}
  ~ControlledSoldierRoad() override {
    std::error_code ignored;
    if (!site_.empty()) std::filesystem::remove_all(site_, ignored);
  }

  // The soldiers' update scheduler.
  static void Decorate() {
    auto* soldiers = engine::GameObject::Create("Soldiers");
    soldiers->SetActive(false);
    soldiers->AddComponent<Korvane::UnitUpdateManager>()->identifier = "soldiers";
    soldiers->SetActive(true);
  }

  // Every process opens the character/animators bundle (baked as the content build does),
  // then loads the soldier template.
  void OpenContent() {
    const auto site = soldier_test::PackSoldierAnimators("korvane-soldier-road");
    ASSERT_FALSE(site.empty());
    site_ = site.parent_path().parent_path();  // the folder PackSoldierAnimators made
    std::string prefab;
    ASSERT_TRUE(engine::ReadFile(std::string(KORVANE_DATA_DIR) + "/ai/AISoldier.prefab", prefab));
    for (int w = 0; w < m.d.size(); ++w) {
      m.In(w, [&] { soldier_test::PointBundlesAt(site); });
      auto init = m.In(w, [] { return AssetBundles::AssetBundleManager::Initialize(); });
      ASSERT_TRUE(m.d.RunUntil([&] { return init->isDone(); }, 600));
      auto open = m.In(w, [] { return AssetBundles::AssetBundleManager::LoadAssetBundle("character/animators"); });
      ASSERT_TRUE(m.d.RunUntil([&] { return open->isDone(); }, 600));
      ASSERT_FALSE(open->isError());
      m.In(w, [&] { EXPECT_TRUE(Korvane::LoadAIUnitTemplate("AISoldier", prefab, "AISoldier.prefab")); });
    }
  }

  AISoldierController* Soldier(int world) { return LoopbackRoad::Soldier<AISoldierController>(world); }
  bool Seen(int world) {
    AISoldierController* copy = Soldier(world);
    return copy && m.In(world, [&] { return copy->syncInitialized && copy->updatedOnce; });
  }
  bool InState(int world, std::int32_t tag) {
    AISoldierController* s = Soldier(world);
    return s && m.In(world, [&] {
      const auto& cache = s->cAnimatorInfoManager();
      return cache && cache->layerCount() > 0 && !cache->IsInTransition(0) &&
             cache->GetCurrentStateSnapshot(0).tagHash == tag;
    });
  }

  std::filesystem::path site_;
};

TEST_F(ControlledSoldierRoad, ASoldierGoesIntoCoverAndLeansOutOnTheServerAndSitsOnTheCoverOnBothPhones) {
  OpenContent();
  Join(1, "Ann");
  Join(2, "Bob");
  Korvane::CoverPointInfo cover;
  cover.coveringPosition = {6, 0, 6};
  cover.coveringForward = {1, 0, 0};
  cover.rightEdgeCovering = true;
  // The test drives the soldier itself.
  AISoldierController* server = SpawnSoldier<AISoldierController>(
      "AISoldier", Vector3(2, 0, 2),
      [](engine::GameObject& go) { go.GetComponent<Korvane::AISoldierCommander>()->SetEnabled(false); });
  ASSERT_TRUE(server);
  ASSERT_TRUE(Wait([&] { return Seen(1) && Seen(2); }, "both phones see the soldier"));

  // A teleport on the server: the phones' visible body jumps with the body, not sliding.
  const Vector3 jump{3, 0, 3};
  m.In(kServer, [&] { server->TeleportTo(jump, engine::Quaternion::identity); });
  ASSERT_TRUE(Wait(
      [&] {
        AISoldierController* copy = Soldier(1);
        return m.In(1, [&] { return Flat(copy->transform()->position() - jump).magnitude() < 0.05f; });
      },
      "the phone's copy follows the teleport"));
  m.d.Step();
  AISoldierController* jumped = Soldier(1);
  m.In(1, [&] {
    EXPECT_LT(Vector3::Distance(jumped->interpolatedTransform->position(), jumped->transform()->position()), 0.05f);
  });

  m.In(kServer, [&] {
    server->SetTargetCoverPoint(&cover);
    server->SetNavigationTarget(cover.coveringPosition);
  });
  ASSERT_TRUE(Wait([&] { return InState(kServer, Korvane::Hash::coverIdleTag); }, "the soldier sits in cover"));
  ASSERT_TRUE(Wait([&] { return InState(1, Korvane::Hash::coverIdleTag) && InState(2, Korvane::Hash::coverIdleTag); },
                   "the phones play the cover"));
  for (int i = 0; i < 30; ++i) m.d.Step();  // the covering pose's blending settles
  for (int phone : {1, 2}) {
    AISoldierController* copy = Soldier(phone);
    m.In(phone, [&] {
      EXPECT_LT(Vector3::Distance(copy->transform()->position(), cover.coveringPosition), 0.05f) << phone;
      EXPECT_LT(Vector3::Angle(copy->transform()->forward(), cover.coveringForward * -1.0f), 2.0f) << phone;
      // The visible body is where the window puts it at this frame's time.
      const float a = copy->Progress(engine::Time::time());
      const Vector3 expected = Vector3::Lerp(copy->interpolationStartPosition, copy->transform()->position(), a);
      EXPECT_LT(Vector3::Distance(copy->interpolatedTransform->position(), expected), 0.05f) << phone;
    });
  }

  // Leaning out at the right edge.
  m.In(kServer, [&] {
    server->faceDirection = Vector3{1, 0, 0.3f}.normalized();
    server->TryCoverEdgeShootAttack(true);
  });
  ASSERT_TRUE(Wait([&] { return InState(kServer, Korvane::Hash::coverEdgeAimTag); }, "the soldier leans out"));
  const Vector3 edge = m.In(kServer, [&] { return server->coverEdgeAimingPosition(); });
  EXPECT_LT(m.In(kServer, [&] { return Vector3::Distance(server->transform()->position(), edge); }), 1e-3f);
  ASSERT_TRUE(Wait([&] { return InState(1, Korvane::Hash::coverEdgeAimTag) && InState(2, Korvane::Hash::coverEdgeAimTag); },
                   "the phones play the lean-out"));
  for (int i = 0; i < 30; ++i) m.d.Step();
  for (int phone : {1, 2}) {
    AISoldierController* copy = Soldier(phone);
    m.In(phone, [&] { EXPECT_LT(Vector3::Distance(copy->transform()->position(), edge), 0.05f) << phone; });
  }

}

}  // namespace controlled_soldier_road_test
