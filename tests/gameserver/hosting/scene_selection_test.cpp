// A spawned game server's choice of its match scene from its arguments, its process options,
// its settings file and the public-address lookup.

#include "gameserver/hosting/game_server_scene_selection.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "content/settings/settings_documents.h"
#include "engine/core/application.h"
#include "engine/core/game_object.h"
#include "engine/scene/scene_manager.h"
#include "engine/scene/scene_registry.h"
#include "engine/testing/driver.h"
#include "gameserver/hosting/game_server_settings.h"
#include "gameserver/hosting/match_scenes.h"
#include "gameserver/network/qe_unet_hrx_network_manager.h"
#include "gameserver/network/server_match_settings.h"
#include "gameserver/network/server_quit.h"
#include "gameserver/hosting/server_utility.h"
#include "gameserver/hosting/spawned_process_options.h"

namespace Korvane {
namespace {

// Whether an error line holding `text` was logged.
bool LoggedError(const engine::testing::Driver& driver, const std::string& text) {
  // Only error lines count, and `text` may stand anywhere in the line, so a case can check the
  // stable part of a message and ignore its details.
  for (const engine::LogLine& line : driver.logs()) {
    if (line.severity == engine::LogSeverity::Error && line.text.find(text) != std::string::npos) return true;
  }
  return false;
}

// A game settings document whose mode table holds these modes, each with the maps of these
// scene paths.
KorvaneGameSettings ModeTable(const std::vector<std::vector<std::string>>& modes) {
  KorvaneGameSettings settings;
  // Position is meaning here: the outer index is the -gameModeIndex and the inner one the
  // -mapIndex. With {{"scenes/Arena"}, {"scenes/Harbour", "scenes/Missing"}}, mode 1 and map 0
  // give Harbour.
  for (const auto& maps : modes) {
    GameModeSetting& mode = settings.gameModeSettings.emplace_back();
    for (const std::string& path : maps) mode.gameMapSettings.emplace_back().scenePath = path;
  }
  return settings;
}

std::vector<std::string> CommandLine(std::vector<std::string> arguments) {
  // The program's own name takes the first place, as in argv, so that the arguments under test
  // start at index 1.
  arguments.insert(arguments.begin(), "korvane");
  return arguments;
}

// The driver is declared first, so it is running before the constructor registers scenes.
// `settings` stands below the constructor but, being a member, is built before its body runs, so
// the address handed to SetInstance is that of a finished table.
class SceneSelectionTest : public ::testing::Test {
 protected:
  engine::testing::Driver driver;

  SceneSelectionTest() {
    engine::SceneRegistry::Register("Boot", [] {});
    // Scenes are registered with the build's path, "data/scenes/Arena.scene", while the settings
    // name them "scenes/Arena". The selection has to match the two forms.
    engine::SceneRegistry::Register("Arena", [] {}, "data/scenes/Arena.scene");
    engine::SceneRegistry::Register("Harbour", [] {}, "data/scenes/Harbour.scene");
    engine::SceneRegistry::Register("Bunker", [] {}, "data/scenes/Bunker.scene");
    std::string error;
    // Level 7 is the only way to Bunker, as the mode table does not name it. A test that ends in
    // Bunker has therefore gone through the level.
    EXPECT_TRUE(MatchScenes::FromText(R"({"gameLevels": [{"id": 7, "scenePath": "scenes/Bunker"}]})",
                                      MatchScenes::Current(), error))
        << error;
    KorvaneGameSettings::SetInstance(&settings);
  }

  // The modes are the game settings', as the phones read them.
  const KorvaneGameSettings settings = ModeTable({{"scenes/Arena"}, {"scenes/Harbour", "scenes/Missing"}});

