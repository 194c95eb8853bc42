// The score records and their registry: order by score, resets, one record per owner, the
// copy a human leaves behind and a fill-in does not, and one board refresh per frame.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/net/network_server.h"
#include "engine/testing/driver.h"
#include "match/player_properties.h"
#include "match/score_data.h"
#include "match/score_manager.h"

namespace {

using Korvane::PlayerProperties;
using Korvane::PvpScoreData;
using Korvane::ScoreData;
using Korvane::ScoreManager;

// Works on score records and their manager directly, without a match. The tests own the records
// through unique_ptr and hand the manager plain pointers.
class Scores : public ::testing::Test {
 protected:
  void SetUp() override { engine::NetworkServer::ListenLocalOnly(); }
  void TearDown() override { engine::NetworkServer::Shutdown(); }

  // The fake flag marks a fill-in player, whose record is treated differently when it is
  // unregistered.
  PlayerProperties* Player(const std::string& name, bool fake = false) {
    auto* props = engine::GameObject::Create(name)->AddComponent<PlayerProperties>();
    props->SetPlayerName(name);
    props->SetIsFake(fake);
    return props;
  }
  // Ties a new record to its owner and sets the score straight on the field; the record is not
  // registered until a test does so.
  std::unique_ptr<PvpScoreData> RecordOf(PlayerProperties* owner, std::uint32_t score = 0) {
    auto record = std::make_unique<PvpScoreData>();
    record->SetPlayerProps(owner);
    record->score = score;
    return record;
  }

