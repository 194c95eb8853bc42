#pragma once
// The game server's side of the rooms API: registers this process's rooms with the master
// and keeps a RoomController for each, destroys rooms, saves their options, has the master
// confirm the tokens arriving players present and reports players who left.
//
// Every operation has a form that sends on a given connection and one that sends on the
// module's own. Without a connection every callback gets "Not connected" at once (player-left
// notices a bare false). Refusals come back as their text translated by SystemTerms, or
// "Unknown error" when the master gave none. Main thread only.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/event.h"
#include "masterserver/modules/rooms/room_callbacks.h"
#include "masterserver/modules/rooms/room_options.h"
#include "masterserver/net/client_socket.h"
#include "masterserver/net/hrx_base_client.h"
#include "masterserver/net/success_callback.h"

namespace Vessik::MasterServer {

class RoomController;

class HrxRoomsServer : public Networking::HrxBaseClient {
 public:
  using ConnectionPtr = std::shared_ptr<Networking::BaseClientSocket>;

  static constexpr const char* NotConnected = "Not connected";
  static constexpr const char* UnknownError = "Unknown error";

  explicit HrxRoomsServer(ConnectionPtr connection);
  ~HrxRoomsServer() override;
  HrxRoomsServer(const HrxRoomsServer&) = delete;
  HrxRoomsServer& operator=(const HrxRoomsServer&) = delete;

  // Gives the current world's facade an HrxRoomsServer: Hrx::Server().Get<HrxRoomsServer>().
  static void Install();

  // Seconds a room's access provider gets to decide on a player before the master is told "TO".
  float AccessProviderTimeout = 3.0F;

  // With default options.
  void RegisterRoom(RoomCreationCallback callback);
  void RegisterRoom(const RoomOptions& options, RoomCreationCallback callback);
  void RegisterRoom(const RoomOptions& options, RoomCreationCallback callback, const ConnectionPtr& connection);

  void DestroyRoom(std::int32_t roomId, Networking::SuccessCallback callback);
  void DestroyRoom(std::int32_t roomId, Networking::SuccessCallback callback, const ConnectionPtr& connection);

  void SaveOptions(std::int32_t roomId, const RoomOptions& options, Networking::SuccessCallback callback);
  void SaveOptions(std::int32_t roomId, const RoomOptions& options, Networking::SuccessCallback callback,
                   const ConnectionPtr& connection);

  void ValidateAccess(std::int32_t roomId, const std::string& token, RoomAccessValidateCallback callback);
  void ValidateAccess(std::int32_t roomId, const std::string& token, RoomAccessValidateCallback callback,
                      const ConnectionPtr& connection);

  // The callback carries no error text: true when the master took the notice.
  void NotifyPlayerLeft(std::int32_t roomId, std::int32_t peerId, Networking::SuccessCallback callback);
  void NotifyPlayerLeft(std::int32_t roomId, std::int32_t peerId, Networking::SuccessCallback callback,
                        const ConnectionPtr& connection);

  // The controller of a room this process registered (and has not destroyed), or null.
  std::shared_ptr<RoomController> GetRoomController(std::int32_t roomId) const;
  std::vector<std::shared_ptr<RoomController>> GetLocallyCreatedRooms() const;

  engine::Event<RoomController&>& RoomRegistered() { return roomRegistered_; }
  engine::Event<RoomController&>& RoomDestroyed() { return roomDestroyed_; }

 private:
  friend class RoomController;

  // Per facade, so per world: a process runs one.
  std::map<std::int32_t, std::shared_ptr<RoomController>> controllers_;
  engine::Event<RoomController&> roomRegistered_;
  engine::Event<RoomController&> roomDestroyed_;
  // Lets answers that arrive after the module is gone do nothing.
  std::shared_ptr<HrxRoomsServer*> self_;
};

}  // namespace Vessik::MasterServer
