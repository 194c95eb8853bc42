// The entrance against the real master on loopback: headless clients from the start screen
// to the scene that follows it. Scripted handlers stand in where the master would need a
// state a test cannot reach alone: a sign-in that knows no account, a refused character, a
// transfer offered by a retiring server and its done record (a real done transfer needs a
// second master and the transfer link between them).

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "client/playerdata/player_data_manager.h"
#include "client/session/korvane_game_manager.h"
#include "client/session/safe_zone_login_setting.h"
#include "client/session/session_fixture.h"
#include "client/startup/scene_loading_manager.h"
#include "content/localization/localization_message_center.h"
#include "engine/core/application.h"
#include "engine/prefs/player_prefs.h"
#include "engine/prefs/protected_store.h"
#include "engine/scene/scene_manager.h"
#include "engine/scene/scene_registry.h"
#include "masterserver/net/hrx_op_codes.h"
#include "masterserver/net/serialization_extensions.h"
#include "playerdata/korvane_op_code.h"
#include "ui/menus/character_creation_screen.h"
#include "ui/menus/entrance_screen.h"
#include "ui/menus/entrance_test_support.h"
#include "ui/menus/startup_message.h"

namespace entrancetest {
namespace {

using Korvane::KorvaneGameManager;
using Korvane::KorvaneSafeZoneLoginSetting;

using Korvane::MasterServerInfo;
using Korvane::Testing::ClientWorld;
using Korvane::Testing::SessionFixture;
using Korvane::UI::KorvaneSafeZoneEntrance;
using Vessik::Networking::IncommingMessagePtr;
using Vessik::Networking::ResponseStatus;

// Opens clients that share one SessionFixture and one preference folder, so what one client
// registers or saves is there for the next. A test seeds preferences through OpenClient, goes
// online with Connect, waits with Until for a screen or scene, then acts and reads widgets inside
// the client's Do or Get. Script and ScriptText swap the master's handler for one op code and
// count its requests. The server list is handed over as JSON text, so flags such as
// checkForServerMigration pass through the client's own loading of the list.
std::string ServerListJson(const std::vector<MasterServerInfo>& servers) {
  std::string json = R"({"masterServerInfos":[)";
  for (std::size_t i = 0; i < servers.size(); ++i) {
    const auto& s = servers[i];
    if (i) json += ",";
    // Names and addresses go in unescaped, so they must hold no quote or backslash. The status is
    // written as the enum's number.
    json += R"({"serverNameKey":")" + s.serverNameKey + R"(","address":")" + s.address + R"(","port":)" +
            std::to_string(s.port) + R"(,"status":)" + std::to_string(static_cast<int>(s.status)) +
            R"(,"checkForServerMigration":)" + (s.checkForServerMigration ? "true" : "false") + "}";
  }
  return json + "]}";
}

class EntranceRoadTest : public ::testing::Test {
 protected:
  // The random suffix keeps test runs on one machine apart, so no run starts with the preferences
  // of another.
  EntranceRoadTest() {
    std::random_device random;
    prefsFolder_ = std::filesystem::temp_directory_path() / ("korvane-entrance-" + std::to_string(random()));
    std::filesystem::create_directories(prefsFolder_);
  }
  ~EntranceRoadTest() override {
    // The error_code overload reports a failed removal instead of throwing; an exception leaving a
    // destructor would end the whole test program.
    std::error_code ignored;
    std::filesystem::remove_all(prefsFolder_, ignored);
  }

