#pragma once
// A master with the real spawners, rooms and lobbies modules over loopback, lobby kinds for
// the tests, a recorder of what a connection is pushed, and a game server in the same
// process that plays both the spawner and the process it starts.

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "masterserver/modules/testing/wire_ints.h"
#include "engine/core/game_object.h"
#include "masterserver/modules/lobbies/base_lobby.h"
#include "masterserver/modules/lobbies/base_lobby_auto.h"
#include "masterserver/modules/lobbies/demo_lobby_factories.h"
#include "masterserver/modules/lobbies/lobbies_module.h"
#include "masterserver/modules/lobbies/lobby_factory.h"
#include "masterserver/modules/lobbies/lobby_packets.h"
#include "masterserver/modules/rooms/room_access_packets.h"
#include "masterserver/modules/rooms/room_options.h"
#include "masterserver/modules/rooms/rooms_module.h"
#include "masterserver/modules/spawners/spawn_packets.h"
#include "masterserver/modules/spawners/spawners_module.h"
#include "masterserver/modules/testing/master_fixture.h"
#include "masterserver/net/base_peer.h"
#include "masterserver/net/hrx_op_codes.h"
#include "masterserver/net/incomming_message.h"
#include "masterserver/net/serialization_extensions.h"

namespace Vessik::MasterServer::Testing {

using Networking::HrxOpCodes;
using Networking::IncommingMessagePtr;
using Networking::ResponseStatus;
using Networking::StringMap;
using Bytes = std::vector<std::uint8_t>;

inline Bytes Int(std::int32_t value) {
  return Testing::Int32Bytes(value);
}

inline std::int32_t AsInt(const Bytes& data) {
  return Testing::Int32Of(data);
}

inline Bytes Dict(const StringMap& map) { return Networking::SerializationExtensions::ToBytes(map); }

template <class Packet>
Packet Read(const Bytes& data) {
  Packet packet;
  return Networking::SerializablePacket::FromBytes(data, packet);
}

// Every push of the lobby codes a connection receives, in order.
class PushRecorder {
 public:
  struct Push {
    std::int16_t opCode;
    Bytes data;
    std::string Text() const { return std::string(data.begin(), data.end()); }
  };

  // The socket's handlers share the log, so pushes that come after the recorder is gone
  // land nowhere harmful.
  explicit PushRecorder(MasterFixture::Client& client) : log_(std::make_shared<std::vector<Push>>()) {
    for (std::int16_t code = HrxOpCodes::LobbyChatMessage; code <= HrxOpCodes::LobbyMemberPropertyChanged; ++code) {
      client.socket->SetHandler(code, [log = log_](const IncommingMessagePtr& message) {
        log->push_back({message->OpCode(), Bytes(message->AsBytes().begin(), message->AsBytes().end())});
      });
    }
  }

  const std::vector<Push>& Pushes() const { return *log_; }
  void Clear() { log_->clear(); }

  std::vector<Push> Of(std::int16_t opCode) const {
    std::vector<Push> found;
    for (const Push& push : *log_) {
      if (push.opCode == opCode) found.push_back(push);
    }
    return found;
  }
  std::vector<std::string> Texts(std::int16_t opCode) const {
    std::vector<std::string> texts;
    for (const Push& push : Of(opCode)) texts.push_back(push.Text());
    return texts;
  }
  std::vector<LobbyChatPacket> Chat() const {
    std::vector<LobbyChatPacket> lines;
    for (const Push& push : Of(HrxOpCodes::LobbyChatMessage)) lines.push_back(Read<LobbyChatPacket>(push.data));
    return lines;
  }

 private:
  std::shared_ptr<std::vector<Push>> log_;
};

// A game-server machine on the wire: registers as a spawner, answers start and kill
// requests, and plays the started process through registration, room and finalization.
class TestGameServer {
 public:
  static constexpr const char* RoomIp = "127.0.0.1";
  static constexpr std::int32_t RoomPort = 7777;

  // What the machine was asked, shared with the socket's handlers.
  struct Record {
    bool refuseSpawns = false;
    std::vector<SpawnRequestPacket> requests;
    std::vector<std::int32_t> kills;
    std::vector<RoomAccessProvideCheckPacket> accessChecks;
  };

