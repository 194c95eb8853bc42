// The hub's status pieces of data/ui/HubStatus.prefab in a signed-in client's world against
// the real master: the level-up notices played from the world's queue one every 5 s, the
// stamina bars and warning, the currencies and the VIP lock, and the rest with its mask.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

#include "client/playerdata/operations/battle_data_manager.h"
#include "client/playerdata/player_data_manager.h"
#include "content/localization/localization_message_center.h"
#include "content/settings/settings_documents.h"
#include "lobby_test_support.h"
#include "ui/lobby/daily_rewards.h"
#include "ui/lobby/hub_status.h"
#include "ui/menus/main_menu_panel_manager.h"
#include "ui/menus/rest_panel.h"
#include "ui/toolkit/focus_mask.h"
#include "ui/toolkit/dialogs.h"

namespace hubstatustest {
namespace {

using Korvane::PlayerDataManager;
using Korvane::UI::UIProbe;

// Ends in a slash for joining to paths inside the prefab, so lookups of the root object itself
// spell out "HubStatus".
constexpr const char* kRoot = "HubStatus/";

std::string Read(const std::string& path) { return UIProbe::Read(kRoot + path).text; }

// The level texts of the notices on screen, oldest first.
std::vector<std::string> Notices() {
  std::vector<std::string> shown;
  auto* parent = UIProbe::Find(std::string(kRoot) + "LevelUps/Notices");
  // A missing hub and a hub with no active notice both give an empty list.
  if (!parent) return shown;
  for (int i = 0; i < parent->transform()->childCount(); ++i) {
    auto* notice = parent->transform()->GetChild(i)->gameObject();
    if (notice->activeInHierarchy()) shown.push_back(notice->GetComponent<Korvane::UI::UILevelUpObject>()->levelText->text);
  }
  return shown;
}

// Publishes a fresh record on each call, so one call is one level change for whatever listens to
// PlayerDataManager. It acts on the current world and is therefore called inside a client's Do.
void PlayerLevel(std::uint32_t level) {
  auto leveling = std::make_shared<Korvane::LevelingData>();
  leveling->level = level;
  PlayerDataManager::SetLevelingData(leveling);
}

void Stamina(int stamina) {
  auto rest = std::make_shared<Korvane::RestData>();
  rest->stamina = stamina;
  PlayerDataManager::SetRestData(rest);
}

// HubStart can run more than once in a test: destroying "HubStatus" and starting again stands for
// leaving the hub for a match and coming back.
class HubStatus : public lobbytest::LobbyRoad {
 protected:
  void HubStart(Korvane::Testing::ClientWorld& client) {
    client.Do([] { ASSERT_TRUE(lobbytest::LoadTemplate("ui/HubStatus.prefab")); });
    // A frame this short lets the new objects start while using up next to nothing of the 5 s
    // between notices.
    client.Step(0.02);
  }
  // Game time passes in frames of 0.1 s.
  static void Pass(Korvane::Testing::ClientWorld& client, double seconds) {
    // The small tolerance absorbs rounding: ten additions of 0.1 give slightly less than 1.0, and
    // without it Pass(client, 1.0) would run an eleventh frame.
    for (double t = 0; t < seconds - 1e-6; t += 0.1) client.Step(0.1);
  }
};

TEST_F(HubStatus, LevelUpsOfAMatchShowOnReturnOneEvery5sAndANewOneShowsAtOnce) {
  auto& ann = SignedIn("Ann");
  // The first hub subscribes the world's queue; the match then plays without it.
  HubStart(ann);
  // The queue is not part of the destroyed object, so the level-ups below are still counted with
  // no hub in the world.
  ann.Do([] { engine::Object::DestroyImmediate(UIProbe::Find("HubStatus")); });
  ann.Do([] {
    PlayerLevel(2);
    PlayerLevel(3);
    // Battle-pass experience without a level change queues nothing.
    Korvane::PlayerBattleLevelingData pass;
    pass.level = 1;
    pass.experience = 40;
    Korvane::PlayerBattleDataManager::instance().SetLevelingData(pass);
    // Levels 2 and 3 make up the two; the battle pass adds none.
    EXPECT_EQ(Korvane::UI::LevelUpHandler::LevelUpCount(), 2);
  });

  HubStart(ann);
  ann.Do([] {
    EXPECT_EQ(Notices(), (std::vector<std::string>{"Lv 2"})) << "the first at once";
    auto* notice = UIProbe::Find(std::string(kRoot) + "LevelUps/Notices")->transform()->GetChild(0)->gameObject();
    EXPECT_EQ(notice->GetComponent<Korvane::UI::UILevelUpObject>()->titleText->text,
              LocalizationMessageCenter::GetTermTranslation("LEVEL UP"));
  });
  // With the 0.02 s of the hub's start this makes 4.52 s, just short of the change; the next
  // second brings it to 5.52 s, just past it.
  Pass(ann, 4.5);
  ann.Do([] { EXPECT_EQ(Notices(), (std::vector<std::string>{"Lv 2"})); });
  Pass(ann, 1.0);
  ann.Do([] { EXPECT_EQ(Notices(), (std::vector<std::string>{"Lv 3"})) << "5 s later, the first gone"; });
  // Long enough for the last notice to run out as well, which leaves the list empty for the next
  // part.
  Pass(ann, 6);
  ann.Do([] { EXPECT_TRUE(Notices().empty()); });

  // A level-up while a notice shows spawns at once.
  ann.Do([] { PlayerLevel(4); });
  // After one second "Lv 4" is still on screen, which is the state the next level-ups need.
  Pass(ann, 1);
  ann.Do([] {
    PlayerLevel(5);
    Korvane::PlayerBattleLevelingData pass;
    // The pass was at level 1 before, so this is a real change and earns a notice of its own, "Lv
    // 2", beside the player's levels 4 and 5.
    pass.level = 2;
    Korvane::PlayerBattleDataManager::instance().SetLevelingData(pass);
    EXPECT_EQ(Notices(), (std::vector<std::string>{"Lv 4", "Lv 5", "Lv 2"}));
    // Notices spawned at once leave nothing waiting in the queue.
    EXPECT_EQ(Korvane::UI::LevelUpHandler::LevelUpCount(), 0);
  });
}

TEST_F(HubStatus, LevelUpsWaitWhileTheDailyCalendarIsOpenAtTheHubStart) {
  auto& bob = SignedIn("Bob");
  bob.Do([] {
    ASSERT_TRUE(lobbytest::LoadTemplate("ui/DailyRewards.prefab"));
    auto* calendar = Korvane::UI::DailyRewardsUI::instance();
    ASSERT_NE(calendar, nullptr);
    // The calendar has to be open before the hub starts, as its state at the start is what holds
    // the notices back.
    calendar->dailyRewardPanel->SetActive(true);
  });
  // This first start is there to subscribe the queue; the level gained after the hub is destroyed
  // then waits for the second start.
  HubStart(bob);
  bob.Do([] { engine::Object::DestroyImmediate(UIProbe::Find("HubStatus")); });
  bob.Do([] { PlayerLevel(2); });
  HubStart(bob);
  // Longer than the 5 s interval, so an empty list is due to the calendar and not to the timing.
  Pass(bob, 6);
  bob.Do([] {
    EXPECT_TRUE(Notices().empty()) << "the calendar is open";
    Korvane::UI::DailyRewardsUI::instance()->dailyRewardPanel->SetActive(false);
    // The close event is raised by hand once the panel is hidden, and the notice appears within
    // that call, without a frame in between.
    Korvane::UI::DailyRewardsUI::instance()->OnDailyRewardClose.Invoke();
    EXPECT_EQ(Notices(), (std::vector<std::string>{"Lv 2"}));
  });
}

TEST_F(HubStatus, StaminaBarsShowTheShareOfTheMaximumAndAboveIt) {
  auto& cid = SignedIn("Cid");
  HubStart(cid);
  struct Case {
    int stamina, maximum;
    float bar, extra;
    const char* text;
  };
  // The bar holds the share up to 1 and the extra bar what lies above it: 150 of 100 gives 1 and
  // 0.5, 240 of 120 fills both. 33 of 200 is 16.5 percent and reads "16%", not "17%".
  for (const Case& c : {Case{150, 100, 1.f, 0.5f, "150%"}, Case{33, 200, 0.165f, 0.f, "16%"},
                        Case{240, 120, 1.f, 1.f, "200%"}, Case{0, 100, 0.f, 0.f, "0%"}}) {
    SCOPED_TRACE(c.text);
    Korvane::RestSettings settings;
    settings.maxOfflineStamina = c.maximum;
    // Declared after the settings it is given the address of, so it is destroyed before them at
    // the end of each case.
    lobbytest::ContentInPlace<Korvane::RestSettings> mine(cid, &settings);
    cid.Do([&] {
      // Stamina is published after the maximum is in place, so the bars are worked out from this
      // case's numbers.
      Stamina(c.stamina);
      auto* ui = Korvane::UI::StaminaUI::instance();
      ASSERT_NE(ui, nullptr);
      EXPECT_FLOAT_EQ(ui->bar->value(), c.bar);
      EXPECT_FLOAT_EQ(ui->extraBar->value(), c.extra);
      EXPECT_EQ(Read("Stamina/Percentage"), c.text);
      // The warning belongs to exactly zero; a low share such as 16% does not show it.
      EXPECT_EQ(UIProbe::Read(std::string(kRoot) + "Stamina/Warning").active, c.stamina == 0);
    });
  }
}

TEST_F(HubStatus, NoStaminaWarnsOnceAndWaitsForThePanelsToClose) {
  auto& dee = SignedIn("Dee");
  // The dialog and the panel manager are loaded ahead of the hub because the warning needs both.
  // Starting at 10 makes the later 0 a fall.
  dee.Do([] {
    ASSERT_TRUE(lobbytest::LoadTemplate("ui/Dialogs.prefab"));
    ASSERT_TRUE(lobbytest::LoadTemplate("ui/HubMenu.prefab"));
    Stamina(10);
  });
  HubStart(dee);
  const auto dialogOpen = [] { return Korvane::UI::WarningDialog::instance()->opened(); };
  dee.Do([&] {
    Stamina(0);
    EXPECT_TRUE(UIProbe::Read(std::string(kRoot) + "Stamina/Warning").active);
    EXPECT_TRUE(dialogOpen());
    EXPECT_EQ(Korvane::UI::WarningDialog::instance()->dialogText->text,
              LocalizationMessageCenter::GetTermTranslation("NoStaminaNoReward"));
    Korvane::UI::WarningDialog::instance()->Close();
  });
  // Stamina stays at 0 for these ten frames, so a dialog raised by the value and not by the fall
  // would open again.
  Pass(dee, 1);
  dee.Do([&] { EXPECT_FALSE(dialogOpen()) << "once, not each frame"; });

  // Stamina rises and falls again while a panel is open: the warning at once, the dialog later.
  dee.Do([] { Stamina(5); });
  // A frame passes with stamina above zero before it falls again, so the second fall counts as a
  // new one.
  dee.Step(0.1);
  dee.Do([&] {
    Korvane::UI::MainMenuPanelManager::instance()->OpenEmotesUIPanel();
    ASSERT_TRUE(Korvane::UI::MainMenuPanelManager::instance()->hasPanelActive());
    Stamina(0);
    EXPECT_TRUE(UIProbe::Read(std::string(kRoot) + "Stamina/Warning").active);
  });
  Pass(dee, 1);
  dee.Do([&] {
    EXPECT_FALSE(dialogOpen());
    auto* panels = Korvane::UI::MainMenuPanelManager::instance();
    panels->ClosePanel({panels->emotesPanel.Get()});
  });
  // Nothing changes the stamina here; the frames after the panel closes are what bring up the
  // postponed dialog.
  Pass(dee, 1);
  dee.Do([&] { EXPECT_TRUE(dialogOpen()) << "after the panels closed"; });
}

TEST_F(HubStatus, CurrenciesAndTheVipLockMirrorThePlayersRecords) {
  auto& eve = SignedIn("Eve");
  HubStart(eve);
  eve.Do([] {
    auto currency = std::make_shared<Korvane::CurrencyData>();
    currency->Diamond = 12;
    currency->Coin = 3400;
    currency->Medal = 5;
    // Above 2147483647, the largest signed 32-bit value; read as signed it would show as
    // -294967296.
    currency->Copper = 4000000000u;
    currency->Steel = 77;
    PlayerDataManager::SetCurrencyData(currency);
    EXPECT_EQ(Read("Currencies/Diamond"), "12");
    EXPECT_EQ(Read("Currencies/Coin"), "3400");
    EXPECT_EQ(Read("Currencies/Medal"), "5");
    EXPECT_EQ(Read("Currencies/Copper"), "4000000000");
    EXPECT_EQ(Read("Currencies/Silver"), "77") << "the steel amount";

    auto vip = std::make_shared<Korvane::VIPSubscriptionData>();
    // One second in the past is enough to count as ended, which locks the button.
    vip->subscriptionEndTime = std::chrono::system_clock::now() - std::chrono::seconds(1);
    PlayerDataManager::SetVIPSubscriptionData(vip);
    EXPECT_FALSE(UIProbe::Read(std::string(kRoot) + "VipButton").interactable);
    EXPECT_TRUE(UIProbe::Read(std::string(kRoot) + "VipButton/Lock").active);
    // A new record is made for the second case, so the one already handed over is not altered
    // behind its holder's back.
    vip = std::make_shared<Korvane::VIPSubscriptionData>();
    vip->subscriptionEndTime = std::chrono::system_clock::now() + std::chrono::hours(1);
    PlayerDataManager::SetVIPSubscriptionData(vip);
    EXPECT_TRUE(UIProbe::Read(std::string(kRoot) + "VipButton").interactable);
    EXPECT_FALSE(UIProbe::Read(std::string(kRoot) + "VipButton/Lock").active);
  });
}

TEST_F(HubStatus, TheRestButtonTogglesTheRestAndItsMaskStepsAsideWhileAPanelIsOpen) {
  auto& fay = SignedIn("Fay");
  fay.Do([] { ASSERT_TRUE(lobbytest::LoadTemplate("ui/HubMenu.prefab")); });
  HubStart(fay);
  fay.Do([] {
    engine::GameObject* rest = UIProbe::Find(std::string(kRoot) + "RestPanel");
    engine::GameObject* maskObject = UIProbe::Find(std::string(kRoot) + "RestPanel/Mask");
    engine::GameObject* restButton = UIProbe::Find(std::string(kRoot) + "Stamina/RestButton");
    ASSERT_TRUE(rest && maskObject && restButton);
    auto* mask = maskObject->GetComponent<KorvaneUI::UIEventMask>();
    auto* panels = Korvane::UI::MainMenuPanelManager::instance();
    ASSERT_TRUE(mask && panels);
    auto* stamina = Korvane::UI::StaminaUI::instance();
    EXPECT_FALSE(rest->activeSelf());

    // Resting closes what is open; the mask lets only the rest button through.
    panels->OpenEmotesUIPanel();
    // The click is asserted because everything after it depends on the rest having begun.
    ASSERT_TRUE(restButton->GetComponent<engine::Button>()->Click());
    EXPECT_FALSE(panels->hasPanelActive());
    EXPECT_TRUE(rest->activeSelf());
    EXPECT_TRUE(maskObject->activeInHierarchy());
    // The rest button must stay reachable through the mask, since clicking it again is how this
    // test ends the rest.
    ASSERT_EQ(mask->targets().size(), 1u);
    EXPECT_EQ(mask->targets()[0].Get(), restButton);
    EXPECT_EQ(mask->focus(), restButton);
    EXPECT_TRUE(stamina->isResting);

    // A panel opened over the rest takes the mask away; closing the panels brings it back.
    panels->OpenEmotesUIPanel();
    EXPECT_TRUE(mask->targets().empty());
    EXPECT_FALSE(maskObject->activeSelf());
    // The same call closes the panel when it is already open, so here it acts as the close.
    panels->OpenEmotesUIPanel();
    EXPECT_FALSE(panels->hasPanelActive());
    EXPECT_EQ(mask->targets().size(), 1u);
    EXPECT_TRUE(maskObject->activeSelf());

    // The second click undoes all of it: the panel hides, the mask drops its target and the
    // resting flag clears.
    ASSERT_TRUE(restButton->GetComponent<engine::Button>()->Click());
    EXPECT_FALSE(rest->activeSelf());
    EXPECT_TRUE(mask->targets().empty());
    EXPECT_FALSE(stamina->isResting);
  });
}

}  // namespace
}  // namespace hubstatustest
