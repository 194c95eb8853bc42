/*
 * Plain value records whose defaults stand for nothing known yet. The friend and team records
 * compare member by member, so two lists of them can be compared with == to see whether anything
 * changed.
 */
#pragma once
// The matching room and team records the phone keeps and hands to its screens.

#include <cstdint>
#include <string>
#include <vector>

#include "playerdata/binary_form.h"
#include "playerdata/matching_packets.h"

namespace Korvane {

struct MatchingRoomInfo {
  std::int32_t matchingRoomID = 0;
  std::string matchingType;
  std::int16_t maxMembersCount = 0;
  // Order matters: the first member is the leader, both for leader() and for From.
  std::vector<MatchingRoomMember> members;
  // Tells whether the player passed to From as self leads, not whether the room has a leader.
  bool isLeader = false;
  std::uint8_t status = 0;
  std::vector<std::uint8_t> roomData;

  // `self` leads when the room has members and the first is `self`.
  static MatchingRoomInfo From(const MatchingRoomDataPacket& packet, const std::string& self);
  // Returns a copy, and a default member for a room without members, so callers need no check of
  // their own.
  MatchingRoomMember leader() const { return members.empty() ? MatchingRoomMember{} : members.front(); }
  // Status and roomData are not looked at: a record with only those set still counts as empty,
  // while id 0 with one member does not.
  bool empty() const { return matchingRoomID == 0 && matchingType.empty() && members.empty(); }
};

struct MatchingAvailability {
  UtcTime startTime;
  UtcTime endTime;
  bool affordable = false;
  bool noScheduledTime = false;
};

struct SimpleMatchingAvailability {
  UtcTime startTime;
  UtcTime endTime;
};

struct PlayerFriendInfo {
  std::string username;
  bool inTeam = false;
  std::uint32_t level = 0;
  // The level takes part, so the same friend at level 4 and at level 5 compares unequal.
  friend bool operator==(const PlayerFriendInfo&, const PlayerFriendInfo&) = default;
};

struct PlayerTeamMemberInfo {
  std::string username;
  bool isLeader = false;
  friend bool operator==(const PlayerTeamMemberInfo&, const PlayerTeamMemberInfo&) = default;
};

struct PlayerTeamReadinessInfo {
  std::string username;
  TeamMemberReadyState readyState = TeamMemberReadyState::NotReady;
  friend bool operator==(const PlayerTeamReadinessInfo&, const PlayerTeamReadinessInfo&) = default;
};

}  // namespace Korvane
