// The player soldier's animated layer in small headless scenes under scripted touch input:
// the actions its buttons take (and a press dropped while a state forbids it), cover taken
// facing the way the cover points say and left by the stick, movement along a cover that stops
// at its edge, the same on the shipped soldier controller, a climb preferred to a vault and
// landing on its destination however it ends, the crouched aiming height, the camera bob and
// the interpolation of remote soldiers.

#include "character/player/player_animator.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "character/animation/cover_support.h"
#include "character/animation/hash.h"
#include "character/player/cover_point_info.h"
#include "character/player/soldier_action.h"
#include "engine/core/game_object.h"
#include "engine/core/time.h"
#include "engine/net/network_identity.h"
#include "gameserver/replication/body_synchronization.h"
#include "engine/testing/driver.h"
#include "animated_soldier.h"
#include "soldier_fixture.h"

namespace Korvane {
namespace {

using engine::Vector2;
using engine::Vector3;

// Taps, waits and tolerances below are counted in steps of this length.
constexpr double kAnimStep = 1.0 / 60.0;
constexpr int kWallLayer = player_test::kAnimatedWallLayer, kClimbLayer = 13;

using player_test::Armoury;
using player_test::LayeredSoldier;

// A touch rig, a floor and one soldier, driven by pressing controls and stepping time. What the
// soldier does is read from three places: the events logged by name, the animator's state and the
// body's position.
struct AnimatedScene : ::testing::Test {
  AnimatedScene() {
    auto add = [&](const char* name, engine::TouchControlKind kind, Vector2 at, const char* axisX, const char* axisY,
                   const char* button) { player_test::AddTouchControl(rig, name, kind, at, axisX, axisY, button); };
    using K = engine::TouchControlKind;
    // The joystick feeds two axes and names no button; the buttons do the reverse. The soldier is
    // thus driven through the same input names as in play.
    add("Stick", K::Joystick, {200, 200}, "Horizontal", "Vertical", "");
    add("ShootButton", K::Button, {1700, 200}, "", "", "Shoot");
    add("ActionButton", K::Button, {1700, 400}, "", "", "Action");
    add("ReloadButton", K::Button, {1500, 200}, "", "", "Reload");
    add("GrenadeButton", K::Button, {1300, 200}, "", "", "ThrowGrenade");
    add("MeleeButton", K::Button, {1100, 200}, "", "", "MeleeAttack");
    engine::TouchRig::SetActive(&rig);
    engine::GameObject::Create("Input")->AddComponent<PlayerInputReceiver>();
    // One unit thick and centred at -0.5, so its top is at y 0, the height the soldiers are placed
    // at.
    player_test::Box("Floor", {0, -0.5f, 0}, {40, 1, 40});
  }

