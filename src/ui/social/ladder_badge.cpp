/*
 * Draws a player's ladder badge in two steps: a request for his place in the current season, then
 * an answer that turns rank and player count into a LadderRank for the registry to draw. The
 * answer may come after the screen has closed, so it holds Refs and its own copy of the season.
 */
#include "ui/social/ladder_badge.h"

#include <cstdint>
#include <optional>

#include "client/playerdata/operations/ranking_operations.h"
#include "client/session/korvane_game_manager.h"
#include "content/items/progression.h"
#include "engine/core/game_object.h"
#include "engine/core/ref.h"

namespace Korvane::UI {

void SetLadderRankImage(GameUISettingCenter& center, const std::string& username, engine::Image* targetImage,
                        bool disableImageWhenLoad) {
  const std::optional<RankedBattleSeasonInfo> season = KorvaneGameManager::state().currentRankedBattleSeasonInfo;
  // Hidden before the season check: with no current season the function returns next, and the
  // image stays hidden.
  if (disableImageWhenLoad && targetImage) targetImage->gameObject()->SetActive(false);
  if (!season) return;
  PlayerBattleRankingOperations::GetPlayerBattleRankingDataInfo(
      season->seasonIdentifier, username,
      [self = engine::Ref<GameUISettingCenter>(&center), image = engine::Ref<engine::Image>(targetImage),
       season = *season](bool isSuccessful, const PlayerBattleRankingDataInfo&, uint32_t rank, uint32_t totalPlayersCount,
                         const OptionalText&) {
        const GameUISettingCenter* registry = self.Get();
        if (!registry) return;  // the screen went away while asking
        // This value stands when the request fails or SeasonOf knows no such season, so the badge
        // is still set in both cases.
        LadderRank ladderRank = LadderRank::Undetermined;
        if (isSuccessful)
          if (const RankedBattleSeason* item = KorvaneGameManager::SeasonOf(season))
            ladderRank = item->GetLadderRank(rank, totalPlayersCount);
        registry->SetLadderRankImage(ladderRank, image.Get());
      });
}

}  // namespace Korvane::UI