  // Selects with these arguments and lets the load take effect; the loaded scene's name.
  std::string Select(const std::vector<std::string>& arguments) {
    // The arguments have to be in place before OnConnectedToMaster, which the test calls itself
    // instead of connecting to a master.
    engine::Application::SetCommandLineArgs(CommandLine(arguments));
    auto* selection = engine::GameObject::Create("Selection")->AddComponent<GameServerSceneSelection>();
    selection->OnConnectedToMaster();
    // The new scene becomes the active one during a frame, so the name is read only after this
    // step.
    driver.Step();
    return engine::SceneManager::GetActiveScene().name();
  }
};

TEST_F(SceneSelectionTest, TheArgumentsPickTheSceneAndTheMatchParameters) {
  // Level 99 is not among the levels, where only 7 was added, so the choice falls back to mode 1
  // and map 0, which is Harbour. The level id then stays unset, and the flags beside the indices
  // are read.
  EXPECT_EQ(Select({"-gameLevelId", "99", "-gameModeIndex", "1", "-mapIndex", "0", "-isTutorial", "-isRanked",
                    "-isCustomGame", "-rankedBattleSeasonIdentifier", "S1", "-startTime", "638000000000000000"}),
            "Harbour");
  const ServerMatchSettings& match = ServerMatchSettings::Current();
  EXPECT_FALSE(match.serverGameLevelId.has_value());
  EXPECT_EQ(match.serverGameModeIndex, 1);
  EXPECT_EQ(match.serverMapIndex, 0);
  EXPECT_TRUE(match.serverIsTutorial);
  EXPECT_TRUE(match.serverIsRankedBattle);
  EXPECT_TRUE(match.serverIsCustomGame);
  EXPECT_EQ(match.serverRankedBattleSeason, "S1");
  // The start time is far beyond 32 bits, so this also holds the field and its parsing to 64 bits.
  EXPECT_EQ(match.processStartTicks, 638000000000000000LL);
  EXPECT_EQ(match.serverScenePath, "scenes/Harbour");
  EXPECT_FALSE(ServerQuit::Failed());
}

TEST_F(SceneSelectionTest, AKnownGameLevelWinsAndItsFlagsAreNotRead) {
  // Mode 0 and map 0 are valid and would give Arena, so Bunker shows that the level goes before
  // the indices. -isRanked is given too, yet must leave the ranked flag false.
  EXPECT_EQ(Select({"-gameLevelId", "7", "-isRanked", "-gameModeIndex", "0", "-mapIndex", "0"}), "Bunker");
  const ServerMatchSettings& match = ServerMatchSettings::Current();
  EXPECT_EQ(match.serverGameLevelId, 7u);
  EXPECT_FALSE(match.serverIsRankedBattle);
  EXPECT_EQ(match.serverScenePath, "scenes/Bunker");
}

TEST_F(SceneSelectionTest, ArgumentsThatNameNoSceneEndTheProcessWithAnError) {
  struct Case {
    std::vector<std::string> arguments;
    std::string line;
  };
  // The cases fail at three stages. Missing, negative or too large numbers fail as arguments: 300
  // is refused there, and so is 4294967296, one more than 32 unsigned bits hold. Mode 2 parses but
  // the table has only modes 0 and 1, and mode 0 has no map 1. Mode 1 with map 1 is in the table,
  // but its scene was never registered.
  const std::vector<Case> cases = {
      {{}, "Args failed"},
      {{"-gameModeIndex", "300", "-mapIndex", "0"}, "Args failed"},
      {{"-gameModeIndex", "0"}, "Args failed"},
      {{"-gameModeIndex", "-1", "-mapIndex", "0"}, "Args failed"},
      {{"-gameLevelId", "4294967296"}, "Args failed"},
      {{"-gameModeIndex", "2", "-mapIndex", "0"}, "outside the game mode settings"},
      {{"-gameModeIndex", "0", "-mapIndex", "1"}, "outside the game mode settings"},
      {{"-gameModeIndex", "1", "-mapIndex", "1"}, "is not in the build"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line + " " + std::to_string(c.arguments.size()));
    // Each case has its own driver, so the log line and quit request checked below cannot come
    // from an earlier case.
    engine::testing::Driver fresh;
    engine::SceneRegistry::Register("Boot", [] {});
    engine::SceneRegistry::Register("Arena", [] {}, "data/scenes/Arena.scene");
    const KorvaneGameSettings modes = ModeTable({{"scenes/Arena"}, {"scenes/Arena", "scenes/Missing"}});
    // This table replaces the fixture's. `modes` is declared in the loop body and so stays alive
    // through the selection that reads it.
    KorvaneGameSettings::SetInstance(&modes);
    engine::Application::SetCommandLineArgs(CommandLine(c.arguments));
    // No frame is stepped here: the failure and the quit request must be there as soon as the call
    // returns.
    engine::GameObject::Create("Selection")->AddComponent<GameServerSceneSelection>()->OnConnectedToMaster();
    EXPECT_TRUE(ServerQuit::Failed());
    EXPECT_TRUE(fresh.world().quitRequested());
    EXPECT_TRUE(LoggedError(fresh, c.line));
  }
}

TEST_F(SceneSelectionTest, HasSceneLooksAtTheBuildsScenesAfterTheBootScene) {
  // A scene is found by its path without "data/" and the extension, or by its bare name.
  // "Arena.scene" is neither, and Boot is refused although it is registered.
  EXPECT_TRUE(GameServerSceneSelection::HasScene("scenes/Arena"));
  EXPECT_TRUE(GameServerSceneSelection::HasScene("Harbour"));
  EXPECT_FALSE(GameServerSceneSelection::HasScene("Arena.scene"));
  EXPECT_FALSE(GameServerSceneSelection::HasScene("Boot"));
  EXPECT_FALSE(GameServerSceneSelection::HasScene("scenes/Missing"));
}

TEST(SpawnedProcessOptionsTest, TheCommandLineSetsTheRatesAndBadNumbersAreRefused) {
  engine::testing::Driver driver;
  struct Case {
    std::vector<std::string> arguments;
    bool spawned;
    int framerate;
    float character;
    float physics;
  };
  // Rates become intervals: 20 a second gives 1 / 20 = 0.05 s, and 50 gives 0.02 s. In the last
  // case -framerate 60 leaves the character interval at 1/30, so the intervals do not follow the
  // frame rate.
  const std::vector<Case> cases = {
      {{}, false, 30, 1.0F / 30, 1.0F / 30},
      {{"-hrxSpawnCode", "c", "-characterFramerate", "20"}, true, 30, 0.05F, 1.0F / 30},
      {{"-framerate", "60", "-characterPhysicsFramerate", "50"}, false, 60, 1.0F / 30, 0.02F},
  };
  for (const Case& c : cases) {
    engine::testing::Driver fresh;
    // Initialize takes its values from the command line, so the arguments are set first.
    engine::Application::SetCommandLineArgs(CommandLine(c.arguments));
    KorvaneSpawnedProcessOptions::Initialize();
    const KorvaneSpawnedProcessOptions& options = KorvaneSpawnedProcessOptions::Current();
    EXPECT_EQ(options.isSpawnedProccess, c.spawned);
    EXPECT_EQ(options.framerate, c.framerate);
    EXPECT_FLOAT_EQ(options.characterUpdateInterval, c.character);
    EXPECT_FLOAT_EQ(options.characterPhysicsUpdateInterval, c.physics);
  }
  engine::testing::Driver fresh;
  engine::Application::SetCommandLineArgs(CommandLine({"-framerate", "fast"}));
  // A rate that is no number throws instead of falling back to 30.
  EXPECT_THROW(KorvaneSpawnedProcessOptions::Initialize(), std::invalid_argument);
}

TEST(GameServerSettingsTest, TheFileSetsItsValuesAndABadOneIsRefused) {
  std::string error;
  const auto defaults = GameServerSettings::FromText("{}", error);
  ASSERT_TRUE(defaults);
  EXPECT_EQ(defaults->publicAddressTimeoutSeconds, 5.0F);
  EXPECT_TRUE(defaults->terminatorFields.empty());
  // The terminator's part is not interpreted here but kept as JSON text, written out again without
  // spaces, for the terminator to apply to its own fields.
  const auto set = GameServerSettings::FromText(
      R"({"publicAddressUrl": "http://127.0.0.1:1/", "publicAddressTimeoutSeconds": 2, "scenesFolder": "/srv/scenes",
          "terminator": {"terminationDelay": 3}})",
      error);
  ASSERT_TRUE(set);
  EXPECT_EQ(set->publicAddressUrl, "http://127.0.0.1:1/");
  EXPECT_EQ(set->publicAddressTimeoutSeconds, 2.0F);
  EXPECT_EQ(set->ScenesFolder(), "/srv/scenes");
  EXPECT_EQ(set->terminatorFields, R"({"terminationDelay":3})");
  // One case for each kind of refusal: a root that is no object, text that is no JSON, a section
  // of the wrong type, and a time-out of zero.
  for (const char* bad : {"[]", "not json", R"({"terminator": 3})", R"({"publicAddressTimeoutSeconds": 0})"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(GameServerSettings::FromText(bad, error));
    EXPECT_FALSE(error.empty());
  }
  // A named file that cannot be read gives no settings at all, not the defaults that "{}" gives.
  EXPECT_FALSE(GameServerSettings::Load("/nonexistent/settings.json", error));
}

TEST(GameServerSettingsTest, TheAdmissionBoundsHaveDefaultsReachTheManagerAndBadOnesAreRefusedByName) {
  engine::testing::Driver driver;
  std::string error;
  const auto defaults = GameServerSettings::FromText("{}", error);
  ASSERT_TRUE(defaults);
  EXPECT_EQ(defaults->tokenlessPerAddress, 8);
  EXPECT_EQ(defaults->tokenlessGraceSeconds, 1.0F);
  EXPECT_EQ(defaults->handshakesPerAddress, 8);
  const auto set = GameServerSettings::FromText(
      R"({"tokenlessPerAddress": 12, "tokenlessGraceSeconds": 0.5, "handshakesPerAddress": 3})", error);
  ASSERT_TRUE(set) << error;
  // Parsing alone changes nothing in the network manager; Use is what carries the bounds over to
  // it.
  GameServerSettings::Use(*set);
  const auto& bounds = QeHrx::QeUnetHrxNetworkManager::Bounds();
  EXPECT_EQ(bounds.tokenlessPerAddress, 12);
  EXPECT_EQ(bounds.graceSeconds, 0.5);
  EXPECT_EQ(bounds.handshakesPerAddress, 3);
  struct Case {
    const char* text;
    const char* key;
  } cases[] = {
      {R"({"tokenlessPerAddress": 0})", "\"tokenlessPerAddress\""},
      {R"({"tokenlessPerAddress": 51})", "\"tokenlessPerAddress\""},
      {R"({"handshakesPerAddress": -1})", "\"handshakesPerAddress\""},
      {R"({"tokenlessGraceSeconds": 0})", "\"tokenlessGraceSeconds\""},
      {R"({"tokenlessGraceSeconds": 5})", "\"tokenlessGraceSeconds\""},
  };
  // Values are refused at both ends: 0 and 51 for tokenlessPerAddress, 0 and 5 seconds for the
  // grace. The message must hold the key in its quotes, so that an operator can find the entry.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Emptied so that the key found below comes from this case's message.
    error.clear();
    EXPECT_FALSE(GameServerSettings::FromText(c.text, error));
    EXPECT_NE(error.find(c.key), std::string::npos) << error;
  }
  // The bounds are reached through a static call and would outlast this test, so the defaults are
  // put back.
  GameServerSettings::Use(GameServerSettings{});
}

