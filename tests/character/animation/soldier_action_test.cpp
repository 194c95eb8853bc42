// The action state behaviour fires its soldier's action once per entry into its state, when
// the state's normalized time reaches the trigger time.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "character/animation/soldier_action_smb.h"
#include "engine/core/game_object.h"
#include "engine/testing/driver.h"

namespace Korvane {
namespace {

// Keeps the calls in order. Of the grenade's offset only y is kept, and std::to_string writes six
// decimals, so 1.5 is recorded as "1.500000".
struct Receiver : ISoldierAction {
  std::vector<std::string> calls;
  void Reload() override { calls.push_back("reload"); }
  void BoltAction() override { calls.push_back("bolt"); }
  void ThrowGrenade(engine::Vector3 offset) override {
    calls.push_back("grenade " + std::to_string(offset.y));
  }
};

// With the trigger at 0.75, the first case passes 0.74 without firing, fires at 0.76 and stays
// silent at 0.9. The looping case fires at 0.8, and 1.8 and 2.8 add nothing.
TEST(SoldierActionSMB, FiresOncePerEntryWhenTheTimeReachesTheTrigger) {
  engine::testing::Driver d;
  engine::Animator* animator = engine::GameObject::Create("Soldier")->AddComponent<engine::Animator>();
  struct Case {
    const char* name;
    SoldierActionSMB::SoldierAction action;
    bool bindAfterEntry;
    std::vector<float> times;  // after one entry
    std::vector<std::string> calls;
  } cases[] = {
      {"before and past the trigger", SoldierActionSMB::SoldierAction::Reload, false, {0.2f, 0.5f, 0.74f, 0.76f, 0.9f},
       {"reload"}},
      {"entered past the trigger (a cross-fade with an offset)", SoldierActionSMB::SoldierAction::BoltAction, false,
       {0.8f}, {"bolt"}},
      {"a looping state fires only in its first loop", SoldierActionSMB::SoldierAction::Reload, false,
       {0.5f, 0.8f, 1.5f, 1.8f, 2.8f}, {"reload"}},
      {"bound after entry, already past the trigger", SoldierActionSMB::SoldierAction::ThrowGrenade, true, {0.9f, 1.0f},
       {"grenade 1.500000"}},
      {"never reached", SoldierActionSMB::SoldierAction::Reload, false, {0.1f, 0.7f}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new receiver and behaviour for each case, so no fired flag or binding carries over; only
    // the animator is shared.
    Receiver receiver;
    SoldierActionSMB smb;
    smb.triggerTime = 0.75f;
    smb.action = c.action;
    smb.throwGrenadeOriginOffset = {0, 1.5f, 0.5f};
    if (!c.bindAfterEntry) smb.Setup(&receiver);
    smb.OnStateEnter(*animator, {}, 0);
    if (c.bindAfterEntry) {
      smb.Fire(0.8f);  // no receiver yet: nothing, and the time is not kept
      smb.Setup(&receiver);
    }
    // In the late-bound case 0.9 is the first time seen with a receiver, so the grenade goes then
    // and 1.0 does not repeat it.
    for (float t : c.times) smb.Fire(t);
    EXPECT_EQ(receiver.calls, c.calls);
  }
}

TEST(SoldierActionSMB, ReenteringTheStateFiresAgain) {
  engine::testing::Driver d;
  engine::Animator* animator = engine::GameObject::Create("Soldier")->AddComponent<engine::Animator>();
  Receiver receiver;
  SoldierActionSMB smb;
  smb.triggerTime = 0.5f;
  smb.Setup(&receiver);
  // Entering must arm the behaviour again while the receiver from the single Setup stays bound. No
  // action is set, so the expected calls also show that Reload is the default.
  for (int entry = 0; entry < 2; ++entry) {
    smb.OnStateEnter(*animator, {}, 0);
    for (float t : {0.1f, 0.6f, 0.9f}) smb.Fire(t);
  }
  EXPECT_EQ(receiver.calls, (std::vector<std::string>{"reload", "reload"}));
}

}  // namespace
}  // namespace Korvane
