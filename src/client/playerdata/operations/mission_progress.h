#pragma once
// Counting mission progress where it happens and sending it to the master:
//   MissionManager        on the game server, every joined player's missions, counting the
//                         events the match rules report by player and identifier; submitted
//                         once at the match's end;
//   ClientMissionManager  on the phone, the signed-in player's missions that are not
//                         server-authoritative, counting the events the phone reports.
// Counts are sent as the steps counted since the states were loaded (never reset after a
// send: the master applies only what rose since the sender's last report), so a resent
// report never counts twice. Each condition state registers with its manager for the events
// named by its condition's identifier.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "client/playerdata/operations/mission_state.h"
#include "client/playerdata/operations/player_operations.h"
#include "engine/net/network_writer.h"

namespace Korvane {

struct MissionProgressionInfo {
  std::uint32_t missionItemID = 0;
  std::vector<std::uint32_t> progressions;  // the unsubmitted steps per condition

  explicit MissionProgressionInfo(const MissionState& state);
  MissionProgressionInfo() = default;
  void Serialize(engine::NetworkWriter& writer) const;
  static MissionProgressionInfo Deserialize(engine::NetworkReader& reader);
};

struct MissionProgressionInfos {
  std::vector<MissionProgressionInfo> infos;

  MissionProgressionInfos() = default;
  // One info per state, in order, that has unsubmitted steps.
  explicit MissionProgressionInfos(const MissionStateList& states);
  void Serialize(engine::NetworkWriter& writer) const;
  static MissionProgressionInfos Deserialize(engine::NetworkReader& reader);
};

// The condition states registered for each progression identifier: an event runs every
// one's HandleProgression.
using MissionProgressCallbacks = std::map<std::string, std::vector<MissionConditionState*>>;

class MissionManager {
 public:
  // The match scene's manager of this world.
  static MissionManager& instance();

  // A second state of the same mission replaces the first, which stops counting. Empty
  // names, null states and states without their mission item are ignored.
  void ManageMissionState(const std::string& username, std::shared_ptr<MissionState> state);
  void RegisterMissionConditionStateChecking(const std::string& username, const std::string& identifier,
                                             MissionConditionState* onProgress);
  void UnregisterMissionConditionStateChecking(const std::string& username, const std::string& identifier,
                                               MissionConditionState* onProgress);
  // Every condition registered for the player and `identifier` advances by one.
  void TryProgressMission(const std::string& username, const std::string& identifier);
  MissionProgressionInfos GetMissionProgressionInfos(const std::string& username) const;
  // Sends each player's steps; only a game server a spawner started sends anything.
  void SubmitMissionProgressionsToMasterServer(bool spawnedProcess);
  void RemoveUser(const std::string& username);

 private:
  std::map<std::string, MissionStateList> usernameToMissionStatesDict_;
  std::map<std::string, MissionProgressCallbacks> usernameToIdentifierToOnProgressDict_;
};

class ClientMissionManager {
 public:
  static ClientMissionManager& instance();

  // Ignores null states, states without their item and server-authoritative missions.
  void ManageMissionState(std::shared_ptr<MissionState> state);
  void RegisterMissionConditionStateChecking(const std::string& identifier, MissionConditionState* onProgress);
  void UnregisterMissionConditionStateChecking(const std::string& identifier, MissionConditionState* onProgress);
  void TryProgressMission(const std::string& identifier);
  void SubmitMissionProgressionsToMasterServer(const std::string& signedInUsername);
  void ClearManagement();
  // The session's events: every mission-state list from the master replaces the managed
  // states; a lost connection drops them.
  void OnRefreshMissionStates(const MissionStateList& states);
  void OnDisconnected() { ClearManagement(); }
  const MissionStateList& managedMissionStates() const { return managedMissionStates_; }

 private:
  MissionProgressCallbacks identifierToOnProgressDict_;
  MissionStateList managedMissionStates_;
};

}  // namespace Korvane
