#pragma once
// What screens implement to hear the master session. Every operation is empty by default,
// so a screen overrides only what it shows.

#include <cstdint>
#include <string>
#include <vector>

#include "client/playerdata/operations/mission_state.h"
#include "client/session/listener_list.h"
#include "client/session/matching_room_info.h"

namespace Korvane {

class IClientEventListener : public ListenerLife {
 public:
  virtual ~IClientEventListener() = default;
  virtual void OnConnected() {}
  virtual void OnDisconnected() {}
  virtual void OnLogin() {}
  virtual void OnRefreshMissionStates(const MissionStateList& /*missionStates*/) {}
  virtual void OnRefreshFriendsList(const std::vector<PlayerFriendInfo>& /*onlineFriends*/,
                                    const std::vector<PlayerFriendInfo>& /*offlineFriends*/) {}
  virtual void OnRefreshFriendInvitations(const std::vector<PlayerFriendInfo>& /*inviters*/) {}
  virtual void OnRefreshTeamInfo(TeamStatus /*status*/, std::uint64_t /*teamId*/,
                                 const std::vector<PlayerTeamMemberInfo>& /*teamMembers*/,
                                 const std::vector<PlayerTeamMemberInfo>& /*pendingTeamMembers*/) {}
  virtual void OnObtainTeamInvitation(const PlayerTeamMemberInfo& /*inviter*/) {}
  // `readinessInfos` is null with the status None.
  virtual void OnRefreshTeamReadinessState(const std::vector<PlayerTeamReadinessInfo>* /*readinessInfos*/,
                                           RefreshTeamReadinessQueryStatus /*status*/) {}
};

class IClientMatchingEventListener : public ListenerLife {
 public:
  virtual ~IClientMatchingEventListener() = default;
  virtual void OnTryMatching() {}
  virtual void OnTryMatchingFailed() {}
  virtual void OnStartMatching(const MatchingRoomInfo& /*info*/) {}
  virtual void OnRefreshMatchingRoomData(const MatchingRoomInfo& /*info*/) {}
  virtual void OnStopMatching(bool /*endedSuccessfully*/) {}
};

}  // namespace Korvane
