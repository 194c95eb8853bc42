// The hub avatar headless on its shipped animator controller: "MoveMagnitude" and
// "RunningWeight" after some updates of a given stick; emotes from 1000 upward in database
// order, a press consumed or left to lapse, a type that names no emote consumed for nothing,
// and a firm stick push cancelling a playing emote; the update scheduling by level of detail
// and its time correction.

#include <gtest/gtest.h>

#include <fstream>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "character/animation/hash.h"
#include "character/animation/soldier_animation_steps.h"
#include "character/animation/soldier_animator.h"
#include "character/player/unit_update_manager.h"
#include "engine/anim/animator_controller.h"
#include "character/player/player_camera_controller.h"
#include "character/animation/ragdoll_handler.h"
#include "engine/core/game_object.h"
#include "engine/physics/rigidbody.h"
#include "engine/nav/nav_agent.h"
#include "engine/nav/nav_test_support.h"
#include "engine/render/camera.h"
#include "engine/core/time.h"
#include "engine/net/network_identity.h"
#include "engine/testing/driver.h"
#include "safezone/safezone_player_controller.h"

namespace Korvane {
namespace {

// One frame at 60 per second, so 60 updates in the tests below stand for one second.
constexpr double kFrame = 1.0 / 60.0;

// A parse error fails the test with the loader's message, but the asset is still returned, so the
// caller may receive null.
std::shared_ptr<const engine::AnimatorController> ShippedController() {
  std::ifstream in(KORVANE_DATA_DIR "/safezone/SafeZonePlayerAnimator.controller");
  std::stringstream text;
  text << in.rdbuf();
  auto load = engine::AnimatorController::Load(text.str(), "SafeZonePlayerAnimator.controller");
  EXPECT_TRUE(load) << load.error;
  return load.asset;
}

// The hash is computed from the same trigger name, so the two fields cannot disagree. The caller
// owns the item and must keep it alive while a handler uses the raw pointer.
std::unique_ptr<EmotionItem> Emote(const char* type, const char* trigger) {
  auto item = std::make_unique<EmotionItem>();
  item->emotionActionType = type;
  item->animatorTriggerName = trigger;
  item->animatorTriggerHash = engine::StringHash(trigger);
  return item;
}

// The avatar with the input record as the test leaves it (no touch controls are bound, so
// reading them would clear the stick).
class ScriptedAvatar : public SafeZonePlayerController {
  KORVANE_TYPE(ScriptedAvatar, SafeZonePlayerController, "Test.SafeZoneScriptedAvatar")

 public:
  void UpdateInput() override {}
};

// Members are initialised in the order of declaration, so the driver exists before the input
// object is created. All avatars of a test share the one input receiver and the one loaded
// controller.
class SafeZoneAvatarTest : public ::testing::Test {
 protected:
  engine::testing::Driver d;
  PlayerInputReceiver* input = engine::GameObject::Create("Input")->AddComponent<PlayerInputReceiver>();
  std::shared_ptr<const engine::AnimatorController> controller = ShippedController();

