/*
 * Answers the master's admission checks on a game server and forwards the room's other requests to
 * HrxRoomsServer. A check arrives on the connection, is matched to a controller by room id, and
 * goes to the access provider, whose callback sends the reply; a timer replies instead if the
 * provider is slow. Saving, destroying and reporting pass the room id and the connection along and
 * handle the result in callbacks, which may run after the controller is gone and therefore capture
 * copies or a weak pointer.
 */
#include "masterserver/modules/rooms/room_controller.h"

#include <sstream>
#include <utility>

#include "engine/core/scene.h"
#include "engine/core/world.h"
#include "masterserver/modules/guid.h"
#include "masterserver/modules/rooms/hrx_rooms_server.h"
#include "masterserver/modules/system_msg.h"
#include "masterserver/net/hrx_op_codes.h"
#include "masterserver/net/v_timer.h"

namespace Vessik::MasterServer {

using Networking::IncommingMessagePtr;
using Networking::LogLevel;
using Networking::ResponseStatus;

// The level is set only on the first call, so one chosen later is not reset by further calls.
Networking::WqLogger& RoomController::Logger() {
  static Networking::WqLogger& logger = []() -> Networking::WqLogger& {
    Networking::WqLogger& made = Networking::LogManager::GetLogger("RoomController");
    made.logLevel = LogLevel::Warn;
    return made;
  }();
  return logger;
}

RoomController::RoomController(HrxRoomsServer& rooms, std::int32_t roomId, ConnectionPtr connection,
                               RoomOptions options)
    : rooms_(rooms),
      connection_(std::move(connection)),
      roomId_(roomId),
      options_(std::move(options)),
      self_(std::make_shared<RoomController*>(this)) {
  if (!connection_) return;
  // The handler holds the module weakly and does not hold this controller at all, since it stays
  // on the connection and may be called after either is gone.
  std::weak_ptr<HrxRoomsServer*> module = rooms_.self_;
  connection_->SetHandler(Networking::HrxOpCodes::ProvideRoomAccessCheck, [module](const IncommingMessagePtr& message) {
    if (auto alive = module.lock()) {
      HandleProvideRoomAccessCheck(**alive, message);
    } else {
      message->Respond(ResponseStatus::NotHandled);
    }
  });
}

RoomController::~RoomController() = default;

void RoomController::HandleProvideRoomAccessCheck(HrxRoomsServer& rooms, const IncommingMessagePtr& message) {
  RoomAccessProvideCheckPacket data;
  message->Deserialize(data);

  // This shared pointer keeps the controller alive while its provider runs, even if the provider
  // has the room destroyed.
  std::shared_ptr<RoomController> controller = rooms.GetRoomController(data.RoomId);
  if (!controller) {
    message->Respond("There's no room controller with room id " + std::to_string(data.RoomId),
                     ResponseStatus::NotHandled);
    return;
  }

  // Whichever of the decision and the time-out comes first answers; the other finds it decided.
  auto decided = std::make_shared<bool>(false);
  // Copied out because data is a local of this function, while the provider may decide long after
  // it has returned.
  const std::int32_t peerId = data.PeerId;
  // Holding the message in the callback lets a late decision still be answered. The flag is shared
  // by all copies of the callback, so a second call does nothing.
  RoomAccessProviderCallback giveAccess = [decided, message, peerId](const RoomAccessPacket* access,
                                                                     const std::optional<std::string>& error) {
    if (*decided) return;
    *decided = true;
    // A null access is a refusal; without a reason the master gets an empty text.
    if (!access) {
      message->Respond(error.value_or(std::string()), ResponseStatus::Failed);
      return;
    }
    message->Respond(*access, ResponseStatus::Success);
    if (Logger().IsLogging(LogLevel::Trace))
      Logger().Trace("Room controller gave address to peer " + std::to_string(peerId) + ":" + access->ToString());
  };

  if (controller->accessProvider_) {
    controller->accessProvider_(data, giveAccess);
  } else {
    controller->DefaultAccessProvider(data, giveAccess);
  }
  // A provider that decided during the call, as the default one does, needs no timer.
  if (*decided) return;

  // Read once for each request, so the wait and the number in the error text agree even if the
  // setting changes meanwhile.
  const float timeout = rooms.AccessProviderTimeout;
  Networking::VTimer::AfterSeconds(timeout, [decided, message, timeout] {
    if (*decided) return;
    *decided = true;
    message->Respond(SystemMsg::TimedOut, ResponseStatus::Timeout);
    std::ostringstream text;
    text << "Access provider took longer than " << timeout
         << " seconds to provide access. If it's intended, increase the threshold at "
            "Hrx.Server.Rooms.AccessProviderTimeout";
    Logger().Error(text.str());
  });
}

// Calls giveAccess before returning and passes a pointer to a local, so the receiver may use the
// access only during that call.
void RoomController::DefaultAccessProvider(const RoomAccessProvideCheckPacket&,
                                           const RoomAccessProviderCallback& giveAccess) {
  RoomAccessPacket access;
  access.RoomIp = options_.RoomIp;
  access.RoomPort = options_.RoomPort;
  access.Properties = options_.Properties.value_or(Networking::StringMap{});
  access.RoomId = roomId_;
  access.SceneName = engine::World::Current().activeScene().name();
  access.Token = Guid::NewGuid().ToString();
  giveAccess(&access, std::nullopt);
}

void RoomController::ValidateAccess(const std::string& token, RoomAccessValidateCallback callback) {
  // The master confirms a token only for the peer that registered the room, so the room's own
  // connection goes along.
  rooms_.ValidateAccess(roomId_, token, std::move(callback), connection_);
}

void RoomController::PlayerLeft(std::int32_t peerId) {
  rooms_.NotifyPlayerLeft(
      roomId_, peerId,
      [peerId](bool isSuccessful, const std::optional<std::string>& error) {
        if (!isSuccessful)
          Logger().Error("Failed to report that player " + std::to_string(peerId) +
                         " left: " + error.value_or(HrxRoomsServer::UnknownError));
      },
      connection_);
}

void RoomController::SaveOptions() { SaveOptions(options_); }

void RoomController::SaveOptions(const RoomOptions& options) {
  const std::int32_t roomId = roomId_;
  SaveOptions(options, [roomId](bool isSuccessful, const std::optional<std::string>& error) {
    if (isSuccessful) {
      Logger().Debug("Room " + std::to_string(roomId) + " options changed successfully");
    } else {
      Logger().Error(error.value_or(HrxRoomsServer::UnknownError));
    }
  });
}

void RoomController::SaveOptions(const RoomOptions& options, Networking::SuccessCallback callback) {
  // The options are captured by value because the parameter may refer to options_ itself, which
  // can change or vanish before the answer. On success options_ becomes exactly the copy that was
  // sent; on failure it stays as it is.
  std::weak_ptr<RoomController*> weak = self_;
  rooms_.SaveOptions(
      roomId_, options,
      [weak, options, callback = std::move(callback)](bool isSuccessful, const std::optional<std::string>& error) {
        if (isSuccessful) {
          if (auto alive = weak.lock()) (**alive).options_ = options;
        }
        // Runs even when the controller is gone; an empty callback is allowed.
        if (callback) callback(isSuccessful, error);
      },
      connection_);
}

void RoomController::MakePublic(bool isPublic) {
  // Set before the save, so the new flag is part of what is sent. A failed save does not turn it
  // back.
  options_.IsPublic = isPublic;
  SaveOptions();
}

void RoomController::MakePublic(std::function<void()> callback) {
  options_.IsPublic = true;
  SaveOptions(options_, [callback = std::move(callback)](bool, const std::optional<std::string>&) {
    if (callback) callback();
  });
}

void RoomController::Destroy() {
  // The id is copied so that the log line does not need the controller, which may be gone when the
  // answer comes.
  const std::int32_t roomId = roomId_;
  Destroy([roomId](bool isSuccessful, const std::optional<std::string>& error) {
    if (isSuccessful) {
      Logger().Debug("Unregistered room successfully: " + std::to_string(roomId));
    } else {
      Logger().Error(error.value_or(HrxRoomsServer::UnknownError));
    }
  });
}

void RoomController::Destroy(Networking::SuccessCallback callback) {
  rooms_.DestroyRoom(roomId_, std::move(callback), connection_);
}

}  // namespace Vessik::MasterServer
