// The accounts store and the game store writing through one connection and one group commit,
// as they do on one SQLite file: their writers share groups, the accounts side learns only
// once the whole group is durable, and a group that cannot be committed fails both stores'
// writers in it, keeps none of their writes and leaves the next group working.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <string>
#include <thread>

#include "gameops/install.h"
#include "gameops/player_store.h"
#include "masterserver/docdb/commit_stage.h"
#include "masterserver/docdb/test_backends.h"
#include "masterserver/modules/auth_db_mongo.h"

namespace Korvane::GameOps {
namespace {

namespace DocDb = Vessik::MasterServer::DocDb;
using docdb_test::BackendTest;
using Vessik::MasterServer::AuthDbMongo;
using Vessik::MasterServer::SigninMethod;

class SharedWriterTest : public BackendTest {
 protected:
  void SetUp() override {
    BackendTest::SetUp();
    if (HasFatalFailure()) return;
    accounts_ = std::make_unique<AuthDbMongo>(db_);
    game_ = std::make_unique<PlayerStore>(db_);
    game_->Setup();
    // Shared on both backends here, so the sharing itself is tried on each.
    stage_ = std::make_shared<DocDb::CommitStage>(
        db_, DocDb::CommitStage::Limits{.maxAge = std::chrono::hours(1), .maxWriters = 1 << 20});
    accounts_->ShareCommits(stage_);
  }

  bool InsertGuest(const std::string& username) {
    auto account = accounts_->CreateAccountObject();
    account->SetUsername(username);
    account->SetLoginToken("token-" + username);
    bool ok = false;
    accounts_->InsertNewTokenAccount(SigninMethod::Guest, *account,
                                     [&ok](bool success, const std::optional<std::string>&) { ok = success; });
    return ok;
  }

  // What another master process on the same database sees.
  // (Read from the collection: a second accounts store would make its indexes, a write.)
  bool GuestStored(const std::string& username) {
    return Reopen()->GetCollection("accounts").FindOne({{"Username", username}}).has_value();
  }
  bool PlayerStored(const std::string& username) { return PlayerStore(Reopen()).Find(username).has_value(); }

  std::unique_ptr<AuthDbMongo> accounts_;
  std::unique_ptr<PlayerStore> game_;
  std::shared_ptr<DocDb::CommitStage> stage_;
};
DOCDB_ALL_BACKENDS(SharedWriterTest);

TEST_P(SharedWriterTest, BothStoresWritersShareOneGroupAndAreToldOnlyOnceItIsDurable) {
  stage_->Enter();
  bool created = false;
  game_->FindOrCreate("ann", {}, created);
  ASSERT_TRUE(created);

  std::atomic<bool> accountsTold{false};
  std::thread accounts([&] {
    accounts_->BeginGroup();
    EXPECT_TRUE(InsertGuest("bob"));
    accounts_->EndGroup();
    // Its group ended with the game writer's leave, so both are stored by now.
    EXPECT_TRUE(GuestStored("bob"));
    EXPECT_TRUE(PlayerStored("ann"));
    accountsTold = true;
  });
  // However far the accounts side got meanwhile, it waits for the game writer, which is
  // still in the group.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_FALSE(accountsTold) << "the accounts store was told before the group's other writer left";
  EXPECT_FALSE(GuestStored("bob"));

  bool gameDurable = false;
  stage_->Leave([&](bool durable) { gameDurable = durable; });
  accounts.join();
  EXPECT_TRUE(accountsTold);
  EXPECT_TRUE(gameDurable);
  EXPECT_EQ(stage_->GroupsEnded(), 1u) << "the two stores' writes went in one commit";
}

TEST_P(SharedWriterTest, AGroupThatCannotCommitFailsBothStoresWritersAndKeepsNone) {
  std::string failure;
  stage_->OnGroupFailed = [&](const std::string& error) { failure = error; };
  bool created = false;
  stage_->Enter();
  game_->FindOrCreate("ann", {}, created);
  accounts_->BeginGroup();
  InsertGuest("bob");
  std::optional<bool> gameDurable;
  {
    // A large write, so that the commit must write well past what the files may grow to.
    docdb_test::Breaker breaker(GetParam(), dir_.Path());
    try {
      db_->GetCollection("filler").Insert({{"Blob", std::string(1 << 20, 'x')}});
    } catch (const DocDb::DbError&) {
      // The write may fail at once rather than at the commit: the group is lost either way.
    }
    stage_->Leave([&](bool durable) { gameDurable = durable; });
    EXPECT_THROW(accounts_->EndGroup(), DocDb::IoError);
    breaker.Mend();
  }
  EXPECT_EQ(gameDurable, std::optional<bool>(false));
  EXPECT_FALSE(failure.empty());
  EXPECT_FALSE(PlayerStored("ann"));
  EXPECT_FALSE(GuestStored("bob"));

  // The next group, on the same connection, keeps what both stores write.
  accounts_->BeginGroup();
  EXPECT_TRUE(InsertGuest("cid"));
  stage_->Enter();
  game_->FindOrCreate("cid", {}, created);
  gameDurable.reset();
  stage_->Leave([&](bool durable) { gameDurable = durable; });
  accounts_->EndGroup();
  EXPECT_EQ(gameDurable, std::optional<bool>(true));
  EXPECT_TRUE(GuestStored("cid"));
  EXPECT_TRUE(PlayerStored("cid"));
}

// The master's wiring: the game store writes through the accounts store's connection only
// where connections write one at a time.
TEST_P(SharedWriterTest, TheGameStoreSharesTheAccountsConnectionOnlyWhereWritersTakeTurns) {
  const auto connection = Reopen();
  AuthDbMongo beside(connection);
  int opened = 0;
  const GameStore store = GameStoreBeside(beside, connection, [&] {
    ++opened;
    return Reopen();
  });
  // The reads always get a connection of their own.
  ASSERT_NE(store.reads, nullptr);
  EXPECT_NE(store.reads, connection);
  if (GetParam() == docdb_test::Backend::Sqlite) {
    EXPECT_EQ(store.database, connection);
    ASSERT_NE(store.commits, nullptr);
    EXPECT_EQ(&store.commits->Db(), connection.get());
    EXPECT_EQ(opened, 1);
  } else {
    EXPECT_NE(store.database, connection);
    EXPECT_NE(store.database, store.reads);
    EXPECT_EQ(store.commits, nullptr);
    EXPECT_EQ(opened, 2);
  }
}

}  // namespace
}  // namespace Korvane::GameOps
