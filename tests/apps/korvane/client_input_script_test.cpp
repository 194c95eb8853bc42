// The real korvane client played by an input script (-inputScript): refused scripts, the
// start-up's failures, the steps that stop a run, and guests passing the entrance against the
// local back end as scripts/run starts it.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "client/startup/bundle_site.h"
#include "engine/input/input.h"
#include "engine/input/input_script.h"
#include "engine/testing/driver.h"
#include "engine/testing/free_port.h"
#include "masterserver/docdb/open_database.h"
#include "masterserver/docdb/test_backends.h"
#include "masterserver/modules/account_names.h"
#include "masterserver/modules/korvane_program.h"
#include "playerdata/binary_form.h"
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
  // Starts the master with its spawner over the game's content (on `database`, SQLite in its
  // data folder when empty) and lists it; the bundles carry the scenes' baked meshes and cover
  // points, as the build packs them.
  void StartBackEnd(const std::string& database = "", const fs::path& contentFolder = KORVANE_DATA_DIR) {
    for (const char* baked : {"navmesh", "coverpoints"})
      for (const auto& entry : fs::recursive_directory_iterator(fs::path(KORVANE_BAKED_DIR) / baked))
        if (entry.is_regular_file())
          files[fs::relative(entry.path(), fs::path(KORVANE_BAKED_DIR) / baked).generic_string()] = ReadFile(entry.path());
    std::ofstream(folder_ / "settings.json") << R"({"gameVersion": "1.0.0", "dataFolder": ")" << folder_.string()
                                             << R"(", "gameOps": {"contentFolder": ")" << contentFolder.string() << R"("}})";
    std::vector<std::string> arguments = {"-hrxStartSpawner", "-useLocalhost"};
    if (!database.empty()) arguments.insert(arguments.end(), {"-hrxDbConnectionString", database});
    const int port = StartMaster(arguments, "Spawner successfully created");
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
  // The players the game servers admitted, by the master's output (its spawned processes'
  // output comes through it).
  std::set<std::string> Admitted() {
    program.ReadAvailable();
    std::set<std::string> names;
    static const std::string kJoined = "OnPlayerJoined: ";
    for (auto at = program.text.find(kJoined); at != std::string::npos; at = program.text.find(kJoined, at + 1)) {
      const auto from = at + kJoined.size();
      names.insert(program.text.substr(from, program.text.find('\n', from) - from));
    }
    return names;
  }
  static std::size_t Count(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
  }
  // Waits for the clients to end, reading every pipe meanwhile (the master's too: a full pipe
  // would stop the program writing to it) and calling `meanwhile` after each read; their exit
  // codes. A client still running after `limit` (a road that never gets there) is killed and
  // counts -1.
  std::vector<int> WaitForClients(const std::vector<korvane_program::ProgramRun*>& clients,
                                  std::chrono::seconds limit = std::chrono::minutes(5),
                                  const std::function<void()>& meanwhile = {}) {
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
      if (meanwhile) meanwhile();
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
  const std::string nowhere = "http://127.0.0.1:" + std::to_string(engine::testing::FreePort()) + "/options";
  korvane_program::ProgramRun client;
  StartClient(client, script, "user", nowhere);
  EXPECT_EQ(client.Wait(), 1) << client.text;
  EXPECT_TRUE(Has(client, "korvane: start-up stopped: ")) << client.text;
  EXPECT_FALSE(Has(client, "input script line 1: waited")) << "the start-up's error ends the run\n" << client.text;
}

// A master that does not answer: the entrance's error dialog ends the run.
TEST_F(ScriptedClient, AMasterThatIsDownEndsTheRunWithTheEntrancesError) {
  ListMaster(engine::testing::FreePort());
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
  // They came in at once: the second arrived while the first one's hub was still being
  // spawned, and both were placed in that one hub.
  EXPECT_EQ(Count(program.text, "SetServerScenePath: scenes/SafeZone\n"), 1U) << program.text;
  EXPECT_EQ(Admitted().size(), 2U) << program.text;
}


// A game server that never lets the phone in: the match's server is held still as the phone
// gets its access from the master, so the phone's connection is never answered. After its
// room connector's time-out the phone gives up on the match and goes back to the hub, which
// takes it again.
TEST_F(ScriptedClient, APhoneThatTheMatchsGameServerNeverLetsInGoesBackToTheHub) {
  StartBackEnd();
  Publish();
  korvane_program::ProgramRun phone;
  StartClient(phone, PlayScript("unanswered-match.txt"));
  // The phone is told of each game server it is sent to: first the hub's, then the match's.
  std::vector<pid_t> hub, held;
  const std::vector<int> codes = WaitForClients({&phone}, std::chrono::minutes(5), [&] {
    const std::size_t accesses = Count(phone.text, "[ConnectToGame]");
    if (accesses >= 1 && hub.empty()) hub = Vessik::MasterServer::Testing::ChildrenOf(program.pid);
    if (accesses < 2 || !held.empty()) return;
    for (pid_t child : Vessik::MasterServer::Testing::ChildrenOf(program.pid))
      if (std::find(hub.begin(), hub.end(), child) == hub.end() && kill(child, SIGSTOP) == 0) held.push_back(child);
  });
  for (pid_t child : held) kill(child, SIGKILL);
  EXPECT_EQ(held.size(), 1U) << "the match's game server";
  EXPECT_EQ(codes[0], 0) << phone.text;
  EXPECT_TRUE(Has(phone, "Connection Timeouted")) << phone.text;
  EXPECT_EQ(Count(phone.text, "Connected To Unet Room"), 2U) << "the hub twice, never the match\n" << phone.text;
  EXPECT_EQ(Count(phone.text, "[SceneLoadingManager]==> SafeZone\n"), 2U)
      << "the hub after the entrance and after the match that never let it in\n" << phone.text;
  EXPECT_TRUE(Has(phone, "dump: HubMenu/MainMenuBar/MarketButton active=1")) << phone.text;
  EXPECT_EQ(roadlog::UnexpectedLines(phone.text), "") << phone.text;
}

// A new guest opens the equipment screen from the hub's menu bar with the shipped script: the
// overview names the first loadout's primary weapon and a press on it opens its selector.
TEST_F(ScriptedClient, ANewGuestOpensTheEquipmentOverviewAndThePrimarysSelector) {
  StartBackEnd();
  Publish();
  korvane_program::ProgramRun phone;
  StartClient(phone, PlayScript("open-equipment.txt"), "phone-1");
  const std::vector<int> codes = WaitForClients({&phone});
  EXPECT_EQ(codes[0], 0) << phone.text;
  EXPECT_TRUE(Has(phone, "dump: EquipmentUI/EquipmentPanel/Overview/Slots/PrimaryWeapon/Name active=1")) << phone.text;
  EXPECT_TRUE(Has(phone, "dump: EquipmentUI/EquipmentPanel/Selector/MainView/Name active=1")) << phone.text;
  EXPECT_EQ(roadlog::UnexpectedLines(phone.text), "") << phone.text;
}