  // Replaces the scene's soldier, armoury and controller, and may be called again once the former
  // soldier is destroyed. With no controller given it uses the one built for tests. The event log
  // is not emptied here, so a test that reads it clears it first.
  LayeredSoldier* Soldier(Vector3 at, std::shared_ptr<const engine::AnimatorController> model = nullptr) {
    controller = model ? model : testing_support::CoverSoldierController();
    engine::GameObject* go = engine::GameObject::Create("Soldier");
    // Kept inactive until it is placed and has its components, so nothing starts up on a
    // half-built soldier.
    go->SetActive(false);
    go->transform()->SetPosition(at);
    soldier = player_test::AddAnimatedSoldier(go, controller);
    armoury = go->GetComponent<Armoury>();
    go->SetActive(true);
    // Subscribed after activation, so whatever activation itself raises is not logged. Each
    // handler keeps the event's address, which Name turns into a word.
    for (auto* e : {&soldier->onReload, &soldier->onSwitchWeapon, &soldier->onThrowGrenade, &soldier->onMeleeAttack,
                    &soldier->onSprint, &soldier->onEvade, &soldier->onEnterCover, &soldier->onExitCover,
                    &soldier->onClimb, &soldier->onVault})
      e->Subscribe([this, e] { events.push_back(Name(e)); });
    // A few steps to settle on the floor before the test begins.
    Run(0.1f);
    return soldier;
  }
  // Tells events apart by their address inside the current soldier. The last name is the fallback,
  // so an event added to the subscription list needs its own line here or it is logged as a vault.
  std::string Name(engine::Event<>* e) const {
    if (e == &soldier->onReload) return "reload";
    if (e == &soldier->onSwitchWeapon) return "switch";
    if (e == &soldier->onThrowGrenade) return "throw";
    if (e == &soldier->onMeleeAttack) return "melee";
    if (e == &soldier->onSprint) return "sprint";
    if (e == &soldier->onEvade) return "evade";
    if (e == &soldier->onEnterCover) return "cover";
    if (e == &soldier->onExitCover) return "exit cover";
    if (e == &soldier->onClimb) return "climb";
    return "vault";
  }
  void Run(float seconds) {
    // The slack of 1e-4 in the loop keeps rounding in the summed time from adding a step: 0.1 s is
    // 6 steps, not 7. A span that is no whole number of steps is rounded up.
    const float end = engine::Time::time() + seconds;
    while (engine::Time::time() < end - 1e-4f) d.Step(kAnimStep);
  }
  // A tap: the button down for a tenth of a second.
  void Tap(const char* control) {
    d.input().PressControl(control);
    Run(0.1f);
    d.input().ReleaseControl(control);
    // One more step lets the release be seen before the tap returns. A tap therefore lasts 0.1 s
    // plus one step, which the grenade test subtracts.
    d.Step(kAnimStep);
  }
  engine::Animator* animator() const { return soldier->animator(); }
  // Returned by reference so that a test can replace the state sets in place.
  CharacterAnimatorStateCheck& check() { return soldier->soldierAnimator.animatorStateCheck; }
  int32_t State() const { return animator()->GetCurrentStateSnapshot(0).fullPathHash; }

