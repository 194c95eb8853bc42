// The animated player soldier between a server and two clients over the reliable-UDP
// transport on loopback: the owner, on scripted touch input, takes cover, slides along it
// to its end, leans out past the end and leaves the cover, and the other client's copy
// plays each of those cover states through its remote path; a teleport of the owner makes
// that copy's visual root jump instead of sliding.

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "animated_soldier.h"
#include "character/player/unit_update_manager.h"
#include "character/animation/animator_descriptions.h"
#include "character/animation/hash.h"
#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/input/input.h"
#include "engine/math/quaternion.h"
#include "engine/net/network_identity.h"
#include "engine/testing/free_port.h"
#include "gameserver/replication/animator_synchronization.h"
#include "gameserver/replication/body_synchronization.h"
#include "gameserver/replication/keyframe_synchronization_handler.h"
#include "gameserver/replication/net_worlds.h"
#include "gameserver/transport/lidgren_network_transport.h"

namespace Korvane {
namespace {

using engine::Vector3;
using player_test::LayeredSoldier;
using QeSynchronization::AnimatorLayerInfo;
using QeSynchronization::AnimatorParameterInfo;
using QeSynchronization::KeyframeAnimatorSynchronization;
using QeSynchronization::KeyframeSynchronizationHandler;

// The base layer's state and the cover parameters the cover transitions read.
void ConfigureCoverAnimatorSync(KeyframeAnimatorSynchronization& sync) {
  AnimatorLayerInfo base;
  base.layer = "Base";
  base.layerIndex = 0;
  sync.layerInfos = {base};
  for (const char* name : {"IsCoverMovingLeft", "IsCoverMovingRight", "LeftCoverEdgeAim", "RightCoverEdgeAim",
                           "CrouchCovering", "CrouchCoverAimUp"}) {
    AnimatorParameterInfo info;
    info.parameter = name;
    info.parameterHash = engine::StringHash(name);
    info.type = engine::AnimatorControllerParameterType::Bool;
    sync.parameterInfos.push_back(info);
  }
}

engine::GameObject* MakeNetworkedLayeredSoldier(int) {
  InstallAnimatorDescriptions();
  engine::GameObject* go = engine::GameObject::Create("Soldier");
  go->SetActive(false);
  go->AddComponent<engine::NetworkIdentity>();
  go->AddComponent<KeyframeSynchronizationHandler>()->useLocalSync = true;
  go->AddComponent<ActorSynchronization>();
  auto* animatorSync = go->AddComponent<KeyframeAnimatorSynchronization>();
  ConfigureCoverAnimatorSync(*animatorSync);
  LayeredSoldier* soldier = player_test::AddAnimatedSoldier(go, testing_support::CoverSoldierController());
  animatorSync->animator = go->GetComponentInChildren<engine::Animator>(true);
  soldier->interpolatedTransform = engine::GameObject::Create("Visual")->transform();
  go->SetActive(true);
  return go;
}

class PlayerCoverLoopback : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int world = 0; world < net.d.size(); ++world) {
      net.d.MakeCurrent(world);
      // Remote copies are stepped and smoothed by the scheduler.
      engine::GameObject::Create("Managers")->AddComponent<UnitUpdateManager>()->identifier = "soldiers";
      player_test::Box("Floor", {0, -0.5f, 0}, {40, 1, 40});
      // A wall 3 m high, x -2..2, its face at z 2.
      player_test::Box("Wall", {0, 1.5f, 2.25f}, {4, 3, 0.5f})->gameObject()->SetLayer(player_test::kAnimatedWallLayer);
    }
    net.d.MakeCurrent(1);
    using K = engine::TouchControlKind;
    player_test::AddTouchControl(rig, "Stick", K::Joystick, {200, 200}, "Horizontal", "Vertical", "");
    player_test::AddTouchControl(rig, "AimButton", K::Button, {1700, 200}, "", "", "Aim");
    player_test::AddTouchControl(rig, "ActionButton", K::Button, {1700, 400}, "", "", "Action");
    engine::TouchRig::SetActive(&rig);
    engine::Input::SetSource(input);
    engine::GameObject::Create("Input")->AddComponent<PlayerInputReceiver>();
    net.d.MakeCurrent(0);