// A new guest opens the settings from the main menu: the start-up applied the default High
// resolution, whose button shows the mark, the sensitivity reads 5 and the music 50 %; the low
// resolution's button takes the mark.
TEST_F(ScriptedClient, ANewGuestOpensTheSettingsAndPicksTheLowResolution) {
  StartBackEnd();
  Publish();
  korvane_program::ProgramRun phone;
  StartClient(phone, PlayScript("open-settings.txt"), "phone-1");
  const std::vector<int> codes = WaitForClients({&phone});
  EXPECT_EQ(codes[0], 0) << phone.text;
  EXPECT_TRUE(Has(phone, "dump: Settings/SettingPanel/Controls/SensitivityValue active=1 text=\"5\"")) << phone.text;
  EXPECT_TRUE(Has(phone, "dump: Settings/SettingPanel/Sound/MusicValue active=1 text=\"50%\"")) << phone.text;
  EXPECT_TRUE(Has(phone, "dump: Settings/SettingPanel/Resolution/Low/Mark active=1")) << phone.text;
  const auto high = phone.text.find("dump: Settings/SettingPanel/Resolution/High/Mark active=1");
  const auto low = phone.text.find("dump: Settings/SettingPanel/Resolution/Low/Mark active=1");
  EXPECT_LT(high, low) << "the stored High first, then the picked Low";
  EXPECT_TRUE(Has(phone, "dump: Settings/SettingPanel/Resolution/High/Mark active=0")) << phone.text;
  // The server option from its default to the next entry, then the language tab's one button.
  const auto nearest = phone.text.find("dump: Settings/SettingPanel/Tabs/Gameplay/Server/Value active=1 text=\"Nearest\"");
  const auto fixed = phone.text.find("dump: Settings/SettingPanel/Tabs/Gameplay/Server/Value active=1 text=\"Fixed\"");
  ASSERT_NE(nearest, std::string::npos) << phone.text;
  EXPECT_LT(nearest, fixed) << phone.text;
  EXPECT_TRUE(Has(phone, "Settings/SettingPanel/Tabs/Languages active=1")) << phone.text;
  EXPECT_TRUE(Has(phone, "Settings/SettingPanel/Tabs/Languages/Tray/English/Text active=1 text=\"English\"")) << phone.text;
  EXPECT_TRUE(Has(phone, "Settings/SettingPanel/Tabs/Gameplay active=0")) << phone.text;
  EXPECT_EQ(roadlog::UnexpectedLines(phone.text), "") << phone.text;
}

// A new guest opens the hub's notice board: the latest system notice is selected and shown, the
// event filter shows the event, and the back button closes the board.
TEST_F(ScriptedClient, ANewGuestReadsTheNoticeBoard) {
  StartBackEnd();
  Publish();
  korvane_program::ProgramRun phone;
  StartClient(phone, PlayScript("open-notices.txt"), "phone-1");
  const std::vector<int> codes = WaitForClients({&phone});
  EXPECT_EQ(codes[0], 0) << phone.text;
  EXPECT_TRUE(Has(phone, "dump: Notices/NotificationPanel/Content/Detail/Title active=1 text=\"Server maintenance\""))
      << phone.text;
  EXPECT_TRUE(Has(phone, "dump: Notices/NotificationPanel/Content/Detail/Title active=1 text=\"Winter operation\""))
      << phone.text;
  EXPECT_TRUE(Has(phone, "dump: Notices/NotificationPanel/Content active=0")) << phone.text;
  EXPECT_EQ(roadlog::UnexpectedLines(phone.text), "") << phone.text;
}

// A walk whose ending condition never comes stops the run within its time-out, saying how far
// the avatar still stood from its target.
TEST_F(ScriptedClient, AWalkThatNeverEndsStopsTheRunWithTheAvatarsDistance) {
  StartBackEnd();
  Publish();
  std::string text = ReadFile(PlayScript("enter-hub.txt"));
  text = text.substr(0, text.find("sleep 5"));
  const int line = static_cast<int>(std::count(text.begin(), text.end(), '\n')) + 1;
  const fs::path script =
      WriteScript("walk.txt", text + "walk Move Rachel until HubMenu/NoSuchPanel active timeout=2\nquit\n");
  korvane_program::ProgramRun client;
  StartClient(client, script);
  EXPECT_EQ(WaitForClients({&client})[0], 1) << client.text;
  EXPECT_TRUE(Has(client, "korvane: input script line " + std::to_string(line) +
                              ": walked 2 s toward Rachel for HubMenu/NoSuchPanel to be active; the avatar stands "))
      << client.text;
  EXPECT_TRUE(Has(client, ", HubMenu/NoSuchPanel names nothing")) << client.text;
  EXPECT_TRUE(Has(client, "input script: the interface when line " + std::to_string(line) + " failed:")) << client.text;
}

}  // namespace client_input_script_test

