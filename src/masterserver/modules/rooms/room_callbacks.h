#pragma once
// Result callbacks of the rooms API on clients and game servers. Each is called exactly once,
// with exactly one of its result and its error set.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "masterserver/modules/rooms/room_access_packets.h"
#include "masterserver/modules/rooms/room_player_packets.h"

namespace Vessik::MasterServer {

class RoomController;

using RoomAccessCallback = std::function<void(const RoomAccessPacket* access, const std::optional<std::string>& error)>;
using RoomCreationCallback =
    std::function<void(const std::shared_ptr<RoomController>& controller, const std::optional<std::string>& error)>;
using RoomAccessValidateCallback =
    std::function<void(const UsernameAndPeerIdPacket* usernameAndPeerId, const std::optional<std::string>& error)>;
using RoomAccessReceivedHandler = std::function<void(const RoomAccessPacket& access)>;

// A game server's decision on one player: an access, or none and a reason (may be absent).
using RoomAccessProviderCallback =
    std::function<void(const RoomAccessPacket* access, const std::optional<std::string>& error)>;
// Decides one access request; must call `giveAccess` once, on the main thread, possibly later.
using RoomAccessProvider =
    std::function<void(const RoomAccessProvideCheckPacket& data, RoomAccessProviderCallback giveAccess)>;

}  // namespace Vessik::MasterServer