    ASSERT_TRUE(net.StartServer(engine::testing::FreePort()));
    net.Connect(1);
    net.Connect(2);
    ASSERT_TRUE(net.PumpUntil([&] {
      id = net.PlayerOf(1);
      return id != 0 && net.On<LayeredSoldier>(2, id) && net.On<LayeredSoldier>(0, id);
    }));
    owner = net.On<LayeredSoldier>(1, id);
    observer = net.On<LayeredSoldier>(2, id);
    Run(0.5f);
  }
  void TearDown() override {
    net.d.MakeCurrent(1);
    engine::TouchRig::SetActive(nullptr);
    net.d.MakeCurrent(0);
  }

  // Frames for `seconds` of game time: each frame waits for nothing but the sockets.
  void Run(float seconds) {
    const int frames = static_cast<int>(seconds / engine::testing::kDefaultFrame + 0.5);
    net.Steps(frames);
  }
  // Answers a question in `world`, as the references there resolve.
  template <class F>
  auto In(int world, F&& f) {
    const int was = net.d.current();
    net.d.MakeCurrent(world);
    auto result = f();
    net.d.MakeCurrent(was);
    return result;
  }
  bool PumpUntil(const std::function<bool()>& done) { return net.PumpUntil(done); }
  std::int32_t StateOf(int world, LayeredSoldier* s) {
    return In(world, [&] { return s->animator()->GetCurrentStateSnapshot(0).fullPathHash; });
  }
  bool Tagged(int world, LayeredSoldier* s, const char* tag) {
    return In(world, [&] { return s->animator()->GetCurrentStateSnapshot(0).tagHash == engine::StringHash(tag); });
  }
  // The owner's touch screen: the controls are found on its world's rig.
  void Touch(const std::function<bool()>& act) { EXPECT_TRUE(In(1, act)); }
  void Tap(const char* control) {
    Touch([&] { return input->PressControl(control); });
    Run(0.1f);
    Touch([&] { return input->ReleaseControl(control); });
    Run(0.02f);
  }

  replication_test::NetWorlds net{2, MakeNetworkedLayeredSoldier, true,
                                  [](int) { return std::make_shared<LidgrenNetworkTransport>(); }};
  engine::TouchRig rig;
  std::shared_ptr<engine::ScriptedInputSource> input = std::make_shared<engine::ScriptedInputSource>();
  std::uint32_t id = 0;
  LayeredSoldier *owner = nullptr, *observer = nullptr;
};

