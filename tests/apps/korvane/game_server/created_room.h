#pragma once
// A room of the test's game modes created by a signed-in player with RoomLogicHelper (spawn,
// finalization, access), as the admission roads start: the creation, the room's id and the
// creator's access once the master granted it.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "client/session/room_logic_helper.h"
#include "masterserver/modules/rooms/hrx_rooms_client.h"
#include "masterserver/modules/testing/master_fixture.h"

namespace Vessik::MasterServer::Testing {

struct CreatedRoom {
  std::shared_ptr<QeHrx::IRoomCreationController> creation;
  std::int32_t roomId = -1;
  std::optional<RoomAccessPacket> access;

  bool Settled() const {
    return access.has_value() || creation->roomCreationStatus() == QeHrx::RoomCreationStatus::Failed;
  }
};

// Starts the creation of a room of game mode `mode` (map 0); pump until Settled.
inline std::shared_ptr<CreatedRoom> CreateRoom(MasterFixture::Client& player, const std::string& mode) {
  auto room = std::make_shared<CreatedRoom>();
  QeHrx::RoomLogicHelper::connection() = player.socket;
  CreatedRoom* raw = room.get();
  room->creation = QeHrx::RoomLogicHelper::CreateRoom(
      "Arena", "", [mode](Networking::StringMap& options) { options["gameModeIndex"] = mode, options["mapIndex"] = "0"; },
      [raw, socket = player.socket](std::int32_t roomId, const std::string& password, RoomAccessCallback callback) {
        raw->roomId = roomId;
        HrxRoomsClient(socket).GetAccess(
            roomId,
            [raw, callback](const RoomAccessPacket* granted, const std::optional<std::string>& error) {
              if (granted) raw->access = *granted;
              callback(granted, error);
            },
            password);
      });
  return room;
}

}  // namespace Vessik::MasterServer::Testing
