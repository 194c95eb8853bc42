#pragma once
// The profile store on the master's document database (docdb): the collection "profiles",
// one document per user, { _id, Username, Data: { code: text, ... } }, with a unique index
// on Username. Like the account store it keeps the name of its original home on a MongoDB
// server; here it runs on SQLite or PostgreSQL.
//
// Every database call goes through MongoDbHelper with 10 attempts. See profiles_database.h
// for the threads each call runs on.

#include <memory>

#include "masterserver/docdb/database.h"
#include "masterserver/modules/profiles/profiles_database.h"

namespace Vessik::MasterServer {

class ProfilesDbMongo final : public IProfilesDatabase {
 public:
  static constexpr int Attempts = 10;
  static constexpr const char* CollectionName = "profiles";

  // Binds "profiles" and makes sure its unique Username index exists. The store should have
  // a connection of its own, so its traffic does not queue behind the account store's.
  explicit ProfilesDbMongo(std::shared_ptr<DocDb::Database> database);

  void RestoreProfile(ProfileRecord& profile, DoneCallback doneCallback) override;
  void UpdateProfile(const ProfileRecord& profile, DoneCallback doneCallback) override;

 private:
  // The user's document, made with `defaults` as its Data when there was none.
  DocDb::Document FindOrCreate(const ProfileRecord& defaults);

  std::shared_ptr<DocDb::Database> database_;
  DocDb::Collection profiles_;
};

}  // namespace Vessik::MasterServer
