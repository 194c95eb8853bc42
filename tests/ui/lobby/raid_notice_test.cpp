// The hub's raid notices of data/ui/RaidNotice.prefab: the sign over the raid entrance hidden
// until the availability check has answered, fading in near the camera with the face and the
// time of the answer ("00:00:00" for a window already past); the button locked while no raid
// runs and walking to the raid entrance when pressed.

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "character/player/player_camera_controller.h"
#include "engine/core/game_object.h"
#include "engine/render/camera.h"
#include "engine/testing/driver.h"
#include "safezone/auto_navigation.h"
#include "ui/lobby/raid_notice.h"
#include "ui/toolkit/toolkit_test_support.h"

namespace Korvane::UI {
namespace {

using namespace std::chrono_literals;

const UtcTime kNow = UtcTime{} + 1000000h;

class RaidNotice : public ::testing::Test {
 protected:
  void SetUp() override {
    RaidIndicator::StaticType();
    RaidGameNotificationUI::StaticType();
    RaidGameAvailabilityCheck::StaticType();
    LobbyClock::Set([] { return kNow; });
    ASSERT_TRUE(toolkittest::LoadTemplate("ui/RaidNotice.prefab"));
    camera = engine::GameObject::Create("Camera")->AddComponent<engine::Camera>();
    IndicatorCanvas::instance()->SetupMainCamera(camera);
    Near();
    d.Steps(2);
    check = RaidGameAvailabilityCheck::instance();
    ui = engine::GameObject::Find("RaidButton")->GetComponent<RaidGameNotificationUI>();
    ASSERT_TRUE(check && ui);
    sign = ui->raidIndicator.Get();
    ASSERT_NE(sign, nullptr) << "the button keeps the sign its location made";
  }
  void TearDown() override { LobbyClock::Set(nullptr); }

  // The camera 8 m in front of the sign, looking at it; or 30 m away.
  void Near() { camera->transform()->SetPosition({-10, 3, 10}); }
  void Far() { camera->transform()->SetPosition({-10, 3, -12}); }
  bool Shown() const { return sign->isVisualContentEnabled(); }
  std::string OpenText() const { return sign->remainingTimeText->text; }
  std::string ClosedText() const { return sign->startInTimeText->text; }

