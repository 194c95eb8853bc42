#pragma once
// The common ground of the roads between real processes: the program master serving the
// game's operations over data/, the content of data/ and the match scenes' table read in the
// test, the default loadout, and the game processes of the test stepped by the wall clock.
// - PhoneRoadTest: phones of the game's own client code (RoadPlayer) that sign in to the
//   master themselves, in a world of the test's own that holds the content; a phone for the
//   hub is put together as the client role puts itself together (NewPhone) and enters the
//   spawned hub with the hub's menus (EnterHubWithMenus, or InHub for both). At its end the
//   phones leave, the master (and the game servers it spawned) stops, and any error or warning
//   line of the phones or of those processes fails the road, unless the allow-list of
//   road_log_check.h or the road's own `expectedLines` names it.
// - GameClientRoadTest: sign-ins and rooms through a MasterFixture connected to the master,
//   whose world holds the content, and game processes (MatchPlayer) that join with an access.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "client/playerdata/operations/player_operations.h"
#include "client/playerdata/player_data_manager.h"
#include "client/startup/screen_documents.h"
#include "api_modules.h"
#include "client_wiring.h"
#include "content/settings/content_set.h"
#include "engine/core/debug.h"
#include "engine/testing/driver.h"
#include "gameserver/hosting/match_scenes.h"
#include "masterserver/docdb/open_database.h"
#include "masterserver/modules/account_names.h"
#include "masterserver/modules/testing/master_fixture.h"
#include "playerdata/player_data.h"
#include "playerdata/test_items.h"
#include "ui/lobby/hub_menu_loading.h"
#include "ui/lobby/raid_notice.h"
#include "../program_master.h"
#include "../road_log_check.h"
#include "match_player.h"
#include "road_player.h"

namespace Vessik::MasterServer::Testing {

class RoadTestBase : public ProgramMasterTest {
 protected:
  // `phonesOfOneAddress`: every client comes from the one loopback address, so the master's
  // per-address request limit is lifted.
  explicit RoadTestBase(bool phonesOfOneAddress) {
    std::ofstream settings(folder_ / "settings.json");
    settings << R"({"permissionKeys": [{"key": "game-server-key", "level": 100}], "gameVersion": "1.0.0", "dataFolder": ")"
             << folder_.string() << R"(", "gameOps": {"contentFolder": ")" << KORVANE_DATA_DIR << '"';
    if (phonesOfOneAddress) settings << R"(, "requestsPerSecond": 1000, "requestBurst": 1000)";
    settings << "}}";
  }

  // The match scenes' table; the content is installed where each fixture keeps it.
  void LoadTable() {
    ASSERT_TRUE(content.ok()) << content.ErrorText();
    std::string error;
    ASSERT_TRUE(Korvane::MatchScenes::LoadFile(std::string(KORVANE_DATA_DIR) + "/scenes/match_scenes.json", table, error))
        << error;
  }
  // In the current world.
  void InstallContent() {
    content.content->Install();
    loadout = Korvane::Testing::DefaultLoadout(*Korvane::CharacterSettings::instance());
  }

  std::size_t Count(const std::string& text) {
    program.ReadAvailable();
    std::size_t count = 0;
    for (auto at = program.text.find(text); at != std::string::npos; at = program.text.find(text, at + 1)) ++count;
    return count;
  }
  bool Logged(const std::string& text) { return Count(text) > 0; }

  Korvane::ContentLoadResult content = Korvane::LoadContentSetFromFolder(KORVANE_DATA_DIR);
  Korvane::MatchScenes table;
  Korvane::PlayerInventoryData loadout;
};

class PhoneRoadTest : public RoadTestBase {
 protected:
  PhoneRoadTest() : RoadTestBase(/*phonesOfOneAddress=*/true) {}

  void SetUp() override {
    LoadTable();
    if (HasFatalFailure()) return;
    engine::World::Scope scope(home.world());
    InstallContent();
  }

  void TearDown() override {
    players.clear();
    program.Stop();
    std::string phones;
    for (const engine::LogLine& line : logs.lines())
      if (line.severity != engine::LogSeverity::Info)
        phones += "[" + std::string(engine::ToString(line.severity)) + "] " + line.text + "\n";
    EXPECT_EQ(Unexpected(phones), "") << "the phones logged these";
    EXPECT_EQ(Unexpected(program.text), "") << "the master or a game server logged these";
  }
  // The unexpected lines that no `expectedLines` entry names either.
  std::string Unexpected(const std::string& output) const {
    std::istringstream lines(roadlog::UnexpectedLines(output));
    std::string line, left;
    while (std::getline(lines, line)) {
      bool expected = false;
      for (const std::string& part : expectedLines) expected = expected || line.find(part) != std::string::npos;
      if (!expected) left += line + "\n";
    }
    return left;
  }