  engine::testing::Driver d;
  engine::TouchRig rig;
  std::shared_ptr<const engine::AnimatorController> controller;
  LayeredSoldier* soldier = nullptr;
  Armoury* armoury = nullptr;
  std::vector<std::string> events;
};

TEST_F(AnimatedScene, ButtonsTakeTheirActionsOncePossible) {
  Soldier({0, 0, 0});
  struct Case {
    const char* what;
    void (*act)(AnimatedScene&);
    std::string event;
  } cases[] = {
      {"reload", [](AnimatedScene& s) { s.Tap("ReloadButton"); }, "reload"},
      {"switch", [](AnimatedScene& s) { s.armoury->switchDue = true; s.d.Step(kAnimStep); }, "switch"},
      {"throw", [](AnimatedScene& s) { s.Tap("GrenadeButton"); }, "throw"},
      {"melee", [](AnimatedScene& s) { s.Tap("MeleeButton"); }, "melee"},
      {"evade", [](AnimatedScene& s) { s.Tap("ActionButton"); }, "evade"},
      {"shoot on an empty magazine", [](AnimatedScene& s) { s.armoury->empty = true; s.Tap("ShootButton"); }, "reload"},
  };
  // The cases share one soldier, so each must leave it idle for the next. The exact comparison
  // also fails if a tap held over several steps takes its action twice.
  for (const Case& c : cases) {
    events.clear();
    c.act(*this);
    EXPECT_EQ(events, std::vector<std::string>{c.event}) << c.what;
    // Undoes the empty magazine before the wait, so that the wait runs with rounds in the weapon.
    armoury->empty = false;
    Run(2.5f);  // every animation is over
    EXPECT_FALSE(soldier->ActionHasBeenTaken()) << c.what;
  }

  // Sprint: the stick pushed to the rim for long enough.
  events.clear();
  d.input().MoveControl("Stick", {0, 1.5f});
  Run(1);
  EXPECT_EQ(events, std::vector<std::string>{"sprint"});
  EXPECT_TRUE(check().Sprinting());
  d.input().ReleaseControl("Stick");
  Run(1);
}

TEST_F(AnimatedScene, AGrenadePressedWhileItIsForbiddenIsDroppedNotThrownOnceItIsAllowed) {
  Soldier({0, 0, 0});
  // How long a reload lasts.
  Tap("ReloadButton");
  ASSERT_TRUE(check().Reloading());
  // Tap has already used 0.1 s and one step of the reload, so the count starts there; the loop
  // adds the rest. The total runs from the press to the end of the reload.
  float reload = 0.1f + float(kAnimStep);
  for (; check().Reloading(); reload += float(kAnimStep)) d.Step(kAnimStep);
  Run(0.5f);

  // A press a quarter of a second before the reload ends, well within the press's latch.
  events.clear();
  Tap("ReloadButton");
  // The two taps and this wait add up to the reload less 0.25 s. For a reload of 2 s: 0.117 +
  // 1.517 + 0.117 = 1.75 s.
  Run(reload - 0.1f - float(kAnimStep) - 0.25f - 0.1f - float(kAnimStep));
  ASSERT_TRUE(check().Reloading());
  Tap("GrenadeButton");
  // Checked before and after the tap, so the whole press is known to fall inside the reload.
  ASSERT_TRUE(check().Reloading());
  // Runs about 0.15 s past the end of the reload, when a press still remembered would throw.
  Run(0.4f);
  EXPECT_FALSE(check().Reloading());
  EXPECT_EQ(events, std::vector<std::string>{"reload"});

  // A fresh press now throws.
  Tap("GrenadeButton");
  EXPECT_EQ(events, (std::vector<std::string>{"reload", "throw"}));
}

TEST_F(AnimatedScene, HoldingShootAsTheMagazineRunsDryReloadsAfterTheDelay) {
  Soldier({0, 0, 0});
  d.input().PressControl("ShootButton");
  Run(0.2f);
  // Drops anything logged while there were rounds, so the next event can only follow from the
  // magazine running dry.
  events.clear();
  armoury->empty = true;
  const float dry = engine::Time::time();
  float reloadedAt = -1;
  // The one-second limit ends the loop if no reload comes; reloadedAt then stays -1 and the lower
  // bound fails.
  while (engine::Time::time() < dry + 1 && reloadedAt < 0) {
    d.Step(kAnimStep);
    if (!events.empty()) reloadedAt = engine::Time::time() - dry;
  }
  EXPECT_EQ(events, std::vector<std::string>{"reload"});
  EXPECT_GE(reloadedAt, soldier->autoReloadTime);
  // Two steps of leeway, because both the start of the delay and its end are noticed only on a
  // step.
  EXPECT_LE(reloadedAt, soldier->autoReloadTime + 2 * kAnimStep + 1e-4);
  d.input().ReleaseControl("ShootButton");
}

// A wall 3 m high, x -2..2, its face at z 2.
struct CoverWall : AnimatedScene {
  CoverWall() {
    engine::BoxCollider* wall = player_test::Box("Wall", {0, 1.5f, 2.25f}, {4, 3, 0.5f});
    wall->gameObject()->SetLayer(kWallLayer);
  }
};

TEST_F(CoverWall, CoverIsTakenFacingTheWayTheCoverPointsSay) {
  struct Case {
    const char* what;
    bool leftEdgeNearby;
    const char* state;
  } cases[] = {{"nothing decides", false, "Base.CoverIdleR"}, {"a left edge on the line", true, "Base.CoverIdleL"}};
  for (const Case& c : cases) {
    // Replaces the search for cover points, which the whole program shares. One case finds nothing
    // and faces right by default; the other finds a left edge at x -1.5 on the wall's line and
    // faces left.
    coverPointQuery.Get() = [&c](Vector3, float, std::vector<CoverPointInfo>& out) {
      out.clear();
      if (!c.leftEdgeNearby) return;
      CoverPointInfo p;
      p.coveringPosition = {-1.5f, 0, 1.7f};
      p.leftEdgeCovering = true;
      out.push_back(p);
    };
    // Starts 1.5 m short of the wall's face, near enough for the action button to take cover.
    Soldier({0, 0, 0.5f});
    Tap("ActionButton");
    Run(1.5f);
    EXPECT_EQ(State(), engine::StringHash(c.state)) << c.what;
    EXPECT_NEAR(Vector3::Distance(soldier->actor()->position(), soldier->coveringPosition), 0, 1e-3f) << c.what;
    EXPECT_NEAR(Vector3::Dot(soldier->actor()->forward(), soldier->coveringForward), -1, 1e-3f)
        << c.what << ": back to the wall";
    // Destroyed at once, so the next case's soldier does not share the scene with this one.
    engine::Object::DestroyImmediate(soldier->gameObject());
  }
  // The function refers to a case of this test and would outlive it, so it is taken out at the
  // end.
  coverPointQuery.Get() = nullptr;
}

TEST_F(CoverWall, TheStickPushedAwayFromTheCoverLeavesItAndAGentlePushDoesNot) {
  Soldier({0, 0, 0.5f});
  Tap("ActionButton");
  Run(1.5f);
  ASSERT_TRUE(check().Covering());
  const Vector3 atCover = soldier->actor()->position();

  // Nothing to vault or climb over: the action button leaves the soldier where it is.
  events.clear();
  Tap("ActionButton");
  Run(0.5f);
  EXPECT_TRUE(events.empty());
  EXPECT_NEAR(Vector3::Distance(soldier->actor()->position(), atCover), 0, 1e-3f);

  d.input().MoveControl("Stick", {0, -0.2f});  // about 0.57 of the way back: above the threshold
  Run(0.5f);
  EXPECT_TRUE(check().Covering());
  EXPECT_TRUE(events.empty());
  // If 0.2 is 0.57 of the way, the rim lies near 0.35, so this push is a full one.
  d.input().MoveControl("Stick", {0, -0.5f});
  Run(0.5f);
  // Exactly one event: holding the stick back for the half second does not leave the cover again.
  EXPECT_EQ(events, std::vector<std::string>{"exit cover"});
  d.input().ReleaseControl("Stick");
  Run(1);
  EXPECT_TRUE(check().InLocomotion());
}

TEST_F(CoverWall, MovingAlongTheCoverStopsAtItsEdgeAndTheCoverMovementFallsToZero) {
  Soldier({0, 0, 0.5f});
  Tap("ActionButton");
  Run(1.5f);
  ASSERT_TRUE(check().Covering());
  d.input().MoveControl("Stick", {1.5f, 0});
  float peak = 0, last = 0;
  bool fell = false;
  // 300 steps are 5 s, enough to reach the edge and stay pushed against it.
  for (int frame = 0; frame < 300; ++frame) {
    d.Step(kAnimStep);
    const float h = animator()->GetFloat(Hash::coverHorizontalFloat);
    // The value may fall by no more than its speed times one step, so it eases to zero and does
    // not snap there.
    EXPECT_LE(last - h, soldier->setCoverMoveSpeed * kAnimStep + 1e-4f) << "frame " << frame;
    peak = std::max(peak, h);
    // The value also starts at zero, so a zero counts only after the soldier has really moved.
    if (peak > 0.5f && h == 0) fell = true;
    last = h;
  }
  EXPECT_GT(peak, 0.5f) << "the soldier moved along the cover";
  EXPECT_TRUE(fell);
  EXPECT_TRUE(soldier->reachedRightCoverEdge);
  EXPECT_TRUE(animator()->GetBool(Hash::isCoverMovingRightBool)) << "still pushing toward the edge";
  EXPECT_GT(soldier->actor()->position().x, 1);
  // The wall ends at x 2; the soldier stops short of it while still covered.
  EXPECT_LT(soldier->actor()->position().x, 2);
  d.input().ReleaseControl("Stick");
}

TEST_F(AnimatedScene, EnemiesAimLowerOnlyAtASoldierCrouchedBehindALowCover) {
  player_test::Box("LowWall", {0, 0.6f, 2.25f}, {4, 1.2f, 0.5f})->gameObject()->SetLayer(kWallLayer);
  Soldier({0, 0, 0.5f});
  // The first height is what the calls give for true and follows the pose; the second is for false
  // and stays at 1.5 even when the soldier crouches.
  auto expect = [&](float exact, float coarse, const char* what) {
    EXPECT_EQ(soldier->GetAimablePointOffset(true), exact) << what;
    EXPECT_EQ(soldier->GetVisionOffset(true), exact) << what;
    EXPECT_EQ(soldier->GetAimablePointOffset(false), coarse) << what;
    EXPECT_EQ(soldier->GetVisionOffset(false), coarse) << what;
  };
  expect(1.5f, 1.5f, "in the open");
  Tap("ActionButton");
  Run(1.5f);
  ASSERT_TRUE(check().CrouchCovering());
  expect(1.0f, 1.5f, "crouched in cover");
}

// The shipped soldier controller, whose base layer is "Base Layer".
std::shared_ptr<const engine::AnimatorController> ShippedSoldierController() {
  std::ifstream in(KORVANE_DATA_DIR "/character/animators/Soldier.controller");
  std::stringstream text;
  text << in.rdbuf();
  auto load = LoadSoldierController(text.str(), "Soldier.json");
  EXPECT_TRUE(load) << load.error;
  return load.asset;
}

AnimatorStates OnShippedBaseLayer(const AnimatorStates& states) {
  std::vector<std::string> paths;
  // Swaps only the part before the first dot: "Base.CoverIdleR" becomes "Base Layer.CoverIdleR".
  // In a path without a dot, npos + 1 wraps to 0 and the whole path is kept after the new prefix.
  for (const std::string& path : states.fullPaths) paths.push_back("Base Layer." + path.substr(path.find('.') + 1));
  return testing_support::Set(paths);
}

TEST_F(CoverWall, TheShippedSoldierTakesCoverMovesAlongItAndLeavesIt) {
  Soldier({0, 0, 0.5f}, ShippedSoldierController());
  CharacterAnimatorStateCheck& c = check();
  // The sets name states under "Base", while this controller's layer is "Base Layer", and states
  // are matched by the hash of the full path. Unless the sets are renamed before cover is taken,
  // the checks would not recognise the states being played.
  for (AnimatorStates* set : {&c.coveringStates, &c.crouchCoveringStates, &c.leftCoveringStates,
                              &c.coverEdgeAimingStates, &c.crouchCoverAimingUpStates,
                              &soldier->soldierAnimator.leftCoveringStates, &soldier->soldierAnimator.rightCoveringStates,
                              &soldier->soldierAnimator.nonCoveringStates})
    *set = OnShippedBaseLayer(*set);
  events.clear();
  Tap("ActionButton");
  Run(1.5f);
  EXPECT_EQ(State(), engine::StringHash("Base Layer.CoverIdleR"));
  EXPECT_NEAR(Vector3::Distance(soldier->actor()->position(), soldier->coveringPosition), 0, 1e-3f);

  d.input().MoveControl("Stick", {1.5f, 0});
  // Long enough to be walking and too short to have reached the edge, which the next wait covers.
  Run(0.3f);
  EXPECT_TRUE(check().InCoverLocomotion());
  Run(2);
  EXPECT_TRUE(soldier->reachedRightCoverEdge);
  EXPECT_GT(soldier->actor()->position().x, 1);

  // The stick goes straight from right to back without a release, so leaving must work from the
  // edge as well as from rest.
  d.input().MoveControl("Stick", {0, -1.5f});
  Run(1.5f);
  d.input().ReleaseControl("Stick");
  Run(0.5f);
  EXPECT_EQ(events, (std::vector<std::string>{"cover", "exit cover"}));
  EXPECT_TRUE(check().InLocomotion());
}

// A wall 1.2 m high and 0.3 m thick, its face at z 1.2, and a platform 0.9 m high behind
// it: the wall can be vaulted and climbed.
struct CrateScene : AnimatedScene {
  CrateScene() {
    engine::BoxCollider* wall = player_test::Box("Crate", {0, 0.6f, 1.35f}, {3, 1.2f, 0.3f});
    wall->gameObject()->SetLayer(kClimbLayer);
    // The platform spans z 1.5 to 4.5 and so begins where the wall's back ends, leaving no gap to
    // land in. It keeps the default layer, which Tune's floor masks select.
    player_test::Box("Platform", {0, 0.45f, 3}, {3, 0.9f, 3});
  }
  // Needs the soldier to exist, so it is called after Soldier(). It replaces the climb and both
  // vault settings, so that all of them look for the wall on the climbable layer and for a landing
  // on the default one.
  void Tune() {
    SoldierAnimator& s = soldier->soldierAnimator;
    s.climbControl = testing_support::Matching<ClimbControl>();
    s.climbControl.roofCheckingOffset = 2.5f;
    s.climbControl.climbingDistance = 0.8f;
    s.climbControl.climbableLayer = 1 << kClimbLayer;
    s.climbControl.floorLayer = 1 << 0;
    for (VaultControl* v : {&s.vaultControl, &s.longVaultControl}) {
      *v = testing_support::Matching<VaultControl>();
      v->roofCheckingOffset = 2.5f;
      v->groundCheckDistance = 1.5f;
      v->vaultableLayer = 1 << kClimbLayer;
      v->floorLayer = 1 << 0;
    }
  }
};

TEST_F(CrateScene, AClimbIsPreferredToAVaultAndAnInterruptedClimbLandsOnItsDestination) {
  Soldier({0, 0, 0});
  Tune();
  // Both moves must be possible beforehand; otherwise the climb logged below would not show a
  // preference.
  ASSERT_TRUE(soldier->CheckForVaulting({0, 0, 1}, soldier->soldierAnimator.vaultControl)) << "both fit";
  ASSERT_TRUE(soldier->CheckForClimbing({0, 0, 1}, soldier->soldierAnimator.climbControl));
  // Copied now, as the soldier's own check on the button press may write the field again.
  const Vector3 destination = soldier->climbingDestination;
  events.clear();
  // A light push forward is what makes the action button try the obstacle; the next test shows
  // that without it the soldier evades.
  d.input().MoveControl("Stick", {0, 0.2f});
  Tap("ActionButton");
  EXPECT_EQ(events, std::vector<std::string>{"climb"});
  while (!(check().Climbing() && animator()->GetCurrentStateSnapshot(0).normalizedTime > 0.3f)) d.Step(kAnimStep);
  d.input().ReleaseControl("Stick");
  // Forces the animator out of the climb about a third of the way through, so its normal end is
  // never reached. One step must then be enough to put the body on the destination.
  animator()->Play("Base.Locomotion", 0, 0);  // cut short
  d.Step(kAnimStep);
  EXPECT_FALSE(check().Climbing());
  // The body's controller settles on the landing within its skin.
  EXPECT_NEAR(Vector3::Distance(soldier->actor()->position(), destination), 0, 0.01f);
  EXPECT_NEAR(Vector3::Dot(soldier->actor()->forward(), soldier->climbingForward), 1, 1e-3f);
}

TEST_F(CrateScene, StandingStillTheActionButtonNeverVaultsOrClimbs) {
  Soldier({0, 0, 0});
  Tune();
  events.clear();
  Tap("ActionButton");
  EXPECT_EQ(events, std::vector<std::string>{"evade"});
}

TEST_F(AnimatedScene, StandingStillTheCameraDoesNotBob) {
  Soldier({0, 0, 0});
  Run(0.5f);
  EXPECT_EQ(soldier->bobInfo().bobMagnitude, 0);
  // At rest the phase must not advance either, which the exact comparison after half a second
  // shows.
  const float phase = soldier->bobPhase;
  Run(0.5f);
  EXPECT_EQ(soldier->bobPhase, phase);
  d.input().MoveControl("Stick", {0, 0.3f});
  Run(1);
  EXPECT_GT(soldier->bobInfo().bobMagnitude, 0.01f);
  EXPECT_GT(soldier->bobPhase, phase);
  d.input().ReleaseControl("Stick");
}

}  // namespace
}  // namespace Korvane

