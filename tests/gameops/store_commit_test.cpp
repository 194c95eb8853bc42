// The game store's group commit seen from the master's handlers: a request is answered only
// once what it wrote is stored, a group that cannot be committed answers each of its
// requests with an error and stores none of their changes, and one user's works are told
// in order while other users' works share their groups. A read that needs no group (none of
// its user's works waits for one) is answered at once; one after its user's write waits for
// that write's group.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <future>
#include <map>
#include <string>
#include <vector>

#include "game_ops_fixture.h"
#include "gameops/korvane_op_codes.h"
#include "gameops/player_store.h"
#include "masterserver/docdb/open_database.h"
#include "masterserver/modules/testing/wire_ints.h"

namespace Korvane::GameOps::Testing {
namespace {

using Vessik::Networking::ResponseStatus;
namespace Op = KorvaneOpCode;

// The request body is two 32-bit integers back to back, type first and country second.
Bytes CharacterInfoBody(std::int32_t type, std::int32_t country) {
  Bytes bytes = Vessik::MasterServer::Testing::Int32Bytes(type);
  const Bytes second = Vessik::MasterServer::Testing::Int32Bytes(country);
  bytes.insert(bytes.end(), second.begin(), second.end());
  return bytes;
}

class StoreCommitTest : public ::testing::Test {
 protected:
  // The store as another master on the same database sees it.
  PlayerStore& Elsewhere() {
    // Opened on first use and then kept. A separate SQLite connection sees only committed data, so
    // a change still inside the master's open transaction does not show here.
    if (!elsewhere_) elsewhere_ = std::make_unique<PlayerStore>(Vessik::MasterServer::DocDb::OpenSqliteDatabase(game.folder / "game.sqlite3"));
    return *elsewhere_;
  }
  CharacterType StoredType(const std::string& name) {
    // A player without a record reads as None, so None alone does not tell a missing record from a
    // type that was never stored.
    const auto stored = Elsewhere().Find(name);
    return stored ? stored->record.CharacterType : CharacterType::None;
  }

  GameOpsFixture game;

