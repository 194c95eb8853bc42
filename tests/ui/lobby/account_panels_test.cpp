// The hub's profile, redeem-code and report screens of data/ui/AccountPanels.prefab in a
// signed-in client's world against the real master with its database.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>

#include "client/playerdata/player_data_manager.h"
#include "client/session/network_event_listener.h"
#include "client/session/safe_zone_login_setting.h"
#include "engine/prefs/player_prefs.h"
#include "engine/prefs/protected_store.h"
#include "client/session/session_fixture.h"
#include "content/localization/localization_message_center.h"
#include "engine/core/game_object.h"
#include "gameops/economy_ops_module.h"
#include "gameops/economy_store.h"
#include "masterserver/net/incomming_message.h"
#include "playerdata/korvane_op_code.h"
#include "ui/lobby/hub_menu_loading.h"
#include "ui/lobby/profile_panel.h"
#include "ui/menus/account_forms.h"
#include "ui/menus/main_menu_panel_manager.h"
#include "ui/menus/ui_motion_manager.h"
#include "ui/toolkit/dialogs.h"
#include "ui/toolkit/probe.h"
#include "ui/toolkit/system_msg_terms.h"
#include "ui/toolkit/toolkit_test_support.h"
#include "ui/lobby/install.h"

namespace accountpanelstest {
namespace {

using namespace Korvane;
using UI::UIProbe;
namespace net = Vessik::Networking;

// Takes a path below the AccountPanels root, so "ProfilePanel/Level" is looked up as
// "AccountPanels/ProfilePanel/Level". Dialogs have their own root and are read through NoticeText
// and ErrorText.
UI::UIProbeReading Read(const std::string& path) { return UIProbe::Read("AccountPanels/" + path); }
// False covers three cases: no such object, no Button on it, or a button that did not take the
// press. A true result says only that the press was taken, not that anything came of it.
bool Click(const std::string& path) {
  auto* object = UIProbe::Find("AccountPanels/" + path);
  auto* button = object ? object->GetComponent<engine::Button>() : nullptr;
  return button && button->Click();
}
// Sets the field's text directly. A missing object is a fatal failure, but that leaves only this
// helper, and the caller's next lines still run. The object found must carry an InputField.
void Type(const std::string& path, const std::string& text) {
  auto* object = UIProbe::Find("AccountPanels/" + path);
  ASSERT_NE(object, nullptr) << path;
  object->GetComponent<engine::InputField>()->text = text;
}
// What an input field holds (the probe reads labels).
std::string Typed(const std::string& path) {
  auto* object = UIProbe::Find("AccountPanels/" + path);
  auto* field = object ? object->GetComponent<engine::InputField>() : nullptr;
  // The marker keeps a missing field apart from an empty one, since several tests expect exactly
  // "".
  return field ? field->text : "<none>";
}
std::string NoticeText() { return UIProbe::Read("Dialogs/NoticeDialog/Content/Text").text; }
std::string ErrorText() { return UIProbe::Read("Dialogs/ErrorDialog/Content/Text").text; }
UI::MainMenuPanelManager* Menus() { return UI::MainMenuPanelManager::instance(); }

// Each test starts as the guest "Ann", signed in to the master with the account panels loaded and
// none opened yet. Panels are opened through the menu manager, and UI objects are reached inside
// client.Do or client.Get so that they resolve in the client's world.
class AccountPanels : public ::testing::Test {
 protected:
  AccountPanels()
      : f([this](engine::GameObject& master) { economy = master.GetComponent<GameOps::EconomyOpsModule>(); }) {}

