#pragma once
// ScoreManager: the match's registry of score records, in registration order until the
// first sort, by owner, and with the copy of each human player who left, handed back when a
// player of the same name returns. Score-board refreshes are batched to one per frame.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/event.h"
#include "foundation/singleton.h"
#include "match/score_data.h"

namespace Korvane {

class ScoreManager final : public Singleton<ScoreManager> {
  KORVANE_DECLARE_TYPE(ScoreManager, engine::Behaviour, "Korvane.ScoreManager")

 public:
  engine::Event<ScoreData&> onScoreDataRegistered;
  engine::Event<ScoreData&> onScoreDataUnregistered;
  // Raised once at the end of a frame in which a refresh was asked for (the score board
  // listens here).
  engine::Event<> onScoreBoardRefreshed;

  void RegisterPlayerScoreData(ScoreData* scoreData);
  void UnregisterPlayerScoreData(ScoreData* scoreData);
  ScoreData* GetPlayerScoreData(const PlayerProperties* playerProps) const;
  const std::vector<ScoreData*>& GetScoreDataList() const { return scoreDataList_; }
  // Sorts the list itself, higher score first; equal scores keep no order.
  const std::vector<ScoreData*>& GetSortedScoreDataList();
  std::vector<const ScoreDataRecord*> GetPlayerScoreDataRecordList() const;
  void RefreshScoreBoard() { scoreBoardRefreshRequested_ = true; }
  void Reset();

 protected:
  void LateUpdate() override;

 private:
  std::vector<ScoreData*> scoreDataList_;
  std::map<const PlayerProperties*, ScoreData*> scoreDataDictionary_;
  std::map<std::string, std::unique_ptr<ScoreDataRecord>> scoreDataRecordDictionary_;
  bool scoreBoardRefreshRequested_ = false;
};

}  // namespace Korvane
