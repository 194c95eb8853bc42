// The transfer panel against the real master whose transfer answers the test scripts: what
// the panel does with an answer the masters of the road test never give.

#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "client/session/korvane_game_manager.h"
#include "client/session/safe_zone_login_setting.h"
#include "client/session/session_fixture.h"
#include "engine/core/application.h"
#include "engine/scene/scene_registry.h"
#include "masterserver/net/serialization_extensions.h"
#include "playerdata/korvane_op_code.h"
#include "ui/menus/entrance_screen.h"
#include "ui/menus/entrance_test_support.h"

namespace entrancetest {
namespace {

using Korvane::KorvaneGameManager;
using Korvane::Testing::ClientWorld;
using Korvane::Testing::SessionFixture;
using Vessik::Networking::IncommingMessagePtr;
using Vessik::Networking::ResponseStatus;
using Vessik::Networking::StringMap;

// Brings a guest client as far as the account-transfer form and then scripts one more master
// answer to see how the panel takes it. OnThePanel sets up the earlier transfer answers, registers
// the guest through a helper client and lets a second client sign in with the remembered token.
// Scripted replies go through Answer, which counts requests in answered_. Screen and session calls
// run inside Do or Get of the client they concern, while Until keeps the fixture pumping between
// checks.
constexpr const char* kForm = "Entrance/MigrateServer/AccountForm";

class EntranceTransferPanelTest : public ::testing::Test {
 protected:
  EntranceTransferPanelTest() {
    std::random_device random;
    // The random suffix keeps runs on the same machine from reading each other's stored logins.
    prefs_ = std::filesystem::temp_directory_path() / ("korvane-transfer-panel-" + std::to_string(random()));
  }
  ~EntranceTransferPanelTest() override {
    std::error_code ignored;
    // The error_code overload reports a failed removal without throwing, which must not happen in
    // a destructor.
    std::filesystem::remove_all(prefs_, ignored);
  }

  void Answer(std::int16_t opCode, ResponseStatus status, const StringMap& data = {}) {
    const auto bytes = Vessik::Networking::SerializationExtensions::ToBytes(data);
    // The handler runs long after Answer has returned, so it holds the status and the serialized
    // bytes by value.
    f_.ReplaceHandler(opCode, [status, bytes, this](const IncommingMessagePtr& message) {
      // Counted before responding, so a client that has seen the reply can rely on the count.
      ++answered_[message->OpCode()];
      message->Respond(bytes, status);
    });
  }
  bool Until(ClientWorld& client, const std::function<bool()>& done) {
    return f_.Pump([&] { return client.Get(done); });
  }

  // A guest of a retiring server, on the panel after submitting its character.
  ClientWorld& OnThePanel() {
    // These answers are in place before the second client signs in, because the way to the panel
    // asks the master for them.
    Answer(Korvane::KorvaneOpCode::SourceGetAccountTransferInfo, ResponseStatus::Success,
           {{"sourceregion", "SEA"}, {"targetregion", "EU"}, {"diamondcompensation", "5"}});
    Answer(Korvane::KorvaneOpCode::SourceCheckIfAccountTransferred, ResponseStatus::NotHandled);
    Answer(Korvane::KorvaneOpCode::SourceInitiateAccountTransfer, ResponseStatus::Success);
    ClientWorld& helper = f_.NewClient();
    EXPECT_TRUE(f_.Connect(helper));
    const std::string token = f_.RegisterGuest(helper, "Eve");
    // The token is all that is needed from the helper; it leaves before the second client signs in
    // as the same guest.
    helper.Do([] { KorvaneGameManager::Disconnect(); });
    auto server = f_.ServerInfo();
    server.checkForServerMigration = true;
    ClientWorld& client = f_.NewClient();
    client.Do([&] {
      // Set before the login is remembered, so that what is persisted from here on goes to the
      // test's own directory.
      engine::Application::SetPersistentDataPath(prefs_.string());
      engine::SceneRegistry::Register("Introduction", engine::SceneRegistry::Builder(&NoScene));
      engine::SceneRegistry::Register("SafeZoneConnectingScene", engine::SceneRegistry::Builder(&NoScene));
      pings_.times[server.address] = {5, 5, 5};
      pings_.Install();
      // The token is stored under the server's key before the screen loads, so the entrance finds
      // a returning guest.
      Korvane::KorvaneSafeZoneLoginSetting::RememberGuestLogin(server.serverNameKey, token);
      KorvaneGameManager::LoadMasterServerListContent(
          R"({"masterServerInfos":[{"serverNameKey":")" + server.serverNameKey + R"(","address":")" +
          server.address + R"(","port":)" + std::to_string(server.port) +
          R"(,"status":0,"checkForServerMigration":true}]})");
      // Loaded last, since the entrance starts with the pings, the login and the server list
      // already prepared.
      LoadEntranceScreen();
    });
    EXPECT_TRUE(Until(client, [] { return Shown("Entrance/PreConnect/TapToContinue"); }));
    client.Do([] { Click("Entrance/PreConnect/TapToContinue"); });
    EXPECT_TRUE(Until(client, [] { return Shown("CharacterCreation/Content"); }));
    client.Do([] { Click("CharacterCreation/Content/SubmitButton"); });
    EXPECT_TRUE(Until(client, [] { return Shown("Entrance/MigrateServer"); }));
    return client;
  }

  SessionFixture f_;
  ScriptedPings pings_;
  std::filesystem::path prefs_;
  std::map<std::int16_t, int> answered_;
};

TEST_F(EntranceTransferPanelTest, ADoneAnswerWithoutItsRecordIsAnErrorAndSignsOutNothing) {
  ClientWorld& client = OnThePanel();
  // OnThePanel reports its failures with EXPECT and still returns a client, so the test stops here
  // if the panel was not reached.
  ASSERT_FALSE(HasFailure());
  // A success that carries the new name alone; the missing rest of the record is what the panel
  // must notice.
  Answer(Korvane::KorvaneOpCode::SourceCreateTransferredAccount, ResponseStatus::Success,
         {{"newusername", "Eve_EU"}});
  client.Do([] {
    Click("Entrance/MigrateServer/LinkAccountButton");
    Click("Entrance/MigrateServer/SignInOptions/AccountButton");
    Type(std::string(kForm) + "/LoginID", "eve-login");
    Type(std::string(kForm) + "/Password", "eve-password");
    Type(std::string(kForm) + "/Email", "eve@example.org");
  });
  // A frame between typing and pressing lets the form take in the new texts before its button is
  // clicked.
  client.Step(0.001);
  client.Do([] { Click(std::string(kForm) + "/SignInButton"); });
  ASSERT_TRUE(Until(client, [] { return ErrorShown(); }));
  // Exactly one request: the panel does not repeat it by itself after the incomplete answer.
  EXPECT_EQ(answered_[Korvane::KorvaneOpCode::SourceCreateTransferredAccount], 1);
  client.Do([] {
    EXPECT_EQ(ErrorText(), Korvane::UI::kIncompleteTransferRecord);
    EXPECT_FALSE(Shown("Dialogs/NoticeDialog/Content")) << "no Complete";
    EXPECT_FALSE(Shown("Entrance/ServerDialog/Content")) << "no record";
    ConfirmError();
    EXPECT_TRUE(KorvaneGameManager::IsLoggedIn());
    EXPECT_TRUE(Shown(kForm)) << "the form stays for another try";
  });
}

}  // namespace
}  // namespace entrancetest
