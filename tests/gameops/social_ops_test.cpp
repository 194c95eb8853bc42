// Friends, clans and notices as the game's operations run them: limits that hold per
// account, a notice that reaches its players however many have ended before it, and the
// transfer flag read from the one who asks.

#include <gtest/gtest.h>

#include <chrono>

#include "game_ops_fixture.h"
#include "gameops/korvane_op_codes.h"
#include "gameops/social_ops_module.h"
#include "masterserver/docdb/database.h"
#include "playerdata/binary_form.h"

namespace Korvane::GameOps::Testing {
namespace social_ops_test {

using Vessik::Networking::ResponseStatus;
namespace Op = KorvaneOpCode;

std::int64_t TicksFromNow(std::chrono::seconds offset) {
  return TicksOf(std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now() + offset));
}

// A thousand and one notices have come and gone; the one running now still reaches whoever
// signs in.
TEST(SocialOpsTest, ARunningNoticeReachesASignedInPlayerAfterAThousandEndedOnes) {
  GameOpsFixture game;
  game.database->Transaction([&] {
    for (int i = 0; i < 1001; ++i)
      NoticesOpsModule::Post(*game.database, "over " + std::to_string(i), TicksFromNow(-std::chrono::hours(48)) + i,
                             TicksFromNow(-std::chrono::hours(24)));
  });
  NoticesOpsModule::Post(*game.database, "the 1,002nd", TicksFromNow(-std::chrono::hours(1)),
                         TicksFromNow(std::chrono::hours(1)));
  NoticesOpsModule::Post(*game.database, "not yet", TicksFromNow(std::chrono::hours(1)),
                         TicksFromNow(std::chrono::hours(2)));
  Client& reader = game.SignedIn("reader");
  auto& notices = game.Pushes(reader, Op::ClientGetNotification);
  // Sign-in pushes wait for the chain's last answer.
  ASSERT_EQ(game.Ask(reader, Op::GetRankedBattleSeasonData).status, ResponseStatus::Success);
  ASSERT_TRUE(game.master.AwaitOutside([&] { return !notices.empty(); }));
  game.Settle("reader");
  ASSERT_EQ(notices.size(), 1U);
  EXPECT_EQ(std::string(notices[0].begin(), notices[0].end()), "the 1,002nd");
}

// The limit on friend invitations is the account's: a new connection does not refill it.
TEST(SocialOpsTest, TheFriendInvitationLimitHoldsAcrossReconnects) {
  GameOpsFixture game;
  Client& ann = game.SignedIn("ann");
  for (int i = 0; i < static_cast<int>(FriendsOpsModule::kInvitationsPerMinute); ++i)
    ASSERT_EQ(game.Ask(ann, Op::FriendInvitationByInviteeName, TextBytes("nobody")).Text(), "PlayerNF") << i;
  EXPECT_EQ(game.Ask(ann, Op::FriendInvitationByInviteeName, TextBytes("nobody")).Text(), "PTAL");
  const Client earlier = ann;
  game.SignOut(ann);
  Client& again = game.SignedInAgain(earlier);
  EXPECT_EQ(game.Ask(again, Op::FriendInvitationByInviteeName, TextBytes("nobody")).Text(), "PTAL");
  // Another account has a limit of its own.
  Client& bob = game.SignedIn("bob");
  EXPECT_EQ(game.Ask(bob, Op::FriendInvitationByInviteeName, TextBytes("nobody")).Text(), "PlayerNF");
}

// Asking about a moved player is answered; the moved player's own requests are refused.
TEST(SocialOpsTest, AnAccountsTransferFlagRefusesItsOwnRequestsNotThoseAboutIt) {
  GameOpsFixture game;
  Client& ann = game.SignedIn("ann");
  Client& moved = game.SignedIn("moved");
  game.core->SetTransferred("moved", true);
  EXPECT_EQ(game.Ask(ann, Op::GetPlayerClanData, TextBytes("moved")).status, ResponseStatus::Success);
  EXPECT_EQ(game.Ask(moved, Op::GetPlayerClanData, TextBytes("ann")).Text(), "AccountIsTransferred");
}

}  // namespace social_ops_test
}  // namespace Korvane::GameOps::Testing
