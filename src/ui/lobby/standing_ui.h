#pragma once
// The leaderboards.
//
// StandingUI: pages of 20 players asked of the master, of the current ranked season (5802,
// the own place 5801) or of the casual score ranking (5151, the own place 5153), drawn by
// GlobalRankingComponent rows spawned from the list's sample, and the signed-in player's own
// row apart (playerRank). Each showing starts at page 0 sorted by score; the page buttons move
// one page within [0, maxPage - 1]. With stickyUserRanking the own row also leads every casual
// page. Places are 1-based as the master answers them (0: none); a ranked row's ladder rank is
// reckoned against the season's real number of players, which a 5801 answer carries (the
// own one, or the page's first player's when the player has no place). A failed page keeps the
// page shown; a failed own place shows the own name and flag only. Answers are not cancelled:
// a late one still fills the list. A page holds at most 20 rows, whatever the master sends.
//
// GlobalRankingUI: the hub's leaderboard on the casual ranking, sorted by score, wins or kills
// through its toggles; its game-type toggles only switch titles.
// Main thread only.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "client/playerdata/operations/ranking_operations.h"
#include "engine/core/game_object.h"
#include "engine/core/ref.h"
#include "engine/ui/ui.h"
#include "ui/lobby/rank_reward_ui.h"
#include "ui/menus/safe_zone_ui_panel.h"
#include "ui/toolkit/scroll_list_bases.h"
#include "ui/toolkit/tabs_and_selectors.h"

namespace Korvane::UI {

class StandingUI : public ::ScrollRectBase {
  KORVANE_DECLARE_TYPE(StandingUI, ::ScrollRectBase, "Korvane.UI.StandingUI")

 public:
  static constexpr int32_t rankPageCount = 20;

  engine::Ref<engine::ScrollRect> scrollRect;
  engine::Ref<GlobalRankingComponent> playerRank;
  engine::Ref<engine::Button> prevPageButton, nextPageButton;
  engine::Ref<engine::Text> currentPageText;
  std::vector<RankingInfoElement> displayList;
  bool stickyUserRanking = false;
  bool isRankedGames = false;
  int32_t currentPage = 0;
  int32_t maxPage = 0;
  PlayerRankingSorting currentSortState = PlayerRankingSorting::Score;

  void RankingSortByScore();
  void RefreshRankingBoard(PlayerRankingSorting sort);
  void RefreshSelfRank(PlayerRankingSorting sort);
  void RefreshRankedBoard();
  void RefreshSelfRanked();
  void ChangePage(int32_t direction);
  void UpdateNavigationButton();
  void InsertPlayerRankDataProcess(PlayerRankingSorting sort, std::vector<RankingInfoElement> rows);
  void SetupCallback(engine::GameObject* item, int32_t index) override;

  // Rows of page `page`; ranked rows' ladder ranks against `totalPlayers` (none: undetermined).
  static std::vector<RankingInfoElement> ConvertToRankingInfoElement(const std::vector<PlayerScoreDataInfo>& rows,
                                                                     int32_t page);
  static std::vector<RankingInfoElement> ConvertToRankingInfoElement(
      const std::vector<PlayerBattleRankingDataInfo>& rows, int32_t page, std::optional<std::uint32_t> totalPlayers);
  static RankingInfoElement ConvertToRankingInfoElement(const PlayerScoreDataInfo& row, std::uint32_t rank);

  static void DeclareFields(engine::Fields<StandingUI>& f) {
    f.Field("scrollRect", &StandingUI::scrollRect)
        .Field("playerRank", &StandingUI::playerRank)
        .Field("prevPageButton", &StandingUI::prevPageButton)
        .Field("nextPageButton", &StandingUI::nextPageButton)
        .Field("currentPageText", &StandingUI::currentPageText)
        .Field("stickyUserRanking", &StandingUI::stickyUserRanking)
        .Field("isRankedGames", &StandingUI::isRankedGames);
  }

 protected:
  void Awake() override { OnCreated(); }
  void OnEnable() override { OnShown(); }
  void OnDestroy() override;

  // Binds the page buttons.
  virtual void OnCreated();
  // Page 0, sorted by score.
  virtual void OnShown();
  // Reloads the board at currentPage, which the caller has set.
  virtual void RefreshPage(int32_t page);

 private:
  void ShowRows(std::vector<RankingInfoElement> rows);
  void PageArrived(std::uint32_t maxPages);
  void FillRankedPage(const std::vector<PlayerBattleRankingDataInfo>& rows, int32_t page);
  // The signed-in player's row when the master has no place for it.
  static RankingInfoElement OwnNameOnly();
  void ShowOwnRow(const RankingInfoElement& row);

  // The current season's number of players, from the latest 5801 answer of this board.
  std::optional<std::uint32_t> rankedTotal_;
  std::vector<std::pair<engine::Ref<engine::Button>, engine::EventToken>> bound_;
};

enum class RankingType : int32_t { PVP = 0, FreeForAll = 1, Control = 2, TeamDeathmatch = 3 };
enum class RankingState : int32_t { player = 0, clan = 1 };

class GlobalRankingUI : public StandingUI {
  KORVANE_DECLARE_TYPE(GlobalRankingUI, StandingUI, "Korvane.UI.GlobalRankingUI")

 public:
  engine::Ref<::ToggleMenuHandler> gameTypeToggles, rankingTypeHandler, pvpTypeToggles, eventTypeToggles;
  engine::Ref<engine::GameObject> pvpTitle, teamDeathmatchTitle, controlTitle, freeForAllTitle;
  RankingState rankingState = RankingState::player;

  void SwitchGameType(RankingType rankType);
  void DisplayPlayerRanking();
  void DisplayClanRanking();
  void RankingSortByWin();
  void RankingSortByKillRating();

  static void DeclareFields(engine::Fields<GlobalRankingUI>& f) {
    f.Field("gameTypeToggles", &GlobalRankingUI::gameTypeToggles)
        .Field("rankingTypeHandler", &GlobalRankingUI::rankingTypeHandler)
        .Field("pvpTypeToggles", &GlobalRankingUI::pvpTypeToggles)
        .Field("eventTypeToggles", &GlobalRankingUI::eventTypeToggles)
        .Field("pvpTitle", &GlobalRankingUI::pvpTitle)
        .Field("teamDeathmatchTitle", &GlobalRankingUI::teamDeathmatchTitle)
        .Field("controlTitle", &GlobalRankingUI::controlTitle)
        .Field("freeForAllTitle", &GlobalRankingUI::freeForAllTitle);
  }

 protected:
  void OnCreated() override;
  void OnShown() override;
  void RefreshPage(int32_t page) override;

 private:
  void ShowRanking(RankingState state);
};

class RankingPanel : public SafeZoneUIPanel {
  KORVANE_DECLARE_TYPE(RankingPanel, SafeZoneUIPanel, "Korvane.UI.RankingPanel")

 public:
  static void DeclareFields(engine::Fields<RankingPanel>&) {}
};

}  // namespace Korvane::UI