// An HTTP server on loopback that answers each connection with `page`, or, with an empty
// page, accepts and never answers.
class PageServer {
 public:
  explicit PageServer(std::string page) : page_(std::move(page)) {
    fd_ = socket(AF_INET, SOCK_STREAM, 0);
    // The port stays zero, which lets the system choose a free one; getsockname reads it back
    // below.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    listen(fd_, 4);
    socklen_t length = sizeof address;
    getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    // The thread starts last, when the socket is already listening and the port known. A client
    // that connects before the first accept waits in the backlog.
    thread_ = std::thread([this] {
      for (;;) {
        const int client = accept(fd_, nullptr, nullptr);
        // The stop flag is looked at after accept returns, as the thread spends its idle time
        // blocked there.
        if (client < 0 || stop_) {
          if (client >= 0) close(client);
          return;
        }
        if (page_.empty()) {
          // The connection is kept open, since closing it would end the client's wait at once and
          // its time-out would never run.
          held_.push_back(client);
          continue;
        }
        char request[2048];
        // The request's content does not matter, but it is read before the close: closing with
        // unread data can reset the connection and lose the answer.
        [[maybe_unused]] const ssize_t got = read(client, request, sizeof request);
        const std::string answer = "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(page_.size()) +
                                   "\r\nConnection: close\r\n\r\n" + page_;
        [[maybe_unused]] const ssize_t sent = write(client, answer.data(), answer.size());
        close(client);
      }
    });
  }
  ~PageServer() {
    // The flag is set before the shutdown that wakes accept, so the thread finds it and returns.
    // `held_` is touched only after the join, when the thread can no longer add to it.
    stop_ = true;
    shutdown(fd_, SHUT_RDWR);
    close(fd_);
    thread_.join();
    for (int client : held_) close(client);
  }
  std::string Url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }

 private:
  std::string page_;
  int fd_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::vector<int> held_;
  std::thread thread_;
};

