/*
 * Writes and reads mission progress as a flat run of packed integers. A mission hands each
 * condition entry to that entry's own pair of methods, and the order of the writes is the whole
 * format, so both directions must change together. Reading returns a value even when the body is
 * cut short; the caller learns of that from the reader.
 */
#include "playerdata/mission_state_data.h"

#include "playerdata/binary_form.h"

namespace Korvane {

void MissionConditionStateData::Serialize(engine::NetworkWriter& writer) const {
  writer.WritePackedUInt32(MissionConditionItemID);
  writer.WritePackedUInt32(Progression);
}

MissionConditionStateData MissionConditionStateData::Deserialize(engine::NetworkReader& reader) {
  MissionConditionStateData data;
  data.MissionConditionItemID = reader.ReadPackedUInt32();
  data.Progression = reader.ReadPackedUInt32();
  return data;
}

void MissionStateData::Serialize(engine::NetworkWriter& writer) const {
  writer.WritePackedUInt32(MissionItemID);
  writer.WritePackedUInt32(static_cast<std::uint32_t>(MissionConditionStateDataList.size()));
  for (const auto& condition : MissionConditionStateDataList) condition.Serialize(writer);
}

MissionStateData MissionStateData::Deserialize(engine::NetworkReader& reader) {
  // Each condition entry takes two bytes at least.
  constexpr int kMinConditionBytes = 2;
  MissionStateData data;
  data.MissionItemID = reader.ReadPackedUInt32();
  // With two bytes per entry, a count of 10 needs at least 20 bytes still unread.
  const std::uint32_t count = CheckedCount(reader, reader.ReadPackedUInt32(), kMinConditionBytes);
  data.MissionConditionStateDataList.reserve(count);
  // Stops at the first failed read, so the last entry may be only partly filled.
  for (std::uint32_t i = 0; i < count && !reader.Failed(); ++i)
    data.MissionConditionStateDataList.push_back(MissionConditionStateData::Deserialize(reader));
  return data;
}

}  // namespace Korvane
