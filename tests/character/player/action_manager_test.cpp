// The action manager on the driver's clock, with the player soldier's trigger actions.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "character/animation/soldier_support.h"
#include "character/player/action_manager.h"
#include "character/player/soldier_action.h"
#include "engine/testing/driver.h"

namespace Korvane {
namespace {

// The player soldier's registration: 0 to 8, 10, 9, 11 to 17, each on its trigger.
void RegisterSoldierActions(ActionManager& manager, engine::Animator* a) {
  // The position in this table is the action's identifier, so Reload is 9 and BoltAction 10.
  // Inserting a name in the middle would shift all the later ones.
  static const char* const kTriggers[] = {"CoverL", "CoverR", "CrouchCoverL", "CrouchCoverR", "ExitCover", "Vault",
                                          "LongVault", "Climb", "SwitchWeapon", "Reload", "BoltAction", "ThrowGrenade",
                                          "ThrowGrenadeWhenCovering", "ThrowGrenadeFromCoverLeft",
                                          "ThrowGrenadeFromCoverRight", "ThrowGrenadeFromCoverUp", "MeleeAttack", "Evade"};
  // Registers 10 before 9, so an action's place in the manager's list is not its identifier, and
  // code that mixed the two up would fail.
  const int order[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 10, 9, 11, 12, 13, 14, 15, 16, 17};
  for (int id : order) {
    const int32_t hash = engine::StringHash(kTriggers[id]);
    // The three callbacks take, stop and query an action. The query reads the trigger itself, so
    // an action counts as pending until the animator consumes the trigger or it is reset. The
    // captured animator pointer must outlive the manager's use of it.
    manager.Register(
        id, [a, hash] { a->SetTrigger(hash); }, [a, hash] { a->ResetTrigger(hash); },
        [a, hash] { return a->GetBool(hash); });
  }
}

// The driver comes first so that the soldier and the manager are built after it and destroyed
// before it. Registration waits for the constructor body, when both exist.
struct Fixture {
  engine::testing::Driver d;
  testing_support::Soldier soldier = testing_support::MakeSoldier();
  ActionManager manager;
  Fixture() { RegisterSoldierActions(manager, soldier.animator); }
};

// While one trigger is pending, every other request is refused and has no side effect. A slot is
// freed by the animator consuming the trigger or by StopAction.
TEST(ActionManager, OneActionAtATimeUntilTheAnimatorConsumesItsTrigger) {
  Fixture f;
  ASSERT_EQ(f.manager.actionList.size(), 18u);
  EXPECT_EQ(f.manager.actionList[9].id, 10) << "registration order";
  EXPECT_FALSE(f.manager.ActionHasBeenTaken());
  EXPECT_TRUE(f.manager.TakeAction(static_cast<int>(SoldierAction::Reload)));
  EXPECT_TRUE(f.manager.IsBeingTaken(9));
  EXPECT_FALSE(f.manager.TakeAction(static_cast<int>(SoldierAction::SwitchWeapon))) << "Reload is still pending";
  EXPECT_FALSE(f.soldier.animator->GetBool("SwitchWeapon")) << "and nothing was set";
  f.d.Step();  // the Reloading layer's transition consumes the trigger
  EXPECT_FALSE(f.manager.IsBeingTaken(9));
  EXPECT_TRUE(f.manager.TakeAction(static_cast<int>(SoldierAction::SwitchWeapon)));
  // No step has run since SwitchWeapon was taken, so the trigger is cleared by this call and not
  // by the animator.
  f.manager.StopAction(8);
  EXPECT_FALSE(f.soldier.animator->GetBool("SwitchWeapon"));
  EXPECT_FALSE(f.manager.ActionHasBeenTaken());
}

// With frames of 0.25 s, 19 frames make 4.75 s, 20 make 5 s and 21 make 5.25 s. At exactly five
// seconds the action still blocks, so the limit must be exceeded. A quarter second is exact in
// binary, which keeps the boundary case reliable.
TEST(ActionManager, APendingActionGoesStaleAfterFiveSecondsOfGameTime) {
  struct Case {
    const char* name;
    int frames;  // of 0.25 s after the action was taken
    bool blocked;
  } cases[] = {{"4.75 s", 19, true}, {"exactly 5 s", 20, true}, {"5.25 s", 21, false}};
  for (const Case& c : cases) {
    Fixture f;
    // Moves the clock off zero, so the recorded time of 0.25 cannot be mistaken for an initial
    // value.
    f.d.Step(0.25);
    // Vault is consumed only in locomotion: in cover its trigger stays pending.
    testing_support::Pose(f.soldier.animator, 0, "CoverIdle");
    ASSERT_TRUE(f.manager.TakeAction(static_cast<int>(SoldierAction::Vault)));
    EXPECT_FLOAT_EQ(f.manager.lastActionTime, 0.25f);
    f.d.Steps(c.frames, 0.25);
    // Makes sure that the old trigger is still pending, since otherwise Evade would be accepted
    // for a different reason.
    ASSERT_TRUE(f.soldier.animator->GetBool("Vault")) << c.name;
    EXPECT_EQ(f.manager.TakeAction(static_cast<int>(SoldierAction::Evade)), !c.blocked) << c.name;
    EXPECT_EQ(f.soldier.animator->GetBool("Vault"), c.blocked) << c.name << ": a stale trigger is reset";
    EXPECT_EQ(f.soldier.animator->GetBool("Evade"), !c.blocked) << c.name;
  }
}

TEST(ActionManager, RegistrationAndUnknownIdentifiers) {
  engine::testing::Driver d;
  ActionManager m;
  std::vector<std::string> calls;
  // Builds the three callbacks around a plain flag and records each call, so the order of calls
  // can be compared without an animator.
  auto action = [&](const char* tag, bool* pending) {
    return std::make_tuple([&calls, tag, pending] { calls.push_back(std::string("take ") + tag), *pending = true; },
                           [&calls, tag, pending] { calls.push_back(std::string("stop ") + tag), *pending = false; },
                           [pending] { return *pending; });
  };
  bool a = false, b = false;
  auto [ta, sa, ia] = action("a", &a);
  auto [tb, sb, ib] = action("b", &b);
  EXPECT_TRUE(m.Register(1, ta, sa, ia));
  EXPECT_FALSE(m.Register(1, tb, sb, ib));
  EXPECT_TRUE(d.capture().Contains(engine::LogSeverity::Warning, "The id of action must be unique!"));
  EXPECT_TRUE(m.Register(2, tb, sb, ib));
  // Moves the clock to one second, so a time of 0 after the refused request shows that nothing was
  // recorded.
  d.Step(1);
  EXPECT_FALSE(m.TakeAction(7));
  EXPECT_FLOAT_EQ(m.lastActionTime, 0) << "an unknown identifier leaves the time alone";
  EXPECT_FALSE(m.IsBeingTaken(7));
  EXPECT_TRUE(m.TakeAction(1));
  EXPECT_EQ(calls, (std::vector<std::string>{"take a"})) << "the first registration was kept";
  // Without an identifier every registered action is stopped, in registration order, including b,
  // which was never taken.
  m.StopAction();
  EXPECT_EQ(calls, (std::vector<std::string>{"take a", "stop a", "stop b"}));
  EXPECT_TRUE(m.Deregister(1));
  EXPECT_FALSE(m.Deregister(1));
  EXPECT_FALSE(m.IsActionRegistered(1));
  m.DeregisterAll();
  EXPECT_FALSE(m.IsActionRegistered(2));
  EXPECT_TRUE(m.actionList.empty());
}

}  // namespace
}  // namespace Korvane
