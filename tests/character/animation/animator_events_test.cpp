// Events on animator states: when they fire across steps, loops, self-fades and exits, who
// receives them, and what their identities do.

#include "character/animation/animator_events.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/net/network_client.h"
#include "engine/net/network_server.h"
#include "engine/testing/driver.h"
#include "foundation/player_references.h"

namespace Korvane {
namespace {

// Records what reaches it instead of acting on it.
class RecordingEventHandler : public CharacterAnimatorEventHandler {
  KORVANE_TYPE(RecordingEventHandler, CharacterAnimatorEventHandler, "Test.RecordingEventHandler")

 public:
  std::vector<std::string> fired;
  // The identity is noted first and the event then goes on to the base handler, so its normal
  // handling still runs.
  void TriggerEvent(const engine::StateSnapshot& state, int layer, const CharacterAnimatorEvent& event) override {
    fired.push_back(event.eventIdentity);
    CharacterAnimatorEventHandler::TriggerEvent(state, layer, event);
  }
};

// Each clip lasts 1 s, so a step in seconds equals a step in normalized time. Idle is the hub:
// Again leads to Looping, Leave to Absolute, Mark to Marked. Looping lists its event at time 0
// last, which lets a test tell authored order from time order. Only its transition into itself has
// a fade, of 0.2; the others switch at once.
constexpr const char* kEventController = R"({
  "name": "Events",
  "clips": [{"name": "loop", "length": 1, "loop": true}, {"name": "once", "length": 1},
            {"name": "marked", "length": 1, "loop": true, "events": [{"time": 0.5, "function": "NoSuchHandler"}]}],
  "parameters": [{"name": "Leave", "type": "Trigger"}, {"name": "Again", "type": "Trigger"}, {"name": "Mark", "type": "Trigger"}],
  "layers": [{"name": "Base", "stateMachine": {"defaultState": "Idle", "states": [
    {"name": "Idle", "motion": "loop",
     "transitions": [{"destination": "Looping", "conditions": [{"parameter": "Again", "mode": "If"}], "duration": 0},
                     {"destination": "Absolute", "conditions": [{"parameter": "Leave", "mode": "If"}], "duration": 0},
                     {"destination": "Marked", "conditions": [{"parameter": "Mark", "mode": "If"}], "duration": 0}]},
    {"name": "Looping", "motion": "loop",
     "behaviours": [{"type": "Korvane.CharacterAnimatorEventSMB", "events": [
        {"eventIdentity": "A", "triggerNormalizedTime": 0.3}, {"eventIdentity": "B", "triggerNormalizedTime": 0.6},
        {"eventIdentity": "Zero", "triggerNormalizedTime": 0}]}],
     "transitions": [{"destination": "Looping", "conditions": [{"parameter": "Again", "mode": "If"}], "duration": 0.2},
                     {"destination": "Idle", "conditions": [{"parameter": "Leave", "mode": "If"}], "duration": 0}]},
    {"name": "Absolute", "motion": "once",
     "behaviours": [{"type": "Korvane.CharacterAbsoluteAnimatorEventSMB", "events": [
        {"eventIdentity": "Early", "triggerNormalizedTime": 0.3}, {"eventIdentity": "Late", "triggerNormalizedTime": 0.8}]}],
     "transitions": [{"destination": "Idle", "conditions": [{"parameter": "Leave", "mode": "If"}], "duration": 0}]},
    {"name": "Marked", "motion": "marked"}]}}]
})";

