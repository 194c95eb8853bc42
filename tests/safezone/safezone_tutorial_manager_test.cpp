// The hub tutorial manager from data/safezone over the client's real mission states and
// available stages: the queries and the start-up state as a table, the interaction state's
// one-way rule, and a finished training reported to the real master once, through the test's
// services and through the program's own wiring.

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "client/playerdata/operations/mission_progress.h"
#include "client/playerdata/operations/player_operations.h"
#include "client/session/korvane_game_manager.h"
#include "client/session/network_event_listener.h"
#include "client/session/session_fixture.h"
#include "engine/core/game_object.h"
#include "engine/scene/scene_document.h"
#include "match/tutorial_rule.h"
#include "playerdata/korvane_op_code.h"
#include "safezone/safezone_tutorial_manager.h"
#include "client/wiring/tutorial_wiring.h"

namespace Korvane {
namespace {

using Testing::ClientWorld;
using State = TutorialInteractionState;

constexpr std::uint32_t kTrainingMission = 6, kPvEMission = 7, kNotTutorialMission = 1;

// The client's side of the manager as the hub wires it: the session's latest mission
// states, the stage cache, and the client mission counting that reports to the master.
class ClientTutorialServices final : public SafezoneTutorialServices {
 public:
  // Sent as the reporting user, so a test that talks to the master has to replace it with the name
  // from its login.
  std::string username = "ann";
  int level = 1;
  // No push yet and a push without missions are different answers: nullopt for the first, an empty
  // vector for the second. Null entries in the session's list are left out.
  std::optional<std::vector<TutorialMissionProgress>> LatestMissionStates() override {
    const MissionStateList* states = NetworkEventListener::missionStates();
    if (!states) return std::nullopt;
    std::vector<TutorialMissionProgress> out;
    for (const auto& s : *states)
      if (s) out.push_back({s->missionItem, s->IsFulfilled()});
    return out;
  }
  bool IsStageAvailable(const BaseStage* stage) override { return ClientStageManager::instance().IsStageAvailable(stage); }
  int PlayerLevel() override { return level; }
  int AllowedHelmetCount() override { return 1; }
  void TryProgressMission(const std::string& identifier) override {
    ClientMissionManager::instance().TryProgressMission(identifier);
  }
  void SubmitMissionProgressionsToMasterServer() override {
    ClientMissionManager::instance().SubmitMissionProgressionsToMasterServer(username);
  }
  bool HintMissionManagerExists() override { return true; }
  // The hub's notifications, raised by the test.
  std::function<void()> levelUp, dailyShow, dailyClose, matchingCancelled;
  Unsubscribe FollowLevelUp(std::function<void()> h) override { return Keep(levelUp, std::move(h)); }
  Unsubscribe FollowDailyRewardShow(std::function<void()> h) override { return Keep(dailyShow, std::move(h)); }
  Unsubscribe FollowDailyRewardClose(std::function<void()> h) override { return Keep(dailyClose, std::move(h)); }
  Unsubscribe FollowMatchMakingCancelled(std::function<void()> h) override {
    return Keep(matchingCancelled, std::move(h));
  }

