/*
 * Tracks the match's live score records in a list and a map by owner, which registering and
 * unregistering change together. Records are held by plain pointers and not deleted here, so one
 * must be unregistered before it is destroyed. When a player leaves, a snapshot goes into a third
 * container keyed by name, and the next registration under that name consumes it.
 */
#include "match/score_manager.h"

#include <algorithm>

#include "match/player_properties.h"

namespace Korvane {

void ScoreManager::RegisterPlayerScoreData(ScoreData* scoreData) {
  if (!scoreData || scoreDataDictionary_.count(scoreData->playerProps())) return;
  scoreDataList_.push_back(scoreData);
  scoreDataDictionary_[scoreData->playerProps()] = scoreData;
  // The stored copy is applied before the event, so subscribers see the record with it taken over,
  // and erased so that it is handed out once.
  auto copy = scoreDataRecordDictionary_.find(scoreData->playerName);
  if (copy != scoreDataRecordDictionary_.end()) {
    scoreData->AdaptScoreDataRecord(copy->second.get());
    scoreDataRecordDictionary_.erase(copy);
  }
  onScoreDataRegistered.Invoke(*scoreData);
}

void ScoreManager::UnregisterPlayerScoreData(ScoreData* scoreData) {
  if (!scoreData) return;
  auto entry = scoreDataDictionary_.find(scoreData->playerProps());
  // A record refused at registration shares its key with the listed one; comparing pointers keeps
  // it from removing that one.
  if (entry == scoreDataDictionary_.end() || entry->second != scoreData) return;
  // Subscribers still find the record listed.
  onScoreDataUnregistered.Invoke(*scoreData);
  scoreDataList_.erase(std::remove(scoreDataList_.begin(), scoreDataList_.end(), scoreData), scoreDataList_.end());
  scoreDataDictionary_.erase(entry);
  const PlayerProperties* owner = scoreData->playerProps();
  if (owner && owner->isFake()) return;
  if (auto record = scoreData->CreateScoreDataRecord()) scoreDataRecordDictionary_[scoreData->playerName] = std::move(record);
}

ScoreData* ScoreManager::GetPlayerScoreData(const PlayerProperties* playerProps) const {
  if (!playerProps) return nullptr;
  auto entry = scoreDataDictionary_.find(playerProps);
  return entry == scoreDataDictionary_.end() ? nullptr : entry->second;
}

const std::vector<ScoreData*>& ScoreManager::GetSortedScoreDataList() {
  std::sort(scoreDataList_.begin(), scoreDataList_.end(),
            [](const ScoreData* a, const ScoreData* b) { return a->CompareTo(*b) < 0; });
  return scoreDataList_;
}

std::vector<const ScoreDataRecord*> ScoreManager::GetPlayerScoreDataRecordList() const {
  std::vector<const ScoreDataRecord*> records;
  records.reserve(scoreDataRecordDictionary_.size());
  for (const auto& [name, record] : scoreDataRecordDictionary_) records.push_back(record.get());
  return records;
}

void ScoreManager::Reset() {
  for (ScoreData* scoreData : scoreDataList_) scoreData->Reset();
}

void ScoreManager::LateUpdate() {
  if (!scoreBoardRefreshRequested_) return;
  // Cleared before the event, so a refresh asked for by a subscriber is kept for the next frame.
  scoreBoardRefreshRequested_ = false;
  onScoreBoardRefreshed.Invoke();
}

}  // namespace Korvane

KORVANE_DEFINE_TYPE(Korvane::ScoreManager)
