// The soldier's animator on the shipped controller: what it refuses at load, locomotion
// parameters, the mix of scripted and root motion, the weapon swap at the switch animation's
// thresholds, reloads cut off by other actions, and the action gates.

#include "character/animation/soldier_animator.h"

#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "character/animation/animator_events.h"
#include "engine/core/game_object.h"
#include "foundation/quality_setting.h"
#include "engine/core/time.h"
#include "engine/net/network_client.h"
#include "engine/net/network_identity.h"
#include "engine/net/network_server.h"
#include "foundation/audio_setting.h"
#include "foundation/player_references.h"
#include "engine/testing/driver.h"

namespace Korvane {
namespace {

// Reads the shipped controller afresh at each call. An unopened file gives an empty text, which
// shows up as a failed load in the callers.
std::string SoldierDocument() {
  std::ifstream in(KORVANE_DATA_DIR "/character/animators/Soldier.controller");
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Stands in for the character's mover. It records each velocity and also applies it, so the body
// travels and tests can check the distance covered as well as the calls.
class RecordingActor : public ISoldierActor {
 public:
  // Created by the member initializer, so whatever the scene needs must exist before an actor is
  // constructed.
  engine::Transform* body = engine::GameObject::Create("Body")->transform();
  std::vector<engine::Vector3> moves;
  engine::Transform* transform() const override { return body; }
  void Move(engine::Vector3 velocity, float deltaTime) override {
    moves.push_back(velocity);
    body->SetPosition(body->position() + velocity * deltaTime);
  }
};

// A registry that accepts every action and holds one at a time, with -1 for none. It never ends an
// action by itself: tests write -1 into running to finish one, or the next weapon switch would be
// refused.
class RecordingActions : public ISoldierActions {
 public:
  std::vector<int> taken, stopped;
  int running = -1;
  bool IsTakingAction() const override { return running >= 0; }
  bool IsTakingAction(int action) const override { return running == action; }
  bool TakeAction(int action) override {
    taken.push_back(action);
    running = action;
    return true;
  }
  // Clears the running action whichever one is named; the stopped list tells the test which was
  // asked for.
  void StopAction(int action) override {
    stopped.push_back(action);
    running = -1;
  }
};

// Its reload type 2 is the value expected in the ReloadType parameter once a reload is accepted.
class TestWeapon : public ISoldierWeapon {
 public:
  bool shooting = false;
  bool reloadable = true;
  int weaponAnimationID() const override { return 3; }
  int reloadType() const override { return 2; }
  bool isProcessingShot() const override { return shooting; }
  bool CanReload() const override { return reloadable; }
};

// Counts the soldier's requests without changing any weapon, so a test can tell a moment that
// fired once from one that fired every frame.
class CountingInventory : public ISoldierInventory {
 public:
  TestWeapon weapon;
  bool switchDue = false;
  int applied = 0, forced = 0, enabled = 0, disabled = 0;
  // The interface hands out a mutable weapon from a const method, hence the cast; the weapon
  // remains owned by this object.
  ISoldierWeapon* currentWeapon() const override { return const_cast<TestWeapon*>(&weapon); }
  bool ShouldSwitchWeapon(int& animationID) const override {
    // The identifier is written even when no switch is due, so callers must go by the returned
    // flag.
    animationID = 5;
    return switchDue;
  }
  void ApplyWeaponSwitch(bool) override { ++applied; }
  void ForceApplyingWeaponSwitch() override { ++forced; }
  void EnableCurrentWeapon() override { ++enabled; }
  void DisableAllWeapons(bool) override { ++disabled; }
};

// One flag answers for both authority and local player. Setting mine to false in the middle of a
// test turns the same soldier into a remote copy.
class Authority : public ISoldierIdentity {
 public:
  bool mine = true;
  bool hasAuthority() const override { return mine; }
  bool isLocalPlayer() const override { return mine; }
  int8_t GetTeamID() const override { return 1; }
};

// Member order matters: the driver is constructed first and destroyed last, so it is there when
// the actor creates its body and while the others are torn down.
struct SoldierRig {
  engine::testing::Driver driver;
  engine::Animator* animator = nullptr;
  RecordingActor actor;
  RecordingActions actions;
  CountingInventory inventory;
  Authority identity;
  SoldierAnimator soldier;

  explicit SoldierRig(bool byHand = true) {
    auto load = LoadSoldierController(SoldierDocument(), "Soldier.json");
    EXPECT_TRUE(load) << load.error;
    auto* go = engine::GameObject::Create("Soldier");
    animator = go->AddComponent<engine::Animator>();
    // By hand, the driver moves the clock without moving the animator, and Step alone decides how
    // far the animation gets. With byHand false the component stays enabled and the driver's
    // frames run it.
    animator->SetEnabled(!byHand);  // by hand: stepped by Step
    animator->SetController(load.asset);
    auto cache = animator->GetBehaviour<AnimatorInfoManager>();
    // The layer infos come from the same asset the animator runs and must be in place before the
    // cache is initialized, which in turn comes before the soldier's own Initialize.
    cache->animatorLayerInfos = AnimatorInfoManager::Bake(*load.asset);
    cache->Initialize(*animator);
    // Normalized times in the switch animations: halfway through the holster the weapons are
    // hidden, and at 0.6 of the equip the new one is applied.
    soldier.holsterStateInfos.Set(engine::StringHash("SwitchingWeapon.Holster"), 0.5f);
    soldier.equipStateInfos.Set(engine::StringHash("SwitchingWeapon.Equip"), 0.6f);
    soldier.reloadEmptyState.SetFullPath("Reloading.Empty");
    soldier.Initialize(animator, &actor, &actions, &identity);
    // Evaluates the default states without passing time, so a test may query the soldier before
    // its first Step.
    animator->Update(0);
  }
  // One frame: the animator, then what runs after it.
  void Step(float dt) {
    // The animator goes first because both handlers below act on the state it has just reached;
    // swapping them would make the soldier react a frame late.
    animator->Update(dt);
    soldier.HandleCurrentWeapon(inventory);
    soldier.HandleReloadingLayer();
  }
  float F(const char* name) const { return animator->GetFloat(name); }
};

// Each case damages one thing in a good document, and every listed fragment must appear in the
// error, so the message has to name the section and the missing item. Layers are renamed rather
// than removed, which leaves the other indices as they were.
TEST(SoldierController, RefusedWhenALayerOrParameterTheSoldierDrivesIsMissing) {
  engine::testing::Driver d;
  struct Case {
    const char* name;
    std::function<void(nlohmann::json&)> damage;
    std::vector<std::string> said;  // all in the error
  } cases[] = {
      {"no turning layer",
       [](nlohmann::json& j) { j["layers"][1]["name"] = "Spinning"; },
       {"Soldier.json: layers:", "\"Turning\"", "turningLayer"}},
      {"no reloading-with-upper-body layer",
       [](nlohmann::json& j) { j["layers"][8]["name"] = "Upper"; },
       {"layers:", "ReloadingWithUpperBody"}},
      {"no reload type",
       [](nlohmann::json& j) {
         auto& p = j["parameters"];
         // Erasing invalidates the iterator, so the loop must end at the first match.
         for (auto it = p.begin(); it != p.end(); ++it)
           if ((*it)["name"] == "ReloadType") { p.erase(it); break; }
       },
       {"Soldier.json: parameters:", "\"ReloadType\""}},
      {"melee attack type of the wrong type",
       [](nlohmann::json& j) {
         // The parameter is still there under its name; only its type differs, so a check by name
         // alone would let it through.
         for (auto& p : j["parameters"])
           if (p["name"] == "MeleeAttackType") p["type"] = "Float";
       },
       {"parameters:", "\"MeleeAttackType\" must be of type Int"}},
  };
  const nlohmann::json good = nlohmann::json::parse(SoldierDocument());
  // The baseline: the undamaged document loads after the same parse and dump round trip, so a
  // refusal below comes from the damage and not from the rewriting.
  ASSERT_TRUE(LoadSoldierController(good.dump(), "Soldier.json"));
  for (const Case& c : cases) {
    nlohmann::json j = good;
    c.damage(j);
    auto load = LoadSoldierController(j.dump(), "Soldier.json");
    EXPECT_FALSE(load) << c.name;
    for (const std::string& s : c.said) EXPECT_NE(load.error.find(s), std::string::npos) << c.name << ": " << load.error;
  }
  EXPECT_FALSE(LoadSoldierController("{\"layers\": 3}", "Soldier.json")) << "a broken document is refused, not a crash";
}

// At 2.5 per second a 0.1 s frame moves a value by 0.25, so two frames give 0.5 and eight would
// pass 1 but stop there. The short stick's 0.04 is within one frame's reach. The diagonal (1, 1)
// is scaled by 1 / sqrt 2 to 0.7071 each way, whose length of 1 gives full running.
TEST(SoldierAnimator, LocomotionParametersFollowTheStickAtTheirRates) {
  struct Case {
    const char* name;
    engine::Vector3 stick;
    int frames;
    float horizontal, vertical, running;
  } cases[] = {
      // 2.5 per second over 0.1 s frames.
      {"forward (running starts above 0.45)", {0, 0, 1}, 2, 0, 0.5f, 0.142857f},
      {"forward, long", {0, 0, 1}, 8, 0, 1, 1},
      {"a short stick still follows sideways, not forward", {0.04f, 0, 0.02f}, 4, 0.04f, 0, 0},
      {"diagonal is kept within length 1", {1, 0, 1}, 8, 0.7071f, 0.7071f, 1},
  };
  for (const Case& c : cases) {
    SoldierRig rig;
    for (int i = 0; i < c.frames; ++i) {
      // The stick is written into the parameters before the animator is evaluated, as in a real
      // frame.
      rig.soldier.HandleLocomotion(0.1f, c.stick);
      rig.Step(0.1f);
    }
    EXPECT_NEAR(rig.F("MoveHorizontal"), c.horizontal, 1e-4f) << c.name;
    EXPECT_NEAR(rig.F("MoveVertical"), c.vertical, 1e-4f) << c.name;
    // Derived from the two expected components, so the magnitude has to agree with them in every
    // case.
    EXPECT_NEAR(rig.F("MoveMagnitude"), std::hypot(c.horizontal, c.vertical), 1e-4f) << c.name;
    EXPECT_NEAR(rig.F("RunningWeight"), c.running, 1e-4f) << c.name;
  }
}

TEST(SoldierAnimator, VelocityMixesScriptedAndRootMotion) {
  // Walking forward the root moves 1.5 m/s; evading it moves 2.5 m/s.
  struct Case {
    const char* name;
    bool evade;
    float evadeMultiplier;
    float velocity;  // forward
  } cases[] = {
      // moveVelocity = lerp(0, 3.5, 7 x 0.1) = 2.45; in full locomotion half of each.
      {"locomotion: half scripted, half root motion", false, 1, 0.5f * 2.45f + 0.5f * 1.5f},
      {"outside locomotion root motion alone", true, 1, 2.5f},
      {"evade root motion scaled", true, 2, 5},
  };
  // The first case comes to 0.5 x 2.45 + 0.5 x 1.5 = 1.975. With the evade multiplier at 2, the
  // root's 2.5 becomes 5.
  for (const Case& c : cases) {
    SoldierRig rig;
    rig.soldier.evadeRootMotionMultiplier = c.evadeMultiplier;
    // Set directly to skip the ramp of HandleLocomotion, so the walk is at full strength from the
    // first step.
    rig.animator->SetFloat("MoveVertical", 1);
    if (c.evade) {
      rig.animator->SetTrigger("Evade");
      rig.Step(0.1f);  // the 0.1 s fade
    }
    rig.Step(0.1f);
    rig.Step(0.1f);
    rig.soldier.OnAnimatorMotion(0.1f, {0, 0, 1}, {0, 0, 1}, false);
    // Fatal on purpose: the next check reads moves[0].
    ASSERT_EQ(rig.actor.moves.size(), 1u) << c.name;
    EXPECT_NEAR(rig.actor.moves[0].z, c.velocity, 1e-3f) << c.name;
    // The scripted velocity builds up the same way in every case, even while evading leaves it out
    // of the mix.
    EXPECT_NEAR(rig.soldier.moveVelocity().z, 2.45f, 1e-4f) << c.name;
  }
  // One fresh rig takes all three calls, since a move from any of them would leave an entry in the
  // list.
  SoldierRig rig;
  rig.soldier.OnAnimatorMotion(0, {0, 0, 1}, {0, 0, 1}, false);
  rig.soldier.OnAnimatorMotion(0.1f, {0, 0, 1}, {0, 0, 1}, true);
  rig.identity.mine = false;
  rig.soldier.OnAnimatorMotion(0.1f, {0, 0, 1}, {0, 0, 1}, false);
  EXPECT_TRUE(rig.actor.moves.empty()) << "no step, a secondary update, or a remote copy: no move";
}

// The second round shows that both moments are armed again by a new switch and do not fire just
// once in the soldier's life.
TEST(SoldierAnimator, EquipAndHolsterMomentsFireOncePerAnimation) {
  SoldierRig rig;
  for (int round = 1; round <= 2; ++round) {
    rig.inventory.switchDue = true;
    ASSERT_TRUE(rig.soldier.HandleWeaponSwitch(rig.inventory));
    EXPECT_EQ(rig.animator->GetInteger("NextWeaponAnimationID"), 5);
    // The accepted switch left an action running in the registry. Without this reset the second
    // round's HandleWeaponSwitch would be refused.
    rig.actions.running = -1;
    // The registry double only records, so the test must start the animation itself.
    rig.animator->SetTrigger("SwitchWeapon");
    rig.inventory.switchDue = false;
    // Large steps: the holster (0.5 s) and equip (0.5 s) times jump past their thresholds.
    for (int i = 0; i < 8; ++i) rig.Step(0.2f);
    EXPECT_EQ(rig.inventory.disabled, round) << "holster moment, round " << round;
    EXPECT_EQ(rig.inventory.applied, round) << "equip moment, round " << round;
  }
  EXPECT_EQ(rig.inventory.forced, 0) << "the copy with authority never forces the switch";
  // From here the soldier is a remote copy, and one frame as such forces exactly one switch.
  rig.identity.mine = false;
  rig.Step(0.1f);
  EXPECT_EQ(rig.inventory.forced, 1);
}

// Evade is the counter-example: it starts during the reload just as the others do, yet the reload
// goes on.
TEST(SoldierAnimator, AReloadIsCutOffByASwitchVaultOrClimb) {
  struct Case {
    const char* trigger;  // what starts while reloading
    bool cut;
  } cases[] = {{"SwitchWeapon", true}, {"Vault", true}, {"LongVault", true}, {"Climb", true}, {"Evade", false}, {"", false}};
  for (const Case& c : cases) {
    SoldierRig rig;
    rig.animator->SetTrigger("Reload");
    rig.Step(0.2f);
    rig.Step(0.2f);
    // Fatal, since without a reload under way the cut-off checks below would say nothing.
    ASSERT_TRUE(rig.soldier.animatorStateCheck.Reloading());
    if (*c.trigger) rig.animator->SetTrigger(c.trigger);
    rig.Step(0.05f);  // the other action fades in
    rig.Step(0.01f);  // the cut-off applies at this evaluation
    const int reloading = rig.soldier.reloadingLayerIndex();
    // The transition is tested first, so the next state is asked for only while there is one.
    // Reloading.Empty is the state the rig named as the soldier's empty reload state.
    const bool fading = rig.animator->IsInTransition(reloading) &&
                        rig.animator->GetNextStateSnapshot(reloading).IsName("Reloading.Empty");
    EXPECT_EQ(fading, c.cut) << c.trigger;
    if (c.cut) {
      EXPECT_NEAR(rig.animator->GetTransitionSnapshot(reloading).duration, 0.15f, 1e-5f) << c.trigger;
    }
  }
}

// One rig runs through all the gates, so each block depends on the state the previous one left:
// the running action, the evade and the clock.
TEST(SoldierAnimator, ActionsAndTheirGates) {
  SoldierRig rig;
  // Reload: only with a weapon that can and is not shooting.
  rig.inventory.weapon.shooting = true;
  EXPECT_FALSE(rig.soldier.HandleReloading(true, rig.inventory));
  rig.inventory.weapon.shooting = false;
  EXPECT_FALSE(rig.soldier.HandleReloading(false, rig.inventory));
  // Weapon ready, not shooting and a reload wanted: all three must hold. The single entry in taken
  // also proves that the two refused calls above registered nothing.
  ASSERT_TRUE(rig.soldier.HandleReloading(true, rig.inventory));
  EXPECT_EQ(rig.animator->GetInteger("ReloadType"), 2);
  EXPECT_EQ(rig.actions.taken, std::vector<int>{SoldierActionId::Reload});
  EXPECT_FALSE(rig.soldier.HandleWeaponSwitch(rig.inventory)) << "another action runs";
  rig.actions.running = -1;

  // Melee: stopped in the registry once the animation no longer allows it.
  rig.actions.running = SoldierActionId::MeleeAttack;
  // Evading is a state that does not allow melee, so the soldier itself has to take the registered
  // attack off the registry.
  rig.animator->SetTrigger("Evade");
  rig.Step(0.05f);
  EXPECT_FALSE(rig.soldier.HandleMeleeAttack(true, false, 1));
  EXPECT_EQ(rig.actions.stopped, std::vector<int>{SoldierActionId::MeleeAttack});

  // Evading blocks aiming and shooting.
  EXPECT_FALSE(rig.soldier.CanShoot(true));
  EXPECT_FALSE(rig.soldier.CanAim(true));
  // 1.2 s is enough for the evade to end and blend back, after which both gates open again.
  for (int i = 0; i < 12; ++i) rig.Step(0.1f);  // back in locomotion
  EXPECT_TRUE(rig.soldier.CanShoot(false));
  EXPECT_TRUE(rig.soldier.CanAim(false));
  EXPECT_FALSE(rig.soldier.CanExitCover()) << "not in cover";

  // Sprint: wanted, then the cooldown after it.
  rig.driver.Step();  // a cooldown ends strictly after its end time
  rig.soldier.HandleSprinting(true);
  EXPECT_TRUE(rig.animator->GetBool("Sprint"));
  // Letting go of sprint starts the cooldown, so the request right after it comes too early.
  rig.soldier.HandleSprinting(false);
  rig.soldier.HandleSprinting(true);
  EXPECT_FALSE(rig.animator->GetBool("Sprint")) << "within the 0.7 s cooldown";
  // 25 frames of 1/30 s make about 0.83 s, past the 0.7 s cooldown. Only the clock moves here, as
  // the animator is stepped by hand.
  rig.driver.Steps(25, 1.0 / 30);
  rig.soldier.HandleSprinting(true);
  EXPECT_TRUE(rig.animator->GetBool("Sprint"));
}


// A weapon whose magazine the reload animation moves.
class MagazineWeapon : public TestWeapon {
 public:
  // Only the kind of each call is kept, in order, since the order is what the reload test
  // compares.
  std::vector<std::string> calls;
  void MountMagazineToWeaponSmoothly(float) override { calls.push_back("to weapon"); }
  void MountMagazineToSecondaryHand() override { calls.push_back("to hand"); }
  void DropMagazine(engine::Vector3) override { calls.push_back("drop"); }
  void ShowMagazine(bool show) override { calls.push_back(show ? "show" : "hide"); }
};

// The player component's part: the soldier's steps in the frame around the animation pass.
class SoldierFrame : public engine::Behaviour, public ISoldierWeaponOwner {
  KORVANE_TYPE(SoldierFrame, engine::Behaviour, "Test.SoldierAnimator.SoldierFrame")

 public:
  // Must be set before the first driver step: both update methods use it without a check.
  SoldierRig* rig = nullptr;
  // The reload's magazine calls are expected on this weapon, reached through currentWeapon.
  // Whether a reload may start is decided by the other weapon, the one in the rig's inventory.
  MagazineWeapon weapon;
  bool tryToReload = false;
  ISoldierWeapon* currentWeapon() const override { return const_cast<MagazineWeapon*>(&weapon); }

 protected:
  void Update() override {
    const float dt = engine::Time::deltaTime();
    rig->soldier.HandleLocomotion(dt, {0, 0, 1});
    // Sets the animator's trigger here because the action registry double starts nothing by
    // itself.
    if (rig->soldier.HandleReloading(tryToReload, rig->inventory)) rig->animator->SetTrigger("Reload");
    // Cleared each frame, so one request makes one reload and the magazine sequence cannot start
    // twice.
    tryToReload = false;
  }
  // Runs after the animation pass, so root motion, weapon moments, the reloading layer and
  // footsteps see this frame's state and not the last one's.
  void LateUpdate() override {
    const float dt = engine::Time::deltaTime();
    rig->soldier.OnAnimatorMotion(dt, {0, 0, 1}, {0, 0, 1}, false);
    rig->soldier.HandleCurrentWeapon(rig->inventory);
    rig->soldier.HandleReloadingLayer();
    rig->soldier.HandleFootstep(dt);
  }
};

TEST(SoldierAnimator, RunsHeadlessOnTheDriversClockAndItsReloadMovesTheMagazineOnce) {
  // The animator stays enabled and the driver's frames advance it; SoldierRig::Step is not used in
  // this test.
  SoldierRig rig(false);
  ASSERT_TRUE(engine::NetworkServer::Listen(0));  // the reload's events are for clients
  engine::NetworkClient client;
  client.ConnectLocalServer();
  engine::GameObject* go = rig.animator->gameObject();
  go->AddComponent<CharacterAnimatorEventHandler>();
  auto* frame = go->AddComponent<SoldierFrame>();
  frame->rig = &rig;
  // Asked for once, before the first frame, so the 2 s reload ends well within the 3 s run.
  frame->tryToReload = true;
  rig.inventory.weapon.reloadable = true;
  rig.driver.Steps(90, 1.0 / 30);  // 3 s at 30 Hz; the reload lasts 2 s
  // Exact order and no repeats: every magazine event of the reload must fire once, though the
  // frames do not fall on the events' times.
  EXPECT_EQ(frame->weapon.calls, (std::vector<std::string>{"to hand", "drop", "hide", "show", "to weapon"}));
  EXPECT_FALSE(rig.soldier.animatorStateCheck.Reloading()) << "the reload is over";
  EXPECT_NEAR(rig.F("MoveVertical"), 1, 1e-5f);
  EXPECT_GT(rig.actor.body->position().z, 5) << "walking forward for 3 s";
  // Releases what the animation events hold for this animator before the client and then the
  // server go down.
  AnimatorEventSMB::ReleaseAll(*rig.animator);
  client.Shutdown();
  engine::NetworkServer::Shutdown();
}

TEST(SoldierAnimator, FootstepVolumeFollowsSpeedAndRemoteFeetFollowTheCamera) {
  SoldierRig rig;
  // A setting shared by the whole process, fixed here so the expected volumes do not depend on
  // what ran before.
  Utilities::AudioSetting::SetSoundEffectVolume(1);
  auto* feet = engine::GameObject::Create("Feet");
  auto* left = feet->AddComponent<FootstepTrigger>();
  auto* right = feet->AddComponent<FootstepTrigger>();
  rig.soldier.footstepTriggers = {left, right};
  // Called once the triggers are assigned, since this is where they are switched on for the copy
  // with authority.
  rig.soldier.Setup();
  ASSERT_TRUE(left->footstepEnabled()) << "on for the copy with authority";
  struct Case {
    float metres;  // moved in 0.1 s
    float scale;
  } cases[] = {{0, 0.3f}, {0.25f, 0.65f}, {0.5f, 1}, {2, 1}};
  // The speed comes from how far the body moved since the last call. The scale runs straight from
  // 0.3 at rest to 1 at 5 m/s: 0.25 m in 0.1 s is 2.5 m/s, halfway, hence 0.65. The 20 m/s case
  // stays at 1.
  for (const Case& c : cases) {
    rig.actor.body->SetPosition(rig.actor.body->position() + engine::Vector3{0, 0, c.metres});
    rig.soldier.HandleFootstep(0.1f);
    EXPECT_NEAR(left->volumeScale(), c.scale, 1e-5f) << c.metres;
    EXPECT_NEAR(right->volumeScale(), c.scale, 1e-5f) << c.metres;
    EXPECT_EQ(left->priority, 50u);
  }

  // A remote copy: feet on within 10 m of the camera, checked every 0.1 s.
  rig.identity.mine = false;
  Korvane::Settings::QualitySetting::SetEnableAdvancedFootstep(true);
  // Starts with the feet off, so the first "enabled" below can only come from the distance check.
  rig.soldier.EnableFootstepTrigger(false);
  auto* camera = engine::GameObject::Create("Camera");
  PlayerReferences::SetCameraRig(camera->transform());
  struct Remote {
    float distance;
    double wait;  // before the check
    bool enabled;
  } remote[] = {{5, 0.2, true}, {15, 0.02, true}, {15, 0.2, false}, {9.9f, 0.2, true}};
  // The cases run in order on one soldier. At 15 m after only 0.02 s no check is due and the feet
  // stay on from the case before; after 0.2 s the check runs and turns them off. 9.9 m lies just
  // inside the limit.
  for (const Remote& r : remote) {
    rig.driver.Step(r.wait);
    camera->transform()->SetPosition(rig.actor.body->position() + engine::Vector3{r.distance, 0, 0});
    rig.soldier.HandleFootstepTriggers();
    EXPECT_EQ(left->footstepEnabled(), r.enabled) << r.distance << " m after " << r.wait << " s";
  }
  rig.soldier.HandleFootstep(0.1f);
  EXPECT_EQ(left->priority, 100u) << "remote soldiers' steps are less important";
  Korvane::Settings::QualitySetting::SetEnableAdvancedFootstep(false);
  rig.soldier.HandleFootstepTriggers();
  EXPECT_FALSE(left->footstepEnabled()) << "off with advanced footsteps off";
  // The camera reference is shared by the whole process and must not outlive this test's camera.
  PlayerReferences::SetCameraRig(nullptr);
}


// Standing, the body turns only past 45 degrees; walking, 10 degrees is enough. Between standing
// and full stick the limits run straight: half stick gives speed 6, midway between 5 and 7, and 40
// degrees, midway between 60 and 20.
TEST(SoldierAnimator, BodyRotationLimitsAndTheTurningLayer) {
  CharacterBasicControl control;
  control.canRotate = 1;
  control.rotateSpeed = 5;
  control.maxAngleToForward = 60;
  control.maxAngleToForwardTriggeringTurning = 45;
  control.angleToStopTurning = 5;
  struct Case {
    const char* name;
    int canRotate;
    float angle;
    bool visible;
    float moveVertical;
    float rotateSpeed, maxAngle;
    bool started;
  } cases[] = {
      {"standing, past the turning angle", 1, 50, true, 0, 5, 60, true},
      {"standing, within it: no turn", 1, 30, true, 0, 0, 60, false},
      {"not visible: snaps to the face direction", 1, 30, false, 0, 0, 0, false},
      {"walking at full stick", 1, 10, true, 1, 7, 20, true},
      {"walking at half stick", 1, 10, true, 0.5f, 6, 40, true},
      {"the state group forbids turning", 0, 90, true, 0, 0, 60, false},
  };
  for (const Case& c : cases) {
    SoldierRig rig;
    control.canRotate = c.canRotate;
    rig.animator->SetFloat("MoveVertical", c.moveVertical);
    // -1 is not an expected result anywhere in the table, so an output the soldier failed to write
    // would show.
    float rotateSpeed = -1, maxAngle = -1;
    rig.soldier.HandleRotation(control, c.angle, c.visible, rotateSpeed, maxAngle);
    EXPECT_NEAR(rotateSpeed, c.rotateSpeed, 1e-4f) << c.name;
    EXPECT_NEAR(maxAngle, c.maxAngle, 1e-4f) << c.name;
    EXPECT_EQ(rig.soldier.startedToRotate(), c.started) << c.name;
  }

  // Turning in place: the layer is on while standing in locomotion and the speed heads for
  // 7 per 180 degrees; at full stick the layer is off.
  SoldierRig rig;
  control.canRotate = 1;
  float rotateSpeed, maxAngle;
  rig.soldier.HandleRotation(control, 90, true, rotateSpeed, maxAngle);
  // One second in small steps, time for the speed to settle: 90 of 180 degrees at 7 gives 3.5.
  for (int i = 0; i < 20; ++i) rig.soldier.HandleTurning(0.05f, 90);
  EXPECT_NEAR(rig.F("TurningSpeed"), 3.5f, 0.01f);
  EXPECT_NEAR(rig.animator->GetLayerWeight(rig.soldier.turningLayerIndex()), 1, 1e-5f);
  rig.animator->SetFloat("MoveVertical", 0.95f);
  // A single short step is enough to take the layer from full weight to none; it does not linger
  // while the soldier walks.
  rig.soldier.HandleTurning(0.05f, 90);
  EXPECT_NEAR(rig.animator->GetLayerWeight(rig.soldier.turningLayerIndex()), 0, 1e-5f);
}


// Only named sounds are recorded. The empty overrides are there because the interface asks for
// them, and the death sound does not use them.
class DeathSoundActions : public ICharacterAnimatorEventActions {
 public:
  std::vector<std::string> sounds;
  void PlayAudio(CharacterAnimatorEventHandler&, const CharacterAnimatorEvent&, uint32_t) override {}
  void SpawnObjectFromPool(CharacterAnimatorEventHandler&, const CharacterAnimatorEvent&) override {}
  void FireProjectile(CharacterAnimatorEventHandler&, const CharacterAnimatorEvent&) override {}
  void SpawnCustom(CharacterAnimatorEventHandler&, const CharacterAnimatorEvent&) override {}
  void FlexibleSpawn(CharacterAnimatorEventHandler&, const CharacterAnimatorEvent&) override {}
  void PlaySound(std::string_view sound, engine::Vector3, float, uint32_t) override { sounds.emplace_back(sound); }
};

// The distances 29 and 31 stand on either side of the limit. The third case is well within range
// but has no client, and so is silent.
TEST(SoldierAnimator, TheDeathSoundIsHeardWithin30Metres) {
  struct Case {
    float distance;
    bool client;
    bool heard;
  } cases[] = {{29, true, true}, {31, true, false}, {5, false, false}};
  for (const Case& c : cases) {
    SoldierRig rig;
    DeathSoundActions actions;
    // Installs a pointer to a local object, so it has to be taken out again before the loop body
    // ends.
    ICharacterAnimatorEventActions::Install(&actions);
    auto* camera = engine::GameObject::Create("Camera");
    // The distance is measured from the soldier at the origin, so the camera's z is the distance
    // itself.
    camera->transform()->SetPosition({0, 0, c.distance});
    PlayerReferences::SetCameraRig(camera->transform());
    engine::NetworkClient client;
    if (c.client) {
      ASSERT_TRUE(engine::NetworkServer::Listen(0));
      client.ConnectLocalServer();
    }
    rig.soldier.deathSound = "Scream";
    rig.soldier.OnDie();
    EXPECT_EQ(actions.sounds.size(), c.heard ? 1u : 0u) << c.distance << " m";
    PlayerReferences::SetCameraRig(nullptr);
    ICharacterAnimatorEventActions::Install(nullptr);
    client.Shutdown();
    engine::NetworkServer::Shutdown();
  }
}

// The first call, outside an attack, hides the weapons; the second, during one, shows them. Both
// counters at exactly 1 prove that neither call did the other's work too.
TEST(SoldierAnimator, MeleeWeaponsShowOnlyWhileMeleeAttacking) {
  struct MeleeInventory : CountingInventory {
    int shown = 0, hidden = 0;
    void EnableCurrentMeleeWeapons() override { ++shown; }
    void DisableAllMeleeWeapons() override { ++hidden; }
  };
  SoldierRig rig;
  MeleeInventory inventory;
  rig.soldier.HandleCurrentMeleeWeapon(inventory);
  rig.animator->SetTrigger("MeleeAttack");
  rig.Step(0.05f);
  rig.soldier.HandleCurrentMeleeWeapon(inventory);
  EXPECT_EQ(inventory.hidden, 1);
  EXPECT_EQ(inventory.shown, 1);
}


// The replicated side of a matching as plain fields: mine is this copy's identifier, theirs the
// one that came over the network. Taking theirs over is only counted, so mine keeps its value for
// the checks.
class ReplicatedMatching : public ISoldierMatchingInfo {
 public:
  bool matching = false;
  uint8_t mine = 0, theirs = 0;
  int synchronized = 0;
  bool syncIsMatching() const override { return matching; }
  bool syncIsMatchingEnded() const override { return false; }
  uint8_t matchingID() const override { return mine; }
  uint8_t syncMatchingID() const override { return theirs; }
  void SynchronizeMatchingID() override { ++synchronized; }
};

// A replicated state is skipped only when everything agrees: a matching runs, both identifiers are
// equal and not zero, and the state is a vault or climb on the base layer. Each later case breaks
// one of these and must play.
TEST(SoldierAnimator, ReplicatedVaultsAndClimbsAreNotReplayedDuringTheSameMatching) {
  struct Case {
    const char* name;
    const char* state;
    int layer;
    bool matching;
    uint8_t mine, theirs;
    bool played;
  } cases[] = {
      {"the vault this copy is matching", "Base Layer.Vault", 0, true, 3, 3, false},
      {"the climb this copy is matching", "Base Layer.Climb", 0, true, 3, 3, false},
      {"another state during that matching", "Base Layer.Evade", 0, true, 3, 3, true},
      {"another matching", "Base Layer.Vault", 0, true, 3, 4, true},
      {"no matching of ours yet", "Base Layer.Vault", 0, true, 0, 0, true},
      {"not matching", "Base Layer.Vault", 0, false, 3, 3, true},
      {"another layer", "Reloading.Reload", 7, true, 3, 3, true},
  };
  for (const Case& c : cases) {
    SoldierRig rig;
    ReplicatedMatching matching;
    matching.matching = c.matching;
    matching.mine = c.mine;
    matching.theirs = c.theirs;
    rig.soldier.SetupMatchingAnimator(&matching);
    rig.soldier.SyncPlayAnimation(engine::StringHash(c.state), c.layer, 0.2f);
    // A zero step makes the requested state current without moving past it. A skipped one leaves
    // the layer in its former state, which is what the comparison below tells apart.
    rig.animator->Update(0);
    EXPECT_EQ(rig.animator->GetCurrentStateSnapshot(c.layer).IsName(c.state), c.played) << c.name;
    EXPECT_EQ(matching.synchronized, 1) << c.name << ": the matching identifier is taken over in every case";
  }
  // A cross-fade of an unseen body plays at once; a seen one blends.
  for (bool visible : {false, true}) {
    SoldierRig rig;
    rig.animator->SetRenderersVisible(visible);
    // The fade is far longer than the 0.01 s step that follows, so a blend must still be in
    // progress for a visible body, while an unseen one has already arrived.
    rig.soldier.SyncCrossfadeAnimation(engine::StringHash("Base Layer.Evade"), 0, 0, 0.5f);
    rig.animator->Update(0.01f);
    EXPECT_EQ(rig.animator->IsInTransition(0), visible) << (visible ? "visible" : "unseen");
  }
}


// The position is taken over only on a copy without authority, after a first sync, and while no
// replicated matching is still under way.
TEST(SoldierAnimator, ARemoteBodyFollowsTheReplicatedPositionOnceASyncCameAndMatchingIsOver) {
  struct Case {
    const char* name;
    bool authority;
    float lastSync;
    bool matching, matchingEnded;
    bool applied;
  } cases[] = {
      {"no sync yet", false, 0, false, false, false},
      {"a sync came", false, 1, false, false, true},
      {"the replicated matching runs", false, 1, true, false, false},
      {"the replicated matching ended", false, 1, true, true, true},
      {"the copy with authority moves itself", true, 1, false, false, false},
  };
  for (const Case& c : cases) {
    SoldierRig rig;
    auto* go = engine::GameObject::Create("Replicated");
    go->AddComponent<engine::NetworkIdentity>();
    auto* handler = go->AddComponent<QeSynchronization::KeyframeSynchronizationHandler>();
    // Zero stands for no sync received so far; the value 1 in the other cases is simply a time
    // after that.
    handler->lastClientSyncTime = c.lastSync;
    // Makes the end of the matching settable, which the base class fixes at false.
    struct Matching : ReplicatedMatching {
      bool ended = false;
      bool syncIsMatchingEnded() const override { return ended; }
    } matching;
    matching.matching = c.matching;
    matching.ended = c.matchingEnded;
    rig.identity.mine = c.authority;
    rig.soldier.SetupSynchronization(handler, nullptr);
    rig.soldier.SetupMatchingAnimator(&matching);
    rig.Step(0.1f);
    rig.soldier.OnAnimatorMotion(0.1f, {0, 0, 1}, {0, 0, 1}, false);
    EXPECT_EQ(rig.soldier.appliedPositionSynchronization(), c.applied) << c.name;
    // Authority alone decides whether the actor moves itself. A remote copy makes no move of its
    // own even in the cases where the replicated position is not applied.
    EXPECT_EQ(rig.actor.moves.empty(), !c.authority) << c.name;
  }
}

}  // namespace
}  // namespace Korvane
