// The entrance's server choice, the server list and the connection's refusals, on a world
// without a master: pings are scripted and nothing may reach a network.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "client/session/korvane_game_manager.h"
#include "client/session/safe_zone_login_setting.h"
#include "client/session/session_fixture.h"
#include "content/localization/localization_message_center.h"
#include "engine/core/application.h"
#include "engine/prefs/player_prefs.h"
#include "engine/services/platform_kits.h"
#include "engine/prefs/protected_store.h"
#include "engine/testing/driver.h"
#include "masterserver/modules/hrx_auth_client.h"
#include "masterserver/modules/hrx_security.h"
#include "ui/menus/entrance_screen.h"
#include "ui/menus/entrance_text.h"
#include "ui/menus/master_server_list_panel.h"
#include "ui/menus/entrance_test_support.h"

namespace entrancetest {
namespace {

using Korvane::KorvaneGameManager;

using Korvane::UI::KorvaneSafeZoneEntrance;
using Korvane::UI::MasterServerSelector;

struct Server {
  std::string name;
  int status = 0;
  bool dev = false;
  bool migration = false;
};

std::string ListJson(const std::vector<Server>& servers) {
  std::string json = R"({"masterServerInfos":[)";
  for (std::size_t i = 0; i < servers.size(); ++i) {
    const auto& s = servers[i];
    if (i) json += ",";
    json += R"({"serverNameKey":")" + s.name + R"(","address":")" + s.name + R"(.host","port":)" +
            std::to_string(1000 + i) + R"(,"status":)" + std::to_string(s.status) +
            R"(,"forDevelopment":)" + (s.dev ? "true" : "false") +
            R"(,"checkForServerMigration":)" + (s.migration ? "true" : "false") + "}";
  }
  return json + "]}";
}

class EntranceScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Vessik::MasterServer::HrxAuthClient::Install();
    Vessik::MasterServer::HrxSecurity::Install(Vessik::MasterServer::SecuritySettings{});
    Korvane::Testing::GameContent().Install();
    pings.Install();
  }
  void TearDown() override { Korvane::Testing::GameContent().Uninstall(); }

  void Start(const std::vector<Server>& servers) {
    KorvaneGameManager::LoadMasterServerListContent(ListJson(servers));
    LoadEntranceScreen();
  }
  KorvaneSafeZoneEntrance& entrance() { return *KorvaneSafeZoneEntrance::instance(); }
  // The idle pre-connect screen is up with a chosen server.
  bool Idle() { return Shown("Entrance/PreConnect/TapToContinue") && !Shown("Entrance/PreConnect/Connecting"); }
  std::string Chosen() {
    const auto& target = entrance().targetMasterServer();
    return target ? target->serverNameKey : std::string("(none)");
  }

  engine::testing::Driver d;
  ScriptedPings pings;
};

struct ChoiceCase {
  const char* name;
  std::vector<Server> servers;
  std::optional<std::string> preferred;
  std::map<std::string, std::deque<int>> times;
  std::string chosen;
  int pingsStarted;
};

