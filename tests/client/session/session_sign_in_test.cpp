// The sign-in road against the real master on loopback: the server list, connecting, guest
// registration and sign-in with its chain, the duplicate-login retry, a failure at each
// step, overlapping sign-ins and a drop of the connection.

#include <gtest/gtest.h>

#include "playerdata/korvane_op_code.h"
#include "client/playerdata/operations/battle_pass_manager.h"
#include "client/playerdata/player_data_manager.h"
#include "client/session/korvane_game_manager.h"
#include "client/session/safe_zone_login_setting.h"
#include "client/session/session_fixture.h"
#include "masterserver/modules/auth_module.h"
#include "masterserver/modules/user_extension.h"
#include "masterserver/net/system_terms.h"

namespace Korvane::Testing {
namespace {

using Vessik::Networking::IncommingMessagePtr;
using Vessik::Networking::ResponseStatus;
using KGM = KorvaneGameManager;

// Walks the whole road in one run. The listener goes in before the connection is asked for, so
// that OnConnected is recorded too and the events can be compared whole and in order further down.
TEST(SessionSignInTest, HeadlessClientReadsTheListRegistersSignsInAsGuestAndCompletesTheChain) {
  SessionFixture f;
  ClientWorld& client = f.NewClient();
  RecordingListener listener;
  // The port is whatever the fixture's master reports, so the list is put together at run time
  // rather than written out as a constant.
  const std::string json = R"({"masterServerInfos": [{"serverNameKey": "Loopback", "address": "127.0.0.1", "port": )" +
                           std::to_string(f.master().Port()) + "}]}";
  client.Do([&] {
    KGM::RegisterEventListener(&listener);
    const MasterServerListContent& list = KGM::LoadMasterServerListContent(json);
    // An ASSERT inside a Do lambda leaves only the lambda, not the test. With a list of the wrong
    // size no connection is asked for, and the ASSERT on the Pump below is what ends the test.
    ASSERT_EQ(list.masterServerInfos.size(), 1u);
    KGM::ConnectToMasterSrevrer(list.masterServerInfos[0]);
  });
  ASSERT_TRUE(f.Pump([&] { return client.Get([] { return KGM::IsConnected(); }); }));
  EXPECT_EQ(client.Get([] { return KGM::state().connectedMasterServerInfo->serverNameKey; }), "Loopback");

  const std::string token = f.RegisterGuest(client, "Ann");
  ASSERT_FALSE(token.empty());
  const LoginOutcome outcome = f.GuestLogin(client, token);
  ASSERT_TRUE(outcome.called);
  EXPECT_EQ(outcome.status, ResponseStatus::Success);
  EXPECT_TRUE(outcome.hadAccount);
  EXPECT_EQ(outcome.error, std::nullopt);
  // The chain's mission list, then the master's push of the mission a new player is
  // handed at sign-in, which waits for the chain's end.
  ASSERT_TRUE(f.Pump([&] { return client.Get([&] { return listener.events.size() >= 4; }); }));
  EXPECT_EQ(listener.events,
            (std::vector<std::string>{"OnConnected", "OnLogin", "OnRefreshMissionStates", "OnRefreshMissionStates"}));
  // Registration and sign-in are both behind the master at this point, so its log is searched line
  // by line for the token, which is all a guest needs to sign in.
  for (const auto& line : f.master().driver.logs())
    EXPECT_EQ(line.text.find(token), std::string::npos) << "the guest token reached the log: " << line.text;

  client.Do([&] {
    const auto& state = KGM::state();
    EXPECT_EQ(state.username, "Ann");
    // The number rises with each completed sign-in: 1 here, 2 after the second sign-in of the drop
    // test, and still 0 where the chain fails.
    EXPECT_EQ(state.localLoginNo, 1u);
    EXPECT_EQ(state.guestLoginToken, token);
    EXPECT_TRUE(KGM::isGuest());
    EXPECT_TRUE(KGM::IsLoggedIn());
    EXPECT_FALSE(state.managingAccount);
    EXPECT_EQ(PlayerDataManager::playerData().Username, "Ann");
    EXPECT_NE(PlayerBattlePassManager::instance().seasonData(), nullptr);
    EXPECT_FALSE(ClientStageManager::instance().availableStageIDs.empty());
    // This is an ASSERT because the next line dereferences the optional.
    ASSERT_TRUE(state.currentRankedBattleSeasonInfo.has_value());
    EXPECT_NE(KGM::SeasonOf(*state.currentRankedBattleSeasonInfo), nullptr);
    EXPECT_FALSE(KorvaneGameStatusManager::requestedDailyReward());
    // The manager was given the address of a local variable, so it is taken back before the test's
    // scope ends.
    KGM::UnregisterEventListener(&listener);
  });
}

// Two separate client worlds present one guest token, so the master sees the same user arrive
// twice. Which end is reached depends on timing, so the test branches on the outcome and ties each
// branch to its own number of refusals.
TEST(SessionSignInTest, SecondClientOfTheSameUserIsRetriedOnceAndTakesTheSessionOver) {
  SessionFixture f;
  ClientWorld& first = f.NewClient();
  ClientWorld& second = f.NewClient();
  RecordingListener firstListener;
  first.Do([&] { KGM::RegisterEventListener(&firstListener); });
  ASSERT_TRUE(f.Connect(first));
  const std::string token = f.RegisterGuest(first, "Bea");
  ASSERT_TRUE(f.GuestLogin(first, token).hadAccount);

  ASSERT_TRUE(f.Connect(second));
  // The log is emptied here so that the count below covers the second client's sign-in alone.
  f.master().driver.ClearLogs();
  const LoginOutcome outcome = f.GuestLogin(second, token);
  // Whether one or two attempts went to the master, the caller hears a single answer.
  EXPECT_EQ(outcome.calls, 1);
  const std::string refusal = Vessik::Networking::SystemTerms::Translate("TAIALI");
  int refusals = 0;
  // Only a line equal to the whole translated refusal counts; a line that merely contains it does
  // not raise the number.
  for (const auto& line : f.master().driver.logs()) refusals += line.text == refusal ? 1 : 0;
  // The master refuses the second client and drops the first; the one retry wins when the
  // drop came first, and is refused too otherwise. Never a third attempt.
  if (outcome.hadAccount) {
    EXPECT_EQ(refusals, 1);
    EXPECT_EQ(outcome.username, "Bea");
  } else {
    EXPECT_EQ(refusals, 2);
    EXPECT_EQ(outcome.error, refusal);
  }
  // The first client loses its connection whichever branch was taken, so the wait stands outside
  // both.
  ASSERT_TRUE(f.Pump([&] { return firstListener.Heard("OnDisconnected"); }));
  first.Do([&] { KGM::UnregisterEventListener(&firstListener); });
}

// A step of the chain that fails, and what the caller must hear.
struct ChainFailure {
  const char* name;
  std::int16_t opCode;
  // Status and body together are the whole reply that the replaced handler gives for opCode.
  ResponseStatus status;
  std::vector<std::uint8_t> body;
  std::string expectedError;
};

// Each row breaks one step while the others still run on the real master. For the player record,
// the mission states and the battle pass, the refusal's own text reaches the caller, and an empty
// or unreadable body becomes "Unknown error". For stages and the ranked season the caller hears
// PTAL whatever the body held: ISE goes in and PTAL comes out.
TEST(SessionSignInTest, AFailureAtEachStepOfTheChainReachesTheCallerWithItsText) {
  const std::vector<std::uint8_t> ise{'I', 'S', 'E'};
  const std::vector<ChainFailure> cases = {
      {"player record refused", KorvaneOpCode::GetPlayerData, ResponseStatus::Error, ise, "ISE"},
      {"player record of the wrong form", KorvaneOpCode::GetPlayerData, ResponseStatus::Success, {1, 2}, "Unknown error"},
      {"mission states refused", KorvaneOpCode::GetPlayerMissionStates, ResponseStatus::Failed, ise, "ISE"},
      {"mission states without text", KorvaneOpCode::GetPlayerMissionStates, ResponseStatus::Error, {}, "Unknown error"},
      {"battle pass refused", KorvaneOpCode::GetPlayerBattlePassSeasonData, ResponseStatus::Error, ise, "ISE"},
      {"stages refused", KorvaneOpCode::GetAvailableStages, ResponseStatus::Error, ise, "PTAL"},
      {"stages of the wrong form", KorvaneOpCode::GetAvailableStages, ResponseStatus::Success, {5, 1}, "PTAL"},
      {"ranked season refused", KorvaneOpCode::GetRankedBattleSeasonData, ResponseStatus::Error, ise, "PTAL"},
      {"ranked season truncated", KorvaneOpCode::GetRankedBattleSeasonData, ResponseStatus::Success, {1, 0}, "PTAL"},
  };
  for (const ChainFailure& c : cases) {
    SCOPED_TRACE(c.name);
    // Each row gets a fixture of its own, so a replaced handler cannot carry over into the next
    // row.
    SessionFixture f;
    // The row is captured by value, so the handler owns its body and status and does not lean on
    // the loop's reference.
    f.ReplaceHandler(c.opCode, [c](const IncommingMessagePtr& message) { message->Respond(c.body, c.status); });
    ClientWorld& client = f.NewClient();
    RecordingListener listener;
    client.Do([&] { KGM::RegisterEventListener(&listener); });
    ASSERT_TRUE(f.Connect(client));
    const std::string token = f.RegisterGuest(client, "Cid");
    const LoginOutcome outcome = f.GuestLogin(client, token);
    EXPECT_EQ(outcome.calls, 1);
    EXPECT_FALSE(outcome.hadAccount);
    EXPECT_EQ(outcome.status, ResponseStatus::Success) << "the status is the sign-in's";
    EXPECT_EQ(outcome.error, c.expectedError);
    EXPECT_FALSE(listener.Heard("OnLogin"));
    client.Do([&] {
      // A broken chain leaves neither token nor login number behind although IsLoggedIn stays
      // true, so IsLoggedIn alone does not tell that a sign-in was completed.
      EXPECT_EQ(KGM::state().guestLoginToken, std::nullopt);
      EXPECT_EQ(KGM::state().localLoginNo, 0u);
      EXPECT_TRUE(KGM::IsLoggedIn()) << "the accounts client keeps the sign-in";
      KGM::UnregisterEventListener(&listener);
    });
  }
}

// Here the sign-in itself is refused, so unlike the chain failures above IsLoggedIn is false
// afterwards.
TEST(SessionSignInTest, AWrongGuestTokenFailsAtTheSignInWithoutTheChain) {
  SessionFixture f;
  ClientWorld& client = f.NewClient();
  ASSERT_TRUE(f.Connect(client));
  const LoginOutcome outcome = f.GuestLogin(client, "not-a-token");
  EXPECT_FALSE(outcome.hadAccount);
  EXPECT_TRUE(outcome.error.has_value());
  client.Do([&] {
    EXPECT_FALSE(KGM::IsLoggedIn());
    EXPECT_FALSE(KGM::state().managingAccount);
  });
}

TEST(SessionSignInTest, ASignInAskedForWhileOneIsInFlightIsAcceptedAndRefusedAtOnce) {
  SessionFixture f;
  ClientWorld& client = f.NewClient();
  ASSERT_TRUE(f.Connect(client));
  const std::string token = f.RegisterGuest(client, "Dot");
  LoginOutcome first;
  LoginOutcome second;
  bool registered = true;
  // All three requests are made within one Do, so the first sign-in is still in flight when the
  // other two arrive. The return value only says that a request was accepted; the refusal comes
  // through the callback.
  client.Do([&] {
    ASSERT_TRUE(KGM::GuestLogin(token, first.Callback()));
    EXPECT_TRUE(KGM::GuestLogin(token, second.Callback()));
    registered = KGM::RegisterGuestAccount("Eve", [&](bool ok, const std::string&, const OptionalText& error) {
      EXPECT_FALSE(ok);
      EXPECT_EQ(error, KGM::LoginAlreadyInProgress);
    });
  });
  EXPECT_TRUE(registered);
  // Checked before the next Pump: the refusal has already been delivered when Do returns.
  EXPECT_EQ(second.calls, 1) << "refused, not dropped";
  EXPECT_EQ(second.error, KGM::LoginAlreadyInProgress);
  ASSERT_TRUE(f.Pump([&] { return first.called; }));
  EXPECT_TRUE(first.hadAccount);
  // Counted again once the first sign-in has ended, to show that its end does not call the refused
  // callback a second time.
  EXPECT_EQ(second.calls, 1);
}

TEST(SessionSignInTest, ADropOfTheConnectionKeepsTheRememberedLoginAndSignsInAgain) {
  SessionFixture f;
  ClientWorld& client = f.NewClient();
  RecordingListener listener;
  client.Do([&] { KGM::RegisterEventListener(&listener); });
  ASSERT_TRUE(f.Connect(client));
  const std::string token = f.RegisterGuest(client, "Fay");
  ASSERT_TRUE(f.GuestLogin(client, token).hadAccount);
  client.Do([&] { KorvaneSafeZoneLoginSetting::RememberGuestLogin("Loopback", token); });

  // The user is looked up on the master and cut off from that side, so the client sees a drop it
  // did not ask for and manualDisconnect stays false.
  auto user = f.master().Auth().GetLoggedInUser("Fay");
  ASSERT_NE(user, nullptr);
  user->Peer().Disconnect("network");
  ASSERT_TRUE(f.Pump([&] { return listener.Heard("OnDisconnected"); }));
  client.Do([&] {
    EXPECT_FALSE(KGM::state().manualDisconnect);
    // The username goes with the connection while the guest token stays, which is what makes
    // signing in again possible without registering.
    EXPECT_EQ(KGM::state().username, std::nullopt);
    EXPECT_EQ(KGM::state().guestLoginToken, token) << "the session's guest token survives a drop";
    std::optional<std::string> remembered;
    EXPECT_TRUE(KorvaneSafeZoneLoginSetting::GetGuestLoginData("Loopback", remembered));
    EXPECT_EQ(remembered, token);
  });

  ASSERT_TRUE(f.Connect(client));
  std::optional<std::string> remembered;
  // The second sign-in uses the token read back from the login setting, not the local variable, so
  // the stored copy is what gets tested.
  client.Do([&] { KorvaneSafeZoneLoginSetting::GetGuestLoginData("Loopback", remembered); });
  const LoginOutcome again = f.GuestLogin(client, remembered.value_or(""));
  EXPECT_TRUE(again.hadAccount) << again.error.value_or("");
  client.Do([&] {
    EXPECT_EQ(KGM::state().localLoginNo, 2u);
    KGM::UnregisterEventListener(&listener);
  });
}

// Logout comes first, while nobody is signed in, and must leave the connection up; only then does
// Disconnect have something to close. The flag it sets is what tells this end from the drop in the
// test above.
TEST(SessionSignInTest, DisconnectAskedForMarksTheDropAndLogoutWithoutSignInKeepsTheConnection) {
  SessionFixture f;
  ClientWorld& client = f.NewClient();
  ASSERT_TRUE(f.Connect(client));
  client.Do([] { KGM::Logout(); });
  EXPECT_TRUE(client.Get([] { return KGM::IsConnected(); }));
  client.Do([] { KGM::Disconnect(); });
  ASSERT_TRUE(f.Pump([&] { return client.Get([] { return !KGM::IsConnected(); }); }));
  client.Do([] {
    EXPECT_TRUE(KGM::state().manualDisconnect);
    EXPECT_EQ(KGM::state().connectedMasterServerInfo, std::nullopt);
  });
}

}  // namespace
}  // namespace Korvane::Testing
