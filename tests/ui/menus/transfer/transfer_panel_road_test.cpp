// The entrance's account transfer panel against two real masters on loopback, each with its
// own database: the retiring source the client plays on and the target that the account
// moves to, linked over TLS with certificates made here. The headless client goes from the
// start screen through its character to the panel, as a player of the retiring server does.

#include <signal.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>

#include "client/session/korvane_game_manager.h"
#include "client/session/safe_zone_login_setting.h"
#include "client/session/session_fixture.h"
#include "content/localization/localization_message_center.h"
#include "engine/core/application.h"
#include "engine/scene/scene_registry.h"
#include "engine/services/platform_kits.h"
#include "engine/testing/free_port.h"
#include "masterserver/modules/korvane_program.h"
#include "masterserver/modules/testing/master_fixture.h"
#include "masterserver/modules/testing/test_certificates.h"
#include "ui/menus/entrance_screen.h"
#include "ui/menus/entrance_test_support.h"
#include "ui/menus/migrate_server.h"
#include "ui/toolkit/system_msg_terms.h"

namespace entrancetest {
namespace transfer_panel_road_test {

namespace ms = Vessik::MasterServer;
using Korvane::KorvaneGameManager;
using Korvane::KorvaneSafeZoneLoginSetting;
using Korvane::MasterServerInfo;
using Korvane::Testing::ClientWorld;
using Korvane::UI::KorvaneSafeZoneEntrance;
using LMC = LocalizationMessageCenter;

// The key ties three things together: the server list entry, the connection data and the
// remembered guest login. ReachPanel stores the token under it and the entrance looks it up by the
// same key.
constexpr const char* kServerKey = "Retiring";
constexpr const char* kPanel = "Entrance/MigrateServer";

// The constructor only prepares folders, certificates, ports and settings. The masters start in
// StartMasters, where a failure to start can end the test with their output.
class TransferPanelRoadTest : public ::testing::Test {
 protected:
  TransferPanelRoadTest() {
    std::random_device random;
    // The random suffix keeps runs that share the temporary directory from using each other's
    // files.
    folder_ = std::filesystem::temp_directory_path() / ("korvane-transfer-panel-" + std::to_string(random()));
    for (const char* side : {"source", "target", "certs"}) std::filesystem::create_directories(folder_ / side);
    // One authority signs the certificates of both masters, and both settings files name it as
    // their caFile, so each side can check the other over the link.
    const auto ca = ms::Testing::MakeTestIdentity("Transfer CA", nullptr);
    ms::Testing::WriteCertificatePem(ca, Cert("ca"));
    for (const char* side : {"source", "target"}) {
      const auto identity = ms::Testing::MakeTestIdentity(std::string(side) + " master", &ca, true);
      ms::Testing::WriteCertificatePem(identity, Cert(side));
      ms::Testing::WritePrivateKeyPem(identity, folder_ / "certs" / (std::string(side) + ".key"));
    }
    sourcePort_ = engine::testing::FreePort();
    // Nothing is bound to a chosen port yet, so FreePort may return the same number again. The
    // loops draw until the three ports differ.
    do targetPort_ = engine::testing::FreePort();
    while (targetPort_ == sourcePort_);
    do linkPort_ = engine::testing::FreePort();
    while (linkPort_ == sourcePort_ || linkPort_ == targetPort_);
    // The two files must agree on the link: the target listens on linkPort_ and the source names
    // the same port in targetMaster. It is separate from the ports that clients connect to.
    WriteSettings("target", R"("sourceRegion": "EU", "listenPort": )" + std::to_string(linkPort_));
    // The regions and the 500 diamonds return in the panel's overview, which shows that the client
    // gets them from the master.
    WriteSettings("source", R"("sourceRegion": "SEA", "targetRegion": "EU", "diamondCompensation": 500, )"
                            R"("targetMaster": "127.0.0.1:)" + std::to_string(linkPort_) + "\"");
  }
  ~TransferPanelRoadTest() override {
    for (auto* run : {&source_, &target_}) {
      // The masters' output is printed only for a failed test, and is collected before the
      // processes are stopped.
      if (HasFailure() && run->pid > 0) {
        run->ReadAvailable();
        std::cerr << (run == &source_ ? "source" : "target") << " master:\n" << run->text << "\n";
      }
      // A master that never started has no process id. The check matters because kill with 0 would
      // signal the test's own process group.
      if (run->pid > 0) {
        kill(run->pid, SIGTERM);
        // Waits for the process to end before the folder holding its data is removed.
        run->Wait();
      }
    }
    std::error_code ignored;
    // The error_code overload does not throw, so a file that cannot be removed does not turn into
    // an exception from a destructor.
    std::filesystem::remove_all(folder_, ignored);
  }

