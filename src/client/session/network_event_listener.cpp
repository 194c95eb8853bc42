/*
 * Stores what the session pushes in one object per world, which the static getters read back. Each
 * push replaces the value kept before it; nothing is merged, so a friend missing from the newest
 * list is gone here too. Initialize has to run for pushes to arrive, and until then the getters
 * give the defaults.
 */
#include "client/session/network_event_listener.h"

#include "client/session/korvane_game_manager.h"
#include "engine/core/debug.h"
#include "engine/core/world_local.h"

namespace Korvane {
namespace {
engine::WorldLocal<NetworkEventListener> cache;
}  // namespace

NetworkEventListener& NetworkEventListener::instance() { return cache.Get(); }

void NetworkEventListener::Initialize() {
  NetworkEventListener& listener = instance();
  // The flag lives in the world's own object, so a repeated call registers nothing twice, while
  // another world still registers its own listener.
  if (listener.registered_) return;
  listener.registered_ = true;
  KorvaneGameManager::RegisterEventListener(&listener);
}

void NetworkEventListener::SetHubMenusPresent(std::function<bool()> present) {
  instance().hubMenusPresent_ = std::move(present);
}

// Null means no list has come yet; a list that came empty gives a valid pointer. It points into
// the cache, so the next push changes what it shows.
const MissionStateList* NetworkEventListener::missionStates() {
  const auto& states = instance().missionStates_;
  return states ? &*states : nullptr;
}

// Do not keep this pointer across a push or a disconnection: a reset destroys the vector it points
// to.
const std::vector<PlayerTeamReadinessInfo>* NetworkEventListener::readinessInfos() {
  const auto& infos = instance().readinessInfos_;
  return infos ? &*infos : nullptr;
}

void NetworkEventListener::OnConnected() { engine::Debug::Log("OnConnected"); }

void NetworkEventListener::OnDisconnected() {
  engine::Debug::Log("OnDisconnected");
  teamStatus_ = TeamStatus::NotInTeam;
  onlineFriends_.clear();
  offlineFriends_.clear();
  inviters_.clear();
  teamMembers_.clear();
  pendingTeamMembers_.clear();
  // Reset rather than cleared, so that the getter returns null again instead of an empty answer.
  readinessInfos_.reset();
  readinessQueryStatus_ = RefreshTeamReadinessQueryStatus::None;
  // Read at the moment of the loss and kept through a reconnection: after a dropped line it stays
  // true until a later disconnection the player asked for sets it to false.
  nonManuallyDisconnected_ = !KorvaneGameManager::state().manualDisconnect;
}

void NetworkEventListener::OnRefreshMissionStates(const MissionStateList& missionStates) { missionStates_ = missionStates; }

void NetworkEventListener::OnRefreshFriendsList(const std::vector<PlayerFriendInfo>& onlineFriends,
                                                const std::vector<PlayerFriendInfo>& offlineFriends) {
  onlineFriends_ = onlineFriends;
  offlineFriends_ = offlineFriends;
}

void NetworkEventListener::OnRefreshFriendInvitations(const std::vector<PlayerFriendInfo>& inviters) {
  inviters_ = inviters;
}

void NetworkEventListener::OnRefreshTeamInfo(TeamStatus status, std::uint64_t teamId,
                                             const std::vector<PlayerTeamMemberInfo>& teamMembers,
                                             const std::vector<PlayerTeamMemberInfo>& pendingTeamMembers) {
  teamStatus_ = status;
  // Stored whatever the status, so check teamStatus before relying on the id.
  teamId_ = teamId;
  teamMembers_ = teamMembers;
  pendingTeamMembers_ = pendingTeamMembers;
}

void NetworkEventListener::OnObtainTeamInvitation(const PlayerTeamMemberInfo&) {
  // In the hub its screens answer; elsewhere (in a match) nobody could, so it is declined.
  if (!hubMenusPresent_ || hubMenusPresent_()) return;
  KorvaneGameManager::DeclineTeamMemberInvitation([](bool, const OptionalText&) {});
}

void NetworkEventListener::OnRefreshTeamReadinessState(const std::vector<PlayerTeamReadinessInfo>* readinessInfos,
                                                       RefreshTeamReadinessQueryStatus status) {
  // A null list drops the kept one, whereas an empty list is kept as an answer; the status is
  // stored in both cases.
  if (readinessInfos) {
    readinessInfos_ = *readinessInfos;
  } else {
    readinessInfos_.reset();
  }
  readinessQueryStatus_ = status;
}

}  // namespace Korvane