  // The master with its spawner, on the test's database; its port.
  int StartMasterAndSpawner() {
    std::vector<std::string> arguments = {"-hrxStartSpawner", "-hrxMachineIp", "127.0.0.1"};
    if (!database.empty()) arguments.insert(arguments.end(), {"-hrxDbConnectionString", database});
    return StartMaster(arguments, "Spawner successfully created");
  }

  // Frames every phone by the wall clock until `done` holds; `limit` only bounds a road
  // that never gets there.
  bool Pump(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(120)) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (!done()) {
      if (std::chrono::steady_clock::now() > until) {
        program.ReadAvailable();
        ADD_FAILURE() << "not reached in " << limit.count() << " ms";
        return false;
      }
      for (auto& player : players) player->Step();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
  }

  Korvane::Testing::RoadPlayer& NewPlayer() {
    players.push_back(std::make_unique<Korvane::Testing::RoadPlayer>(*content.content, table, loadout));
    return *players.back();
  }

  // A phone with what the shipped client installs before its first scene: the program's API
  // modules and every library's phone hooks, by the program's own wiring, and the documents its
  // start-up reads beside the content for the screens (the minimap's markers, the market's
  // catalogue, the notice board, the settings screens' documents), from data/ where the
  // start-up reads them from its bundles.
  Korvane::Testing::RoadPlayer& NewPhone() {
    Korvane::Testing::RoadPlayer& phone = NewPlayer();
    phone.In([&] {
      korvane::InstallApiModules();
      korvane::InstallClientServices();
      const Korvane::ScreenDocuments documents =
          Korvane::LoadScreenDocuments(Korvane::FolderDocumentSource(KORVANE_DATA_DIR), content.content->databases());
      ASSERT_TRUE(documents.ok()) << documents.errorText;
      documents.Install();
    });
    return phone;
  }
  // The signed-in `phone` of the player `name` fetches the interface bundle, as its start-up
  // does, and opens the hub's waiting scene, as its sign-in does; it is there once the hub
  // server has admitted the player and the hub's menus are made. Fails fatally short of that.
  void EnterHubWithMenus(Korvane::Testing::RoadPlayer& phone, const std::string& name) {
    auto bundle =
        phone.In([] { return AssetBundles::AssetBundleManager::LoadAssetBundle(Korvane::UI::HubMenuLoading::kBundle); });
    ASSERT_TRUE(Pump([&] { return phone.In([&] { return bundle->isDone(); }); })) << "the interface bundle";
    ASSERT_TRUE(phone.In([&] { return !bundle->isError(); })) << "the interface bundle";
    phone.In([] {
      // The hub scene's raid notice, whose types the program links whole.
      Korvane::UI::RaidGameNotificationUI::StaticType();
      Korvane::UI::RaidIndicator::StaticType();
      engine::SceneManager::LoadScene("SafeZoneConnectingScene");
    });
    ASSERT_TRUE(Pump([&] {
      return phone.Player(name) && phone.In([] { return Korvane::UI::HubMenuLoading::MenusPresent(); });
    })) << program.text;
  }
  // A new phone signed in as the guest `name` and in the hub with its menus; check
  // HasFatalFailure() after it.
  Korvane::Testing::RoadPlayer& InHub(const std::string& name, int port) {
    Korvane::Testing::RoadPlayer& phone = NewPhone();
    if (HasFatalFailure()) return phone;
    SignInAsGuest(phone, name, port);
    if (HasFatalFailure()) return phone;
    EnterHubWithMenus(phone, name);
    return phone;
  }

  // Connects, registers a guest of that name and signs in through the chain.
  void SignInAsGuest(Korvane::Testing::RoadPlayer& player, const std::string& name, int port) {
    player.ConnectToMaster(port);
    SignInAsGuest(player, name);
  }
  void SignInAsGuest(Korvane::Testing::RoadPlayer& player, const std::string& name) {
    ASSERT_TRUE(Pump([&] { return player.ConnectedToMaster(); })) << program.text;
    player.RegisterGuest(name);
    ASSERT_TRUE(Pump([&] { return player.guestToken.has_value(); })) << program.text;
    player.SignIn();
    ASSERT_TRUE(Pump([&] { return player.signedIn.has_value(); })) << program.text;
    ASSERT_TRUE(*player.signedIn);
  }

  // The applied ledger rows of one report code for that user, read from the master's store
  // as another process of the back end would.
  std::size_t AppliedReports(std::int16_t code, const std::string& username) {
    const auto store = DocDb::OpenDatabase(database, folder_);
    return store->GetCollection("gameReports").Find({{"Code", code}, {"UsernameKey", UsernameKey(username)}}).size();
  }

