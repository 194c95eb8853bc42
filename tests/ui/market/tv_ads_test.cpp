// The hub's television of data/safezone/HubTV.prefab (placed by the hub scene) over the
// rewarded-video panel of data/ui: its mark shows while the local avatar stands at it, and
// using it opens the panel through the hub's panel manager, or says that no video is ready.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "character/player/unit.h"
#include "content/localization/localization_message_center.h"
#include "engine/core/game_object.h"
#include "engine/physics/character_controller.h"
#include "engine/testing/driver.h"
#include "market_test_support.h"
#include "safezone/safezone_player_motor.h"
#include "ui/market/ad_rewards.h"
#include "ui/market/tv_ads.h"
#include "ui/menus/ad_manager.h"
#include "ui/menus/main_menu_panel_manager.h"
#include "ui/toolkit/dialogs.h"

namespace tvadstest {
namespace {

using namespace Korvane;
using UI::UIProbe;
using LMC = ::LocalizationMessageCenter;

constexpr double kPhysicsStep = 0.02;  // one physics step per frame
const char* const kMark = "TV/TVInteractionIndicator";

struct ReadyVideos : UI::RewardedVideoService {
  bool IsRewardedVideoAvailable() override { return true; }
  void ShowRewardedVideo() override {}
};

class HubTV : public ::testing::Test {
 protected:
  void SetUp() override {
    Testing::GameContent().Install();
    for (const char* file : {"ui/Dialogs.prefab", "ui/GameUISettingCenter.prefab", "ui/AdRewardPanel.prefab",
                             "safezone/HubTV.prefab"})
      ASSERT_TRUE(markettest::LoadTemplate(file)) << file;
    d.Step(kPhysicsStep);
    menus = UI::MainMenuPanelManager::instance();
    ASSERT_NE(menus, nullptr);
    tv = UIProbe::Find("TV");
    ASSERT_NE(tv, nullptr);
    ASSERT_NE(tv->GetComponent<UI::TVAds>(), nullptr);
  }
  void TearDown() override {
    UI::AdManager::SetService(nullptr);
    Testing::GameContent().Uninstall();
  }

  // A body the player steers, `local` when it is this phone's own avatar.
  SafeZonePlayerMotor* Body(const char* name, bool local) {
    engine::GameObject* go = engine::GameObject::Create(name);
    go->transform()->SetPosition(Away());
    go->AddComponent<engine::CharacterController>();
    auto* motor = go->AddComponent<SafeZonePlayerMotor>();
    d.Step(kPhysicsStep);
    if (local) Unit::SetMine(motor);
    return motor;
  }
  engine::Vector3 AtTheTV() const { return tv->transform()->position() + engine::Vector3{0, 0, 0.5f}; }
  engine::Vector3 Away() const { return tv->transform()->position() + engine::Vector3{0, 0, 8}; }
  void MoveTo(SafeZonePlayerMotor* body, engine::Vector3 at) {
    body->transform()->SetPosition(at);
    d.Step(kPhysicsStep);
    d.Step(kPhysicsStep);
  }
  static void TapTheMark() {
    engine::GameObject* mark = UIProbe::Find(kMark);
    ASSERT_NE(mark, nullptr);
    ASSERT_TRUE(mark->GetComponent<engine::Button>()->Click());
  }
  UI::AdRewardUI* Panel() const { return dynamic_cast<UI::AdRewardUI*>(menus->adRewardUI.Get()); }

  engine::testing::Driver d;
  UI::MainMenuPanelManager* menus = nullptr;
  engine::GameObject* tv = nullptr;
};

TEST_F(HubTV, ItsMarkShowsWhileTheLocalAvatarStandsAtIt) {
  ASSERT_TRUE(UIProbe::Read(kMark).found) << "the mark is made, hidden, when the television starts";
  EXPECT_FALSE(UIProbe::Read(kMark).active);
  SafeZonePlayerMotor* visitor = Body("Visitor", false);
  MoveTo(visitor, AtTheTV());
  EXPECT_FALSE(UIProbe::Read(kMark).active) << "another player's body shows nothing on this phone";
  MoveTo(visitor, Away());
  SafeZonePlayerMotor* mine = Body("Mine", true);
  MoveTo(mine, AtTheTV());
  EXPECT_TRUE(UIProbe::Read(kMark).active);
  MoveTo(mine, Away());
  EXPECT_FALSE(UIProbe::Read(kMark).active);
}

TEST_F(HubTV, UsingItOpensTheRewardPanelOrSaysNoVideoIsReady) {
  SafeZonePlayerMotor* mine = Body("Mine", true);
  ASSERT_EQ(SafeZonePlayerMotor::playerInstance(), mine);
  MoveTo(mine, AtTheTV());
  ASSERT_TRUE(UIProbe::Read(kMark).active);

  // The phone's video network is not there: the notice, whose confirm leaves the panel closed.
  TapTheMark();
  EXPECT_FALSE(UIProbe::Read("AdRewardPanel/Panel").active);
  ASSERT_TRUE(UI::NoticeDialog::instance()->opened());
  EXPECT_EQ(UIProbe::Read("Dialogs/NoticeDialog/Content/Text").text, LMC::GetTermTranslation("No ads to show right now"));
  UIProbe::Find("Dialogs/NoticeDialog/Content/ConfirmButton")->GetComponent<engine::Button>()->Click();
  EXPECT_FALSE(menus->isOpenTargetPanel(Panel()));

  // A video ready: the panel opens through the manager.
  UI::AdManager::SetService(std::make_shared<ReadyVideos>());
  TapTheMark();
  EXPECT_TRUE(UIProbe::Read("AdRewardPanel/Panel").active);
  EXPECT_TRUE(menus->isOpenTargetPanel(Panel()));
  menus->CloseAdRewardUI();
  d.Step(kPhysicsStep);
  EXPECT_FALSE(UIProbe::Read("AdRewardPanel/Panel").active);

  // Once the avatar has gone (the hub is being left), the mark's last press opens nothing.
  engine::Object::DestroyImmediate(mine->gameObject());
  ASSERT_EQ(SafeZonePlayerMotor::playerInstance(), nullptr);
  TapTheMark();
  EXPECT_FALSE(menus->isOpenTargetPanel(Panel()));
  EXPECT_FALSE(UIProbe::Read("AdRewardPanel/Panel").active);
}

}  // namespace
}  // namespace tvadstest