  explicit TestGameServer(MasterFixture& master)
      : record(std::make_shared<Record>()), master_(master), client_(&master.GameServer()) {
    client_->socket->SetHandler(HrxOpCodes::SpawnRequest, [record = record](const IncommingMessagePtr& message) {
      SpawnRequestPacket packet;
      message->Deserialize(packet);
      record->requests.push_back(packet);
      if (record->refuseSpawns) {
        message->Respond("cannot start", ResponseStatus::Failed);
        return;
      }
      SpawnResultPacket result;
      message->Respond(result, ResponseStatus::Success);
    });
    client_->socket->SetHandler(HrxOpCodes::KillSpawnedProcess, [record = record](const IncommingMessagePtr& message) {
      KillSpawnedProcessPacket packet;
      record->kills.push_back(message->Deserialize(packet).SpawnId);
      message->Respond(ResponseStatus::Success);
    });
    client_->socket->SetHandler(HrxOpCodes::ProvideRoomAccessCheck,
                                [record = record](const IncommingMessagePtr& message) {
                                  RoomAccessProvideCheckPacket check;
                                  message->Deserialize(check);
                                  record->accessChecks.push_back(check);
                                  RoomAccessPacket access;
                                  access.Token = "token-" + std::to_string(record->accessChecks.size());
                                  access.RoomIp = RoomIp;
                                  access.RoomPort = RoomPort;
                                  access.RoomId = check.RoomId;
                                  access.SceneName = "Arena";
                                  message->Respond(access, ResponseStatus::Success);
                                });
    SpawnerOptions options;
    options.MaxProcesses = 5;
    const Answer answer = master_.Ask(*client_, HrxOpCodes::RegisterSpawner, options.ToBytes());
    EXPECT_EQ(answer.status, ResponseStatus::Success) << answer.Text();
    spawnerId = AsInt(answer.data);
  }

  // Plays the process of `request`: proves its code, registers its room and reports itself
  // ready with the room's id. Returns the room id.
  std::int32_t StartProcess(const SpawnRequestPacket& request) {
    RegisterSpawnedProcessPacket registration;
    registration.SpawnId = request.SpawnId;
    registration.SpawnCode = request.SpawnCode;
    const Answer registered = master_.Ask(*client_, HrxOpCodes::RegisterSpawnedProcess, registration.ToBytes());
    EXPECT_EQ(registered.status, ResponseStatus::Success) << registered.Text();

    RoomOptions options;
    options.Name = "Arena";
    options.RoomIp = RoomIp;
    options.RoomPort = RoomPort;
    options.Properties = StringMap{{"hrx.spawnerId", std::to_string(request.SpawnerId)},
                                   {"hrx.spawnId", std::to_string(request.SpawnId)}};
    const Answer room = master_.Ask(*client_, HrxOpCodes::RegisterRoom, options.ToBytes());
    EXPECT_EQ(room.status, ResponseStatus::Success) << room.Text();
    const std::int32_t roomId = AsInt(room.data);

    SpawnFinalizationPacket finalization;
    finalization.SpawnId = request.SpawnId;
    finalization.FinalizationData = {{"hrx.roomId", std::to_string(roomId)}};
    const Answer finalized = master_.Ask(*client_, HrxOpCodes::CompleteSpawnProcess, finalization.ToBytes());
    EXPECT_EQ(finalized.status, ResponseStatus::Success) << finalized.Text();
    return roomId;
  }

  // The game ends: the process takes its room down.
  void DestroyRoom(std::int32_t roomId) {
    EXPECT_EQ(master_.Ask(*client_, HrxOpCodes::DestroyRoom, Int(roomId)).status, ResponseStatus::Success);
  }

  std::shared_ptr<Record> record;
  std::int32_t spawnerId = -1;