struct EventRig {
  // Declared first, so it is built before the controller is loaded and destroyed after the
  // controller is released.
  engine::testing::Driver driver;
  std::shared_ptr<const engine::AnimatorController> controller;
  EventRig() {
    auto load = engine::AnimatorController::Load(kEventController, "events.json");
    // ASSERT cannot be used in a constructor because it returns from the function, so a failed
    // load is only reported here.
    EXPECT_TRUE(load) << load.error;
    controller = load.asset;
  }
  struct Character {
    engine::Animator* animator;
    RecordingEventHandler* handler;
  };
  // Builds a character whose animator moves only when a test calls Update. The closing step of
  // zero length runs before any trigger is set, so each test starts from the default state, Idle.
  Character Make(const char* name = "Soldier") {
    auto* go = engine::GameObject::Create(name);
    auto* a = go->AddComponent<engine::Animator>();
    a->SetEnabled(false);  // stepped by hand
    // Every character of a rig gets this same controller object, which the test about shared
    // behaviours relies on.
    a->SetController(controller);
    auto* h = go->AddComponent<RecordingEventHandler>();
    a->Update(0);
    return {a, h};
  }
};

// Steps the animator by the given normalized-time increments (the clips last 1 s).
void Steps(engine::Animator* a, std::initializer_list<float> dts) {
  for (float dt : dts) a->Update(dt);
}

// The expected lists follow one rule: an event fires on the step where its time lies strictly
// between the time last seen in this entry and the current time. Right after entry nothing has
// been seen yet, so an event at 0 can still fire. With steps 0.4 and 0.5, the first passes A (0.3)
// and Zero, the second reaches 0.9 and passes B (0.6).
TEST(AnimatorEvents, FireOncePerEntryInOrderWhenTheirTimeIsPassed) {
  using Fired = std::vector<std::string>;
  struct Case {
    const char* name;
    // The transition has no fade, so the step that enters Looping also advances it: a single 0.7
    // ends at time 0.7.
    std::vector<float> steps;  // the first one enters Looping
    Fired fired;
  } cases[] = {
      {"one large step passes all three: authored order, not time order", {0.7f}, {"A", "B", "Zero"}},
      {"an event at exactly the current time waits", {0.3f}, {"Zero"}},
      {"... and, being the time last seen, never fires in this entry", {0.3f, 0.01f, 0.5f}, {"Zero", "B"}},
      {"loops do not repeat events", {0.4f, 0.5f, 0.5f, 0.5f}, {"A", "Zero", "B"}},
      {"an event at the time last seen (0, on a zero step) never fires in this entry", {0, 0.7f}, {"A", "B"}},
  };
  for (const Case& c : cases) {
    // A new rig for each case, so no times or recorded events carry over from the case before.
    EventRig rig;
    auto ch = rig.Make();
    ch.animator->SetTrigger("Again");
    for (float dt : c.steps) ch.animator->Update(dt);
    EXPECT_EQ(ch.handler->fired, c.fired) << c.name;
  }
}

TEST(AnimatorEvents, ReentryFiresAgainButAFadeIntoItselfKeepsItsTimes) {
  EventRig rig;
  auto ch = rig.Make();
  engine::Animator* a = ch.animator;
  a->SetTrigger("Again");
  Steps(a, {0.7f});
  // Baseline for the count below: the first pass has already fired all three events.
  ASSERT_EQ(ch.handler->fired.size(), 3u);
  // Fading into itself: the new pass starts at 0 but its events fire only from the first time
  // seen after the fade began, so the early ones of the new pass never fire in this entry.
  a->SetTrigger("Again");
  // The new pass reaches 0.1, 0.2, 0.3 and 0.7. B at 0.6 falls inside the last step, while Zero
  // and A, at 0 and 0.3, are not fired a second time.
  Steps(a, {0.1f, 0.1f, 0.1f, 0.4f});
  EXPECT_EQ(ch.handler->fired.size(), 3u + 1u) << "only B of the new pass (time 0.7 >= 0.6), after it was first seen";
  // Leaving and entering again starts a fresh entry: everything fires once more.
  a->SetTrigger("Leave");
  a->Update(0.01f);
  // Drops the records of the first entry, so the comparison below sees the fresh entry alone.
  ch.handler->fired.clear();
  a->SetTrigger("Again");
  Steps(a, {0.7f});
  EXPECT_EQ(ch.handler->fired, (std::vector<std::string>{"A", "B", "Zero"}));
}

