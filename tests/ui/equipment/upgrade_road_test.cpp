// The upgrade and the level reset against the real master on loopback: the shipped gun 200
// (three steps in data/itemdatabase) upgraded from the weapon page with 5402 and reset from
// its box with 5404, each page redrawing from the master's 5025 push only.

#include <algorithm>
#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "client/playerdata/player_data_manager.h"
#include "client/session/session_fixture.h"
#include "engine/core/game_object.h"
#include "content/localization/localization_message_center.h"
#include "content/localization/localization_table.h"
#include "gameops/game_ops_module.h"
#include "masterserver/net/refusal_text.h"
#include "masterserver/net/system_terms.h"
#include "playerdata/korvane_op_code.h"
#include "ui/toolkit/system_msg_terms.h"
#include "ui/equipment/upgrade_pages.h"
#include "ui/toolkit/dialogs.h"
#include "ui/toolkit/multi_message_dialog.h"
#include "ui/toolkit/probe.h"
#include "ui/toolkit/toolkit_test_support.h"
#include "tutorial_test_support.h"

namespace upgraderoadtest {
namespace {

using namespace Korvane;
using UI::UIProbe;

// Plays whole upgrades and resets between a client world and a master, and checks the page, the
// dialogs and the balances afterwards. UpgradeRoad plants the gun's level and the coins in the
// master's record at sign-in, signs a guest in and opens the weapon page. The tests touch client
// objects inside client.Do or client.Get, and use Pump to wait for what the master's reply brings
// about. The last test swaps two of the master's handlers for one that refuses or stays silent.
constexpr const char* kWeapon = "UpgradeUI/UpgradePanel/WeaponPage";
constexpr std::uint32_t kGun = 200;

// Returns void because the fatal ASSERT macros need it. A failed one leaves this function only;
// the caller goes on, with the test marked as failed.
void Click(const std::string& path) {
  engine::GameObject* object = UIProbe::Find(path);
  ASSERT_NE(object, nullptr) << path;
  ASSERT_TRUE(object->GetComponent<engine::Button>()->Click()) << path;
}

// A master whose new records own the gun at `level` with these balances.
struct UpgradeRoad {
  // The lambdas capture level and coins by value, since sign-in comes after this constructor has
  // returned.
  UpgradeRoad(std::uint32_t level, std::uint32_t coins)
      : f([level, coins](engine::GameObject& master) {
          master.GetComponent<GameOps::GameOpsModule>()->AddSignInRecordChange(
              [level, coins](GameOps::GameOpsModule&, PlayerData& record) {
                bool owned = false;
                // A record that already lists the gun gets its level set in place; otherwise the
                // gun is added, so this callback never lists it twice.
                for (OwnedItemInfo& item : record.InventoryData->items)
                  if (item.itemID == kGun) item.itemLevel = level, owned = true;
                if (!owned) record.InventoryData->items.push_back({kGun, level});
                record.CurrencyData->Coin = coins;
                // Exactly the steel and copper that the first step costs, so an upgrade from level
                // 0 can be paid.
                record.CurrencyData->Steel = 5;
                record.CurrencyData->Copper = 20;
                return static_cast<std::uint32_t>(InventoryPart | CurrencyPart);
              });
        }) {}

  // Signed in, the panel's templates in, the primary weapon page open on the gun.
  bool Open() {
    // RegisterGuest runs first, as an argument of GuestLogin, and the login must find the account
    // it made. A failure here returns false before a client screen is touched.
    if (!f.Connect(client) || !f.GuestLogin(client, f.RegisterGuest(client, "Ann")).hadAccount) return false;
    bool opened = false;
    client.Do([&] {
      UI::UpgradeServices::Get().playSound = [this](UI::UISoundType type) { sounds.push_back(type); };
      for (const char* file : {"ui/GameUISettingCenter.prefab", "ui/Dialogs.prefab", "ui/UpgradePanel.prefab"})
        EXPECT_TRUE(toolkittest::LoadTemplate(file)) << file;
      // The loadout is put in order before the panel opens, because the weapon page is to come up
      // on the equipped gun.
      PlayerDataManager::FixPlayerLoadouts();
      UIProbe::Find("UpgradeUI/UpgradePanel")->SetActive(true);
      Click("UpgradeUI/UpgradePanel/Category/PrimaryWeapon");
      // A page open on another weapon would make the later label checks meaningless, so Open
      // succeeds only with gun 200 as the equipped primary.
      opened = PlayerDataManager::GetEquippedWeaponItem(0, WeaponType::PrimaryWeapon) != nullptr &&
               PlayerDataManager::GetEquippedWeaponItem(0, WeaponType::PrimaryWeapon)->GetID() == kGun;
    });
    return opened;
  }
  std::string Read(const std::string& leaf) {
    return client.Get([&] { return UIProbe::Read(std::string(kWeapon) + "/" + leaf).text; });
  }
  bool Heard(UI::UISoundType type) {
    return client.Get([&] { return std::find(sounds.begin(), sounds.end(), type) != sounds.end(); });
  }