  // The object stays inactive until it is complete, so the avatar wakes with its animator,
  // controller and identity already present. What makes an avatar remote here is a network
  // identity the test never gives ownership of; without any identity it counts as the local one.
  SafeZonePlayerController* MakeAvatar(bool remote) {
    engine::GameObject* go = engine::GameObject::Create(remote ? "Remote" : "Mine");
    go->SetActive(false);
    if (remote) go->AddComponent<engine::NetworkIdentity>();
    go->AddComponent<engine::Animator>()->SetController(controller);
    auto* avatar = go->AddComponent<ScriptedAvatar>();
    go->SetActive(true);
    return avatar;
  }
  float Float(SafeZonePlayerController* a, std::int32_t id) { return a->cAnimator()->GetFloat(id); }
};

TEST_F(SafeZoneAvatarTest, StickStepsDriveMoveMagnitudeAndRunningWeight) {
  // No driver step runs in this test, so the updates counted in the table are the only ones. The
  // first row shows the ramp: the magnitude grows by 2.5 per second, and 12 x 2.5/60 = 0.5, while
  // the running weight has only begun to follow.
  struct Case {
    const char* what;
    engine::Vector2 stick;
    int steps;
    bool locked;
    float moveMagnitude, runningWeight;
  } cases[] = {
      {"full stick, 12 updates: 12 x 2.5/60", {0, 1}, 12, false, 0.5f, 0.0655f},
      {"full stick, 1 s", {0, 1}, 60, false, 1, 1},
      {"walk: 0.3 never runs", {0, 0.3f}, 60, false, 0.3f, 0},
      {"just above the dead zone", {0, 0.06f}, 60, false, 0.06f, 0},
      {"below the dead zone", {0, 0.04f}, 60, false, 0, 0},
      {"a lock held", {0, 1}, 60, true, 0, 0},
  };
  for (const Case& c : cases) {
    // A new avatar for each row, because both floats are smoothed over time and would otherwise
    // start from the previous row's values.
    SafeZonePlayerController* a = MakeAvatar(false);
    a->SetConversationLock(c.locked);
    input->playerInput.moveVector = c.stick;
    for (int i = 0; i < c.steps; ++i) a->HandleUpdate(static_cast<float>(kFrame), 0);
    EXPECT_NEAR(Float(a, Hash::moveMagnitudeFloat), c.moveMagnitude, 1e-3) << c.what;
    EXPECT_NEAR(Float(a, Hash::runningWeightFloat), c.runningWeight, 1e-3) << c.what;
    if (c.locked) {
      EXPECT_NEAR(a->transform()->position().z, 0, 1e-3) << "a locked avatar stays put";
    }
    engine::Object::DestroyImmediate(a->gameObject());
  }
}

// The target rises linearly between the two thresholds and is clamped to 0 and 1: 0.625 gives
// (0.625 - 0.45) / (0.8 - 0.45) = 0.5, while 0.45 itself still gives 0. The last argument is large
// enough here for one call to reach the target.
TEST(SafeZoneRunningWeight, RunningStartsAboveItsThreshold) {
  engine::testing::Driver d;
  auto* a = engine::GameObject::Create("Animator")->AddComponent<engine::Animator>();
  a->SetController(ShippedController());
  struct Case {
    float moveMagnitude, target;
  } cases[] = {{0.45f, 0}, {0.2f, 0}, {0.625f, 0.5f}, {0.8f, 1}, {1, 1}};
  for (const Case& c : cases) {
    // Back to 0, so each row shows what one call does by itself.
    a->SetFloat(Hash::runningWeightFloat, 0);
    SoldierAnimation::MoveRunningWeight(*a, c.moveMagnitude, 0.45f, 0.8f, 10);
    EXPECT_NEAR(a->GetFloat(Hash::runningWeightFloat), c.target, 1e-4) << c.moveMagnitude;
  }
}

// An emote whose trigger the animator lacks is skipped without using up a number: Salute gets
// 1000, Dance gets -1, and Wave follows directly with 1001. That 1002 is unregistered confirms
// nothing was reserved for Dance.
TEST_F(SafeZoneAvatarTest, EmotesTakeIdentifiersFromAThousandInDatabaseOrder) {
  SafeZonePlayerController* a = MakeAvatar(false);
  std::vector<std::unique_ptr<EmotionItem>> owned;
  owned.push_back(Emote("Salute", "Salute"));
  owned.push_back(Emote("Dance", "Dance"));  // the avatar's animator has no such trigger
  owned.push_back(Emote("Wave", "Wave"));
  std::vector<const EmotionItem*> items;
  for (const auto& i : owned) items.push_back(i.get());
  EmotionActionHandler h;
  h.Initialize(a->cAnimator(), a->actionManager(), items);
  EXPECT_EQ(h.ActionIdOf("Salute"), 1000);
  EXPECT_EQ(h.ActionIdOf("Wave"), 1001);
  EXPECT_EQ(h.ActionIdOf("Dance"), -1);
  EXPECT_TRUE(a->actionManager()->IsActionRegistered(1000));
  EXPECT_TRUE(a->actionManager()->IsActionRegistered(1001));
  EXPECT_FALSE(a->actionManager()->IsActionRegistered(1002));
}

class SafeZoneEmoteTest : public SafeZoneAvatarTest {
 protected:
  SafeZonePlayerController* a = nullptr;
  std::vector<std::unique_ptr<EmotionItem>> owned;