namespace client_input_script_test {

// A new guest in the hub opens the friend page and the team panel by the shipped script: the
// screens of the interface bundle, made in the hub scene with the other menus.
TEST_F(ScriptedClient, ANewGuestOpensTheHubsFriendAndTeamScreens) {
  StartBackEnd();
  Publish();
  korvane_program::ProgramRun client;
  StartClient(client, PlayScript("hub-people.txt"), "phone-1");
  const std::vector<int> codes = WaitForClients({&client});
  EXPECT_EQ(codes[0], 0) << client.text;
  EXPECT_TRUE(Has(client, "dump: FriendPanel/Panel active=1")) << client.text;
  EXPECT_TRUE(Has(client, "dump: FriendPanel/Panel/Content/FriendsCount/Count active=1 text=\"0 ALLIES\"")) << client.text;
  EXPECT_TRUE(Has(client, "dump: FriendPanel/Panel/Popup/Content active=1 text=\"Please Enter Correct Player ID\""))
      << "the id form refuses a negative id\n" << client.text;
  EXPECT_TRUE(Has(client, "dump: TeamPanel/MainPanel active=1")) << client.text;
  EXPECT_TRUE(Has(client, "dump: TeamPanel/InvitePanel active=1")) << client.text;
  EXPECT_TRUE(Has(client, "dump: TeamReadiness/MainContent active=0")) << client.text;
  EXPECT_EQ(roadlog::UnexpectedLines(client.text), "") << client.text;
}

// A new guest opens his profile from the hub's main menu bar by the shipped script: the
// account panels of the interface bundle, made in the hub scene with the other menus.
TEST_F(ScriptedClient, ANewGuestOpensTheProfilePanel) {
  StartBackEnd();
  Publish();
  korvane_program::ProgramRun client;
  StartClient(client, PlayScript("hub-profile.txt"), "phone-1");
  const std::vector<int> codes = WaitForClients({&client});
  EXPECT_EQ(codes[0], 0) << client.text;
  EXPECT_TRUE(Has(client, "dump: AccountPanels/ProfilePanel active=1")) << client.text;
  EXPECT_TRUE(Has(client, "dump: AccountPanels/ProfilePanel/ClanName active=1 text=\"-\"")) << client.text;
  EXPECT_TRUE(Has(client, "dump: AccountPanels/ProfilePanel/Level active=1 text=\"LV 1\"")) << client.text;
  EXPECT_EQ(roadlog::UnexpectedLines(client.text), "") << client.text;
}

// A new guest goes from the profile panel's account button to the settings panel's account
// page by the shipped script: the link tab of a guest, with this platform's buttons.
TEST_F(ScriptedClient, ANewGuestReachesTheAccountPageFromTheProfile) {
  StartBackEnd();
  Publish();
  korvane_program::ProgramRun client;
  StartClient(client, PlayScript("hub-account.txt"), "phone-1");
  const std::vector<int> codes = WaitForClients({&client});
  EXPECT_EQ(codes[0], 0) << client.text;
  EXPECT_TRUE(Has(client, "dump: Settings/SettingPanel/Account/LinkTab active=1")) << client.text;
  EXPECT_TRUE(Has(client, "dump: Settings/SettingPanel/Account/LinkTab/GoogleButton active=1")) << client.text;
  EXPECT_TRUE(Has(client, "dump: Settings/SettingPanel/Account/LinkTab/HuaweiButton active=0")) << client.text;
  EXPECT_TRUE(Has(client, "dump: Settings/SettingPanel/Account/LinkedTab active=0")) << client.text;
  EXPECT_EQ(roadlog::UnexpectedLines(client.text), "") << client.text;
}

// A new guest opens the market from the hub's main menu bar by the shipped script: the
// shopping panel made from the interface bundle, on the page its tutorial state gives.
TEST_F(ScriptedClient, ANewGuestOpensTheMarket) {
  StartBackEnd();
  Publish();
  korvane_program::ProgramRun client;
  StartClient(client, PlayScript("open-market.txt"), "phone-1");
  const std::vector<int> codes = WaitForClients({&client});
  EXPECT_EQ(codes[0], 0) << client.text;
  EXPECT_TRUE(Has(client, "dump: ShoppingPanel/Panel/Title active=1")) << client.text;
  const bool armour = Has(client, "dump: ShoppingPanel/Panel/Pages/ArmorPage active=1");
  const bool front = Has(client, "dump: ShoppingPanel/Panel/Pages/FeaturePage active=1");
  EXPECT_TRUE(armour != front) << "one page shows\n" << client.text;
  EXPECT_EQ(roadlog::UnexpectedLines(client.text), "") << client.text;
}

using docdb_test::Backend;

// The shipped scripts parse: the ones no test here plays through are checked this far.
TEST(ShippedPlayScripts, AllParse) {
  engine::testing::Driver driver;
  engine::InputControls::DeclareStick("Move", "Horizontal", "Vertical");
  engine::InputControls::DeclareStick("Look", "Mouse X", "Mouse Y");
  engine::InputControls::DeclareButton("Shoot");
  for (const auto& entry : fs::directory_iterator(fs::path(KORVANE_SOURCE_DIR) / "scripts/play")) {
    std::string error;
    EXPECT_TRUE(engine::InputScript::Load(entry.path().string(), error)) << error;
  }
}

class ScriptedMatches : public ScriptedClient, public ::testing::WithParamInterface<Backend> {
 protected:
  void SetUp() override {
    if (GetParam() == Backend::Postgres) {
      auto& server = docdb_test::PostgresServer::Get();
      ASSERT_TRUE(server.Running()) << server.Problem();
      database = server.NewDatabase();
    }
  }
  // The game server's reports of `code` the master applied for `username`.
  std::size_t AppliedReports(std::int16_t code, const std::string& username) {
    const auto store = Vessik::MasterServer::DocDb::OpenDatabase(database, folder_);
    return store->GetCollection("gameReports")
        .Find({{"Code", code}, {"UsernameKey", Vessik::MasterServer::UsernameKey(username)}})
        .size();
  }
  // The master and its game servers: no error or warning line but the mail server's absence,
  // which this master is given on purpose. On a failure their output, which is long, goes to
  // a file the failure names.
  void CheckTheMastersOutput(const std::string& road) {
    program.ReadAvailable();
    std::istringstream unexpected(roadlog::UnexpectedLines(program.text));
    for (std::string line; std::getline(unexpected, line);)
      EXPECT_NE(line.find("no SMTP host in the settings"), std::string::npos) << line;
    if (!HasFailure()) return;
    const fs::path log = fs::temp_directory_path() / (road + "-" + std::to_string(getpid()) + ".master.log");
    std::ofstream(log) << program.text;
    ADD_FAILURE() << "the master's and its game servers' output is in " << log.string();
  }
  std::string database;
};

// Two new guests on one machine, by the shipped script: from the hub each walks to the
// organiser, opens the player-against-player screen and matches the test team deathmatch; one
// game server is spawned for both, the HUD comes up, the script moves and fires, the match
// ends on its target or time and each phone is back in the hub; on SQLite a second match
// follows the same way (PostgreSQL plays one, to keep the road short). The master holds one
// result and one award for each match and player.
TEST_P(ScriptedMatches, TwoNewGuestsPlayMatchesFromTheHubAndComeBackToIt) {
  const std::size_t rounds = GetParam() == Backend::Sqlite ? 2 : 1;
  const std::string script = rounds == 2 ? "two-test-matches.txt" : "test-match.txt";
  StartBackEnd(database);
  Publish();
  korvane_program::ProgramRun first, second;
  StartClient(first, PlayScript(script), "phone-1");
  StartClient(second, PlayScript(script), "phone-2");
  const std::vector<int> codes = WaitForClients({&first, &second});
  program.ReadAvailable();
  EXPECT_EQ(codes[0], 0) << first.text;
  EXPECT_EQ(codes[1], 0) << second.text;
  for (const auto* client : {&first, &second}) {
    EXPECT_EQ(Count(client->text, "[SceneLoadingManager]==> PvpTestMatch\n"), rounds) << client->text;
    // Each match's results came up on the phone before it went back to the hub.
    EXPECT_EQ(Count(client->text, "dump: GameEndUIPvP/MainPanel/ScoreBoard active=1"), rounds) << client->text;
    EXPECT_EQ(Count(client->text, "[SceneLoadingManager]==> SafeZone\n"), rounds + 1)
        << "the hub after the entrance and after each match\n" << client->text;
    EXPECT_TRUE(Has(*client, "dump: HubMenu/MainMenuBar/MarketButton active=1")) << client->text;
    EXPECT_EQ(roadlog::UnexpectedLines(client->text), "") << client->text;
  }
  // One match server a round, for both phones.
  EXPECT_EQ(Count(program.text, "SetServerScenePath: scenes/PvpTestMatch"), rounds);
  const std::set<std::string> players = Admitted();
  EXPECT_EQ(players.size(), 2U);
  for (const std::string& name : players) {
    EXPECT_EQ(AppliedReports(5150, name), rounds) << name << ": one result a match";
    EXPECT_EQ(AppliedReports(5024, name), rounds) << name << ": one award a match";
  }
  CheckTheMastersOutput("scripted-matches");
}

INSTANTIATE_TEST_SUITE_P(Backends, ScriptedMatches, ::testing::Values(Backend::Sqlite, Backend::Postgres),
                         docdb_test::BackendName);

// The cooperative road on the matches' fixture; one backend is enough for it, the matches
// cover both.
class ScriptedStages : public ScriptedMatches {};

// Two new guests on one machine, by the shipped script: from the hub each walks into the
// cooperative area, which opens the stage map on the test dungeon; both quick-match it and
// land in one room, for which the master spawns one game server of that level. The HUD comes
// up, the script moves and fires; the test players carry no soldier, so nobody stays alive
// and the dungeon fails after its grace. A failed stage pays nothing: the master applies no
// award, no stage and no lootbox draw; the game server ends and both phones are back in the
// hub.
TEST_P(ScriptedStages, TwoNewGuestsPlayACooperativeStageFromTheHubAndComeBackToIt) {
  StartBackEnd(database);
  Publish();
  korvane_program::ProgramRun first, second;
  StartClient(first, PlayScript("cooperative-stage.txt"), "phone-1");
  StartClient(second, PlayScript("cooperative-stage.txt"), "phone-2");
  const std::vector<int> codes = WaitForClients({&first, &second});
  program.ReadAvailable();
  EXPECT_EQ(codes[0], 0) << first.text;
  EXPECT_EQ(codes[1], 0) << second.text;
  for (const auto* client : {&first, &second}) {
    EXPECT_EQ(Count(client->text, "[SceneLoadingManager]==> DungeonTest\n"), 1U) << client->text;
    // The phone saw the stage fail, and the cooperative results heard its end's reward: none.
    EXPECT_EQ(Count(client->text, "Current Game State: GameFailed\n"), 1U) << client->text;
    EXPECT_TRUE(Has(*client, "PVE=> OnObtainGameEndReward. Level: 1 ,current exp:0 ,exp reward: 0 ,coin reward: 0\n"))
        << client->text;
    EXPECT_EQ(Count(client->text, "[SceneLoadingManager]==> SafeZone\n"), 2U)
        << "the hub after the entrance and after the stage\n" << client->text;
    EXPECT_TRUE(Has(*client, "dump: HubMenu/MainMenuBar/MarketButton active=1")) << client->text;
    EXPECT_EQ(roadlog::UnexpectedLines(client->text), "") << client->text;
  }
  // One game server of the stage for the room of both.
  EXPECT_EQ(Count(program.text, "\"-gameLevelId\" \"40\""), 1U);
  EXPECT_GE(Count(program.text, "CheckForDeadFail"), 1U) << "the dungeon failed: nobody stayed alive";
  const std::set<std::string> players = Admitted();
  EXPECT_EQ(players.size(), 2U);
  for (const std::string& name : players)
    for (std::int16_t code : {5024, 5602, 7100}) EXPECT_EQ(AppliedReports(code, name), 0U) << name << " " << code;
  CheckTheMastersOutput("scripted-stages");
}

// Two new guests on one machine, by the shipped script: the stage map's touch picks the
// training yard, whose players carry the test soldier; both quick-match it and land in one
// room, for which the master spawns one game server of that level. Each script aims at the
// one dummy the yard's checkpoint puts near the spawn and fires until the stage is cleared.
// Each phone shows the cooperative results: the clear banner handing over to the result
// panel with the experience and coins its end reward carried, and after the next button the
// lootbox, whose first box turns the master's draw; its back button leads to the hub. The
// master applies each player's award and draw once.
TEST_P(ScriptedStages, TwoNewGuestsWinTheTrainingYardAndSeeTheCooperativeResults) {
  StartBackEnd(database);
  Publish();
  korvane_program::ProgramRun first, second;
  StartClient(first, PlayScript("cooperative-stage-won.txt"), "phone-1");
  StartClient(second, PlayScript("cooperative-stage-won.txt"), "phone-2");
  const std::vector<int> codes = WaitForClients({&first, &second});
  program.ReadAvailable();
  EXPECT_EQ(codes[0], 0) << first.text;
  EXPECT_EQ(codes[1], 0) << second.text;
  for (const auto* client : {&first, &second}) {
    const std::string& text = client->text;
    EXPECT_EQ(Count(text, "[SceneLoadingManager]==> TrainingYard\n"), 1U) << text;
    EXPECT_EQ(Count(text, "Current Game State: GameEnded\n"), 1U) << text;
    EXPECT_FALSE(Has(*client, "Current Game State: GameFailed")) << text;
    // The clear banner handed over to the result panel.
    EXPECT_TRUE(Has(*client, "dump: GameEndUIPvE/StageClear/Panel active=0 text=\"STAGE CLEAR\"")) << text;
    EXPECT_TRUE(Has(*client, "dump: GameEndUIPvE/StageResult active=1")) << text;
    // The experience panel reads what the end reward carried.
    static const std::string kReward = "PVE=> OnObtainGameEndReward. Level: 1 ,current exp:0 ,exp reward: ";
    const auto reward = text.find(kReward);
    ASSERT_NE(reward, std::string::npos) << text;
    const std::string numbers = text.substr(reward + kReward.size(), text.find('\n', reward) - reward - kReward.size());
    const std::string experience = numbers.substr(0, numbers.find(' '));
    const std::string coins = numbers.substr(numbers.rfind(' ') + 1);
    EXPECT_NE(experience, "0") << "a won stage pays experience\n" << numbers;
    EXPECT_NE(coins, "0") << numbers;
    EXPECT_TRUE(Has(*client, "dump: GameEndUIPvE/StageResult/ExpPanel/Gain active=1 text=\" +" + experience + "\""))
        << text;
    EXPECT_TRUE(Has(*client, "dump: GameEndUIPvE/StageResult/ExpPanel/Coin active=1 text=\"" + coins + "\"")) << text;
    // The first box shows the master's draw on its card.
    const std::string card = "dump: GameEndUIPvE/Lootbox/NormalCard/Name active=1 text=\"";
    const auto drawn = text.find(card);
    ASSERT_NE(drawn, std::string::npos) << text;
    EXPECT_NE(text.substr(drawn + card.size(), 1), "\"") << "the card names the prize\n" << text;
    EXPECT_EQ(Count(text, "[SceneLoadingManager]==> SafeZone\n"), 2U)
        << "the hub after the entrance and after the stage\n" << text;
    EXPECT_TRUE(Has(*client, "dump: HubMenu/MainMenuBar/MarketButton active=1")) << text;
    EXPECT_EQ(roadlog::UnexpectedLines(text), "") << text;
  }
  // One game server of the yard for the room of both.
  EXPECT_EQ(Count(program.text, "\"-gameLevelId\" \"47\""), 1U);
  EXPECT_EQ(Count(program.text, "CheckForDeadFail"), 0U);
  const std::set<std::string> players = Admitted();
  EXPECT_EQ(players.size(), 2U);
  for (const std::string& name : players)
    for (std::int16_t code : {5024, 7100}) EXPECT_EQ(AppliedReports(code, name), 1U) << name << " " << code;
  CheckTheMastersOutput("scripted-stage-won");
}

INSTANTIATE_TEST_SUITE_P(Backends, ScriptedStages, ::testing::Values(Backend::Sqlite), docdb_test::BackendName);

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
  // Confirming the reward scheduled the phone's reminder of the next one; the hub's ranked
  // reminder asked the master for the next ranked window.
  EXPECT_TRUE(Has(client, "Create notification: 1002 ,title:Your daily reward , on:")) << client.text;
  EXPECT_TRUE(Has(client, "GetNextRankedMatchAvailabitiy is ")) << client.text;
  EXPECT_TRUE(Has(client, "dump: BattlePass/BattlePassPanel/Header/Level active=1 text=\"1\"")) << client.text;
  const std::string claim = "dump: BattlePass/BattlePassPanel/List/Rows/Level1/FreeCell/Content/GetRewardButton ";
  const auto at = client.text.find(claim);
  ASSERT_NE(at, std::string::npos) << client.text;
  const std::string line = client.text.substr(at, client.text.find('\n', at) - at);
  EXPECT_NE(line.find(" active=1 "), std::string::npos) << line;
  EXPECT_NE(line.find(" interactable=1 "), std::string::npos) << line;
  EXPECT_EQ(roadlog::UnexpectedLines(client.text), "") << client.text;
}

