// The computer-driven soldier between a dedicated game server and two phones over loopback
// sockets and the game's own transport, assembled from data/ai/TestAISoldier.prefab and the
// shipped soldier controller: driven on the server (walked after its agent, turned, aimed, made
// to reload and throw), it is seen on both phones where the server has it, facing and aiming
// as the server's keyframes say once their blending has settled, and both phones replay its
// reload and throw animations, whose action states fire on their copies too.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "ai/ai_unit_templates.h"
#include "ai/soldiers/driven_soldier.h"
#include "ai/soldiers/loopback_road.h"
#include "ai/soldiers/soldier_rig.h"
#include "engine/prefs/files.h"

namespace soldier_road_test {

using engine::Vector3;
using soldier_test::DrivenSoldier;

std::string Read(const std::string& path) {
  std::string text;
  EXPECT_TRUE(engine::ReadFile(std::string(KORVANE_DATA_DIR) + "/" + path, text)) << path;
  return text;
}

float HorizontalAngle(Vector3 a, Vector3 b) {
  a.y = b.y = 0;
  return Vector3::Angle(a, b);
}

class SoldierLoopbackRoad : public soldier_test::LoopbackRoad {
 protected:
  SoldierLoopbackRoad() : LoopbackRoad([](int) { Decorate(); }) {}

  static void Decorate() {
    auto load = Korvane::LoadAgentSoldierController(Read("character/animators/Soldier.controller"), "Soldier.controller",
                                                    Korvane::AgentSoldierAnimator{});
    ASSERT_TRUE(load) << load.error;
    DrivenSoldier::controller.Get() = load.asset;
    EXPECT_TRUE(Korvane::LoadAIUnitTemplate("TestAISoldier", Read("ai/TestAISoldier.prefab"), "TestAISoldier.prefab"));
  }

  DrivenSoldier* Soldier(int world) { return LoopbackRoad::Soldier<DrivenSoldier>(world); }
  bool Seen(int world) {
    DrivenSoldier* copy = Soldier(world);
    return copy && m.In(world, [&] { return copy->syncInitialized; });
  }
  // The state the soldier's animator is in or heading to on a layer.
  std::int32_t State(int world, const char* layer) {
    return m.In(world, [&] {
      engine::Animator* a = Soldier(world)->animator();
      const int index = a->GetLayerIndex(layer);
      return a->IsInTransition(index) ? a->GetNextStateSnapshot(index).fullPathHash
                                      : a->GetCurrentStateSnapshot(index).fullPathHash;
    });
  }
};

TEST_F(SoldierLoopbackRoad, ASoldierDrivenOnTheServerIsSeenOnBothPhonesWithItsPoseAndActions) {
  Join(1, "Ann");
  Join(2, "Bob");
  DrivenSoldier* server = SpawnSoldier<DrivenSoldier>("TestAISoldier", Vector3(2, 0, 2));
  ASSERT_TRUE(server);
  ASSERT_TRUE(Wait([&] { return Seen(1) && Seen(2); }, "both phones see the soldier"));

  // Walked across the room while turned to its right and aiming past the far corner.
  const Vector3 goal{8, 0, 2}, aim{8, 1.5f, 8};
  m.In(kServer, [&] {
    server->scriptedFace = {1, 0, 0};
    server->scriptedAim = aim;
    server->NavigateToPosition(goal);
  });
  ASSERT_TRUE(Wait([&] {
    return m.In(kServer, [&] { return (server->transform()->position() - goal).magnitude() < 0.3f; });
  }, "the soldier walks to its goal"));
  // Walking, the server's animator had the locomotion parameters of an agent moving ahead.
  for (int i = 0; i < 60; ++i) m.d.Step();  // the keyframes' blending settles
  const Vector3 at = m.In(kServer, [&] { return server->transform()->position(); });
  const Vector3 face = m.In(kServer, [&] { return server->faceDirection; });
  for (int phone : {1, 2}) {
    DrivenSoldier* copy = Soldier(phone);
    ASSERT_TRUE(copy);
    m.In(phone, [&] {
      EXPECT_LT((copy->transform()->position() - at).magnitude(), 0.1f) << phone;
      // Yaws travel in steps of 1.45 degrees.
      EXPECT_LT(HorizontalAngle(copy->faceDirection, face), 1.5f) << phone;
      EXPECT_LT(HorizontalAngle(copy->transform()->forward(), face), 3.0f) << phone;
      // The aim distance travels in whole units.
      EXPECT_LT((copy->aimTarget - aim).magnitude(), 1.0f) << phone;
      EXPECT_NEAR(copy->animator()->GetFloat("AimYaw"), server->animator()->GetFloat("AimYaw"), 10.0f) << phone;
    });
  }

  // A reload taken on the server plays on both phones, whose action state fires there too.
  m.In(kServer, [&] { server->TakeAction(9); });
  const std::int32_t reload = engine::StringHash("Reloading.Reload");
  ASSERT_TRUE(Wait([&] { return State(1, "Reloading") == reload && State(2, "Reloading") == reload; },
                   "the phones replay the reload"));
  // The phones' copies start a replayed state a little ahead; each fires once.
  ASSERT_TRUE(Wait([&] { return server->reloads == 1 && Soldier(1)->reloads == 1 && Soldier(2)->reloads == 1; },
                   "the reload fires on every peer"));

  // And so does a throw.
  ASSERT_TRUE(Wait([&] { return State(kServer, "Reloading") == engine::StringHash("Reloading.Empty"); },
                   "the reload ends"));
  m.In(kServer, [&] { server->TakeAction(11); });
  const std::int32_t thrown = engine::StringHash("ThrowingGrenade.Throw");
  ASSERT_TRUE(Wait([&] { return State(1, "ThrowingGrenade") == thrown && State(2, "ThrowingGrenade") == thrown; },
                   "the phones replay the throw"));
  ASSERT_TRUE(Wait([&] { return server->throws == 1 && Soldier(1)->throws == 1 && Soldier(2)->throws == 1; },
                   "the throw fires on every peer"));
  for (int i = 0; i < 60; ++i) m.d.Step();
  for (int world : {0, 1, 2}) {
    EXPECT_EQ(Soldier(world)->reloads, 1) << world;
    EXPECT_EQ(Soldier(world)->throws, 1) << world;
  }
}

}  // namespace soldier_road_test
