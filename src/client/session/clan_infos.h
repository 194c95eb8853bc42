#pragma once
// The clan records the clan screens show: a clan with its members and its pending members,
// and a member's name with his position. The master's clan operations fill them; the event
// cache keeps the last lists for screens that open later.

#include <cstdint>
#include <string>
#include <vector>

namespace Korvane {

enum class ClanPosition : std::uint8_t { Leader = 0, Member = 1, Manager = 2 };
enum class ClanStatus : std::uint8_t { All = 0, Open = 1, Private = 2 };

struct ClanMemberProfile {
  std::int32_t userId = 0;
  std::string username;
  std::uint32_t level = 0;
  ClanPosition clanPosition = ClanPosition::Member;
  friend bool operator==(const ClanMemberProfile&, const ClanMemberProfile&) = default;
};

struct ClanInviteeProfile {
  std::int32_t userId = 0;
  std::string username;
  std::uint32_t level = 0;
  friend bool operator==(const ClanInviteeProfile&, const ClanInviteeProfile&) = default;
};

struct PlayerClanInfo {
  std::string clanname;
  std::int32_t clanLevel = 0;
  std::string description;
  // Emblem choices, indexes into the clan emblem settings.
  std::int32_t clanFrameID = 0;
  std::int32_t clanIconID = 0;
  std::int32_t clanColorID = 0;
  std::int32_t customClanIconID = 0;
  ClanStatus clanStatus = ClanStatus::All;
  std::vector<ClanMemberProfile> clanMembers;
  std::vector<ClanInviteeProfile> pendingClanMembers;
  friend bool operator==(const PlayerClanInfo&, const PlayerClanInfo&) = default;
};

struct PlayerClanMemberInfo {
  std::string username;
  ClanPosition clanPosition = ClanPosition::Member;
  friend bool operator==(const PlayerClanMemberInfo&, const PlayerClanMemberInfo&) = default;
};

}  // namespace Korvane