// A new guest's hub shows its stamina and currency widgets and the version label; the main
// menu opens the emotes panel with the guest's emotes.
TEST_F(ScriptedClient, ANewGuestSeesTheHubsStatusWidgetsAndEmotesPanel) {
  StartBackEnd();
  Publish();
  korvane_program::ProgramRun client;
  StartClient(client, PlayScript("hub-status.txt"), "phone-1");
  const std::vector<int> codes = WaitForClients({&client});
  EXPECT_EQ(codes[0], 0) << client.text;
  EXPECT_TRUE(Has(client, "dump: HubStatus/Stamina/Percentage active=1 text=\"")) << client.text;
  EXPECT_TRUE(Has(client, "dump: HubStatus/Currencies/Coin active=1 text=\"")) << client.text;
  EXPECT_TRUE(Has(client, "dump: AndroidUtils/VersionLabel active=1 text=\"v")) << client.text;
  EXPECT_TRUE(Has(client, "dump: EmotesPanel/Panel active=1")) << client.text;
  EXPECT_TRUE(Has(client, "dump: EmotesPanel/Panel/Content/EmoteItem/Enabled active=1")) << client.text;
  EXPECT_TRUE(Has(client, "dump: EmotesPanel/Panel active=0")) << "the back key closed it\n" << client.text;
  // The ads button's popup with the master's counts of a new player's day.
  EXPECT_TRUE(Has(client, "dump: WatchAdsPopup/Popup active=1")) << client.text;
  EXPECT_TRUE(Has(client, "dump: WatchAdsPopup/Popup/ArenaTicket/Remaining active=1 text=\"3 / 3\"")) << client.text;
  EXPECT_TRUE(Has(client, "dump: WatchAdsPopup/Popup/LootBox/Remaining active=1 text=\"10 / 10\"")) << client.text;
  // The coin amount's plus button opens the market on its coin page.
  EXPECT_TRUE(Has(client, "DirectOpenMarketCoinPanel")) << client.text;
  EXPECT_TRUE(Has(client, "dump: ShoppingPanel/Panel/Title active=1")) << client.text;
  // The rest button rests the avatar behind the rest panel's mask.
  EXPECT_TRUE(Has(client, "dump: HubStatus/RestPanel active=1")) << client.text;
  EXPECT_TRUE(Has(client, "dump: HubStatus/RestPanel/Mask active=1")) << client.text;
  EXPECT_EQ(roadlog::UnexpectedLines(client.text), "") << client.text;
}

