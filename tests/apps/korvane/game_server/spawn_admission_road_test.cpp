// The road from a created room to the match with real processes: a master serving the game's
// operations over data/, a spawner beside it and the game server it starts, and in this test
// a signed-in player who creates a room with RoomLogicHelper and joins it with the game's
// network manager. The game server admits the player by token, invites it (4000), reads its
// loadout (4005), fetches its record (5002) and clan (6016) from the master and hands it to
// the match.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "client/session/room_logic_helper.h"
#include "content/settings/content_set.h"
#include "gameserver/network/korvane_network_manager.h"
#include "masterserver/modules/rooms/hrx_rooms_client.h"
#include "masterserver/modules/testing/master_fixture.h"
#include "playerdata/player_data.h"
#include "playerdata/test_items.h"
#include "../program_master.h"
#include "../../../gameserver/hosting/game_client.h"
#include "created_room.h"

namespace Vessik::MasterServer {
namespace spawn_admission_road_test {

using Client = Testing::MasterFixture::Client;
using GameClient = QeHrx::Testing::BasicGameClient<Korvane::KorvaneNetworkManager>;

class SpawnAdmissionRoadTest : public Testing::ProgramMasterTest {
 protected:
  SpawnAdmissionRoadTest() {
    std::ofstream(folder_ / "settings.json") << R"({"permissionKeys": [{"key": "game-server-key", "level": 100}],)"
                                             << R"("gameVersion": "1.0.0", "dataFolder": ")" << folder_.string()
                                             << R"(", "gameOps": {"contentFolder": ")" << KORVANE_DATA_DIR << R"("}})";
  }

  bool Logged(const std::string& text) {
    program.ReadAvailable();
    return program.text.find(text) != std::string::npos;
  }

  bool Pump(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(30)) {
    return fixture->Pump(
        [&] {
          if (game) game->Step(0.001);
          return done();
        },
        limit);
  }

  std::unique_ptr<Testing::MasterFixture> fixture;
  std::unique_ptr<GameClient> game;
};

TEST_F(SpawnAdmissionRoadTest, ACreatedRoomsPlayerIsAdmittedByTokenAndLoadoutAndHandedToTheMatch) {
  const auto content = Korvane::LoadContentSetFromFolder(KORVANE_DATA_DIR);
  ASSERT_TRUE(content.ok()) << content.ErrorText();
  const int port = StartMaster({"-hrxStartSpawner", "-hrxMachineIp", "127.0.0.1"}, "Spawner successfully created");
  fixture = std::make_unique<Testing::MasterFixture>(Testing::MasterFixture::Options{.externalPort = port});
  Client& ann = fixture->SignedIn("ann");
  // The player's own record first, as the sign-in chain asks it.
  const Testing::Answer record = fixture->Ask(ann, 5002, {'a', 'n', 'n'});
  ASSERT_EQ(record.status, Networking::ResponseStatus::Success) << record.Text();
  content.content->Install();
  const Korvane::PlayerInventoryData loadout = Korvane::Testing::DefaultLoadout(*Korvane::CharacterSettings::instance());
  ASSERT_NE(loadout.primaryWeapon.weapon, nullptr);

  // The room: spawn, finalization, access.
  const auto room = Testing::CreateRoom(ann, "0");
  const auto& creation = room->creation;
  std::optional<RoomAccessPacket>& access = room->access;
  // A second creation while this one runs is the same one.
  EXPECT_EQ(QeHrx::RoomLogicHelper::CreateRoom("Other", "", nullptr), creation);
  ASSERT_TRUE(Pump([&] { return creation->roomCreationStatus() == QeHrx::RoomCreationStatus::JoiningRoom ||
                                creation->roomCreationStatus() == QeHrx::RoomCreationStatus::Failed; }))
      << program.text;
  ASSERT_EQ(creation->roomCreationStatus(), QeHrx::RoomCreationStatus::JoiningRoom)
      << creation->failureReason().value_or("") << program.text;
  EXPECT_FALSE(QeHrx::RoomLogicHelper::processing());
  ASSERT_TRUE(access.has_value());
  // The room's properties come from the match settings, without the scene and map names.
  EXPECT_EQ(access->Properties.count("hrx.mapName"), 0u);
  EXPECT_EQ(access->Properties.at("gameModeIndex"), "0");

  // The game client: connects, presents the token, answers the invitation with the loadout.
  game = std::make_unique<GameClient>(/*gameTransport=*/true);
  game->In([&] { Korvane::KorvaneNetworkManager::LocalLoadoutSource() = [loadout] { return loadout; }; });
  game->Start(*access);
  // Past the record and the loadout, the player's mission states are fetched for the match's
  // mission counting.
  ASSERT_TRUE(Pump([&] { return Logged("MissionManager Not Found") || Logged("Matching To Inventory Data Failed") ||
                                Logged("Mission States Managed: ann") || Logged("Failed To Get Mission States") ||
                                Logged("Failed To Get Server Player Data"); }))
      << program.text;
  EXPECT_TRUE(Logged("OnPlayerJoined: ann"));
  EXPECT_FALSE(Logged("Matching To Inventory Data Failed")) << program.text;
  EXPECT_FALSE(Logged("Failed To Get Server Player Data")) << program.text;
  EXPECT_TRUE(Logged("Mission States Managed: ann")) << program.text;
  // Admitted and handed on: the player stays.
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
  Pump([&] { return std::chrono::steady_clock::now() >= until; });
  EXPECT_TRUE(game->Connected());
  game->Leave();
  Pump([&] { return game->Stopped(); }, std::chrono::seconds(10));
}