  void SetUp() override {
    client.Do([] { NetworkEventListener::Initialize(); });
    // A fatal failure here or at the sign-in ends the set-up, and gtest then skips the test body,
    // so no test runs against a client that is not signed in.
    ASSERT_TRUE(f.Connect(client));
    ASSERT_TRUE(f.GuestLogin(client, f.RegisterGuest(client, "Ann")).hadAccount);
    client.Do([] {
      Korvane::ui::lobby::RegisterTypes();
      for (const char* file : {"ui/Dialogs.prefab", "ui/HubMenu.prefab", "ui/AccountPanels.prefab"})
        ASSERT_TRUE(toolkittest::LoadTemplate(file)) << file;
    });
    client.Step(0.001);
    // Checked once here because Open and the tests use Menus() and its panels without testing them
    // for null.
    ASSERT_TRUE(client.Get([] { return Menus() && Menus()->profileUIPanel.Get() && Menus()->redeemPanel.Get(); }))
        << "the hub's one manager names the account panels";
  }
  // Runs the panel slides to their end.
  void Settle() {
    // Stops at the first idle frame, or after 200 frames of 0.05 s, which is 10 s of game time.
    // The assertion after the loop turns a slide that never ends into a failure instead of a hang.
    for (int frame = 0; frame < 200 && !client.Get([] { return UI::UIMotionManager::instance()->idle(); }); ++frame)
      client.Step(0.05);
    ASSERT_TRUE(client.Get([] { return UI::UIMotionManager::instance()->idle(); }));
  }
  // Takes the manager's method to call, so profile and redeem share one path. It returns only when
  // the slides are over, so a Read after it sees the final active flags. OpenRedeemPanel toggles:
  // calling it on an open panel closes that panel.
  void Open(void (UI::MainMenuPanelManager::*open)()) {
    client.Do([open] { (Menus()->*open)(); });
    Settle();
  }
  // Steps the client's game time on by `seconds`, a frame at a time.
  void Wait(double seconds) {
    // Rounds up to whole frames: 30.5 s is 122 frames of 0.25 s. A quarter is exact in binary, so
    // the sum does not drift and no extra frame slips in.
    for (double t = 0; t < seconds; t += 0.25) client.Step(0.25);
  }