TEST(AnimatorEvents, TheAbsoluteBehaviourFiresTheRestOnExit) {
  EventRig rig;
  auto ch = rig.Make();
  engine::Animator* a = ch.animator;
  // Leave serves both ways: from Idle it leads into Absolute, and from Absolute back to Idle.
  a->SetTrigger("Leave");
  // Enters the state at time 0, so the next step covers 0 to 0.5 and passes Early (0.3) but not
  // Late (0.8).
  a->Update(0);
  Steps(a, {0.5f});
  EXPECT_EQ(ch.handler->fired, std::vector<std::string>{"Early"});
  a->SetTrigger("Leave");
  // The state is left near 0.5, well before Late's time of 0.8, so only the exit can have fired
  // it.
  a->Update(0.01f);
  EXPECT_EQ(ch.handler->fired, (std::vector<std::string>{"Early", "Late"})) << "what had not fired fires on leaving";
  Steps(a, {0.5f, 0.5f});
  EXPECT_EQ(ch.handler->fired.size(), 2u) << "nothing fires again until the state is entered again";
}

// One behaviour instance serves both animators, so it must keep its times per animator. The steps
// are interleaved to show this: One goes to 0.4, Two enters and goes to 0.1, then One goes on to
// 0.7. Had Two's entry reset One's times, One's last step would fire A and Zero again along with
// B.
TEST(AnimatorEvents, CharactersSharingAControllerKeepTheirOwnTimes) {
  EventRig rig;
  auto one = rig.Make("One");
  auto two = rig.Make("Two");
  ASSERT_EQ(one.animator->GetBehaviour<CharacterAnimatorEventSMB>(), two.animator->GetBehaviour<CharacterAnimatorEventSMB>())
      << "one shared instance serves both";
  one.animator->SetTrigger("Again");
  one.animator->Update(0.4f);
  two.animator->SetTrigger("Again");
  two.animator->Update(0.1f);  // entering on two must not reset one's times
  one.animator->Update(0.3f);
  EXPECT_EQ(one.handler->fired, (std::vector<std::string>{"A", "Zero", "B"}));
  EXPECT_EQ(two.handler->fired, std::vector<std::string>{"Zero"});

  auto behaviour = one.animator->GetBehaviour<CharacterAnimatorEventSMB>();
  // Releasing takes the animator whose times are to go; the other character sharing the behaviour
  // keeps its own.
  AnimatorEventSMB::ReleaseAll(*one.animator);
  EXPECT_FALSE(behaviour->HasTimes(*one.animator));
  EXPECT_TRUE(behaviour->HasTimes(*two.animator));
}

TEST(AnimatorEvents, NoHandlerLosesEventsAndUnknownClipEventsWarnOnce) {
  EventRig rig;
  auto* go = engine::GameObject::Create("Bare");
  auto* a = go->AddComponent<engine::Animator>();
  // Built by hand instead of with Make, which would add a handler.
  a->SetEnabled(false);
  a->SetController(rig.controller);
  a->Update(0);
  a->SetTrigger("Again");
  a->Update(0);
  // The step from 0 to 0.7 passes A and B with nobody on the object to receive them.
  a->Update(0.7f);  // no handler: nothing happens, nothing is logged
  // Starts the log afresh, so the count below covers only what follows.
  rig.driver.ClearLogs();
  // Marked can be reached only from Idle, so Looping is left first, with a separate update for
  // each of the two transitions.
  a->SetTrigger("Leave");
  a->Update(0);
  a->SetTrigger("Mark");
  a->Update(0);
  // Six half-second steps make 3 s of a looping 1 s clip, whose event sits at 0.5.
  for (int i = 0; i < 6; ++i) a->Update(0.5f);  // the clip event passes three times
  int warnings = 0;
  for (const auto& line : rig.driver.logs())
    if (line.text.find("NoSuchHandler") != std::string::npos) ++warnings;
  // An unknown function is reported once and not on every pass, so a looping clip cannot flood the
  // log.
  EXPECT_EQ(warnings, 1);
}

