#pragma once
// The client's side of the rooms API: asks the master for access to a room. A granted access
// is remembered, raised through AccessReceived and handed to the scene's room connector,
// which connects to the game server.
//
// Without a connection the callback gets "Not connected" at once; a refusal comes back as its
// text translated by SystemTerms ("Unknown error" when the master gave none). Main thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "engine/core/event.h"
#include "masterserver/modules/rooms/room_callbacks.h"
#include "masterserver/net/client_socket.h"
#include "masterserver/net/hrx_base_client.h"
#include "masterserver/net/serialization_extensions.h"

namespace Vessik::MasterServer {

class HrxRoomsClient : public Networking::HrxBaseClient {
 public:
  using ConnectionPtr = std::shared_ptr<Networking::BaseClientSocket>;

  static constexpr const char* NotConnected = "Not connected";
  static constexpr const char* UnknownError = "Unknown error";

  explicit HrxRoomsClient(ConnectionPtr connection);
  ~HrxRoomsClient() override;
  HrxRoomsClient(const HrxRoomsClient&) = delete;
  HrxRoomsClient& operator=(const HrxRoomsClient&) = delete;

  // Gives the current world's facade an HrxRoomsClient: Hrx::Client().Get<HrxRoomsClient>().
  static void Install();

  // The password defaults to none, the properties to an empty map, the connection to the module's.
  void GetAccess(std::int32_t roomId, RoomAccessCallback callback);
  void GetAccess(std::int32_t roomId, const std::string& password, RoomAccessCallback callback);
  void GetAccess(std::int32_t roomId, RoomAccessCallback callback, const std::string& password);
  void GetAccess(std::int32_t roomId, RoomAccessCallback callback, const Networking::StringMap& properties);
  void GetAccess(std::int32_t roomId, RoomAccessCallback callback, const std::string& password,
                 const Networking::StringMap& properties);
  void GetAccess(std::int32_t roomId, RoomAccessCallback callback, const std::string& password,
                 const Networking::StringMap& properties, const ConnectionPtr& connection);

  // Remembers the access and raises AccessReceived.
  void TriggerAccessReceivedEvent(const RoomAccessPacket& access);

  const std::optional<RoomAccessPacket>& LastReceivedAccess() const { return lastReceivedAccess_; }
  engine::Event<const RoomAccessPacket&>& AccessReceived() { return accessReceived_; }

 private:
  std::optional<RoomAccessPacket> lastReceivedAccess_;
  engine::Event<const RoomAccessPacket&> accessReceived_;
  // Lets answers that arrive after the client is gone do nothing.
  std::shared_ptr<HrxRoomsClient*> self_;
};

}  // namespace Vessik::MasterServer