// A new guest walks to the organiser and opens her screen's custom tab by the shipped script:
// the room creation panel with the shipped modes, then in its place the room browser with no
// rooms open.
TEST_F(ScriptedClient, ANewGuestOpensTheCustomRoomCreationAndTheRoomBrowser) {
  StartBackEnd();
  Publish();
  korvane_program::ProgramRun client;
  StartClient(client, PlayScript("custom-rooms.txt"), "phone-1");
  const std::vector<int> codes = WaitForClients({&client});
  EXPECT_EQ(codes[0], 0) << client.text;
  EXPECT_TRUE(Has(client, "dump: PvpLobby/PVPPanel/ModeScreen/Title active=1 text=\"CUSTOM GAME\"")) << client.text;
  EXPECT_TRUE(Has(client, "dump: PvpLobby/PVPPanel/ModeScreen/CreateRoomPanel active=1")) << client.text;
  EXPECT_TRUE(Has(client, "dump: PvpLobby/PVPPanel/ModeScreen/CreateRoomPanel/ModeSelector/Text active=1 text=\"Test Match\"")) << client.text;
  EXPECT_TRUE(Has(client, "dump: PvpLobby/PVPPanel/ModeScreen/JoinRoomPanel active=1")) << client.text;
  EXPECT_TRUE(Has(client, "dump: PvpLobby/PVPPanel/ModeScreen/JoinRoomPanel/NoRooms active=1")) << client.text;
  EXPECT_EQ(roadlog::UnexpectedLines(client.text), "") << client.text;
}

// A new guest starts a test match from the hub by the shipped script: the match scene's HUD
// carries the minimap, which follows the phone's own soldier and shows its icon over the
// arena's map.
TEST_F(ScriptedClient, ANewGuestSeesTheMinimapOnTheMatchHud) {
  StartBackEnd();
  Publish();
  korvane_program::ProgramRun client;
  StartClient(client, PlayScript("match-minimap.txt"), "phone-1");
  const std::vector<int> codes = WaitForClients({&client});
  EXPECT_EQ(codes[0], 0) << client.text;
  EXPECT_TRUE(Has(client, "[SceneLoadingManager]==> PvpTestMatch\n")) << client.text;
  EXPECT_TRUE(Has(client, "dump: Minimap/Panel active=1")) << client.text;
  EXPECT_TRUE(Has(client, "dump: Minimap/Panel/UserIcon active=1")) << "the viewer has its user\n" << client.text;
  EXPECT_TRUE(Has(client, "dump: Minimap/Panel/North active=1")) << client.text;
  EXPECT_TRUE(Has(client, "dump: PvpTestMatchMap active=1")) << "the arena's map beside it\n" << client.text;
  EXPECT_EQ(roadlog::UnexpectedLines(client.text), "") << client.text;
}

// A new guest enters the shipped team deathmatch by the shipped script and waits to be shot
// by the room's fill-ins: the death panel comes up naming the killer, its respawn button
// unlocks after the countdown, and its tap brings the soldier back, the panel gone and the
// touch controls up again.
TEST_F(ScriptedClient, ANewGuestKilledInATeamDeathmatchReadsTheKillerAndRespawnsByTheButton) {
  StartBackEnd();
  Publish();
  korvane_program::ProgramRun client;
  StartClient(client, PlayScript("pvp-death.txt"), "phone-1");
  const std::vector<int> codes = WaitForClients({&client}, std::chrono::minutes(15));
  program.ReadAvailable();
  EXPECT_EQ(codes[0], 0) << client.text;
  EXPECT_EQ(Count(program.text, "\"-gameModeIndex\" \"2\""), 1U) << "one game server, of the mode the card named";
  const auto shown = client.text.find("dump: MatchHUD/DeadInfoPanel/Panel active=1");
  ASSERT_NE(shown, std::string::npos) << client.text;
  // The shipped title has no slot for the name, so the name has its own label.
  const std::string killer = "dump: MatchHUD/DeadInfoPanel/Panel/KillerName active=1 text=\"";
  const auto named = client.text.find(killer, shown);
  ASSERT_NE(named, std::string::npos) << client.text;
  EXPECT_NE(client.text[named + killer.size()], '"') << "the killer has a name\n" << client.text;
  const auto gone = client.text.find("dump: MatchHUD/DeadInfoPanel/Panel active=0", named);
  EXPECT_NE(gone, std::string::npos) << "the respawn closed the panel\n" << client.text;
  EXPECT_NE(client.text.find("dump: MatchHUD/TouchControls active=1", gone), std::string::npos) << client.text;
  EXPECT_EQ(roadlog::UnexpectedLines(client.text), "") << client.text;
}

}  // namespace client_input_script_test

