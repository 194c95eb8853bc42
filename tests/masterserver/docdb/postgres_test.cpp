// What only the PostgreSQL backend has: a network connection that can break.

#include <gtest/gtest.h>

#include "test_backends.h"

namespace docdb_test {
namespace {

using namespace Vessik::MasterServer::DocDb;

using PostgresConnectionTest = BackendTest;
INSTANTIATE_TEST_SUITE_P(Backends, PostgresConnectionTest, ::testing::Values(Backend::Postgres), BackendName);

TEST_P(PostgresConnectionTest, BrokenConnectionIsARetryableErrorAndTheNextCallReconnects) {
  auto accounts = db_->GetCollection("accounts");
  const auto id = accounts.Insert({{"Username", "paul"}});
  const auto database = connection_.substr(connection_.rfind('/') + 1);
  // Waits until the server has ended our session.
  ASSERT_EQ(PostgresServer::Get().AdminQuery(
                "postgres", "SELECT bool_and(pg_terminate_backend(pid, 10000)) FROM pg_stat_activity WHERE datname = '" +
                                database + "'"),
            "t");

  try {
    accounts.FindOne({{"_id", id}});
    FAIL() << "a call on the broken connection succeeded";
  } catch (const DbError& error) {
    EXPECT_EQ(error.Kind(), ErrorKind::Io) << error.what();
    EXPECT_TRUE(error.IsRetryable());
  }
  EXPECT_EQ(accounts.FindOne({{"_id", id}}).value()["Username"], "paul");
}

TEST_P(PostgresConnectionTest, UnreachableServerIsAnIoError) {
  EXPECT_THROW(OpenDatabase("postgresql://postgres@127.0.0.1:1/none?connect_timeout=5", dir_.Path()), IoError);
  EXPECT_THROW(OpenDatabase(PostgresServer::Get().UriFor("no_such_database"), dir_.Path()), IoError);
}

}  // namespace
}  // namespace docdb_test
