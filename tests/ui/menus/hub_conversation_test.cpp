// The hub's characters from data/safezone/HubNPCs.prefab over the client's real stage cache:
// the first-meeting states as a table, the first meeting completed on the real master once,
// the approach and turn to the local avatar, the flowchart messages per character, and a hub
// whose flowchart is missing.

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "client/playerdata/operations/player_operations.h"
#include "client/session/session_fixture.h"
#include "engine/anim/animator.h"
#include "engine/anim/animator_controller.h"
#include "engine/core/debug.h"
#include "engine/core/game_object.h"
#include "engine/scene/scene_document.h"
#include "engine/ui/flowchart.h"
#include "safezone/npc_conversation.h"
#include "safezone/safezone_player_motor.h"
#include "ui/menus/hub_conversation_services.h"

namespace Korvane {
namespace {

using Testing::ClientWorld;

// Builds the hub's characters in a client world and drives them either through the dialog
// manager's state calls or by interacting with a character and stepping frames. StartHub installs
// the recording services, instantiates the edited document and returns plain pointers into that
// world, so a Hub is used only while its ClientWorld lives. Completion requests are recorded and
// passed on to the client's services, and what the flowchart was told is read from its received
// messages. Calls into the world go through Do or Get, with Step between them to let time pass.
std::string ReadData(const std::string& relative) {
  std::ifstream in(std::string(KORVANE_DATA_DIR) + "/" + relative);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The client's services, with the completion requests and the matching flag seen by the test.
class RecordingConversationServices final : public UI::ClientHubConversationServices {
 public:
  std::vector<std::uint32_t> completed;
  bool matching = false;
  // Records the request, with 0 for a null stage, and still forwards it, because the test on the
  // real master needs the stage to be completed there.
  void CompleteTutorialStage(const TutorialStage* stage) override {
    completed.push_back(stage ? stage->id : 0);
    UI::ClientHubConversationServices::CompleteTutorialStage(stage);
  }
  bool IsCurrentlyMatching() override { return matching; }
};

// Apart from the services, which it shares, the hub owns nothing: the objects belong to the
// client's world.
struct Hub {
  std::shared_ptr<RecordingConversationServices> services = std::make_shared<RecordingConversationServices>();
  NPCDialogManager* dialog = nullptr;
  NPCUIManager* ui = nullptr;
  engine::Flowchart* flowchart = nullptr;
  std::map<NPCIdentity, ConversationNPC*> npcs;
};

// The hub's characters as the hub scene holds them; `edit` changes the document first.
Hub StartHub(ClientWorld& client, const std::function<void(nlohmann::json&)>& edit = {}) {
  Hub hub;
  client.Do([&] {
    // Installed before the scene is instantiated, so the characters have the recording services
    // from their first moment.
    SetNPCConversationServices(hub.services);
    nlohmann::json doc = nlohmann::json::parse(ReadData("safezone/HubNPCs.prefab"));
    // No bundle is open here: the characters get the controller read from data/ below.
    for (auto& object : doc.at("objects")) {
      if (!object.contains("components")) continue;
      for (auto& component : object["components"])
        if (component.contains("fields")) component["fields"].erase("animatorController");
    }
    // Runs after the controllers are removed and before parsing, so a test can alter or drop a
    // field as if the document had been written that way.
    if (edit) edit(doc);
    engine::SceneDocument scene;
    ASSERT_TRUE(scene.Parse(doc.dump(), "HubNPCs.prefab"));
    scene.Instantiate();
    auto controller = engine::AnimatorController::Load(ReadData("safezone/HubNPC.controller"), "HubNPC.controller");
    ASSERT_TRUE(controller) << controller.error;
    hub.dialog = engine::GameObject::FindObjectOfType<NPCDialogManager>();
    hub.ui = engine::GameObject::FindObjectOfType<NPCUIManager>();
    hub.flowchart = engine::GameObject::FindObjectOfType<engine::Flowchart>();
    // An ASSERT in this lambda leaves only the lambda; StartHub still returns, with the character
    // map empty.
    ASSERT_TRUE(hub.dialog && hub.ui);
    for (const auto& [identity, npc] : hub.ui->npcDictionary) {
      hub.npcs[identity] = npc->gameObject()->GetComponent<ConversationNPC>();
      npc->gameObject()->GetComponent<engine::Animator>()->SetController(controller.asset);
    }
  });
  // One frame lets the new components start before a test calls them.
  client.Step(1.0 / 60);
  return hub;
}

constexpr std::uint32_t kRachelStage = 3, kMariaStage = 4, kHiroStage = 5;

TEST(HubConversation, FirstMeetingStatesFollowTheClientsStageCache) {
  struct Case {
    const char* what;
    std::vector<std::uint32_t> available;
    int maria, hiro, rachelState;
    std::vector<std::uint32_t> completed;
  };
  // The completed stages are in the order of the calls below: Maria, Hiro, Rachel. With only
  // Maria's stage open she returns 1 and 4 is recorded, Hiro returns 2, and Rachel's state is 3,
  // as it is when none is open.
  const std::vector<Case> cases = {
      {"every first meeting open", {kRachelStage, kMariaStage, kHiroStage}, 1, 1, 2, {kMariaStage, kHiroStage, kRachelStage}},
      {"only Maria's open", {kMariaStage}, 1, 2, 3, {kMariaStage}},
      {"none open", {1, 2}, 2, 2, 3, {}},
  };
  for (const Case& c : cases) {
    ClientWorld client;
    Hub hub = StartHub(client);
    client.Do([&] {
      // Written straight into the cache, so this table needs no master.
      ClientStageManager::instance().availableStageIDs = c.available;
      EXPECT_EQ(hub.dialog->TriggerMariaState(), c.maria) << c.what;
      // The trigger returns the state for this conversation, but the field already holds 2 for the
      // next one.
      EXPECT_EQ(hub.dialog->mariaState, 2) << c.what;
      EXPECT_EQ(hub.dialog->TriggerHiroState(), c.hiro) << c.what;
      hub.dialog->TriggerRachelState();
      EXPECT_EQ(hub.dialog->GetRachelState(), c.rachelState) << c.what;
      EXPECT_EQ(hub.services->completed, c.completed) << c.what;
      EXPECT_EQ(hub.dialog->LoadState(NPCIdentity::ClanManager), 2) << "no stage for the clan manager";
    });
  }
  // A stage identifier the content does not hold loads as 2 whatever the cache says.
  ClientWorld client;
  Hub hub = StartHub(client, [](nlohmann::json& doc) {
    // Addresses Maria's first-meeting item by position in the document, so reordering its objects,
    // components or items breaks this edit.
    doc["objects"][2]["components"][1]["fields"]["missionItems"][1]["stageId"] = 999;
  });
  client.Do([&] {
    // Both the unknown identifier and her usual stage are open, so neither can be the reason for
    // the 2.
    ClientStageManager::instance().availableStageIDs = {999, kMariaStage};
    EXPECT_EQ(hub.dialog->TriggerMariaState(), 2);
  });
}

TEST(HubConversation, MariasFirstMeetingIsCompletedOnTheRealMasterOnce) {
  Testing::SessionFixture f;
  ClientWorld& client = f.NewClient();
  ASSERT_TRUE(f.Connect(client));
  const Testing::LoginOutcome login = f.GuestLogin(client, f.RegisterGuest(client, "patron"));
  ASSERT_TRUE(login.called && !login.error) << login.error.value_or("");
  // Looks in the client's cache, not at the master, so it changes only once the client has heard
  // of it.
  const auto available = [&](std::uint32_t id) {
    return client.Get([&] {
      const auto& ids = ClientStageManager::instance().availableStageIDs;
      return std::find(ids.begin(), ids.end(), id) != ids.end();
    });
  };
  // The first meetings open after the training.
  bool trained = false;
  client.Do([&] {
    ClientStageManager::instance().CompleteTutorialStage(
        dynamic_cast<const TutorialStage*>(StageDatabase::instance()->GetItemByID(1)),
        [&](bool ok, const OptionalText&) { trained = ok; });
  });
  // Waits for both the reply and the updated stage list, which need not arrive together.
  ASSERT_TRUE(f.Pump([&] { return trained && available(kMariaStage); }));
  Hub hub = StartHub(client);
  EXPECT_EQ(client.Get([&] { return hub.dialog->TriggerMariaState(); }), 1);
  ASSERT_TRUE(f.Pump([&] { return !available(kMariaStage); })) << "the master's push closes the stage";
  EXPECT_EQ(client.Get([&] { return hub.dialog->TriggerMariaState(); }), 2);
  // Still a single entry after the second trigger: a closed stage sends no further request.
  EXPECT_EQ(hub.services->completed, std::vector<std::uint32_t>{kMariaStage});
  EXPECT_TRUE(available(kHiroStage)) << "the others stay open";
}

// The frame at the end lets the motor become the local player instance, which the characters look
// for. The avatar belongs to the client's world.
SafeZonePlayerMotor* MakeLocalAvatar(ClientWorld& client, engine::Vector3 at) {
  SafeZonePlayerMotor* motor = nullptr;
  client.Do([&] {
    engine::GameObject* go = engine::GameObject::Create("Mine");
    go->transform()->SetPosition(at);
    motor = go->AddComponent<SafeZonePlayerMotor>();
  });
  client.Step(1.0 / 60);
  return motor;
}

TEST(HubConversation, ACharacterTurnsToTheAvatarThenTheFlowchartHearsItsService) {
  struct Case {
    const char* what;
    NPCIdentity npc;
    engine::Vector3 avatarOffset;  // from the character, which faces -Z
    bool matching;
    bool turns;
    std::vector<std::string> told;
  };
  // The first offset is about 5.7 degrees off the facing direction (0.5 across, 5 ahead), which
  // needs no turn; {0, 0, 5} is directly behind. While matching, the organiser's conversation
  // still starts, but the flowchart is told nothing.
  const std::vector<Case> cases = {
      {"facing already", NPCIdentity::Bartender, {0.5f, 0, -5}, false, false, {"Bartender"}},
      {"behind a turnable character", NPCIdentity::GearRefinement, {0, 0, 5}, false, true, {"GearRefinement"}},
      {"behind a character that does not turn", NPCIdentity::ClanManager, {0, 0, 5}, false, false, {"ClanManager"}},
      {"the organiser while matching", NPCIdentity::PVP, {0, 0, -5}, true, false, {}},
      {"the organiser", NPCIdentity::PVP, {0, 0, -5}, false, false, {"PVP"}},
  };
  for (const Case& c : cases) {
    ClientWorld client;
    Hub hub = StartHub(client);
    hub.services->matching = c.matching;
    ConversationNPC* npc = hub.npcs[c.npc];
    ASSERT_TRUE(npc) << c.what;
    SafeZonePlayerMotor* avatar =
        MakeLocalAvatar(client, client.Get([&] { return npc->transform()->position(); }) + c.avatarOffset);
    int started = 0;
    bool turned = false;
    client.Do([&] {
      ASSERT_EQ(SafeZonePlayerMotor::playerInstance(), avatar);
      // Enabled a second time, the manager still runs each service once.
      hub.ui->SetEnabled(false);
      hub.ui->SetEnabled(true);
      npc->onStartConversation.Subscribe([&] { ++started; });
      npc->Interact();
      // The lock is taken at once by Interact, before any turn, and must be gone when the
      // conversation has started.
      EXPECT_TRUE(avatar->usingConversationLocked) << c.what;
    });
    // Allows up to 3000 frames, or 50 s, for the turn. The animator is sampled after each step
    // because the "Turning" tag is there only while the turn plays.
    for (int frame = 0; frame < 3000 && started == 0; ++frame) {
      client.Step(1.0 / 60);
      client.Do([&] { turned = turned || npc->animator->GetCurrentStateSnapshot(0).IsTag("Turning"); });
    }
    // Half a second more, in which a second start or a repeated message would show up.
    for (int i = 0; i < 30; ++i) client.Step(1.0 / 60);
    client.Do([&] {
      EXPECT_EQ(started, 1) << c.what;
      EXPECT_EQ(turned, c.turns) << c.what;
      EXPECT_FALSE(avatar->usingConversationLocked) << c.what;
      EXPECT_FALSE(npc->targetToStartConveration) << c.what;
      EXPECT_EQ(hub.flowchart->receivedMessages, c.told) << c.what;
      if (c.turns) {
        engine::Vector3 toAvatar = avatar->transform()->position() - npc->transform()->position();
        // Height is dropped, as only the turn about the vertical axis is measured.
        toAvatar.y = 0;
        EXPECT_LE(engine::Vector3::Angle(npc->transform()->forward(), toAvatar), 10.5f) << c.what;
      }
    });
  }
}

TEST(HubConversation, AHubWithoutItsFlowchartLogsAndRegistersNoConversation) {
  ClientWorld client;
  // Capturing begins before the hub is built, since the error is logged while it starts.
  engine::LogCapture logs;
  Hub hub = StartHub(client, [](nlohmann::json& doc) {
    // Removes only the reference; the flowchart object stays in the scene, so its messages can
    // still be checked.
    doc["objects"][2]["components"][0]["fields"].erase("dialogueFlowchart");
  });
  EXPECT_TRUE(logs.Count(engine::LogSeverity::Error, "flowchart") >= 1);
  ConversationNPC* maria = hub.npcs[NPCIdentity::Bartender];
  // Straight ahead of a character that faces -Z, so no turn is needed and ten frames are enough.
  SafeZonePlayerMotor* avatar = MakeLocalAvatar(client, client.Get([&] { return maria->transform()->position(); }) +
                                                            engine::Vector3{0, 0, -5});
  int started = 0;
  client.Do([&] {
    maria->onStartConversation.Subscribe([&] { ++started; });
    maria->Interact();
  });
  for (int i = 0; i < 10; ++i) client.Step(1.0 / 60);
  EXPECT_EQ(started, 1) << "the character still turns and talks";
  EXPECT_TRUE(hub.flowchart->receivedMessages.empty());
  EXPECT_EQ(logs.Count(engine::LogSeverity::Error, "NPCAction"), 0u) << "nothing was registered to run";
  (void)avatar;
}

}  // namespace
}  // namespace Korvane