 private:
  // Declared after game, so it is destroyed first and its connection closes before the fixture
  // that owns the folder goes.
  std::unique_ptr<PlayerStore> elsewhere_;
};

TEST_F(StoreCommitTest, RequestsOfManyPlayersAtOnceAreAnsweredOnlyOnceTheirChangesAreStored) {
  const std::vector<std::string> names = {"ann", "bob", "cid", "dan", "eve", "fay", "gus", "hal"};
  std::vector<Client*> clients;
  // Everyone signs in before the first request goes out, so the eight requests are sent together
  // with no sign-in between them.
  for (const auto& name : names) clients.push_back(&game.SignedIn(name));
  std::map<std::string, bool> storedWhenAnswered;
  for (std::size_t i = 0; i < names.size(); ++i) {
    // Sending does not wait for the answer. The name is copied into the callback because the
    // callback can run after the loop has moved on; the other captures outlive it through the wait
    // below.
    clients[i]->socket->SendMessage(Op::SetCharacterInfo, CharacterInfoBody(1, 3),
                                    [&, name = names[i]](ResponseStatus status, const auto&) {
                                      EXPECT_EQ(status, ResponseStatus::Success) << name;
                                      // The store is read inside the callback, at the moment of
                                      // the answer. Read after the wait, it could show a change
                                      // that was stored only after its answer.
                                      storedWhenAnswered[name] = StoredType(name) == CharacterType::Male;
                                    });
  }
  ASSERT_TRUE(game.master.AwaitOutside([&] { return storedWhenAnswered.size() == names.size(); }));
  for (const auto& [name, stored] : storedWhenAnswered) EXPECT_TRUE(stored) << name << " was answered before it was stored";
}

TEST_F(StoreCommitTest, AGroupThatCannotCommitAnswersEachOfItsRequestsWithAnErrorAndStoresNothing) {
  Client& ann = game.SignedIn("ann");
  Client& bob = game.SignedIn("bob");
  // In write-ahead mode SQLite writes a commit to this file first, so this is the one to leave
  // without room.
  const auto log = game.folder / "game.sqlite3-wal";
  ASSERT_TRUE(std::filesystem::exists(log));
  std::vector<Answer> answers;
  {
    // The shortage lasts only for this block. Both answers are awaited inside it, and the retry
    // further down needs the room back.
    NoRoomOnDisk full(log);
    for (Client* client : {&ann, &bob}) {
      client->socket->SendMessage(Op::SetCharacterInfo, CharacterInfoBody(2, 7),
                                  [&](ResponseStatus status, const Vessik::Networking::IncommingMessagePtr& m) {
                                    Answer answer{status, {}};
                                    // An answer may come without a message; its data then stays
                                    // empty.
                                    if (m) answer.data.assign(m->AsBytes().begin(), m->AsBytes().end());
                                    answers.push_back(answer);
                                  });
    }
    ASSERT_TRUE(game.master.AwaitOutside([&] { return answers.size() == 2; }));
  }
  for (const Answer& answer : answers) {
    EXPECT_EQ(answer.status, ResponseStatus::Error);
    EXPECT_EQ(answer.Text(), "ISE");
  }
  // Read through the second connection, so this checks the database itself and not what the master
  // holds in memory.
  EXPECT_EQ(StoredType("ann"), CharacterType::None);
  EXPECT_EQ(StoredType("bob"), CharacterType::None);
  // Nothing of it stayed in the master either: the player may try again, and it works.
  const Answer again = game.Ask(ann, Op::SetCharacterInfo, CharacterInfoBody(2, 7));
  EXPECT_EQ(again.status, ResponseStatus::Success) << again.Text();
  EXPECT_EQ(StoredType("ann"), CharacterType::Female);
}

TEST_F(StoreCommitTest, OneUsersWorksAreToldInOrderWhileOthersShareTheirGroups) {
  const std::vector<std::string> names = {"ann", "bob", "cid"};
  for (const auto& name : names) game.SignedIn(name);
  // Ann's coins serve as the starting point for all three, which relies on new players beginning
  // with the same amount.
  const std::uint32_t before = game.Stored("ann").CurrencyData->Coin;
  constexpr int kWorks = 60;
  std::map<std::string, std::vector<std::uint32_t>> told;
  std::atomic<int> failed{0};
  for (int i = 0; i < kWorks; ++i) {
    // Users are the inner loop, so the works are queued ann, bob, cid, ann and so on, and each
    // user's works have other users' between them.
    for (const auto& name : names) {
      game.core->RunForUser(name, [&, name](GameOpsModule::Outcome& outcome) {
        const auto stored = game.core->Store().Update(name, [](PlayerData& record) {
          record.CurrencyData->Coin += 1;
          return RecordChange{CurrencyPart, false};
        });
        // A failed work registers nothing to tell, so the total below would stay short and the
        // wait would fail.
        if (!stored) {
          ++failed;
          return;
        }
        // The amount is captured while the work runs but recorded only when the outcome is told,
        // so works told out of order leave a list that does not rise by one each time.
        outcome.Then([&, name, coins = stored->record.CurrencyData->Coin] { told[name].push_back(coins); });
      });
    }
  }
  // Three users with 60 works each make 180 entries.
  ASSERT_TRUE(game.master.AwaitOutside([&] {
    std::size_t total = 0;
    for (const auto& [name, coins] : told) total += coins.size();
    return total == names.size() * kWorks;
  }));
  EXPECT_EQ(failed.load(), 0);
  for (const auto& name : names) {
    const auto& coins = told[name];
    // Starting from 100 coins, for example, the list must read 101, 102 and so on up to 160; a
    // lost or repeated update breaks it as surely as a swap.
    for (std::size_t i = 0; i < coins.size(); ++i) EXPECT_EQ(coins[i], before + i + 1) << name << " out of order";
    EXPECT_EQ(Elsewhere().Find(name)->record.CurrencyData->Coin, before + kWorks);
  }
}

// Holds a group open: another user's work that stays inside until released.
class OpenGroup {
 public:
  explicit OpenGroup(GameOpsFixture& game) : game_(game), released_(release_.get_future().share()) {
    // The work blocks on its own copy of the shared future, so its group cannot end before
    // Release.
    game_.core->RunForUser("zed", [this, released = released_](GameOpsModule::Outcome&) {
      inside_ = true;
      released.wait();
    });
    // Returns only once the work is inside, so tests can count on the group being open from the
    // next line on.
    EXPECT_TRUE(game_.master.AwaitOutside([this] { return inside_.load(); }));
  }
  // Releases even when a failed assertion leaves the test early; otherwise the work would wait
  // forever.
  ~OpenGroup() { Release(); }
  void Release() {
    // Runs once, though a test may call it before the destructor does: setting a promise a second
    // time throws.
    if (std::exchange(released, true)) return;
    release_.set_value();
    game_.Settle("zed");
  }

