#pragma once
// The family of the mission board, a module beside GameOpsModule:
//   5101 the missions the player may accept now, and today's daily count;
//   5102 accept, 5103 decline, 5105 complete, 5403 complete at once for a fee: each answers
//        the mission-state list (the 5106 form) and pushes what changed (5025, 5600);
//   5104 counted progress from the phone (its own missions that are not server-
//        authoritative) or from a game server (players admitted to its rooms); no answer.
//
// Progress senders never reset their counts while their state objects live, so the master
// keeps, per sender, user and mission, the counts last reported (the high-water marks) and
// applies only the increase; a count below the mark is an older report arriving late and
// adds nothing. A mark is dropped only when the sender starts over: with every mission-state
// list the master sends it (the answers of 5100 and of the board's changes, and 5106), as it
// then counts from the stored states again (ResetProgressMarks).

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "gameops/economy_store.h"
#include "gameops/family_modules.h"
#include "gameops/mission_steps.h"

namespace Vessik::MasterServer {
class AuthModule;
}

namespace Korvane::GameOps {

class MissionOpsModule final : public GameOpsFamily {
  KORVANE_DECLARE_TYPE(MissionOpsModule, GameOpsFamily, "Korvane.GameOps.MissionOpsModule")

 public:
  static constexpr std::size_t kMaxProgressInfos = 64;
  static constexpr std::uint32_t kMaxProgressDelta = kMaxMissionStep;

  MissionOpsModule();

  // Main thread: forgets the marks of that sender for the user; the 5100 of a game server
  // calls it, as the sender's states start again from the stored ones.
  void ResetProgressMarks(Vessik::Networking::IPeer& sender, const std::string& username);

  // Main thread: on the user's strand, a new day's refresh and the missions the record's
  // level hands the player now join those in progress; a changed list goes to the phone
  // as 5106. Sign-in calls it, and so does a report or solo game that raised the level.
  void RefreshTriggeredMissions(const std::string& username);

 protected:
  void Register(GameOpsModule& core) override;
  void OnDestroy() override;

 private:
  // (sender peer id, user key, mission) -> counts last reported, per condition.
  using MarkKey = std::tuple<std::int32_t, std::string, std::uint32_t>;
  std::map<MarkKey, std::vector<std::uint32_t>> marks_;
  std::shared_ptr<EconomyStore> store_;
  // A closed connection's marks go with it.
  engine::EventToken disconnectedToken_;
  engine::Ref<Vessik::MasterServer::AuthModule> auth_;
};

}  // namespace Korvane::GameOps
