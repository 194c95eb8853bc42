// The profile store against every backend: a first restore stores the defaults, later ones
// read what was stored, updates replace the data, one document per user.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "masterserver/docdb/errors.h"
#include "masterserver/docdb/test_backends.h"
#include "masterserver/modules/profiles/profiles_db_mongo.h"

namespace Vessik::MasterServer {
namespace {

using docdb_test::BackendTest;
using Data = std::map<std::string, std::string>;

class ProfilesStoreTest : public BackendTest {
 protected:
  void SetUp() override {
    BackendTest::SetUp();
    if (HasFatalFailure()) return;
    store_ = std::make_unique<ProfilesDbMongo>(db_);
  }

  Data Restore(const std::string& username, Data defaults) {
    ProfileRecord record{username, std::move(defaults)};
    int calls = 0;
    store_->RestoreProfile(record, [&] { ++calls; });
    EXPECT_EQ(calls, 1);
    return record.Data;
  }

  std::optional<DocDb::Document> Stored(const std::string& username) {
    return db_->GetCollection("profiles").FindOne({{"Username", username}});
  }

  std::unique_ptr<ProfilesDbMongo> store_;
};

TEST_P(ProfilesStoreTest, TheFirstRestoreStoresTheDefaultsAndLaterOnesReadTheStore) {
  EXPECT_EQ(Restore("ann", {{"0", "-1"}}), (Data{{"0", "-1"}}));
  const auto document = Stored("ann");
  ASSERT_TRUE(document.has_value());
  EXPECT_EQ((*document)["Data"], (nlohmann::json{{"0", "-1"}}));

  int calls = 0;
  store_->UpdateProfile({"ann", {{"0", "3"}, {"1", R"({"a":1})"}}}, [&] { ++calls; });
  EXPECT_EQ(calls, 1);
  // Other defaults do not overwrite what is stored.
  EXPECT_EQ(Restore("ann", {{"0", "-1"}}), (Data{{"0", "3"}, {"1", R"({"a":1})"}}));
  EXPECT_EQ(Restore("bob", {{"0", "7"}}), (Data{{"0", "7"}}));

  // A second connection, as after a restart, reads the same.
  ProfilesDbMongo again(Reopen());
  ProfileRecord record{"ann", {}};
  again.RestoreProfile(record, nullptr);
  EXPECT_EQ(record.Data, (Data{{"0", "3"}, {"1", R"({"a":1})"}}));
}

TEST_P(ProfilesStoreTest, AnUpdateOfAUserWithoutARecordMakesOneAndKeepsOneDocumentPerUser) {
  store_->UpdateProfile({"cid", {{"0", "9"}}}, nullptr);
  store_->UpdateProfile({"cid", {{"0", "10"}}}, nullptr);
  EXPECT_EQ(Restore("cid", {{"0", "-1"}}), (Data{{"0", "10"}}));
  EXPECT_THROW(db_->GetCollection("profiles").Insert({{"Username", "cid"}, {"Data", nlohmann::json::object()}}),
               DocDb::DuplicateKeyError);
}

DOCDB_ALL_BACKENDS(ProfilesStoreTest);

}  // namespace
}  // namespace Vessik::MasterServer