  void SetUp() override {
    a = MakeAvatar(false);
    owned.push_back(Emote("Wave", "Wave"));
    owned.push_back(Emote("Salute", "Salute"));
    std::vector<const EmotionItem*> items{owned[0].get(), owned[1].get()};
    // A fresh handler replaces the avatar's own, so only the two items of this fixture are known:
    // Wave as 1000 and Salute as 1001.
    a->emotionActionHandler = EmotionActionHandler();
    a->emotionActionHandler.Initialize(a->cAnimator(), a->actionManager(), items);
  }
  // This only records the press in the input receiver; the avatar looks at it in its next update.
  void Press(const char* type) { input->TakeEmotionAction(type); }
  // Calls the avatar directly at level 0 without stepping the driver, so exactly n updates run.
  void Updates(int n) {
    for (int i = 0; i < n; ++i) a->HandleUpdate(static_cast<float>(kFrame), 0);
  }
  // Requiring that no transition is running means the blend into the emote is over, so the current
  // state is the emote itself.
  bool Emoting() { return a->InEmotionAction() && !a->cAnimator()->IsInTransition(0); }
};

TEST_F(SafeZoneEmoteTest, APressIsConsumedAndPlaysItsEmote) {
  Press("Wave");
  Updates(1);
  EXPECT_FALSE(input->playerInput.emotionAction.raw()) << "consumed";
  // The first update takes the press; these ten leave time for the blend into the state to finish.
  Updates(10);
  EXPECT_TRUE(Emoting());
  EXPECT_TRUE(a->cAnimator()->GetCurrentStateSnapshot(0).IsName("Wave"));
}

// A press is taken only in locomotion. The first half presses during a wave and finds the request
// still waiting; the second presses an unknown type while standing, where it is taken but starts
// no action.
TEST_F(SafeZoneEmoteTest, APressDuringAnEmoteIsNotConsumedAndATypeWithoutAnEmoteIsConsumedForNothing) {
  Press("Wave");
  Updates(11);
  ASSERT_TRUE(Emoting());
  Press("Salute");
  Updates(3);
  EXPECT_TRUE(input->playerInput.emotionAction.raw()) << "left to lapse: the avatar is not in locomotion";
  EXPECT_TRUE(a->cAnimator()->GetCurrentStateSnapshot(0).IsName("Wave"));
  // Removes the waiting Salute, which could otherwise start once the wave is over and spoil the
  // second half.
  input->playerInput.emotionAction.Reset();

  Updates(200);  // the wave ends by itself
  ASSERT_TRUE(a->InLocomotion());
  Press("Nothing");
  Updates(1);
  EXPECT_FALSE(input->playerInput.emotionAction.raw()) << "consumed";
  Updates(10);
  EXPECT_TRUE(a->cAnimator()->GetCurrentStateSnapshot(0).IsName("Locomotion"));
  EXPECT_FALSE(a->ActionHasBeenTaken());
}

// The rows lie around a squared stick length of 0.5: (0.5, 0.5) gives 0.25 + 0.25 = 0.5 exactly
// and does not cancel, while (0.5, 0.5001) gives about 0.5001 and does.
TEST_F(SafeZoneEmoteTest, AFirmStickPushCancelsAPlayingEmoteExactlyHalfDoesNot) {
  Press("Wave");
  Updates(11);
  ASSERT_TRUE(Emoting());
  engine::Animator* animator = a->cAnimator();
  struct Case {
    engine::Vector3 move;
    bool cancels;
  } cases[] = {{{0.5f, 0, 0.5f}, false}, {{0, 0, 0.7071f}, false}, {{0.5f, 0, 0.5001f}, true}, {{0, 0, 1}, true}};
  for (const Case& c : cases) {
    // No emote is requested in these calls, so the result is false even when the cancel flag is
    // raised.
    EXPECT_FALSE(a->emotionActionHandler.HandleEmotionAction(c.move, false, "", false, true));
    EXPECT_EQ(animator->GetBool(Hash::cancelEmotionActionBool), c.cancels) << c.move.z;
  }
  // Not playing: never set.
  a->emotionActionHandler.HandleEmotionAction({0, 0, 1}, false, "", false, false);
  // The last row left the flag true, so this also shows that the call clears it when no emote is
  // playing.
  EXPECT_FALSE(animator->GetBool(Hash::cancelEmotionActionBool));

  // Through the avatar: the stick ends the wave.
  input->playerInput.moveVector = {0, 1};
  Updates(20);
  EXPECT_TRUE(a->InLocomotion());
}

// Time between updates that the given step does not cover is owed and paid back in portions. In
// the capped row 10 - 0.1 = 9.9 s would be owed, the cap of 15 steps makes it 1.5, a share of 2 x
// 0.1 pays 0.3, and 1.2 remains.
TEST(SafeZoneTimeCorrection, SparseUpdatesPayBackOwedTime) {
  struct Case {
    const char* what;
    float owed;
    std::optional<float> last;
    float now, deltaTime;
    int lod;
    float step, owedAfter;
  } cases[] = {
      {"level 0 is never corrected", 0, 1.0f, 2.0f, 0.1f, 0, 0.1f, 0},
      {"a step that is not a number runs as 0", 0, 1.0f, 2.0f, std::numeric_limits<float>::quiet_NaN(), 1, 0, 0},
      {"the first update is not corrected", 0, std::nullopt, 2.0f, 0.1f, 2, 0.1f, 0},
      // owed 0.4 s - 0.1 s = 0.3; pays lerp(0, 0.3, 2 x 0.1) = 0.06
      {"0.4 s apart with a step of 0.1", 0, 1.6f, 2.0f, 0.1f, 1, 0.16f, 0.24f},
      // owed capped at 15 steps
      {"owed time is capped", 0, 0.0f, 10.0f, 0.1f, 1, 0.1f + 0.3f, 1.2f},
  };
  for (const Case& c : cases) {
    // The function reads and rewrites the owed time through this variable, so a copy keeps the
    // table row intact.
    float owed = c.owed;
    EXPECT_NEAR(ApplyUpdateTimeCorrection(c.deltaTime, c.lod, c.now, c.last, owed, 15, 2), c.step, 1e-4) << c.what;
    EXPECT_NEAR(owed, c.owedAfter, 1e-4) << c.what;
  }
}

// The scene has no camera, so the remote avatar is out of sight. Its first update still runs in
// the first frame, which makes it visible; after that the updates are thinned out.
TEST_F(SafeZoneAvatarTest, ARemoteAvatarRunsItsFirstUpdateAtOnceThenOnTheScheduler) {
  engine::GameObject::Create("Scheduler")->AddComponent<UnitUpdateManager>()->identifier = "soldiers";
  SafeZonePlayerController* mine = MakeAvatar(false);
  SafeZonePlayerController* remote = MakeAvatar(true);
  EXPECT_FALSE(remote->ShouldBeVisible());
  d.Step(kFrame);
  EXPECT_TRUE(remote->ShouldBeVisible());
  EXPECT_EQ(remote->cAnimator()->cullingMode, engine::AnimatorCullingMode::AlwaysAnimate) << "the first frame in full";
  EXPECT_EQ(remote->updateCount, 1);
  EXPECT_EQ(remote->lastUpdateDeltaTime, 0) << "the first update of an avatar in view has no time step";
  EXPECT_EQ(mine->updateCount, 1);
  EXPECT_EQ(mine->lastUpdateLod, 0);
  d.Steps(30, kFrame);
  // One update from the first step plus 30 from the following ones.
  EXPECT_EQ(mine->updateCount, 31) << "the local avatar updates every frame";
  // Only bounds are checked, here and below: between 2 and 30 updates, leaving the exact spacing
  // to the scheduler.
  EXPECT_LT(remote->updateCount, 31) << "a remote avatar out of sight updates sparsely";
  EXPECT_GT(remote->updateCount, 1);
  EXPECT_GE(remote->lastUpdateLod, 1);
  EXPECT_EQ(remote->cAnimator()->cullingMode, engine::AnimatorCullingMode::CullUpdateTransforms)
      << "an unseen avatar's transforms may be skipped after its first frame";
}

// The model is a child of the body, so moving the body drags it along. The interpolation has to
// put it back on the line between the old and the new position, until a replicated position
// switches the blending off.
TEST_F(SafeZoneAvatarTest, ARemoteAvatarsModelIsBlendedBetweenSparseUpdatesUntilItsPositionIsReplicated) {
  SafeZonePlayerController* remote = MakeAvatar(true);
  auto* model = engine::GameObject::Create("Model")->transform();
  model->SetParent(remote->transform(), false);
  remote->interpolatedTransform = engine::Ref<engine::Transform>(model);
  d.Step(kFrame);
  // Taken before the update, since this is the position the blend starts from.
  const engine::Vector3 before = remote->transform()->position();
  remote->HandleUpdate(0.1f, 2);  // the window runs from one frame back to 0.1 s ahead
  const float start = remote->interpolation.interpolationStartTime, end = remote->interpolation.interpolationEndTime;
  // With a step of 0.1 s and one frame of 1/60 s the window is about 0.117 s long.
  EXPECT_NEAR(end - start, 0.1f + static_cast<float>(kFrame), 1e-4);
  // What the update moved the body to.
  const engine::Vector3 after = before + engine::Vector3{2, 0, 0};
  remote->transform()->SetPosition(after);
  struct Case {
    float progress, x;
  };
  for (const Case c : {Case{0, 0}, Case{0.5f, 1}, Case{1, 2}, Case{1.5f, 2}}) {
    // The body has moved by 2, so half of the window gives 1, and a time beyond its end is held at
    // 2 instead of overshooting.
    remote->HandleInterpolation(start, end, start + c.progress * (end - start));
    EXPECT_NEAR(model->position().x - before.x, c.x, 1e-4) << c.progress;
  }
  EXPECT_FALSE(remote->appliedPositionSynchronization);
  remote->appliedPositionSynchronization = true;
  // The start of the window is the telling moment: blending would put the model back at the old
  // position, 2 short of the body.
  remote->HandleInterpolation(start, end, start);
  EXPECT_NEAR(model->position().x, after.x, 1e-4) << "a replicated position is followed every frame";
}

TEST_F(SafeZoneAvatarTest, IdleVariationsStartOnlyWhileStandingAndTheirPauseRestartsEveryTime) {
  SafeZonePlayerController* a = MakeAvatar(false);
  // The list of allowed states is changed before Init, and the pause range before Trigger, so both
  // calls work on the test's values.
  a->allowIdleAnimationStates.fullPaths = {"Base Layer.Locomotion"};
  a->allowIdleAnimationStates.Init();
  // Equal bounds turn the random pause into a fixed half second.
  a->idleAnimCooldown.cooldownRange = Range(0.5f, 0.5f);
  a->idleAnimCooldown.Trigger();
  input->playerInput.moveVector = {0, 1};
  bool asked = false;
  // One second of walking is twice the pause, so it runs out along the way. The flag is gathered
  // over all frames because it might be raised in just one of them.
  for (int i = 0; i < 60; ++i) {
    d.Step(kFrame);
    asked = asked || a->cAnimator()->GetBool(Hash::idleBool);
  }
  EXPECT_FALSE(asked) << "walking asks for no variation";
  EXPECT_TRUE(a->cAnimator()->GetBool(Hash::resetIdleBool));
  EXPECT_GT(a->idleAnimCooldown.GetRemainingTime(), 0) << "the pause ran out and restarted";

  input->playerInput.moveVector = {0, 0};
  float w = 0;
  // A weight of 1 means the variation is fully blended in, not merely starting.
  ASSERT_TRUE(d.RunUntil([&] { return a->CheckTag(Hash::idleTag, w) && w == 1; }, 180))
      << "standing still plays a variation after the pause";
  const int type = a->cAnimator()->GetInteger(Hash::idleTypeInt);
  // Either of the two variations may be picked, so both are accepted.
  EXPECT_TRUE(type == 0 || type == 1) << type;
}

TEST_F(SafeZoneAvatarTest, OnlyTheLocalAvatarsFootstepsAreSwitchedOn) {
  SafeZonePlayerController* mine = MakeAvatar(false);
  SafeZonePlayerController* remote = MakeAvatar(true);
  d.Step(kFrame);
  EXPECT_EQ(mine->isFootstepTriggerEnabled, std::optional<bool>(true));
  // The remote avatar's value is still unset, which is different from having been switched off.
  EXPECT_FALSE(remote->isFootstepTriggerEnabled.has_value());
}

TEST_F(SafeZoneAvatarTest, TheOrbitCameraFollowsTheLocalAvatarOnly) {
  engine::GameObject* rig = engine::GameObject::Create("PlayerCamera");
  rig->transform()->SetPosition({0, 2, -2});
  rig->AddComponent<engine::Camera>();
  rig->AddComponent<PlayerCameraController>();
  // The remote avatar is created first and placed far away, so a camera that simply took the first
  // avatar it found would fail the distance checks.
  SafeZonePlayerController* remote = MakeAvatar(true);
  remote->transform()->SetPosition({30, 0, 30});
  SafeZonePlayerController* mine = MakeAvatar(false);
  d.Step(kFrame);
  const engine::Vector3 start = rig->transform()->position();
  EXPECT_LT((start - mine->transform()->position()).magnitude(), 10) << "placed behind the avatar at start";
  input->playerInput.moveVector = {0, 1};
  d.Steps(120, kFrame);
  const engine::Vector3 walked = mine->transform()->position();
  ASSERT_GT(walked.z, 2);
  const engine::Vector3 now = rig->transform()->position();
  // The avatar began at the origin, so its z is also the distance walked, and the camera must have
  // moved about as far.
  EXPECT_NEAR(now.z - start.z, walked.z, 1.0f) << "the camera kept up with the body";
  EXPECT_GT((now - remote->transform()->position()).magnitude(), 20) << "never around a remote avatar";
}

// The agent supplies a direction and the avatar walks by its own motion, with the agent's position
// kept in line with the body. The object is built by hand because the agent and the start position
// must be set before activation.
TEST_F(SafeZoneAvatarTest, ThePathLeadsTheAvatarByItsOwnMotionAndEndsAtTheStoppingDistance) {
  [[maybe_unused]] engine::NavMeshDataInstance mesh = navtest::AddTestMesh();
  engine::GameObject* go = engine::GameObject::Create("Walker");
  go->SetActive(false);
  go->transform()->SetPosition({2, 0, 2});
  go->AddComponent<engine::Animator>()->SetController(controller);
  auto* agent = go->AddComponent<engine::NavAgent>();
  agent->stoppingDistance = 0.5f;
  SafeZonePlayerController* a = go->AddComponent<ScriptedAvatar>();
  go->SetActive(true);
  d.Step(kFrame);
  EXPECT_FALSE(agent->updatePosition) << "the agent only plans";
  ASSERT_TRUE(agent->SetDestination({2, 0, 8}));
  // With the stick at rest, any movement from here on comes from the path.
  input->playerInput.moveVector = {0, 0};
  ASSERT_TRUE(d.RunUntil([&] { return a->InPathMode(); }, 30));
  d.Steps(10, kFrame);
  EXPECT_GT(a->globalMoveVector.z, 0.9f) << "the move vector is the path's direction, not the idle stick";
  ASSERT_TRUE(d.RunUntil([&] { return !agent->hasPath(); }, 600)) << "the path ends near its destination";
  const engine::Vector3 at = a->transform()->position();
  EXPECT_NEAR(at.x, 2, 0.5f);
  // The tolerance covers the stopping distance of 0.5 and some momentum, so the avatar may end a
  // little before or after the destination.
  EXPECT_NEAR(at.z, 8, 1.0f);
  const engine::Vector3 gap = agent->nextPosition() - at;
  // The gap is a squared horizontal distance: 0.05 allows about 0.22 units, and height is left
  // out.
  EXPECT_LT(gap.x * gap.x + gap.z * gap.z, 0.05f) << "the agent is kept on the body";
  d.Steps(90, kFrame);  // the walk's momentum runs out
  const engine::Vector3 rest = a->transform()->position();
  EXPECT_NEAR(rest.z, at.z, 1.0f);
  // Another half second after coming to rest must bring no drift.
  d.Steps(30, kFrame);
  EXPECT_NEAR((a->transform()->position() - rest).magnitude(), 0, 0.02f) << "standing once the path is done";
}

// The bone stands for the animated rig and the part for the ragdoll. A new bone pose reaches the
// part only when the 0.2 s since the previous copy have passed.
TEST_F(SafeZoneAvatarTest, TheRagdollCopiesTheRigPoseAtMostEveryFifthOfASecond) {
  engine::GameObject* go = engine::GameObject::Create("Ragdolled");
  go->SetActive(false);
  go->AddComponent<engine::Animator>()->SetController(controller);
  engine::Transform* bone = engine::GameObject::Create("Hips")->transform();
  bone->SetParent(go->transform(), false);
  engine::GameObject* part = engine::GameObject::Create("RagdollHips");
  // The part hangs on the avatar and not on the bone, so it takes the bone's pose only when it is
  // copied.
  part->transform()->SetParent(go->transform(), false);
  auto* ragdoll = go->AddComponent<RagdollHandler>();
  ragdoll->mappings.emplace_back(bone, part->AddComponent<engine::Rigidbody>(), nullptr, 1.0f);
  go->AddComponent<ScriptedAvatar>();
  go->SetActive(true);
  d.Step(kFrame);
  bone->SetLocalPosition({0, 1, 0});
  d.Steps(13, kFrame);  // past the 0.2 s since the first copy
  EXPECT_NEAR(part->transform()->localPosition().y, 1, 1e-5);
  bone->SetLocalPosition({0, 2, 0});
  d.Step(kFrame);
  EXPECT_NEAR(part->transform()->localPosition().y, 1, 1e-5) << "not again so soon";
  // With the single frame before, 13 frames or about 0.217 s have passed since the pose changed,
  // enough for the next copy.
  d.Steps(12, kFrame);
  EXPECT_NEAR(part->transform()->localPosition().y, 2, 1e-5);
}

}  // namespace
}  // namespace Korvane
