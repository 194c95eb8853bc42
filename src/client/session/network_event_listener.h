#pragma once
// The last social state the master pushed, kept for screens that open later: the friends,
// the friend invitations, the team and its readiness answers, the mission states, the clan
// lists. It
// listens to the session like a screen, from Initialize on, and every value reads through
// a class-wide getter. It also remembers whether the last loss of the master connection was
// one the player asked for, and declines team invitations that arrive outside the hub.
//
// A disconnection empties the friends, invitations, team and readiness; the mission states,
// the team id and the clan lists keep their last values.

#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "client/session/clan_infos.h"
#include "client/session/client_event_listener.h"

namespace Korvane {

class NetworkEventListener final : public IClientEventListener {
 public:
  // Once per world, at the client's start: the cache registers with the session.
  static void Initialize();
  static NetworkEventListener& instance();

  // Whether the hub's menus are there; team invitations arriving without them are
  // declined at once. Unset: the hub is taken to be there.
  static void SetHubMenusPresent(std::function<bool()> present);

  static const std::vector<PlayerFriendInfo>& onlineFriends() { return instance().onlineFriends_; }
  static const std::vector<PlayerFriendInfo>& offlineFriends() { return instance().offlineFriends_; }
  static const std::vector<PlayerFriendInfo>& inviters() { return instance().inviters_; }
  // Null until the first list.
  static const MissionStateList* missionStates();
  static TeamStatus teamStatus() { return instance().teamStatus_; }
  static std::uint64_t teamId() { return instance().teamId_; }
  static const std::vector<PlayerTeamMemberInfo>& teamMembers() { return instance().teamMembers_; }
  static const std::vector<PlayerTeamMemberInfo>& pendingTeamMembers() { return instance().pendingTeamMembers_; }
  // Null until the first readiness state, and again after a disconnection.
  static const std::vector<PlayerTeamReadinessInfo>* readinessInfos();
  static RefreshTeamReadinessQueryStatus readinessQueryStatus() { return instance().readinessQueryStatus_; }
  // The last disconnection was not asked for by the player.
  static bool nonManuallyDisconnected() { return instance().nonManuallyDisconnected_; }
  static const std::vector<PlayerClanInfo>& playerClans() { return instance().playerClans_; }
  static const std::vector<PlayerClanMemberInfo>& playerClanMember() { return instance().playerClanMember_; }

  // The clan lists are not pushes the session hears: the clan screens hand them over.
  void OnRefreshClanList(std::vector<PlayerClanInfo> clans) { playerClans_ = std::move(clans); }
  void OnRefreshClanMember(std::vector<PlayerClanMemberInfo> clanMembers) { playerClanMember_ = std::move(clanMembers); }

  void OnConnected() override;
  void OnDisconnected() override;
  void OnRefreshMissionStates(const MissionStateList& missionStates) override;
  void OnRefreshFriendsList(const std::vector<PlayerFriendInfo>& onlineFriends,
                            const std::vector<PlayerFriendInfo>& offlineFriends) override;
  void OnRefreshFriendInvitations(const std::vector<PlayerFriendInfo>& inviters) override;
  void OnRefreshTeamInfo(TeamStatus status, std::uint64_t teamId, const std::vector<PlayerTeamMemberInfo>& teamMembers,
                         const std::vector<PlayerTeamMemberInfo>& pendingTeamMembers) override;
  void OnObtainTeamInvitation(const PlayerTeamMemberInfo& inviter) override;
  void OnRefreshTeamReadinessState(const std::vector<PlayerTeamReadinessInfo>* readinessInfos,
                                   RefreshTeamReadinessQueryStatus status) override;

 private:
  std::vector<PlayerFriendInfo> onlineFriends_;
  std::vector<PlayerFriendInfo> offlineFriends_;
  std::vector<PlayerFriendInfo> inviters_;
  std::optional<MissionStateList> missionStates_;
  TeamStatus teamStatus_ = TeamStatus::NotInTeam;
  std::uint64_t teamId_ = 0;
  std::vector<PlayerTeamMemberInfo> teamMembers_;
  std::vector<PlayerTeamMemberInfo> pendingTeamMembers_;
  std::optional<std::vector<PlayerTeamReadinessInfo>> readinessInfos_;
  RefreshTeamReadinessQueryStatus readinessQueryStatus_ = RefreshTeamReadinessQueryStatus::None;
  bool nonManuallyDisconnected_ = false;
  std::vector<PlayerClanInfo> playerClans_;
  std::vector<PlayerClanMemberInfo> playerClanMember_;
  std::function<bool()> hubMenusPresent_;
  bool registered_ = false;
};

}  // namespace Korvane