// A weapon that records what the reload animations ask of it.
class RecordingWeapon : public ISoldierWeapon {
 public:
  // One list for all the methods, so a test checks the order of the calls as well as their
  // arguments.
  std::vector<std::string> calls;
  int weaponAnimationID() const override { return 1; }
  void MountMagazineToWeapon() override { calls.push_back("mount"); }
  // Four characters are kept of the number: 0.25 prints as 0.250000 and is recorded as "hand
  // 0.25".
  void MountMagazineToSecondaryHandSmoothly(float t) override { calls.push_back("hand " + std::to_string(t).substr(0, 4)); }
  // Only the vertical part is recorded, cut to a whole number, so a velocity of {0, -3, 0} becomes
  // "drop -3".
  void DropMagazine(engine::Vector3 v) override { calls.push_back("drop " + std::to_string(static_cast<int>(v.y))); }
  void ShowMagazine(bool show) override { calls.push_back(show ? "show" : "hide"); }
};

class WeaponOwner : public engine::Behaviour, public ISoldierWeaponOwner {
  KORVANE_TYPE(WeaponOwner, engine::Behaviour, "Test.AnimatorEvents.WeaponOwner")

 public:
  // Not owned: it points at a weapon on the test's stack. Null stands for an empty hand.
  RecordingWeapon* weapon = nullptr;
  ISoldierWeapon* currentWeapon() const override { return weapon; }
};

TEST(AnimatorEvents, IdentitiesActOnTheCharacterWhereTheClientRuns) {
  engine::testing::Driver d;
  auto* go = engine::GameObject::Create("Soldier");
  // The setups below must therefore be filled in while the object is still inactive; activating it
  // comes last.
  go->SetActive(false);  // the activation table is built as the handler wakes
  auto* handler = go->AddComponent<CharacterAnimatorEventHandler>();
  auto* owner = go->AddComponent<WeaponOwner>();
  RecordingWeapon weapon;
  owner->weapon = &weapon;
  auto* lamp = engine::GameObject::Create("Lamp");
  handler->objectActivationSetups = {{"lamp", lamp}};
  go->SetActive(true);

  // Fills in the fields of every identity at once, so one helper can send any of them. The handler
  // is called directly with an empty state, so no animator is needed.
  auto fire = [&](const char* identity, bool clientOnly = false) {
    CharacterAnimatorEvent e;
    e.eventIdentity = identity;
    e.clientOnly = clientOnly;
    e.smoothTime = 0.25f;
    e.magazineDropVelocity = {0, -3, 0};
    e.objectIdentifier = "lamp";
    e.activateObject = false;
    handler->TriggerEvent({}, 0, e);
  };
  // Without a client nothing of the weapon or the objects changes.
  fire("MountMagazineToWeapon");
  fire("ObjectActivation");
  // The same two events do act once a client runs, so it is the missing client that holds them
  // back here.
  EXPECT_TRUE(weapon.calls.empty());
  EXPECT_TRUE(lamp->activeSelf());

  // The server must listen before the client can connect to it within this process.
  ASSERT_TRUE(engine::NetworkServer::Listen(0));
  engine::NetworkClient client;
  client.ConnectLocalServer();
  ASSERT_TRUE(engine::NetworkClient::active());
  for (const char* id : {"MountMagazineToWeapon", "MountMagazineToSecondaryHandSmoothly", "DropMagazine", "HideMagazine",
                         "ShowMagazine", "mountmagazinetoweapon", "NoSuchEvent", ""})
    fire(id, true);
  // Eight identities give five calls: the lower-case spelling, the unknown name and the empty
  // string add nothing.
  EXPECT_EQ(weapon.calls, (std::vector<std::string>{"mount", "hand 0.25", "drop -3", "hide", "show"}))
      << "identities match exactly; unknown ones do nothing";
  // The event carries activateObject false, so the lamp that stayed on without a client is now
  // switched off.
  fire("ObjectActivation");
  EXPECT_FALSE(lamp->activeSelf());
  owner->weapon = nullptr;
  fire("DropMagazine");  // no weapon in hand: nothing, no crash
  // Still the five calls from before.
  EXPECT_EQ(weapon.calls.size(), 5u);
  client.Shutdown();
  // The server is shared by the whole process, so leaving it running would carry over into later
  // tests.
  engine::NetworkServer::Shutdown();
}


