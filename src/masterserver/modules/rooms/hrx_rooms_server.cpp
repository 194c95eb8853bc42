/*
 * Sends a game server's room operations to the master and mirrors the outcome in controllers_, a
 * map from room id to RoomController. Short forms add the module's Connection(); long forms check
 * the connection, send a packet and report through the callback when the answer comes. A
 * successful RegisterRoom adds a controller and a successful DestroyRoom takes one out; both
 * change the map before their callback and raise their event after it. The other operations leave
 * the map alone.
 */
#include "masterserver/modules/rooms/hrx_rooms_server.h"

#include <exception>
#include <utility>

#include "masterserver/modules/rooms/room_controller.h"
#include "masterserver/modules/rooms/room_player_packets.h"
#include "masterserver/net/hrx.h"
#include "masterserver/net/hrx_op_codes.h"
#include "masterserver/net/incomming_message.h"
#include "masterserver/net/refusal_text.h"
#include "masterserver/net/system_terms.h"

namespace Vessik::MasterServer {
namespace {

using Networking::HrxOpCodes;
using Networking::IncommingMessagePtr;
using Networking::ResponseStatus;

// Tests the pointer first, so a null connection counts as not connected instead of being
// dereferenced.
bool Connected(const HrxRoomsServer::ConnectionPtr& connection) { return connection && connection->IsConnected(); }

}  // namespace

// self_ wraps the raw pointer to this module. Handlers keep weak copies of it, and locking one
// fails once the module has been destroyed.
HrxRoomsServer::HrxRoomsServer(ConnectionPtr connection)
    : HrxBaseClient(std::move(connection)), self_(std::make_shared<HrxRoomsServer*>(this)) {}

HrxRoomsServer::~HrxRoomsServer() = default;

void HrxRoomsServer::Install() {
  Hrx::Install<HrxRoomsServer>(HrxModulePlace::Server);
}

void HrxRoomsServer::RegisterRoom(RoomCreationCallback callback) { RegisterRoom(RoomOptions{}, std::move(callback)); }

void HrxRoomsServer::RegisterRoom(const RoomOptions& options, RoomCreationCallback callback) {
  RegisterRoom(options, std::move(callback), Connection());
}

void HrxRoomsServer::RegisterRoom(const RoomOptions& options, RoomCreationCallback callback,
                                  const ConnectionPtr& connection) {
  // The callback runs here, before RegisterRoom returns, so a caller must be ready for its answer
  // during the call itself.
  if (!Connected(connection)) {
    callback(nullptr, std::string(NotConnected));
    return;
  }
  std::weak_ptr<HrxRoomsServer*> weak = self_;
  // Options and connection are captured because the controller is built only when the answer
  // arrives. It is given the connection the room was registered on, which need not be the module's
  // own.
  connection->SendMessage(HrxOpCodes::RegisterRoom, options,
                          [weak, options, connection, callback = std::move(callback)](
                              ResponseStatus status, const IncommingMessagePtr& response) {
                            auto alive = weak.lock();
                            // With the module gone there is nothing a controller could refer to,
                            // so the answer is dropped and the callback is not called. DestroyRoom
                            // differs: it reports either way.
                            if (!alive) return;
                            if (auto refusal = Networking::Refusal(status, response))
                              return callback(nullptr, *refusal);
                            std::int32_t roomId = 0;
                            try {
                              roomId = response->AsInt();
                            } catch (const std::exception&) {
                              callback(nullptr, Networking::SystemTerms::Translate(UnknownError));
                              return;
                            }
                            HrxRoomsServer& self = **alive;
                            auto controller = std::make_shared<RoomController>(self, roomId, connection, options);
                            // Entered before the callback, so GetRoomController(roomId) already
                            // works inside it. If the id is in the map already, the new controller
                            // takes the old one's place.
                            self.controllers_[roomId] = controller;
                            callback(controller, std::nullopt);
                            // Raised after the callback, so whoever registered the room gets the
                            // controller before the subscribers do.
                            self.roomRegistered_(*controller);
                          });
}

void HrxRoomsServer::DestroyRoom(std::int32_t roomId, Networking::SuccessCallback callback) {
  DestroyRoom(roomId, std::move(callback), Connection());
}

void HrxRoomsServer::DestroyRoom(std::int32_t roomId, Networking::SuccessCallback callback,
                                 const ConnectionPtr& connection) {
  if (!Connected(connection)) {
    callback(false, std::string(NotConnected));
    return;
  }
  std::weak_ptr<HrxRoomsServer*> weak = self_;
  connection->SendMessage(
      HrxOpCodes::DestroyRoom, roomId,
      [weak, roomId, callback = std::move(callback)](ResponseStatus status, const IncommingMessagePtr& response) {
        // A refusal returns before the map is touched, so the room keeps its controller and can be
        // destroyed by a later call.
        if (auto refusal = Networking::Refusal(status, response, Networking::AnswerBody::Optional))
          return callback(false, *refusal);
        auto alive = weak.lock();
        std::shared_ptr<RoomController> controller;
        if (alive) {
          auto& controllers = (**alive).controllers_;
          auto found = controllers.find(roomId);
          if (found != controllers.end()) {
            // Moved out before the erase, so the controller outlives its map entry and can still
            // be passed to RoomDestroyed. From here on GetRoomController(roomId) returns null.
            controller = std::move(found->second);
            controllers.erase(found);
          }
        }
        callback(true, std::nullopt);
        // Raised only when the map held the room. For an id this module does not know, a
        // successful answer still gives the callback true, but no event follows.
        if (alive && controller) (**alive).roomDestroyed_(*controller);
      });
}

void HrxRoomsServer::SaveOptions(std::int32_t roomId, const RoomOptions& options,
                                 Networking::SuccessCallback callback) {
  SaveOptions(roomId, options, std::move(callback), Connection());
}

void HrxRoomsServer::SaveOptions(std::int32_t roomId, const RoomOptions& options, Networking::SuccessCallback callback,
                                 const ConnectionPtr& connection) {
  if (!Connected(connection)) {
    callback(false, std::string(NotConnected));
    return;
  }
  // The packet carries the complete options, not just what changed, and controllers_ is not
  // touched here.
  SaveRoomOptionsPacket packet;
  packet.RoomId = roomId;
  packet.Options = options;
  connection->SendMessage(HrxOpCodes::SaveRoomOptions, packet, Networking::ReportingTo(std::move(callback)));
}

void HrxRoomsServer::ValidateAccess(std::int32_t roomId, const std::string& token,
                                    RoomAccessValidateCallback callback) {
  ValidateAccess(roomId, token, std::move(callback), Connection());
}

void HrxRoomsServer::ValidateAccess(std::int32_t roomId, const std::string& token, RoomAccessValidateCallback callback,
                                    const ConnectionPtr& connection) {
  if (!Connected(connection)) {
    callback(nullptr, std::string(NotConnected));
    return;
  }
  RoomAccessValidatePacket packet;
  packet.Token = token;
  packet.RoomId = roomId;
  // The handler uses nothing of the module, so it needs no weak reference and reports the answer
  // even after the module is gone.
  connection->SendMessage(HrxOpCodes::ValidateRoomAccess, packet,
                          [callback = std::move(callback)](ResponseStatus status, const IncommingMessagePtr& response) {
                            if (auto refusal = Networking::Refusal(status, response))
                              return callback(nullptr, *refusal);
                            UsernameAndPeerIdPacket player;
                            try {
                              response->Deserialize(player);
                            } catch (const std::exception&) {
                              callback(nullptr, Networking::SystemTerms::Translate(UnknownError));
                              return;
                            }
                            // player lives only as long as this handler, so a callback that needs
                            // it later must copy it.
                            callback(&player, std::nullopt);
                          });
}

void HrxRoomsServer::NotifyPlayerLeft(std::int32_t roomId, std::int32_t peerId, Networking::SuccessCallback callback) {
  NotifyPlayerLeft(roomId, peerId, std::move(callback), Connection());
}

void HrxRoomsServer::NotifyPlayerLeft(std::int32_t roomId, std::int32_t peerId, Networking::SuccessCallback callback,
                                      const ConnectionPtr& connection) {
  if (!Connected(connection)) {
    callback(false, std::nullopt);
    return;
  }
  PlayerLeftRoomPacket packet;
  packet.PeerId = peerId;
  packet.RoomId = roomId;
  connection->SendMessage(HrxOpCodes::PlayerLeftRoom, packet,
                          [callback = std::move(callback)](ResponseStatus status, const IncommingMessagePtr&) {
                            // Every status but Success becomes a bare false, and the answer's body
                            // is not read.
                            callback(status == ResponseStatus::Success, std::nullopt);
                          });
}

// The result shares ownership: a caller that holds it keeps the controller alive even after
// DestroyRoom has taken the room out of the map.
std::shared_ptr<RoomController> HrxRoomsServer::GetRoomController(std::int32_t roomId) const {
  auto found = controllers_.find(roomId);
  return found == controllers_.end() ? nullptr : found->second;
}

// Returns a snapshot in ascending order of room id, so the caller may register or destroy rooms
// while going through it.
std::vector<std::shared_ptr<RoomController>> HrxRoomsServer::GetLocallyCreatedRooms() const {
  std::vector<std::shared_ptr<RoomController>> rooms;
  rooms.reserve(controllers_.size());
  for (const auto& [roomId, controller] : controllers_) rooms.push_back(controller);
  return rooms;
}

}  // namespace Vessik::MasterServer
