// The "gameOps" object of the master's settings.

#include <gtest/gtest.h>

#include "masterserver/modules/master_settings.h"

namespace Korvane::GameOps {
namespace {

using Vessik::MasterServer::MasterGameOpsSettings;
using Vessik::MasterServer::MasterSettings;
using Vessik::MasterServer::MasterSettingsError;

// An empty settings object must parse to the same values as a default-constructed struct. The
// second half then gives each of the five keys a value other than its default, so a key that is
// read but not stored would still show the default.
TEST(GameOpsSettings, DefaultsAndEveryKey) {
  const MasterGameOpsSettings defaults = MasterSettings::Parse("{}", "test").gameOps;
  EXPECT_EQ(defaults, MasterGameOpsSettings{});
  EXPECT_TRUE(defaults.contentFolder.empty());
  EXPECT_EQ(defaults.requestsPerSecond, 10);
  EXPECT_EQ(defaults.requestBurst, 30);
  EXPECT_EQ(defaults.reportIntervalSeconds, 30);
  EXPECT_EQ(defaults.offlineWorkers, 4);

  const MasterGameOpsSettings set =
      MasterSettings::Parse(R"({"gameOps": {"contentFolder": "/srv/data", "requestsPerSecond": 5, "requestBurst": 9,
                                 "reportIntervalSeconds": 0, "offlineWorkers": 2}})",
                            "test")
          .gameOps;
  EXPECT_EQ(set.contentFolder, "/srv/data");
  EXPECT_EQ(set.requestsPerSecond, 5);
  EXPECT_EQ(set.requestBurst, 9);
  // Zero is a legal report interval, unlike a rate of zero, which the next test refuses.
  EXPECT_EQ(set.reportIntervalSeconds, 0);
  EXPECT_EQ(set.offlineWorkers, 2);
}

TEST(GameOpsSettings, WrongFormsAreRefusedByKey) {
  // Each text has one fault: a wrong type, a fraction, an unknown key, or a number out of range.
  // The interval shows its lower edge: -1 is refused here, 0 is accepted above.
  const char* refused[] = {
      R"({"gameOps": 3})",
      R"({"gameOps": {"contentFolder": 3}})",
      R"({"gameOps": {"requestsPerSecond": 0}})",
      R"({"gameOps": {"requestBurst": 1.5}})",
      R"({"gameOps": {"offlineWorkers": 65}})",
      R"({"gameOps": {"reportIntervalSeconds": -1}})",
      R"({"gameOps": {"unknown": 1}})",
  };
  for (const char* text : refused) {
    try {
      MasterSettings::Parse(text, "test");
      // ADD_FAILURE records the miss and lets the loop go on to the remaining texts.
      ADD_FAILURE() << "accepted " << text;
    } catch (const MasterSettingsError& error) {
      EXPECT_NE(std::string(error.what()).find("gameOps"), std::string::npos) << error.what();
    }
  }
}

}  // namespace
}  // namespace Korvane::GameOps
