#pragma once
// A game server's handle of one room it registered with the master. Through it the game
// server saves the room's options, destroys the room, reports players who left, has tokens
// confirmed, and answers the master's admission requests (32072) through a replaceable
// access provider.
//
// Admission: the provider gets HrxRoomsServer::AccessProviderTimeout seconds; whichever comes
// first, its decision or the time-out ("TO", status Timeout), is the one answer the master
// gets. The default provider admits everybody with a fresh random GUID as the token.
//
// One 32072 handler serves a connection: that of the controller made last. It finds the room
// by the id in the request, so it serves every room of the connection. Main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "masterserver/modules/rooms/room_callbacks.h"
#include "masterserver/modules/rooms/room_options.h"
#include "masterserver/net/client_socket.h"
#include "masterserver/net/incomming_message.h"
#include "masterserver/net/logging.h"
#include "masterserver/net/success_callback.h"

namespace Vessik::MasterServer {

class HrxRoomsServer;

class RoomController {
 public:
  using ConnectionPtr = std::shared_ptr<Networking::BaseClientSocket>;

  // Made by HrxRoomsServer when the master has answered a registration; `rooms` must outlive
  // the controller (it owns it). Installs the 32072 handler on the connection.
  RoomController(HrxRoomsServer& rooms, std::int32_t roomId, ConnectionPtr connection, RoomOptions options);
  ~RoomController();
  RoomController(const RoomController&) = delete;
  RoomController& operator=(const RoomController&) = delete;

  // "RoomController", at Warn.
  static Networking::WqLogger& Logger();

  const ConnectionPtr& Connection() const { return connection_; }
  std::int32_t RoomId() const { return roomId_; }
  RoomOptions& Options() { return options_; }
  const RoomOptions& Options() const { return options_; }

  // An empty provider brings the default one back.
  void SetAccessProvider(RoomAccessProvider provider) { accessProvider_ = std::move(provider); }

  void ValidateAccess(const std::string& token, RoomAccessValidateCallback callback);
  // Failures are logged.
  void PlayerLeft(std::int32_t peerId);

  // The current options; failures are logged.
  void SaveOptions();
  // Takes the options once the master has them; failures are logged.
  void SaveOptions(const RoomOptions& options);
  void SaveOptions(const RoomOptions& options, Networking::SuccessCallback callback);

  // Sets the flag locally at once, then saves.
  void MakePublic(bool isPublic);
  // Public, saved; `callback` runs once the master answered, whatever it said.
  void MakePublic(std::function<void()> callback);

  // Removes the room on the master (the controller stays); failures are logged.
  void Destroy();
  void Destroy(Networking::SuccessCallback callback);

  // Admits everybody: the options' address, port and properties, this room, the active
  // scene and a new random GUID as the token.
  void DefaultAccessProvider(const RoomAccessProvideCheckPacket& data, const RoomAccessProviderCallback& giveAccess);

 private:
  static void HandleProvideRoomAccessCheck(HrxRoomsServer& rooms, const Networking::IncommingMessagePtr& message);

  HrxRoomsServer& rooms_;
  ConnectionPtr connection_;
  std::int32_t roomId_;
  RoomOptions options_;
  RoomAccessProvider accessProvider_;
  // Lets answers that arrive after the controller is gone do nothing.
  std::shared_ptr<RoomController*> self_;
};

}  // namespace Vessik::MasterServer
