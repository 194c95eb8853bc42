// The real korvane program as a client: no server role, bundles from a loopback HTTP server.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "client/startup/bundle_site.h"
#include "masterserver/modules/korvane_program.h"
#include "program_master.h"

namespace {

class ClientProgramTest : public ::testing::Test, public startuptest::BundleSite {
 protected:
  // Runs the client to the end of its start-up, with its user folder in the site.
  int RunClient(korvane_program::ProgramRun& client) {
    client.Start({"-bundleAddress", optionsAddress(), "-quitAfterStartup", "-batchmode"},
                 {"XDG_DATA_HOME=" + (site / "user").string()});
    EXPECT_TRUE(client.WaitFor("korvane: start-up finished; quitting")) << client.text;
    return client.Wait();
  }
};

TEST_F(ClientProgramTest, StartsUpFromTheServedBundlesToTheMainMenuAndQuits) {
  Publish();
  korvane_program::ProgramRun cold;
  ASSERT_EQ(RunClient(cold), 0) << cold.text;
  // The status texts are not logged; the phases' own log lines are, in order.
  size_t at = 0;
  for (const std::string& line : std::vector<std::string>{"Base Downloading URL Path: " + root(), "App Version Check Passed", "Initializing Settings",
                                 "Finalizing Initialization", "Main Menu UI => MainMenuUI"}) {
    at = cold.text.find(line, at);
    ASSERT_NE(at, std::string::npos) << line << " missing or out of order in\n" << cold.text;
  }
  const std::string prefs = bundletest::ReadAll(site / "user/korvane/prefs.json");
  EXPECT_NE(prefs.find("\"CompleteInitialization\""), std::string::npos) << prefs;

  // A second run finds every bundle in its cache.
  server->ClearLog();
  korvane_program::ProgramRun warm;
  ASSERT_EQ(RunClient(warm), 0) << warm.text;
  EXPECT_EQ(server->Count("GET /android/MasterServerList.json"), 1u);
  EXPECT_EQ(warm.text.find("[Analytics]"), std::string::npos) << "the milestone goes once per installation";
  for (const auto& line : server->log()) EXPECT_NE(line.rfind("HEAD ", 0), 0u) << line;
}

TEST_F(ClientProgramTest, AStartUpThatStopsShortQuitsWithAFailureWhenToldToQuit) {
  files["setting/appbuildversioncheck/AppBuildVersion.json"] = R"({"minCompatibleVersion": 2.0})";
  Publish();
  korvane_program::ProgramRun client;
  client.Start({"-bundleAddress", optionsAddress(), "-quitAfterStartup"}, {"XDG_DATA_HOME=" + (site / "user").string()});
  EXPECT_EQ(client.Wait(), 1) << client.text;
  EXPECT_NE(client.text.find("korvane: start-up stopped: A newer version of the game is required."), std::string::npos)
      << client.text;
  EXPECT_EQ(client.text.find("App Version Check Passed"), std::string::npos);
}

TEST_F(ClientProgramTest, AStoppedTableLogsTheFailureItLeftOnTheStatusLine) {
  files.erase("itemdatabase/ItemDatabase.json");
  Publish();
  korvane_program::ProgramRun client;
  client.Start({"-bundleAddress", optionsAddress(), "-quitAfterStartup"}, {"XDG_DATA_HOME=" + (site / "user").string()});
  EXPECT_EQ(client.Wait(), 1) << client.text;
  EXPECT_NE(client.text.find("korvane: start-up stopped: Failed To Load Databases"), std::string::npos) << client.text;
}

// More than 1 MiB to fetch shows the download notice, which a script that is to quit answers.
TEST_F(ClientProgramTest, AHeadlessRunAnswersTheDownloadNoticeAboveOneMebibyte) {
  std::string filler;
  for (std::size_t i = 0; filler.size() < (std::size_t{1} << 20) + 4096; ++i) filler += std::to_string(i * 2654435761u) + "\n";
  files["filler/Filler.txt"] = filler;
  Publish();
  korvane_program::ProgramRun client;
  ASSERT_EQ(RunClient(client), 0) << client.text;
  EXPECT_NE(client.text.find("korvane: answering the download notice: "), std::string::npos) << client.text;
}

// Without -bundleAddress the bundles are the packaged ones: nothing but the server list is
// fetched.
TEST_F(ClientProgramTest, ThePackagedFolderStartsUpWithoutABundleServer) {
  Publish();
  korvane_program::ProgramRun client;
  client.Start({"-bundleFolder", (site / "out").string(), "-quitAfterStartup"},
               {"XDG_DATA_HOME=" + (site / "user").string()});
  ASSERT_EQ(client.Wait(), 0) << client.text;
  EXPECT_EQ(server->log(), std::vector<std::string>{"GET /android/MasterServerList.json"});
  EXPECT_NE(client.text.find("Main Menu UI => MainMenuUI"), std::string::npos) << client.text;
}

TEST_F(ClientProgramTest, ThePackagedFolderIsTheBuildsBundlesBesideTheProgram) {
  korvane_program::ProgramRun client;
  client.Start({"-quitAfterStartup"}, {"XDG_DATA_HOME=" + (site / "user").string()});
  // Every bundle opened from the build's folder: only the server list is left to fetch (from
  // wherever the game settings name it, which may or may not answer here).
  EXPECT_TRUE(client.WaitFor("Initialization status: Retrieving Server List")) << client.text;
  const auto packaged = std::filesystem::canonical(std::filesystem::path(KORVANE_BINARY).parent_path() / "bundles");
  EXPECT_NE(client.text.find("korvane: packaged bundles in " + packaged.string()), std::string::npos) << client.text;
  client.Wait();
}

// The local back end as scripts/run starts it (a master serving the game's operations over
// the content, a spawner announcing 127.0.0.1) and a client started against it: the client
// reaches its main menu and signs in as a guest; its next run signs in with the token it kept.
class LocalBackEndTest : public Vessik::MasterServer::Testing::ProgramMasterTest, public startuptest::BundleSite {};

TEST_F(LocalBackEndTest, AClientReachesItsMainMenuAndSignsInAsAGuest) {
  std::ofstream(folder_ / "settings.json") << R"({"gameVersion": "1.0.0", "dataFolder": ")" << folder_.string()
                                           << R"(", "gameOps": {"contentFolder": ")" << KORVANE_DATA_DIR << R"("}})";
  const int port = StartMaster({"-hrxStartSpawner", "-useLocalhost"}, "Spawner successfully created");
  serverList = R"({"masterServerInfos": [{"serverNameKey": "Local", "address": "127.0.0.1", "port": )" +
               std::to_string(port) + "}]}";
  Publish();
  std::string name;
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run);
    korvane_program::ProgramRun client;
    client.Start({"-bundleAddress", optionsAddress(), "-signInAsGuest", "-quitAfterStartup"},
                 {"XDG_DATA_HOME=" + (site / "user").string()});
    ASSERT_TRUE(client.WaitFor("Main Menu UI => MainMenuUI")) << client.text;
    const std::string signedIn = "korvane: signed in as a guest: ";
    ASSERT_TRUE(client.WaitFor(signedIn)) << client.text;
    ASSERT_EQ(client.Wait(), 0) << client.text;
    const auto at = client.text.find(signedIn) + signedIn.size();
    const std::string now = client.text.substr(at, client.text.find('\n', at) - at);
    if (run == 0) name = now;
    EXPECT_EQ(now, name) << "the second run signs in to the same guest account";
  }
}

