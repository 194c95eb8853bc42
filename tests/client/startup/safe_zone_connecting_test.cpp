// The scene that waits for a safe zone: its failure scene, the busy signal and the background.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/session/korvane_game_manager.h"
#include "client/startup/safe_zone_connecting_manager.h"
#include "client/startup/startup_scenes.h"
#include "engine/core/game_object.h"
#include "engine/scene/scene_registry.h"
#include "engine/testing/driver.h"
#include "playerdata/matching_packets.h"

namespace {

using Korvane::KorvaneGameManager;
using Korvane::MatchingRoomInfo;
using Korvane::MatchingRoomStatus;
using Korvane::SafeZoneConnectingManager;

// Runs a SafeZoneConnectingManager frame by frame and checks the scene loads, busy signals and
// background alpha that follow. The constructor adds two empty scenes, Hub as the failure target
// and Waiting as a neutral starting point, and records the name of each loaded scene in loaded.
// Make creates the manager, matching events reach it through KorvaneGameManager's listener
// broadcast, and the driver's steps move time on. Tests that first load Waiting clear loaded
// afterwards, so that it holds just the loads under test.
class SafeZoneConnectingTest : public ::testing::Test {
 protected:
  SafeZoneConnectingTest() {
    Korvane::RegisterStartupScenes();
    engine::SceneRegistry::Register("Hub", [] {});
    engine::SceneRegistry::Register("Waiting", [] {});
    engine::SceneManager::sceneLoaded().Subscribe(
        [this](engine::Scene scene, engine::LoadSceneMode) { loaded.push_back(scene.name()); });
  }
  SafeZoneConnectingManager* Make(const std::string& failedScene) {
    auto* manager = engine::GameObject::Create("SafeZoneConnecting")->AddComponent<SafeZoneConnectingManager>();
    manager->sceneToLoadWhenFailed = Vessik::Networking::SceneField(failedScene);
    return manager;
  }
  static void Room(MatchingRoomStatus status) {
    MatchingRoomInfo info;
    info.status = static_cast<std::uint8_t>(status);
    KorvaneGameManager::PopulateMatchingEvent(
        [&](Korvane::IClientMatchingEventListener& listener) { listener.OnRefreshMatchingRoomData(info); });
  }

  engine::testing::Driver d;
  std::vector<std::string> loaded;
};

TEST_F(SafeZoneConnectingTest, AMatchingTheSessionRefusesAtOnceLoadsTheFailureScene) {
  for (const bool throughLoadingScene : {false, true}) {
    SCOPED_TRACE(throughLoadingScene);
    // Without this the second pass would begin with Hub still active from the first, and the wait
    // below would succeed at once.
    engine::SceneManager::LoadScene("Waiting");
    d.Steps(2);
    loaded.clear();
    Make("Hub")->useSceneLoadingManagerForLoadingFailedScene = throughLoadingScene;
    ASSERT_TRUE(d.RunUntil([&] { return engine::SceneManager::GetActiveScene().name() == "Hub"; }, 100));
    const std::vector<std::string> expected =
        throughLoadingScene ? std::vector<std::string>{"LoadingScene", "Hub"} : std::vector<std::string>{"Hub"};
    EXPECT_EQ(loaded, expected);
  }
}

TEST_F(SafeZoneConnectingTest, MatchingEventsRaiseBusyOrLoadTheFailureScene) {
  // No failure scene while it starts (the session, without a master, refuses at once).
  auto* manager = Make("");
  int busy = 0;
  manager->onBusy.Subscribe([&] { ++busy; });
  d.Steps(2);
  // The refusal at the start has passed during the two steps above. With Hub named from here on,
  // an event wrongly taken for a failure would show up as a load.
  manager->sceneToLoadWhenFailed = Vessik::Networking::SceneField("Hub");
  for (const auto status : {MatchingRoomStatus::Matching, MatchingRoomStatus::Starting, MatchingRoomStatus::Started})
    Room(status);
  // Stopping with true is no failure; the cases below send false, which is one.
  KorvaneGameManager::PopulateMatchingEvent([](Korvane::IClientMatchingEventListener& l) { l.OnStopMatching(true); });
  d.Steps(2);
  EXPECT_EQ(busy, 0);
  EXPECT_TRUE(loaded.empty()) << "only a failure leaves the scene";
  Room(MatchingRoomStatus::Busy);
  EXPECT_EQ(busy, 1);

  struct Case {
    const char* name;
    void (*fire)(Korvane::IClientMatchingEventListener&);
  };
  for (const Case& c : {Case{"attempt failed", [](Korvane::IClientMatchingEventListener& l) { l.OnTryMatchingFailed(); }},
                        Case{"stopped", [](Korvane::IClientMatchingEventListener& l) { l.OnStopMatching(false); }}}) {
    SCOPED_TRACE(c.name);
    engine::SceneManager::LoadScene("Waiting");
    d.Steps(2);
    loaded.clear();
    auto* waiting = Make("");
    d.Steps(2);
    // Named only after the start's refusal has passed, so that the load of Hub can come from
    // nothing but the event fired next.
    waiting->sceneToLoadWhenFailed = Vessik::Networking::SceneField("Hub");
    KorvaneGameManager::PopulateMatchingEvent(c.fire);
    ASSERT_TRUE(d.RunUntil([&] { return engine::SceneManager::GetActiveScene().name() == "Hub"; }, 100));
  }
}

TEST_F(SafeZoneConnectingTest, TheBackgroundFadesInAfterItsDelayAndADestroyedOneIsLeftAlone) {
  auto* manager = Make("");
  auto* background = engine::GameObject::Create("Background")->AddComponent<engine::CanvasGroup>();
  background->SetAlpha(0);
  manager->backgroundCanvasGroup = background;
  const double frame = 0.1;
  const struct {
    int frames;  // more frames of 0.1 s
    // Frames add up over the rows: 15, 25, 29 and 39 frames are 1.5, 2.5, 2.9 and 3.9 s. The alpha
    // thus stays 0 until about 2 s and reaches 1 about a second later. The tolerance of 0.06 is
    // less than the 0.1 one frame adds during the fade.
    float alpha;
  } table[] = {{15, 0.0f}, {10, 0.5f}, {4, 0.9f}, {10, 1.0f}};
  for (const auto& row : table) {
    d.Steps(row.frames, frame);
    EXPECT_NEAR(background->alpha(), row.alpha, 0.06f) << "at " << manager->currentTime << " s";
  }
  engine::Object::Destroy(background->gameObject());
  // Three more frames take the clock from 3.9 to 4.2 s, past the 4.0 checked below only if the
  // manager goes on updating without its background.
  d.Steps(3, frame);
  EXPECT_GT(manager->currentTime, 4.0f);
}

}  // namespace