namespace client_input_script_test {

// The screens the hub's characters open, each reached by its shipped script: the walk to the
// character, its interaction mark tapped, the conversation's panel opened through the one
// panel manager of the hub's menus.
class ScriptedHubScreens : public ScriptedClient {
 protected:
  // Plays the script to its end on a new guest; its whole output.
  std::string Play(const std::string& script) {
    StartBackEnd();
    Publish();
    korvane_program::ProgramRun client;
    StartClient(client, PlayScript(script), "phone-1");
    const std::vector<int> codes = WaitForClients({&client});
    EXPECT_EQ(codes[0], 0) << client.text;
    EXPECT_EQ(roadlog::UnexpectedLines(client.text), "") << client.text;
    return client.text;
  }
  // Plays the script as Play does, and gives the new guest's account `currency` (balances of
  // the record's currency by name) once the master has made its character, before the
  // script gets to spend it; the script waits to see the balance the seed makes.
  std::string PlaySeeded(const std::string& script, const nlohmann::json& currency) {
    return PlayPatched(script, {{"CurrencyData", currency}});
  }
  // Plays the script as PlaySeeded does, merging `patch` into the new account's record.
  std::string PlayPatched(const std::string& script, const nlohmann::json& patch) {
    StartBackEnd();
    Publish();
    korvane_program::ProgramRun client;
    StartClient(client, PlayScript(script), "phone-1");
    bool seeded = false;
    const std::vector<int> codes = WaitForClients({&client}, std::chrono::minutes(5), [&] {
      if (!seeded) seeded = SeedTheAccount(patch);
    });
    EXPECT_TRUE(seeded) << "no account was made\n" << client.text;
    EXPECT_EQ(codes[0], 0) << client.text;
    EXPECT_EQ(roadlog::UnexpectedLines(client.text), "") << client.text;
    return client.text;
  }
  // The one player record of the master's database; none before the character is made.
  std::optional<nlohmann::json> TheAccount() {
    const auto store = Vessik::MasterServer::DocDb::OpenDatabase("", folder_);
    const auto records = store->GetCollection("playerData").FindSorted({}, "UserId", false, 0, 2);
    if (records.size() != 1) return std::nullopt;
    const nlohmann::json& items = records[0]["InventoryData"]["items"];
    if (!items.is_array() || items.empty()) return std::nullopt;
    return records[0];
  }
  bool SeedTheAccount(const nlohmann::json& patch) {
    std::optional<nlohmann::json> record = TheAccount();
    if (!record) return false;
    record->merge_patch(patch);
    const std::string id = (*record)["_id"].get<std::string>();
    const std::int64_t version = record->value("Version", std::int64_t{0});
    // A master's write in between wins; the next look tries again on what it wrote.
    const auto store = Vessik::MasterServer::DocDb::OpenDatabase("", folder_);
    return store->GetCollection("playerData").ReplaceIfVersion(id, version, *record);
  }
  // The dump line of `path` (the object itself, not its children), empty when none was written.
  static std::string DumpLine(const std::string& text, const std::string& path) {
    const std::string head = "dump: " + path + " ";
    const auto at = text.find(head);
    if (at == std::string::npos) return "";
    return text.substr(at, text.find('\n', at) - at);
  }
};

// The clan manager's panel opens on the browser's first page (a new player is in no clan);
// its create tab, tapped where the laid-out panel draws it, brings the founding form with the
// emblem strips of the clan settings; the founding (6001) puts the player on the new clan's
// page with the leader's buttons.
TEST_F(ScriptedHubScreens, TheClanManagerOpensTheClanBrowserAndTheFoundingFormAndAClanIsFounded) {
  const std::string text = Play("open-clan-panel.txt");
  EXPECT_NE(DumpLine(text, "SafeZoneClanPanel/Panel/Browser").find("active=1"), std::string::npos) << text;
  EXPECT_NE(DumpLine(text, "SafeZoneClanPanel/Panel/Browser/PageNumber").find("active=1 text=\"1\""), std::string::npos);
  EXPECT_NE(DumpLine(text, "SafeZoneClanPanel/Panel/Create").find("active=1"), std::string::npos) << text;
  EXPECT_NE(DumpLine(text, "SafeZoneClanPanel/Panel/Create/FrameStrip/Content/0").find("text=\"ClanFrame1\""),
            std::string::npos);
  EXPECT_NE(DumpLine(text, "SafeZoneClanPanel/Panel/Create/CreateButton").find("active=1"), std::string::npos);
  // The founding: the confirmation with the fixed fee, then the clan page of its leader.
  const auto confirmation = text.find("dump: SafeZoneClanPanel/Notices/CreateConfirmatrion/Content active=1");
  ASSERT_NE(confirmation, std::string::npos) << text;
  EXPECT_NE(text.find("100 G", confirmation), std::string::npos) << text;
  EXPECT_NE(DumpLine(text, "SafeZoneClanPanel/Panel/ClanPage").find("active=1"), std::string::npos) << text;
  EXPECT_NE(DumpLine(text, "SafeZoneClanPanel/Panel/ClanPage/Name").find("text=\"Clan"), std::string::npos) << text;
  EXPECT_NE(DumpLine(text, "SafeZoneClanPanel/Panel/ClanPage/LeaderButtons").find("active=1"), std::string::npos)
      << text;
}

// Hiro's panel opens on its categories; the primary weapon's page reads the new player's gun
// at its first of four levels with the first step's costs (500 coins, 20 copper, 5 steel), the
// upgrade button usable and no reset box (nothing to reset at level 0).
TEST_F(ScriptedHubScreens, HiroOpensTheUpgradePanelAndThePrimaryWeaponsPage) {
  const std::string text = Play("open-upgrade-panel.txt");
  const std::string page = "UpgradeUI/UpgradePanel/WeaponPage";
  EXPECT_NE(DumpLine(text, "UpgradeUI/UpgradePanel/Category/PrimaryWeapon").find("active=1"), std::string::npos) << text;
  EXPECT_NE(DumpLine(text, page + "/Level").find("active=1 text=\"LV  1 / 4\""), std::string::npos) << text;
  EXPECT_NE(DumpLine(text, page + "/Costs/Coin/Amount").find("active=1 text=\"500\""), std::string::npos);
  EXPECT_NE(DumpLine(text, page + "/Costs/Copper/Amount").find("active=1 text=\"x 20\""), std::string::npos);
  EXPECT_NE(DumpLine(text, page + "/Costs/Steel/Amount").find("active=1 text=\"x 5\""), std::string::npos);
  EXPECT_NE(DumpLine(text, page + "/Costs/Diamond").find("active=0"), std::string::npos);
  EXPECT_NE(DumpLine(text, page + "/UpgradeButton").find("active=1 text=\"\" alpha=1 interactable=1"), std::string::npos);
  EXPECT_NE(DumpLine(text, page + "/LevelReset").find("active=0"), std::string::npos);
}

// The same page for an account holding enough: the upgrade's confirmation, answered yes,
// reaches the master (5402), which takes the first step's costs and raises the gun a level;
// its push (5025) brings the page to the second of four levels with the next step's costs.
TEST_F(ScriptedHubScreens, HiroUpgradesThePrimaryWeaponOfAnAccountThatCanPayForIt) {
  const std::string text = PlaySeeded("upgrade-primary-weapon.txt", {{"Coin", 10000}, {"Steel", 50}, {"Copper", 50}});
  const std::string level = "dump: UpgradeUI/UpgradePanel/WeaponPage/Level active=1 text=\"";
  const auto before = text.find(level + "LV  1 / 4\"");
  ASSERT_NE(before, std::string::npos) << text;
  const auto confirmation = text.find("dump: Dialogs/CommonConfirmDialog/Content active=1", before);
  ASSERT_NE(confirmation, std::string::npos) << text;
  const auto after = text.find(level + "LV  2 / 4\"", confirmation);
  ASSERT_NE(after, std::string::npos) << text;
  // The balance the page's answer left: the seed and the day's reward less the first step.
  EXPECT_NE(text.find("dump: HubStatus/Currencies/Coin active=1 text=\"9700\"", after), std::string::npos) << text;
  EXPECT_NE(text.find("dump: HubStatus/Currencies/Copper active=1 text=\"30\"", after), std::string::npos) << text;
  const std::optional<nlohmann::json> record = TheAccount();
  ASSERT_TRUE(record);
  EXPECT_EQ((*record)["CurrencyData"]["Coin"], 9700);
  EXPECT_EQ((*record)["CurrencyData"]["Steel"], 45);
  EXPECT_EQ((*record)["CurrencyData"]["Copper"], 30);
  int gunLevel = -1;
  for (const auto& item : (*record)["InventoryData"]["items"])
    if (item.value("itemID", 0) == 200) gunLevel = item.value("itemLevel", -1);
  EXPECT_EQ(gunLevel, 1) << "the gun one level up on the master";
}

// Maria's board opens with the new player's empty mission slots, its daily tab lists the
// master's daily missions and accepting the first takes a slot; Rachel's screen then opens the ranked rewards, one row per rank
// with rewards, the lowest first.
TEST_F(ScriptedHubScreens, MariaOpensTheMissionBoardAndRachelsScreenTheRankedRewards) {
  const std::string text = Play("open-mission-board.txt");
  EXPECT_NE(DumpLine(text, "MissionBoard/MissionPanel/Board").find("active=1"), std::string::npos) << text;
  EXPECT_NE(DumpLine(text, "MissionBoard/MissionPanel/Board/MissionSlotText").find("active=1 text=\"0/"),
            std::string::npos);
  EXPECT_NE(DumpLine(text, "MissionBoard/MissionPanel/Board/List/Rows/MissionRow").find("active=1"), std::string::npos)
      << "the daily tab lists a mission\n" << text;
  const std::string slots = "dump: MissionBoard/MissionPanel/Board/MissionSlotText active=1 text=\"";
  const auto accepted = text.find(slots + "1/");
  EXPECT_NE(accepted, std::string::npos) << "the accept (5102) takes a slot\n" << text;
  EXPECT_LT(text.find(slots + "0/"), accepted);
  EXPECT_NE(DumpLine(text, "RankRewards/RankRewardPanel").find("active=1"), std::string::npos) << text;
  EXPECT_NE(DumpLine(text, "RankRewards/RankRewardPanel/List/Rows/Row0/RankColumn/RankText").find("text=\"Private\""),
            std::string::npos)
      << "the rank's name, translated";
  EXPECT_NE(DumpLine(text, "RankRewards/RankRewardPanel/List/Rows/Row1/RankColumn/RankText").find("text=\"Corporal\""),
            std::string::npos);
}

// A subscriber makes a custom room at Rachel (the first mode and map, a description, no
// password): the master's push opens the lobby strip with his own seat, ready, and the empty
// seats up to the room's ten, the start his as the leader. Alone, his start (5507) is answered
// that there are not enough players and start is his again; his leave ends the matching and
// the strip closes.
TEST_F(ScriptedHubScreens, ASubscribersCustomRoomOpensItsLobbyWhereStartingAloneIsRefused) {
  const auto month = std::chrono::system_clock::now() + std::chrono::hours(24 * 30);
  const std::int64_t ticks =
      Korvane::kUnixEpochTicks + std::chrono::duration_cast<std::chrono::nanoseconds>(month.time_since_epoch()).count() / 100;
  const std::string text = PlayPatched("custom-room-lobby.txt", {{"CurrencyData", {{"Coin", 5000}}},
                                                                 {"VIPSubscriptionData", {{"subscriptionEndTime", ticks}}}});
  const std::string lobby = "CustomRoomLobby/Content";
  const auto opened = text.find("dump: " + lobby + " active=1");
  ASSERT_NE(opened, std::string::npos) << text;
  EXPECT_NE(DumpLine(text, lobby + "/Pivot/GameMode").find("text=\"Test Match\""), std::string::npos) << text;
  EXPECT_NE(DumpLine(text, lobby + "/Pivot/MembersCount").find("text=\"1/10\""), std::string::npos) << text;
  EXPECT_NE(DumpLine(text, lobby + "/Pivot/Seats/Seat0/Name").find("active=1 text=\"Guest"), std::string::npos) << text;
  EXPECT_NE(DumpLine(text, lobby + "/Pivot/Seats/Seat0/SelfMark").find("active=1"), std::string::npos) << text;
  EXPECT_NE(DumpLine(text, lobby + "/Pivot/Seats/Seat0/Ready").find("active=1"), std::string::npos) << text;
  EXPECT_NE(DumpLine(text, lobby + "/Pivot/Seats/Seat1/Name").find("active=1 text=\"\""), std::string::npos)
      << "an empty seat\n" << text;
  EXPECT_NE(DumpLine(text, lobby + "/Pivot/Seats/Seat1/NotReady").find("active=1"), std::string::npos) << text;
  EXPECT_NE(DumpLine(text, lobby + "/Pivot/StartingIcon").find("active=0"), std::string::npos) << text;
  const auto refused = text.find("dump: Dialogs/ErrorDialog/Content/Text active=1 text=\"Not enough players\"", opened);
  ASSERT_NE(refused, std::string::npos) << text;
  EXPECT_NE(text.find("dump: " + lobby + "/Pivot/StartButton active=1 text=\"\" alpha=1 interactable=1", refused),
            std::string::npos)
      << "start is the leader's again\n" << text;
  EXPECT_NE(text.find("dump: " + lobby + " active=0", refused), std::string::npos) << "the strip closed\n" << text;
}

// The menu bar's news button opens the mailbox, empty on a new phone: no row, no open mail,
// its get and close buttons shown.
TEST_F(ScriptedHubScreens, TheNewsButtonOpensTheMailbox) {
  const std::string text = Play("open-mailbox.txt");
  EXPECT_NE(DumpLine(text, "MailBox/Panel").find("active=1"), std::string::npos) << text;
  EXPECT_NE(DumpLine(text, "MailBox/Panel/MailContent").find("active=0"), std::string::npos);
  EXPECT_NE(DumpLine(text, "MailBox/Panel/GetButton").find("active=1"), std::string::npos);
  EXPECT_NE(DumpLine(text, "MailBox/Panel/HideButton").find("active=1"), std::string::npos);
  EXPECT_EQ(text.find("dump: MailBox/Panel/Content/"), std::string::npos) << "no mail row\n" << text;
}

// The television's mark opens the rewarded-video panel through the hub's one panel manager;
// with no video network on the machine the panel stays closed and the notice says that no
// video is ready, and its confirm leaves the panel closed.
TEST_F(ScriptedHubScreens, TheTelevisionOpensTheRewardedVideoPanelWhichSaysNoVideoIsReady) {
  const std::string text = Play("open-ad-panel.txt");
  const auto notice = text.find("dump: Dialogs/NoticeDialog/Content/Text active=1 text=\"No ads to show right now\"");
  ASSERT_NE(notice, std::string::npos) << text;
  const std::string closed = "dump: AdRewardPanel/Panel active=0";
  const auto before = text.find(closed, notice);
  ASSERT_NE(before, std::string::npos) << text;
  EXPECT_NE(text.find("dump: Dialogs/NoticeDialog/Content active=0", before), std::string::npos) << text;
  EXPECT_NE(text.find(closed, before + 1), std::string::npos) << "still closed after the confirm\n" << text;
}

}  // namespace client_input_script_test

