// The account pages against the real master with its database and a mail capture: the
// entrance's forgotten-password steps of data/ui/EntranceScreen.prefab and the account page
// of the hub's settings (data/ui/SettingsPanel.prefab), read through the probe.

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>

#include "client/session/korvane_game_manager.h"
#include "client/session/safe_zone_login_setting.h"
#include "client/session/session_fixture.h"
#include "content/localization/localization_message_center.h"
#include "engine/core/application.h"
#include "engine/prefs/player_prefs.h"
#include "engine/prefs/protected_store.h"
#include "engine/scene/scene_registry.h"
#include "engine/services/platform_kits.h"
#include "foundation/quality_setting.h"
#include "masterserver/modules/auth_module.h"
#include "masterserver/modules/mail_sink.h"
#include "ui/menus/account_linking.h"
#include "ui/menus/entrance_screen.h"
#include "ui/menus/entrance_test_support.h"
#include "ui/menus/settings_screens.h"
#include "ui/menus/ui_motion_manager.h"
#include "ui/toolkit/system_msg_terms.h"

namespace entrancetest {
namespace account_pages_road_test {

using Korvane::KorvaneGameManager;
using Korvane::KorvaneSafeZoneLoginSetting;
using Korvane::Testing::ClientWorld;
using Korvane::Testing::LoginOutcome;
using Korvane::Testing::SessionFixture;
using LMC = LocalizationMessageCenter;

// Plays whole account flows from the screens to the master and back. SessionFixture runs the
// master with one or more client worlds; a test acts inside a world with Do, lets frames pass with
// Step and waits for the master's answers with Until, so a value read in the same Do as a click is
// one the screen set without waiting. The mail capture supplies the reset code. Each test proves
// its new password by signing in on a new connection, which shows that the master, and not just
// the screen, holds it.
constexpr const char* kChange = "Entrance/AccountPanels/ChangePassword";
constexpr const char* kAccount = "Settings/SettingPanel/Account";

std::string At(const char* root, const std::string& path) { return std::string(root) + "/" + path; }
bool NoticeShown() { return Shown("Dialogs/NoticeDialog/Content"); }
std::string NoticeText() { return Read("Dialogs/NoticeDialog/Content/Text").text; }

class AccountPagesRoadTest : public ::testing::Test {
 protected:
  // The body runs once f_ has built the master and filled mailer_, so mail goes to the capture
  // before any test acts. The random folder name keeps runs from sharing stored preferences.
  AccountPagesRoadTest() {
    std::random_device random;
    prefs_ = std::filesystem::temp_directory_path() / ("korvane-account-pages-" + std::to_string(random()));
    f_.master().Auth().mailer = mailer_;
  }
  // Taking an error code keeps the removal from throwing; a folder that was never made is no
  // error.
  ~AccountPagesRoadTest() override {
    std::error_code ignored;
    std::filesystem::remove_all(prefs_, ignored);
  }
  // Evaluates the condition inside the client's world, where its screens live, and gives false
  // when the pump ends without it holding.
  bool Until(ClientWorld& client, const std::function<bool()>& done) {
    return f_.Pump([&] { return client.Get(done); });
  }
  // A new connection signing in with a login identifier and password; the account's name.
  std::string SignsInAs(const std::string& loginId, const std::string& password) {
    ClientWorld& other = f_.NewClient();
    EXPECT_TRUE(f_.Connect(other));
    LoginOutcome outcome;
    other.Do([&] { KorvaneGameManager::NormalLogin(loginId, password, outcome.Callback()); });
    EXPECT_TRUE(f_.Pump([&] { return outcome.called; }));
    other.Do([] { KorvaneGameManager::Disconnect(); });
    // A refusal comes back as "refused: " plus the error, so it can't be mistaken for a player's
    // name and a failed comparison prints the reason.
    return outcome.hadAccount ? outcome.username : "refused: " + outcome.error.value_or("");
  }