TEST_F(EntranceScreenTest, ChoosesTheRememberedServerElseTheFastestElseTheFirst) {
  const std::vector<ChoiceCase> cases = {
      {"remembered and listed, taken whatever its status", {{"A"}, {"B", 1}}, "B", {}, "B", 0},
      {"remembered but no longer listed: the first, no ping", {{"A"}, {"B"}}, "Z", {}, "A", 0},
      {"10.67 ms then 10.5 ms keeps the first", {{"A"}, {"B"}}, std::nullopt,
       {{"A.host", {10, 11, 11}}, {"B.host", {10, 11, -1}}}, "A", 6},
      {"no answer counts 2000 ms", {{"A"}, {"B"}}, std::nullopt,
       {{"A.host", {-1, -1, -1}}, {"B.host", {1500, 1500, 1500}}}, "B", 6},
      {"a server being retired is pinged but never chosen", {{"A", 0, false, true}, {"B"}}, std::nullopt,
       {{"A.host", {5, 5, 5}}, {"B.host", {50, 50, 50}}}, "B", 6},
      {"no Available server for players: the first", {{"A", 2}, {"B", 0, true}}, std::nullopt, {}, "A", 0},
      {"every candidate being retired: the first", {{"A", 0, false, true}}, std::nullopt,
       {{"A.host", {5, 5, 5}}}, "A", 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    engine::testing::Driver world;
    Vessik::MasterServer::HrxAuthClient::Install();
    Vessik::MasterServer::HrxSecurity::Install(Vessik::MasterServer::SecuritySettings{});
    ScriptedPings scripted;
    scripted.times = c.times;
    scripted.Install();
    if (c.preferred) engine::PlayerPrefs::SetString("PreferredServerName", *c.preferred);
    KorvaneGameManager::LoadMasterServerListContent(ListJson(c.servers));
    LoadEntranceScreen();
    ASSERT_TRUE(world.RunUntil([&] { return Idle(); }, 2000, 0.05));
    EXPECT_EQ(Chosen(), c.chosen);
    EXPECT_EQ(Read("Entrance/PreConnect/ServerName").text, c.chosen);
    EXPECT_EQ(scripted.TotalStarted(), c.pingsStarted);
  }
}

TEST_F(EntranceScreenTest, ARefusedStatusShowsItsTextAndSendsNothing) {
  struct Case {
    int status;
    std::string (*text)();
  };
  const std::vector<Case> cases = {{1, &LocalizationMessageCenter::ServerUnderMaintenanceString},
                                   {2, &LocalizationMessageCenter::PleaseCheckYourConnection},
                                   {7, [] { return std::string(Korvane::UI::kNoServerAvailable); }}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.status);
    engine::testing::Driver world;
    Vessik::MasterServer::HrxAuthClient::Install();
    Vessik::MasterServer::HrxSecurity::Install(Vessik::MasterServer::SecuritySettings{});
    engine::PlayerPrefs::SetString("PreferredServerName", "A");
    KorvaneGameManager::LoadMasterServerListContent(ListJson({{"A", c.status}}));
    LoadEntranceScreen();
    world.Step();
    ASSERT_TRUE(Idle());
    Click("Entrance/PreConnect/TapToContinue");
    EXPECT_TRUE(ErrorShown());
    EXPECT_EQ(ErrorText(), c.text());
    EXPECT_TRUE(Shown("Entrance/PreConnect/Connecting")) << "the connecting view stays";
    EXPECT_FALSE(Read("Entrance/PreConnect/SelectServerButton").interactable);
    EXPECT_FALSE(KorvaneGameManager::state().connectingMasterServerInfo.has_value()) << "nothing was sent";
    EXPECT_FALSE(KorvaneSafeZoneEntrance::instance()->connectingMasterServerInfo.has_value());
    // Answering the text brings the idle screen back instead of leaving the player stuck.
    ConfirmError();
    EXPECT_TRUE(Idle());
    EXPECT_TRUE(Read("Entrance/PreConnect/SelectServerButton").interactable);
  }
}