  std::filesystem::path Cert(const std::string& name) const { return folder_ / "certs" / (name + ".pem"); }

  // `transfer` is the opening part of the JSON object, without its braces. The rest, including the
  // key shared by both sides, is appended here. The temporary stream closes at the end of the
  // statement, so the file is complete when Start uses it.
  void WriteSettings(const std::string& side, const std::string& transfer) {
    std::ofstream(folder_ / side / "settings.json")
        << R"({"gameVersion": "1.0.0", "dataFolder": ")" << (folder_ / side).string() << R"(", )"
        << R"("gameOps": {"contentFolder": ")" << KORVANE_DATA_DIR << R"("}, "transfer": {)" << transfer
        << R"(, "key": "transfer-key-made-for-the-test", "timeoutSeconds": 5, "certificateFile": ")"
        << Cert(side).string() << R"(", "privateKeyFile": ")" << (folder_ / "certs" / (side + ".key")).string()
        << R"(", "caFile": ")" << Cert("ca").string() << R"("}})";
  }

  // Returns only once the master reports that it is listening, so a client can connect straight
  // afterwards. On failure the assertion prints what the process has written.
  void Start(korvane_program::ProgramRun& run, const std::string& side, int port) {
    run.Start({"-hrxStartMaster", "-hrxSettings", (folder_ / side / "settings.json").string(), "-hrxMachinePort",
               std::to_string(port)});
    ASSERT_TRUE(run.WaitFor("listening on 127.0.0.1:" + std::to_string(port))) << run.text;
  }

  // Both masters up, the source's link to the target checked, and the first two names that
  // the test tries already held by the target.
  void StartMasters() {
    // The target comes first, because the source checks the link when it starts and needs a peer
    // that answers.
    Start(target_, "target", targetPort_);
    Start(source_, "source", sourcePort_);
    ASSERT_TRUE(source_.WaitFor("the transfer link to 127.0.0.1:" + std::to_string(linkPort_) + " works"))
        << source_.text;
    // The fixture attaches to the running target by its port, so the two names are registered in
    // the process that will judge the transfer.
    ms::Testing::MasterFixture target({.externalPort = targetPort_});
    target.Registered("TakenOne");
    target.Registered("TakenTwo");
  }

  MasterServerInfo Server(int port) const {
    MasterServerInfo info;
    info.serverNameKey = kServerKey;
    info.address = "127.0.0.1";
    info.port = port;
    // Only the source asks the client to look for a migration. The same helper gives a plain
    // connection to the target at the end of the test.
    info.checkForServerMigration = port == sourcePort_;
    return info;
  }

  // Steps the client against the masters' wall clock until `done` holds; false after the limit.
  static bool Until(ClientWorld& client, const std::function<bool()>& done) {
    // The limit is real time, because the masters are separate processes that do not follow the
    // client's stepped time.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < giveUp) {
      // Each round moves the client on by 0.02 s, while the sleep of 2 ms leaves the masters time
      // to answer. The condition is evaluated through Get, inside the client's world.
      client.Step(0.02);
      if (client.Get(done)) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
  }

  // A guest account of the source, made through the facade as an earlier run of the game
  // made it (the retiring server's entrance makes no new accounts); its token.
  std::string SourceGuest(const std::string& name) {
    // A client world of its own, so that client_ later starts without a session or a remembered
    // login.
    ClientWorld helper;
    helper.Do([&] { KorvaneGameManager::ConnectToMasterSrevrer(Server(sourcePort_)); });
    EXPECT_TRUE(Until(helper, [] { return KorvaneGameManager::IsConnected(); }));
    // The optional tells "no answer yet" from an empty token. A refusal also fills it, so the wait
    // ends and the expectation in the callback reports the reason.
    std::optional<std::string> token;
    helper.Do([&] {
      KorvaneGameManager::RegisterGuestAccount(name, [&](bool ok, const std::string& guestToken, const auto& error) {
        EXPECT_TRUE(ok) << error.value_or("");
        token = guestToken;
      });
    });
    EXPECT_TRUE(Until(helper, [&] { return token.has_value(); }));
    helper.Do([] { KorvaneGameManager::Disconnect(); });
    // Without an answer this is an empty string, which the test asserts against before it goes on.
    return token.value_or("");
  }

  void OpenClient() {
    client_.Do([&] {
      engine::Application::SetPersistentDataPath((folder_ / "client").string());
      engine::SceneRegistry::Register("Introduction", engine::SceneRegistry::Builder(&NoScene));
      engine::SceneRegistry::Register("SafeZoneConnectingScene", engine::SceneRegistry::Builder(&NoScene));
      // The ping times and the server list are in place before the entrance screen loads, since
      // the screen works from them.
      pings_.times["127.0.0.1"] = {5, 5, 5, 5, 5, 5};
      pings_.Install();
      const MasterServerInfo s = Server(sourcePort_);
      // The list holds the source alone, with its migration flag set, so this is the server the
      // entrance connects to.
      KorvaneGameManager::LoadMasterServerListContent(
          R"({"masterServerInfos":[{"serverNameKey":")" + s.serverNameKey + R"(","address":"127.0.0.1","port":)" +
          std::to_string(s.port) + R"(,"status":0,"checkForServerMigration":true}]})");
      LoadEntranceScreen();
    });
  }

  // From the idle start screen, signed in with the remembered guest token, to the panel.
  void ReachPanel(const std::string& token, bool newCharacter) {
    // The token must be stored before the tap, which is what starts the sign-in with it.
    client_.Do([&] { KorvaneSafeZoneLoginSetting::RememberGuestLogin(kServerKey, token); });
    ASSERT_TRUE(Until(client_, [] { return Shown("Entrance/PreConnect/TapToContinue"); }));
    client_.Do([] { Click("Entrance/PreConnect/TapToContinue"); });
    // True for the first entry only. The character made then is still on the source at the second
    // entry, and the creation form does not appear again.
    if (newCharacter) {
      ASSERT_TRUE(Until(client_, [] { return Shown("CharacterCreation/Content"); }));
      client_.Do([] { Click("CharacterCreation/Content/SubmitButton"); });
    }
    ASSERT_TRUE(Until(client_, [] { return Shown(kPanel); }));
  }

  static Korvane::UI::MigrateServer& Panel() {
    return *Korvane::UI::UIProbe::Find(kPanel)->GetComponent<Korvane::UI::MigrateServer>();
  }
  static std::string NoticeText() { return Read("Dialogs/NoticeDialog/Content/Text").text; }
  static bool NoticeShown() { return Shown("Dialogs/NoticeDialog/Content"); }

  std::filesystem::path folder_;
  int sourcePort_ = 0, targetPort_ = 0, linkPort_ = 0;
  korvane_program::ProgramRun source_, target_;
  ClientWorld client_;
  ScriptedPings pings_;
};