class TeamMember : public engine::Behaviour, public ISoldierIdentity {
  KORVANE_TYPE(TeamMember, engine::Behaviour, "Test.AnimatorEvents.TeamMember")

 public:
  // Two separate flags, so a test can give a character authority without making it the local
  // player.
  bool authority = false, local = false;
  // 0 means no team in the cases below.
  int8_t team = 0;
  bool hasAuthority() const override { return authority; }
  bool isLocalPlayer() const override { return local; }
  int8_t GetTeamID() const override { return team; }
};

class RecordingEventActions : public ICharacterAnimatorEventActions {
 public:
  // One entry for each call, so the size tells whether a sound played and the value with which
  // priority.
  std::vector<uint32_t> audio;  // priorities
  std::vector<std::string> sounds;
  void PlayAudio(CharacterAnimatorEventHandler&, const CharacterAnimatorEvent&, uint32_t priority) override {
    audio.push_back(priority);
  }
  void SpawnObjectFromPool(CharacterAnimatorEventHandler&, const CharacterAnimatorEvent&) override {}
  void FireProjectile(CharacterAnimatorEventHandler&, const CharacterAnimatorEvent&) override {}
  void SpawnCustom(CharacterAnimatorEventHandler&, const CharacterAnimatorEvent&) override {}
  void FlexibleSpawn(CharacterAnimatorEventHandler&, const CharacterAnimatorEvent&) override {}
  void PlaySound(std::string_view sound, engine::Vector3, float, uint32_t priority) override {
    // Joins name and priority, so "Grunt@50" checks both in one comparison.
    sounds.push_back(std::string(sound) + "@" + std::to_string(priority));
  }
};

// A listening scene with a local player, a second character that carries the handler, and a
// camera. Much of it is registered through static calls, so only one rig should exist at a time.
struct HearingRig {
  engine::testing::Driver driver;
  RecordingEventActions actions;
  engine::NetworkClient client;
  TeamMember* me = nullptr;
  TeamMember* other = nullptr;
  CharacterAnimatorEventHandler* handler = nullptr;
  // Created after the driver, since members are initialized in the order they are declared.
  engine::GameObject* camera = engine::GameObject::Create("Camera");
  HearingRig() {
    EXPECT_TRUE(engine::NetworkServer::Listen(0));
    client.ConnectLocalServer();
    // Installs a plain pointer to a member of this rig, which must be taken back before the rig is
    // gone.
    ICharacterAnimatorEventActions::Install(&actions);
    auto* mine = engine::GameObject::Create("Me");
    me = mine->AddComponent<TeamMember>();
    // The other character is left with neither flag, so by default it belongs to somebody else.
    me->local = me->authority = true;
    PlayerReferences::SetLocalPlayer(mine);
    PlayerReferences::SetCameraRig(camera->transform());
    auto* go = engine::GameObject::Create("Other");
    other = go->AddComponent<TeamMember>();
    handler = go->AddComponent<CharacterAnimatorEventHandler>();
  }
  // The destructor body runs before the members are destroyed, so the installed pointers are
  // cleared while the actions, camera and driver still exist.
  ~HearingRig() {
    ICharacterAnimatorEventActions::Install(nullptr);
    PlayerReferences::SetLocalPlayer(nullptr);
    PlayerReferences::SetCameraRig(nullptr);
    client.Shutdown();
    engine::NetworkServer::Shutdown();
  }
};

