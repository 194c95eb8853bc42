#pragma once
// One player's progress in one mission, as the master sends it: the mission item's
// identifier, then one packed count per condition of that item. The number of counts comes
// from the content, so a state of a mission the content does not hold cannot be read, and
// nothing after it can either.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "content/items/progression.h"
#include "engine/net/network_writer.h"

namespace Korvane {

struct MissionProgressionInfo;

class MissionState {
 public:
  std::string username;
  std::uint32_t missionItemID = 0;
  const MissionItem* missionItem = nullptr;
  std::vector<std::uint32_t> conditionProgressions;
  // Steps counted on this object since it was made, per condition; stored steps never count.
  std::vector<std::uint32_t> unsubmittedProgressions;

  // One event for condition i: the count rises by one up to the condition's maximum, and
  // when it rose, so does the unsubmitted count. False when it was at the maximum.
  bool HandleProgression(std::size_t i);
  // The count of condition i rises by one up to its maximum; false when it was there. The
  // unsubmitted count stays as it is.
  bool Progress(std::size_t i);
  std::uint32_t GetMaxProgression(std::size_t i) const;
  // "3/10": the count of condition i and its maximum.
  std::string GetProgressionText(std::size_t i) const;
  // Applies reported counts, one per condition in order, each as that many steps (capped at
  // the maximum). False, changing nothing, when the number of counts is not the number of
  // conditions; else true when a count was above zero.
  bool ResolveProgressions(const MissionProgressionInfo& info);
  // Every condition at its maximum; a mission without conditions is fulfilled.
  bool IsFulfilled() const;
  bool HasUnsubmittedProgression() const;

  // Null when the content's mission database does not hold the item; the reader has then
  // read only the identifier.
  static std::shared_ptr<MissionState> Deserialize(const std::string& username, engine::NetworkReader& reader);
  void Serialize(engine::NetworkWriter& writer) const;
};

// Null entries stand for states of missions the content does not hold; users skip them.
using MissionStateList = std::vector<std::shared_ptr<MissionState>>;

}  // namespace Korvane
