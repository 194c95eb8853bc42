// The social store's steps on SQLite and PostgreSQL, with two connections as two master
// processes on one store: a clan's last place goes once, no change of a shared document is
// lost, a refusal writes nothing, and the clan lists page and search as bound values.

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "gameops/social_store.h"
#include "masterserver/docdb/object_id.h"
#include "masterserver/docdb/test_backends.h"

namespace Korvane::GameOps {
namespace {

using docdb_test::BackendTest;
using nlohmann::json;
using namespace SocialCollections;

using SocialStoreTest = BackendTest;
DOCDB_ALL_BACKENDS(SocialStoreTest);

// Stores a clan in one step and returns its id. The members are m0, m1 and so on, and they get no
// documents in kPlayerClans, so a later count of memberships finds only players who came in
// through Join. The name is stored unchanged as ClanNameLower, so callers pass it in lower case.
std::string MakeClan(SocialStore& store, const std::string& name, int order, std::size_t members = 1) {
  const std::string id = Vessik::MasterServer::DocDb::NewObjectId();
  json list = json::array();
  for (std::size_t i = 0; i < members; ++i) list.push_back({{"username", "m" + std::to_string(i)}, {"clanPosition", 1}});
  EXPECT_EQ(store.Step([&](SocialStep& step) -> const char* {
    step.Get(kClans, "_id", id) = {{"clanname", name}, {"ClanNameLower", name}, {"Order", order},
                                   {"clanStatus", 1}, {"clanMembers", list}};
    return nullptr;
  }), nullptr);
  return id;
}

// Join as the clan family does: one membership per player, a cap on the members.
const char* Join(SocialStore& store, const std::string& clanId, const std::string& player, std::size_t cap) {
  // The checks and both changes belong to one step: with the cap read in one step and the member
  // added in another, two connections could both take the last place.
  return store.Step([&](SocialStep& step) -> const char* {
    json& membership = step.Get(kPlayerClans, "UsernameKey", player);
    // A document that does not exist reads as null, so anything else means the player already has
    // a clan.
    if (!membership.is_null()) return "PAJC";
    json& clan = step.Get(kClans, "_id", clanId);
    if (clan["clanMembers"].size() >= cap) return "CAF";
    clan["clanMembers"].push_back({{"username", player}, {"clanPosition", 1}});
    // Writing to the null document creates it. The reference was taken before the clan was
    // fetched, so this relies on a later Get leaving earlier references usable.
    membership = {{"ClanId", clanId}};
    return nullptr;
  });
}

TEST_P(SocialStoreTest, TwoMastersRacingForAClansPlacesFillItExactly) {
  SocialStore first(db_), second(Reopen());
  first.Setup();
  // Twenty members under a cap of 30 leave ten places for sixteen players, so ten must get in and
  // six be refused, however the two threads interleave.
  const std::string clan = MakeClan(first, "wolves", 1, 20);
  std::atomic<int> joined{0}, full{0};
  const auto joinAll = [&](SocialStore& store, const std::string& prefix) {
    for (int i = 0; i < 8; ++i) {
      // The prefix keeps the sixteen names distinct, so no join is refused for an existing
      // membership and the refusals counted are those of a full clan.
      const char* refusal = Join(store, clan, prefix + std::to_string(i), 30);
      (refusal ? full : joined)++;
    }
  };
  std::thread a(joinAll, std::ref(first), "a");
  std::thread b(joinAll, std::ref(second), "b");
  a.join();
  b.join();
  EXPECT_EQ(joined.load(), 10);
  EXPECT_EQ(full.load(), 6);
  const auto stored = first.Clan(clan);
  ASSERT_TRUE(stored);
  EXPECT_EQ((*stored)["clanMembers"].size(), 30U) << "no join was lost and none went past the cap";
  std::size_t memberships = 0;
  for (const char* prefix : {"a", "b"})
    for (int i = 0; i < 8; ++i) memberships += first.Membership(prefix + std::to_string(i)) ? 1 : 0;
  EXPECT_EQ(memberships, 10U) << "each member's membership went with its place";
}

TEST_P(SocialStoreTest, ARefusedStepWritesNothingAndAnEmptiedDocumentGoes) {
  SocialStore store(db_);
  store.Setup();
  const std::string clan = MakeClan(store, "hawks", 1);
  // The step changes a stored document and creates a new one before it refuses, so both kinds of
  // write have to be dropped. The refusals are compared as text because equal literals need not
  // share an address.
  EXPECT_STREQ(store.Step([&](SocialStep& step) -> const char* {
    step.Get(kClans, "_id", clan)["clanDescription"] = "changed";
    step.Get(kPlayerClans, "UsernameKey", "ann") = {{"ClanId", clan}};
    return "MSG_NP";
  }), "MSG_NP");
  EXPECT_FALSE(store.Clan(clan)->contains("clanDescription"));
  EXPECT_FALSE(store.Membership("ann"));
  EXPECT_EQ(store.Step([&](SocialStep& step) -> const char* {
    // Setting a document to null deletes it, the reverse of how Join creates one.
    step.Get(kClans, "_id", clan) = nullptr;
    return nullptr;
  }), nullptr);
  EXPECT_FALSE(store.Clan(clan));
  EXPECT_EQ(store.ClanCount(), 0U);
}

TEST_P(SocialStoreTest, ClanListsPageInTheOrderMadeAndSearchesBindTheirText) {
  SocialStore store(db_);
  store.Setup();
  // Counting from 100 gives every name three digits, clan100 to clan111, and i becomes the clan's
  // Order.
  for (int i = 0; i < 12; ++i) MakeClan(store, "clan" + std::to_string(100 + i), i);
  // The name holds both wildcards of SQL's LIKE, and Order 20 puts it last.
  MakeClan(store, "50%_off", 20);
  EXPECT_EQ(store.ClanCount(), 13U);
  const auto names = [](const std::vector<json>& clans) {
    std::vector<std::string> found;
    for (const auto& clan : clans) found.push_back(clan["clanname"]);
    return found;
  };
  // Skipping ten of the thirteen leaves Orders 10, 11 and 20.
  EXPECT_EQ(names(store.ClanPage(10, 10)), (std::vector<std::string>{"clan110", "clan111", "50%_off"}));
  EXPECT_EQ(store.ClanPage(0, 10).size(), 10U);
  // Taken as a pattern, "%_" would match all thirteen names, and "1%" below would match the twelve
  // that contain a 1. Taken as plain text they match one and none.
  EXPECT_EQ(names(store.ClansContaining("%_", 0, 10)), std::vector<std::string>{"50%_off"});
  EXPECT_EQ(names(store.ClansContaining("1%", 0, 10)), std::vector<std::string>{});
  EXPECT_EQ(store.ClansContaining("clan1", 0, 5).size(), 5U);
  EXPECT_TRUE(store.ClansContaining("clan", 2, 10).empty()) << "no private clan";
}

// However many notices have ended, the running ones are found (start <= now < end, by start),
// and the ended ones can be pruned.
TEST_P(SocialStoreTest, RunningNoticesAreFoundPastAnyNumberOfEndedOnesWhichArePruned) {
  SocialStore store(db_);
  store.Setup();
  constexpr std::int64_t kNow = 1'000'000;
  // One transaction around the 1001 inserts spares a commit for each. Their ends run from 500,000
  // to 501,000, all before kNow.
  db_->Transaction([&] {
    for (int i = 0; i < 1001; ++i) store.AddNotice("over", i, 500'000 + i);
  });
  // These five sit on the edges: an end equal to kNow is over, a start equal to kNow is running.
  // "later" is added before "earlier", so the expected order can only come from sorting by start.
  store.AddNotice("ends now", 10, kNow);
  store.AddNotice("later", 900'000, kNow + 10);
  store.AddNotice("earlier", 800'000, kNow + 20);
  store.AddNotice("begins now", kNow, kNow + 5);
  store.AddNotice("to come", kNow + 1, kNow + 30);
  const auto texts = [&] {
    std::vector<std::string> found;
    for (const auto& notice : store.LiveNotices(kNow)) found.push_back(notice.text);
    return found;
  };
  EXPECT_EQ(texts(), (std::vector<std::string>{"earlier", "later", "begins now"}));
  // The 1001 old notices and "ends now" make 1002; the notice still to come must survive.
  EXPECT_EQ(store.PruneEndedNotices(kNow), 1002U);
  EXPECT_EQ(texts(), (std::vector<std::string>{"earlier", "later", "begins now"}));
  EXPECT_EQ(store.PruneEndedNotices(kNow), 0U);
  // By kNow + 25 the three running notices have ended, at +5, +10 and +20, while "to come" runs
  // from +1 to +30.
  EXPECT_EQ(store.LiveNotices(kNow + 25).size(), 1U) << "only the one to come runs then";
}

}  // namespace
}  // namespace Korvane::GameOps
