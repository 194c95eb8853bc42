#pragma once
// The client's copy of the signed-in player's battle-pass season, one per world. The client
// never edits it itself: the sign-in chain stores it whole and the master's pushes replace
// it or one of its passes, each raising the change event for the screens.

#include <optional>

#include "playerdata/battle_data.h"
#include "engine/core/event.h"

namespace Korvane {

class PlayerBattlePassManager {
 public:
  static PlayerBattlePassManager& instance();

  const PlayerBattlePassSeasonData* seasonData() const { return seasonData_ ? &*seasonData_ : nullptr; }
  void SetPlayerBattlePassSeasonData(const PlayerBattlePassSeasonData& data);
  // The master's pushes of the whole season record (5706) and of one pass (5707).
  static void RegisterHandlers();

  engine::Event<> onSeasonDataChanged;

 private:
  void OnRefreshPass(const PlayerBattlePassData& pass);

  std::optional<PlayerBattlePassSeasonData> seasonData_;
};

// Whether the hub has claimed today's daily reward; cleared by every completed sign-in.
struct KorvaneGameStatusManager {
  static bool& requestedDailyReward();
};

}  // namespace Korvane
