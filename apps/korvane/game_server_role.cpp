#include "game_server_role.h"

#include <memory>
#include <string>

#include "engine/core/application.h"
#include "engine/core/debug.h"
#include "masterserver/modules/rooms/hrx_rooms_server.h"
#include "masterserver/modules/rooms/room_controller.h"
#include "masterserver/modules/spawners/hrx_spawners_server.h"
#include "masterserver/net/hrx.h"
#include "masterserver/net/hrx_dict_keys.h"

namespace korvane {
namespace {

namespace ms = Vessik::MasterServer;
using Vessik::Networking::HrxDictKeys;
using Vessik::Networking::StringMap;

void Fail(const std::string& what) {
  engine::Debug::LogError("korvane: game server: " + what + "; quitting");
  engine::Application::Quit();
}

// The room the stand-in offers: where players would connect, named and sized as the spawn
// asked, and linked to the spawn so that destroying it ends this process.
ms::RoomOptions RoomFor(const std::shared_ptr<ms::SpawnTaskController>& task) {
  const ms::HrxArgs& args = ms::Hrx::Args();
  ms::RoomOptions options;
  options.RoomIp = args.MachineIp.value_or("127.0.0.1");
  options.RoomPort = args.AssignedPort;
  const StringMap& wanted = task->Properties();
  if (auto name = wanted.find(std::string(HrxDictKeys::RoomName)); name != wanted.end()) options.Name = name->second;
  if (auto password = wanted.find(std::string(HrxDictKeys::RoomPassword)); password != wanted.end()) {
    options.Password = password->second;
  }
  if (auto most = wanted.find(std::string(HrxDictKeys::MaxPlayers)); most != wanted.end()) {
    options.MaxPlayers = ms::HrxArgs::ParseInt32(most->second).value_or(0);
  }
  StringMap properties;
  // Whether the room is listed in public game searches travels as this spawn option.
  if (auto listed = wanted.find(std::string(HrxDictKeys::IsPublic)); listed != wanted.end()) {
    properties[std::string(HrxDictKeys::IsPublic)] = listed->second;
  }
  properties[std::string(HrxDictKeys::SpawnerId)] = std::to_string(args.SpawnerId);
  properties[std::string(HrxDictKeys::SpawnId)] = std::to_string(args.SpawnId);
  options.Properties = std::move(properties);
  return options;
}

void Finalize(const std::shared_ptr<ms::SpawnTaskController>& task, ms::RoomController& room) {
  StringMap data;
  data[std::string(HrxDictKeys::RoomId)] = std::to_string(room.RoomId());
  if (!room.Options().Password.empty()) data[std::string(HrxDictKeys::RoomPassword)] = room.Options().Password;
  task->FinalizeTask(data, [roomId = room.RoomId()](bool ok, const std::optional<std::string>& error) {
    if (!ok) {
      Fail("the spawn could not be finalized: " + error.value_or("Unknown error"));
      return;
    }
    engine::Debug::Log("korvane: game server ready, room " + std::to_string(roomId));
  });
}

void OnConnectedToMaster() {
  const ms::HrxArgs& args = ms::Hrx::Args();
  ms::Hrx::Server().Get<ms::HrxSpawnersServer>()->RegisterSpawnedProcess(
      args.SpawnId, args.SpawnCode.value_or(""),
      [](const std::shared_ptr<ms::SpawnTaskController>& task, const std::optional<std::string>& error) {
        if (!task) {
          Fail("the master refused the spawned process: " + error.value_or("Unknown error"));
          return;
        }
        ms::Hrx::Server().Get<ms::HrxRoomsServer>()->RegisterRoom(
            RoomFor(task), [task](const std::shared_ptr<ms::RoomController>& room, const std::optional<std::string>& why) {
              if (!room) {
                Fail("the master refused the room: " + why.value_or("Unknown error"));
                return;
              }
              Finalize(task, *room);
            });
      });
}

}  // namespace

bool StartGameServer() {
  const ms::HrxArgs& args = ms::Hrx::Args();
  if (!args.Errors().empty() || args.SpawnId < 0 || args.AssignedPort <= 0 || !args.MasterIp) {
    engine::Debug::LogError(
        "korvane: a game server needs -hrxSpawnId, -hrxSpawnCode, -hrxAssignedPort, -hrxMasterIp and -hrxMasterPort");
    return false;
  }
  if (!ms::Hrx::Server().Get<ms::HrxSpawnersServer>() || !ms::Hrx::Server().Get<ms::HrxRoomsServer>()) {
    engine::Debug::LogError("korvane: game server: the spawner and room interfaces are not installed");
    return false;
  }
  const auto& connection = ms::Hrx::Connection();
  // A spawned process lives for its master: without it no player can reach the room.
  connection->Disconnected().Subscribe([] { Fail("the master connection was lost"); });
  connection->Connected().Subscribe([] { OnConnectedToMaster(); });
  connection->Connect(*args.MasterIp, args.MasterPort);
  return true;
}

}  // namespace korvane