// A connection attempt that ends without a connection (nothing answered, or the master
// refused it for a reason other than being full) forgets the server and the saved sign-in
// and brings the idle screen back with the maintenance text.
TEST_F(EntranceScreenTest, AFailedAttemptForgetsTheServerAndTheSignIn) {
  engine::PlayerPrefs::SetString("PreferredServerName", "A");
  Korvane::KorvaneSafeZoneLoginSetting::RememberNormalLogin("someone", "secret");
  Korvane::KorvaneSafeZoneLoginSetting::SetIsExperienced("A", 1);
  Start({{"A"}});
  d.Step();
  ASSERT_TRUE(Idle());
  entrance().connectingMasterServerInfo = KorvaneGameManager::state().masterServerList.masterServerInfos.front();
  entrance().OnDisconnected();
  EXPECT_EQ(ErrorText(), LocalizationMessageCenter::ServerUnderMaintenanceString());
  EXPECT_TRUE(Idle());
  EXPECT_FALSE(entrance().connectingMasterServerInfo.has_value());
  EXPECT_FALSE(engine::PlayerPrefs::HasKey("PreferredServerName"));
  EXPECT_FALSE(engine::PlayerPrefs::HasKey("LoginMethod"));
  EXPECT_FALSE(engine::PlayerPrefs::HasKey("AutoLoginID"));
  EXPECT_FALSE(engine::ProtectedStore::HasKey("AutoPassword"));
  EXPECT_EQ(engine::PlayerPrefs::GetInt("A_IsExperienced"), 1) << "the per-server flags stay";
}

TEST_F(EntranceScreenTest, AnEmptyListSaysNoServerIsAvailable) {
  Start({});
  d.Step();
  EXPECT_TRUE(ErrorShown());
  EXPECT_EQ(ErrorText(), Korvane::UI::kNoServerAvailable);
  ConfirmError();
  Click("Entrance/PreConnect/TapToContinue");
  EXPECT_EQ(ErrorText(), Korvane::UI::kNoServerAvailable);
  entrance().OpenMasterServerSelector();
  EXPECT_TRUE(Shown("ServerSelector/Panel"));
  EXPECT_TRUE(Shown("ServerSelector/Panel/EmptyText"));
  EXPECT_EQ(Read("ServerSelector/Panel/EmptyText").text, Korvane::UI::kNoServerAvailable);
}

TEST_F(EntranceScreenTest, TheListShowsWhatPlayersMayPickAndMeasuresOnlyThat) {
  pings.times = {{"A.host", {80, 80, 80}}, {"F.host", {-1, -1, -1}}};
  engine::PlayerPrefs::SetString("PreferredServerName", "A");
  Start({{"A"}, {"B", 1}, {"C", 2}, {"D", 3}, {"E", 0, true}, {"F"}, {"G", 9}});
  d.Step();
  ASSERT_TRUE(Idle());
  Click("Entrance/PreConnect/SelectServerButton");
  EXPECT_FALSE(Shown("Entrance/PreConnect"));
  EXPECT_TRUE(Shown("ServerSelector/Panel"));
  const auto& rows = MasterServerSelector::instance()->GetElementInfos();
  std::vector<std::string> names;
  std::vector<bool> pickable;
  for (const auto& row : rows) {
    auto* object = row.component->gameObject();
    names.push_back(Korvane::UI::UIProbe::Read(object->transform()->Find("Name")->gameObject()).text);
    pickable.push_back(Korvane::UI::UIProbe::Read(object->transform()->Find("Button")->gameObject()).interactable);
  }
  EXPECT_EQ(names, (std::vector<std::string>{"A", "B", "C", "F", "G"})) << "Hidden and development servers are not listed";
  EXPECT_EQ(pickable, (std::vector<bool>{true, false, false, true, false}));
  EXPECT_EQ(pings.Started("B.host") + pings.Started("C.host") + pings.Started("G.host"), 0);

  ASSERT_TRUE(d.RunUntil([&] { return pings.Started("F.host") == 3; }, 2000, 0.05));
  d.Steps(60, 0.05);
  auto display = [&](std::size_t row, const char* step) {
    return Korvane::UI::UIProbe::Read(rows[row].component->gameObject()->transform()->Find(step)->gameObject()).active;
  };
  // 80 ms equals the first bound (80): the next step shows.
  EXPECT_FALSE(display(0, "PingGood"));
  EXPECT_TRUE(display(0, "PingFair"));
  EXPECT_FALSE(display(0, "PingPoor"));
  // No answer is 2000 ms, above every bound: no step.
  EXPECT_FALSE(display(3, "PingGood") || display(3, "PingFair") || display(3, "PingPoor"));

  // Picking a row returns to the idle screen with its name; nothing connects.
  rows[3].component->Select();
  EXPECT_TRUE(Idle());
  EXPECT_FALSE(Shown("ServerSelector/Panel"));
  EXPECT_EQ(Read("Entrance/PreConnect/ServerName").text, "F");
  EXPECT_FALSE(KorvaneGameManager::state().connectingMasterServerInfo.has_value());
}