  // A client on the test's one preference folder with the entrance's screens loaded;
  // `beforeScreens` runs first (preferences of an earlier run).
  ClientWorld& OpenClient(std::vector<MasterServerInfo> list = {}, const std::function<void()>& beforeScreens = {}) {
    // With no list given, the client sees the fixture's own server alone.
    if (list.empty()) list.push_back(f_.ServerInfo());
    ClientWorld& client = f_.NewClient();
    client.Do([&] {
      // The order matters here. The data path is set before beforeScreens, so seeded preferences
      // land in the test's folder, and the pings, preferences and server list are all in place
      // before the entrance loads and can start to use them.
      engine::Application::SetPersistentDataPath(prefsFolder_.string());
      // These two scenes are where a successful entry ends. Registered with an empty builder, they
      // can become the active scene and be checked by name without their real content.
      engine::SceneRegistry::Register("Introduction", engine::SceneRegistry::Builder(&NoScene));
      engine::SceneRegistry::Register("SafeZoneConnectingScene", engine::SceneRegistry::Builder(&NoScene));
      // The first server of the list gets scripted ping times; a test that passes several servers
      // has to script the others itself.
      pings_.times[list.front().address] = {5, 5, 5};
      pings_.Install();
      if (beforeScreens) beforeScreens();
      KorvaneGameManager::LoadMasterServerListContent(ServerListJson(list));
      LoadEntranceScreen();
    });
    return client;
  }
  bool Until(ClientWorld& client, const std::function<bool()>& done) {
    // The condition is evaluated inside the client's world while the fixture pumps. A false result
    // means that it did not come true, so callers wrap the call in ASSERT_TRUE.
    return f_.Pump([&] { return client.Get(done); });
  }
  static bool Idle() {
    // All three parts are needed: the tap button may be clicked only when the start screen is up
    // and no connection attempt is being shown.
    return Shown("Entrance/PreConnect") && Shown("Entrance/PreConnect/TapToContinue") &&
           !Shown("Entrance/PreConnect/Connecting");
  }
  static bool CharacterScreen() { return Shown("CharacterCreation/Content"); }
  static std::string SceneName() { return engine::SceneManager::GetActiveScene().name(); }
  static bool Waiting() { return Shown("Dialogs/WaitingDialog/Content"); }
  // The client connected and the automatic sign-in settled on a screen.
  void TapToContinue(ClientWorld& client) {
    ASSERT_TRUE(Until(client, [] { return Idle(); }));
    client.Do([] { Click("Entrance/PreConnect/TapToContinue"); });
  }
  void Connect(ClientWorld& client) {
    TapToContinue(client);
    // This waits for the connection alone. Sign-in goes on afterwards, so callers next wait for
    // the screen or scene they expect.
    ASSERT_TRUE(Until(client, [] { return KorvaneGameManager::IsConnected(); }));
  }
  // Counts the requests of a code and answers them with `status` and `data`.
  std::shared_ptr<int> Script(std::int16_t opCode, ResponseStatus status, std::vector<std::uint8_t> data = {}) {
    // The counter is shared between the handler and the test, so it stays valid whichever of them
    // lives longer. The answer is copied into the handler for the same reason.
    auto count = std::make_shared<int>(0);
    f_.ReplaceHandler(opCode, [count, status, data](const IncommingMessagePtr& message) {
      ++*count;
      message->Respond(data, status);
    });
    return count;
  }
  std::shared_ptr<int> ScriptText(std::int16_t opCode, ResponseStatus status, std::string text) {
    auto count = std::make_shared<int>(0);
    f_.ReplaceHandler(opCode, [count, status, text](const IncommingMessagePtr& message) {
      ++*count;
      // The answer goes out as text rather than as a byte vector, for replies whose message the
      // client shows or reads as a string.
      message->Respond(std::string_view(text), status);
    });
    return count;
  }

  // A client that registered a login-identifier account on the registration panel, signed
  // in with it, and is asked for the new account's character.
  ClientWorld& OpenExperiencedClient() {
    // The flag marks this server as used before while no login is saved, so the client stops at
    // the sign-in methods instead of becoming a guest as on a first start.
    const std::string key = f_.ServerInfo().serverNameKey;
    return OpenClient({}, [&] { KorvaneSafeZoneLoginSetting::SetIsExperienced(key, 1); });
  }
  // Goes through registration up to the character screen and leaves it open, so that a test can
  // choose between submitting the character and the tutorial. An ASSERT in here returns from this
  // helper alone; the calling test must look at HasFatalFailure before it goes on.
  void RegisterWithoutCharacter(ClientWorld& client) {
    Connect(client);
    ASSERT_TRUE(Until(client, [] { return Shown("Entrance/LoginMethods"); }));
    client.Do([] {
      // The registration panel is opened from the login panel, which has to close when the other
      // one shows.
      KorvaneSafeZoneEntrance::instance()->OpenLoginPanel();
      KorvaneSafeZoneEntrance::instance()->OpenRegistrationPanel();
      EXPECT_TRUE(Shown("Entrance/AccountPanels/Registration"));
      EXPECT_FALSE(Shown("Entrance/AccountPanels/Login"));
      Type("Entrance/AccountPanels/Registration/LoginID", "gil-login");
      Type("Entrance/AccountPanels/Registration/Username", "Gil");
      Type("Entrance/AccountPanels/Registration/Password", "gil-password");
      Click("Entrance/AccountPanels/Registration/RegisterButton");
      // The text is read in the same block as the click, before any message could be pumped, so
      // the refusal comes from the client's own check.
      EXPECT_EQ(ErrorText(), LocalizationMessageCenter::InputFieldIsEmptyString()) << "no e-mail: nothing is sent";
      EXPECT_FALSE(Waiting());
      // The error is confirmed before the form is sent a second time, now with the e-mail filled
      // in.
      ConfirmError();
      Type("Entrance/AccountPanels/Registration/Email", "gil@example.org");
      Click("Entrance/AccountPanels/Registration/RegisterButton");
    });
    ASSERT_TRUE(Until(client, [] { return Shown("Dialogs/NoticeDialog/Content"); }));
    client.Do([] {
      EXPECT_EQ(Read("Dialogs/NoticeDialog/Content/Text").text, LocalizationMessageCenter::RegisterSuccessfullyString());
      // The e-mail is stored under the username "Gil", not under the login identifier "gil-login".
      EXPECT_EQ(KorvaneSafeZoneLoginSetting::GetUserEmail("Gil"), "gil@example.org");
      Korvane::UI::NoticeDialog::instance()->Confirm();
    });
    ASSERT_TRUE(Until(client, [] { return CharacterScreen(); }));
    client.Do([] {
      EXPECT_TRUE(KorvaneGameManager::IsLoggedIn());
      std::optional<std::string> loginId, password;
      EXPECT_TRUE(KorvaneSafeZoneLoginSetting::GetNormalLoginData(loginId, password)) << "the login is remembered";
      EXPECT_EQ(loginId.value_or(""), "gil-login");
      EXPECT_EQ(Korvane::UI::UIProbe::Find("Entrance/AccountPanels/Registration/Email")->GetComponent<engine::InputField>()->text,
                "") << "the six fields are emptied for the new account";
    });
  }