 private:
  GameOpsFixture& game_;
  // Must stay declared before released_, since members are initialised in this order and released_
  // takes its future from here.
  std::promise<void> release_;
  std::shared_future<void> released_;
  std::atomic<bool> inside_{false};
  bool released = false;
};

TEST_F(StoreCommitTest, AReadWithNothingOfItsUserWaitingIsAnsweredWhileAnotherUsersGroupIsOpen) {
  Client& ann = game.SignedIn("ann");
  // Works left over from ann's sign-in have to finish first, or her reads would rightly wait for
  // the group held open next.
  ASSERT_TRUE(game.master.AwaitOutside([&] { return !game.core->WaitsForItsGroup("ann"); }));
  OpenGroup open(game);
  // Ask waits for its answer while the group stays open, so a read that joined the group could not
  // succeed here.
  for (const std::int16_t code : {Op::GetPlayerData, Op::GetPlayerMissionStates}) {
    const Answer answer = game.Ask(ann, code, TextBytes("ann"));
    EXPECT_EQ(answer.status, ResponseStatus::Success) << code;
  }
  EXPECT_EQ(game.Ask(ann, Op::GetAvailableStages).status, ResponseStatus::Success);
}

TEST_F(StoreCommitTest, AReadAfterItsUsersWriteWaitsForThatWritesGroupAndSeesIt) {
  Client& ann = game.SignedIn("ann");
  // Opened before the write is sent, so the write cannot be stored until Release.
  OpenGroup open(game);
  std::vector<std::int16_t> order;
  Answer record;
  ann.socket->SendMessage(Op::SetCharacterInfo, CharacterInfoBody(1, 3), [&](ResponseStatus status, const auto&) {
    EXPECT_EQ(status, ResponseStatus::Success);
    order.push_back(Op::SetCharacterInfo);
  });
  ann.socket->SendMessage(Op::GetPlayerData, TextBytes("ann"),
                          [&](ResponseStatus status, const Vessik::Networking::IncommingMessagePtr& m) {
                            record.status = status;
                            if (m) record.data.assign(m->AsBytes().begin(), m->AsBytes().end());
                            order.push_back(Op::GetPlayerData);
                          });
  // However long this takes, neither may be answered while the write's group is open.
  int frames = 0;
  // The result is ignored on purpose: the wait ends on the 21st check or at the first answer, and
  // the next line tells which.
  game.master.AwaitOutside([&] { return ++frames > 20 || !order.empty(); });
  EXPECT_TRUE(order.empty()) << "answered before the write's group ended";
  open.Release();
  ASSERT_TRUE(game.master.AwaitOutside([&] { return order.size() == 2; }));
  EXPECT_EQ(order, (std::vector<std::int16_t>{Op::SetCharacterInfo, Op::GetPlayerData}));
  ASSERT_EQ(record.status, ResponseStatus::Success);
  PlayerData read;
  // The record is decoded from the answer's own bytes, because the test is about what the read
  // returned and not what the store holds by now.
  ASSERT_TRUE(read.Deserialize(record.data));
  EXPECT_EQ(read.CharacterType, CharacterType::Male) << "the read did not see its user's write";
}

}  // namespace
}  // namespace Korvane::GameOps::Testing
