#pragma once
// A stand-in for the room index in the results tests: the kind of each test room is what
// the test says, and a player counts as admitted while the rooms module hosts it.

#include <map>
#include <string>

#include "game_ops_fixture.h"
#include "gameops/results_ops_module.h"

namespace Korvane::GameOps::Testing {

inline ReportRoom Kind(std::string uid, std::uint32_t gameLevelId = 0, std::string rankedSeason = {}) {
  ReportRoom kind;
  kind.uid = std::move(uid);
  kind.gameLevelId = gameLevelId;
  kind.rankedSeason = std::move(rankedSeason);
  return kind;
}

class ResultsRooms {
 public:
  // Room ids to the kinds the test gives them; rooms without one have none (no level, not
  // ranked, not custom) and a uid of their id.
  std::map<std::int32_t, ReportRoom> kinds;

  ResultsOpsModule& Install(GameOpsFixture& game) {
    auto* module = game.core->GetComponent<ResultsOpsModule>();
    Vessik::MasterServer::RoomsModule* rooms = game.rooms;
    module->Rooms().HasRoom = [rooms](Vessik::Networking::IPeer& peer) {
      for (const auto& [id, room] : rooms->GetAllRooms())
        if (room->Peer().get() == &peer) return true;
      return false;
    };
    module->Rooms().RoomOf = [this, rooms](Vessik::Networking::IPeer& peer,
                                           const std::string& username) -> std::optional<ReportRoom> {
      if (!rooms->HostsUser(peer, username)) return std::nullopt;
      for (const auto& [id, room] : rooms->GetAllRooms()) {
        if (room->Peer().get() != &peer) continue;
        if (const auto kind = kinds.find(id); kind != kinds.end()) return kind->second;
        ReportRoom none;
        none.uid = "room-" + std::to_string(id);
        return none;
      }
      return std::nullopt;
    };
    return *module;
  }
};

}  // namespace Korvane::GameOps::Testing