TEST_F(TransferPanelRoadTest, NamesTakenOnTheTargetAreAskedAgainAndTheFormMovesTheAccount) {
  // An ASSERT that fails inside a helper returns from that helper alone. This wrapper ends the
  // test as well, so nothing runs against masters that are not up.
  ASSERT_NO_FATAL_FAILURE(StartMasters());
  const std::string token = SourceGuest("Mover");
  ASSERT_FALSE(token.empty());
  OpenClient();
  ASSERT_NO_FATAL_FAILURE(ReachPanel(token, true));
  // Compared with the literal text once, so the later checks against `taken` cannot pass on two
  // equally untranslated terms.
  const std::string taken = client_.Get([] { return SystemMsg::GetTranslateSystemTerm("UNAR"); });
  ASSERT_EQ(taken, "Username is already registered");

  // The overview: the player and the master's regions and compensation.
  client_.Do([] {
    EXPECT_EQ(Read(std::string(kPanel) + "/PlayerName").text, "Mover");
    EXPECT_EQ(Read(std::string(kPanel) + "/PlayerLevel").text, LMC::GetTermTranslation("LV") + " 1");
    EXPECT_EQ(Read(std::string(kPanel) + "/CharIcon").sprite, "icon_male");
    EXPECT_EQ(Read(std::string(kPanel) + "/OldServer").text, "SEA");
    EXPECT_EQ(Read(std::string(kPanel) + "/NewServer").text, "EU");
    EXPECT_EQ(Read(std::string(kPanel) + "/Description").text,
              "This server is closing. Move your account to EU and receive 500 diamonds as compensation.");
    EXPECT_FALSE(Shown(std::string(kPanel) + "/SignInOptions"));
  });

  // A Google identity: each name the source refuses by its form comes back as a question
  // for another, with the source's reason.
  int asked = 0;
  client_.Do([] {
    // The result is queued before the button is clicked, because the sign-in takes it from there.
    // It is queued once, so the later questions for a name go on with the same identity.
    engine::HeadlessPlatformKits::current().googleSignIns.push_back(
        engine::GoogleSignInTask::Succeeds({"google-mover", "mover@example.com", "Mover G"}));
    Click(std::string(kPanel) + "/LinkAccountButton");
    EXPECT_TRUE(Shown(std::string(kPanel) + "/SignInOptions/FacebookButton"));
    EXPECT_FALSE(Shown(std::string(kPanel) + "/SignInOptions/AppleButton")) << "not an iOS build";
    Click(std::string(kPanel) + "/SignInOptions/GoogleButton");
  });
  // Each name is paired with the term of its expected refusal. The single letter and the name with
  // a space are turned down, and null marks the name that passes and ends the loop.
  const std::pair<const char*, const char*> names[] = {{"M", "IUL"}, {"Mo ver", "UCCW"}, {"MoverEU", nullptr}};
  for (const auto& [name, refusal] : names) {
    SCOPED_TRACE(name);
    // After a refused name the question must return by itself. The loop clicks nothing to bring it
    // back apart from confirming the notice.
    ASSERT_TRUE(Until(client_, [] { return Shown(std::string(kPanel) + "/UsernameRequest"); }));
    ++asked;
    client_.Do([&] {
      EXPECT_FALSE(Shown("Dialogs/WaitingDialog/Content")) << "the question closes the waiting";
      if (asked == 1) {
        EXPECT_EQ(Typed(std::string(kPanel) + "/UsernameRequest/Username"), "Mover") << "the current name first";
      }
      Type(std::string(kPanel) + "/UsernameRequest/Username", name);
      Click(std::string(kPanel) + "/UsernameRequest/ConfirmButton");
      EXPECT_FALSE(Shown(std::string(kPanel) + "/UsernameRequest"));
      EXPECT_TRUE(Shown("Dialogs/WaitingDialog/Content"));
    });
    if (!refusal) break;
    // Waits for either dialog, so an unexpected error is reported by the check below at once and
    // not as a timeout.
    ASSERT_TRUE(Until(client_, [] { return NoticeShown() || ErrorShown(); }));
    client_.Do([&] {
      EXPECT_FALSE(ErrorShown()) << ErrorText();
      EXPECT_EQ(NoticeText(), SystemMsg::GetTranslateSystemTerm(refusal));
      Korvane::UI::NoticeDialog::instance()->Confirm();
    });
  }
  EXPECT_EQ(asked, 3);
  // The third name passes, but this target takes no Google accounts (the program verifies
  // no external identity): the transfer fails and its confirmation leaves the server.
  ASSERT_TRUE(Until(client_, [] { return ErrorShown(); }));
  client_.Do([] {
    EXPECT_EQ(ErrorText(), SystemMsg::GetTranslateSystemTerm("ISE"));
    EXPECT_FALSE(NoticeShown());
    // The failure alone does not disconnect. The client leaves the server only when the error is
    // confirmed.
    EXPECT_TRUE(KorvaneGameManager::IsConnected());
    ConfirmError();
  });
  ASSERT_TRUE(Until(client_, [] { return !KorvaneGameManager::IsConnected() && Shown("Entrance/PreConnect/TapToContinue"); }));
  EXPECT_FALSE(client_.Get([] { return Shown(kPanel); }));

  // Back with the character made: the entry asks the source again and the panel opens at
  // its overview.
  ASSERT_NO_FATAL_FAILURE(ReachPanel(token, false));
  client_.Do([] {
    EXPECT_FALSE(Shown(std::string(kPanel) + "/UsernameRequest"));
    Click(std::string(kPanel) + "/LinkAccountButton");
    Click(std::string(kPanel) + "/SignInOptions/AccountButton");
    EXPECT_TRUE(Shown(std::string(kPanel) + "/AccountForm"));
    EXPECT_EQ(Typed(std::string(kPanel) + "/AccountForm/Username"), "Mover") << "prefilled, and it can change";
  });
  // The button waits for a login identifier and a name of 3 characters and a password of 6.
  struct FormCase {
    const char* login;
    const char* password;
    const char* email;
    bool usable;
  };
  // The first three cases each break one condition: a login of 2 characters, a password of 5, an
  // empty email. The last has exactly 3 and 6 characters and a single letter as email, so an email
  // only has to be present.
  for (const FormCase& c : {FormCase{"mo", "password1", "m@x.io", false}, FormCase{"mover", "pass5", "m@x.io", false},
                            FormCase{"mover", "password1", "", false}, FormCase{"mov", "passw6", "m", true}}) {
    client_.Do([&] {
      Type(std::string(kPanel) + "/AccountForm/LoginID", c.login);
      Type(std::string(kPanel) + "/AccountForm/Password", c.password);
      Type(std::string(kPanel) + "/AccountForm/Email", c.email);
    });
    // The button's state follows the typed fields on the next frame, so it is read after one step.
    client_.Step(0.02);
    EXPECT_EQ(client_.Get([] { return Read(std::string(kPanel) + "/AccountForm/SignInButton").interactable; }), c.usable)
        << c.login << " / " << c.password << " / " << c.email;
  }

  // The back key: the report form first, then the form, then the panel itself.
  client_.Do([] {
    Click(std::string(kPanel) + "/ReportButton");
    ASSERT_TRUE(Shown("Entrance/Report"));
    KorvaneSafeZoneEntrance::instance()->Back();
    EXPECT_FALSE(Shown("Entrance/Report"));
    EXPECT_TRUE(Shown(std::string(kPanel) + "/AccountForm")) << "only the report form closed";
    KorvaneSafeZoneEntrance::instance()->Back();
    EXPECT_FALSE(Shown(std::string(kPanel) + "/AccountForm"));
    EXPECT_TRUE(Shown(kPanel));
    // The last Back left the panel at its overview, so the form has to be opened again for the
    // attempts that follow.
    Click(std::string(kPanel) + "/LinkAccountButton");
    Click(std::string(kPanel) + "/SignInOptions/AccountButton");
  });

  // The form: two taken names refused with the panel kept, then the move.
  for (const char* name : {"TakenTwo", "takenone", "MoverEU"}) {
    SCOPED_TRACE(name);
    client_.Do([&] {
      // All four fields are typed in each round, so an attempt does not depend on what the refused
      // one left in the form.
      Type(std::string(kPanel) + "/AccountForm/LoginID", "moverlogin");
      Type(std::string(kPanel) + "/AccountForm/Username", name);
      Type(std::string(kPanel) + "/AccountForm/Password", "password1");
      Type(std::string(kPanel) + "/AccountForm/Email", "mover@example.com");
    });
    client_.Step(0.02);
    client_.Do([] { Click(std::string(kPanel) + "/AccountForm/SignInButton"); });
    ASSERT_TRUE(Until(client_, [] { return ErrorShown() || NoticeShown(); }));
    // Leaves the final notice open for the checks after the loop. The name is still free on the
    // target, although the failed Google transfer used it too.
    if (std::string(name) == "MoverEU") break;
    client_.Do([&] {
      // The target holds "TakenOne", and "takenone" is refused with the same text, so names that
      // differ only in case count as the same.
      EXPECT_EQ(ErrorText(), taken);
      ConfirmError();
      EXPECT_TRUE(Shown(std::string(kPanel) + "/AccountForm")) << "the panel stays for another try";
    });
  }
  client_.Do([] {
    ASSERT_TRUE(NoticeShown()) << ErrorText();
    EXPECT_EQ(NoticeText(), LMC::GetTermTranslation("Complete"));
    EXPECT_FALSE(Shown("Entrance/ServerDialog/Content")) << "the record after the notice";
    // Confirming the notice closes the form and brings up the record of the move, so the two
    // dialogs are never checked as open together.
    Korvane::UI::NoticeDialog::instance()->Confirm();
    EXPECT_FALSE(Shown(std::string(kPanel) + "/AccountForm"));
    ASSERT_TRUE(Shown("Entrance/ServerDialog/Content"));
    EXPECT_EQ(Read("Entrance/ServerDialog/Content/OldServer").text, "SEA");
    EXPECT_EQ(Read("Entrance/ServerDialog/Content/NewServer").text, "EU");
    EXPECT_EQ(Read("Entrance/ServerDialog/Content/OldName").text, "Mover");
    EXPECT_EQ(Read("Entrance/ServerDialog/Content/NewName").text, "MoverEU");
    // The move itself does not sign the player out. That happens when the record is confirmed.
    EXPECT_TRUE(KorvaneGameManager::IsLoggedIn());
    Click("Entrance/ServerDialog/Content/ConfirmButton");
  });
  ASSERT_TRUE(Until(client_, [] { return !KorvaneGameManager::IsLoggedIn(); }));

  // The target holds the account under the login identifier and the name given.
  ClientWorld there;
  std::optional<std::string> signedInAs;
  there.Do([&] { KorvaneGameManager::ConnectToMasterSrevrer(Server(targetPort_)); });
  ASSERT_TRUE(Until(there, [] { return KorvaneGameManager::IsConnected(); }));
  Korvane::Testing::LoginOutcome outcome;
  there.Do([&] { KorvaneGameManager::NormalLogin("moverlogin", "password1", outcome.Callback()); });
  ASSERT_TRUE(Until(there, [&] { return outcome.called; }));
  // The sign-in uses the login identifier "moverlogin" and gives back the name "MoverEU", so both
  // fields of the form arrived in their own places.
  EXPECT_EQ(outcome.username, "MoverEU") << outcome.error.value_or("");
  for (auto* run : {&source_, &target_}) {
    // Collects the output written so far before the search, so that lines from the transfer and
    // the sign-in are included.
    run->ReadAvailable();
    EXPECT_EQ(run->text.find("password1"), std::string::npos) << "a password in a master's log";
  }
}

}  // namespace transfer_panel_road_test
}  // namespace entrancetest
