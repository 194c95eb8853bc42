// The rewarded-video panel, its lootbox and reward cards, the weighted pick and the countdown
// label: on the phone alone (the labels, the frame-time cool-down, no video ready) and
// against the real master on loopback (views and cool-down from 7010, the claim of 7011, a
// refused claim). The rewarded-video service is a recording fake.

#include <atomic>
#include <chrono>
#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "client/playerdata/operations/ad_reward_operations.h"
#include "content/localization/localization_message_center.h"
#include "content/settings/settings_documents.h"
#include "engine/core/game_object.h"
#include "engine/math/random_generator.h"
#include "engine/testing/driver.h"
#include "market_test_support.h"
#include "engine/net/network_writer.h"
#include "masterserver/net/hrx.h"
#include "masterserver/net/refusal_text.h"
#include "masterserver/net/system_terms.h"
#include "playerdata/korvane_op_code.h"
#include "ui/market/ad_rewards.h"
#include "ui/market/time_count_down.h"
#include "ui/menus/ad_manager.h"
#include "ui/menus/main_menu_panel_manager.h"
#include "ui/toolkit/dialogs.h"
#include "ui/toolkit/game_ui_setting_center.h"

namespace adrewardtest {
namespace {

using namespace Korvane;
using UI::UIProbe;
using LMC = ::LocalizationMessageCenter;
using namespace std::chrono_literals;

// The platform's video service: it reports ready or not, and records each show.
struct FakeVideos : UI::RewardedVideoService {
  // The panel is ready for a video unless a test clears this before opening it.
  bool ready = true;
  int shown = 0;
  bool IsRewardedVideoAvailable() override { return ready; }
  // Counting the show is all that happens here: no reward follows by itself, so a test calls
  // OnRewarded where the platform would report a video watched to its end.
  void ShowRewardedVideo() override { ++shown; }
};

// A failed assertion in this helper leaves the helper and not the calling test, so the path goes
// into the message to tell which click went wrong.
void Click(const std::string& path) {
  engine::GameObject* object = UIProbe::Find(path);
  ASSERT_NE(object, nullptr) << path;
  ASSERT_TRUE(object->GetComponent<engine::Button>()->Click()) << path;
}

// The panel's screens in the current world.
struct AdScreens {
  // Shared with AdManager through SetService; the test keeps its own pointer so it can clear ready
  // and read shown while the service is in use.
  std::shared_ptr<FakeVideos> videos = std::make_shared<FakeVideos>();
  // Null until Load has run. The object belongs to the loaded world, so the road tests touch it
  // inside client.Do or client.Get.
  UI::AdRewardUI* panel = nullptr;
  markettest::HubRecorder hub;

