/*
 * Requests access to a room and hands the outcome on. The shorter GetAccess forms fill in defaults
 * and end in the five-argument one, which sends the packet and handles the answer in a lambda. A
 * granted access goes through four steps in order: stored in lastReceivedAccess_, given to the
 * callback, raised as an event, passed to RoomConnector. The first and third need the client to
 * exist still; the callback and the connector do not.
 */
#include "masterserver/modules/rooms/hrx_rooms_client.h"

#include <exception>
#include <utility>

#include "masterserver/modules/rooms/room_connector.h"
#include "masterserver/net/hrx.h"
#include "masterserver/net/hrx_op_codes.h"
#include "masterserver/net/incomming_message.h"
#include "masterserver/net/refusal_text.h"
#include "masterserver/net/system_terms.h"

namespace Vessik::MasterServer {

using Networking::IncommingMessagePtr;
using Networking::ResponseStatus;

HrxRoomsClient::HrxRoomsClient(ConnectionPtr connection)
    : HrxBaseClient(std::move(connection)), self_(std::make_shared<HrxRoomsClient*>(this)) {}

HrxRoomsClient::~HrxRoomsClient() = default;

void HrxRoomsClient::Install() {
  Hrx::Install<HrxRoomsClient>(HrxModulePlace::Client);
}

void HrxRoomsClient::GetAccess(std::int32_t roomId, RoomAccessCallback callback) {
  GetAccess(roomId, std::move(callback), std::string(), Networking::StringMap{}, Connection());
}

void HrxRoomsClient::GetAccess(std::int32_t roomId, const std::string& password, RoomAccessCallback callback) {
  GetAccess(roomId, std::move(callback), password, Networking::StringMap{}, Connection());
}

void HrxRoomsClient::GetAccess(std::int32_t roomId, RoomAccessCallback callback, const std::string& password) {
  GetAccess(roomId, std::move(callback), password, Networking::StringMap{}, Connection());
}

void HrxRoomsClient::GetAccess(std::int32_t roomId, RoomAccessCallback callback,
                               const Networking::StringMap& properties) {
  GetAccess(roomId, std::move(callback), std::string(), properties, Connection());
}

void HrxRoomsClient::GetAccess(std::int32_t roomId, RoomAccessCallback callback, const std::string& password,
                               const Networking::StringMap& properties) {
  GetAccess(roomId, std::move(callback), password, properties, Connection());
}

void HrxRoomsClient::GetAccess(std::int32_t roomId, RoomAccessCallback callback, const std::string& password,
                               const Networking::StringMap& properties, const ConnectionPtr& connection) {
  if (!connection || !connection->IsConnected()) {
    callback(nullptr, std::string(NotConnected));
    return;
  }
  RoomAccessRequestPacket packet;
  packet.RoomId = roomId;
  packet.Password = password;
  packet.Properties = properties;
  // The lambda gets only a weak reference to self_, which dies with the client, so a late answer
  // can tell whether there is still an object to update.
  std::weak_ptr<HrxRoomsClient*> weak = self_;
  connection->SendMessage(
      Networking::HrxOpCodes::GetRoomAccess, packet,
      [weak, callback = std::move(callback)](ResponseStatus status, const IncommingMessagePtr& response) {
        if (auto refusal = Networking::Refusal(status, response)) return callback(nullptr, *refusal);
        RoomAccessPacket access;
        try {
          response->Deserialize(access);
        } catch (const std::exception&) {
          // A body that cannot be read ends like a refusal: the callback gets null and a text, and
          // nothing is stored, raised or connected.
          callback(nullptr, Networking::SystemTerms::Translate(UnknownError));
          return;
        }
        auto alive = weak.lock();
        // Stored before the callback runs, so the callback already finds this access in
        // LastReceivedAccess().
        if (alive) (**alive).lastReceivedAccess_ = access;
        callback(&access, std::nullopt);
        if (alive) (**alive).accessReceived_(access);
        if (RoomConnector::Instance()) RoomConnector::Connect(access);
      });
}

// Stores and raises only: unlike a granted answer, it does not go on to RoomConnector.
void HrxRoomsClient::TriggerAccessReceivedEvent(const RoomAccessPacket& access) {
  lastReceivedAccess_ = access;
  accessReceived_(access);
}

}  // namespace Vessik::MasterServer
