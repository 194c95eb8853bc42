/*
 * Holds a player's counts, moves them over the network and carries them across a leave and return.
 * SetDirty marks both the record and its owner, so changed counts get noticed. The payload does
 * not include the kind, so the reader must first build the right object through ScoreDataFactory.
 */
#include "match/score_data.h"

#include <string>

#include "engine/core/debug.h"
#include "match/player_properties.h"

namespace Korvane {

void ScoreData::SetPlayerProps(PlayerProperties* owner) {
  playerProps_ = owner;
  // Unbinding with null keeps the last name and country, so the record can still be identified.
  if (owner) {
    playerName = owner->playerName();
    country = owner->country();
  }
}

void ScoreData::SetDirty() {
  isDirty_ = true;
  if (playerProps_) playerProps_->SetDirtyBit(PlayerProperties::kDirtyBit);
}

int ScoreData::CompareTo(const ScoreData& other) const {
  // Compared rather than subtracted, because the scores are unsigned: 200 against 300 gives 1,
  // where a difference would wrap.
  if (score == other.score) return 0;
  return score > other.score ? -1 : 1;
}

void ScoreData::Serialize(engine::NetworkWriter& writer) const {
  // Deserialize reads in this same order; change both together.
  writer.WritePackedUInt32(killCount);
  writer.WritePackedUInt32(assistCount);
  writer.WritePackedUInt32(deathCount);
  writer.WritePackedUInt32(score);
}

void ScoreData::Deserialize(engine::NetworkReader& reader) {
  const std::uint32_t kills = reader.ReadPackedUInt32();
  const std::uint32_t assists = reader.ReadPackedUInt32();
  const std::uint32_t deaths = reader.ReadPackedUInt32();
  const std::uint32_t points = reader.ReadPackedUInt32();
  // Values are read into locals first, so a truncated message leaves the old counts whole.
  if (reader.Failed()) return;
  killCount = kills;
  assistCount = assists;
  deathCount = deaths;
  score = points;
}

void ScoreData::Reset() {
  if (killCount == 0 && assistCount == 0 && deathCount == 0 && score == 0) return;
  killCount = assistCount = deathCount = score = 0;
  SetDirty();
}

namespace {
void TakeCounts(ScoreData& entry, const ScoreDataRecord& record) {
  entry.killCount = record.killCount;
  entry.assistCount = record.assistCount;
  entry.deathCount = record.deathCount;
  entry.score = record.score;
}
}  // namespace

std::unique_ptr<ScoreDataRecord> PvpScoreData::CreateScoreDataRecord() const {
  return std::make_unique<PvpScoreDataRecord>(playerName, country, killCount, assistCount, deathCount, score);
}

void PvpScoreData::AdaptScoreDataRecord(const ScoreDataRecord* record) {
  // A null record or one of another kind fails the cast and changes nothing. The copied counts are
  // not marked dirty here.
  if (dynamic_cast<const PvpScoreDataRecord*>(record)) TakeCounts(*this, *record);
}

std::unique_ptr<ScoreDataRecord> PveScoreData::CreateScoreDataRecord() const {
  return std::make_unique<PveScoreDataRecord>(playerName, country, killCount, assistCount, deathCount, score);
}

void PveScoreData::AdaptScoreDataRecord(const ScoreDataRecord* record) {
  if (dynamic_cast<const PveScoreDataRecord*>(record)) TakeCounts(*this, *record);
}

std::unique_ptr<ScoreData> ScoreDataFactory::CreateScoreData(std::uint32_t scoreDataID) {
  switch (scoreDataID) {
    case 0: return nullptr;
    case PvpScoreData::kScoreDataID: return std::make_unique<PvpScoreData>();
    case PveScoreData::kScoreDataID: return std::make_unique<PveScoreData>();
    default:
      engine::Debug::LogError("ScoreData of Type " + std::to_string(scoreDataID) + " Not Found");
      return std::make_unique<ScoreData>();
  }
}

}  // namespace Korvane
