// Stage cutscenes from data/scenes with the built-in clips of data/resources: the video hands
// over once whatever arrives together, into the solo stage it was given or back to the hub;
// missing pieces and video errors skip to the hand-over; the narrative scene plays the story
// of the scene the player came from once; the hub's introduction plays once per sign-in.

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "client/session/korvane_game_manager.h"
#include "client/session/room_connectors.h"
#include "client/session/session_fixture.h"
#include "client/startup/scene_loading_manager.h"
#include "content/items/databases.h"
#include "playerdata/korvane_op_code.h"
#include "engine/core/debug.h"
#include "engine/core/game_object.h"
#include "engine/render/video_player.h"
#include "engine/scene/scene_manager.h"
#include "engine/scene/scene_registry.h"
#include "engine/ui/flowchart.h"
#include "ui/menus/stage_cutscene.h"

namespace Korvane::UI {
namespace {

using Testing::ClientWorld;

// A file that cannot be opened gives an empty string and no error, so the caller has to check what
// it makes of the text.
std::string ReadData(const std::string& relative) {
  std::ifstream in(std::string(KORVANE_DATA_DIR) + "/" + relative);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// An item of another kind gives null through the dynamic_cast, so a wrong id shows up as a missing
// level.
const GameLevel* Level(std::uint32_t id) {
  return dynamic_cast<const GameLevel*>(GameLevelDatabase::instance()->GetItemByID(id));
}

// A client world that knows the cutscene scenes and the built-in clips, and counts what the
// hand-over opens: the loading scene (on the way back to the hub) and the game scenes the
// room connector loads for a solo stage.
struct CutsceneWorld {
  ClientWorld client;
  int loadingScenes = 0;
  std::vector<std::string> gameScenes;
  // The callbacks registered here capture this, so the object must stay where it was built and
  // must not be copied or moved.
  CutsceneWorld() {
    // The ASSERT macros return from the enclosing function, which a constructor does not allow.
    // Inside this void lambda they do compile, and a failure skips the rest of the setup.
    client.Do([&] {
      ASSERT_TRUE(engine::BuiltInVideoClips::AddFromDocument(ReadData("resources/BuiltInVideoClips.json")));
      ASSERT_TRUE(engine::SceneRegistry::RegisterFile(std::string(KORVANE_DATA_DIR) + "/scenes/StageCutscene.scene"));
      ASSERT_TRUE(engine::SceneRegistry::RegisterFile(std::string(KORVANE_DATA_DIR) + "/scenes/MetroOutro.scene"));
      engine::SceneRegistry::Register(SceneLoadingManager::LoadingSceneName, [this] { ++loadingScenes; });
      // Replaces the connector's loader with a recorder, so a started stage appears as a name in
      // gameScenes and no game scene is loaded.
      KorvaneRoomConnector::GameSceneLoader() = [this](const std::string& scene) { gameScenes.push_back(scene); };
    });
  }
  void Step(int frames = 1) {
    for (int i = 0; i < frames; ++i) client.Step(1.0 / 60);
  }
  // Play leaves the scene's name in the loading request, and this loads that scene directly in
  // place of the loading scene. Call Play first, because the cutscene takes its level and access
  // from there. The frame lets the scene's objects wake before the lookup.
  StageCutscene* OpenVideoScene() {
    client.Do([] { engine::SceneManager::LoadScene(StageCutscene::kSceneName); });
    Step();
    return client.Get([] { return engine::GameObject::FindObjectOfType<StageCutscene>(); });
  }
  std::string loadRequested() {
    return client.Get([] { return SceneLoadingManager::request().sceneLinker.sceneName; });
  }
};

// Level 10 has a video, MetroIntro, and its stage is the game scene MetroStation. The tests below
// rely on both.
PveSoloGameAccessPacket MetroAccess() {
  PveSoloGameAccessPacket access;
  access.username = "ann";
  access.gameLevelId = 10;
  return access;
}

TEST(StageCutscene, TheVideoHandsOverOnceWhenSkipEndAndErrorCoincide) {
  for (const bool withAccess : {true, false}) {
    CutsceneWorld w;
    w.client.Do([&] {
      if (withAccess) {
        StageCutscene::Play(MetroAccess(), Level(10));
        EXPECT_EQ(SceneLoadingManager::request().sceneLinker.sceneName, StageCutscene::kSceneName);
      } else {
        StageCutscene::Play(Level(10));
      }
    });
    // Counted after Play, so that only the loads caused by the hand-over are compared below.
    const int loadsBefore = w.loadingScenes;
    StageCutscene* cutscene = w.OpenVideoScene();
    ASSERT_TRUE(cutscene);
    // The plain pointer would dangle once the scene is unloaded. The Ref gives null in that case,
    // which the cleanup at the end of the loop checks.
    engine::Ref<StageCutscene> alive;  // the way back to the hub unloads it
    w.client.Do([&] { alive = cutscene; });
    w.client.Do([&] {
      engine::VideoPlayer* player = cutscene->videoPlayer.Get();
      ASSERT_TRUE(player && player->isPlaying() && player->clip);
      EXPECT_EQ(player->clip->name, "MetroIntro");
      EXPECT_FALSE(cutscene->isFinished);
      ASSERT_TRUE(cutscene->skipButton->gameObject()->activeSelf());
      // The click, the end of the video and the error all arrive within one Do with no frame
      // between them. The first one finishes the cutscene and the other two must not hand over
      // again.
      EXPECT_TRUE(cutscene->skipButton->Click());
      player->ReachEnd();
      player->Fail("decoder gone");
      EXPECT_TRUE(cutscene->isFinished);
    });
    // Two frames give a second hand-over time to show up before the counts are compared.
    w.Step(2);
    if (withAccess) {
      EXPECT_EQ(w.gameScenes, std::vector<std::string>{"MetroStation"}) << "the solo stage starts once";
      EXPECT_EQ(w.loadingScenes, loadsBefore);
    } else {
      EXPECT_TRUE(w.gameScenes.empty());
      EXPECT_EQ(w.loadingScenes, loadsBefore + 1) << "back to the hub once";
      EXPECT_EQ(w.loadRequested(), "SafeZoneConnectingScene");
    }
    // The scene's end frees the clip and forgets the access.
    w.client.Do([&] {
      // With an access the recorder loads nothing, so the cutscene is still there and is destroyed
      // by hand. On the way back to the hub it is already gone.
      if (StageCutscene* still = alive.Get()) engine::Object::Destroy(still->gameObject());
    });
    w.Step();
    w.client.Do([] {
      EXPECT_FALSE(StageCutscene::stage());
      // The clip must be released exactly once in both variants. Each pass builds a fresh world
      // and expects the count to be 1 again.
      EXPECT_EQ(engine::BuiltInVideoClips::unloadCount(), 1);
    });
  }
}

TEST(StageCutscene, TheMastersSoloGrantOpensTheVideoOfALevelThatAsksForOne) {
  Testing::SessionFixture f;
  ClientWorld& client = f.NewClient();
  ASSERT_TRUE(f.Connect(client));
  const Testing::LoginOutcome login = f.GuestLogin(client, f.RegisterGuest(client, "soloist"));
  ASSERT_TRUE(login.called && !login.error) << login.error.value_or("");
  std::vector<std::string> gameScenes;
  client.Do([&] {
    // The other tests call Play themselves. Here this installation has to lead the grant for level
    // 10 to the cutscene, so it comes before any grant is pushed.
    InstallStageCutscenes();
    KorvaneRoomConnector::GameSceneLoader() = [&](const std::string& scene) { gameScenes.push_back(scene); };
    engine::SceneRegistry::Register(SceneLoadingManager::LoadingSceneName, [] {});
    // The hub the grant arrives in, with its room connector.
    engine::SceneRegistry::Register("Hub", [] { engine::GameObject::Create("RoomConnector")->AddComponent<KorvaneRoomConnector>(); });
    engine::SceneManager::LoadScene("Hub");
  });
  const auto grant = [&](std::uint32_t level) {
    PveSoloGameAccessPacket access;
    access.username = login.username;
    access.gameLevelId = level;
    f.PushTo(login.username, KorvaneOpCode::ClientObtainSoloPveGameAccess, access.ToBytes());
  };
  grant(11);  // no video before this one
  // The grant travels from the master to the client over their connection, so the test pumps both
  // until its effect is seen.
  ASSERT_TRUE(f.Pump([&] { return !gameScenes.empty(); }));
  EXPECT_EQ(gameScenes, std::vector<std::string>{"MetroStation"});
  grant(10);
  // The level is still null up to this point, because level 11 went straight to its stage without
  // the cutscene.
  ASSERT_TRUE(f.Pump([&] { return client.Get([] { return StageCutscene::gameLevel() != nullptr; }); }));
  client.Do([&] {
    EXPECT_EQ(StageCutscene::gameLevel()->id, 10u);
    ASSERT_TRUE(StageCutscene::stage());
    EXPECT_EQ(StageCutscene::stage()->username, login.username);
    EXPECT_EQ(SceneLoadingManager::request().sceneLinker.sceneName, StageCutscene::kSceneName);
  });
  // Levels 10 and 11 both lead to MetroStation, so the name could not tell them apart. The count
  // staying at 1 shows that the second stage has not started.
  EXPECT_EQ(gameScenes.size(), 1u) << "the stage waits for the video";
}

TEST(StageCutscene, MissingPiecesAndVideoErrorsSkipToTheHandOver) {
  // Each case must end in the same stage, whatever is missing. With an empty `during` the cutscene
  // has to be finished as soon as the scene is open. Otherwise it must still be running until
  // `during` is called.
  struct Case {
    const char* what;
    // A function and not a pointer, so that the database lookup runs inside the client world of
    // its own case.
    std::function<const GameLevel*()> level;
    std::function<void(StageCutscene&)> during;  // after the scene woke
    const char* logged;
  };
  const std::vector<Case> cases = {
      {"no level", [] { return nullptr; }, {}, nullptr},
      {"a level without a video", [] { return Level(11); }, {}, nullptr},
      {"a clip the application lacks", [] {
         static GameLevel level;  // outlives the world: the cutscene only reads it
         level.videoClipCutsceneResourcePath = "Cutscenes/Missing";
         return &level;
       }, {}, nullptr},
      {"a video error", [] { return Level(10); },
       [](StageCutscene& c) { c.videoPlayer->Fail("bad stream"); }, "VideoPlayer error: bad stream"},
  };
  for (const Case& c : cases) {
    CutsceneWorld w;
    engine::LogCapture logs;
    // The access names level 10 throughout, while the level passed for the video varies. Even a
    // null level reaches MetroStation, so the hand-over depends on the access.
    w.client.Do([&] { StageCutscene::Play(MetroAccess(), c.level()); });
    StageCutscene* cutscene = w.OpenVideoScene();
    ASSERT_TRUE(cutscene) << c.what;
    if (c.during) {
      w.client.Do([&] { EXPECT_FALSE(cutscene->isFinished) << c.what; });
      w.client.Do([&] { c.during(*cutscene); });
    }
    w.client.Do([&] {
      EXPECT_TRUE(cutscene->isFinished) << c.what;
      if (c.logged) {
        EXPECT_TRUE(logs.Contains(engine::LogSeverity::Error, c.logged)) << c.what;
      }
    });
    w.Step();
    EXPECT_EQ(w.gameScenes, std::vector<std::string>{"MetroStation"}) << c.what;
  }
}

TEST(StageCutscene, TheNarrativePlaysTheStoryOfTheSceneThePlayerCameFromOnce) {
  CutsceneWorld w;
  std::vector<std::string> told;
  const auto enter = [&](const std::string& cameFrom) {
    w.client.Do([&] {
      // Set before the scene loads, since the narrative takes the story from this value and then
      // clears it.
      StageNarrativeCutscene::lastGameScene() = cameFrom;
      engine::SceneManager::LoadScene("MetroOutro");
    });
    w.Step(2);
    // Looked up anew on each entry, because loading the scene again builds another flowchart. Its
    // messages therefore belong to this visit alone.
    engine::Flowchart* flowchart = w.client.Get([] { return engine::GameObject::FindObjectOfType<engine::Flowchart>(); });
    EXPECT_TRUE(flowchart->receivedMessages.empty()) << "a second passes first";
    // With the two frames above this makes 63 frames of 1/60 s, or 1.05 s, just past the second
    // that the narrative waits.
    w.Step(61);
    return flowchart->receivedMessages;
  };
  EXPECT_EQ(enter("MetroStation"), std::vector<std::string>{"MetroOutro"});
  EXPECT_EQ(w.client.Get([] { return StageNarrativeCutscene::lastGameScene(); }), "");
  EXPECT_EQ(enter(""), std::vector<std::string>{"Skip"}) << "entered again without a game scene";
  EXPECT_EQ(enter("Harbor"), std::vector<std::string>{"Skip"}) << "a scene with no story";
  const int loadsBefore = w.loadingScenes;
  // Calls the narrative's way out directly. It must open the loading scene once and ask for the
  // hub's connecting scene.
  w.client.Do([] { engine::GameObject::FindObjectOfType<StageNarrativeCutscene>()->LoadScene(); });
  w.Step();
  EXPECT_EQ(w.loadingScenes, loadsBefore + 1);
  EXPECT_EQ(w.loadRequested(), "SafeZoneConnectingScene");
}

TEST(StageCutscene, TheHubIntroductionPlaysOncePerSignIn) {
  Testing::SessionFixture f;
  ClientWorld& client = f.NewClient();
  ASSERT_TRUE(f.Connect(client));
  const std::string token = f.RegisterGuest(client, "visitor");
  SafeZoneCutscene* intro = nullptr;
  client.Do([&] {
    engine::GameObject* go = engine::GameObject::Create("Introduction");
    // Kept inactive until the component has its content, so that it does not become active with
    // the field unset.
    go->SetActive(false);
    engine::GameObject* content = engine::GameObject::Create("IntroductionContent");
    content->SetActive(false);
    intro = go->AddComponent<SafeZoneCutscene>();
    intro->content = content;
    go->SetActive(true);
  });
  std::vector<bool> played;
  const auto arrive = [&] {
    client.Do([&] {
      // Stop ends an introduction still running from the previous arrival. Without it isPlaying
      // could stay true and hide that TryToPlay refused.
      intro->Stop();
      intro->TryToPlay();
      played.push_back(intro->isPlaying());
    });
  };
  ASSERT_TRUE(f.GuestLogin(client, token).called);
  arrive();
  arrive();  // back in the hub within the same sign-in
  // Logging out also ends the connection. The test waits for that before it connects again, so the
  // next sign-in is a new one.
  client.Do([] { KorvaneGameManager::Logout(); });
  ASSERT_TRUE(f.Pump([&] { return client.Get([] { return !KorvaneGameManager::IsConnected(); }); }));
  ASSERT_TRUE(f.Connect(client));
  const Testing::LoginOutcome again = f.GuestLogin(client, token);
  ASSERT_TRUE(again.called && !again.error) << again.error.value_or("");
  arrive();
  // The third arrival uses the same guest token as the first and plays again, so the memory
  // belongs to the sign-in and not to the account.
  EXPECT_EQ(played, (std::vector<bool>{true, false, true}));
}

}  // namespace
}  // namespace Korvane::UI
