#pragma once
// The master's module of rooms. Game servers register their rooms here; players ask here for
// access to a room, which the module obtains from the room's game server as a one-time
// token; game servers confirm here the tokens their arriving players present. Public rooms
// are listed to the matchmaker. A room goes away when its game server destroys it or loses
// its connection, and a room that a spawner started has its process killed then.
//
// Handlers (refusals carry a SystemMsg code):
//   32004 RegisterRoom       RoomOptions                 -> room id; "NP" Unauthorized (also for a room
//                                                           naming a spawn that is not the sender's)
//   32005 DestroyRoom        room id                     -> Success; "RDNE" Failed, "YANCR" Unauthorized
//   32006 SaveRoomOptions    SaveRoomOptionsPacket       -> Success; "RDNE", "YANCR"
//   32007 GetRoomAccess      RoomAccessRequestPacket     -> RoomAccessPacket; "RDNE", "IP" Unauthorized,
//                                                           the room's refusal Unauthorized
//   32008 ValidateRoomAccess RoomAccessValidatePacket    -> UsernameAndPeerIdPacket; "RDNE", "YANCR",
//                                                           "FCTA" Unauthorized
//   32009 PlayerLeftRoom     PlayerLeftRoomPacket        -> Success; "RDNE", "YANCR"
//
// A spawned game server has no permission level. What it proved with its spawn code gives it
// rights over its own spawns only: it registers rooms linked to them, runs those rooms (the
// handlers above check the room's owner), asks the accounts module about the players who
// asked to join them, and hosts the players admitted to them.
//
// Main thread only: handlers, the once-a-second token sweep and the disconnection handler.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/event.h"
#include "engine/routines/routine.h"
#include "masterserver/modules/rooms/game_info_packet.h"
#include "masterserver/modules/rooms/registered_room.h"
#include "masterserver/modules/rooms/room_options.h"
#include "masterserver/net/incomming_message.h"
#include "masterserver/net/server_behaviour.h"
#include "masterserver/net/server_module_behaviour.h"

namespace Vessik::MasterServer {

class AuthModule;
class SpawnersModule;

class RoomsModule : public ServerModuleBehaviour, public IGamesProvider {
  KORVANE_DECLARE_TYPE(RoomsModule, ServerModuleBehaviour, "Vessik.MasterServer.RoomsModule")

 public:
  using RoomMap = std::map<std::int32_t, std::shared_ptr<RegisteredRoom>>;

  RoomsModule();
  ~RoomsModule() override;
  RoomsModule(const RoomsModule&) = delete;
  RoomsModule& operator=(const RoomsModule&) = delete;

  // The permission level a connection needs to register rooms that are not linked to a spawn
  // of its own: game servers get theirs from their permission key. A deployment sets it; 0
  // lets anyone register.
  std::int32_t RegisterRoomPermissionLevel = 0;

  static void DeclareFields(engine::Fields<RoomsModule>& f) {
    f.Field("RegisterRoomPermissionLevel", &RoomsModule::RegisterRoomPermissionLevel);
  }

  // Registers the handlers, starts the token sweep and lets the accounts module answer a
  // game server's questions about the players who asked to join its rooms.
  void Initialize(IServer& server) override;

  virtual std::shared_ptr<RegisteredRoom> RegisterRoom(const std::shared_ptr<Networking::IPeer>& peer,
                                                       RoomOptions options);
  virtual void DestroyRoom(const std::shared_ptr<RegisteredRoom>& room);
  virtual void ChangeRoomOptions(RegisteredRoom& room, RoomOptions options);
  virtual bool HasRoomRegistrationPermissions(Networking::IPeer& peer) const;

  // Null when no room has that id.
  std::shared_ptr<RegisteredRoom> GetRoom(std::int32_t roomId) const;
  const RoomMap& GetAllRooms() const { return rooms_; }

  // Whether the peer asked for access to one of the rooms `gameServer` registered (and has
  // not left it since).
  bool HasAskedForAccess(Networking::IPeer& gameServer, std::int32_t peerId) const;
  // Whether the signed-in user is a player admitted to one of the rooms `gameServer`
  // registered.
  bool HostsUser(Networking::IPeer& gameServer, const std::string& username) const;
  // The places (MaxPlayers, at least 1 each) of the rooms the peer registered.
  std::size_t PlacesHostedBy(Networking::IPeer& gameServer) const;
  // The rooms the peer registered, alive; empty for a peer that registered none.
  std::vector<std::shared_ptr<RegisteredRoom>> RoomsOf(Networking::IPeer& peer) const;

  // Every public room; the filters are not applied.
  std::vector<GameInfoPacket> GetPublicGames(Networking::IPeer& peer, const Networking::StringMap& filters) override;
  virtual Networking::StringMap GetPublicRoomProperties(Networking::IPeer& peer, const RegisteredRoom& room,
                                                        const Networking::StringMap& playerFilters);

  engine::Event<RegisteredRoom&>& RoomRegistered() { return roomRegistered_; }
  engine::Event<RegisteredRoom&>& RoomDestroyed() { return roomDestroyed_; }

 protected:
  virtual void HandleRegisterRoom(const Networking::IncommingMessagePtr& message);
  virtual void HandleDestroyRoom(const Networking::IncommingMessagePtr& message);
  virtual void HandleSaveRoomOptions(const Networking::IncommingMessagePtr& message);
  virtual void HandleGetRoomAccess(const Networking::IncommingMessagePtr& message);
  virtual void HandleValidateRoomAccess(const Networking::IncommingMessagePtr& message);
  virtual void HandlePlayerLeftRoom(const Networking::IncommingMessagePtr& message);

 private:
  // The rooms a peer registered, kept on the peer. Weak: the module owns the rooms, and a
  // room holds its peer.
  using PeerRooms = std::map<std::int32_t, std::weak_ptr<RegisteredRoom>>;

  engine::Routine SweepTimedOutAccesses();
  void OnRoomOwnerDisconnected(Networking::IPeer& peer);
  // The room of `roomId` when the sender owns it; otherwise answers the refusal and gives null.
  std::shared_ptr<RegisteredRoom> OwnedRoom(const Networking::IncommingMessagePtr& message, std::int32_t roomId);

  RoomMap rooms_;
  std::int32_t roomIdGenerator_ = 0;
  engine::Event<RegisteredRoom&> roomRegistered_;
  engine::Event<RegisteredRoom&> roomDestroyed_;
  AuthModule* auth_ = nullptr;
  SpawnersModule* spawners_ = nullptr;
  // Lets peer events that outlive the module do nothing.
  std::shared_ptr<RoomsModule*> self_;
};

}  // namespace Vessik::MasterServer
