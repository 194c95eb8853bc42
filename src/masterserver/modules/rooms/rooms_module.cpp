/*
 * Runs the master's side of rooms: it registers them for game servers, lists the public ones,
 * passes players' access requests on to them, confirms tokens and removes rooms. A room is held in
 * rooms_ by id and also, weakly, in a map stored as a property on the peer that registered it; the
 * two are filled and emptied together. Requests come in through the handlers set in Initialize,
 * and those that act on an existing room for its game server pass through OwnedRoom first. A room
 * ends by request or when its owner disconnects, and both ways lead through DestroyRoom.
 */
#include "masterserver/modules/rooms/rooms_module.h"

#include <algorithm>

#include <any>
#include <charconv>
#include <optional>
#include <string_view>
#include <utility>

#include "engine/routines/routine_waits.h"
#include "masterserver/modules/auth_module.h"
#include "masterserver/modules/peer_security_extension.h"
#include "masterserver/modules/rooms/room_player_packets.h"
#include "masterserver/modules/spawners/spawners_module.h"
#include "masterserver/modules/system_msg.h"
#include "masterserver/modules/user_extension.h"
#include "masterserver/net/hrx_dict_keys.h"
#include "masterserver/net/hrx_op_codes.h"
#include "masterserver/net/hrx_prop_codes.h"
#include "masterserver/net/logging.h"