  // The master's record of that user holds this many diamonds, as the back end's own tools
  // would set them; the stored version moves on, so a record the master holds is read again.
  void SeedDiamonds(const std::string& username, std::uint32_t diamonds) {
    const auto store = DocDb::OpenDatabase(database, folder_);
    DocDb::Collection records = store->GetCollection("playerData");
    const auto document = records.FindOne({{"UsernameKey", UsernameKey(username)}});
    ASSERT_TRUE(document.has_value()) << username;
    nlohmann::json currency = (*document)["CurrencyData"];
    currency["Diamond"] = diamonds;
    ASSERT_TRUE(records.FindAndModify({{"UsernameKey", UsernameKey(username)}},
                                      {.set = {{"CurrencyData", currency}}, .inc = {{"Version", 1}}}));
  }
  // The phone's cached balance read from the master again, as a fetch of its record gives it.
  void RefetchBalance(Korvane::Testing::RoadPlayer& phone) {
    auto fetched = std::make_shared<bool>(false);  // shared with an answer that may come late
    phone.In([&] {
      const std::string username = Korvane::PlayerDataManager::playerData().Username.value_or("");
      Korvane::PlayerDataOperations::GetPlayerData(username, [fetched](const Korvane::PlayerData* record,
                                                                         const Korvane::OptionalText&) {
        if (record && record->CurrencyData)
          Korvane::PlayerDataManager::SetCurrencyData(std::make_shared<Korvane::CurrencyData>(*record->CurrencyData));
        *fetched = true;
      });
    });
    ASSERT_TRUE(Pump([&] { return *fetched; })) << program.text;
  }
  std::uint32_t StoredDiamonds(const std::string& username) {
    const auto store = DocDb::OpenDatabase(database, folder_);
    const auto document = store->GetCollection("playerData").FindOne({{"UsernameKey", UsernameKey(username)}});
    return document ? (*document)["CurrencyData"]["Diamond"].get<std::uint32_t>() : 0;
  }

  // The test's own world, where the content is read from.
  engine::testing::TestWorld home;
  // Empty: SQLite in the master's data folder.
  std::string database;
  std::vector<std::unique_ptr<Korvane::Testing::RoadPlayer>> players;
  engine::LogCapture logs;
  // Parts of error or warning lines that this road provokes on purpose.
  std::vector<std::string> expectedLines = {
      // The road's master is given no mail server: it has no password to reset.
      "no SMTP host in the settings; password resets are refused",
  };
};

class GameClientRoadTest : public RoadTestBase {
 protected:
  GameClientRoadTest() : RoadTestBase(/*phonesOfOneAddress=*/false) {}

  void SetUp() override { LoadTable(); }

  // The master with its spawner, and the fixture's connection to it, whose world holds the content.
  void StartMasterAndFixture() {
    const int port = StartMaster({"-hrxStartSpawner", "-hrxMachineIp", "127.0.0.1"}, "Spawner successfully created");
    fixture = std::make_unique<MasterFixture>(MasterFixture::Options{.externalPort = port});
    InstallContent();
  }

  // Frames the fixture and every game process until `done` holds.
  bool Pump(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(60)) {
    return fixture->Pump(
        [&] {
          for (auto& player : players) player->Step();
          StepOthers();
          return done();
        },
        limit);
  }
  // Other clients of the test, stepped in each frame.
  virtual void StepOthers() {}

  // The player's record as the master holds it, asked as the sign-in chain asks it (the
  // game server fetches the same one).
  Korvane::PlayerData Record(MasterFixture::Client& player) {
    const Answer answer =
        fixture->Ask(player, 5002, std::vector<std::uint8_t>(player.username.begin(), player.username.end()));
    EXPECT_EQ(answer.status, Networking::ResponseStatus::Success) << answer.Text();
    Korvane::PlayerData record;
    EXPECT_TRUE(record.Deserialize(answer.data));
    return record;
  }

  Korvane::Testing::MatchPlayer& NewPlayer(const Korvane::PlayerInventoryData& withLoadout) {
    players.push_back(std::make_unique<Korvane::Testing::MatchPlayer>(*content.content, table, withLoadout));
    return *players.back();
  }
  Korvane::Testing::MatchPlayer& NewPlayer() { return NewPlayer(loadout); }

  std::unique_ptr<MasterFixture> fixture;
  std::vector<std::unique_ptr<Korvane::Testing::MatchPlayer>> players;
};

}  // namespace Vessik::MasterServer::Testing