TEST(ServerUtilityTest, TheAddressIsReadFromTheEchoPageOrGivenForLocalhost) {
  struct Case {
    std::string page;
    std::optional<std::string> address;
  };
  // The address is what follows the colon, up to any markup. A page without a colon, or with a tag
  // right after it, gives no address.
  const std::vector<Case> cases = {
      {"<html><body>Current IP Address: 203.0.113.7</body></html>", "203.0.113.7"},
      {"Address: 198.51.100.2", "198.51.100.2"},
      {"no colon here", std::nullopt},
      {"Address: <b>", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.page);
    EXPECT_EQ(ServerUtility::ReadAddressFromPage(c.page), c.address);
  }

  engine::testing::Driver driver;
  PageServer echo("<html><body>Current IP Address: 203.0.113.7</body></html>");
  GameServerSettings settings;
  settings.publicAddressUrl = echo.Url();
  GameServerSettings::Use(settings);
  engine::Application::SetCommandLineArgs(CommandLine({}));
  EXPECT_EQ(ServerUtility::TryGetMachinePublicIP(), "203.0.113.7");
}

TEST(ServerUtilityTest, UseLocalhostAsksNobody) {
  engine::testing::Driver driver;
  GameServerSettings settings;
  settings.publicAddressUrl = "http://127.0.0.1:1/";
  GameServerSettings::Use(settings);
  engine::Application::SetCommandLineArgs(CommandLine({"-useLocalhost"}));
  EXPECT_EQ(ServerUtility::TryGetMachinePublicIP(), "127.0.0.1");
}

TEST(ServerUtilityTest, AServiceThatDoesNotAnswerGivesNoAddressAfterTheTimeOut) {
  engine::testing::Driver driver;
  // An empty page makes the server accept and stay silent, so only the time-out can end the
  // lookup.
  PageServer silent("");
  GameServerSettings settings;
  settings.publicAddressUrl = silent.Url();
  // Well below the default of 5 seconds, to keep the test short.
  settings.publicAddressTimeoutSeconds = 0.3F;
  GameServerSettings::Use(settings);
  engine::Application::SetCommandLineArgs(CommandLine({}));
  EXPECT_EQ(ServerUtility::TryGetMachinePublicIP(), std::nullopt);
  // The error has to name the argument -hrxMachineIp.
  EXPECT_TRUE(LoggedError(driver, "-hrxMachineIp"));
}

}  // namespace
}  // namespace Korvane