 private:
  MasterFixture& master_;
  MasterFixture::Client* client_;
};

// Lobby kinds of the tests, by factory id.
struct TestLobbyKinds {
  // "red" and "blue", 1 to 2 players each; the given config.
  static LobbyCreationFactory RedBlue(LobbyConfig config = {}) {
    return [config](LobbiesModule& module, const StringMap& properties, const std::shared_ptr<Networking::IPeer>&) {
      auto lobby =
          std::make_shared<BaseLobby>(module.GenerateLobbyId(),
                                      std::vector<BaseLobby::TeamPtr>{std::make_shared<LobbyTeam>("red", 1, 2),
                                                                      std::make_shared<LobbyTeam>("blue", 1, 2)},
                                      &module, config);
      lobby->SetName(properties.contains("hrx.lobbyName") ? properties.at("hrx.lobbyName") : "Untitled Lobby");
      lobby->SetLobbyProperties(properties);
      return lobby;
    };
  }
};

class LobbyMasterTest : public ::testing::Test {
 protected:
  LobbyMasterTest()
      : master({.addModules = [this](engine::GameObject& object) {
          spawners = object.AddComponent<SpawnersModule>();
          // A lobby's game is charged to its starter's spawn credit: enough for the games the
          // tests start in quick succession.
          spawners->maxClientSpawnRequestPerMinute = 100;
          rooms = object.AddComponent<RoomsModule>();
          rooms->RegisterRoomPermissionLevel = 100;
          lobbies = object.AddComponent<LobbiesModule>();
          LobbyConfig noReplay;
          noReplay.PlayAgainEnabled = false;
          LobbyConfig allReady;
          allReady.StartGameWhenAllReady = true;
          const std::vector<std::pair<std::string, LobbyCreationFactory>> kinds = {
              {"redblue", TestLobbyKinds::RedBlue()},
              {"noreplay", TestLobbyKinds::RedBlue(noReplay)},
              {"allready", TestLobbyKinds::RedBlue(allReady)},
              {"3v3", DemoLobbyFactories::ThreeVsThreeQueue},
              // Makes no lobby: its creations fail after every check of the request.
              {"broken", [](LobbiesModule&, const StringMap&, const std::shared_ptr<Networking::IPeer>&) {
                 return std::shared_ptr<ILobby>();
               }},
          };
          for (const auto& [id, kind] : kinds)
            lobbies->AddFactory(std::make_shared<LobbyFactoryAnonymous>(id, *lobbies, kind));
        }}) {}

  // Creates a lobby of that kind for `creator` and returns its id.
  std::int32_t Create(MasterFixture::Client& creator, const std::string& kind, StringMap properties = {}) {
    properties["hrx.lobbyFactory"] = kind;
    const Answer answer = master.Ask(creator, HrxOpCodes::CreateLobby, Dict(properties));
    EXPECT_EQ(answer.status, ResponseStatus::Success) << answer.Text();
    return AsInt(answer.data);
  }
  LobbyDataPacket Join(MasterFixture::Client& player, std::int32_t lobbyId) {
    const Answer answer = master.Ask(player, HrxOpCodes::JoinLobby, Int(lobbyId));
    EXPECT_EQ(answer.status, ResponseStatus::Success) << answer.Text();
    return answer.status == ResponseStatus::Success ? Read<LobbyDataPacket>(answer.data) : LobbyDataPacket{};
  }
  std::shared_ptr<BaseLobby> Lobby(std::int32_t lobbyId) {
    return std::dynamic_pointer_cast<BaseLobby>(lobbies->GetLobby(lobbyId));
  }
  std::string TeamOf(std::int32_t lobbyId, const std::string& username) {
    auto lobby = Lobby(lobbyId);
    auto member = lobby ? lobby->GetMember(username) : nullptr;
    return member && member->Team() ? member->Team()->Name : std::string("(none)");
  }
  // The master's end of the client's connection, shared.
  std::shared_ptr<Networking::IPeer> PeerOf(MasterFixture::Client& client) {
    auto* peer = dynamic_cast<Networking::BasePeer*>(master.MasterPeer(client));
    return peer ? std::shared_ptr<Networking::IPeer>(peer->shared_from_this()) : nullptr;
  }

  // One second of game time (a frame's game time is capped below a second).
  void Second() { master.driver.Steps(4, 0.25); }

  SpawnersModule* spawners = nullptr;
  RoomsModule* rooms = nullptr;
  LobbiesModule* lobbies = nullptr;
  MasterFixture master;
};

}  // namespace Vessik::MasterServer::Testing
