/*
 * Feeds JSON text to MasterServerListContent::Load and checks the list it returns. A well-formed
 * text has to fill each entry in order, with defaults for absent keys, while text of another shape
 * has to give an empty list. Parse trouble is reported through an optional error string and not by
 * throwing.
 */
#include "client/session/master_server_info.h"

#include <gtest/gtest.h>

namespace {

using Korvane::MasterServerListContent;
using Korvane::ServerStatus;

TEST(MasterServerListTest, ReadsEveryFieldInOrderWithDefaultsForMissingKeys) {
  // "colour" and "extra" are keys the list does not know; they have to be skipped without an
  // error. The second entry leaves out most keys to show the defaults.
  const char* json = R"({"masterServerInfos": [
      {"serverNameKey": "Asia", "descriptionKey": "AsiaDesc", "address": "10.0.0.1", "port": 5000,
       "pingAddress": "10.0.0.2", "status": 1, "forDevelopment": true, "checkForServerMigration": true,
       "colour": "red"},
      {"serverNameKey": "Europe", "address": "eu.example.com", "port": 5001}
  ], "extra": 1})";
  std::string error;
  MasterServerListContent list = MasterServerListContent::Load(json, &error);
  EXPECT_EQ(error, "");
  ASSERT_EQ(list.masterServerInfos.size(), 2u);
  const auto& asia = list.masterServerInfos[0];
  EXPECT_EQ(asia.serverNameKey, "Asia");
  EXPECT_EQ(asia.descriptionKey, "AsiaDesc");
  EXPECT_EQ(asia.port, 5000);
  EXPECT_EQ(asia.status, ServerStatus::Maintaining);
  EXPECT_TRUE(asia.forDevelopment);
  EXPECT_TRUE(asia.checkForServerMigration);
  EXPECT_EQ(asia.PingTarget(), "10.0.0.2");

  const auto& europe = list.masterServerInfos[1];
  EXPECT_EQ(europe.descriptionKey, "");
  EXPECT_EQ(europe.status, ServerStatus::Available);
  EXPECT_FALSE(europe.forDevelopment);
  EXPECT_EQ(europe.PingTarget(), "eu.example.com");  // no ping address: the server itself
}

TEST(MasterServerListTest, TextThatIsNotTheListGivesAnEmptyList) {
  // From left to right: no text, no JSON, a root that is an array, a list member that is a number,
  // and a list cut off in the middle.
  const char* cases[] = {"", "not json", "[1, 2]", R"({"masterServerInfos": 3})", "{\"masterServerInfos\": ["};
  for (const char* text : cases) {
    SCOPED_TRACE(text);
    MasterServerListContent list = MasterServerListContent::Load(text);
    EXPECT_TRUE(list.masterServerInfos.empty());
  }
  std::string error;
  MasterServerListContent::Load("{oops", &error);
  EXPECT_NE(error, "");
}

}  // namespace