  // The order of these members matters. economy gets its null default before f is built, so a
  // value stored by f's callback is not overwritten by that default, and client is made from f, so
  // f must come first.
  GameOps::EconomyOpsModule* economy = nullptr;
  Testing::SessionFixture f;
  Testing::ClientWorld& client = f.NewClient();
};

// ---- profile ----

TEST_F(AccountPanels, TheProfileShowsTheRecordAndRedrawsEveryFieldAtACurrencyChange) {
  // The record is set before the panel opens, so the first draw has to read what is already held
  // rather than wait for a change.
  client.Do([] {
    auto leveling = std::make_shared<LevelingData>();
    leveling->level = 1;
    leveling->experience = 75;
    PlayerDataManager::SetLevelingData(leveling);
    auto currency = std::make_shared<CurrencyData>();
    currency->Diamond = 3;
    currency->Coin = 40;
    currency->Medal = 5;
    PlayerDataManager::SetCurrencyData(currency);
  });
  Open(&UI::MainMenuPanelManager::OpenProfileUIPanel);
  client.Do([] {
    EXPECT_TRUE(Read("ProfilePanel").active);
    EXPECT_EQ(Read("ProfilePanel/PlayerName").text, "Ann");
    EXPECT_EQ(Read("ProfilePanel/ClanName").text, "-") << "no clan";
    EXPECT_TRUE(Read("ProfilePanel/ClanName").active);
    EXPECT_EQ(Read("ProfilePanel/Level").text, "LV 1");
    // 75 of the 150 experience needed at level 1 is also what puts the slider at 0.5.
    EXPECT_EQ(Read("ProfilePanel/Experience").text, "75/150");
    auto* slider = UIProbe::Find("AccountPanels/ProfilePanel/ExperienceSlider")->GetComponent<engine::Slider>();
    EXPECT_FLOAT_EQ(slider->value(), 0.5f);
    EXPECT_EQ(Read("ProfilePanel/Diamond").text, "3");
    EXPECT_EQ(Read("ProfilePanel/Coin").text, "40");
    EXPECT_EQ(Read("ProfilePanel/Medal").text, "5");

    // A levelling change alone does not redraw; the currency change that follows redraws all.
    auto leveling = std::make_shared<LevelingData>();
    leveling->level = 3;
    leveling->experience = 10;
    PlayerDataManager::SetLevelingData(leveling);
    // Still the old level although the manager already holds level 3.
    EXPECT_EQ(Read("ProfilePanel/Level").text, "LV 1");
    auto currency = std::make_shared<CurrencyData>();
    currency->Diamond = 9;
    PlayerDataManager::SetCurrencyData(currency);
    EXPECT_EQ(Read("ProfilePanel/Level").text, "LV 3");
    // The needed amount is taken from the game's own table for level 3, so this line follows a
    // change to that table, unlike the literal 150 of the first draw.
    EXPECT_EQ(Read("ProfilePanel/Experience").text,
              "10/" + std::to_string(PlayerDefinition::GetNextLevelingExperience(3)));
    EXPECT_EQ(Read("ProfilePanel/Diamond").text, "9");
    // Setting currency data replaces the whole record. Only Diamond was filled in the new one, so
    // the 40 coins of the first draw become 0.
    EXPECT_EQ(Read("ProfilePanel/Coin").text, "0");
  });
}

TEST_F(AccountPanels, TheVIPLineCountsDownAndGoesAtZeroUntilTheNextRedraw) {
  // Stores a new subscription that ends at the current system time plus `left`. A negative value
  // gives a pass that has already run out.
  const auto setEnd = [this](std::chrono::system_clock::duration left) {
    client.Do([left] {
      auto vip = std::make_shared<VIPSubscriptionData>();
      vip->subscriptionEndTime = std::chrono::system_clock::now() + left;
      PlayerDataManager::SetVIPSubscriptionData(vip);
    });
  };
  setEnd(std::chrono::seconds(30));
  Open(&UI::MainMenuPanelManager::OpenProfileUIPanel);
  client.Do([] {
    // 30 seconds hold no whole minute, so the line shows the fixed short text instead of a count.
    EXPECT_EQ(Read("ProfilePanel/VIPLine/Time").text, "< 1 Min");
    EXPECT_TRUE(Read("ProfilePanel/VIPLine").active);
    EXPECT_TRUE(Read("ProfilePanel/VIPBadge").active);
  });
  // One second in the past. No currency change follows, so the line and the badge must go through
  // the frame updates alone.
  setEnd(std::chrono::seconds(-1));
  client.Step(0.001);
  client.Step(0.001);
  client.Do([] {
    EXPECT_FALSE(Read("ProfilePanel/VIPLine").active);
    EXPECT_FALSE(Read("ProfilePanel/VIPBadge").active);
  });
  // A new pass: the line stays gone until a redraw shows it again.
  setEnd(std::chrono::hours(51) + std::chrono::minutes(4) + std::chrono::seconds(30));
  client.Step(0.001);
  client.Do([] {
    EXPECT_FALSE(Read("ProfilePanel/VIPLine").active);
    // The amounts do not matter here; the currency change is what makes the profile redraw and
    // bring the line back.
    PlayerDataManager::SetCurrencyData(std::make_shared<CurrencyData>());
  });
  client.Step(0.001);
  client.Do([] {
    EXPECT_TRUE(Read("ProfilePanel/VIPLine").active);
    // 51 hours are 2 days and 3 hours. The 30 seconds added to the end time keep the minutes at 4
    // while the test gets here, as an end of exactly 51 h 4 min would already read 3 minutes.
    EXPECT_EQ(Read("ProfilePanel/VIPLine/Time").text, "2 D 3 H 4 M");
  });
}

TEST_F(AccountPanels, LogoutRunsTheHookSignsOutAndForgetsTheSavedSignIn) {
  int hooked = 0;
  client.Do([&] {
    // Saves a sign-in first, so that the missing keys at the end show a deletion and not keys that
    // were never written.
    KorvaneSafeZoneLoginSetting::RememberNormalLogin("ann01", "secret1");
    KorvaneSafeZoneLogoutButton::onLogout() = [&] {
      ++hooked;
      EXPECT_TRUE(KorvaneGameManager::IsConnected()) << "the hook runs before signing out";
    };
  });
  Open(&UI::MainMenuPanelManager::OpenProfileUIPanel);
  client.Do([] { ASSERT_TRUE(Click("ProfilePanel/LogoutButton")); });
  // Read straight after the press with no step between, so the hook has to run inside the click
  // itself, and once only.
  EXPECT_EQ(hooked, 1);
  // The connection may need some frames to close, so this waits for it before looking at the saved
  // keys.
  ASSERT_TRUE(f.Pump([&] { return client.Get([] { return !KorvaneGameManager::IsConnected(); }); }));
  client.Do([] {
    // The saved sign-in is spread over two stores: the id and the method in PlayerPrefs, the
    // password in ProtectedStore. Both have to be emptied.
    EXPECT_FALSE(engine::PlayerPrefs::HasKey(KorvaneSafeZoneLoginSetting::kAutoLoginId));
    EXPECT_FALSE(engine::PlayerPrefs::HasKey(KorvaneSafeZoneLoginSetting::kLoginMethod));
    EXPECT_FALSE(engine::ProtectedStore::HasKey(KorvaneSafeZoneLoginSetting::kAutoPassword));
  });
}

// ---- redeem code ----

TEST_F(AccountPanels, ACodeTheMasterHoldsChangesTheRecordAndAWrongOneKeepsTheText) {
  // The code goes straight into the master's store with a reward of 7 diamonds and a day to run.
  // It is stored in capitals and typed later as "spring24", so the test also requires that letter
  // case does not matter.
  economy->Store()->AddRedeemCode("SPRING24", {.currencyAmount = {.diamondAmount = 7}, .items = {}}, 0,
                                  std::chrono::system_clock::now() + std::chrono::hours(24));
  Open(&UI::MainMenuPanelManager::OpenRedeemPanel);
  client.Do([] {
    Type("RedeemPanel/Input", "NOPE");
    ASSERT_TRUE(Click("RedeemPanel/ConfirmButton"));
  });
  ASSERT_TRUE(f.Pump([&] { return client.Get([] { return UI::ErrorDialog::instance()->opened(); }); }));
  client.Do([] {
    EXPECT_EQ(ErrorText(), SystemMsg::GetTranslateSystemTerm("ICP"));
    EXPECT_EQ(Typed("RedeemPanel/Input"), "NOPE") << "kept for another try";
    // Closed before the second try, so the refusal of the first code does not stay open over it.
    UI::ErrorDialog::instance()->Close();
    Type("RedeemPanel/Input", "spring24");
    ASSERT_TRUE(Click("RedeemPanel/ConfirmButton"));
  });
  ASSERT_TRUE(f.Pump([&] { return client.Get([] { return UI::NoticeDialog::instance()->opened(); }); }));
  client.Do([] {
    EXPECT_EQ(NoticeText(), SystemMsg::GetTranslateSystemTerm("Code has been submited!"));
    EXPECT_EQ(Typed("RedeemPanel/Input"), "");
  });
  // The notice answers the submit, while the balance arrives in a message of its own, so it gets
  // its own wait.
  ASSERT_TRUE(f.Pump([&] { return client.Get([] { return PlayerDataManager::GetCurrencyData().diamond == 7; }); }))
      << "the master's 5025 push carries the reward";
}

TEST_F(AccountPanels, ABlankCodeIsRefusedOnThePhoneAndCancelTogglesThePanel) {
  // The replaced handler accepts whatever arrives and counts it, so this test needs no code in the
  // store and the count shows exactly what the client sent.
  std::atomic<int> sent{0};
  f.ReplaceHandler(KorvaneOpCode::SubmitRedeemCode, [&](const net::IncommingMessagePtr& message) {
    ++sent;
    message->Respond(net::ResponseStatus::Success);
  });
  for (const char* blank : {"", "   ", " \t "}) {
    Open(&UI::MainMenuPanelManager::OpenRedeemPanel);
    client.Do([blank] {
      Type("RedeemPanel/Input", blank);
      ASSERT_TRUE(Click("RedeemPanel/ConfirmButton"));
      // Looked at in the same client.Do as the press: the refusal has to come from the form at
      // once, without a round trip.
      ASSERT_TRUE(UI::ErrorDialog::instance()->opened()) << "'" << blank << "'";
      EXPECT_EQ(ErrorText(), ::LocalizationMessageCenter::InputFieldIsEmptyString());
      UI::ErrorDialog::instance()->Close();
    });
    Open(&UI::MainMenuPanelManager::OpenRedeemPanel);  // closes it again
  }
  // Anything else goes; its answer proves the blanks sent nothing before it.
  Open(&UI::MainMenuPanelManager::OpenRedeemPanel);
  client.Do([] {
    // Blanks around a real character do not make the text blank, so this one must be sent.
    Type("RedeemPanel/Input", " x ");
    ASSERT_TRUE(Click("RedeemPanel/ConfirmButton"));
  });
  ASSERT_TRUE(f.Pump([&] { return client.Get([] { return UI::NoticeDialog::instance()->opened(); }); }));
  EXPECT_EQ(sent.load(), 1);

  client.Do([] {
    auto* panel = Menus()->redeemPanel.Get();
    // A successful submit empties the input but leaves the panel open, so Cancel is tried on a
    // panel that the manager still counts as open.
    ASSERT_TRUE(Menus()->isOpenTargetPanel(panel));
    ASSERT_TRUE(Click("RedeemPanel/CancelButton"));
  });
  Settle();
  client.Do([] {
    EXPECT_FALSE(Menus()->isOpenTargetPanel(Menus()->redeemPanel.Get()));
    EXPECT_FALSE(Read("RedeemPanel").active);
  });
  // This would close the panel if Cancel had only hidden it: the manager would still count it as
  // open, and the toggle would go the other way.
  Open(&UI::MainMenuPanelManager::OpenRedeemPanel);
  client.Do([] {
    EXPECT_TRUE(Menus()->isOpenTargetPanel(Menus()->redeemPanel.Get())) << "the menu's entry opens it again";
  });
}

// The profile's entry: the redeem panel takes the profile's place, and its cancel closes it
// with nothing else left open.
TEST_F(AccountPanels, TheProfilesRedeemButtonOpensTheRedeemPanelInItsPlace) {
  Open(&UI::MainMenuPanelManager::OpenProfileUIPanel);
  client.Do([] { ASSERT_TRUE(Click("ProfilePanel/RedeemButton")); });
  // A press on a button does not wait for the slides as Open does, so the flags would be read
  // halfway without this.
  Settle();
  client.Do([] {
    EXPECT_TRUE(Menus()->isOpenTargetPanel(Menus()->redeemPanel.Get()));
    EXPECT_FALSE(Menus()->isOpenTargetPanel(Menus()->profileUIPanel.Get()));
    EXPECT_TRUE(Read("RedeemPanel").active);
    EXPECT_FALSE(Read("ProfilePanel").active);
    ASSERT_TRUE(Click("RedeemPanel/CancelButton"));
  });
  Settle();
  client.Do([] {
    EXPECT_FALSE(Menus()->hasPanelActive());
    EXPECT_FALSE(Read("RedeemPanel").active);
  });
}

// ---- report ----

TEST_F(AccountPanels, OneReportPer30SecondsOfGameTimeFromStartUp) {
  std::atomic<int> sent{0};
  // The e-mail is typed before the title and content because only changes to those two make the
  // form check its fields again. Typed last, the e-mail would leave the submit button unusable.
  const auto fill = [] {
    UIProbe::Find("AccountPanels/Report")->GetComponent<UI::ReportUI>()->Show(true);
    Type("Report/Email", "ann@example.com");
    Type("Report/Title", "stuck");
    Type("Report/Content", "in a wall");
  };
  client.Do(fill);
  client.Step(0.001);
  client.Do([&] {
    EXPECT_TRUE(Read("Report/Cooldown").active) << "the cool-down runs from game time 0";
    // The press itself is taken, since the form is full; the cool-down makes it do nothing. The
    // closed loading dialog is therefore the evidence, not the result of Click.
    ASSERT_TRUE(Click("Report/SubmitButton"));
    EXPECT_FALSE(UI::LoadingDialog::instance()->opened()) << "nothing sent in the first 30 s";
  });
  Wait(30.5);
  client.Do([] {
    EXPECT_FALSE(Read("Report/Cooldown").active);
    ASSERT_TRUE(Click("Report/SubmitButton"));
  });
  ASSERT_TRUE(f.Pump([&] { return client.Get([] { return UI::NoticeDialog::instance()->opened(); }); }));
  client.Do([] {
    EXPECT_EQ(NoticeText(), SystemMsg::GetTranslateSystemTerm("Complete"));
    EXPECT_EQ(Typed("Report/Title"), "") << "a sent report empties the form";
    // Emptying the form takes the title and content away, which makes the button unusable again.
    EXPECT_FALSE(UIProbe::Find("AccountPanels/Report/SubmitButton")->GetComponent<engine::Button>()->interactable);
    UI::NoticeDialog::instance()->Confirm();
    EXPECT_FALSE(Read("Report").active) << "confirming closes the form";
  });
  client.Do(fill);
  Wait(10);
  // Replaced only after the first report has been answered by the master's own handler, so `sent`
  // counts the presses made during the second cool-down and must stay 0.
  f.ReplaceHandler(KorvaneOpCode::Report, [&](const net::IncommingMessagePtr& message) {
    ++sent;
    message->Respond(net::ResponseStatus::Success);
  });
  client.Do([] {
    // The cool-down restarts with the sent report: 30 less the 10 seconds waited leaves 20, and
    // ten more leave 10. The last wait of 10.5 s passes the end.
    EXPECT_EQ(Read("Report/Cooldown").text, "(20)");
    ASSERT_TRUE(Click("Report/SubmitButton")) << "the fields are full again";
    EXPECT_FALSE(UI::LoadingDialog::instance()->opened()) << "the second press does nothing";
  });
  Wait(10);
  client.Do([] { EXPECT_EQ(Read("Report/Cooldown").text, "(10)"); });
  Wait(10.5);
  client.Do([] { EXPECT_FALSE(Read("Report/Cooldown").active); });
  EXPECT_EQ(sent.load(), 0);
}

TEST_F(AccountPanels, TheSubmitButtonFollowsTheTitleAndContentNotTheEmail) {
  client.Do([] {
    UIProbe::Find("AccountPanels/Report")->GetComponent<UI::ReportUI>()->Show(true);
    Type("Report/Title", "t");
    Type("Report/Content", "c");
  });
  client.Step(0.001);
  const auto usable = [this] {
    return client.Get([] { return UIProbe::Find("AccountPanels/Report/SubmitButton")->GetComponent<engine::Button>()->interactable; });
  };
  EXPECT_FALSE(usable()) << "no e-mail";
  client.Do([] { Type("Report/Email", "a@b.c"); });
  client.Step(0.001);
  EXPECT_FALSE(usable()) << "an e-mail change is not heard";
  // Any change of the title makes the form look at all its fields, and now it finds the e-mail
  // typed earlier.
  client.Do([] { Type("Report/Title", "t2"); });
  client.Step(0.001);
  EXPECT_TRUE(usable());
  client.Do([] {
    EXPECT_EQ(Read("Report/TypeDropdown/Caption").text, SystemMsg::GetTranslateSystemTerm("ReportBug"));
  });
}

// Needs no fixture, as the function works on a plain string. The cap counts bytes: two three-byte
// characters with a cap of 4 keep the first whole and drop the one byte left over, and a four-byte
// character with a cap of 3 leaves an empty string.
TEST(ReportTexts, ALongTextIsCutAtACharacterBoundary) {
  struct Row {
    std::string text;
    std::size_t cap;
    std::string cut;
  } rows[] = {
      {"abc", 3, "abc"},
      {"abcd", 3, "abc"},
      {"a\xC3\xA9", 2, "a"},                 // a two-byte character that does not fit whole
      {"\xE2\x82\xAC\xE2\x82\xAC", 4, "\xE2\x82\xAC"},
      {"\xF0\x9F\x98\x80", 3, ""},
  };
  for (const auto& row : rows) EXPECT_EQ(UI::CutAtCharacter(row.text, row.cap), row.cut) << row.text;
}

}  // namespace
}  // namespace accountpanelstest
