// The index of registered rooms and the direct ways into them (random join, team access,
// room counts).

#include <algorithm>

#include "gameops/korvane_op_codes.h"
#include "gameops/matching_ops_internal.h"
#include "masterserver/modules/account_names.h"
#include "masterserver/modules/user_extension.h"
#include "masterserver/modules/auth_module.h"
#include "masterserver/modules/rooms/rooms_module.h"
#include "masterserver/modules/spawners/spawn_option_rules.h"
#include "masterserver/net/hrx_dict_keys.h"

namespace Korvane::GameOps {

namespace ms = Vessik::MasterServer;
namespace ser = Vessik::Networking::SerializationExtensions;
using Vessik::Networking::HrxDictKeys;
using Vessik::Networking::IPeer;
using Vessik::Networking::ResponseStatus;
using Vessik::Networking::StringMap;
using Call = GameOpsModule::Call;
using Reply = GameOpsModule::Reply;
using Sender = GameOpsModule::Sender;
using Work = GameOpsModule::Work;
using MatchingWork::Decided;
using MatchingWork::OwnName;
using MatchingWork::Refusal;

namespace {


// Reads one numeric entry, giving nothing when the key is missing or the text fails IsDecimalUpTo.
// That check comes first because stoull throws on text that is no number. Keep most within 32
// bits, since the result is cast down to that width. With most 3, "3" gives 3 and "4" gives
// nothing, which callers treat like an absent entry.
std::optional<std::uint32_t> Number(const StringMap& map, const char* key, std::uint64_t most) {
  const auto it = map.find(key);
  if (it == map.end() || !ms::SpawnOptionRules::IsDecimalUpTo(it->second, most)) return std::nullopt;
  return static_cast<std::uint32_t>(std::stoull(it->second));
}

// Limits what a request may carry before its entries are used: the number of entries, then 32
// bytes for a key and 64 for a value. An empty map passes.
bool BoundedFilters(const StringMap& filters) {
  if (filters.size() > MatchingOpsModule::kMaxFilters) return false;
  for (const auto& [key, value] : filters) {
    if (key.size() > 32 || value.size() > 64) return false;
  }
  return true;
}


}  // namespace

// The count is clamped before the cast, so a room registered with zero or negative places still
// gets room for one place's names instead of a huge unsigned capacity.
MatchingOpsModule::AdmittedNames::AdmittedNames(std::int32_t places)
    : capacity_(static_cast<std::size_t>(std::clamp(places, 1, kMaxPlaces)) * kNamesPerPlace) {}

// Gives the name a fresh number. A name coming back first loses its old entry in left_, otherwise
// Trim could drop it while it is in the room.
void MatchingOpsModule::AdmittedNames::Join(const std::string& key) {
  if (const auto known = admitted_.find(key); known != admitted_.end()) left_.erase(known->second);
  admitted_[key] = ++next_;
  Trim();
}

// Keeps the name admitted and only marks it as droppable, filed under its admission number. A name
// that was not admitted is ignored.
void MatchingOpsModule::AdmittedNames::Leave(const std::string& key) {
  const auto known = admitted_.find(key);
  if (known == admitted_.end()) return;
  left_[known->second] = key;
  Trim();
}

void MatchingOpsModule::AdmittedNames::Trim() {
  // Those still in the room stay whatever the count; the room's own limit bounds them.
  while (admitted_.size() > capacity_ && !left_.empty()) {
    // left_ is walked from its first entry, and the name must be erased from admitted_ before the
    // left_ entry holding it goes. With capacity 2, names a, b and c admitted and a marked as
    // left, a is dropped and b and c stay.
    admitted_.erase(left_.begin()->second);
    left_.erase(left_.begin());
  }
}

// Condenses a matching room into the values the index searches by. A custom room gets an empty
// key, so it cannot be found under the key of a regular queue.
MatchingOpsModule::RoomKind MatchingOpsModule::KindOf(const MatchingRoom& room) const {
  RoomKind kind;
  kind.mapType = room.mapType;
  kind.custom = room.type == MatchingTypes::CustomPvp;
  kind.key = kind.custom ? std::string() : room.key;
  kind.season = room.args.rankedBattleSeasonIdentifier;
  kind.gameModeIndex = room.args.gameModeIndex;
  kind.gameLevelId = room.args.gameLevelId;
  return kind;
}

// Indexes a new room and follows who enters and leaves it. The kind comes from spawnKinds_ when
// the room's spawn id is known there, else from the room's own properties.
void MatchingOpsModule::OnRoomRegistered(ms::RegisteredRoom& room) {
  const StringMap properties = room.Options().Properties.value_or(StringMap{});
  RoomKind kind;
  bool reserved = false;
  const auto spawnId = Number(properties, HrxDictKeys::SpawnId.data(), 0x7FFFFFFF);
  if (const auto spawned = spawnId ? spawnKinds_.find(static_cast<std::int32_t>(*spawnId)) : spawnKinds_.end();
      spawned != spawnKinds_.end()) {
    // The kind is copied out before its entry is erased. Each entry serves one registration, and
    // the room starts out reserved, which keeps FindPublicRoom from offering it.
    kind = spawned->second;
    spawnKinds_.erase(spawned);
    reserved = true;
  } else {
    // A room the master did not spawn says what it is in its properties.
    kind.mapType = static_cast<std::int32_t>(Number(properties, "mapType", 3).value_or(0));
    kind.gameModeIndex = Number(properties, MatchingKeys::GameModeIndex, 255);
    kind.gameLevelId = Number(properties, MatchingKeys::GameLevelId, 0xFFFFFFFFu);
    if (kind.mapType == 2) {
      // The key follows from the map type: type 1 with level 12 gives "PVE:12", and type 0 with
      // mode 4 gives "PVP:4". When the level or mode it needs is missing the key stays empty.
      kind.key = MatchingTypes::SafeZone;
    } else if ((kind.mapType == 1 || kind.mapType == 3) && kind.gameLevelId) {
      kind.key = "PVE:" + std::to_string(*kind.gameLevelId);
    } else if (kind.mapType == 0 && kind.gameModeIndex) {
      kind.key = "PVP:" + std::to_string(*kind.gameModeIndex);
    }
  }
  const std::int32_t id = room.RoomId();
  // The entry must stand before the handlers below are subscribed, as they look it up by room id.
  // Registering the same id again replaces the former entry.
  index_[id] = IndexedRoom{NewRoomUid(), std::move(kind), AdmittedNames(room.Options().MaxPlayers), reserved};
  // The handlers may outlive this module, so they hold a weak reference and check both that it
  // locks and that the pointer inside is still set.
  const std::weak_ptr<MatchingOpsModule*> weak = self_;
  for (const bool joined : {true, false}) {
    (joined ? room.PlayerJoined() : room.PlayerLeft()).Subscribe([weak, id, joined](IPeer& peer) {
      const auto self = weak.lock();
      if (!self || !*self) return;
      const auto user = peer.GetExtension<ms::IUserExtension>();
      // The entry is looked up afresh at each event rather than held by reference, because the
      // room may have left the index by then.
      const auto it = (*self)->index_.find(id);
      if (!user || it == (*self)->index_.end()) return;
      const std::string key = ms::UsernameKey(user->Username());
      if (joined) {
        it->second.admitted.Join(key);
      } else {
        it->second.admitted.Leave(key);
      }
    });
  }
}

// Handlers still subscribed to the room find no entry after this and do nothing.
void MatchingOpsModule::OnRoomDestroyed(ms::RegisteredRoom& room) { index_.erase(room.RoomId()); }

// Returns the first indexed room that is public, has enough places, is neither custom nor
// reserved, and fits the key and filters. An empty key matches any room, and null filters skip the
// filter checks.
std::shared_ptr<ms::RegisteredRoom> MatchingOpsModule::FindPublicRoom(const std::string& key, std::int32_t places,
                                                                      const StringMap* filters) {
  if (!rooms_) return nullptr;
  for (const auto& [id, indexed] : index_) {
    const auto room = rooms_->GetRoom(id);
    if (!room || !room->Options().IsPublic || !room->CanAccommodate(places) || indexed.kind.custom || indexed.reserved)
      continue;
    if (!key.empty() && indexed.kind.key != key) continue;
    if (filters) {
      // A filter that is missing or out of range is not applied, so a "mapType" of "9" leaves the
      // type open instead of matching nothing.
      const auto type = Number(*filters, "mapType", 3);
      const auto mode = Number(*filters, MatchingKeys::GameModeIndex, 255);
      const auto level = Number(*filters, MatchingKeys::GameLevelId, 0xFFFFFFFFu);
      if (type && static_cast<std::int32_t>(*type) != indexed.kind.mapType) continue;
      // These are optionals: a room whose mode is unknown differs from any mode asked for and is
      // passed over. The level works the same way.
      if (mode && indexed.kind.gameModeIndex != mode) continue;
      if (level && indexed.kind.gameLevelId != level) continue;
    }
    return room;
  }
  return nullptr;
}

// Asks the room for one access per player. The sender's goes out as the answer to the message,
// while those of team mates arrive as pushes. Without a team, or with withTeam false, only the
// sender gets one.
void MatchingOpsModule::AccessForTeam(const Vessik::Networking::IncommingMessagePtr& message, const std::string& sender,
                                      const std::shared_ptr<ms::RegisteredRoom>& room, bool withTeam) {
  const std::weak_ptr<MatchingOpsModule*> weak = self_;
  const auto peer = message->Peer();
  if (!peer) return;
  const std::string senderKey = ms::UsernameKey(sender);
  std::vector<std::string> mates;
  std::uint64_t teamId = 0;
  if (withTeam) {
    if (Team* team = TeamOfUser(senderKey)) {
      teamId = team->id;
      for (const std::string& member : team->members) {
        // The sender is left out of the mates, since its own access is requested separately below
        // and would otherwise be asked for twice.
        if (ms::UsernameKey(member) != senderKey) mates.push_back(member);
      }
    }
  }
  StringMap properties;
  // The access carries the team id only when there is a team; 0 stands for none.
  if (teamId != 0) properties["Team"] = std::to_string(teamId);
  room->GetAccess(peer, properties, [message](const ms::RoomAccessPacket* access, const std::optional<std::string>& error) {
    if (access) {
      message->Respond(*access, ResponseStatus::Success);
    } else {
      message->Respond(error.value_or(ms::RegisteredRoom::UnknownError), ResponseStatus::Failed);
    }
  });
  // Mates are served one by one. One who is not signed in is skipped, and a refused access for one
  // mate is dropped without touching the sender's answer or the others.
  for (const std::string& mate : mates) {
    const auto user = auth_ ? auth_->GetLoggedInUser(mate) : nullptr;
    const std::shared_ptr<IPeer> matePeer = user ? SharedPeer(user->Peer()) : nullptr;
    if (!matePeer) continue;
    room->GetAccess(matePeer, properties, [weak, mate](const ms::RoomAccessPacket* access, const std::optional<std::string>&) {
      const auto self = weak.lock();
      if (access && self && *self) {
        (*self)->Core().PushToUser(mate, MatchingOpCode::ClientObtainRoomAccessWithTeam, access->ToBytes());
      }
    });
  }
}

void MatchingOpsModule::RegisterRooms(GameOpsModule& core) {
  for (const bool withTeam : {false, true}) {
    // Both random joins share this handler. It picks a room while handling the request, and the
    // access itself is asked for later in the deferred reply.
    core.Handle(withTeam ? MatchingOpCode::JoinRandomRoomWithTeam : MatchingOpCode::JoinRandomRoom, Sender::Self,
                Live([this, withTeam](Call& call) -> std::optional<Work> {
                  StringMap filters;
                  try {
                    Vessik::Networking::EndianBinaryReader reader(Vessik::Networking::EndianBitConverter::Big,
                                                                  call.message->AsBytes());
                    filters = ser::ReadDictionary(reader);
                  } catch (const std::exception&) {
                    return std::nullopt;
                  }
                  if (!BoundedFilters(filters)) return std::nullopt;
                  const std::string self = OwnName(call);
                  const std::string key = ms::UsernameKey(self);
                  Team* team = withTeam ? TeamOfUser(key) : nullptr;
                  // Only the first member of the team may bring it into a room. A player without a
                  // team passes and is counted as one place.
                  if (withTeam && team && ms::UsernameKey(team->members.front()) != key) {
                    return Refusal(MatchingMsg::YouAreNotTeamLeader);
                  }
                  const auto places = static_cast<std::int32_t>(team ? team->members.size() : 1);
                  const auto room = FindPublicRoom("", places, &filters);
                  if (!room) return Decided(Reply::Refused(ResponseStatus::NotHandled, ""));
                  const std::weak_ptr<MatchingOpsModule*> weak = self_;
                  const std::int32_t roomId = room->RoomId();
                  return [weak, self, roomId, withTeam](const Call& call) {
                    Reply reply = Reply::Ok();
                    // The reply is deferred because AccessForTeam answers the message itself once
                    // the room has granted or refused the access.
                    reply.deferred = true;
                    reply.then = [weak, self, roomId, withTeam, message = call.message] {
                      const auto alive = weak.lock();
                      if (!alive || !*alive) return;
                      // Only the room's id was kept, so the room is fetched again here: it may
                      // have closed since it was chosen.
                      const auto room = (*alive)->rooms_->GetRoom(roomId);
                      if (!room) {
                        message->Respond(ResponseStatus::NotHandled);
                        return;
                      }
                      (*alive)->AccessForTeam(message, self, room, withTeam);
                    };
                    return reply;
                  };
                }));
  }

  core.Handle(MatchingOpCode::GetRoomAccessesWithTeam, Sender::Self, Live([this](Call& call) -> std::optional<Work> {
    ms::RoomAccessRequestPacket request;
    try {
      Vessik::Networking::SerializablePacket::FromBytes(call.message->AsBytes(), request);
    } catch (const std::exception&) {
      return std::nullopt;
    }
    // The password limit is in bytes: a UTF-8 character takes up to four, hence the factor.
    if (request.Password.size() > kPasswordMaxChars * 4 || !BoundedFilters(request.Properties)) return std::nullopt;
    const std::string self = OwnName(call);
    const std::string key = ms::UsernameKey(self);
    Team* team = TeamOfUser(key);
    // A team's access is for its leader to ask. A sender without a team goes on alone.
    if (team && ms::UsernameKey(team->members.front()) != key) return Refusal(MatchingMsg::YouAreNotTeamLeader);
    const auto room = rooms_ ? rooms_->GetRoom(request.RoomId) : nullptr;
    if (!room) return Refusal(GameOpsMsg::InvalidRequest);
    // A room without a password ignores whatever the request sends. This comes before the check of
    // places, so a wrong password is answered as such even when the room is full.
    if (!room->Options().Password.empty() && room->Options().Password != request.Password) {
      return Refusal(MatchingMsg::InvalidPassword);
    }
    // A room spawned for a matching party holds its places for the party until their
    // accesses are asked for.
    const IndexedRoom* indexed = Indexed(request.RoomId);
    if ((indexed && indexed->reserved) ||
        !room->CanAccommodate(static_cast<std::int32_t>(team ? team->members.size() : 1))) {
      return Refusal(MatchingMsg::RoomIsAlreadyFull);
    }
    const std::weak_ptr<MatchingOpsModule*> weak = self_;
    const std::int32_t roomId = request.RoomId;
    return [weak, self, roomId](const Call& call) {
      Reply reply = Reply::Ok();
      reply.deferred = true;
      reply.then = [weak, self, roomId, message = call.message] {
        const auto alive = weak.lock();
        if (!alive || !*alive) return;
        // The room is looked up again by id, since it can be destroyed between the checks above
        // and this step.
        const auto room = (*alive)->rooms_->GetRoom(roomId);
        if (!room) {
          message->Respond(GameOpsMsg::InvalidRequest, ResponseStatus::Failed);
          return;
        }
        (*alive)->AccessForTeam(message, self, room, true);
      };
      return reply;
    };
  }));

  // Counts the indexed rooms that can take the given number of players. Unlike FindPublicRoom it
  // also counts custom, reserved and non-public rooms, and of the filters it applies only the map
  // type.
  core.Handle(MatchingOpCode::GetConcurrentRoomCount, Sender::Anyone, [this](Call& call) -> std::optional<Work> {
    std::int16_t slots = 0;
    StringMap filters;
    try {
      Vessik::Networking::EndianBinaryReader reader(Vessik::Networking::EndianBitConverter::Big, call.message->AsBytes());
      slots = reader.ReadInt16();
      filters = ser::ReadDictionary(reader);
    } catch (const std::exception&) {
      return std::nullopt;
    }
    if (!BoundedFilters(filters)) return std::nullopt;
    const auto type = Number(filters, "mapType", 3);
    std::int32_t count = 0;
    // A negative slot count is not an error: it is answered with 0.
    if (rooms_ && slots >= 0) {
      for (const auto& [id, indexed] : index_) {
        const auto room = rooms_->GetRoom(id);
        if (room && (!type || static_cast<std::int32_t>(*type) == indexed.kind.mapType) && room->CanAccommodate(slots)) ++count;
      }
    }
    std::vector<std::uint8_t> answer(4);
    // Writes the count as four bytes, highest first: 258 becomes 0, 0, 1, 2.
    for (int i = 0; i < 4; ++i) answer[i] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(count) >> (8 * (3 - i)));
    return Decided(Reply::Ok(std::move(answer)));
  });
}

}  // namespace Korvane::GameOps
