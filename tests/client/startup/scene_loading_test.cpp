// Scene changes through the loading scene.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/startup/scene_loading_manager.h"
#include "client/startup/startup_scenes.h"
#include "engine/core/game_object.h"
#include "engine/scene/scene_registry.h"
#include "engine/testing/driver.h"

namespace {

using Korvane::SceneLoadingManager;

// Checks how scene requests travel through SceneLoadingManager: a request is taken up on a later
// frame, the loading scene comes in, and the target follows it. The tests place requests before,
// during and after a running load, and read the outcome from the active scene, from loaded, which
// records the scenes in load order, and from loading(). The driver must step for a request to make
// progress. The other tests cover the pieces around this path: the percentage text, the scene
// table, the direct-load helper and the timed resource unloader.
class SceneLoadingTest : public ::testing::Test {
 protected:
  SceneLoadingTest() {
    Korvane::RegisterStartupScenes();
    // Each scene builds one object named after itself, such as ArenaFloor, so a test can tell that
    // the scene's content was built and not just that its name became active.
    for (const char* name : {"Lobby", "Arena"})
      engine::SceneRegistry::Register(name, [name = std::string(name)] { engine::GameObject::Create(name + "Floor"); });
    engine::SceneManager::sceneLoaded().Subscribe(
        [this](engine::Scene scene, engine::LoadSceneMode) { loaded.push_back(scene.name()); });
  }
  std::string Active() const { return engine::SceneManager::GetActiveScene().name(); }
  bool IsLoaded(const char* name) const { return engine::SceneManager::GetSceneByName(name).isLoaded(); }

