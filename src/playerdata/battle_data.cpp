/*
 * Turns battle experience into levels and moves the battle records to and from bytes. The byte
 * form has no field names, so each Deserialize has to read in the very order its Serialize wrote,
 * and nested records continue on the same reader or writer. The readers fill the record in place
 * and return no verdict: the caller has to ask the reader whether it failed.
 */
#include "playerdata/battle_data.h"

#include <algorithm>

#include "playerdata/player_data.h"

namespace Korvane {

// Carries the gain over several levels at once: at 10 a level, level 5 with 7 experience gaining
// 25 has 32 in total, so it reaches level 8 with 2 left. The current level's step is used for the
// whole gain, which is exact only while all levels cost the same.
void PlayerBattleLevelingData::GainExperience(std::uint32_t expGain) {
  const std::uint32_t step = PlayerDefinition::GetNextLevelingBattleExperience(level);
  // Summed in 64 bits, because two large 32-bit values would wrap and lose levels.
  const std::uint64_t total = static_cast<std::uint64_t>(experience) + expGain;
  const std::uint64_t newLevel = level + total / step;
  // Experience past the cap is dropped: with a cap of 200, level 198 with 5 gaining 30 would reach
  // 201 and ends at 200 with 0.
  if (newLevel >= PlayerDefinition::maxBattlePassLevel) {
    level = PlayerDefinition::maxBattlePassLevel;
    experience = 0;
    return;
  }
  level = static_cast<std::uint32_t>(newLevel);
  experience = static_cast<std::uint32_t>(total % step);
}

void PlayerBattleLevelingData::ClampBattlePassLevel() {
  // Includes the cap itself, so that leftover experience is cleared there too: 250 becomes 200
  // with 0, while 199 keeps its experience.
  if (level > PlayerDefinition::maxBattlePassLevel - 1) {
    level = PlayerDefinition::maxBattlePassLevel;
    experience = 0;
  }
}

void PlayerBattleLevelingData::Serialize(engine::NetworkWriter& writer) const {
  writer.WritePackedUInt32(level);
  writer.WritePackedUInt32(experience);
}

void PlayerBattleLevelingData::Deserialize(engine::NetworkReader& reader) {
  // Taken as it comes: a level above the cap stays until ClampBattlePassLevel or GainExperience
  // brings it down.
  level = reader.ReadPackedUInt32();
  experience = reader.ReadPackedUInt32();
}

void SerializeRewardedLevels(engine::NetworkWriter& writer, const std::vector<std::uint32_t>& levels) {
  writer.WritePackedUInt32(static_cast<std::uint32_t>(levels.size()));
  for (const std::uint32_t level : levels) writer.WritePackedUInt32(level);
}

void DeserializeRewardedLevels(engine::NetworkReader& reader, std::vector<std::uint32_t>& levels) {
  levels.clear();
  // A packed number takes at least one byte, so a count of 1000 with 20 bytes left fails the
  // reader and leaves the list empty.
  const std::uint32_t count = CheckedCount(reader, reader.ReadPackedUInt32(), 1);
  for (std::uint32_t i = 0; i < count; ++i) levels.push_back(reader.ReadPackedUInt32());
}

// Id is not written, and Deserialize leaves it untouched.
void PlayerBattleData::Serialize(engine::NetworkWriter& writer) const {
  writer.Write(Username);
  LevelingData.Serialize(writer);
  writer.Write(IsEpicPass);
  SerializeRewardedLevels(writer, RewardedLevels);
}

std::vector<std::uint8_t> PlayerBattleData::Serialize() const {
  engine::NetworkWriter writer;
  Serialize(writer);
  return writer.ToArray();
}

void PlayerBattleData::Deserialize(engine::NetworkReader& reader) {
  Username = reader.ReadString();
  LevelingData.Deserialize(reader);
  IsEpicPass = reader.ReadBoolean();
  DeserializeRewardedLevels(reader, RewardedLevels);
}

void PlayerBattlePassData::Serialize(engine::NetworkWriter& writer) const {
  writer.Write(Identifier);
  writer.Write(Purchased);
  SerializeRewardedLevels(writer, RewardedLevels);
}

void PlayerBattlePassData::Deserialize(engine::NetworkReader& reader) {
  Identifier = reader.ReadString();
  Purchased = reader.ReadBoolean();
  DeserializeRewardedLevels(reader, RewardedLevels);
}

void PlayerBattlePassSeasonData::Initialize(const std::vector<std::string>& seasonPassIdentifiers) {
  for (const std::string& identifier : seasonPassIdentifiers) {
    // Looks at passes added earlier in this loop too, so a repeated identifier is added once: a
    // record with A and a season of B, A, B ends as A, B.
    const bool present = std::any_of(BattlePasses.begin(), BattlePasses.end(), [&](const PlayerBattlePassData& pass) {
      return pass.Identifier == identifier;
    });
    if (!present) BattlePasses.push_back(PlayerBattlePassData{identifier, false, {}});
  }
}

void PlayerBattlePassSeasonData::Serialize(engine::NetworkWriter& writer) const {
  writer.Write(Username);
  LevelingData.Serialize(writer);
  writer.WritePackedUInt32(static_cast<std::uint32_t>(BattlePasses.size()));
  for (const PlayerBattlePassData& pass : BattlePasses) pass.Serialize(writer);
}

std::vector<std::uint8_t> PlayerBattlePassSeasonData::Serialize() const {
  engine::NetworkWriter writer;
  Serialize(writer);
  return writer.ToArray();
}

void PlayerBattlePassSeasonData::Deserialize(engine::NetworkReader& reader) {
  Username = reader.ReadString();
  LevelingData.Deserialize(reader);
  // A pass takes at least four bytes: an empty identifier, the flag and an empty list.
  const std::uint32_t count = CheckedCount(reader, reader.ReadPackedUInt32(), 4);
  BattlePasses.clear();
  for (std::uint32_t i = 0; i < count; ++i) {
    PlayerBattlePassData pass;
    pass.Deserialize(reader);
    BattlePasses.push_back(std::move(pass));
  }
}

void RankedBattleSeasonInfo::Serialize(engine::NetworkWriter& writer) const {
  writer.WritePackedUInt32(seasonItemID);
  writer.Write(seasonIdentifier);
  // Written as its unsigned bit pattern: -1 travels as 4294967295 and is cast back to -1.
  writer.WritePackedUInt32(static_cast<std::uint32_t>(seasonNumber));
}

RankedBattleSeasonInfo RankedBattleSeasonInfo::Deserialize(engine::NetworkReader& reader) {
  RankedBattleSeasonInfo info;
  info.seasonItemID = reader.ReadPackedUInt32();
  info.seasonIdentifier = reader.ReadString();
  info.seasonNumber = static_cast<std::int32_t>(reader.ReadPackedUInt32());
  return info;
}

}  // namespace Korvane