TEST_F(PlayerCoverLoopback, TheOtherClientsCopyMirrorsTheOwnersCoverFromEntryToExit) {
  // Into cover: the copy plays the same cover state and stands on the owner's cover point,
  // its back to the wall.
  Tap("ActionButton");
  ASSERT_TRUE(PumpUntil([&] { return Tagged(1, owner, "CoverIdle"); }));
  const std::int32_t idle = StateOf(1, owner);
  ASSERT_TRUE(PumpUntil([&] { return StateOf(2, observer) == idle; }));
  Run(0.5f);
  const Vector3 cover = In(1, [&] { return owner->coveringPosition; });
  In(2, [&] {
    EXPECT_NEAR(Vector3::Distance(observer->coveringPosition, cover), 0, 0.05f);
    EXPECT_NEAR(Vector3::Distance(observer->actor()->position(), cover), 0, 0.05f);
    EXPECT_NEAR(Vector3::Dot(observer->actor()->forward(), {0, 0, 1}), -1, 0.01f) << "back to the wall";
    return 0;
  });

  // Along the cover to its right end: the copy's cover movement rises with the owner's and
  // falls back to 0 at the end, and the copy moves along with it.
  Touch([&] { return input->MoveControl("Stick", {1.5f, 0}); });
  float peak = 0;
  bool moving = false;
  ASSERT_TRUE(PumpUntil([&] {
    const float h = In(2, [&] { return observer->animator()->GetFloat(Hash::coverHorizontalFloat); });
    peak = std::max(peak, h);
    moving = moving || Tagged(2, observer, "CoverLocomotion");
    return peak > 0.5f && In(1, [&] { return owner->reachedRightCoverEdge; }) && h < 1e-3f;
  }));
  EXPECT_TRUE(moving) << "the copy played the cover move";
  const Vector3 end = In(1, [&] { return owner->coveringPosition; });
  EXPECT_GT(end.x, 1);
  ASSERT_TRUE(PumpUntil([&] { return In(2, [&] { return Vector3::Distance(observer->actor()->position(), end); }) < 0.05f; }));

  // Leaning out past the end while aiming: the copy plays the edge aim and stands where
  // the owner leans out.
  Touch([&] { return input->ReleaseControl("Stick"); });
  Touch([&] { return input->PressControl("AimButton"); });
  ASSERT_TRUE(PumpUntil([&] { return Tagged(1, owner, "CoverEdgeAim"); }));
  ASSERT_TRUE(PumpUntil([&] { return Tagged(2, observer, "CoverEdgeAim"); }));
  const Vector3 edge = In(1, [&] { return owner->coverEdgeAimingPosition; });
  ASSERT_TRUE(PumpUntil([&] { return In(2, [&] { return Vector3::Distance(observer->actor()->position(), edge); }) < 0.05f; }));

  // Back behind the cover, then out of it with the stick pushed away from the wall.
  Touch([&] { return input->ReleaseControl("AimButton"); });
  ASSERT_TRUE(PumpUntil([&] { return Tagged(2, observer, "CoverIdle"); }));
  Touch([&] { return input->MoveControl("Stick", {0, -1.5f}); });
  ASSERT_TRUE(PumpUntil([&] { return Tagged(2, observer, "ExitingCover"); }));
  Touch([&] { return input->ReleaseControl("Stick"); });
  ASSERT_TRUE(PumpUntil([&] { return Tagged(2, observer, "Locomotion"); }));
  ASSERT_TRUE(PumpUntil([&] { return Tagged(1, owner, "Locomotion"); }));
  EXPECT_TRUE(Tagged(2, observer, "Locomotion"));
}

TEST_F(PlayerCoverLoopback, ATeleportOfTheOwnerMakesTheCopyJumpInsteadOfSliding) {
  engine::Transform* shown = In(2, [&] { return observer->interpolatedTransform.Get(); });
  // In sight the copy is updated every frame; out of sight in sparse steps, between which
  // its model slides.
  struct Case {
    bool inSight;
    Vector3 to;
  } cases[] = {{true, {12, 0, -8}}, {false, {-10, 0, 6}}};
  for (const Case& c : cases) {
    In(2, [&] { return observer->sight = c.inSight; });
    const Vector3 from = In(1, [&] { return owner->actor()->position(); });
    ASSERT_TRUE(PumpUntil([&] { return In(2, [&] { return Vector3::Distance(shown->position(), from); }) < 1e-3f; }));
    In(1, [&] {
      owner->TeleportTo(c.to, engine::Quaternion::identity);
      return 0;
    });
    bool slid = false;
    ASSERT_TRUE(PumpUntil([&] {
      const Vector3 at = In(2, [&] { return shown->position(); });
      if (Vector3::Distance(at, from) > 0.1f && Vector3::Distance(at, c.to) > 0.1f) slid = true;
      return Vector3::Distance(at, c.to) < 1e-3f;
    })) << c.inSight;
    EXPECT_FALSE(slid) << "in sight " << c.inSight << ": the copy was seen between the two places";
  }
}

}  // namespace
}  // namespace Korvane