  engine::testing::Driver d;
  std::vector<std::string> loaded;
};

TEST_F(SceneLoadingTest, OfTwoRequestsInOneFrameTheSecondIsLoaded) {
  SceneLoadingManager::LoadScene("Lobby");
  // No step runs between the two calls, so the first request has not started yet and this one
  // replaces it. Lobby must never appear in loaded.
  SceneLoadingManager::LoadScene("Arena");
  ASSERT_TRUE(d.RunUntil([&] { return Active() == "Arena"; }, 100));
  EXPECT_EQ(loaded, (std::vector<std::string>{"LoadingScene", "Arena"}));
  EXPECT_FALSE(SceneLoadingManager::loading());
  EXPECT_FALSE(IsLoaded("LoadingScene")) << "a single load replaces the loading scene";
  EXPECT_NE(engine::GameObject::Find("ArenaFloor"), nullptr);
}

TEST_F(SceneLoadingTest, ARequestWhileALoadRunsIsDropped) {
  SceneLoadingManager::LoadScene("Lobby");
  // Waiting for loading() is what sets this apart from two requests in one frame: once the load
  // runs, a new request no longer replaces it.
  ASSERT_TRUE(d.RunUntil([] { return SceneLoadingManager::loading(); }, 10));
  SceneLoadingManager::LoadScene("Arena");
  ASSERT_TRUE(d.RunUntil([] { return !SceneLoadingManager::loading(); }, 100));
  // Extra frames give a request that was queued instead of dropped the time to show itself.
  d.Steps(5);
  EXPECT_EQ(Active(), "Lobby");
  EXPECT_EQ(std::count(loaded.begin(), loaded.end(), "Arena"), 0);
}

TEST_F(SceneLoadingTest, AnAdditiveLoadKeepsTheLoadingSceneUntilTheNextRequest) {
  int posted = 0;
  // The first callback is counted to show that it runs once for the load; the second supplies the
  // text shown in the loading scene, read back below.
  SceneLoadingManager::LoadScene("Lobby", engine::LoadSceneMode::Additive, nullptr, [&] { ++posted; },
                                 [] { return std::string("Ready"); });
  ASSERT_TRUE(d.RunUntil([&] { return Active() == "Lobby"; }, 100));
  d.Steps(2);
  EXPECT_EQ(posted, 1);
  EXPECT_TRUE(IsLoaded("LoadingScene"));
  auto* text = engine::GameObject::Find("LoadingProgressText")->GetComponent<engine::Text>();
  EXPECT_EQ(text->text, "Ready");
  // The next request takes the loading scene away first, then loads it anew.
  SceneLoadingManager::LoadScene("Arena");
  ASSERT_TRUE(d.RunUntil([&] { return Active() == "Arena"; }, 100));
  EXPECT_FALSE(IsLoaded("LoadingScene"));
  EXPECT_FALSE(IsLoaded("Lobby"));
  // LoadingScene appears twice because the second request loads it anew; the single load of Arena
  // then removes both it and Lobby.
  EXPECT_EQ(loaded, (std::vector<std::string>{"LoadingScene", "Lobby", "LoadingScene", "Arena"}));
}

TEST_F(SceneLoadingTest, TheLoadingSceneShowsTheProgressAsAWholePercentage) {
  SceneLoadingManager::LoadScene("Lobby");
  std::vector<std::string> texts;
  ASSERT_TRUE(d.RunUntil(
      [&] {
        // The text object is looked up at every check because it exists only while the loading
        // scene does. Only changed, non-empty texts are kept, so a value that stays for several
        // frames is stored once.
        if (auto* go = engine::GameObject::Find("LoadingProgressText")) {
          const auto& t = go->GetComponent<engine::Text>()->text;
          if (!t.empty() && (texts.empty() || texts.back() != t)) texts.push_back(t);
        }
        return Active() == "Lobby";
      },
      100));
  EXPECT_NE(std::find(texts.begin(), texts.end(), "90 %"), texts.end());
  struct Case {
    float value;
    const char* text;
  };
  // 0.456 separates rounding from truncation: it must give 46, not 45.
  for (const Case& c : {Case{0.456f, "46 %"}, Case{0, "0 %"}, Case{1, "100 %"}, Case{0.9f, "90 %"}})
    EXPECT_EQ(Korvane::FormatPercent(c.value), c.text) << c.value;
}

TEST_F(SceneLoadingTest, TheSceneTableMatchesTheEndOfThePathAndFallsBackToTheAppsScenes) {
  Korvane::KorvaneBundleSceneManager table;
  table.bundleScenes = {{"Scenes/Safe/Zone", "scenes/safe"}, {"Scenes/Zone", "scenes/zone"}};
  // Both paths end in Zone, so this also fixes the order: the first matching row wins.
  const auto linker = table.GetSceneLinker("Zone");
  EXPECT_EQ(linker.sceneName, "Scenes/Safe/Zone");
  EXPECT_EQ(linker.assetBundleName, "scenes/safe");
  // Cleared so that the last log entry checked below comes from the failed lookup.
  d.ClearLogs();
  const auto missing = table.GetSceneLinker("Lobby");
  EXPECT_EQ(missing.sceneName, "Lobby");
  EXPECT_EQ(missing.assetBundleName, "");
  ASSERT_FALSE(d.logs().empty());
  EXPECT_EQ(d.logs().back().text, "AssetBundle Not Found For Lobby");
}

TEST_F(SceneLoadingTest, AnEmptyRequestIsDroppedAndTheHelperCanChangeSceneDirectly) {
  SceneLoadingManager::LoadScene(AssetBundles::SceneLinker{});
  d.Steps(3);
  EXPECT_TRUE(loaded.empty());
  auto* helper = engine::GameObject::Create("Helper")->AddComponent<Korvane::LoadSceneHelper>();
  helper->useSceneLoadingManager = false;
  helper->sceneToLoad = "Arena";
  SceneLoadingManager::request().loading = true;  // not looked at without the manager
  helper->LoadScene();
  // One step is enough for the direct change, and loaded then shows Arena without a LoadingScene
  // before it.
  d.Step();
  EXPECT_EQ(Active(), "Arena");
  EXPECT_EQ(loaded, (std::vector<std::string>{"Arena"}));
}

TEST_F(SceneLoadingTest, TheUnloaderKeepsItsScheduleOnlyWhereItIsMeantTo) {
  // Left at its defaults, this one is limited to spawned game servers and disables itself on its
  // first frame here.
  auto* offHere = engine::GameObject::Create("Unloader")->AddComponent<Korvane::ResourcesUnloader>();
  auto* everywhere = engine::GameObject::Create("Unloader")->AddComponent<Korvane::ResourcesUnloader>();
  everywhere->spawnedProcessOnly = false;
  everywhere->unloadInterval = 10;
  d.Step();
  EXPECT_FALSE(offHere->enabled()) << "this is no spawned game server";
  ASSERT_TRUE(everywhere->enabled());
  const float first = everywhere->nextUnloadTime;
  EXPECT_GT(first, 10.0f);
  d.AdvanceRealTime(5);
  d.Step();
  EXPECT_FLOAT_EQ(everywhere->nextUnloadTime, first) << "not yet due";
  // 5 + 6 = 11 s have now passed, more than the interval of 10, so this step is due. The next time
  // is counted from now and not from the missed due time, which puts it beyond first + 10.
  d.AdvanceRealTime(6);
  d.Step();
  EXPECT_GT(everywhere->nextUnloadTime, first + 10.0f);
}

}  // namespace