  // The driver is declared first so that it is built before the object that holds the manager.
  engine::testing::Driver d;
  ScoreManager* scores = engine::GameObject::Create("Scores")->AddComponent<ScoreManager>();
};

TEST_F(Scores, TheSortPutsHigherScoresFirstAndEveryLaterListSeesThatOrder) {
  // a and c tie at 100 on purpose, and b registers second, so only a real sort can bring b to the
  // front.
  auto a = RecordOf(Player("a"), 100), b = RecordOf(Player("b"), 300), c = RecordOf(Player("c"), 100);
  for (auto* r : {a.get(), b.get(), c.get()}) scores->RegisterPlayerScoreData(r);
  EXPECT_EQ(scores->GetScoreDataList().front(), a.get()) << "registration order before a sort";
  // The returned list is dropped: what matters is that the sort also reorders what
  // GetScoreDataList gives afterwards.
  scores->GetSortedScoreDataList();
  const auto& list = scores->GetScoreDataList();
  EXPECT_EQ(list[0], b.get());
  EXPECT_EQ(a->CompareTo(*c), 0) << "equal scores keep no order";
  // A negative result puts the left record first, so the higher score compares as less: 300
  // against 100 is below zero.
  EXPECT_LT(b->CompareTo(*a), 0);
  EXPECT_GT(a->CompareTo(*b), 0);
}

TEST_F(Scores, AResetMarksOnlyARecordThatHadCounts) {
  auto zero = RecordOf(Player("zero"));
  auto some = RecordOf(Player("some"));
  some->killCount = 2;
  some->score = 10;
  // One record is already at zero and the other is not; the reset must mark the second alone, so
  // an empty reset causes no change to send.
  zero->Reset();
  some->Reset();
  EXPECT_FALSE(zero->isDirty());
  EXPECT_TRUE(some->isDirty());
  EXPECT_EQ(some->killCount + some->score, 0u);
  EXPECT_TRUE(some->playerProps()->syncVarDirtyBits() & PlayerProperties::kDirtyBit)
      << "the owner's next change record carries the score";
}

TEST_F(Scores, ASecondRecordForTheSameOwnerIsIgnored) {
  PlayerProperties* owner = Player("a");
  auto first = RecordOf(owner), second = RecordOf(owner);
  int raised = 0;
  // Subscribed before either registration, so the count covers both: the first raises the event
  // and the ignored second does not.
  scores->onScoreDataRegistered.Subscribe([&](ScoreData&) { ++raised; });
  scores->RegisterPlayerScoreData(first.get());
  scores->RegisterPlayerScoreData(second.get());
  EXPECT_EQ(scores->GetScoreDataList().size(), 1u);
  EXPECT_EQ(scores->GetPlayerScoreData(owner), first.get());
  EXPECT_EQ(raised, 1);
}

TEST_F(Scores, AHumanLeavesACopyUnderTheNameAndAFillInLeavesNone) {
  auto human = RecordOf(Player("hank"), 250);
  human->killCount = 3;
  // The fill-in has a score as well, so the missing copy later is due to the fake flag and not to
  // an empty record.
  auto fake = RecordOf(Player("bot", true), 90);
  scores->RegisterPlayerScoreData(human.get());
  scores->RegisterPlayerScoreData(fake.get());
  bool listedWhileUnregistering = false;
  // Listeners run while the record is still in the list, so a handler may look it up there; this
  // order has to be kept.
  scores->onScoreDataUnregistered.Subscribe([&](ScoreData& s) {
    const auto& list = scores->GetScoreDataList();
    listedWhileUnregistering = std::find(list.begin(), list.end(), &s) != list.end();
  });
  scores->UnregisterPlayerScoreData(human.get());
  EXPECT_TRUE(listedWhileUnregistering);
  scores->UnregisterPlayerScoreData(fake.get());
  const auto copies = scores->GetPlayerScoreDataRecordList();
  ASSERT_EQ(copies.size(), 1u);
  EXPECT_EQ(copies[0]->playerName, "hank");

  // A new record for a new player object with the same name starts at zero. Registering it fills
  // in 250 and 3, so the copy is matched by name and not by owner pointer.
  auto back = RecordOf(Player("hank"));
  scores->RegisterPlayerScoreData(back.get());
  EXPECT_EQ(back->score, 250u);
  EXPECT_EQ(back->killCount, 3u);
  EXPECT_TRUE(scores->GetPlayerScoreDataRecordList().empty()) << "the copy is handed back once";
  // The fill-in comes back under its old name and still starts from 0, as no copy was kept for it.
  auto botAgain = RecordOf(Player("bot", true));
  scores->RegisterPlayerScoreData(botAgain.get());
  EXPECT_EQ(botAgain->score, 0u);
}

TEST_F(Scores, ManyRefreshesInOneFrameRefreshTheBoardOnce) {
  int refreshed = 0;
  scores->onScoreBoardRefreshed.Subscribe([&] { ++refreshed; });
  // Lets the first frame pass before the requests. The listener is already subscribed, so a
  // refresh raised in that frame would count too.
  d.Step();
  // Ten requests in one frame only ask for a refresh; the stepped frames carry it out once, and
  // the second step shows that it does not repeat.
  for (int i = 0; i < 10; ++i) scores->RefreshScoreBoard();
  d.Step();
  d.Step();
  EXPECT_EQ(refreshed, 1);
}

TEST_F(Scores, AFullRecordKindTheBuildDoesNotKnowMakesAPlainRecordAndSaysSo) {
  // An unknown kind still yields a usable record, with id 0, and logs a line. Kind 0 differs: it
  // yields null, so callers must be ready for no record there.
  auto plain = Korvane::ScoreDataFactory::CreateScoreData(9);
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->ScoreDataID(), 0u);
  const auto logs = d.logs();
  EXPECT_TRUE(std::any_of(logs.begin(), logs.end(),
                          [](const engine::LogLine& l) { return l.text == "ScoreData of Type 9 Not Found"; }));
  EXPECT_EQ(Korvane::ScoreDataFactory::CreateScoreData(0), nullptr);
  EXPECT_EQ(Korvane::ScoreDataFactory::CreateScoreData(1)->ScoreDataID(), 1u);
  EXPECT_EQ(Korvane::ScoreDataFactory::CreateScoreData(2)->ScoreDataID(), 2u);
}

}  // namespace