namespace Vessik::MasterServer {

using Networking::HrxOpCodes;
using Networking::IncommingMessagePtr;
using Networking::IPeer;
using Networking::ResponseStatus;

namespace {

// A whole int32 in decimal, blanks around it allowed.
std::optional<std::int32_t> ParseInt32(std::string_view text) {
  constexpr std::string_view kBlanks = " \t\r\n\v\f";
  // Text that is empty or all blanks has no number in it. For " 42 " the first digit is at 1 and
  // the last at 2, so the cut below starts at 1 and takes 2 characters.
  const std::size_t first = text.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return std::nullopt;
  text = text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
  // std::from_chars takes a minus sign but no plus sign, so a leading plus is removed first.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  std::int32_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Both checks are needed: "2147483648" reports a range error, while "12a" parses as 12 without
  // an error but stops before the end.
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// An empty result alone does not say whether the key is missing or its value is no number; present
// tells the two apart.
std::optional<std::int32_t> IntProperty(const Networking::StringMap& properties, std::string_view key, bool& present) {
  auto found = properties.find(std::string(key));
  present = found != properties.end();
  return present ? ParseInt32(found->second) : std::nullopt;
}

const char* TrueFalse(bool value) { return value ? "True" : "False"; }

}  // namespace

RoomsModule::RoomsModule() : self_(std::make_shared<RoomsModule*>(this)) {
  // Initialize looks both modules up on the server, so they are declared as dependencies here.
  AddDependency<AuthModule>();
  AddDependency<SpawnersModule>();
}

RoomsModule::~RoomsModule() = default;

void RoomsModule::Initialize(IServer& server) {
  ServerModuleBehaviour::Initialize(server);
  auth_ = server.GetModule<AuthModule>();
  spawners_ = server.GetModule<SpawnersModule>();

  server.SetHandler(HrxOpCodes::RegisterRoom, [this](const IncommingMessagePtr& m) { HandleRegisterRoom(m); });
  server.SetHandler(HrxOpCodes::DestroyRoom, [this](const IncommingMessagePtr& m) { HandleDestroyRoom(m); });
  server.SetHandler(HrxOpCodes::SaveRoomOptions, [this](const IncommingMessagePtr& m) { HandleSaveRoomOptions(m); });
  server.SetHandler(HrxOpCodes::GetRoomAccess, [this](const IncommingMessagePtr& m) { HandleGetRoomAccess(m); });
  server.SetHandler(HrxOpCodes::ValidateRoomAccess,
                    [this](const IncommingMessagePtr& m) { HandleValidateRoomAccess(m); });
  server.SetHandler(HrxOpCodes::PlayerLeftRoom, [this](const IncommingMessagePtr& m) { HandlePlayerLeftRoom(m); });

  StartCoroutine(SweepTimedOutAccesses());

  // The auth module keeps this function and may call it after the rooms module is gone, so it
  // holds a weak pointer and then answers no. With a live module, a game server may ask about a
  // peer only if that peer asked for access to one of its rooms.
  if (auth_) {
    std::weak_ptr<RoomsModule*> weak = self_;
    auth_->MayAskAboutPeer = [weak](IPeer& asking, std::int32_t peerId) {
      auto alive = weak.lock();
      return alive && (**alive).HasAskedForAccess(asking, peerId);
    };
  }
}

engine::Routine RoomsModule::SweepTimedOutAccesses() {
  // Token lapse is measured in real time, so the sweep is too.
  for (;;) {
    co_await engine::WaitForSecondsRealtime(1.0F);
    // The loop walks rooms_ itself, so clearing accesses must not lead to a room being destroyed.
    for (const auto& [roomId, room] : rooms_) room->ClearTimedOutAccesses();
  }
}

// Reads the owner's map from the peer. A peer that never registered a room has no such property,
// which makes the cast yield null and the result empty. The cast points into the local any, so
// that must outlive its use. Rooms that no longer exist are skipped, and the shared pointers
// returned keep the rest alive for the caller.
std::vector<std::shared_ptr<RegisteredRoom>> RoomsModule::RoomsOf(IPeer& peer) const {
  std::vector<std::shared_ptr<RegisteredRoom>> owned;
  std::any stored = peer.GetProperty(Networking::HrxPropCodes::RegisteredRooms);
  auto* peerRooms = std::any_cast<std::shared_ptr<PeerRooms>>(&stored);
  if (!peerRooms || !*peerRooms) return owned;
  for (const auto& [roomId, weakRoom] : **peerRooms)
    if (auto room = weakRoom.lock()) owned.push_back(std::move(room));
  return owned;
}

std::size_t RoomsModule::PlacesHostedBy(IPeer& gameServer) const {
  std::size_t places = 0;
  // A room without a limit has MaxPlayers 0 and counts as one place, so rooms with 0 and 16 make
  // 17. The lower bound also keeps a negative limit from turning into a huge unsigned number.
  for (const auto& room : RoomsOf(gameServer)) places += static_cast<std::size_t>(std::max(1, room->Options().MaxPlayers));
  return places;
}

bool RoomsModule::HasAskedForAccess(IPeer& gameServer, std::int32_t peerId) const {
  for (const auto& room : RoomsOf(gameServer))
    if (room->HasAskedForAccess(peerId)) return true;
  return false;
}

// Rooms know players by peer id, so the name is first turned into the peer of the signed-in user.
// Without an auth module, or for a user who is not signed in, the answer is no.
bool RoomsModule::HostsUser(IPeer& gameServer, const std::string& username) const {
  const auto user = auth_ ? auth_->GetLoggedInUser(username) : nullptr;
  if (!user) return false;
  const std::int32_t peerId = user->Peer().Id();
  for (const auto& room : RoomsOf(gameServer))
    if (room->HasPlayer(peerId)) return true;
  return false;
}

bool RoomsModule::HasRoomRegistrationPermissions(IPeer& peer) const {
  // A peer without the security extension has no level at all and is refused.
  auto security = peer.GetExtension<PeerSecurityExtension>();
  return security && security->PermissionLevel >= RegisterRoomPermissionLevel;
}

// Does not check permissions; HandleRegisterRoom does that before calling. The room enters both
// the owner's map and rooms_ before roomRegistered_ is raised, so a listener can already find it
// with GetRoom.
std::shared_ptr<RegisteredRoom> RoomsModule::RegisterRoom(const std::shared_ptr<IPeer>& peer, RoomOptions options) {
  const std::int32_t roomId = roomIdGenerator_++;
  auto room = std::make_shared<RegisteredRoom>(roomId, peer, std::move(options));

  static const Networking::StringMap kNone;
  const Networking::StringMap& properties = room->Options().Properties ? *room->Options().Properties : kNone;
  bool hasSpawnerId = false;
  bool hasSpawnId = false;
  const std::optional<std::int32_t> spawnerId =
      IntProperty(properties, Networking::HrxDictKeys::SpawnerId, hasSpawnerId);
  const std::optional<std::int32_t> spawnId = IntProperty(properties, Networking::HrxDictKeys::SpawnId, hasSpawnId);
  if (spawnerId && spawnId) {
    // A room started for a spawn task takes its process along when it goes. The spawn id
    // alone picks the task; the spawner id only has to be a number.
    std::weak_ptr<RoomsModule*> weak = self_;
    // Copied now, so options saved later do not change which process ends with the room.
    const std::int32_t task = *spawnId;
    room->Destroyed().Subscribe([weak, task](RegisteredRoom&) {
      auto alive = weak.lock();
      if (!alive || !(**alive).spawners_) return;
      if (auto spawnTask = (**alive).spawners_->FindSpawnTask(task)) spawnTask->KillSpawnedProcess();
    });
  } else {
    // The room is still registered, just without a process tied to it. The two words tell which
    // keys were there: "True:False" means the spawn id is missing, while "True:True" means that at
    // least one value is not a number.
    Networking::Logs::Error(std::string("Error When Parsing SpawnerId And SpawnId") + TrueFalse(hasSpawnerId) + ":" +
                            TrueFalse(hasSpawnId));
  }

  std::shared_ptr<PeerRooms> peerRooms;
  std::any stored = peer->GetProperty(Networking::HrxPropCodes::RegisteredRooms);
  if (auto* existing = std::any_cast<std::shared_ptr<PeerRooms>>(&stored)) peerRooms = *existing;
  // Only the peer's first room creates the map and subscribes to the disconnect. Later rooms join
  // the same shared map, so one subscription covers them all.
  if (!peerRooms) {
    peerRooms = std::make_shared<PeerRooms>();
    peer->SetProperty(Networking::HrxPropCodes::RegisteredRooms, peerRooms);
    std::weak_ptr<RoomsModule*> weak = self_;
    peer->Disconnected().Subscribe([weak](IPeer& gone) {
      if (auto alive = weak.lock()) (**alive).OnRoomOwnerDisconnected(gone);
    });
  }
  (*peerRooms)[roomId] = room;

  rooms_[roomId] = room;
  roomRegistered_(*room);
  return room;
}

void RoomsModule::DestroyRoom(const std::shared_ptr<RegisteredRoom>& room) {
  if (!room) return;
  // Held here: the maps below may hold the last references.
  std::shared_ptr<RegisteredRoom> keep = room;
  // The room leaves both maps before Destroy and roomDestroyed_ run, so code reacting to either no
  // longer finds it with GetRoom.
  if (const auto& peer = keep->Peer()) {
    std::any stored = peer->GetProperty(Networking::HrxPropCodes::RegisteredRooms);
    if (auto* peerRooms = std::any_cast<std::shared_ptr<PeerRooms>>(&stored); peerRooms && *peerRooms)
      (*peerRooms)->erase(keep->RoomId());
  }
  rooms_.erase(keep->RoomId());
  keep->Destroy();
  roomDestroyed_(*keep);
}

void RoomsModule::OnRoomOwnerDisconnected(IPeer& peer) {
  std::any stored = peer.GetProperty(Networking::HrxPropCodes::RegisteredRooms);
  auto* peerRooms = std::any_cast<std::shared_ptr<PeerRooms>>(&stored);
  if (!peerRooms || !*peerRooms) return;
  // A copy: each destruction takes its room out of the peer's map.
  const PeerRooms rooms = **peerRooms;
  // A destruction can set off other code that removes further rooms of this peer; their weak
  // references then no longer lock or still name a room that someone else holds.
  for (const auto& [roomId, weakRoom] : rooms)
    if (auto room = weakRoom.lock()) DestroyRoom(room);
}

// Replaces the options as a whole, so a field the sender left at its default overwrites the
// earlier value.
void RoomsModule::ChangeRoomOptions(RegisteredRoom& room, RoomOptions options) {
  room.ChangeOptions(std::move(options));
}

std::shared_ptr<RegisteredRoom> RoomsModule::GetRoom(std::int32_t roomId) const {
  auto found = rooms_.find(roomId);
  return found == rooms_.end() ? nullptr : found->second;
}

// Lists the rooms marked public, with what a player needs to choose one. The filters are not
// applied here but handed to GetPublicRoomProperties.
std::vector<GameInfoPacket> RoomsModule::GetPublicGames(IPeer& peer, const Networking::StringMap& filters) {
  std::vector<GameInfoPacket> games;
  for (const auto& [roomId, room] : rooms_) {
    const RoomOptions& options = room->Options();
    if (!options.IsPublic) continue;
    GameInfoPacket& game = games.emplace_back();
    game.Id = roomId;
    game.Address = options.RoomIp + ":" + std::to_string(options.RoomPort);
    game.Type = GameInfoType::Room;
    game.Name = options.Name;
    // Tells only that a password is needed, never the password itself.
    game.IsPasswordProtected = !options.Password.empty();
    game.MaxPlayers = options.MaxPlayers;
    game.OnlinePlayers = room->OnlineCount();
    game.Properties = GetPublicRoomProperties(peer, *room, filters);
  }
  return games;
}

// Ignores the asking peer and the filters and returns a copy of all the room's properties, or an
// empty map if it has none.
Networking::StringMap RoomsModule::GetPublicRoomProperties(IPeer&, const RegisteredRoom& room,
                                                           const Networking::StringMap&) {
  return room.Options().Properties.value_or(Networking::StringMap{});
}

// Finds a room and makes sure the sender is the peer that registered it. On failure it has already
// answered the message, so a caller that gets null must return without responding.
std::shared_ptr<RegisteredRoom> RoomsModule::OwnedRoom(const IncommingMessagePtr& message, std::int32_t roomId) {
  std::shared_ptr<RegisteredRoom> room = GetRoom(roomId);
  if (!room) {
    message->Respond(SystemMsg::RoomDoesNotExist, ResponseStatus::Failed);
    return nullptr;
  }
  if (message->Peer() != room->Peer()) {
    message->Respond(SystemMsg::YouAreNotTheCreatorOfTheRoom, ResponseStatus::Unauthorized);
    return nullptr;
  }
  return room;
}

void RoomsModule::HandleRegisterRoom(const IncommingMessagePtr& message) {
  std::shared_ptr<IPeer> peer = message->Peer();
  if (!peer) return;
  RoomOptions options;
  message->Deserialize(options);
  // Destroying a room linked to a spawn kills that spawn's process, so only the process
  // itself may link a room to it, whatever the sender's level.
  bool namesSpawn = false;
  const std::optional<std::int32_t> spawnId =
      IntProperty(options.Properties.value_or(Networking::StringMap{}), Networking::HrxDictKeys::SpawnId, namesSpawn);
  const bool ownSpawn = spawnId && SpawnersModule::IsSpawnedProcessOf(*peer, *spawnId);
  // The process of spawn 7 may register a room naming spawn 7 at any permission level. Another
  // peer naming 7 is refused even with a high level. A sender that names no spawn needs the level,
  // and so does one whose spawn id is not a number, since RegisterRoom ties no process to such a
  // room.
  if ((spawnId && !ownSpawn) || (!ownSpawn && !HasRoomRegistrationPermissions(*peer))) {
    message->Respond(SystemMsg::NotPermitted, ResponseStatus::Unauthorized);
    return;
  }
  std::shared_ptr<RegisteredRoom> room = RegisterRoom(peer, std::move(options));
  message->Respond(room->RoomId(), ResponseStatus::Success);
}

void RoomsModule::HandleDestroyRoom(const IncommingMessagePtr& message) {
  // The body of this message is the bare room id, not a packet.
  std::shared_ptr<RegisteredRoom> room = OwnedRoom(message, message->AsInt());
  if (!room) return;
  DestroyRoom(room);
  message->Respond(ResponseStatus::Success);
}

void RoomsModule::HandleSaveRoomOptions(const IncommingMessagePtr& message) {
  SaveRoomOptionsPacket packet;
  message->Deserialize(packet);
  std::shared_ptr<RegisteredRoom> room = OwnedRoom(message, packet.RoomId);
  if (!room) return;
  ChangeRoomOptions(*room, std::move(packet.Options));
  message->Respond(ResponseStatus::Success);
}

void RoomsModule::HandleGetRoomAccess(const IncommingMessagePtr& message) {
  std::shared_ptr<IPeer> peer = message->Peer();
  if (!peer) return;
  RoomAccessRequestPacket packet;
  message->Deserialize(packet);
  std::shared_ptr<RegisteredRoom> room = GetRoom(packet.RoomId);
  if (!room) {
    message->Respond(SystemMsg::RoomDoesNotExist, ResponseStatus::Failed);
    return;
  }
  const std::string& password = room->Options().Password;
  // An empty room password lets everybody through, whatever they sent.
  if (!password.empty() && password != packet.Password) {
    message->Respond(SystemMsg::InvalidPassword, ResponseStatus::Unauthorized);
    return;
  }
  // The decision may come later, so the callback holds the message to answer it then. Any refusal
  // goes back as Unauthorized, with a general error text if no reason was given.
  room->GetAccess(peer, packet.Properties,
                  [message](const RoomAccessPacket* access, const std::optional<std::string>& error) {
                    if (access) {
                      message->Respond(*access, ResponseStatus::Success);
                    } else {
                      message->Respond(error.value_or(RegisteredRoom::UnknownError), ResponseStatus::Unauthorized);
                    }
                  });
}

void RoomsModule::HandleValidateRoomAccess(const IncommingMessagePtr& message) {
  RoomAccessValidatePacket packet;
  message->Deserialize(packet);
  std::shared_ptr<RegisteredRoom> room = OwnedRoom(message, packet.RoomId);
  if (!room) return;
  std::shared_ptr<IPeer> player;
  // On success this also sets player, which the lines below use without a null check, so true must
  // always come with a player.
  if (!room->ValidateAccess(packet.Token, player)) {
    message->Respond(SystemMsg::FailedConfirmTheAccess, ResponseStatus::Unauthorized);
    return;
  }
  UsernameAndPeerIdPacket answer;
  // A player without a user extension is still confirmed, with an empty name.
  if (auto user = player->GetExtension<IUserExtension>()) answer.Username = user->Username();
  answer.PeerId = player->Id();
  message->Respond(answer, ResponseStatus::Success);
}

void RoomsModule::HandlePlayerLeftRoom(const IncommingMessagePtr& message) {
  PlayerLeftRoomPacket packet;
  message->Deserialize(packet);
  std::shared_ptr<RegisteredRoom> room = OwnedRoom(message, packet.RoomId);
  if (!room) return;
  // The peer id comes from the game server and is not checked here; the answer is Success whether
  // or not the room knew that player.
  room->OnPlayerLeft(packet.PeerId);
  message->Respond(ResponseStatus::Success);
}

}  // namespace Vessik::MasterServer

KORVANE_DEFINE_TYPE(Vessik::MasterServer::RoomsModule)