namespace Korvane {
namespace {

// A remote soldier whose interpolation steps the test calls itself.
class RemoteLayeredSoldier : public PlayerAnimator {
  // The using lines make three of the base class's steps public, so the test can call them in its
  // own order and with its own times.
  KORVANE_TYPE(RemoteLayeredSoldier, PlayerAnimator, "Test.RemoteLayeredSoldier")
 public:
  using PlayerAnimator::ApplyInterpolation;
  using PlayerAnimator::PreHandleUpdate;
  using PlayerAnimator::PrepareForInterpolation;
};

TEST(RemoteInterpolation, TheVisualRootSlidesBetweenStepsAndJumpsOnATeleport) {
  engine::testing::Driver d;
  engine::GameObject* go = engine::GameObject::Create("Remote");
  go->SetActive(false);
  go->AddComponent<engine::NetworkIdentity>();
  go->AddComponent<player_test::TestProperties>();
  go->AddComponent<engine::CharacterController>()->center = {0, 1, 0};
  go->AddComponent<Actor>();
  auto* sync = go->AddComponent<ActorSynchronization>();
  auto* s = go->AddComponent<RemoteLayeredSoldier>();
  engine::Transform* visual = engine::GameObject::Create("Visual")->transform();
  // A separate object, not a child of the body, so it moves only when interpolation moves it.
  s->interpolatedTransform = visual;
  go->SetActive(true);
  d.Step(0.02);
  // No authority has been given to this soldier, which is what makes it a remote one.
  ASSERT_FALSE(s->hasAuthority());
  Actor* body = s->actor();
  const float now = engine::Time::time();

  // The first step starts from the body's own pose.
  s->PrepareForInterpolation(true, true, 0.1f, 0);
  // Each round has the same order: PreHandleUpdate while the body is still at the old pose, then
  // the move, then PrepareForInterpolation to take the new pose as the end. Moving the body first
  // would lose the start.
  s->PreHandleUpdate(0.1f, 0);
  body->SetPosition({1, 0, 0});
  body->SetRotation(engine::Quaternion::Euler(0, 90, 0));
  s->PrepareForInterpolation(true, true, 0.1f, 0);
  const float start = s->interpolationStartTime, end = s->interpolationEndTime;
  EXPECT_NEAR(end - now, 0.1f, 1e-5f);
  // From x 0 and yaw 0 to x 1 and yaw 90, so the middle gives 0.5 and 45. A time of 3 lies past
  // the window and holds the end pose instead of overshooting.
  struct Case {
    float at;  // 0 at the start, 1 at the end of the window
    float x, yaw;
  } cases[] = {{0, 0, 0}, {0.5f, 0.5f, 45}, {1, 1, 90}, {3, 1, 90}};
  for (const Case& c : cases) {
    s->ApplyInterpolation(true, true, true, start + (end - start) * c.at);
    EXPECT_NEAR(visual->position().x, c.x, 1e-4f) << c.at;
    EXPECT_NEAR(visual->eulerAngles().y, c.yaw, 1e-2f) << c.at;
  }
  // Out of sight the rotation takes the end at once.
  s->PreHandleUpdate(0.1f, 0);
  body->SetRotation(engine::Quaternion::Euler(0, 180, 0));
  s->PrepareForInterpolation(true, true, 0.1f, 0);
  // Applied at the very start of the window, where a sliding rotation would still be at 90.
  s->ApplyInterpolation(true, true, false, s->interpolationStartTime);
  EXPECT_NEAR(visual->eulerAngles().y, 180, 1e-2f);

  // A teleport: a new continuity identifier, and the root jumps instead of sliding.
  s->PreHandleUpdate(0.1f, 0);
  body->SetPosition({10, 0, 0});
  s->PrepareForInterpolation(true, true, 0.1f, 0);
  // Raised after the window is prepared, so ApplyInterpolation itself has to notice the change. At
  // the start of the window a slide would leave the root at x 1, not 10.
  ++sync->continuityID;
  s->ApplyInterpolation(true, true, true, s->interpolationStartTime);
  EXPECT_NEAR(visual->position().x, 10, 1e-4f);
}

}  // namespace
}  // namespace Korvane