namespace client_input_script_test {

// The primary's selector shows the new player's gun on its preview, the scope's button over
// the gun's scope mark (the gun has no other marks); pressed, the list turns to the scopes
// the gun allows with the equipped one marked; the back button returns to the guns, and the
// skin toggle to the gun's skins with the skin button shown. Every press reaches its target.
TEST_F(ScriptedHubScreens, ThePrimarysSelectorShowsTheGunItsAttachmentButtonsAndItsSkins) {
  const std::string text = Play("open-weapon-skins.txt");
  const std::string selector = "EquipmentUI/EquipmentPanel/Selector";
  EXPECT_NE(DumpLine(text, selector + "/WeaponPreview").find("active=1"), std::string::npos) << text;
  EXPECT_NE(DumpLine(text, selector + "/AttachmentButtons/Scope").find("active=1"), std::string::npos) << text;
  EXPECT_NE(DumpLine(text, selector + "/AttachmentButtons/Muzzle").find("active=0"), std::string::npos);
  // The list's first row, in the order the script turned it: scopes, guns, skins.
  const std::string first = "dump: " + selector + "/ScrollView/Content/0/Title active=1 text=\"";
  std::vector<std::string> titles;
  for (auto at = text.find(first); at != std::string::npos; at = text.find(first, at + 1))
    titles.push_back(text.substr(at + first.size(), text.find('"', at + first.size()) - at - first.size()));
  ASSERT_GE(titles.size(), 3U) << text;
  titles.resize(3);
  EXPECT_EQ(titles, (std::vector<std::string>{"Red Dot Sight", "Vanguard AR", "Desert Skin"})) << text;
  EXPECT_NE(DumpLine(text, selector + "/SkinEquipButton").find("active=1"), std::string::npos);
}

// The market opens on its front page; its more button brings the menu on the bundle tab, the
// gear tab the armour page with its rows (its detail notice given its motion from the bundle:
// no warning) and its row on the character's preview, the primary tab the rifle on the gun's
// preview (each model from its bundle, opened first if need be: no error), the menu's back
// button the front page. Every press reaches its target.
TEST_F(ScriptedHubScreens, TheMarketsMenuLeadsFromTheFrontPageToTheArmourPageAndBack) {
  const std::string text = Play("market-menu.txt");
  const std::vector<std::string> titles = [&] {
    std::vector<std::string> found;
    const std::string head = "dump: ShoppingPanel/Panel/Title active=1 text=\"";
    for (auto at = text.find(head); at != std::string::npos; at = text.find(head, at + 1))
      found.push_back(text.substr(at + head.size(), text.find('"', at + head.size()) - at - head.size()));
    return found;
  }();
  EXPECT_EQ(titles, (std::vector<std::string>{"BUNDLE", "ARMORPAGE"})) << text;
  EXPECT_NE(DumpLine(text, "ShoppingPanel/Panel/Menu/Tabs/Bundle").find("active=1"), std::string::npos) << text;
  EXPECT_NE(DumpLine(text, "ShoppingPanel/Panel/Pages/ArmorPage/Content/0").find("active=1"), std::string::npos)
      << text;
  for (const char* page : {"ArmorPage", "PrimaryPage"})
    EXPECT_NE(DumpLine(text, std::string("ShoppingPanel/Panel/Pages/") + page + "/Loading").find("active=0"), std::string::npos)
        << page << " shows its row\n" << text;
  const auto front = text.find("dump: ShoppingPanel/Panel/Pages/FeaturePage active=1");
  ASSERT_NE(front, std::string::npos) << text;
  EXPECT_GT(front, text.find("dump: ShoppingPanel/Panel/Pages/ArmorPage/Content active=1")) << "back after the armour";
}


// The weekly bundle bought by tap in the market of an account with diamonds: the more button
// brings the bundle tab with its row, the row's purchase button the notice of the good already
// owned and then the diamond confirmation, whose yes reaches the master (5400 with the diamond currency); after its push the row reads
// sold out, and the master's record holds the bundle's goods and 60 diamonds fewer.
TEST_F(ScriptedHubScreens, TheWeeklyBundleIsBoughtByTapAndTurnsSoldOut) {
  const std::string text = PlaySeeded("market-buy-bundle.txt", {{"Diamond", 100}});
  const auto row = text.find("dump: MarketBundlePage/Content/0 active=1");
  ASSERT_NE(row, std::string::npos) << text;
  EXPECT_NE(text.find("dump: MarketBundlePage/Content/0/SoldOut active=0", row), std::string::npos)
      << "not sold out before the purchase\n" << text;
  // The grenade a new player owns already comes without a refund: the notice says so first.
  const auto notice = text.find("dump: Dialogs/NoticeDialog/Content/Text active=1 text=\"You already owned the following item\\nFrag Grenade\\nDuplicate item, no refund\"", row);
  ASSERT_NE(notice, std::string::npos) << text;
  const auto confirmation = text.find("dump: MarketDialogs/MarketDiamondConfirmDialog/Content active=1", notice);
  ASSERT_NE(confirmation, std::string::npos) << text;
  EXPECT_NE(text.find("text=\"60\"", confirmation), std::string::npos) << "the bundle's price\n" << text;
  const auto soldOut = text.find("dump: MarketBundlePage/Content/0/SoldOut active=1", confirmation);
  ASSERT_NE(soldOut, std::string::npos) << text;
  EXPECT_NE(text.find("dump: HubStatus/Currencies/Diamond active=1 text=\"40\"", soldOut), std::string::npos) << text;
  const std::optional<nlohmann::json> record = TheAccount();
  ASSERT_TRUE(record);
  EXPECT_EQ((*record)["CurrencyData"]["Diamond"], 40) << "the balance fell on the master";
  std::set<int> owned;
  for (const auto& item : (*record)["InventoryData"]["items"]) owned.insert(item.value("itemID", 0));
  EXPECT_TRUE(owned.contains(600)) << "the bundle's weekly token\n" << (*record)["InventoryData"].dump();
}

}  // namespace client_input_script_test