 private:
  // Each slot holds one handler, and a later Follow call replaces the earlier one. The returned
  // function clears the slot through a reference, so the services object must still exist when the
  // manager unsubscribes. An empty slot therefore tells a test that nobody is following.
  Unsubscribe Keep(std::function<void()>& slot, std::function<void()> handler) {
    slot = std::move(handler);
    return [&slot] { slot = nullptr; };
  }
};

std::string ReadTutorialDocument() {
  std::ifstream in(std::string(KORVANE_DATA_DIR) + "/safezone/SafeZoneTutorialUI.prefab");
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The master's mission-state list form: per state the mission and one count per condition.
MissionStateList TutorialStates(const std::vector<std::pair<std::uint32_t, std::uint32_t>>& states) {
  // The states go through the wire form and MissionState::Deserialize, so they are built the way a
  // real push builds them. With one condition, {6, 0} is an accepted training and {6, 1} a
  // fulfilled one.
  MissionStateList list;
  for (const auto& [mission, count] : states) {
    engine::NetworkWriter w;
    w.WritePackedUInt32(mission);
    w.WritePackedUInt32(count);
    // Named, because the reader gets a span over these bytes and a temporary would be gone before
    // Deserialize reads them.
    const auto bytes = w.ToArray();
    engine::NetworkReader r{std::span<const std::uint8_t>(bytes)};
    list.push_back(MissionState::Deserialize("ann", r));
  }
  return list;
}

struct TutorialHub {
  SafezoneTutorialManager* manager = nullptr;
  // What the flowchart was told, in order (shared with the manager's subscription).
  std::shared_ptr<std::vector<std::string>> told = std::make_shared<std::vector<std::string>>();
  std::vector<std::string>& messages() { return *told; }
};

// In the client's world: the session's states and stages, then the hub's tutorial scene.
using MissionCounts = std::vector<std::pair<std::uint32_t, std::uint32_t>>;
// Order matters here. The services, the stages and the mission states have to be in place before
// the manager starts, since its first state is worked out from them; the message subscription has
// to be in place before the step, or the first messages would be missed. An empty pushed sends
// nothing, which leaves LatestMissionStates at nullopt.
TutorialHub StartTutorialHub(ClientWorld& client, const std::shared_ptr<ClientTutorialServices>& services,
             const std::optional<MissionCounts>& pushed, const std::vector<std::uint32_t>& stages) {
  TutorialHub hub;
  client.Do([&] {
    SafezoneTutorialManager::SetServices(services);
    ClientStageManager::instance().availableStageIDs = stages;
    if (pushed) {
      // Both get the same list: the listener is where the services read the states, and the
      // mission manager does the counting that is reported to the master.
      const MissionStateList states = TutorialStates(*pushed);
      NetworkEventListener::instance().OnRefreshMissionStates(states);
      ClientMissionManager::instance().OnRefreshMissionStates(states);
    }
    engine::SceneDocument doc;
    // ASSERT_TRUE needs a function that returns void, and here it leaves only the lambda;
    // StartTutorialHub itself goes on to its return.
    ASSERT_TRUE(doc.Parse(ReadTutorialDocument(), "SafeZoneTutorialUI.prefab"));
    doc.Instantiate();
    hub.manager = SafezoneTutorialManager::instance();
    ASSERT_TRUE(hub.manager);
    // Captures the shared vector and not hub, which is a local returned by value; the caller's
    // copy still sees the later messages.
    hub.manager->onFlowchartMessage.Subscribe([told = hub.told](const std::string& m) { told->push_back(m); });
  });
  client.Step(1.0 / 60);
  return hub;
}

// The fields showing and showingIgnoringLevel part only where the open stage asks for a higher
// level: stage 2 at level 1. startUp is compared only in rows where showing is true; in the others
// the state has to stay None.
struct TutorialCase {
  const char* what;
  std::optional<std::vector<std::pair<std::uint32_t, std::uint32_t>>> states;
  std::vector<std::uint32_t> stages;
  int level;
  bool trainingInProgress, trainingFulfilled, talkToMaria, showing, showingIgnoringLevel;
  State startUp;
};

TEST(SafezoneTutorialManager, QueriesAndTheStartUpStateFollowMissionStatesAndStages) {
  using P = MissionCounts;
  const std::vector<TutorialCase> cases = {
      {"no push yet, training open", std::nullopt, {1}, 1, false, false, true, true, true, State::AskToAcceptTheMission},
      {"training accepted", P{{kTrainingMission, 0}}, {1}, 1, true, false, false, true, true, State::MissionAccepted},
      {"training fulfilled", P{{kTrainingMission, 1}}, {1}, 1, false, true, true, true, true, State::AskToSwitchToInprogress},
      {"only a mission outside the chain", P{{kNotTutorialMission, 3}}, {1}, 1, false, false, true, true, true,
       State::AskToAcceptTheMission},
      {"no tutorial stage open", P{}, {}, 1, false, false, true, false, false, State::Finish},
      {"cooperative stage open below its level", P{}, {2}, 1, false, false, true, false, true, State::Finish},
      {"cooperative tutorial accepted", P{{kPvEMission, 0}}, {2}, 2, false, false, false, true, true, State::PvEReady},
  };
  for (const TutorialCase& c : cases) {
    ClientWorld client;
    auto services = std::make_shared<ClientTutorialServices>();
    services->level = c.level;
    TutorialHub hub = StartTutorialHub(client, services, c.states, c.stages);
    client.Do([&] {
      SafezoneTutorialManager& m = *hub.manager;
      EXPECT_EQ(m.IsTutorialInProgress(TutorialMissionType::Training), c.trainingInProgress) << c.what;
      EXPECT_EQ(m.IsTutorialFulfilled(0), c.trainingFulfilled) << c.what;
      EXPECT_EQ(m.IsTalkToMaria(), c.talkToMaria) << c.what;
      EXPECT_EQ(SafezoneTutorialManager::IsShowingTutorial(false), c.showing) << c.what;
      EXPECT_EQ(SafezoneTutorialManager::IsShowingTutorial(true), c.showingIgnoringLevel) << c.what;
      const State expected = c.showing ? c.startUp : State::None;  // nothing shows: start-up leaves it
      EXPECT_EQ(m.interactionState, expected) << c.what << ": " << m.GetTutorialInteractionState();
      if (c.showing) {
        EXPECT_EQ(m.WorkOutInteractionState(), c.startUp) << c.what;
        // Keeps the index below in range. The first message depends on whether the player has to
        // see the guide: an accepted, unfulfilled mission gives SetTutorial, and no mission or a
        // fulfilled one gives TalkToMaria.
        ASSERT_GE(hub.messages().size(), 2u) << c.what;
        EXPECT_EQ(hub.messages()[0], c.talkToMaria ? "TalkToMaria" : "SetTutorial") << c.what;
      }
    });
  }
}

TEST(SafezoneTutorialManager, TheInteractionStateMovesOnlyUpwardsUnlessForced) {
  ClientWorld client;
  TutorialHub hub = StartTutorialHub(client, std::make_shared<ClientTutorialServices>(), std::nullopt, {});
  client.Do([&] {
    SafezoneTutorialManager& m = *hub.manager;
    hub.messages().clear();
    EXPECT_TRUE(m.SetTutorialInteraction(State::PvEStart));
    EXPECT_FALSE(m.SetTutorialInteraction(State::PvEReady, false));
    EXPECT_FALSE(m.SetTutorialInteraction(State::PvEStart, false)) << "a repeat is ignored too";
    EXPECT_EQ(m.interactionState, State::PvEStart);
    // Three calls, one message: a refused state is neither stored nor announced.
    EXPECT_EQ(hub.messages(), std::vector<std::string>{"ShowInteraction"});
    // PvEReady ranks below PvEStart, so it was refused above; force lets it through, with a
    // message of its own.
    EXPECT_TRUE(m.SetTutorialInteraction(State::PvEReady, true));
    EXPECT_EQ(m.interactionState, State::PvEReady);
    EXPECT_EQ(hub.messages().size(), 2u);
    EXPECT_EQ(m.GetTutorialInteractionState(), "PvEReady");
    EXPECT_EQ(SafezoneTutorialManager::FilterMissionsByTutorialOnly({}), std::vector<std::uint32_t>{});
  });
}

TEST(SafezoneTutorialManager, FollowsTheLevelAndTheDailyRewardPopup) {
  {
    ClientWorld client;
    auto services = std::make_shared<ClientTutorialServices>();
    TutorialHub hub = StartTutorialHub(client, services, std::nullopt, {1});
    client.Do([&] {
      engine::GameObject* mask = hub.manager->uiEventMask.Get();
      // Calling an empty std::function throws, so the handlers are checked before use.
      ASSERT_TRUE(mask && services->dailyShow && services->dailyClose);
      services->dailyShow();
      EXPECT_FALSE(mask->activeSelf()) << "the popup hides the focus mask";
      services->dailyClose();
      EXPECT_TRUE(mask->activeSelf());
      // The object is gone after the next step. Its unsubscribing empties the slot, which then
      // reads as false.
      engine::Object::Destroy(hub.manager->gameObject());
    });
    client.Step(1.0 / 60);
    EXPECT_FALSE(services->levelUp) << "a destroyed manager follows nothing";
  }
  // Below the cooperative tutorial's level nothing shows, but a cancelled matching is still
  // followed; reaching the level brings the tutorial.
  ClientWorld client;
  auto services = std::make_shared<ClientTutorialServices>();
  TutorialHub hub = StartTutorialHub(client, services, MissionCounts{}, {2});
  client.Do([&] {
    EXPECT_EQ(hub.manager->interactionState, TutorialInteractionState::None);
    EXPECT_TRUE(services->matchingCancelled);
    // The level has to change before the call: the handler gets no argument, so the manager has to
    // ask the services for the new level. At 2 the cooperative stage brings the tutorial, and with
    // no accepted mission the state becomes AskToAcceptTheMission.
    services->level = 2;
    services->levelUp();
    EXPECT_EQ(hub.manager->interactionState, TutorialInteractionState::AskToAcceptTheMission);
  });
}

TEST(SafezoneTutorialManager, AFinishedTrainingSendsOneProgressReportToTheMaster) {
  Testing::SessionFixture f;
  int reports = 0;
  std::vector<std::uint8_t> body;
  f.ReplaceHandler(KorvaneOpCode::ProgressMission, [&](const Vessik::Networking::IncommingMessagePtr& message) {
    ++reports;
    body.assign(message->AsBytes().begin(), message->AsBytes().end());
  });
  f.ReplaceHandler(KorvaneOpCode::GetAvailableMissions, [](const Vessik::Networking::IncommingMessagePtr& message) {
    message->Respond(std::vector<std::uint8_t>{0, 0}, Vessik::Networking::ResponseStatus::Success);
  });
  ClientWorld& client = f.NewClient();
  ASSERT_TRUE(f.Connect(client));
  const Testing::LoginOutcome login = f.GuestLogin(client, f.RegisterGuest(client, "trainee"));
  ASSERT_TRUE(login.called && !login.error) << login.error.value_or("");
  auto services = std::make_shared<ClientTutorialServices>();
  // The master knows the player by the name returned at login, not by the default in the services.
  services->username = login.username;
  // Count 0 of the one condition, so the training is in progress and a single step finishes it.
  TutorialHub hub = StartTutorialHub(client, services, MissionCounts{{kTrainingMission, 0}}, {1});
  client.Do([] { SafezoneTutorialManager::SetFinishedMission(TutorialMissionType::Training); });
  // A later request on the same connection: once it is answered the master has read
  // everything sent before it.
  bool answered = false;
  client.Do([&] {
    KorvaneGameManager::GetAvailableMissions(
        [&](const std::vector<std::uint32_t>*, std::int32_t, const OptionalText&) { answered = true; });
  });
  ASSERT_TRUE(f.Pump([&] { return answered; }));
  // Checked after the answer, so a second report sent by the same call would have been counted
  // too.
  EXPECT_EQ(reports, 1);
  // The user's name, one mission, its one condition stepped once.
  engine::NetworkReader r{std::span<const std::uint8_t>(body)};
  EXPECT_EQ(r.ReadString(), login.username);
  EXPECT_EQ(r.ReadPackedUInt32(), 1u);
  EXPECT_EQ(r.ReadPackedUInt32(), kTrainingMission);
  client.Do([&] { EXPECT_EQ(hub.messages().back(), "TalkToMaria") << "the hub's guide takes over"; });
}

// The program's own wiring in a signed-in client: the master's mission push reaches the
// manager through the session, and the training match's end (the rule's report) sends one
// progress report under the signed-in name.
TEST(SafezoneTutorialManager, TheProgramsWiringReportsAFinishedTrainingOnce) {
  Testing::SessionFixture f;
  int reports = 0;
  std::vector<std::uint8_t> body;
  f.ReplaceHandler(KorvaneOpCode::ProgressMission, [&](const Vessik::Networking::IncommingMessagePtr& message) {
    ++reports;
    body.assign(message->AsBytes().begin(), message->AsBytes().end());
    message->Respond(std::vector<std::uint8_t>{}, Vessik::Networking::ResponseStatus::Success);
  });
  f.ReplaceHandler(KorvaneOpCode::GetAvailableMissions, [](const Vessik::Networking::IncommingMessagePtr& message) {
    message->Respond(std::vector<std::uint8_t>{0, 0}, Vessik::Networking::ResponseStatus::Success);
  });
  ClientWorld& client = f.NewClient();
  client.Do([] {
    // Both calls come before the connection, so the sink for finished trainings and the listener
    // for mission states are ready when the master's push arrives.
    Korvane::InstallTutorialWiring();
    NetworkEventListener::Initialize();
  });
  // Before any hub scene: the training's end finds no chain and reports nothing.
  client.Do([] {
    ASSERT_TRUE(TutorialRule::finishedMissionSink.Get());
    // No manager exists yet, so the sink has to cope with a missing instance; the final count of 1
    // shows that this call sent nothing.
    TutorialRule::finishedMissionSink.Get()(TutorialMissionType::Training);
  });
  ASSERT_TRUE(f.Connect(client));
  const Testing::LoginOutcome login = f.GuestLogin(client, f.RegisterGuest(client, "wired"));
  ASSERT_TRUE(login.called && !login.error) << login.error.value_or("");
  // The master pushes the accepted training (one condition, not yet counted).
  f.PushTo(login.username, KorvaneOpCode::ClientRefreshMissionStates,
           {1, static_cast<std::uint8_t>(kTrainingMission), 0});
  // The push arrives in its own time, so the test pumps until the listener holds it. The checks
  // run from the list to its entry to the mission item, so that no null pointer is followed.
  ASSERT_TRUE(f.Pump([&] {
    return client.Get([] {
      const MissionStateList* states = NetworkEventListener::missionStates();
      return states && states->size() == 1 && (*states)[0] && (*states)[0]->missionItem &&
             (*states)[0]->missionItem->id == kTrainingMission;
    });
  }));
  TutorialHub hub;
  client.Do([&] {
    // No SetServices here, unlike in StartTutorialHub: the manager runs on what
    // InstallTutorialWiring provided.
    ClientStageManager::instance().availableStageIDs = {1};
    engine::SceneDocument doc;
    ASSERT_TRUE(doc.Parse(ReadTutorialDocument(), "SafeZoneTutorialUI.prefab"));
    doc.Instantiate();
    hub.manager = SafezoneTutorialManager::instance();
  });
  client.Step(1.0 / 60);
  // Outside the lambda, so a missing manager ends the test before the calls below use it.
  ASSERT_TRUE(hub.manager);
  client.Do([&] {
    EXPECT_TRUE(hub.manager->IsTutorialInProgress(TutorialMissionType::Training));
    // The same call as before the hub existed; now the manager is there and the training is in
    // progress, so it sends the report.
    TutorialRule::finishedMissionSink.Get()(TutorialMissionType::Training);
  });
  bool answered = false;
  client.Do([&] {
    KorvaneGameManager::GetAvailableMissions(
        [&](const std::vector<std::uint32_t>*, std::int32_t, const OptionalText&) { answered = true; });
  });
  ASSERT_TRUE(f.Pump([&] { return answered; }));
  EXPECT_EQ(reports, 1);
  engine::NetworkReader r{std::span<const std::uint8_t>(body)};
  // No test service supplies the name here, so it has to come from the signed-in session.
  EXPECT_EQ(r.ReadString(), login.username);
  EXPECT_EQ(r.ReadPackedUInt32(), 1u);
  EXPECT_EQ(r.ReadPackedUInt32(), kTrainingMission);
}

}  // namespace
}  // namespace Korvane
