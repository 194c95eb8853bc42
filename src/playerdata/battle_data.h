#pragma once
// The battle level, the battle-pass season record and the reference to a ranked season run,
// with their engine binary forms (answers of 5700, 5704 and 5803, pushes 5703, 5706, 5707
// and 5804).

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "playerdata/binary_form.h"

namespace Korvane {

// Ten battle experience a level, level 200 at most.
class PlayerBattleLevelingData {
 public:
  std::uint32_t level = 1;
  std::uint32_t experience = 0;

  void GainExperience(std::uint32_t expGain);
  void ClampBattlePassLevel();
  void Serialize(engine::NetworkWriter& writer) const;
  void Deserialize(engine::NetworkReader& reader);
};

using PlayerBattlePassSeasonLevelingData = PlayerBattleLevelingData;

void SerializeRewardedLevels(engine::NetworkWriter& writer, const std::vector<std::uint32_t>& levels);
void DeserializeRewardedLevels(engine::NetworkReader& reader, std::vector<std::uint32_t>& levels);

class PlayerBattleData {
 public:
  std::string Id;
  std::string Username;
  bool IsEpicPass = false;
  PlayerBattleLevelingData LevelingData;
  std::vector<std::uint32_t> RewardedLevels;

  void OnObtain() { LevelingData.ClampBattlePassLevel(); }
  void Serialize(engine::NetworkWriter& writer) const;
  std::vector<std::uint8_t> Serialize() const;
  void Deserialize(engine::NetworkReader& reader);
};

class PlayerBattlePassData {
 public:
  std::string Identifier;
  bool Purchased = false;
  std::vector<std::uint32_t> RewardedLevels;

  void Serialize(engine::NetworkWriter& writer) const;
  void Deserialize(engine::NetworkReader& reader);
};

class PlayerBattlePassSeasonData {
 public:
  std::string Id;
  std::string Username;
  PlayerBattlePassSeasonLevelingData LevelingData;
  std::vector<PlayerBattlePassData> BattlePasses;

  // Appends the season's passes the record lacks, in the season's order; passes present
  // keep their state.
  void Initialize(const std::vector<std::string>& seasonPassIdentifiers);
  void Serialize(engine::NetworkWriter& writer) const;
  std::vector<std::uint8_t> Serialize() const;
  void Deserialize(engine::NetworkReader& reader);
};

class RankedBattleSeasonInfo {
 public:
  RankedBattleSeasonInfo() = default;
  RankedBattleSeasonInfo(std::uint32_t itemId, std::string identifier, std::int32_t number)
      : seasonItemID(itemId), seasonIdentifier(std::move(identifier)), seasonNumber(number) {}

  std::uint32_t seasonItemID = 0;
  std::string seasonIdentifier;
  std::int32_t seasonNumber = 0;

  void Serialize(engine::NetworkWriter& writer) const;
  static RankedBattleSeasonInfo Deserialize(engine::NetworkReader& reader);
};

}  // namespace Korvane