namespace client_input_script_test {

// The leaderboard from the main menu: a new back end's casual ranking has no place for the new
// player, whose own row shows the name without a place, on one page; the wins sort asks again.
// Rachel's screen leads to the ranked season panel and its record (one row per recent season,
// none ranked yet) and back to the mode screen's ranked standings, with the own row again.
TEST_F(ScriptedHubScreens, TheMainMenuOpensTheLeaderboardAndRachelsScreenTheSeasonRecord) {
  const std::string text = Play("open-rankings.txt");
  const std::string board = "Standings/RankingPanel/Board";
  EXPECT_NE(DumpLine(text, board + "/PlayerRank/Name").find("active=1 text=\"Guest"), std::string::npos) << text;
  EXPECT_NE(DumpLine(text, board + "/PlayerRank/Rank").find("text=\"-\""), std::string::npos) << text;
  EXPECT_NE(DumpLine(text, board + "/Pages/Page").find("active=1 text=\"1\""), std::string::npos) << text;
  EXPECT_NE(DumpLine(text, board + "/Pages/NextPage").find("interactable=0"), std::string::npos) << text;
  EXPECT_NE(DumpLine(text, board + "/SortTabs/Wins").find("active=1"), std::string::npos) << text;
  EXPECT_NE(text.find("dump: Standings/RankingPanel active=0"), std::string::npos) << "the menu's button closes it\n" << text;
  const std::string record = "RankRecord/RankRecordPanel/List/Rows/Row0";
  EXPECT_NE(DumpLine(text, record).find("active=1"), std::string::npos) << text;
  EXPECT_NE(DumpLine(text, record + "/BgRank/RankName").find("text=\"NO RANK\""), std::string::npos) << text;
  EXPECT_NE(DumpLine(text, record + "/SeasonDate").find("text=\"Round "), std::string::npos) << text;
  EXPECT_NE(DumpLine(text, record + "/MoreButton").find("active=0"), std::string::npos) << text;
  const std::string standing = "Standings/StandingPanel/Board";
  EXPECT_NE(DumpLine(text, standing + "/PlayerRank/Name").find("active=1 text=\"Guest"), std::string::npos) << text;
  EXPECT_NE(DumpLine(text, standing + "/Pages/Page").find("active=1 text=\"1\""), std::string::npos) << text;
}

}  // namespace client_input_script_test

namespace client_input_script_test {

// The profile's redeem button opens the gift-code panel in the profile's place; a code the
// master does not hold comes back as its refusal in the player's language, the panel stays for
// another try, and its cancel closes it.
TEST_F(ScriptedHubScreens, TheProfilesRedeemButtonOpensTheGiftCodePanelWhereAWrongCodeIsRefused) {
  const std::string text = Play("hub-redeem.txt");
  EXPECT_NE(DumpLine(text, "Dialogs/ErrorDialog/Content/Text").find("active=1 text=\"Invalid code provided\""),
            std::string::npos)
      << text;
  const auto kept = text.find("dump: AccountPanels/RedeemPanel active=1");
  ASSERT_NE(kept, std::string::npos) << "the refusal leaves the panel open\n" << text;
  EXPECT_NE(text.find("dump: AccountPanels/RedeemPanel active=0", kept), std::string::npos) << text;
}

}  // namespace client_input_script_test
