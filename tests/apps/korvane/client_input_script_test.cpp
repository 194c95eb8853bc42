// The real korvane client played by an input script (-inputScript): refused scripts, the
// start-up's failures, the steps that stop a run, and guests passing the entrance against the
// local back end as scripts/run starts it.

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "client/startup/bundle_site.h"
#include "engine/testing/free_port.h"
#include "masterserver/modules/korvane_program.h"
#include "program_master.h"
#include "road_log_check.h"

namespace client_input_script_test {

namespace fs = std::filesystem;

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The shipped example scripts.
fs::path PlayScript(const std::string& name) { return fs::path(KORVANE_SOURCE_DIR) / "scripts/play" / name; }

class ScriptedClient : public Vessik::MasterServer::Testing::ProgramMasterTest, public startuptest::BundleSite {
 protected:
  // Starts the master with its spawner over the game's content and lists it; the bundles
  // carry the scenes' baked meshes and cover points, as the build packs them.
  void StartBackEnd() {
    for (const char* baked : {"navmesh", "coverpoints"})
      for (const auto& entry : fs::recursive_directory_iterator(fs::path(KORVANE_BAKED_DIR) / baked))
        if (entry.is_regular_file())
          files[fs::relative(entry.path(), fs::path(KORVANE_BAKED_DIR) / baked).generic_string()] = ReadFile(entry.path());
    std::ofstream(folder_ / "settings.json") << R"({"gameVersion": "1.0.0", "dataFolder": ")" << folder_.string()
                                             << R"(", "gameOps": {"contentFolder": ")" << KORVANE_DATA_DIR << R"("}})";
    const int port = StartMaster({"-hrxStartSpawner", "-useLocalhost"}, "Spawner successfully created");
    ListMaster(port);
  }
  void ListMaster(int port) {
    serverList = R"({"masterServerInfos": [{"serverNameKey": "Local", "address": "127.0.0.1", "port": )" +
                 std::to_string(port) + "}]}";
  }
  fs::path WriteScript(const std::string& name, const std::string& text) {
    const fs::path path = site / name;
    std::ofstream(path) << text;
    return path;
  }
  // The client as the README starts it, plus the script; its user folder is its own.
  void StartClient(korvane_program::ProgramRun& client, const fs::path& script, const std::string& user = "user",
                   const std::string& address = "") {
    client.Start({"-bundleAddress", address.empty() ? optionsAddress() : address, "-inputScript", script.string()},
                 {"XDG_DATA_HOME=" + (site / user).string()});
  }
  static bool Has(const korvane_program::ProgramRun& run, const std::string& text) {
    return run.text.find(text) != std::string::npos;
  }
  // Waits for the clients to end, reading every pipe meanwhile (the master's too: a full pipe
  // would stop the program writing to it); their exit codes. A client still running after
  // `limit` (a road that never gets there) is killed and counts -1.
  std::vector<int> WaitForClients(const std::vector<korvane_program::ProgramRun*>& clients,
                                  std::chrono::seconds limit = std::chrono::minutes(5)) {
    std::vector<int> codes(clients.size(), -2);
    const auto giveUp = std::chrono::steady_clock::now() + limit;
    for (;;) {
      program.ReadAvailable();
      bool running = false;
      for (std::size_t i = 0; i < clients.size(); ++i) {
        if (codes[i] != -2) continue;
        clients[i]->ReadAvailable();
        int status = 0;
        if (waitpid(clients[i]->pid, &status, WNOHANG) == clients[i]->pid) {
          clients[i]->pid = -1;
          clients[i]->ReadAvailable();
          codes[i] = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        } else {
          running = true;
        }
      }
      if (!running) return codes;
      if (std::chrono::steady_clock::now() > giveUp) {
        for (std::size_t i = 0; i < clients.size(); ++i)
          if (codes[i] == -2) {
            ADD_FAILURE() << "client " << i << " still runs after " << limit.count() << " s\n" << clients[i]->text;
            clients[i]->Kill();
            codes[i] = -1;
          }
        return codes;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
};

TEST_F(ScriptedClient, AScriptThatDoesNotParseIsRefusedWithItsLineBeforeAnythingRuns) {
  Publish();
  const fs::path script = WriteScript("bad.txt", "wait Entrance active\nhold Shoot -2\nquit\n");
  korvane_program::ProgramRun client;
  StartClient(client, script);
  EXPECT_EQ(client.Wait(), 1) << client.text;
  EXPECT_TRUE(Has(client, "korvane: -inputScript " + script.string() + ": line 2: a duration cannot be negative (-2)"))
      << client.text;
  EXPECT_FALSE(Has(client, "Base Downloading URL Path")) << "nothing of the start-up ran\n" << client.text;
  EXPECT_TRUE(server->log().empty());

  const fs::path unknown = WriteScript("unknown.txt", "stick Fire 0 1 2\n");
  korvane_program::ProgramRun second;
  StartClient(second, unknown);
  EXPECT_EQ(second.Wait(), 1) << second.text;
  EXPECT_TRUE(Has(second, "line 1: no control is named \"Fire\"")) << second.text;
}

TEST_F(ScriptedClient, AWaitThatTimesOutDumpsTheScreenAndStopsTheRunNamingTheLineAndPath) {
  Publish();
  const fs::path script = WriteScript(
      "wait.txt", "wait Entrance/PreConnect active timeout=120\n# nothing of this name\nwait Entrance/NoSuchPanel active timeout=2\nquit\n");
  korvane_program::ProgramRun client;
  StartClient(client, script);
  EXPECT_EQ(client.Wait(), 1) << client.text;
  EXPECT_TRUE(Has(client, "korvane: input script line 3: waited 2 s for Entrance/NoSuchPanel to be active; it names "
                          "nothing"))
      << client.text;
  // The screen that was up, before the error.
  const auto dumped = client.text.find("dump: Entrance/PreConnect/TapToContinue active=");
  EXPECT_NE(dumped, std::string::npos) << client.text;
  EXPECT_LT(dumped, client.text.find("korvane: input script line 3"));
}

TEST_F(ScriptedClient, ATapOnAPathThatNamesNothingStopsTheRun) {
  Publish();
  const fs::path script =
      WriteScript("tap.txt", "wait Entrance/PreConnect active timeout=60\ndump Entrance/PreConnect\ntap Entrance/Nothing\n");
  korvane_program::ProgramRun client;
  StartClient(client, script);
  EXPECT_EQ(client.Wait(), 1) << client.text;
  EXPECT_TRUE(Has(client, "dump: Entrance/PreConnect/ServerName active=1 text=\"")) << client.text;
  EXPECT_TRUE(Has(client, "korvane: input script line 3: tap: Entrance/Nothing names nothing")) << client.text;
}

// A content server that does not answer: the start-up stops, and the scripted run with it.
TEST_F(ScriptedClient, AContentServerThatIsDownEndsTheRunWithTheStartUpsError) {
  const fs::path script = WriteScript("down.txt", "wait Entrance/PreConnect active timeout=120\nquit\n");
  const std::string nowhere = "http://127.0.0.1:" + std::to_string(engine::testing::FreeUdpPort()) + "/options";
  korvane_program::ProgramRun client;
  StartClient(client, script, "user", nowhere);
  EXPECT_EQ(client.Wait(), 1) << client.text;
  EXPECT_TRUE(Has(client, "korvane: start-up stopped: ")) << client.text;
  EXPECT_FALSE(Has(client, "input script line 1: waited")) << "the start-up's error ends the run\n" << client.text;
}

// A master that does not answer: the entrance's error dialog ends the run.
TEST_F(ScriptedClient, AMasterThatIsDownEndsTheRunWithTheEntrancesError) {
  ListMaster(engine::testing::FreeUdpPort());
  Publish();
  korvane_program::ProgramRun client;
  StartClient(client, PlayScript("enter-as-new-guest.txt"));
  // The connect gives up within its handshake's bound, well inside the script's time-outs.
  bool stopped = false;
  for (int i = 0; i < 3 && !stopped; ++i) stopped = client.WaitFor("korvane: the entrance stopped: ");
  EXPECT_TRUE(stopped) << client.text;
  EXPECT_EQ(client.Wait(), 1) << client.text;
  EXPECT_FALSE(Has(client, "korvane: input script line")) << "the connection's error ends the run\n" << client.text;
}

// Two clients on one machine, each with its own user folder, pass the entrance as new guests
// by the shipped script: two accounts, and each signed in.
TEST_F(ScriptedClient, TwoClientsPassTheEntranceAsNewGuests) {
  StartBackEnd();
  Publish();
  korvane_program::ProgramRun first, second;
  StartClient(first, PlayScript("enter-as-new-guest.txt"), "phone-1");
  StartClient(second, PlayScript("enter-as-new-guest.txt"), "phone-2");
  EXPECT_EQ(first.Wait(), 0) << first.text;
  EXPECT_EQ(second.Wait(), 0) << second.text;
  for (const auto* client : {&first, &second}) {
    EXPECT_TRUE(Has(*client, "input script line")) << client->text;
    EXPECT_EQ(roadlog::UnexpectedLines(client->text), "") << client->text;
  }
}

// Two new guests on one machine go on into the hub by the shipped script: the introduction
// skipped, each phone placed in the hub game server the master spawned, its menus up.
TEST_F(ScriptedClient, TwoNewGuestsEnterTheHub) {
  StartBackEnd();
  Publish();
  korvane_program::ProgramRun first, second;
  StartClient(first, PlayScript("enter-hub.txt"), "phone-1");
  StartClient(second, PlayScript("enter-hub.txt"), "phone-2");
  const std::vector<int> codes = WaitForClients({&first, &second});
  EXPECT_EQ(codes[0], 0) << first.text;
  EXPECT_EQ(codes[1], 0) << second.text;
  for (const auto* client : {&first, &second}) {
    EXPECT_TRUE(Has(*client, "Connected To Unet Room")) << client->text;
    // The menus made in the hub scene, not the interface bundle's sleeping templates.
    EXPECT_TRUE(Has(*client, "dump: HubMenu/MainMenuBar/MarketButton active=1")) << client->text;
    EXPECT_EQ(roadlog::UnexpectedLines(client->text), "") << client->text;
  }
}

// A new guest's first hub start claims the day's login reward: the calendar's first day shows
// with its confirm button, and the menu's button reopens it without one. The main menu then
// opens the battle pass at level 1, whose first free reward can be claimed.
TEST_F(ScriptedClient, ANewGuestSeesTheFirstDayOfTheLoginCalendarAndTheBattlePass) {
  StartBackEnd();
  Publish();
  korvane_program::ProgramRun client;
  StartClient(client, PlayScript("progression-screens.txt"), "phone-1");
  const std::vector<int> codes = WaitForClients({&client});
  EXPECT_EQ(codes[0], 0) << client.text;
  EXPECT_TRUE(Has(client, "Daily reward index: 0")) << client.text;
  EXPECT_TRUE(Has(client, "dump: DailyRewards/DailyRewardsPanel/Cards/Day1 active=1")) << client.text;
  EXPECT_TRUE(Has(client, "dump: DailyRewards/DailyRewardsPanel/ConfirmButton active=0")) << client.text;
  EXPECT_TRUE(Has(client, "dump: DailyRewards/DailyRewardsPanel active=0")) << client.text;
  EXPECT_TRUE(Has(client, "dump: BattlePass/BattlePassPanel/Header/Level active=1 text=\"1\"")) << client.text;
  const std::string claim = "dump: BattlePass/BattlePassPanel/List/Rows/Level1/FreeCell/Content/GetRewardButton ";
  const auto at = client.text.find(claim);
  ASSERT_NE(at, std::string::npos) << client.text;
  const std::string line = client.text.substr(at, client.text.find('\n', at) - at);
  EXPECT_NE(line.find(" active=1 "), std::string::npos) << line;
  EXPECT_NE(line.find(" interactable=1 "), std::string::npos) << line;
  EXPECT_EQ(roadlog::UnexpectedLines(client.text), "") << client.text;
}

}  // namespace client_input_script_test