  // Must run in the world that is to own the screens: directly under a Driver, or inside client.Do
  // for a client of the session. The video service is set before the next step, in which the panel
  // starts and begins to listen to it.
  void Load() {
    for (const char* file : {"ui/Dialogs.prefab", "ui/GameUISettingCenter.prefab", "ui/AdRewardPanel.prefab"})
      ASSERT_TRUE(markettest::LoadTemplate(file)) << file;
    UI::AdManager::SetService(videos);
    hub.Install();
    panel = UIProbe::Find("AdRewardPanel")->GetComponent<UI::AdRewardUI>();
    ASSERT_NE(panel, nullptr);
  }
  static bool WatchShown() { return UIProbe::Read("AdRewardPanel/Panel/WatchButton").active; }
  static std::string Cooldown() { return UIProbe::Read("AdRewardPanel/Panel/Cooldown").text; }
  static bool CardShown() { return UIProbe::Read("AdRewardPanel/Lootbox/RewardCard").active; }
};

TEST(AdRewardLabels, TheCooldownShowsHoursAndNoViewsReadNotAvailable) {
  engine::testing::Driver d;
  struct Case {
    int remaining;
    float seconds;
    std::string text;
  };
  // Every ordered comparison with NaN is false, so a plain clamp can let it through; the label
  // must still read zero.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const Case cases[] = {
      {3, 3900, "01:05:00"},  // 1 h 5 min
      {3, 59.9f, "00:00:59"},
      {1, 0, "00:00:00"},
      {1, 9000, "02:00:00"},  // the panel's longest wait
      {1, -5, "00:00:00"},
      {1, nan, "00:00:00"},
      {0, 0, LMC::GetTermTranslation("Not available")},
      {0, 300, LMC::GetTermTranslation("Not available")},
      {-1, 300, LMC::GetTermTranslation("Not available")},
  };
  for (const Case& c : cases)
    EXPECT_EQ(UI::AdRewardUI::CooldownText(c.remaining, c.seconds), c.text) << c.remaining << " " << c.seconds;
}

TEST(AdRewardLabels, TheCountdownLabelShowsDaysFromADayOnAndARestartReplacesTheCallback) {
  engine::testing::Driver d;
  ASSERT_TRUE(markettest::LoadTemplate("ui/MarketBundlePage.prefab"));
  UIProbe::Find("MarketBundlePage")->SetActive(true);
  d.Step();
  // The bundle row's template carries the label; a copy of it is counted here.
  engine::GameObject* row = engine::Object::Instantiate(UIProbe::Find("MarketBundlePage/RowTemplate"));
  // The paths below start at "Row", so the copy needs this name before the probe can find its
  // label.
  row->SetName("Row");
  row->SetActive(true);
  auto* timer = row->GetComponentInChildren<UI::TimeCountDownDisplayer>(true);
  ASSERT_NE(timer, nullptr);
  const auto text = [] { return UIProbe::Read("Row/Timer/TimerView/TimerText").text; };
  // From a day on, whole days are shown: 25 h is one day and the odd hour is dropped. Below that
  // the text is hours and minutes, so anything under a minute, such as 59 s, already reads 00:00.
  EXPECT_EQ(UI::TimeCountDownDisplayer::CountText(25h), "1 " + LMC::DaysLeftString());
  EXPECT_EQ(UI::TimeCountDownDisplayer::CountText(5h + 7min), "05:07");
  EXPECT_EQ(UI::TimeCountDownDisplayer::CountText(59s), "00:00");

  int first = 0, second = 0;
  timer->EnableTimeCountText(25h, [&] { ++first; });
  d.Step();
  EXPECT_EQ(text(), "1 " + LMC::DaysLeftString());
  timer->EnableTimeCountText(3s, [&] { ++second; });
  d.Step();
  // The label reads 00:00 while 3 s are still to run, so the text cannot mark the end; the loop
  // below waits for the callback instead.
  EXPECT_EQ(text(), "00:00");
  // At most 60 steps of 0.1 s, 6 s in all and twice the countdown; it stops as soon as the
  // callback fires.
  for (int i = 0; i < 60 && second == 0; ++i) d.Step(0.1);
  // The 25 h could not run out in these few seconds. This count would rise if the old callback had
  // stayed attached and fired together with the new one at the end of the 3 s.
  EXPECT_EQ(first, 0) << "the replaced countdown's callback is dropped";
  EXPECT_EQ(second, 1);
  EXPECT_FALSE(UIProbe::Read("Row/Timer/TimerView").active) << "hidden at its end";

  // A reused row whose new entry has no window: the earlier countdown does not hide it.
  int third = 0;
  timer->EnableTimeCountText(2s, [&] { ++third; });
  timer->DisableTimeCountText();
  // 40 steps make 4 s, well past the 2 s window, so a countdown still running after the disable
  // would have fired by now.
  for (int i = 0; i < 40; ++i) d.Step(0.1);
  EXPECT_EQ(third, 0);
}

TEST(AdRewardPick, ChancesOfZeroNeverWinAndEachEntryWinsByItsShare) {
  engine::testing::Driver d;
  LootboxAds none0, none1, five;
  none0.chance = 0, none1.chance = 0, five.chance = 5;
  // A fixed seed gives the same draws on each run, so the share test below does not pass or fail
  // by luck.
  engine::RandomGenerator random(7);
  // The entries with no chance stand first in the list: a pick that let a draw at the very bottom
  // of the range match an empty share would return none0 here.
  for (int i = 0; i < 2000; ++i)
    ASSERT_EQ(UI::AdRewardManager::GetReward({&none0, &none1, &five}, random), &five);
  EXPECT_EQ(UI::AdRewardManager::GetReward({}, random), nullptr);
  EXPECT_EQ(UI::AdRewardManager::GetReward({&none0, &none1}, random), nullptr) << "nothing to win";
  // 1 : 3 over many draws.
  LootboxAds one, three;
  one.chance = 1, three.chance = 3;
  int ones = 0;
  constexpr int kDraws = 40000;
  for (int i = 0; i < kDraws; ++i) ones += UI::AdRewardManager::GetReward({&one, &three}, random) == &one;
  // The expected share is 1 / (1 + 3) = 0.25, about 10000 of the 40000 draws. The tolerance
  // accepts 9200 to 10800, roughly nine standard deviations either way.
  EXPECT_NEAR(static_cast<double>(ones) / kDraws, 0.25, 0.02);
}

TEST(AdRewardPanel, TheCooldownCountsFrameTimeAndNoVideoReadyClosesThePanel) {
  engine::testing::Driver d;
  Testing::GameContent().Install();
  AdScreens screens;
  screens.Load();
  d.Step();
  UI::AdRewardUI* panel = screens.panel;
  EXPECT_TRUE(markettest::HasLog(d, "Failed to request update cooldown")) << "no master: the first ask fails";
  EXPECT_EQ(panel->remainingReward, 0) << "the previous state stays";
  // No master answers here, so the state is set by hand; the next step then has a known cool-down
  // to count from.
  panel->remainingReward = 2;
  panel->cooldown = 100;
  // A frame of 0.25 s must take exactly that off: 100 - 0.25 = 99.75. Counting by the fixed
  // physics step would make the result depend on how many such steps fit into the frame.
  d.Step(0.25);
  EXPECT_NEAR(panel->cooldown, 99.75f, 1e-3f) << "frame time, not the physics step";

  screens.videos->ready = false;
  auto* menus = UI::MainMenuPanelManager::instance();
  ASSERT_NE(menus, nullptr);
  menus->OpenAdRewardUI();
  EXPECT_FALSE(UIProbe::Read("AdRewardPanel/Panel").active);
  ASSERT_TRUE(UI::NoticeDialog::instance()->opened());
  EXPECT_EQ(UIProbe::Read("Dialogs/NoticeDialog/Content/Text").text, LMC::GetTermTranslation("No ads to show right now"));
  Click("Dialogs/NoticeDialog/Content/ConfirmButton");
  // Confirming the notice must also release the panel in the menu manager, not just leave it
  // hidden.
  EXPECT_FALSE(menus->isOpenTargetPanel(panel)) << "closed";
  Testing::GameContent().Uninstall();
}

// The real master: a fresh day's record, a watched video and its lootbox, the cool-down after.
TEST(AdRewardRoad, AWatchedVideoClaimsTheLootboxAndTheMasterCountsTheViewAndTheCooldown) {
  Testing::SessionFixture f;
  Testing::ClientWorld& client = f.NewClient();
  ASSERT_TRUE(f.Connect(client));
  ASSERT_TRUE(f.GuestLogin(client, f.RegisterGuest(client, "Ann")).hadAccount);
  AdScreens screens;
  // Loaded after the login, so the panel's first ask goes out on a logged-in connection and can be
  // answered. Without a master the count stays 0, so the 10 waited for below has to come from the
  // answer.
  client.Do([&] { screens.Load(); });
  // The first ask, at start: 10 views and no cool-down, the watch button on.
  ASSERT_TRUE(f.Pump([&] { return client.Get([&] { return screens.panel->remainingReward == 10; }); }));
  client.Do([&] {
    EXPECT_LE(screens.panel->cooldown, 0);
    UI::MainMenuPanelManager::instance()->OpenAdRewardUI();
    EXPECT_TRUE(UIProbe::Read("AdRewardPanel/Panel").active);
  });
  ASSERT_TRUE(f.Pump([&] { return client.Get([] { return AdScreens::WatchShown(); }); }));
  client.Do([&] {
    EXPECT_EQ(AdScreens::Cooldown(), "00:00:00");
    Click("AdRewardPanel/Panel/WatchButton");
    EXPECT_EQ(screens.videos->shown, 1);
    EXPECT_FALSE(UIProbe::Read("AdRewardPanel/Panel").active) << "the panel closes for the video";
    UI::AdManager::instance()->OnRewarded();  // the video was watched to its end
  });
  ASSERT_TRUE(f.Pump([&] { return client.Get([] { return UIProbe::Read("AdRewardPanel/Lootbox").active; }); }));
  client.Step(1.0 / 60);  // the card's first frame wires its button
  client.Do([&] {
    EXPECT_TRUE(AdScreens::CardShown());
    const std::string name = UIProbe::Read("AdRewardPanel/Lootbox/RewardCard/Name").text;
    // Which lootbox is won is not fixed by the test, so the check is on the " x " between name and
    // amount and not on a full text.
    EXPECT_NE(name.find(" x "), std::string::npos) << name;
    EXPECT_FALSE(UI::ErrorDialog::instance()->opened());
    Click("AdRewardPanel/Lootbox/OpenButton");
    EXPECT_TRUE(screens.hub.Has("sound 6")) << "the lootbox opens";
    Click("AdRewardPanel/Lootbox/RewardCard/ConfirmButton");
    EXPECT_FALSE(AdScreens::CardShown());
    // The master's count and cool-down now.
    screens.panel->CheckRemainingAds();
  });
  ASSERT_TRUE(f.Pump([&] { return client.Get([&] { return screens.panel->remainingReward == 9; }); }));
  client.Do([&] {
    // Frames may have passed since the answer, each taking its time off, so a range is checked and
    // not exactly 300 s. The watch button stays hidden although 9 views are left: the cool-down
    // alone is enough to hide it.
    EXPECT_GT(screens.panel->cooldown, 0);
    EXPECT_LE(screens.panel->cooldown, 300);
    EXPECT_FALSE(AdScreens::WatchShown());
    // A second video inside the cool-down: the master refuses, the player is told, no card.
    UI::AdManager::instance()->OnRewarded();
  });
  ASSERT_TRUE(f.Pump([&] { return client.Get([] { return UI::ErrorDialog::instance()->opened(); }); }));
  client.Do([&] {
    EXPECT_FALSE(AdScreens::CardShown());
    EXPECT_EQ(UIProbe::Read("Dialogs/ErrorDialog/Content/Text").text,
              Vessik::Networking::SystemTerms::Translate("PTAL"));
  });
}

// A master that answers as scripted: a negative cool-down, a refused record, refused claims and
// a lootbox the phone's content does not hold.
TEST(AdRewardRoad, ScriptedAnswersOfBadCooldownsRefusalsAndUnknownLootboxesShowNoCard) {
  namespace net = Vessik::Networking;
  Testing::SessionFixture f;
  Testing::ClientWorld& client = f.NewClient();
  ASSERT_TRUE(f.Connect(client));
  ASSERT_TRUE(f.GuestLogin(client, f.RegisterGuest(client, "Ann")).hadAccount);
  // Atomic because the handlers read these on the master's side while the test changes them
  // between rounds.
  std::atomic<bool> refuseRecord{false};
  std::atomic<int> claim{0};  // 0: an unknown lootbox; 1: "NAV"; 2: "NP"
  // Both handlers are replaced before the screens load, so even the panel's first ask gets the
  // scripted answer.
  f.ReplaceHandler(KorvaneOpCode::ObtainAdRewardRecord, [&](const net::IncommingMessagePtr& message) {
    if (refuseRecord) return message->Respond(net::ResponseStatus::Failed);
    engine::NetworkWriter writer;
    // The order is the record's layout: the views left as a 32-bit integer, then the cool-down in
    // seconds as a float.
    writer.Write(std::int32_t{3});
    writer.Write(-5.0f);
    message->Respond(writer.ToArray(), net::ResponseStatus::Success);
  });
  f.ReplaceHandler(KorvaneOpCode::ObtainAdReward, [&](const net::IncommingMessagePtr& message) {
    switch (claim.load()) {
      case 0: return message->Respond(std::int32_t{987654}, net::ResponseStatus::Success);
      case 1: return message->Respond("NAV", net::ResponseStatus::Failed);
      default: return message->Respond("NP", net::ResponseStatus::Failed);
    }
  });
  AdScreens screens;
  client.Do([&] { screens.Load(); });
  ASSERT_TRUE(f.Pump([&] { return client.Get([&] { return screens.panel->remainingReward == 3; }); }));
  client.Do([&] {
    EXPECT_LE(screens.panel->cooldown, 0);
    // The -5 sent must not be kept as it is. The range leaves room for frame time taken off after
    // the value was set to none.
    EXPECT_GT(screens.panel->cooldown, -1) << "a negative cool-down counts as none";
    // The button's own flag is read because this test does not open the panel around it.
    EXPECT_TRUE(screens.panel->watchButton.Get()->gameObject()->activeSelf()) << "the watch button is set on";
    UI::AdManager::instance()->OnRewarded();
  });
  const auto errorShown = [&] { return client.Get([] { return UI::ErrorDialog::instance()->opened(); }); };
  const auto errorText = [&] { return client.Get([] { return UIProbe::Read("Dialogs/ErrorDialog/Content/Text").text; }); };
  ASSERT_TRUE(f.Pump(errorShown));
  // The claim itself succeeded on the wire; the error arises on the phone, which cannot find
  // lootbox 987654 in its content.
  EXPECT_EQ(errorText(), net::SystemTerms::Translate(net::UnknownErrorText)) << "a lootbox the content lacks";
  EXPECT_FALSE(client.Get([] { return AdScreens::CardShown() || UIProbe::Read("AdRewardPanel/Lootbox").active; }));
  for (const auto& [code, text] : {std::pair{1, "NAV"}, std::pair{2, "NP"}}) {
    // The dialog of the round before must be closed first: errorShown would otherwise hold at once
    // and the old text would be read.
    client.Do([] { UI::ErrorDialog::instance()->Close(); });
    claim = code;
    client.Do([] { UI::AdManager::instance()->OnRewarded(); });
    ASSERT_TRUE(f.Pump(errorShown));
    EXPECT_EQ(errorText(), net::SystemTerms::Translate(text));
    EXPECT_FALSE(client.Get([] { return UIProbe::Read("AdRewardPanel/Lootbox").active; }));
  }
  // A refused record keeps the counts the panel had.
  refuseRecord = true;
  bool asked = false;
  client.Do([&] { screens.panel->CheckRemainingAds(); asked = true; });
  ASSERT_TRUE(asked);
  // A refusal changes none of the counts, so there is no new value to wait for; the end of
  // isChecking shows that the answer has been handled.
  ASSERT_TRUE(f.Pump([&] { return client.Get([&] { return !screens.panel->isChecking; }); }));
  client.Do([&] {
    EXPECT_EQ(screens.panel->remainingReward, 3);
    EXPECT_TRUE(screens.panel->watchButton.Get()->gameObject()->activeSelf());
  });
}

// The hub's watch-ads buttons: a stamina video's claim shows the stamina card as a share of the
// stamina capacity; the caller hears of it as soon as the claim is sent.
TEST(AdRewardRoad, AStaminaVideoShowsItsShareOfTheCapacityAndTellsTheCallerAtOnce) {
  Testing::SessionFixture f;
  Testing::ClientWorld& client = f.NewClient();
  ASSERT_TRUE(f.Connect(client));
  ASSERT_TRUE(f.GuestLogin(client, f.RegisterGuest(client, "Ann")).hadAccount);
  AdScreens screens;
  int finished = 0;
  client.Do([&] { screens.Load(); });
  client.Step(1.0 / 60);  // the panel starts: it hears the video service from now on
  client.Do([&] {
    screens.panel->WatchAds(UI::AdRewardType::Stamina, [&] { ++finished; });
    EXPECT_EQ(screens.videos->shown, 1);
    EXPECT_EQ(finished, 0) << "not before the video was watched";
    UI::AdManager::instance()->OnRewarded();
    // Checked in the same client.Do with no pumping between, so the callback cannot have waited
    // for the master's answer.
    EXPECT_EQ(finished, 1) << "right after the claim is sent";
  });
  ASSERT_TRUE(f.Pump([&] { return client.Get([] { return UIProbe::Read("AdRewardPanel/Lootbox").active; }); }));
  client.Do([&] {
    const auto* settings = KorvaneGameSettings::instance();
    const auto* rest = RestSettings::instance();
    ASSERT_TRUE(settings && rest && rest->maxOfflineStamina > 0);
    // The factor 100.0 keeps the division in floating point, and lround rounds halves away from
    // zero: a reward of 1 with a capacity of 8 is 12.5 and shows as 13%. The capacity is asserted
    // above zero first because it is the divisor.
    const long share = std::lround(settings->adStaminaReward * 100.0 / rest->maxOfflineStamina);
    EXPECT_EQ(UIProbe::Read("AdRewardPanel/Lootbox/RewardCard/Name").text,
              LMC::StaminaString() + " x " + std::to_string(share) + "%");
    EXPECT_EQ(UIProbe::Read("AdRewardPanel/Lootbox/RewardCard/Icon").sprite,
              UI::GameUISettingCenter::instance()->staminaSprite);
  });
}

}  // namespace
}  // namespace adrewardtest