TEST_F(EntranceScreenTest, ServerNamesShowAsPlainText) {
  engine::PlayerPrefs::SetString("PreferredServerName", "<b>A</b>");
  Start({{"<b>A</b>"}});
  d.Step();
  const std::string shown = Read("Entrance/PreConnect/ServerName").text;
  EXPECT_EQ(shown.find("<b>"), std::string::npos);
  EXPECT_EQ(shown, Korvane::UI::EscapeRichText("<b>A</b>"));
}

}  // namespace
}  // namespace entrancetest

namespace entrancetest {
namespace {

// The phone's own sign-in failing, before anything reaches a master.
TEST_F(EntranceScreenTest, APlatformSignInThatFailsShowsItsTextAndTheSignInMethods) {
  struct Case {
    const char* name;
    engine::RuntimePlatform platform;
    std::function<void()> script;
    std::function<void(KorvaneSafeZoneEntrance&)> signIn;
    std::function<std::string()> text;  // empty: no message
    bool forgetsTheSavedSignIn;
  };
  const std::vector<Case> cases = {
      {"Google", engine::RuntimePlatform::Android,
       [] { engine::HeadlessPlatformKits::current().googleSignIns.push_back(engine::GoogleSignInTask::Fails("no")); },
       [](KorvaneSafeZoneEntrance& e) { e.SignInGoogle(); }, &LocalizationMessageCenter::FailedToSignInToGoogle, true},
      {"Google silently", engine::RuntimePlatform::Android,
       [] { engine::HeadlessPlatformKits::current().googleSilentSignIns.push_back(engine::GoogleSignInTask::Fails("no")); },
       [](KorvaneSafeZoneEntrance& e) { e.SignInGoogleSilently(); }, {}, false},
      {"Facebook", engine::RuntimePlatform::Android,
       [] {
         engine::FacebookLoginResult refused;
         refused.error = "denied";
         engine::HeadlessPlatformKits::current().facebookLogins.push_back(refused);
       },
       [](KorvaneSafeZoneEntrance& e) { e.SignInFacebook(); },
       [] { return LocalizationMessageCenter::FailedToSignInToFacebook() + " : denied"; }, true},
      {"the other platform's game service", engine::RuntimePlatform::IPhonePlayer, [] {},
       [](KorvaneSafeZoneEntrance& e) { e.SignInGameCenter(); }, &LocalizationMessageCenter::FailedToSignInToApple, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    engine::testing::Driver world;
    InstallSession();
    engine::Application::SetPlatform(c.platform);
    Korvane::KorvaneSafeZoneLoginSetting::RememberNormalLogin("someone", "secret");
    engine::PlayerPrefs::SetString("PreferredServerName", "A");
    KorvaneGameManager::LoadMasterServerListContent(ListJson({{"A"}}));
    LoadEntranceScreen();
    world.Step();
    c.script();
    c.signIn(entrance());
    ASSERT_TRUE(world.RunUntil([] { return Shown("Entrance/LoginMethods"); }, 100));
    EXPECT_FALSE(Shown("Dialogs/WaitingDialog/Content"));
    if (c.text) {
      EXPECT_TRUE(ErrorShown());
      EXPECT_EQ(ErrorText(), c.text());
    } else {
      EXPECT_FALSE(ErrorShown());
    }
    EXPECT_EQ(engine::PlayerPrefs::HasKey("AutoLoginID"), !c.forgetsTheSavedSignIn);
  }
}

}  // namespace
}  // namespace entrancetest