  Testing::SessionFixture f;
  Testing::ClientWorld& client = f.NewClient();
  std::vector<UI::UISoundType> sounds;
};

TEST(UpgradeRoad, ConfirmingSendsTheUpgradeAndThePushBringsTheNextLevel) {
  // 600 coins pay for the 500 of the first step and leave the 100 checked below.
  UpgradeRoad road(/*level=*/0, /*coins=*/600);
  ASSERT_TRUE(road.Open());
  EXPECT_EQ(road.Read("Level"), "LV  1 / 4");
  EXPECT_EQ(road.Read("Costs/Coin/Amount"), "500");
  EXPECT_EQ(road.Read("Costs/Steel/Amount"), "x 5");
  EXPECT_EQ(road.Read("Costs/Copper/Amount"), "x 20");

  road.client.Do([&] {
    Click(std::string(kWeapon) + "/UpgradeButton");
    Click("Dialogs/CommonConfirmDialog/Content/ConfirmButton");
    // Checked in the same Do as the clicks, ahead of the first Pump: the box is open and the label
    // is still the old one until the master answers.
    EXPECT_TRUE(UI::LoadingDialog::instance()->opened()) << "processing";
    EXPECT_EQ(UIProbe::Read(std::string(kWeapon) + "/Level").text, "LV  1 / 4") << "the client changes nothing";
  });
  // The push that changes the level and the answer that plays the sound are awaited apart, so the
  // test leans on neither order.
  ASSERT_TRUE(road.f.Pump([&] { return road.Read("Level") == "LV  2 / 4"; }));
  ASSERT_TRUE(road.f.Pump([&] { return road.Heard(UI::UISoundType::MissionComplete); }));
  road.client.Do([&] {
    EXPECT_FALSE(UI::LoadingDialog::instance()->opened());
    EXPECT_FALSE(UI::WarningDialog::instance()->opened());
    EXPECT_TRUE(UIProbe::Read("UpgradeUI/UpgradeNotification/Panel").active);
    EXPECT_EQ(UIProbe::Read("UpgradeUI/UpgradeNotification/Panel/Text").text, "Gears");
    EXPECT_EQ(PlayerDataManager::GetCurrencyData().coin, 100u) << "the master charged the step";
    EXPECT_EQ(UIProbe::Read(std::string(kWeapon) + "/Costs/Coin/Amount").text, "1,000");
    EXPECT_TRUE(UIProbe::Read(std::string(kWeapon) + "/LevelReset").active) << "level 1 can be reset";
    EXPECT_EQ(UIProbe::Read(std::string(kWeapon) + "/LevelReset/Level").text, "2");
  });
}

// During the upgrade lesson the successful upgrade finishes it.
TEST(UpgradeRoad, ASuccessfulUpgradeDuringTheLessonReportsTheWeaponUpgraded) {
  UpgradeRoad road(/*level=*/0, /*coins=*/600);
  std::unique_ptr<equipmenttest::OneMissionTutorial> lesson;
  // Made inside the client's world, where its manager object has to live, and before Open, so the
  // screens find a running lesson when they open.
  road.client.Do([&] { lesson = std::make_unique<equipmenttest::OneMissionTutorial>(TutorialMissionType::Upgrade); });
  ASSERT_TRUE(road.Open());
  road.client.Do([&] {
    EXPECT_EQ(lesson->manager->interactionState, TutorialInteractionState::UpgradeWeapon);
    Click(std::string(kWeapon) + "/UpgradeButton");
    EXPECT_EQ(lesson->manager->interactionState, TutorialInteractionState::DisableTheBlocker);
    Click("Dialogs/CommonConfirmDialog/Content/ConfirmButton");
  });
  ASSERT_TRUE(road.f.Pump([&] { return road.Heard(UI::UISoundType::MissionComplete); }));
  EXPECT_EQ(road.client.Get([&] { return lesson->manager->interactionState; }), TutorialInteractionState::WeaponUpgraded);
  // The destructor destroys a scene object, so it runs inside the client's world and not at the
  // end of the test.
  road.client.Do([&] { lesson.reset(); });
}

TEST(UpgradeRoad, AtTheTopTheResetDialogSendsTheResetAndThePushBringsTheFirstLevel) {
  // Three steps make 3 the top level, shown as 4 / 4. The 5,000 coins cover the 4,450 of the reset
  // and leave 550.
  UpgradeRoad road(/*level=*/3, /*coins=*/5000);
  ASSERT_TRUE(road.Open());
  EXPECT_EQ(road.Read("Level"), "LV  4 / 4");
  road.client.Do([&] {
    EXPECT_FALSE(UIProbe::Read(std::string(kWeapon) + "/UpgradeButton").active) << "no step left to buy";
    EXPECT_EQ(UIProbe::Read(std::string(kWeapon) + "/LevelReset/Level").text, "4");
    Click(std::string(kWeapon) + "/LevelReset/ResetButton");
    EXPECT_EQ(UIProbe::Read("UpgradeUI/LevelResetDialog/Content/LevelDesc").text, "LV 4 >> LV 1");
    // 250 + (5 + 10 + 15) steel x 100 + (20 + 40 + 60) copper x 10
    EXPECT_NE(UIProbe::Read("UpgradeUI/LevelResetDialog/Content/Cost").text.find("4,450"), std::string::npos);
    Click("UpgradeUI/LevelResetDialog/Content/YesButton");
    EXPECT_FALSE(UIProbe::Read("UpgradeUI/LevelResetDialog/Content").active);
  });
  ASSERT_TRUE(road.f.Pump([&] { return road.Read("Level") == "LV  1 / 4"; }));
  ASSERT_TRUE(road.f.Pump([&] { return road.Heard(UI::UISoundType::Purchase); }));
  road.client.Do([&] {
    EXPECT_FALSE(UI::ErrorDialog::instance()->opened());
    EXPECT_EQ(PlayerDataManager::GetCurrencyData().coin, 550u);
    // 5 held + 5 + 10 + 15 returned = 35; the copper below is 20 + 20 + 40 + 60 = 140.
    EXPECT_EQ(PlayerDataManager::GetCurrencyData().steel, 35u) << "the steps' steel came back";
    EXPECT_EQ(PlayerDataManager::GetCurrencyData().copper, 140u);
    EXPECT_FALSE(UIProbe::Read(std::string(kWeapon) + "/LevelReset").active) << "level 0 hides the box";
  });
}

// The master's refusals of 5402 and 5404, and an upgrade it never answers: the loading box
// closes and the code's text shows (the warning dialog on the weapon page, the error dialog
// for the reset) with the error sound; the level and the balances stay.
TEST(UpgradeRoad, RefusalsAndATimeOutShowTheTranslatedTextAndChangeNothing) {
  namespace net = Vessik::Networking;
  // Level 1 of 3 keeps both requests possible: a step is left to buy, and there is one to reset.
  UpgradeRoad road(/*level=*/1, /*coins=*/5000);
  std::atomic<int> asked{0};
  std::mutex lock;
  std::string refusal;  // the refusal's code, none when empty
  std::atomic<bool> silent{false};
  const auto refuse = [&](const net::IncommingMessagePtr& message) {
    // Counted before the silent check, so a request that gets no answer can still be seen to
    // arrive.
    ++asked;
    if (silent) return;
    std::string code;
    {
      // The lock covers the copy only; the reply is sent without holding it.
      std::lock_guard guard(lock);
      code = refusal;
    }
    if (code.empty()) message->Respond(net::ResponseStatus::Failed);
    else message->Respond(code, net::ResponseStatus::Failed);
  };
  road.f.ReplaceHandler(KorvaneOpCode::UpgradeItem, refuse);
  road.f.ReplaceHandler(KorvaneOpCode::DisintegrateItem, refuse);
  ASSERT_TRUE(road.Open());
  // IU and NAFF get texts known to the test; IO and IR have none set here, so their expected text
  // is asked of the same translator.
  road.client.Do([] {
    net::SystemTerms::SetTranslator([](std::string_view code) { return SystemMsg::GetTranslateSystemTerm(code); });
    LocalizationTable::instance().SetTerm("IU", {"This item cannot be upgraded"});
    LocalizationTable::instance().SetTerm("NAFF", {"Not enough for that"});
  });
  const std::string unknown =
      road.client.Get([] { return LocalizationMessageCenter::GetTermTranslation(net::UnknownErrorText); });
  const std::string timeOut = road.client.Get([] { return LocalizationMessageCenter::GetTermTranslation("Time out"); });
  // One row of the table. An empty code means a refusal sent without one, and unanswered overrides
  // it with silence.
  struct Case {
    const char* what;
    bool reset;
    const char* code;
    std::string text;
    bool unanswered = false;
  };
  const Case cases[] = {
      {"upgrade refused IU", false, "IU", "This item cannot be upgraded"},
      {"upgrade refused NAFF", false, "NAFF", "Not enough for that"},
      {"upgrade refused without a text", false, "", unknown},
      {"upgrade unanswered", false, "", timeOut, true},
      {"reset refused IO", true, "IO", road.client.Get([] { return SystemMsg::GetTranslateSystemTerm("IO"); })},
      {"reset refused IR", true, "IR", road.client.Get([] { return SystemMsg::GetTranslateSystemTerm("IR"); })},
  };
  // The cases share one signed-in client, so each clears the sounds and closes both dialogs first;
  // leftovers from the case before would satisfy the wait at once.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    {
      std::lock_guard guard(lock);
      refusal = c.code;
    }
    silent = c.unanswered;
    const int before = asked;
    road.client.Do([&] {
      road.sounds.clear();
      UI::WarningDialog::instance()->Close();
      UI::ErrorDialog::instance()->Close();
      if (c.reset) {
        Click(std::string(kWeapon) + "/LevelReset/ResetButton");
        Click("UpgradeUI/LevelResetDialog/Content/YesButton");
      } else {
        Click(std::string(kWeapon) + "/UpgradeButton");
        Click("Dialogs/CommonConfirmDialog/Content/ConfirmButton");
      }
    });
    if (c.unanswered) {
      // The clock is moved on only after the request has reached the master, so the timeout is
      // that of an unanswered request.
      ASSERT_TRUE(road.f.Pump([&] { return asked > before; }));
      // 300 steps of 0.25 s make 75 seconds on the client's clock, enough for the request to time
      // out.
      for (int quarter = 0; quarter < 4 * 75; ++quarter) road.client.Step(0.25);  // the phone's clock runs out
    }
    const auto shown = [&] {
      return road.client.Get([&] {
        return c.reset ? UI::ErrorDialog::instance()->opened() : UI::WarningDialog::instance()->opened();
      });
    };
    ASSERT_TRUE(road.f.Pump(shown));
    road.client.Do([&] {
      const std::string dialog = c.reset ? "Dialogs/ErrorDialog" : "Dialogs/WarningDialog";
      EXPECT_EQ(UIProbe::Read(dialog + "/Content/Text").text, c.text);
      EXPECT_FALSE(UI::LoadingDialog::instance()->opened());
      EXPECT_NE(std::find(road.sounds.begin(), road.sounds.end(), UI::UISoundType::Error), road.sounds.end());
      EXPECT_EQ(UIProbe::Read(std::string(kWeapon) + "/Level").text, "LV  2 / 4") << "the level stays";
      EXPECT_EQ(PlayerDataManager::GetCurrencyData().coin, 5000u) << "the balance stays";
    });
  }
}

}  // namespace
}  // namespace upgraderoadtest
