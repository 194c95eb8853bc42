// The session's event cache: it keeps the last pushes for screens that open later, a
// disconnection empties the social state but keeps the mission states and clan lists, it tells a lost
// connection from one the player ended, and outside the hub a team invitation is declined.

#include <gtest/gtest.h>

#include "playerdata/korvane_op_code.h"
#include "client/session/korvane_game_manager.h"
#include "client/session/network_event_listener.h"
#include "client/session/session_fixture.h"

namespace Korvane::Testing {
namespace {

using Vessik::Networking::IncommingMessagePtr;
using Vessik::Networking::ResponseStatus;
using Cache = NetworkEventListener;

TEST(NetworkEventListenerTest, ADisconnectionEmptiesTheSocialStateAndKeepsTheMissions) {
  ClientWorld client;
  // The pushes are handed to the cache directly, with no session behind it, so each value checked
  // later comes from one of these calls.
  client.Do([] {
    Cache& cache = Cache::instance();
    cache.OnRefreshFriendsList({{"bob", false, 3}}, {{"cy", false, 1}});
    cache.OnRefreshFriendInvitations({{"dee", false, 2}});
    cache.OnRefreshTeamInfo(TeamStatus::TeamLeader, 77, {{"ann", true}, {"bob", false}}, {{"cy", false}});
    const std::vector<PlayerTeamReadinessInfo> readiness = {{"bob", TeamMemberReadyState::Ready}};
    cache.OnRefreshTeamReadinessState(&readiness, RefreshTeamReadinessQueryStatus::Querying);
    cache.OnRefreshMissionStates(MissionStateList{});
    PlayerClanInfo clan;
    clan.clanname = "Wolves";
    clan.clanStatus = ClanStatus::Open;
    clan.clanMembers = {{1, "ann", 4, ClanPosition::Leader}};
    cache.OnRefreshClanList({clan});
    cache.OnRefreshClanMember({{"ann", ClanPosition::Leader}, {"bob", ClanPosition::Manager}});
    EXPECT_EQ(Cache::teamMembers().size(), 2U);
    // A null pointer stands for "no readiness known", which differs from an empty list, so the
    // pointer is checked before its content is compared.
    ASSERT_NE(Cache::readinessInfos(), nullptr);
    EXPECT_EQ(*Cache::readinessInfos(), readiness);

    // From here on the team has to look as if it had never existed, apart from its id. Code that
    // wants to know whether there is a team must ask teamStatus(), since the id alone still reads
    // 77.
    cache.OnDisconnected();
    EXPECT_TRUE(Cache::onlineFriends().empty());
    EXPECT_TRUE(Cache::offlineFriends().empty());
    EXPECT_TRUE(Cache::inviters().empty());
    EXPECT_TRUE(Cache::teamMembers().empty());
    EXPECT_TRUE(Cache::pendingTeamMembers().empty());
    EXPECT_EQ(Cache::teamStatus(), TeamStatus::NotInTeam);
    EXPECT_EQ(Cache::readinessInfos(), nullptr);
    EXPECT_EQ(Cache::readinessQueryStatus(), RefreshTeamReadinessQueryStatus::None);
    EXPECT_EQ(Cache::teamId(), 77U) << "the team id keeps its value";
    EXPECT_NE(Cache::missionStates(), nullptr) << "the last mission states stay readable";
    EXPECT_EQ(Cache::playerClans(), std::vector<PlayerClanInfo>{clan}) << "the clan lists keep their values";
    EXPECT_EQ(Cache::playerClanMember(),
              (std::vector<PlayerClanMemberInfo>{{"ann", ClanPosition::Leader}, {"bob", ClanPosition::Manager}}));
    // No Disconnect call came first, so the cache takes this as a lost connection.
    EXPECT_TRUE(Cache::nonManuallyDisconnected()) << "nobody asked for this one";
  });
}

TEST(NetworkEventListenerTest, ItHearsTheSessionAndTellsAPlayersOwnDisconnection) {
  SessionFixture f;
  ClientWorld& client = f.NewClient();
  // Initialized before connecting so that it hears the session from the start, and twice to cover
  // a repeated call.
  client.Do([] { Cache::Initialize(); Cache::Initialize(); });
  ASSERT_TRUE(f.Connect(client));
  ASSERT_TRUE(f.GuestLogin(client, f.RegisterGuest(client, "Hal")).hadAccount);
  // The mission states have to arrive before the connection ends; otherwise the last check would
  // have nothing whose survival it could show.
  ASSERT_TRUE(f.Pump([&] { return client.Get([] { return Cache::missionStates() != nullptr; }); }));
  // The player's own request. The flag is read only after the connection has really ended, because
  // the disconnection is what settles it.
  client.Do([] { KorvaneGameManager::Disconnect(); });
  ASSERT_TRUE(f.Pump([&] { return client.Get([] { return !KorvaneGameManager::IsConnected(); }); }));
  EXPECT_FALSE(client.Get([] { return Cache::nonManuallyDisconnected(); }));
  EXPECT_NE(client.Get([] { return Cache::missionStates(); }), nullptr);
}

TEST(NetworkEventListenerTest, OutsideTheHubATeamInvitationIsDeclinedAtOnce) {
  SessionFixture f;
  int declined = 0;
  f.ReplaceHandler(KorvaneOpCode::DeclineTeamMemberInvitation, [&declined](const IncommingMessagePtr& message) {
    ++declined;
    message->Respond(ResponseStatus::Success);
  });
  ClientWorld& client = f.NewClient();
  ASSERT_TRUE(f.Connect(client));
  bool inHub = true;
  client.Do([&] {
    // The cache asks this function when an invitation arrives, so changing inHub between the two
    // calls is enough to move the player out of the hub.
    Cache::SetHubMenusPresent([&inHub] { return inHub; });
    Cache::instance().OnObtainTeamInvitation({"bob", true});
    inHub = false;
    Cache::instance().OnObtainTeamInvitation({"bob", true});
  });
  // The decline travels to the master as a message, so it is awaited instead of being expected
  // right after the call.
  ASSERT_TRUE(f.Pump([&] { return declined == 1; }));
  // The function refers to the local inHub, so it is taken out of the cache before that variable
  // goes away.
  client.Do([] { Cache::SetHubMenusPresent({}); });
  EXPECT_EQ(declined, 1) << "in the hub its screens answer";
}

}  // namespace
}  // namespace Korvane::Testing
