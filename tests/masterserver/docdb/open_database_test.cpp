// Choosing and opening a backend from the connection string.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "test_backends.h"

namespace docdb_test {
namespace {

using namespace Vessik::MasterServer::DocDb;

TEST(OpenDatabaseTest, UnknownOrIncompleteConnectionStringsAreRefused) {
  TempDir dir;
  const std::vector<std::string> bad = {
      "mongodb://localhost",
      "mysql://user:secret@host/db",
      "sqlite",
      "sqlite:",
      "SQLITE:file.db",
      " sqlite:file.db",
      "file.db",
      "postgresql:/host/db",
      "postgres:host",
      "postgresql://host:5432/db?nosuchoption=1",
      "postgresql://[::1/db",
  };
  for (const auto& text : bad) {
    try {
      OpenDatabase(text, dir.Path());
      ADD_FAILURE() << "accepted " << text;
    } catch (const DbError& error) {
      EXPECT_EQ(error.Kind(), ErrorKind::InvalidArgument) << text << ": " << error.what();
      EXPECT_EQ(std::string(error.what()).find("secret"), std::string::npos) << error.what();
    }
  }
}

TEST(OpenDatabaseTest, NoConnectionStringMeansSqliteInTheDataFolder) {
  TempDir dir;
  const auto folder = dir.Path() / "data" / "master";
  auto db = OpenDatabase("", folder);
  EXPECT_EQ(db->BackendName(), "sqlite");
  const auto id = db->GetCollection("accounts").Insert({{"Username", "quinn"}});
  db.reset();

  const auto file = folder / kDefaultSqliteFileName;
  ASSERT_TRUE(std::filesystem::exists(file));
  auto again = OpenDatabase("sqlite:" + file.string(), dir.Path() / "elsewhere");
  EXPECT_EQ(again->GetCollection("accounts").FindOne({{"_id", id}}).value()["Username"], "quinn");
  EXPECT_FALSE(std::filesystem::exists(dir.Path() / "elsewhere"));
}

TEST(OpenDatabaseTest, SqliteFileIsInWriteAheadLogMode) {
  TempDir dir;
  const auto file = dir.Path() / "wal.sqlite3";
  OpenDatabase("sqlite:" + file.string(), dir.Path())->GetCollection("c").Insert({{"a", 1}});
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  sqlite3_stmt* statement = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(db, "PRAGMA journal_mode", -1, &statement, nullptr), SQLITE_OK);
  ASSERT_EQ(sqlite3_step(statement), SQLITE_ROW);
  EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)), "wal");
  sqlite3_finalize(statement);
  sqlite3_close(db);
}

TEST(OpenDatabaseTest, SqliteFileThatCannotBeOpenedIsAnIoError) {
  TempDir dir;
  EXPECT_THROW(OpenDatabase("sqlite:" + (dir.Path() / "missing" / "x.sqlite3").string(), dir.Path()), IoError);
  EXPECT_THROW(OpenDatabase("sqlite:" + dir.Path().string(), dir.Path()), IoError);  // a folder
}

TEST(OpenDatabaseTest, GarbageInTheFileIsNotMistakenForAnEmptyDatabase) {
  TempDir dir;
  const auto file = dir.Path() / "garbage.sqlite3";
  {
    std::FILE* out = std::fopen(file.c_str(), "wb");
    ASSERT_NE(out, nullptr);
    const std::string garbage(4096, 'g');
    std::fwrite(garbage.data(), 1, garbage.size(), out);
    std::fclose(out);
  }
  try {
    OpenDatabase("sqlite:" + file.string(), dir.Path())->GetCollection("c").FindOne({{"a", 1}});
    FAIL() << "a file that is not a database was used";
  } catch (const DbError& error) {
    EXPECT_FALSE(error.IsRetryable()) << error.what();
  }
}

}  // namespace
}  // namespace docdb_test
