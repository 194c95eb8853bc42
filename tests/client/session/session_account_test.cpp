// Password accounts, guest conversion, logout and repeated connects through the facade,
// against the real master on loopback.

#include <gtest/gtest.h>

#include "client/playerdata/operations/battle_data_manager.h"
#include "playerdata/korvane_op_code.h"
#include "client/session/korvane_game_manager.h"
#include "client/session/session_fixture.h"
#include "masterserver/modules/testing/wire_ints.h"

namespace Korvane::Testing {
namespace {

using KGM = KorvaneGameManager;

bool RegisterNormal(SessionFixture& f, ClientWorld& client, const std::string& loginId, const std::string& name) {
  std::optional<bool> done;
  client.Do([&] {
    KGM::RegisterNormalAccount(loginId, name, "password1", loginId + "@example.com",
                               [&](bool ok, const OptionalText& error) {
                                 EXPECT_TRUE(ok) << error.value_or("");
                                 done = ok;
                               });
  });
  f.Pump([&] { return done.has_value(); });
  return done.value_or(false);
}

// Registration alone is not relied on to sign the player in: the test makes a separate NormalLogin
// with the same password the helper registered.
TEST(SessionAccountTest, APasswordSignInKeepsItsLoginIdAndLogoutEndsTheConnection) {
  SessionFixture f;
  ClientWorld& client = f.NewClient();
  ASSERT_TRUE(f.Connect(client));
  ASSERT_TRUE(RegisterNormal(f, client, "ida0001", "Ida"));
  LoginOutcome outcome;
  // The returned true only says that the request was started; whether the account was accepted
  // arrives later through the outcome's callback.
  client.Do([&] { EXPECT_TRUE(KGM::NormalLogin("ida0001", "password1", outcome.Callback())); });
  ASSERT_TRUE(f.Pump([&] { return outcome.called; }));
  ASSERT_TRUE(outcome.hadAccount) << outcome.error.value_or("");
  client.Do([] {
    EXPECT_EQ(KGM::state().loginId, "ida0001");
    EXPECT_EQ(KGM::state().guestLoginToken, std::nullopt);
    EXPECT_FALSE(KGM::isGuest());
    // The login state and the manualDisconnect mark must change within this call, as both are
    // checked before any pumping. The connection itself may close later, which is why it is
    // awaited below.
    KGM::Logout();
    EXPECT_FALSE(KGM::IsLoggedIn());
    EXPECT_TRUE(KGM::state().manualDisconnect);
  });
  ASSERT_TRUE(f.Pump([&] { return client.Get([] { return !KGM::IsConnected(); }); }));
}

// The guest has to be registered and signed in first, because the conversion names the account by
// its guest token. Afterwards the state holds both the new login id and the old token.
TEST(SessionAccountTest, AConversionToAPasswordAccountSetsTheLoginIdAndLeavesTheGuestToken) {
  SessionFixture f;
  ClientWorld& client = f.NewClient();
  ASSERT_TRUE(f.Connect(client));
  const std::string token = f.RegisterGuest(client, "Jon");
  ASSERT_TRUE(f.GuestLogin(client, token).hadAccount);
  std::optional<bool> converted;
  client.Do([&] {
    EXPECT_TRUE(KGM::ConvertGuestAccountToNormalAccount(token, "jon0001", "password1", "jon@example.com",
                                                        [&](bool ok, const OptionalText& error) {
                                                          EXPECT_TRUE(ok) << error.value_or("");
                                                          converted = ok;
                                                        }));
  });
  ASSERT_TRUE(f.Pump([&] { return converted.has_value(); }));
  client.Do([&] {
    EXPECT_EQ(KGM::state().loginId, "jon0001");
    EXPECT_EQ(KGM::state().guestLoginToken, token) << "account linking clears it, not the conversion";
  });
}

TEST(SessionAccountTest, ASecondConnectWhileTheFirstIsUnderWayIsIgnored) {
  SessionFixture f;
  ClientWorld& client = f.NewClient();
  MasterServerInfo other = f.ServerInfo();
  other.serverNameKey = "Other";
  // The second server differs in name and port, so a connect that wrongly took over would show
  // "Other" in the connecting info.
  other.port = 1;
  // Both calls run in one Do with no pump between them, so the second one comes while the first is
  // still connecting.
  client.Do([&] {
    KGM::ConnectToMasterSrevrer(f.ServerInfo());
    KGM::ConnectToMasterSrevrer(other);
    EXPECT_EQ(KGM::state().connectingMasterServerInfo->serverNameKey, "Loopback");
  });
  ASSERT_TRUE(f.Pump([&] { return client.Get([] { return KGM::IsConnected(); }); }));
  // Checked again once connected, since the ignored call must not change the recorded server later
  // either.
  EXPECT_EQ(client.Get([] { return KGM::state().connectedMasterServerInfo->serverNameKey; }), "Loopback");
}

TEST(SessionAccountTest, TheLastLadderRankIsForgottenWithTheConnection) {
  SessionFixture f;
  ClientWorld& client = f.NewClient();
  ASSERT_TRUE(f.Connect(client));
  ASSERT_TRUE(f.GuestLogin(client, f.RegisterGuest(client, "Kit")).hadAccount);
  f.PushTo("Kit", KorvaneOpCode::ClientNotifyRankedBattleRankingResult, Vessik::MasterServer::Testing::Int32Bytes(3));
  // Waits until the rank has arrived; otherwise the nullopt check after the disconnect would pass
  // without anything having been forgotten.
  ASSERT_TRUE(f.Pump([&] { return client.Get([] { return KGM::state().lastLadderRank.has_value(); }); }));
  client.Do([] { KGM::Disconnect(); });
  ASSERT_TRUE(f.Pump([&] { return client.Get([] { return !KGM::IsConnected(); }); }));
  // The fields are read only after the connection is seen closed. Rank and user name belong to the
  // connection and must be empty, while the season info must remain.
  client.Do([] {
    EXPECT_EQ(KGM::state().lastLadderRank, std::nullopt);
    EXPECT_EQ(KGM::state().username, std::nullopt);
    EXPECT_TRUE(KGM::state().currentRankedBattleSeasonInfo.has_value()) << "season fields outlive the connection";
  });
}

TEST(SessionAccountTest, TheBattleLevelPushOfTheMasterRaisesTheSignedInPlayersLevel) {
  SessionFixture f;
  ClientWorld& client = f.NewClient();
  ASSERT_TRUE(f.Connect(client));
  ASSERT_TRUE(f.GuestLogin(client, f.RegisterGuest(client, "Lev")).hadAccount);
  bool raised = false;
  // Subscribed before the push is sent, so the update it causes cannot be missed.
  client.Do([&] { PlayerBattleDataManager::instance().onLevelingDataUpdated.Subscribe([&] { raised = true; }); });
  // The levelling part only: level 10, experience 1.
  f.PushTo("Lev", KorvaneOpCode::ClientRefreshPlayerBattleData, {0x01, 0x0A, 0x01});
  // The pushed 0x0A is the level, so the wait ends when the client's levelling data reads 10.
  ASSERT_TRUE(f.Pump([&] { return client.Get([] { return PlayerBattleDataManager::instance().GetLevelingData().level; }) == 10U; }))
      << "the sign-in installs the battle-level handler with the session's";
  EXPECT_TRUE(raised);
}

}  // namespace
}  // namespace Korvane::Testing