  SessionFixture f_;
  // One set of scripted pings serves all clients of a test, so its count of started pings runs on
  // from one client to the next.
  ScriptedPings pings_;
  std::filesystem::path prefsFolder_;
};

TEST_F(EntranceRoadTest, AFirstStartBecomesAGuestAndTheNextStartSignsInWithTheTokenAlone) {
  // The three transfer requests are replaced to be counted. What they answer does not matter, as
  // the last check wants a total of zero.
  auto transferInfo = Script(Korvane::KorvaneOpCode::SourceGetAccountTransferInfo, ResponseStatus::Failed);
  auto transferCheck = Script(Korvane::KorvaneOpCode::SourceCheckIfAccountTransferred, ResponseStatus::NotHandled);
  auto transferStart = Script(Korvane::KorvaneOpCode::SourceInitiateAccountTransfer, ResponseStatus::Failed);
  const std::string key = f_.ServerInfo().serverNameKey;

  // Run 1: no preferences at all.
  ClientWorld& first = OpenClient();
  Connect(first);
  ASSERT_TRUE(Until(first, [] { return CharacterScreen(); }));
  EXPECT_FALSE(first.Get([] { return Shown("Entrance/LoginMethods"); })) << "no sign-in panel on a first start";
  // The server is already marked as used when the character screen opens, before a character has
  // been submitted.
  EXPECT_TRUE(first.Get([&] { return KorvaneSafeZoneLoginSetting::GetIsExperienced(key); }));
  first.Do([] {
    Type("CharacterCreation/Content/Nickname", "Ann");
    Click("CharacterCreation/Content/SubmitButton");
  });
  ASSERT_TRUE(Until(first, [] { return SceneName() == "Introduction"; }));
  first.Do([&] {
    EXPECT_TRUE(KorvaneGameManager::IsLoggedIn());
    EXPECT_EQ(KorvaneGameManager::state().username.value_or(""), "Ann");
    EXPECT_EQ(Korvane::PlayerDataManager::GetCharacterType(), Korvane::CharacterType::Male) << "5001 was answered";
    EXPECT_NE(Korvane::PlayerDataManager::GetCountry(), Korvane::Country::None);
    EXPECT_EQ(engine::PlayerPrefs::GetInt(key + "_IsExperienced"), 1);
    std::optional<std::string> token;
    // The saved guest token is what the second run depends on: that run seeds nothing and types
    // nothing.
    EXPECT_TRUE(KorvaneSafeZoneLoginSetting::GetGuestLoginData(key, token));
    EXPECT_TRUE(KorvaneSafeZoneLoginSetting::IsLoggedInAsGuest());
    EXPECT_EQ(engine::PlayerPrefs::GetString("PreferredServerName"), key);
    // The first session is ended, and its end awaited below, before the second client signs in to
    // the same account.
    KorvaneGameManager::Disconnect();
  });
  ASSERT_TRUE(Until(first, [] { return !KorvaneGameManager::IsConnected(); }));

  // Run 2: the same preference file.
  ClientWorld& second = OpenClient();
  ASSERT_TRUE(Until(second, [] { return Idle(); }));
  // The three pings are those of the first run, which was scripted with three times. Another
  // measurement would have raised the count.
  EXPECT_EQ(pings_.Started(f_.ServerInfo().address), 3) << "the remembered server is not measured again";
  Connect(second);
  // The account has its character by now, so this run passes the character screen by and enters
  // SafeZoneConnectingScene, where the new account went to Introduction.
  ASSERT_TRUE(Until(second, [] { return SceneName() == "SafeZoneConnectingScene"; }));
  second.Do([] {
    EXPECT_EQ(KorvaneGameManager::state().username.value_or(""), "Ann");
    EXPECT_EQ(Korvane::PlayerDataManager::GetCharacterType(), Korvane::CharacterType::Male);
  });
  EXPECT_EQ(*transferInfo + *transferCheck + *transferStart, 0) << "a server that is not retiring is never asked";
}

TEST_F(EntranceRoadTest, TheDisconnectButtonLeavesTheServerWithoutAText) {
  const std::string key = f_.ServerInfo().serverNameKey;
  ClientWorld& client = OpenClient({}, [&] { KorvaneSafeZoneLoginSetting::SetIsExperienced(key, 1); });
  Connect(client);
  // Marked as used but without a saved login, the client has nothing to sign in with and waits at
  // the methods, connected.
  ASSERT_TRUE(Until(client, [] { return Shown("Entrance/LoginMethods"); }));
  client.Do([] {
    EXPECT_TRUE(Shown("Entrance/DisconnectButton"));
    EXPECT_TRUE(Shown("Entrance/LoginMethods/GoogleButton"));
    EXPECT_TRUE(Shown("Entrance/LoginMethods/FacebookButton"));
    EXPECT_FALSE(Shown("Entrance/LoginMethods/AppleButton"));
    EXPECT_FALSE(Shown("Entrance/LoginMethods/HuaweiButton"));
    EXPECT_EQ(engine::PlayerPrefs::GetString("PreferredServerName"), "Loopback");
    Click("Entrance/DisconnectButton");
  });
  // Both conditions are awaited together, so the checks below do not run while the connection is
  // gone but the start screen is not yet back.
  ASSERT_TRUE(Until(client, [] { return !KorvaneGameManager::IsConnected() && Idle(); }));
  client.Do([] {
    EXPECT_FALSE(ErrorShown()) << "a connection that was up is lost without a text";
    EXPECT_FALSE(Shown("Entrance/DisconnectButton"));
    // The button also forgets the preferred server. In the first-start test,
    // KorvaneGameManager::Disconnect was called directly from the next scene and the next run
    // still found its server remembered.
    EXPECT_FALSE(engine::PlayerPrefs::HasKey("PreferredServerName"));
  });
}

// Each row of the sign-in failures, from the screen it starts on to the one it ends on.
TEST_F(EntranceRoadTest, SignInFailuresShowTheirTextAndReturnToTheirPanel) {
  // The rows share the preference folder, so a row that depends on a saved login writes its own
  // before the screens load and does not rely on what an earlier row left.
  const std::string key = f_.ServerInfo().serverNameKey;
  {
    SCOPED_TRACE("a request that cannot be sent");
    ClientWorld& client = OpenClient();
    ASSERT_TRUE(Until(client, [] { return Idle(); }));
    client.Do([] {
      // The entrance is called directly while no connection is up. The failure is known at once,
      // so the text and the unchanged start screen can be checked in the same block.
      KorvaneSafeZoneEntrance::instance()->NormalLogin("someone", "secret");
      EXPECT_EQ(ErrorText(), LocalizationMessageCenter::ConnectionNotEstablishedString());
      EXPECT_FALSE(Waiting());
      EXPECT_TRUE(Idle());
    });
  }
  {
    SCOPED_TRACE("a saved login the master refuses with a text");
    // The saved login is tried by itself after connecting. Its refusal leads to the login panel,
    // where it can be typed again, while a refused guest token in the next row leads back to the
    // sign-in methods.
    ClientWorld& client = OpenClient({}, [] { KorvaneSafeZoneLoginSetting::RememberNormalLogin("nobody", "wrong"); });
    Connect(client);
    ASSERT_TRUE(Until(client, [] { return ErrorShown(); }));
    client.Do([] {
      // The wording is the master's own, so the test asks only that there is some.
      EXPECT_FALSE(ErrorText().empty());
      EXPECT_TRUE(Shown("Entrance/AccountPanels/Login")) << "the login panel, not the sign-in methods";
      EXPECT_FALSE(Shown("Entrance/LoginMethods"));
      KorvaneGameManager::Disconnect();
    });
    ASSERT_TRUE(Until(client, [] { return !KorvaneGameManager::IsConnected(); }));
  }
  {
    SCOPED_TRACE("a guest token the master refuses");
    ClientWorld& client = OpenClient({}, [&] { KorvaneSafeZoneLoginSetting::RememberGuestLogin(key, "no-such-token"); });
    Connect(client);
    ASSERT_TRUE(Until(client, [] { return ErrorShown(); }));
    client.Do([] {
      EXPECT_FALSE(ErrorText().empty());
      EXPECT_TRUE(Shown("Entrance/LoginMethods"));
      EXPECT_FALSE(KorvaneGameManager::IsLoggedIn());
      ConfirmError();
      KorvaneGameManager::Disconnect();
    });
    ASSERT_TRUE(Until(client, [] { return !KorvaneGameManager::IsConnected(); }));
  }
  {
    SCOPED_TRACE("a sign-in accepted whose player data does not load");
    // A helper registers a real account first, so the master accepts the token and the failure can
    // come only from the later step.
    ClientWorld& helper = f_.NewClient();
    ASSERT_TRUE(f_.Connect(helper));
    const std::string token = f_.RegisterGuest(helper, "Bob");
    ASSERT_FALSE(token.empty());
    // The handler is replaced after the helper has registered, so its registration still meets the
    // real one. The row stands last because the replacement would also meet the clients of any row
    // after it.
    auto playerData = ScriptText(Korvane::KorvaneOpCode::GetPlayerData, ResponseStatus::Failed, "Player data failed");
    ClientWorld& client = OpenClient({}, [&] { KorvaneSafeZoneLoginSetting::RememberGuestLogin(key, token); });
    Connect(client);
    ASSERT_TRUE(Until(client, [] { return ErrorShown(); }));
    // At least one request must have arrived, which ties the error on the screen to the scripted
    // answer.
    EXPECT_GE(*playerData, 1);
    client.Do([] {
      EXPECT_TRUE(Shown("Entrance/LoginMethods"));
      // Forgetting the saved sign-in keeps the next start from running into the same failure by
      // itself.
      EXPECT_FALSE(engine::PlayerPrefs::HasKey("LoginMethod")) << "the saved sign-in is forgotten";
      KorvaneGameManager::Disconnect();
    });
    ASSERT_TRUE(Until(client, [] { return !KorvaneGameManager::IsConnected(); }));
  }
}

// A sign-in the master never answers ends at the client's request time-out with the client's
// text; the login panel stays with what the player typed.
TEST_F(EntranceRoadTest, AnUnansweredSignInTimesOutToTheLoginPanelWithTheTypedFields) {
  const std::string key = f_.ServerInfo().serverNameKey;
  ClientWorld& client = OpenClient({}, [&] { KorvaneSafeZoneLoginSetting::SetIsExperienced(key, 1); });
  Connect(client);
  ASSERT_TRUE(Until(client, [] { return Shown("Entrance/LoginMethods"); }));
  // The handler takes the message and never responds. It is put in once the client is connected
  // and at the sign-in methods, so the login typed below is the request that meets it.
  f_.ReplaceHandler(Vessik::Networking::HrxOpCodes::LogIn, [](const IncommingMessagePtr&) {});
  client.Do([] {
    KorvaneSafeZoneEntrance::instance()->OpenLoginPanel();
    Type("Entrance/AccountPanels/Login/LoginID", "typed-id");
    Type("Entrance/AccountPanels/Login/Password", "typed-password");
    Click("Entrance/AccountPanels/Login/LoginButton");
  });
  // The waiting dialog shows that the request is under way; game time is moved on only after that,
  // so the time-out is really counted for this request.
  ASSERT_TRUE(Until(client, [] { return Waiting(); }));
  // Past the 60 s request time-out of game time, without the master answering.
  for (int frame = 0; frame < 400 && !client.Get([] { return ErrorShown(); }); ++frame) client.Step(0.25);
  // The loop above allows up to 400 steps of 0.25 s, which is 100 s of game time, and stops as
  // soon as the error shows. If no error came, the ASSERT here ends the block before the other
  // checks.
  client.Do([] {
    ASSERT_TRUE(ErrorShown());
    EXPECT_FALSE(ErrorText().empty());
    EXPECT_FALSE(Waiting());
    EXPECT_TRUE(Shown("Entrance/AccountPanels/Login"));
    EXPECT_EQ(Korvane::UI::UIProbe::Find("Entrance/AccountPanels/Login/LoginID")->GetComponent<engine::InputField>()->text,
              "typed-id");
    EXPECT_EQ(
        Korvane::UI::UIProbe::Find("Entrance/AccountPanels/Login/Password")->GetComponent<engine::InputField>()->text,
        "typed-password");
    // A login is saved after a success, not when it is sent, so the unanswered one must leave no
    // entry.
    EXPECT_FALSE(engine::PlayerPrefs::HasKey("AutoLoginID")) << "nothing is remembered";
  });
}

// The master's notice reaches the banner, which lives on across the scene the entrance loads.
TEST_F(EntranceRoadTest, TheMastersNoticeShowsOnTheBannerAfterEntering) {
  // The helper makes the account "Fay" and leaves again, so that the client under test can sign in
  // with her token as the account's one session.
  ClientWorld& helper = f_.NewClient();
  ASSERT_TRUE(f_.Connect(helper));
  const std::string token = f_.RegisterGuest(helper, "Fay");
  helper.Do([] { KorvaneGameManager::Disconnect(); });
  const std::string key = f_.ServerInfo().serverNameKey;
  ClientWorld& client = OpenClient({}, [&] { KorvaneSafeZoneLoginSetting::RememberGuestLogin(key, token); });
  Connect(client);
  // RegisterGuest makes an account without a character, so the client is asked for one before it
  // may enter.
  ASSERT_TRUE(Until(client, [] { return CharacterScreen(); }));
  client.Do([] { Click("CharacterCreation/Content/SubmitButton"); });
  ASSERT_TRUE(Until(client, [] { return SceneName() == "Introduction"; }));
  const std::string notice = "Maintenance at <b>noon</b>";
  // The push is addressed by player name, so it comes after the client has signed in and entered
  // as Fay. The notice travels as its raw characters.
  f_.PushTo("Fay", Korvane::KorvaneOpCode::ClientGetNotification, std::vector<std::uint8_t>(notice.begin(), notice.end()));
  ASSERT_TRUE(Until(client, [] { return KorvaneUI::ServerNotification::IsShowing(); }));
  client.Do([&] {
    // The banner keeps the message as it was received, tags included, while the text on the screen
    // must not show the "<b>" to the player.
    EXPECT_EQ(KorvaneUI::ServerNotification::instance()->currentMessage, notice);
    EXPECT_EQ(Read("ServerNotification/Content/Text").text.find("<b>"), std::string::npos);
  });
}

// A login-identifier account from the registration panel: an empty field sends nothing; a
// registration is announced, then signs in and asks the new account for its character.
TEST_F(EntranceRoadTest, TheRegistrationPanelMakesAnAccountThatSignsInAndCreatesItsCharacter) {
  ClientWorld& client = OpenExperiencedClient();
  RegisterWithoutCharacter(client);
  // A failed ASSERT in RegisterWithoutCharacter returns from that helper alone; without this check
  // the test would go on clicking on screens that never opened.
  if (HasFatalFailure()) return;
  client.Do([] {
    EXPECT_TRUE(Shown("Entrance/TutorialButton")) << "a signed-in player may play the training first";
    // The nickname is not typed here: the account has had its name, "Gil", since registration.
    Click("CharacterCreation/Content/SubmitButton");
  });
  ASSERT_TRUE(Until(client, [] { return SceneName() == "Introduction"; }));
}

// The entrance's way into the training match, which a signed-in player's character screen
// offers: through the loading scene.
TEST_F(EntranceRoadTest, TheTutorialButtonTakesASignedInPlayerToTheTrainingMatch) {
  ClientWorld& client = OpenExperiencedClient();
  RegisterWithoutCharacter(client);
  if (HasFatalFailure()) return;
  client.Do([] {
    // OpenClient does not register this scene, so it has to be known before the click asks for it.
    engine::SceneRegistry::Register("LoadingScene", engine::SceneRegistry::Builder(&NoScene));
    Click("Entrance/TutorialButton");
  });
  ASSERT_TRUE(Until(client, [] { return SceneName() == "LoadingScene"; }));
  // The empty LoadingScene loads nothing further, so the test reads the target from the pending
  // request instead of waiting for the training scene itself.
  EXPECT_TRUE(client.Get([] { return Korvane::SceneLoadingManager::request().sceneLinker.sceneName == "Tutorial"; }));
}

TEST_F(EntranceRoadTest, ARetiringServerRefusesNewAccounts) {
  auto server = f_.ServerInfo();
  // The flag reaches the client through the server list and makes it ask for the transfer
  // information, which the handler below answers with the regions shown on the banner.
  server.checkForServerMigration = true;
  Script(Korvane::KorvaneOpCode::SourceGetAccountTransferInfo, ResponseStatus::Success,
         Vessik::Networking::SerializationExtensions::ToBytes(
             Vessik::Networking::StringMap{{"sourceregion", "SEA"}, {"targetregion", "EU"}, {"diamondcompensation", "5"}}));
  // NotHandled stands for a master that does not know the account.
  ScriptText(Vessik::Networking::HrxOpCodes::LogIn, ResponseStatus::NotHandled, "no account");
  // The flag 0 leaves the server as on a first start. On a server that is not retiring such a
  // client becomes a guest; here it must stop at the sign-in methods.
  ClientWorld& client = OpenClient({server}, [&] { KorvaneSafeZoneLoginSetting::SetIsExperienced(server.serverNameKey, 0); });
  Connect(client);
  // No first-start guest on a retiring server: the sign-in methods, under the banner.
  ASSERT_TRUE(Until(client, [] { return Shown("Entrance/LoginMethods"); }));
  client.Do([&] {
    EXPECT_TRUE(KorvaneSafeZoneEntrance::instance()->serverMigrationEnabled);
    EXPECT_TRUE(Shown("Entrance/MigrationBanner/Content"));
    EXPECT_EQ(Read("Entrance/MigrationBanner/Content/CurrentServer").text, "SEA");
    EXPECT_EQ(Read("Entrance/MigrationBanner/Content/TargetServer").text, "EU");
    EXPECT_FALSE(CharacterScreen());
    // The token is saved only after the client has settled on the sign-in methods, so it is the
    // button that sends it and not the automatic sign-in.
    KorvaneSafeZoneLoginSetting::RememberGuestLogin(server.serverNameKey, "unknown-here");
    Click("Entrance/LoginMethods/GuestButton");
  });
  ASSERT_TRUE(Until(client, [] { return ErrorShown(); }));
  client.Do([] {
    // An unknown guest would otherwise lead to a new account, so the player reads that
    // registration is closed here and not the master's "no account".
    EXPECT_EQ(ErrorText(), LocalizationMessageCenter::AccountRegisterIsNotAvailableOnThisServer());
    EXPECT_FALSE(CharacterScreen());
    ConfirmError();
    EXPECT_TRUE(Shown("Entrance/LoginMethods"));
    // The panel is opened by a direct call, which shows that the method itself refuses and not
    // just a hidden button.
    KorvaneSafeZoneEntrance::instance()->OpenRegistrationPanel();
    EXPECT_FALSE(Shown("Entrance/AccountPanels/Registration")) << "no registration panel while the server retires";
  });
}

TEST_F(EntranceRoadTest, AnEmptyNicknameAndARefusedCharacter) {
  ClientWorld& client = OpenClient();
  Connect(client);
  ASSERT_TRUE(Until(client, [] { return CharacterScreen(); }));
  client.Do([] {
    // The nickname is still empty, and the error is there in the same block, so the client catches
    // this before asking the master.
    Click("CharacterCreation/Content/SubmitButton");
    EXPECT_EQ(ErrorText(), "Please Input Your Nickname");
    EXPECT_FALSE(Read("CharacterCreation/Content/SubmitButton").interactable) << "until the error is confirmed";
    ConfirmError();
    EXPECT_TRUE(Read("CharacterCreation/Content/SubmitButton").interactable);
  });
  // The refusal is scripted only now, after the empty nickname has been tried, so the count of 1
  // below belongs to the second submit alone.
  auto refused = ScriptText(Korvane::KorvaneOpCode::SetCharacterInfo, ResponseStatus::Failed, "Character refused");
  client.Do([] {
    Type("CharacterCreation/Content/Nickname", "Cid");
    Click("CharacterCreation/Content/SubmitButton");
    EXPECT_FALSE(Read("CharacterCreation/Content/SubmitButton").interactable) << "one submit";
  });
  // A refused character does more than show an error: the client drops the connection, and with it
  // the sign-in, so that nobody stays signed in without a character.
  ASSERT_TRUE(Until(client, [] { return !KorvaneGameManager::IsConnected(); }));
  EXPECT_EQ(*refused, 1);
  client.Do([] {
    // The master's text must still be readable after the disconnection, with the start screen back
    // behind it.
    EXPECT_EQ(ErrorText(), "Character refused");
    EXPECT_FALSE(KorvaneGameManager::IsLoggedIn());
    EXPECT_FALSE(CharacterScreen());
    EXPECT_TRUE(Idle());
  });
}

// The record of a transfer done already: where, when (the phone's local date) and as whom;
// confirming it signs out. A record without its fields is an error and a disconnection.
TEST_F(EntranceRoadTest, ATransferredAccountShowsItsRecordAndSignsOut) {
  struct Case {
    const char* name;
    Vessik::Networking::StringMap record;
    // Tells which ending the loop expects: the record dialog when true, the error text when false.
    bool complete;
  };
  // 2026-03-14 23:30 UTC.
  const std::string ticks = "639091278000000000";
  // The date in the records is a count of 100 ns ticks since the start of year 1, sent as text.
  // The second record differs from the first by its missing target region alone.
  const std::vector<Case> cases = {
      {"complete", {{"sourceregion", "SEA"}, {"targetregion", "EU"}, {"newusername", "Dee_EU"}, {"transferdate", ticks}}, true},
      {"without its target", {{"sourceregion", "SEA"}, {"newusername", "Dee_EU"}, {"transferdate", ticks}}, false},
  };
  const char* oldTz = std::getenv("TZ");
  // The value is copied because the pointer from getenv may no longer hold after setenv. From here
  // on oldTz serves only to tell whether TZ was set at all.
  const std::string savedTz = oldTz ? oldTz : "";
  // In a POSIX zone string the sign is turned round, so "EAST-2" lies two hours ahead of UTC.
  // 23:30 on 14 March becomes 01:30 on 15 March, and a date taken in UTC would show the wrong day.
  setenv("TZ", "EAST-2", 1);
  // Makes the C library read the changed TZ before any date is formatted.
  tzset();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto server = f_.ServerInfo();
    server.checkForServerMigration = true;
    Script(Korvane::KorvaneOpCode::SourceGetAccountTransferInfo, ResponseStatus::Success,
           Vessik::Networking::SerializationExtensions::ToBytes(Vessik::Networking::StringMap{
               {"sourceregion", "SEA"}, {"targetregion", "EU"}, {"diamondcompensation", "5"}}));
    // This runs once for each case and replaces the handler of the case before, so each client
    // gets its own record.
    Script(Korvane::KorvaneOpCode::SourceCheckIfAccountTransferred, ResponseStatus::Success,
           Vessik::Networking::SerializationExtensions::ToBytes(c.record));
    ClientWorld& helper = f_.NewClient();
    ASSERT_TRUE(f_.Connect(helper));
    // Both cases register on the same master, so the accounts need different names: "Dee1" for the
    // complete record and "Dee2" for the other.
    const std::string name = std::string("Dee") + (c.complete ? "1" : "2");
    const std::string token = f_.RegisterGuest(helper, name);
    helper.Do([] { KorvaneGameManager::Disconnect(); });
    ClientWorld& client =
        OpenClient({server}, [&] { KorvaneSafeZoneLoginSetting::RememberGuestLogin(server.serverNameKey, token); });
    Connect(client);
    // A new account submits its character (the signed-in name shown, read-only when there
    // is one), then the entry asks.
    ASSERT_TRUE(Until(client, [] { return CharacterScreen(); }));
    client.Do([&] {
      const std::string signedIn = KorvaneGameManager::state().username.value_or("");
      auto* nickname = Korvane::UI::UIProbe::Find("CharacterCreation/Content/Nickname")->GetComponent<engine::InputField>();
      // The field is filled with the name from the guest registration, so nothing is typed before
      // submitting.
      EXPECT_EQ(nickname->text, name);
      EXPECT_EQ(signedIn, name);
      EXPECT_FALSE(nickname->interactable) << "the account's name is read-only";
      Click("CharacterCreation/Content/SubmitButton");
    });
    if (c.complete) {
      ASSERT_TRUE(Until(client, [] { return Shown("Entrance/ServerDialog/Content"); }));
      client.Do([&] {
        EXPECT_EQ(Read("Entrance/ServerDialog/Content/OldServer").text, "SEA");
        EXPECT_EQ(Read("Entrance/ServerDialog/Content/NewServer").text, "EU");
        // The expected day is the 15th, the local date in the zone set above.
        EXPECT_EQ(Read("Entrance/ServerDialog/Content/Date").text,
                  LocalizationMessageCenter::GetTermTranslation("COMPLETE DATE") + ": 15-March-2026");
        // The old name is that of the account signed in here, while the new one comes from the
        // record.
        EXPECT_EQ(Read("Entrance/ServerDialog/Content/OldName").text, KorvaneGameManager::state().username.value_or(""));
        EXPECT_EQ(Read("Entrance/ServerDialog/Content/NewName").text, "Dee_EU");
        EXPECT_EQ(Read("Entrance/ServerDialog/Content/Icon").sprite, "icon_male");
        EXPECT_NE(SceneName(), "Introduction") << "a transferred account does not enter from here";
        // Confirming the record is what signs the account out; the wait after both branches sees
        // the result.
        Click("Entrance/ServerDialog/Content/ConfirmButton");
      });
    } else {
      // Without its target region the record opens no dialog at all, so the player never sees a
      // half-filled one.
      ASSERT_TRUE(Until(client, [] { return ErrorShown(); }));
      client.Do([] {
        EXPECT_EQ(ErrorText(), "The account transfer record is incomplete");
        EXPECT_FALSE(Shown("Entrance/ServerDialog/Content"));
        ConfirmError();
      });
    }
    // Both cases end alike: disconnected, back on the start screen and signed out.
    ASSERT_TRUE(Until(client, [] { return !KorvaneGameManager::IsConnected() && Idle(); }));
    client.Do([] { EXPECT_FALSE(KorvaneGameManager::IsLoggedIn()); });
  }
  // A TZ that was not set is removed again instead of being left as an empty value, so later tests
  // find the environment as it was.
  if (oldTz) setenv("TZ", savedTz.c_str(), 1);
  else unsetenv("TZ");
  // The C library keeps the zone it last read, so it has to read the restored one as well.
  tzset();
}

}  // namespace
}  // namespace entrancetest
