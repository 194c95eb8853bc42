// The legacy panels' mock users and clans from their template, drawn from a seeded source.

#include "../toolkit/toolkit_test_support.h"
#include "engine/core/random.h"
#include "ui/legacy/mock_store.h"

namespace mockstoretest {
namespace {

using Korvane::UI::FakeClan;
using Korvane::UI::FakeUser;
using Korvane::UI::FakeUserInventory;

// Loads the mock store from its template with a fixed random seed, so that the users it draws are
// the same on each run.
class MockStore : public ::testing::Test {
 protected:
  void SetUp() override {
    // The seed must come before the template is loaded, or the draws would start from whatever
    // state the generator was in.
    engine::Random::InitState(1234);
    ASSERT_TRUE(toolkittest::LoadTemplate("legacy/MockStore.prefab"));
    d.Step();
    store = FakeUserInventory::instance();
    ASSERT_NE(store, nullptr);
  }
  engine::testing::Driver d;
  FakeUserInventory* store = nullptr;
};

TEST_F(MockStore, TheDefaultsDrawAtMostTwentyUsersAndExactlyTenClans) {
  // A drawn user whose ally code is already taken is dropped, so there may be fewer than 20 and
  // the user numbers may have a gap.
  ASSERT_LE(store->fakeAllUserList.size(), 20u);
  ASSERT_GE(store->fakeAllUserList.size(), 19u) << "a seeded draw rarely repeats an ally code";
  for (const auto& user : store->fakeAllUserList) {
    EXPECT_GE(user->userid(), 1);
    EXPECT_LE(user->userid(), 20);
    EXPECT_GE(user->allyCode(), 10000);
    EXPECT_LE(user->allyCode(), 99998);
    EXPECT_GE(user->level(), 1);
    EXPECT_LE(user->level(), 99);
    // Compares pointers: both lookups must lead to the very object in the list, not to an equal
    // one.
    EXPECT_EQ(store->GetUserByCode(user->allyCode()), user);
    EXPECT_EQ(store->GetUserByID(user->userid()), user);
  }
  ASSERT_EQ(store->fakeClanList.size(), 10u);
  // Clan numbers start at 1 and indices at 0, so index 9 holds clan 10. Number 11 and index 10
  // below are therefore both just past the end.
  for (int i = 0; i < 10; ++i) {
    const auto& clan = store->fakeClanList[static_cast<std::size_t>(i)];
    EXPECT_EQ(clan->clanID(), i + 1);
    EXPECT_EQ(clan->clanName(), FakeUserInventory::kClanPrefix + std::to_string(i + 1));
    EXPECT_EQ(clan->icon().rfind("ClanSymbol", 0), 0u) << "a symbol of the content's list";
    EXPECT_EQ(clan->memberTotal(), 0);
  }
  EXPECT_EQ(store->userBankAccount, 16000);
  EXPECT_EQ(store->GetFakeClan(11), nullptr);
  EXPECT_EQ(store->GetFakeClanByIndex(10), nullptr) << "out of range gives none";
}

TEST_F(MockStore, ASecondDrawOfAnAllyCodeIsDroppedAndItsNumberFindsNone) {
  const auto first = store->fakeAllUserList.front();
  // Number 21 is new but the ally code is taken. The refusal has to leave nothing behind, so the
  // lookup by 21 finds none.
  const auto copy = std::make_shared<FakeUser>(21, "Copy", 0, 1, std::chrono::system_clock::now(), first->allyCode(), 0);
  EXPECT_FALSE(store->AddDrawnUser(copy));
  EXPECT_EQ(store->GetUserByID(21), nullptr);
  EXPECT_EQ(store->GetUserByCode(first->allyCode()), first);
  // The reverse case: the number is taken and the code is new. Code 5 lies below the drawn range,
  // which starts at 10000, so it cannot clash with a drawn user.
  const auto sameNumber = std::make_shared<FakeUser>(first->userid(), "Again", 0, 1, std::chrono::system_clock::now(), 5, 0);
  EXPECT_FALSE(store->AddDrawnUser(sameNumber));
  EXPECT_FALSE(store->hasUserCode(5));
}

TEST_F(MockStore, ClansAndMembersAreEnteredOnce) {
  const auto clan = std::make_shared<FakeClan>(11, engine::Color::red, "ClanSymbol1", "Eleven", "d");
  // The same clan entered twice counts once: ten drawn plus this one make 11.
  store->SetFakeClan(clan);
  store->SetFakeClan(clan);
  EXPECT_EQ(store->fakeClanList.size(), 11u);
  const auto me = store->GetUserByID(store->myID);
  ASSERT_NE(me, nullptr);
  clan->SetMember(me);
  EXPECT_TRUE(toolkittest::HasLog(d, "Clan Joined" + me->playerName()));
  clan->SetMember(me);
  EXPECT_EQ(clan->memberTotal(), 1);
  EXPECT_TRUE(toolkittest::HasLog(d, "Already join!!"));

  // Being a member of the clan does not give the user a clan profile; this stays true until the
  // profile itself is set.
  EXPECT_TRUE(store->IstFakeUserEmptyInClan(me->userid()));
  store->SetFakeUserClanProfile(std::make_shared<Korvane::UI::FakeUserClanProfile>(me->userid(), clan));
  EXPECT_FALSE(store->IstFakeUserEmptyInClan(me->userid()));
  EXPECT_EQ(store->GetfakeUserClanProfileByUID(me->userid())->fakeClan(), clan);

  store->SetFakeFirendList(me);
  // This leaves the list alone only while myID is not 1, since otherwise it would remove the entry
  // just added.
  store->RemoveFakeFirendList(store->GetUserByID(1));
  EXPECT_EQ(store->fakeFirendList.size(), 1u) << "removing a user not there changes nothing";
  store->RemoveFakeFirendList(me);
  EXPECT_TRUE(store->fakeFirendList.empty());
}

}  // namespace
}  // namespace mockstoretest
