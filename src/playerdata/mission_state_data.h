#pragma once
// The stored form of one player's progress in one mission, independent of the content: the
// mission item's identifier and, per condition item, the count reached. The master keeps it
// in the player's mission record ("MissionStateDataList"); a mission state is built from it.

#include <cstdint>
#include <vector>

#include "engine/net/network_writer.h"

namespace Korvane {

struct MissionConditionStateData {
  std::uint32_t MissionConditionItemID = 0;
  std::uint32_t Progression = 0;

  // Both fields packed.
  void Serialize(engine::NetworkWriter& writer) const;
  static MissionConditionStateData Deserialize(engine::NetworkReader& reader);
  friend bool operator==(const MissionConditionStateData&, const MissionConditionStateData&) = default;
};

struct MissionStateData {
  std::uint32_t MissionItemID = 0;
  std::vector<MissionConditionStateData> MissionConditionStateDataList;

  // The identifier packed, the count of condition entries packed, then each entry. A count
  // the rest of the body cannot hold fails the reader (see CheckedCount).
  void Serialize(engine::NetworkWriter& writer) const;
  static MissionStateData Deserialize(engine::NetworkReader& reader);
  friend bool operator==(const MissionStateData&, const MissionStateData&) = default;
};

}  // namespace Korvane
