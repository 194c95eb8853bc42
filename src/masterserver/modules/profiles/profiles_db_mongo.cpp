/*
 * Stores each user's profile texts as one document found by Username. Both operations start with
 * FindOrCreate, so a user's first save or restore makes the document. Restoring copies its Data
 * into the record; updating replaces Data and saves the document.
 */
#include "masterserver/modules/profiles/profiles_db_mongo.h"

#include <stdexcept>
#include <utility>

#include "masterserver/modules/mongo_db_helper.h"

namespace Vessik::MasterServer {

ProfilesDbMongo::ProfilesDbMongo(std::shared_ptr<DocDb::Database> database)
    : database_(std::move(database)), profiles_(database_->GetCollection(CollectionName)) {
  MongoDbHelper::SafeCreateUniqueIndex(profiles_, "Username", false, Attempts);
}

DocDb::Document ProfilesDbMongo::FindOrCreate(const ProfileRecord& defaults) {
  DocDb::Update update;
  // Applies only when the document is inserted, so an existing user's Data is not overwritten by
  // the defaults.
  update.setOnInsert = {{"Username", defaults.Username}, {"Data", defaults.Data}};
  auto document =
      MongoDbHelper::SafeFindAndModify(profiles_, {{"Username", defaults.Username}}, update, true, Attempts);
  // An upsert always answers a document; none would be the database breaking its contract.
  if (!document) throw std::runtime_error("the profile of " + defaults.Username + " was neither found nor made");
  return std::move(*document);
}

void ProfilesDbMongo::RestoreProfile(ProfileRecord& profile, DoneCallback doneCallback) {
  const DocDb::Document document = FindOrCreate(profile);
  std::map<std::string, std::string> data;
  if (const auto found = document.find("Data"); found != document.end() && found->is_object()) {
    for (const auto& [code, text] : found->items()) {
      // Values that are not text are left out; a document without a Data object yields an empty
      // map, not the defaults.
      if (text.is_string()) data[code] = text.get<std::string>();
    }
  }
  profile.Data = std::move(data);
  if (doneCallback) doneCallback();
}

void ProfilesDbMongo::UpdateProfile(const ProfileRecord& profile, DoneCallback doneCallback) {
  DocDb::Document document = FindOrCreate(profile);
  document["Data"] = profile.Data;
  MongoDbHelper::SafeSave(profiles_, document, Attempts);
  // Reached only after the save succeeded, since a database error throws past it.
  if (doneCallback) doneCallback();
}

}  // namespace Vessik::MasterServer