// The master's accounts reset (a new local back end over an empty database) while the
// client keeps its guest token: the refused token ("IC") gives way to a new guest.
TEST_F(LocalBackEndTest, ARememberedGuestTokenTheMasterNoLongerKnowsGivesWayToANewGuest) {
  std::ofstream(folder_ / "settings.json") << R"({"gameVersion": "1.0.0", "dataFolder": ")" << folder_.string()
                                           << R"(", "gameOps": {"contentFolder": ")" << KORVANE_DATA_DIR << R"("}})";
  const std::string signedIn = "korvane: signed in as a guest: ";
  std::vector<std::string> names;
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run);
    if (run == 1) {
      // The same server name, a new master with none of the old accounts.
      ASSERT_EQ(program.Stop(), 0) << program.text;
      program = {};
      for (const auto& entry : std::filesystem::directory_iterator(folder_))
        if (entry.path().extension() != ".json") std::filesystem::remove_all(entry.path());
    }
    const int port = StartMaster({}, "korvane: master server listening on");
    serverList = R"({"masterServerInfos": [{"serverNameKey": "Local", "address": "127.0.0.1", "port": )" +
                 std::to_string(port) + "}]}";
    Publish();
    korvane_program::ProgramRun client;
    client.Start({"-bundleAddress", optionsAddress(), "-signInAsGuest", "-quitAfterStartup"},
                 {"XDG_DATA_HOME=" + (site / "user").string()});
    ASSERT_TRUE(client.WaitFor(signedIn)) << client.text;
    ASSERT_EQ(client.Wait(), 0) << client.text;
    const auto at = client.text.find(signedIn) + signedIn.size();
    names.push_back(client.text.substr(at, client.text.find('\n', at) - at));
    const bool fellBack =
        client.text.find("korvane: the master does not know the remembered guest token; making a new guest") !=
        std::string::npos;
    EXPECT_EQ(fellBack, run == 1) << client.text;
  }
  EXPECT_NE(names[0], names[1]) << "a new guest account";
}

}  // namespace
