#pragma once
// The clan records the clan screens show: a clan with its members and its pending members,
// and a member's name with his position. The master's clan operations fill them; the event
// cache keeps the last lists for screens that open later.

#include <string>

#include "playerdata/clan_data.h"

namespace Korvane {

struct PlayerClanMemberInfo {
  std::string username;
  ClanPosition clanPosition = ClanPosition::Member;
  friend bool operator==(const PlayerClanMemberInfo&, const PlayerClanMemberInfo&) = default;
};

}  // namespace Korvane
