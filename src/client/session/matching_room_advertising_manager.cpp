/*
 * Keeps this client on the master's advert channel while the component is enabled and turns each
 * incoming string map into a typed event. Enabling registers the packet handler and then asks to
 * join; disabling undoes both in the same order. The answers come back later through callbacks,
 * which hold an engine::Ref and test it first, because the component may be gone by then.
 */
#include "client/session/matching_room_advertising_manager.h"

#include <charconv>

#include "playerdata/korvane_op_code.h"
#include "client/playerdata/operations/operation_replies.h"
#include "engine/core/debug.h"
#include "masterserver/net/hrx.h"

namespace Korvane {

namespace ms = Vessik::MasterServer;
namespace net = Vessik::Networking;
namespace ser = Vessik::Networking::SerializationExtensions;

namespace {

// The world-local below is declared without arguments, so this wrapper supplies the 15 seconds
// through its member initializer.
struct AdvertTimer {
  FixedCooldownTimer timer{15.0F};
};
engine::WorldLocal<AdvertTimer> advertTimer;

// from_chars stops at the first character it cannot use, so the end check is what refuses "12x",
// and a number too large for T fails through the error code. With "12x" the value has already
// become 12, so it must not be used after false.
template <typename T>
bool ParseWhole(const std::string& text, T& value) {
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc{} && end == text.data() + text.size() && !text.empty();
}

}  // namespace

FixedCooldownTimer& MatchingRoomAdvertisingManager::advertiseCurrentMatchingRoomTimer() { return advertTimer.Get().timer; }

bool MatchingRoomAdvertisingManager::IsAdvertiseCurrentMatchingRoomCooldownFinished() {
  return advertTimer.Get().timer.IsCooldownFinish();
}

void MatchingRoomAdvertisingManager::OnEnable() {
  // Without a connection no handler is registered, and OnDisable then has none to remove.
  if (const auto& connection = ms::Hrx::Connection()) {
    engine::Ref<MatchingRoomAdvertisingManager> self(this);
    registeredHandler_ = connection->SetHandler(KorvaneOpCode::ClientReceiveMatchingRoomAdvertising,
                                                [self](const net::IncommingMessagePtr& message) {
                                                  if (self) self->HandleClientReceiveMatchingRoomAdvertising(message);
                                                });
  }
  JoinChannel();
}

void MatchingRoomAdvertisingManager::OnDisable() {
  if (registeredHandler_) {
    if (const auto& connection = ms::Hrx::Connection()) connection->RemoveHandler(registeredHandler_);
    registeredHandler_ = nullptr;
  }
  LeaveChannel();
}

void MatchingRoomAdvertisingManager::JoinChannel() {
  // Lets one join request run at a time and sends none once joined.
  if (joiningChannel_ || joinedChannel_) return;
  joiningChannel_ = true;
  engine::Ref<MatchingRoomAdvertisingManager> self(this);
  SendToMaster(KorvaneOpCode::JoinMatchingRoomAdvertisingChannel, {},
               [self](net::ResponseStatus status, const net::IncommingMessagePtr&) {
                 if (!self) return;
                 // Cleared whatever the status, so that a refused join can be tried again.
                 self->joiningChannel_ = false;
                 if (status == net::ResponseStatus::Success) self->joinedChannel_ = true;
               });
}

void MatchingRoomAdvertisingManager::LeaveChannel() {
  // A join still awaiting its answer counts too, as the master may already have acted on it.
  if (!joiningChannel_ && !joinedChannel_) return;
  engine::Ref<MatchingRoomAdvertisingManager> self(this);
  SendToMaster(KorvaneOpCode::LeaveMatchingRoomAdvertisingChannel, {},
               [self](net::ResponseStatus status, const net::IncommingMessagePtr&) {
                 if (self && status == net::ResponseStatus::Success) self->joinedChannel_ = false;
               });
}

void MatchingRoomAdvertisingManager::AdvertiseCurrentMatchingRoom() {
  SendToMaster(KorvaneOpCode::AdvertiseCurrentMatchingRoom, {});
}

void MatchingRoomAdvertisingManager::HandleClientReceiveMatchingRoomAdvertising(const net::IncommingMessagePtr& message) {
  net::StringMap advert;
  try {
    // Malformed bytes surface as an exception; catching it here drops this one advert instead of
    // letting the error leave the handler.
    ser::FromBytes(advert, AnswerBytes(message));
  } catch (const std::exception& error) {
    engine::Debug::LogError(std::string("Unreadable room advert: ") + error.what());
    return;
  }
  // Tested after decoding, so unreadable bytes are logged even when nobody subscribes, while the
  // field checks are skipped.
  if (onReceive_.empty()) return;
  const auto username = advert.find("username");
  const auto room = advert.find("roomid");
  const auto rank = advert.find("rank");
  std::int32_t roomId = 0;
  std::uint32_t ladderRank = 0;
  // The lookups must be checked first: the parse calls dereference the iterators and rely on the
  // short circuit.
  if (username == advert.end() || room == advert.end() || rank == advert.end() || !ParseWhole(room->second, roomId) ||
      !ParseWhole(rank->second, ladderRank)) {
    engine::Debug::LogError("A room advert without its user, room or rank");
    return;
  }
  // The whole map goes along, so subscribers can read keys beyond these three.
  onReceive_(username->second, static_cast<LadderRank>(ladderRank), roomId, advert);
}

}  // namespace Korvane

KORVANE_DEFINE_TYPE(Korvane::MatchingRoomAdvertisingManager)