  engine::testing::Driver d;
  engine::Camera* camera = nullptr;
  RaidGameAvailabilityCheck* check = nullptr;
  RaidGameNotificationUI* ui = nullptr;
  RaidIndicator* sign = nullptr;
};

TEST_F(RaidNotice, TheSignStaysHiddenUntilTheCheckHasAnsweredOnce) {
  d.Steps(30);
  EXPECT_FALSE(Shown()) << "8 m away, but nothing answered yet";
  EXPECT_EQ(sign->alpha, 0);
  check->OnAnswer(false, {kNow + 1h + 2min + 3s, kNow + 3h});
  d.Steps(10);  // 10 per second: fully in after 0.1 s
  EXPECT_TRUE(Shown());
  EXPECT_FLOAT_EQ(sign->alpha, 1);
  EXPECT_FLOAT_EQ(sign->notAvailable->alpha(), 1);
  EXPECT_FLOAT_EQ(sign->available->alpha(), 0);
  EXPECT_EQ(ClosedText(), "01:02:03");
  Far();
  d.Steps(10);
  EXPECT_FALSE(Shown()) << "faded out beyond 15 m";
  EXPECT_EQ(sign->alpha, 0);
}

// The phone's player camera of data/ui hands its camera to the indicator canvas when it first
// runs, whichever of the two came first; with it the sign shows.
TEST(RaidNoticeCamera, ThePlayerCameraOfThePhonesControlsLetsTheSignShow) {
  RaidIndicator::StaticType();
  RaidGameNotificationUI::StaticType();
  RaidGameAvailabilityCheck::StaticType();
  for (const bool cameraFirst : {false, true}) {
    SCOPED_TRACE(cameraFirst ? "the camera first" : "the canvas first");
    engine::testing::Driver d;
    LobbyClock::Set([] { return kNow; });
    if (cameraFirst) {
      ASSERT_TRUE(toolkittest::LoadTemplate("ui/PlayerControls.prefab"));
      d.Steps(2);
    }
    ASSERT_TRUE(toolkittest::LoadTemplate("ui/RaidNotice.prefab"));
    if (!cameraFirst) {
      d.Steps(2);
      EXPECT_EQ(IndicatorCanvas::instance()->mainCamera(), nullptr);
      ASSERT_TRUE(toolkittest::LoadTemplate("ui/PlayerControls.prefab"));
    }
    d.Steps(2);
    auto* rig = Korvane::PlayerCameraController::instance();
    ASSERT_NE(rig, nullptr);
    ASSERT_NE(IndicatorCanvas::instance()->mainCamera(), nullptr);
    EXPECT_EQ(IndicatorCanvas::instance()->mainCamera(), rig->camera.Get());
    // 8 m in front of the sign, as the fixture's near camera.
    rig->transform()->SetPosition({-10, 3, 10});
    RaidGameAvailabilityCheck::instance()->OnAnswer(false, {kNow + 1h, kNow + 3h});
    d.Steps(10);
    auto* ui = engine::GameObject::Find("RaidButton")->GetComponent<RaidGameNotificationUI>();
    ASSERT_NE(ui->raidIndicator.Get(), nullptr);
    EXPECT_TRUE(ui->raidIndicator->isVisualContentEnabled());
    LobbyClock::Set(nullptr);
  }
}

TEST_F(RaidNotice, EachFaceShowsItsTimeAndAWindowAlreadyPastReadsZero) {
  struct Case {
    const char* what;
    bool available;
    MatchingAvailability window;
    std::string open, closed;  // the shown face's text ("" for the face faded out)
  } cases[] = {
      {"closed, opening in a day and an hour", false, {kNow + 25h, kNow + 27h}, "", "25:00:00"},
      {"closed, its start already past", false, {kNow - 1h, kNow + 1h}, "", "00:00:00"},
      {"open, ending in 59 s", true, {kNow - 1h, kNow + 59s}, "00:00:59", ""},
      {"open, its end already past", true, {kNow - 2h, kNow - 1h}, "00:00:00", ""},
  };
  for (const Case& c : cases) {
    sign->remainingTimeText->text.clear();
    sign->startInTimeText->text.clear();
    check->OnAnswer(c.available, c.window);
    d.Steps(15);
    // The face fading out may still have been written while it faded.
    if (!c.open.empty()) {
      EXPECT_EQ(OpenText(), c.open) << c.what;
    }
    if (!c.closed.empty()) {
      EXPECT_EQ(ClosedText(), c.closed) << c.what;
    }
    EXPECT_FLOAT_EQ(sign->available->alpha(), c.available ? 1 : 0) << c.what;
  }
}

TEST_F(RaidNotice, TheButtonIsLockedWhileNoRaidRunsAndWalksToTheRaidEntrance) {
  // No master connection: the question cannot be sent, so none stays in flight.
  EXPECT_FALSE(ui->isUpdating);
  ui->OnAvailablityChanged(false);
  EXPECT_TRUE(ui->lockObject->activeSelf());
  EXPECT_FALSE(ui->button->interactable);
  EXPECT_FALSE(ui->button->Click());
  ui->OnAvailablityChanged(true);
  EXPECT_FALSE(ui->lockObject->activeSelf());
  EXPECT_TRUE(ui->button->interactable);
  EXPECT_EQ(ui->countdown->color, ui->availableColor);

  int closed = 0;
  HubNavigationServices::Current().closeHubMenus = [&] { ++closed; };
  auto* places = engine::GameObject::Create("Places")->AddComponent<SafezoneAutoNavigation>();
  SafeZoneTarget raid;
  raid.id = SafeZoneTargetId::PVE_RAID;
  raid.target = engine::Ref<engine::Transform>(engine::GameObject::Create("RaidEntrance")->transform());
  places->safezoneTargets.push_back(raid);
  EXPECT_TRUE(ui->button->Click());
  EXPECT_EQ(closed, 1) << "the walk to the raid entrance began";
  HubNavigationServices::Current() = {};
}

}  // namespace
}  // namespace Korvane::UI
