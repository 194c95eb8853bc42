/*
 * Binds the JSON keys of the server list to struct members and fills a list from text with them.
 * Load goes through engine::FromJson; the keys are part of the downloaded format, so renaming one
 * here leaves that member at its default.
 */
#include "client/session/master_server_info.h"

namespace Korvane {

void MasterServerInfo::DeclareFields(engine::Fields<MasterServerInfo>& f) {
  f.Field("serverNameKey", &MasterServerInfo::serverNameKey)
      .Field("descriptionKey", &MasterServerInfo::descriptionKey)
      .Field("address", &MasterServerInfo::address)
      .Field("port", &MasterServerInfo::port)
      .Field("pingAddress", &MasterServerInfo::pingAddress)
      .Field("status", &MasterServerInfo::status)
      .Field("forDevelopment", &MasterServerInfo::forDevelopment)
      .Field("checkForServerMigration", &MasterServerInfo::checkForServerMigration);
}

void MasterServerListContent::DeclareFields(engine::Fields<MasterServerListContent>& f) {
  f.Field("masterServerInfos", &MasterServerListContent::masterServerInfos);
}

// An empty list alone does not prove failure: {} also gives one, with no reason written. On
// success the caller's error string is left untouched.
MasterServerListContent MasterServerListContent::Load(std::string_view json, std::string* error) {
  MasterServerListContent content;
  if (!engine::FromJson(json, content) && error) *error = "the master-server list is not a JSON object";
  return content;
}

}  // namespace Korvane