TEST(AnimatorEvents, WhoHearsPlayAudio) {
  struct Case {
    const char* name;
    AudioTarget target;
    int8_t myTeam, theirTeam;
    bool theirsIsMine;  // the character is the local player's own
    // leastDistance is the furthest the camera may be for the sound to play: with 5, a camera at 3
    // hears it and one at 10 does not.
    float leastDistance, cameraDistance;
    bool plays;
  } cases[] = {
      {"allies only, an enemy", AudioTarget::Allies, 1, 2, false, 0, 0, false},
      {"allies only, an ally", AudioTarget::Allies, 1, 1, false, 0, 0, true},
      {"allies only, the local player has no team", AudioTarget::Allies, 0, 0, false, 0, 0, false},
      {"allies only, the local player's own character", AudioTarget::Allies, 1, 2, true, 0, 0, true},
      {"enemies only, an ally", AudioTarget::Emenies, 1, 1, false, 0, 0, false},
      {"enemies only, an enemy", AudioTarget::Emenies, 1, 2, false, 0, 0, true},
      {"enemies only, no teams: everyone is an enemy", AudioTarget::Emenies, 0, 0, false, 0, 0, true},
      {"within hearing distance", AudioTarget::All, 1, 2, false, 5, 3, true},
      {"beyond hearing distance", AudioTarget::All, 1, 2, false, 5, 10, false},
  };
  for (const Case& c : cases) {
    HearingRig rig;
    rig.me->team = c.myTeam;
    rig.other->team = c.theirTeam;
    // Sets both flags on the character that plays the sound, which is what lets the allies-only
    // case play despite the different teams.
    rig.other->local = rig.other->authority = c.theirsIsMine;
    // The character is never moved from where it was created, so the camera's x is the distance
    // between them.
    rig.camera->transform()->SetPosition({c.cameraDistance, 0, 0});
    CharacterAnimatorEvent e;
    e.eventIdentity = "PlayAudio";
    e.audioTarget = c.target;
    e.leastDistanceToPlayAudio = c.leastDistance;
    rig.handler->TriggerEvent({}, 0, e);
    EXPECT_EQ(rig.actions.audio.size(), c.plays ? 1u : 0u) << c.name;
    if (c.plays) {
      // Sounds of the player's own character get priority 0, those of others 50.
      EXPECT_EQ(rig.actions.audio[0], c.theirsIsMine ? 0u : 50u) << c.name;
    }
  }
}

TEST(AnimatorEvents, CharacterSoundsAreHeardWithinTheirDistance) {
  struct Case {
    float distance;
    bool authority;
    float probability;
    // The hearing limit is the behaviour's own default, which lies between the 10 that is heard
    // and the 20 that is not. Authority lifts the limit and changes the priority to 0; a
    // probability of 0 silences a sound that is near enough.
    const char* heard;  // null: nothing
  } cases[] = {{10, false, 1, "Grunt@50"}, {20, false, 1, nullptr}, {20, true, 1, "Grunt@0"}, {10, false, 0, nullptr}};
  for (const Case& c : cases) {
    HearingRig rig;
    rig.other->authority = c.authority;
    rig.camera->transform()->SetPosition({c.distance, 0, 0});
    // Used on its own, without a controller or state: OnTriggerEvent gets the handler directly.
    CharacterSoundEventSMB sounds;
    // With a single name in the list, the choice of sound cannot vary between runs.
    sounds.sounds = {"Grunt"};
    sounds.triggerProbability = c.probability;
    sounds.OnTriggerEvent(*rig.handler, {}, 0, CharacterAnimatorEvent{});
    EXPECT_EQ(rig.actions.sounds, c.heard ? std::vector<std::string>{c.heard} : std::vector<std::string>{})
        << c.distance << " m";
  }
}

}  // namespace
}  // namespace Korvane
