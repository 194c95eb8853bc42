/*
 * Tracks each peer's seat in a room by moving it between containers. Ask puts the peer into
 * requestsInProgress_ and sends the question to the game server; a good answer turns that entry
 * into one in unconfirmedAccesses_, keyed by token. ValidateAccess moves it on to accessesInUse_
 * and players_, both keyed by peer id, and OnPlayerLeft removes it there. Occupied adds up the
 * three stages, and the capacity checks rest on that sum, so a seat counts from the moment it is
 * asked for.
 */
#include "masterserver/modules/rooms/registered_room.h"

#include <algorithm>
#include <cctype>
#include <exception>
#include <string_view>
#include <utility>

#include "engine/core/time.h"
#include "masterserver/modules/system_msg.h"
#include "masterserver/modules/user_extension.h"
#include "masterserver/net/hrx_dict_keys.h"
#include "masterserver/net/hrx_op_codes.h"
#include "masterserver/net/incomming_message.h"
#include "masterserver/net/logging.h"
#include "masterserver/net/refusal_text.h"
#include "masterserver/net/system_terms.h"

namespace Vessik::MasterServer {

using Networking::IncommingMessagePtr;
using Networking::IPeer;
using Networking::ResponseStatus;

// Cuts the blanks off both ends, lowers the rest and compares it whole. For "  True " first is 2
// and last is 5, so four characters are kept and the result is true; "true x" gives false, as does
// a text that is empty or all blanks.
bool ParseRoomFlag(const std::string& text) {
  constexpr std::string_view kBlanks = " \t\r\n\v\f";
  const std::size_t first = text.find_first_not_of(kBlanks);
  if (first == std::string::npos) return false;
  const std::size_t last = text.find_last_not_of(kBlanks);
  std::string word = text.substr(first, last - first + 1);
  // Taken as unsigned char because std::tolower is undefined for negative values, which a plain
  // char can hold for non-ASCII text.
  std::transform(word.begin(), word.end(), word.begin(), [](unsigned char c) { return std::tolower(c); });
  return word == "true";
}

RegisteredRoom::RegisteredRoom(std::int32_t roomId, std::shared_ptr<IPeer> peer, RoomOptions options)
    : options_(std::move(options)), roomId_(roomId), peer_(std::move(peer)) {
  // When the properties hold the flag, it overrides the IsPublic that came with the options;
  // without the entry that value stands.
  if (options_.Properties) {
    auto flag = options_.Properties->find(std::string(Networking::HrxDictKeys::IsPublic));
    if (flag != options_.Properties->end()) options_.IsPublic = ParseRoomFlag(flag->second);
  }
}

double RegisteredRoom::Now() { return engine::Time::realtimeSinceStartupAsDouble(); }

// Computed from the options as they are now. With a period of 10 at time 100 the result is 110; a
// later change of the options does not move a timeout already stored.
double RegisteredRoom::Expiry() const { return Now() + static_cast<double>(options_.AccessTimeoutPeriod); }

RegisteredRoom::RoomAccessData* RegisteredRoom::FindUnconfirmed(std::int32_t peerId) {
  // The cast is sound because this overload is called on a non-const room; it lets both forms
  // share one search.
  return const_cast<RoomAccessData*>(std::as_const(*this).FindUnconfirmed(peerId));
}

// Goes through all entries, since the map is keyed by token and not by peer. The pointer is good
// until that entry is erased.
const RegisteredRoom::RoomAccessData* RegisteredRoom::FindUnconfirmed(std::int32_t peerId) const {
  for (const auto& [token, data] : unconfirmedAccesses_)
    if (data.PeerId == peerId) return &data;
  return nullptr;
}

bool RegisteredRoom::HasAskedForAccess(std::int32_t peerId) const {
  return requestsInProgress_.contains(peerId) || players_.contains(peerId) || FindUnconfirmed(peerId) != nullptr;
}

bool RegisteredRoom::IsUnusableToken(const std::string& token) const {
  if (token.empty() || unconfirmedAccesses_.contains(token)) return true;
  // Admitted accesses are keyed by peer id, so their tokens have to be compared one by one.
  return std::any_of(accessesInUse_.begin(), accessesInUse_.end(),
                     [&token](const auto& entry) { return entry.second.Token == token; });
}

// Waiting requests, admitted players and unpresented tokens each take a seat: 1 waiting, 4
// admitted and 2 tokens make 7.
std::int32_t RegisteredRoom::Occupied() const {
  return static_cast<std::int32_t>(requestsInProgress_.size() + accessesInUse_.size() + unconfirmedAccesses_.size());
}

// A MaxPlayers of 0 means no limit. With 10 places and 7 occupied, 3 more fit (10 >= 10) but 4 do
// not (10 >= 11 fails).
bool RegisteredRoom::CanAccommodate(std::int32_t playerCount) const {
  return options_.MaxPlayers == 0 || options_.MaxPlayers >= playerCount + Occupied();
}

void RegisteredRoom::GetAccess(const std::shared_ptr<IPeer>& peer, GetAccessCallback callback) {
  GetAccess(peer, Networking::StringMap{}, std::move(callback));
}

void RegisteredRoom::GetAccess(const std::shared_ptr<IPeer>& peer, const Networking::StringMap& properties,
                               GetAccessCallback callback) {
  const std::int32_t peerId = peer->Id();
  if (requestsInProgress_.contains(peerId)) {
    callback(nullptr, std::string(AlreadyRequested));
    return;
  }
  if (players_.contains(peerId)) {
    callback(nullptr, std::string(AlreadyInRoom));
    return;
  }
  if (RoomAccessData* held = FindUnconfirmed(peerId)) {
    // Asking again is not a second seat: the same token, with its time renewed.
    held->Timeout = Expiry();
    callback(&held->Access, std::nullopt);
    return;
  }
  // Checked after the held token, so a peer that already has its seat can renew it in a full room.
  // With MaxPlayers 4 and 4 occupied, a newcomer is refused.
  if (options_.MaxPlayers > 0 && Occupied() >= options_.MaxPlayers) {
    callback(nullptr, std::string(RoomIsFull));
    return;
  }
  Ask(peer, std::nullopt, properties, std::move(callback));
}

bool RegisteredRoom::GetMultipleAccesses(std::vector<std::shared_ptr<IPeer>>& peers,
                                         const std::vector<std::uint8_t>& data, PeerGetAccessCallback callback) {
  return GetMultipleAccesses(peers, data, Networking::StringMap{}, std::move(callback));
}

bool RegisteredRoom::GetMultipleAccesses(std::vector<std::shared_ptr<IPeer>>& peers,
                                         const std::vector<std::uint8_t>& data, const Networking::StringMap& properties,
                                         PeerGetAccessCallback callback) {
  if (!CanAccommodate(static_cast<std::int32_t>(peers.size()))) return false;

  // Runs from the back, so erasing entry i moves only entries already visited and the remaining
  // indexes stay right.
  for (std::size_t i = peers.size(); i-- > 0;) {
    // A copy of the pointer, not a reference, because the entry it comes from may be erased below.
    const std::shared_ptr<IPeer> peer = peers[i];
    const std::int32_t peerId = peer->Id();
    if (requestsInProgress_.contains(peerId)) {
      callback(peer, nullptr, std::string(AlreadyRequested));
    } else if (players_.contains(peerId)) {
      callback(peer, nullptr, std::string(AlreadyInRoom));
    } else if (RoomAccessData* held = FindUnconfirmed(peerId)) {
      held->Timeout = Expiry();
      callback(peer, &held->Access, std::nullopt);
    } else {
      continue;
    }
    peers.erase(peers.begin() + static_cast<std::ptrdiff_t>(i));
  }

  // Only peers without a seat are left. Room for the whole group was checked at the start, so it
  // is not checked again for each peer.
  for (std::size_t i = peers.size(); i-- > 0;) {
    const std::shared_ptr<IPeer> peer = peers[i];
    Ask(peer, data, properties,
        [callback, peer](const RoomAccessPacket* access, const std::optional<std::string>& error) {
          callback(peer, access, error);
        });
  }
  return true;
}

void RegisteredRoom::Ask(const std::shared_ptr<IPeer>& peer, const std::optional<std::vector<std::uint8_t>>& data,
                         const Networking::StringMap& properties, GetAccessCallback callback) {
  const std::int32_t peerId = peer->Id();
  RoomAccessProvideCheckPacket packet;
  packet.PeerId = peerId;
  packet.RoomId = roomId_;
  packet.Properties = properties;
  packet.Data = data;
  if (auto user = peer->GetExtension<IUserExtension>()) packet.Username = user->Username();

  // Marked before sending: a connection that is down answers at once.
  requestsInProgress_.insert(peerId);
  // Weak, so a pending question does not keep the room alive. If no shared_ptr owned the room this
  // would be empty, and even a good answer would end as a room that does not exist.
  std::weak_ptr<RegisteredRoom> weak = weak_from_this();
  std::weak_ptr<IPeer> player = peer;
  peer_->SendMessage(Networking::HrxOpCodes::ProvideRoomAccessCheck, packet,
                     [weak, player, peerId, callback = std::move(callback)](ResponseStatus status,
                                                                            const IncommingMessagePtr& response) {
                       std::shared_ptr<RegisteredRoom> room = weak.lock();
                       // Done before the answer is looked at, so a refusal or an unreadable body
                       // also frees the seat and lets the peer ask again.
                       if (room) room->requestsInProgress_.erase(peerId);
                       if (auto refusal =
                               Networking::Refusal(status, response, Networking::AnswerBody::Required, UnknownError))
                         return callback(nullptr, *refusal);
                       RoomAccessPacket access;
                       try {
                         response->Deserialize(access);
                       } catch (const std::exception&) {
                         callback(nullptr, Networking::SystemTerms::Translate(UnknownError));
                         return;
                       }
                       // The flag is needed besides the pointer, because a destroyed room can
                       // still be held by someone else.
                       if (!room || room->isDestroyed_) {
                         // The game server answered after its room went away: the token could never be confirmed.
                         callback(nullptr, std::string(SystemMsg::RoomDoesNotExist));
                         return;
                       }
                       if (room->IsUnusableToken(access.Token)) {
                         // Stored, it would replace another player's access or make two
                         // players share one. The token itself is not logged.
                         Networking::Logs::Error("Room " + std::to_string(room->roomId_) +
                                                 ": the game server answered an empty or already issued token");
                         callback(nullptr, std::string(SystemMsg::InternalServerError));
                         return;
                       }
                       // The entry is made in a statement of its own, so the token is copied as
                       // the key before the next line moves the packet away.
                       RoomAccessData& stored = room->unconfirmedAccesses_[access.Token];
                       stored = RoomAccessData{std::move(access), player, peerId, room->Expiry()};
                       // Points into the map, not at a copy, so it holds only while the token
                       // stays unconfirmed.
                       callback(&stored.Access, std::nullopt);
                     });
}

// Turns a token into an admission. On every false return `peer` is left as the caller passed it.
bool RegisteredRoom::ValidateAccess(const std::string& token, std::shared_ptr<IPeer>& peer) {
  auto found = unconfirmedAccesses_.find(token);
  if (found == unconfirmedAccesses_.end()) return false;
  RoomAccessData data = std::move(found->second);
  // Erased before the checks below, so a token is used up even when it has expired or its player
  // is gone. A second try with it finds nothing.
  unconfirmedAccesses_.erase(found);
  // The sweep runs once a second; a token past its time must not slip through before it.
  if (data.Timeout < Now()) return false;

  std::shared_ptr<IPeer> player = data.Peer.lock();
  if (!player || !player->IsConnected()) return false;
  // Both maps are filled before PlayerJoined is raised, so subscribers already see the player in
  // HasPlayer and OnlineCount.
  accessesInUse_[data.PeerId] = std::move(data.Access);
  players_[data.PeerId] = player;
  peer = player;
  playerJoined_(*player);
  return true;
}

// Ends an admission. A peer that is still waiting or only holds a token is not in players_, so no
// event is raised for it and its seat stays.
void RegisteredRoom::OnPlayerLeft(std::int32_t peerId) {
  accessesInUse_.erase(peerId);
  auto found = players_.find(peerId);
  if (found == players_.end()) return;
  // Takes over the reference before the erase, so the peer is still alive when PlayerLeft is
  // raised.
  std::shared_ptr<IPeer> player = std::move(found->second);
  players_.erase(found);
  playerLeft_(*player);
}

void RegisteredRoom::ClearTimedOutAccesses() {
  const double now = Now();
  // Uses the same strict comparison as ValidateAccess: a token with timeout 110 is still good at
  // exactly 110 and goes at any later time.
  std::erase_if(unconfirmedAccesses_, [now](const auto& entry) { return entry.second.Timeout < now; });
}

void RegisteredRoom::Destroy() {
  // Set first, so an answer from the game server that arrives during or after the Destroyed
  // handlers can no longer issue a token.
  isDestroyed_ = true;
  // Raised before anything is cleared, so handlers still see the room's tokens and counts.
  destroyed_(*this);
  unconfirmedAccesses_.clear();
  playerJoined_.Clear();
  playerLeft_.Clear();
  // Cleared last, after its event has been raised; a second Destroy would not reach the same
  // subscribers again.
  destroyed_.Clear();
}

}  // namespace Vessik::MasterServer
