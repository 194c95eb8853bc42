// The advert channel of cooperative matching rooms: members receive every advert a player
// in a gathering room sends, built by the master from the room alone.

#include "gameops/korvane_op_codes.h"
#include "gameops/matching_ops_internal.h"
#include "masterserver/modules/account_names.h"
#include "masterserver/modules/user_extension.h"

namespace Korvane::GameOps {

namespace ms = Vessik::MasterServer;
namespace ser = Vessik::Networking::SerializationExtensions;
using Vessik::Networking::ResponseStatus;
using Vessik::Networking::StringMap;
using Call = GameOpsModule::Call;
using Reply = GameOpsModule::Reply;
using Sender = GameOpsModule::Sender;
using Work = GameOpsModule::Work;
using MatchingWork::Decided;
using MatchingWork::OwnName;
using MatchingWork::Refusal;

// Keeps the set of listening users and turns a player's advertise request into a push to each of
// them. The join and leave handlers change advertChannel_; the advertise handler checks the
// sender's room, builds the advert and returns work that adds the rank, and the reply's `then`
// does the pushing. A sender need not be in the channel.
void MatchingOpsModule::RegisterAdverts(GameOpsModule& core) {
  for (const bool join : {true, false}) {
    core.Handle(join ? MatchingOpCode::JoinMatchingRoomAdvertisingChannel : MatchingOpCode::LeaveMatchingRoomAdvertisingChannel,
                Sender::Self, Live([this, join](Call& call) -> std::optional<Work> {
                  if (call.message->HasData()) return std::nullopt;
                  const std::string key = ms::UsernameKey(OwnName(call));
                  if (join) {
                    advertChannel_.insert(key);
                  } else {
                    advertChannel_.erase(key);
                  }
                  return Decided(Reply::Ok());
                }));
  }

  core.Handle(MatchingOpCode::AdvertiseCurrentMatchingRoom, Sender::Self, Live([this](Call& call) -> std::optional<Work> {
    if (call.message->HasData()) return std::nullopt;
    const std::string self = OwnName(call);
    const std::string key = ms::UsernameKey(self);
    const auto at = roomOfUser_.find(key);
    // The at() call throws for an unknown id, so roomOfUser_ must name only rooms that
    // matchingRooms_ still holds.
    const MatchingRoom* room = at == roomOfUser_.end() ? nullptr : matchingRooms_.at(at->second).get();
    // An advert from outside a gathering cooperative room, or too soon after the last one,
    // is dropped quietly: the phone sends it without waiting for an answer.
    const double now = Core().Realtime();
    const auto last = lastAdvert_.find(key);
    if (!room || room->type != MatchingTypes::Pve || room->status != MatchingRoomStatus::Matching ||
        (last != lastAdvert_.end() && now - last->second < Settings.advertIntervalSeconds)) {
      return Decided(Reply::Ok());
    }
    // Only an advert that passed the checks sets the time, so dropped ones do not prolong the
    // wait: with an interval of 10 seconds and requests at 0, 6 and 12, the one at 6 is dropped
    // and the one at 12 goes out.
    lastAdvert_[key] = now;
    StringMap advert{{"username", self},
                     {"roomid", std::to_string(room->id)},
                     {"mapType", "1"},
                     {"gameLevelId", std::to_string(room->args.gameLevelId.value_or(0))}};
    const std::weak_ptr<MatchingOpsModule*> weak = self_;
    return [this, weak, advert = std::move(advert)](const Call& call) mutable {
      // The rank is 0 when no LadderRankOf has been set.
      advert["rank"] = std::to_string(LadderRankOf ? LadderRankOf(call.username) : 0);
      Reply reply = Reply::Ok();
      reply.then = [weak, advert = std::move(advert)] {
        // The module may be gone by the time this runs; the push is then dropped. The channel is
        // read here and not at the request, so a user who left in between is passed over.
        const auto alive = weak.lock();
        if (!alive || !*alive) return;
        const std::vector<std::uint8_t> data = ser::ToBytes(advert);
        for (const std::string& member : (*alive)->advertChannel_) {
          (*alive)->Core().PushToUser(member, MatchingOpCode::ClientReceiveMatchingRoomAdvertising, data);
        }
      };
      return reply;
    };
  }));
}

}  // namespace Korvane::GameOps
