#pragma once
// Counted mission steps as the master applies them: from a game server's or a phone's
// progress report (the rise over the sender's last report) and from a solo game's end
// (what that one game counted).

#include <cstdint>
#include <vector>

#include <nlohmann/json.hpp>

#include "content/settings/content_set.h"

namespace Korvane::GameOps {

// A single report's step above which no honest sender reaches: such an entry is refused.
inline constexpr std::uint32_t kMaxMissionStep = 50;

// Steps counted for one mission, one per condition of the mission, in its order.
struct MissionSteps {
  std::uint32_t missionItemId = 0;
  std::vector<std::uint32_t> steps;
};

// Adds the steps to the missions in progress of a player's mission document (the
// "playerMissions" record), each count stopping at its condition's maximum. Steps of
// missions not in progress, or not matching the content's conditions, count nothing.
void AddMissionSteps(const ContentSet& content, nlohmann::json& missions, const std::vector<MissionSteps>& steps);

}  // namespace Korvane::GameOps