  // Must stay declared above f_: members are initialized in declaration order, and f_'s lambda
  // writes this pointer, so a null initializer running later would wipe it.
  Vessik::MasterServer::Testing::MailSink* mailer_ = nullptr;
  SessionFixture f_{[this](engine::GameObject& o) { mailer_ = o.AddComponent<Vessik::MasterServer::Testing::MailSink>(); }};
  ScriptedPings pings_;
  std::filesystem::path prefs_;
};

TEST_F(AccountPagesRoadTest, TheMailedCodeChangesThePasswordAndTheNewOneSignsIn) {
  ClientWorld& owner = f_.NewClient();
  ASSERT_TRUE(f_.Connect(owner));
  // Empty until the callback runs, which tells a missing answer from a refusal.
  std::optional<bool> registered;
  owner.Do([&] {
    KorvaneGameManager::RegisterNormalAccount("pat-login", "Pat", "old-pass1", "pat@example.com",
                                              [&](bool ok, const auto&) { registered = ok; });
  });
  ASSERT_TRUE(f_.Pump([&] { return registered.has_value(); }));
  ASSERT_TRUE(*registered);
  owner.Do([] { KorvaneGameManager::Disconnect(); });

  // The entrance of a player who chooses how to sign in.
  const auto server = f_.ServerInfo();
  ClientWorld& client = f_.NewClient();
  client.Do([&] {
    engine::Application::SetPersistentDataPath(prefs_.string());
    // The ping times and the experienced mark are set before the screen loads, so it finds them
    // when it starts.
    pings_.times[server.address] = {5, 5, 5};
    pings_.Install();
    KorvaneSafeZoneLoginSetting::SetIsExperienced(server.serverNameKey, 1);
    // One server only, holding the address and port of the fixture's own master, so the entrance
    // connects there.
    KorvaneGameManager::LoadMasterServerListContent(R"({"masterServerInfos":[{"serverNameKey":")" +
                                                    server.serverNameKey + R"(","address":")" + server.address +
                                                    R"(","port":)" + std::to_string(server.port) + R"(,"status":0}]})");
    LoadEntranceScreen();
  });
  ASSERT_TRUE(Until(client, [] { return Shown("Entrance/PreConnect/TapToContinue"); }));
  client.Do([] { Click("Entrance/PreConnect/TapToContinue"); });
  ASSERT_TRUE(Until(client, [] { return Shown("Entrance/LoginMethods"); }));

  client.Do([] {
    Korvane::UI::KorvaneSafeZoneEntrance::instance()->OpenVeritfyEmailPanel();
  });
  client.Step(0.02);
  client.Do([] {
    // "pat@" has no domain; its message is read in the same Do as the click, before any answer
    // from the master is pumped.
    Type("Entrance/AccountPanels/VerifyEmail/EmailInput", "pat@");
    Click("Entrance/AccountPanels/VerifyEmail/RequestCodeButton");
    EXPECT_EQ(Read("Entrance/AccountPanels/VerifyEmail/Message").text, LMC::EmailFormatIsWorngString());
    Type("Entrance/AccountPanels/VerifyEmail/EmailInput", "pat@example.com");
    Click("Entrance/AccountPanels/VerifyEmail/RequestCodeButton");
  });
  // The format message from the first try stays until something replaces it, so the wait is for
  // any other text and the next check says which.
  ASSERT_TRUE(Until(client, [] { return Read("Entrance/AccountPanels/VerifyEmail/Message").text != LMC::EmailFormatIsWorngString(); }));
  EXPECT_EQ(client.Get([] { return Read("Entrance/AccountPanels/VerifyEmail/Message").text; }),
            "The verification code is sent to your email.");
  // The count also covers the registration above, since the capture was in place from the start:
  // that sent no mail.
  ASSERT_EQ(mailer_->Mails().size(), 1U) << "the address was checked before any request";
  const std::string code = mailer_->CodeAfter("reset code is: ");
  ASSERT_FALSE(code.empty());
  client.Do([&] {
    Click("Entrance/AccountPanels/VerifyEmail/EnterCodeButton");
    ASSERT_TRUE(Shown(kChange));
    EXPECT_EQ(Typed(At(kChange, "EmailInput")), "pat@example.com") << "the address goes on";
  });
  client.Step(0.02);
  client.Do([&] {
    // Nothing is sent while a field is empty or the two passwords differ.
    Type(At(kChange, "Password"), "new-pass1");
    Type(At(kChange, "RetypePassword"), "new-pass1");
    // The code is the one empty field: the address came over from the last form and the two
    // passwords match.
    Click(At(kChange, "ConfirmButton"));
    EXPECT_EQ(ErrorText(), LMC::InputFieldIsEmptyString());
    // Closes the dialog so that the next ErrorText() can only be the new one.
    ConfirmError();
    Type(At(kChange, "VerifyCode"), code);
    Type(At(kChange, "RetypePassword"), "new-pass2");
    Click(At(kChange, "ConfirmButton"));
    EXPECT_EQ(ErrorText(), SystemMsg::GetTranslateSystemTerm("Inconsistent passwords."));
    ConfirmError();
    // No waiting dialog means that neither press got as far as sending; the valid press below
    // opens it at once.
    EXPECT_FALSE(Shown("Dialogs/WaitingDialog/Content"));
    Type(At(kChange, "RetypePassword"), "new-pass1");
    Click(At(kChange, "ConfirmButton"));
    EXPECT_TRUE(Shown("Dialogs/WaitingDialog/Content"));
  });
  // Waiting for either dialog lets a refusal end the wait at once and print its text below.
  ASSERT_TRUE(Until(client, [] { return NoticeShown() || ErrorShown(); }));
  client.Do([] {
    ASSERT_TRUE(NoticeShown()) << ErrorText();
    EXPECT_EQ(NoticeText(), SystemMsg::GetTranslateSystemTerm("Success"));
    Korvane::UI::NoticeDialog::instance()->Confirm();
    for (const char* field : {"EmailInput", "VerifyCode", "Password", "RetypePassword"})
      EXPECT_EQ(Typed(At(kChange, field)), "") << field << " emptied once confirmed";
  });
  EXPECT_EQ(SignsInAs("pat-login", "new-pass1"), "Pat");
  // The old password must stop working, or the reset would only have added a second one.
  EXPECT_NE(SignsInAs("pat-login", "old-pass1"), "Pat");

  // Without a connection the form says so and sends nothing.
  client.Do([] { KorvaneGameManager::Disconnect(); });
  ASSERT_TRUE(Until(client, [] { return !KorvaneGameManager::IsConnected(); }));
  client.Do([] {
    EXPECT_FALSE(Shown(kChange)) << "closed with the entrance's panels";
    Korvane::UI::KorvaneSafeZoneEntrance::instance()->OpenChanagePasswordPanel();
  });
  client.Step(0.02);
  client.Do([&] {
    // All four fields are filled and the passwords match, so the missing connection is what stops
    // the form; the code has been used already, which doesn't matter as nothing is sent.
    Type(At(kChange, "EmailInput"), "pat@example.com");
    Type(At(kChange, "VerifyCode"), code);
    Type(At(kChange, "Password"), "new-pass3");
    Type(At(kChange, "RetypePassword"), "new-pass3");
    Click(At(kChange, "ConfirmButton"));
    EXPECT_EQ(ErrorText(), SystemMsg::GetTranslateSystemTerm("MSG_NCS"));
  });
}