TEST_F(SpawnAdmissionRoadTest, ARefusedSpawnFailsTheCreationWithTheReasonAndAJoinWaitsForItsAnswer) {
  const int port = StartMaster({"-hrxStartSpawner", "-hrxMachineIp", "127.0.0.1"}, "Spawner successfully created");
  fixture = std::make_unique<Testing::MasterFixture>(Testing::MasterFixture::Options{.externalPort = port});
  Client& ann = fixture->SignedIn("ann");
  QeHrx::RoomLogicHelper::connection() = ann.socket;
  std::vector<QeHrx::RoomCreationStatus> heard;
  // An option a client may not set: the master starts nothing.
  const auto creation =
      QeHrx::RoomLogicHelper::CreateRoom("Arena", "", [](Networking::StringMap& options) { options["-evil"] = "1"; });
  creation->AddStatusListener([&](QeHrx::RoomCreationStatus status) { heard.push_back(status); });
  ASSERT_TRUE(Pump([&] { return creation->roomCreationStatus() == QeHrx::RoomCreationStatus::Failed; }));
  EXPECT_EQ(heard, std::vector<QeHrx::RoomCreationStatus>{QeHrx::RoomCreationStatus::Failed});
  EXPECT_TRUE(creation->failureReason().has_value());
  EXPECT_FALSE(QeHrx::RoomLogicHelper::processing());
  // Nothing to abort.
  EXPECT_FALSE(creation->Abort(nullptr));

  // A join of a room that does not exist is refused; a second join while it waits calls nothing.
  int succeeded = 0;
  std::vector<std::string> failed;
  QeHrx::RoomLogicHelper::JoinRoom(
      12345, "", [&](const RoomAccessPacket&) { ++succeeded; }, [&](const std::string& e) { failed.push_back(e); });
  EXPECT_TRUE(QeHrx::RoomLogicHelper::processing());
  QeHrx::RoomLogicHelper::JoinRoom(
      12345, "", [&](const RoomAccessPacket&) { ++succeeded; }, [&](const std::string& e) { failed.push_back(e); });
  ASSERT_TRUE(Pump([&] { return !QeHrx::RoomLogicHelper::processing(); }));
  EXPECT_EQ(succeeded, 0);
  EXPECT_EQ(failed.size(), 1u);
}

// A creation's failure road past the spawn: the room comes up, and the game's way of asking
// for its access is refused; the creation ends Failed with that reason and frees the helper.
TEST_F(SpawnAdmissionRoadTest, ACreationWhoseAccessIsRefusedFailsWithTheRefusal) {
  const int port = StartMaster({"-hrxStartSpawner", "-hrxMachineIp", "127.0.0.1"}, "Spawner successfully created");
  fixture = std::make_unique<Testing::MasterFixture>(Testing::MasterFixture::Options{.externalPort = port});
  Client& ann = fixture->SignedIn("ann");

  QeHrx::RoomLogicHelper::connection() = ann.socket;
  std::optional<std::int32_t> askedFor;
  const auto refused = QeHrx::RoomLogicHelper::CreateRoom(
      "Arena", "",
      [](Networking::StringMap& options) {
        options["gameModeIndex"] = "0";
        options["mapIndex"] = "0";
      },
      [&](std::int32_t roomId, const std::string&, RoomAccessCallback callback) {
        askedFor = roomId;
        callback(nullptr, std::string("No seat for you"));
      });
  std::vector<QeHrx::RoomCreationStatus> heard;
  refused->AddStatusListener([&](QeHrx::RoomCreationStatus status) { heard.push_back(status); });
  ASSERT_TRUE(Pump([&] { return refused->roomCreationStatus() == QeHrx::RoomCreationStatus::Failed; })) << program.text;
  EXPECT_EQ(heard.back(), QeHrx::RoomCreationStatus::Failed);
  EXPECT_EQ(std::count(heard.begin(), heard.end(), QeHrx::RoomCreationStatus::JoiningRoom), 0);
  EXPECT_TRUE(askedFor.has_value()) << "asked only once the game server finalized its room";
  EXPECT_EQ(refused->failureReason().value_or(""), "No seat for you");
  EXPECT_FALSE(QeHrx::RoomLogicHelper::processing());
}

}  // namespace spawn_admission_road_test
}  // namespace Vessik::MasterServer