// A guest's account page: the external buttons of this platform, a Google link that this
// master refuses (it verifies no external identity) keeping the guest, then a password
// account that signs in again after signing out.
TEST_F(AccountPagesRoadTest, AGuestLinksAPasswordAccountThatSignsInAgain) {
  ClientWorld& client = f_.NewClient();
  ASSERT_TRUE(f_.Connect(client));
  const std::string token = f_.RegisterGuest(client, "Gus");
  ASSERT_TRUE(f_.GuestLogin(client, token).hadAccount);
  client.Do([&] {
    engine::Application::SetPersistentDataPath(prefs_.string());
    engine::Screen::SetResolution(1920, 1080);
    Korvane::Settings::QualitySetting::Initialize();
    Korvane::ui::menus::RegisterTypes();
    ASSERT_TRUE(LoadTemplate("ui/Dialogs.prefab"));
    ASSERT_TRUE(LoadTemplate("ui/CommonUIMotionManager.prefab"));
    ASSERT_TRUE(LoadTemplate("ui/SettingsPanel.prefab"));
  });
  client.Step(0.02);
  client.Do([] {
    Korvane::UI::UIProbe::Find("Settings/SettingPanel")->GetComponent<Korvane::UI::SettingPanelUI>()->OpenAccountLinkUI();
  });
  // Waits for the opening motion to finish as well as for the tab, so the clicks below don't land
  // in the middle of it; without a motion manager the tab alone decides.
  ASSERT_TRUE(Until(client, [] {
    auto* motion = Korvane::UI::UIMotionManager::instance();
    return (!motion || motion->idle()) && Shown(At(kAccount, "LinkTab"));
  }));
  client.Do([&] {
    EXPECT_TRUE(Shown("Settings/SettingPanel"));
    EXPECT_TRUE(Shown(At(kAccount, "LinkTab/GoogleButton")));
    EXPECT_TRUE(Shown(At(kAccount, "LinkTab/FacebookButton")));
    EXPECT_FALSE(Shown(At(kAccount, "LinkTab/HuaweiButton")));
    EXPECT_FALSE(Shown(At(kAccount, "LinkTab/AppleButton")));
    EXPECT_EQ(Read(At(kAccount, "LinkTab/GuestCode")).text.find(token), std::string::npos) << "the token stays hidden";
    EXPECT_FALSE(Shown(At(kAccount, "LinkedTab")));
    // Both queued answers are successes, so the error that follows can't come from the Google
    // sign-in and must be the master's.
    for (int i = 0; i < 2; ++i)
      engine::HeadlessPlatformKits::current().googleSignIns.push_back(
          engine::GoogleSignInTask::Succeeds({"google-gus", "gus@gmail.example", "Gus G"}));
    Click(At(kAccount, "LinkTab/GoogleButton"));
    EXPECT_EQ(Read("Dialogs/WaitingDialog/Content/Text").text, LMC::SigningInToGoogleString());
  });
  ASSERT_TRUE(Until(client, [] { return ErrorShown(); }));
  client.Do([&] {
    EXPECT_EQ(ErrorText(), SystemMsg::GetTranslateSystemTerm("IR")) << "the master's refusal, translated";
    EXPECT_FALSE(Shown("Dialogs/WaitingDialog/Content"));
    ConfirmError();
    EXPECT_TRUE(KorvaneGameManager::isGuest()) << "a refused link keeps the guest";
    EXPECT_TRUE(Shown(At(kAccount, "LinkTab")));
    // Facebook likewise: the sign-in works, the master refuses the account.
    engine::HeadlessPlatformKits::current().facebookLogins.push_back({false, "", "facebook-gus"});
    Click(At(kAccount, "LinkTab/FacebookButton"));
  });
  // ConfirmError() above closed the Google error, or this wait would end on it.
  ASSERT_TRUE(Until(client, [] { return ErrorShown(); }));
  client.Do([&] {
    // A failed Facebook sign-in has a fixed text, so any other error that isn't empty comes from a
    // later step.
    EXPECT_NE(ErrorText(), LMC::FailedToSignInToFacebook()) << "the sign-in itself worked";
    EXPECT_FALSE(ErrorText().empty());
    ConfirmError();
    EXPECT_TRUE(KorvaneGameManager::isGuest());

    Click(At(kAccount, "LinkTab/AccountButton"));
    ASSERT_TRUE(Shown(At(kAccount, "SignInTab")));
    EXPECT_FALSE(Shown(At(kAccount, "LinkTab")));
    Type(At(kAccount, "SignInTab/LoginID"), "gus-login");
    Type(At(kAccount, "SignInTab/Password"), "gus-pass1");
    Type(At(kAccount, "SignInTab/Email"), "gus@example.com");
    // Here the button registers rather than signs in: the guest's account gains this login, as the
    // notice below confirms.
    Click(At(kAccount, "SignInTab/SignInButton"));
  });
  ASSERT_TRUE(Until(client, [] { return NoticeShown() || ErrorShown(); }));
  client.Do([&] {
    ASSERT_TRUE(NoticeShown()) << ErrorText();
    EXPECT_EQ(NoticeText(), LMC::RegisterSuccessfullyString());
    Korvane::UI::NoticeDialog::instance()->Confirm();
    EXPECT_TRUE(Shown(At(kAccount, "LinkedTab")));
    EXPECT_FALSE(Shown(At(kAccount, "LinkTab")));
    EXPECT_EQ(Read(At(kAccount, "LinkedTab/Title")).text, LMC::GetTermTranslation("Username"));
    EXPECT_EQ(Read(At(kAccount, "LinkedTab/Username")).text, " : gus-login");
    EXPECT_TRUE(Shown(At(kAccount, "LinkedTab/EmailLine")));
    EXPECT_EQ(Read(At(kAccount, "LinkedTab/EmailLine/Email")).text, " : gus@example.com");
    std::optional<std::string> loginId, password;
    EXPECT_TRUE(KorvaneSafeZoneLoginSetting::GetNormalLoginData(loginId, password)) << "remembered for the next start";
    EXPECT_EQ(loginId.value_or(""), "gus-login");
    // The same key is looked up in both stores: the protected one has the password, and the plain
    // preferences must not have the key.
    EXPECT_EQ(engine::ProtectedStore::GetString(KorvaneSafeZoneLoginSetting::kAutoPassword), "gus-pass1");
    EXPECT_FALSE(engine::PlayerPrefs::HasKey(KorvaneSafeZoneLoginSetting::kAutoPassword))
        << "the password stays out of the plain preferences";
    KorvaneGameManager::Logout();
  });
  // The name is still "Gus", not "gus-login", so the login was joined to the guest's account
  // instead of making a new one.
  EXPECT_EQ(SignsInAs("gus-login", "gus-pass1"), "Gus");
}

}  // namespace account_pages_road_test
}  // namespace entrancetest
