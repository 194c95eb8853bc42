/*
 * Fills the leaderboards: asks for one page of rows, turns them into RankingInfoElement and hands
 * them to a list that binds its items from displayList. The ranked and the score boards use
 * different operations, and the player's own row is fetched separately; callbacks hold an
 * engine::Ref and drop answers for a destroyed board. Ladder ranks depend on the number of ranked
 * players, kept in rankedTotal_ once an answer brings it. GlobalRankingUI puts toggles for the
 * sort and the game type in front of the same requests. currentPage counts from 0 and is read when
 * a request starts.
 */
#include "ui/lobby/standing_ui.h"

#include <algorithm>
#include <utility>

#include "client/playerdata/player_data_manager.h"
#include "client/session/korvane_game_manager.h"
#include "content/settings/settings_documents.h"
#include "engine/core/debug.h"
#include "foundation/list_extension.h"
#include "ui/toolkit/ui_sound.h"

namespace Korvane::UI {

namespace standingui_detail {

// Gives an empty name when the settings are absent or do not know the country, so callers need no
// check of their own.
std::string Flag(std::uint32_t country) {
  const CountrySettings* countries = CountrySettings::instance();
  const ItemSystem::BundleAssetReference* flag =
      countries ? countries->GetTargetCountry(static_cast<std::int32_t>(country)) : nullptr;
  return flag ? flag->assetName : "";
}

// Works for both row types because they share these field names. Merits, isPlayer and ladderRank
// keep their defaults, and callers that have them fill them in afterwards.
template <class Row>
RankingInfoElement Element(const Row& row, std::int32_t rank) {
  RankingInfoElement e;
  e.rank = rank;
  e.playerName = row.username;
  e.countrySpr = Flag(row.country);
  e.score = row.score;
  e.win = row.wins;
  e.kill = row.kills;
  e.totalGames = row.totalGames;
  return e;
}

// 1-based place of row `index` of page `page`.
std::int32_t PlaceOf(std::int32_t page, std::size_t index) {
  // Pages count from 0, so page 2, index 3 is place 2 * rankPageCount + 4. This holds only while
  // the pages asked for are rankPageCount rows long.
  return page * StandingUI::rankPageCount + static_cast<std::int32_t>(index) + 1;
}

// Points into the manager's live state, so it must not be kept until an answer arrives;
// RefreshSelfRanked copies the season for that reason.
const RankedBattleSeasonInfo* CurrentSeason() {
  const auto& info = KorvaneGameManager::state().currentRankedBattleSeasonInfo;
  return info ? &*info : nullptr;
}

// Returns 0, the number of Undetermined, when the season's data cannot be found.
std::uint32_t LadderOf(const RankedBattleSeasonInfo& info, std::uint32_t rank, std::uint32_t total) {
  const RankedBattleSeason* season = KorvaneGameManager::SeasonOf(info);
  return season ? static_cast<std::uint32_t>(season->GetLadderRank(rank, total)) : 0;
}

void Show(engine::Behaviour* part, bool shown) {
  if (part) part->gameObject()->SetActive(shown);
}

}  // namespace standingui_detail

namespace standing = standingui_detail;

// ---- conversions ----

std::vector<RankingInfoElement> StandingUI::ConvertToRankingInfoElement(const std::vector<PlayerScoreDataInfo>& rows,
                                                                        int32_t page) {
  std::vector<RankingInfoElement> out;
  // Stops at rankPageCount even if more rows came, since a further row would take a place that
  // belongs to the next page.
  for (std::size_t i = 0; i < rows.size() && i < static_cast<std::size_t>(rankPageCount); ++i)
    out.push_back(standing::Element(rows[i], standing::PlaceOf(page, i)));
  return out;
}

std::vector<RankingInfoElement> StandingUI::ConvertToRankingInfoElement(
    const std::vector<PlayerBattleRankingDataInfo>& rows, int32_t page, std::optional<std::uint32_t> totalPlayers) {
  std::vector<RankingInfoElement> out;
  const RankedBattleSeasonInfo* season = standing::CurrentSeason();
  for (std::size_t i = 0; i < rows.size() && i < static_cast<std::size_t>(rankPageCount); ++i) {
    RankingInfoElement e = standing::Element(rows[i], standing::PlaceOf(page, i));
    e.Merits = rows[i].merits;
    // Without the number of players a place says nothing about the ladder, so ladderRank stays 0
    // and the row is still listed.
    if (season && totalPlayers)
      e.ladderRank = standing::LadderOf(*season, static_cast<std::uint32_t>(e.rank), *totalPlayers);
    out.push_back(std::move(e));
  }
  return out;
}

// Makes the player's own row. The place is the one in the answer and is not computed from a page,
// and isPlayer marks the row for its own styling.
RankingInfoElement StandingUI::ConvertToRankingInfoElement(const PlayerScoreDataInfo& row, std::uint32_t rank) {
  // A player without a record is answered place 0 and an empty row: the row still names them.
  if (row.username.empty()) return OwnNameOnly();
  RankingInfoElement e = standing::Element(row, static_cast<std::int32_t>(rank));
  e.isPlayer = true;
  return e;
}

// The stand-by own row for a player with no standing or a failed request. Rank and counts stay 0,
// and a username not yet known becomes an empty name.
RankingInfoElement StandingUI::OwnNameOnly() {
  RankingInfoElement e;
  e.playerName = KorvaneGameManager::state().username.value_or("");
  e.countrySpr = standing::Flag(static_cast<std::uint32_t>(PlayerDataManager::GetCountry()));
  e.isPlayer = true;
  return e;
}

// ---- life ----

void StandingUI::OnCreated() {
  const auto bind = [this](const engine::Ref<engine::Button>& button, int32_t direction) {
    // The handler captures a bare this, unlike the requests below, and relies on OnDestroy to
    // unsubscribe before the board is gone.
    if (auto* b = button.Get()) bound_.emplace_back(b, b->onClick.Subscribe([this, direction] { ChangePage(direction); }));
  };
  bind(prevPageButton, -1);
  bind(nextPageButton, 1);
}

void StandingUI::OnDestroy() {
  for (auto& [button, token] : bound_)
    if (auto* b = button.Get()) b->onClick.Unsubscribe(token);
  bound_.clear();
}

// Each showing starts from the first page, and the page must be reset before the request reads it.
void StandingUI::OnShown() {
  currentPage = 0;
  RankingSortByScore();
}

void StandingUI::RefreshPage(int32_t) { RefreshRankedBoard(); }

// ---- requests ----

void StandingUI::RankingSortByScore() {
  if (isRankedGames) {
    // The own row is asked for first: if its answer also comes first, rankedTotal_ is already set
    // and FillRankedPage needs no extra request. The other order of answers works too.
    RefreshSelfRanked();
    RefreshRankedBoard();
  } else {
    RefreshRankingBoard(PlayerRankingSorting::Score);
    RefreshSelfRank(PlayerRankingSorting::Score);
  }
}

void StandingUI::RefreshRankingBoard(PlayerRankingSorting sort) {
  // Kept so that a page turn in GlobalRankingUI can ask again with the same sort.
  currentSortState = sort;
  engine::Ref<StandingUI> self(this);
  const int32_t page = currentPage;
  PlayerScoreRecordOperation::GetPlayerRankings(
      sort, page,
      [self, sort, page](bool ok, const std::vector<PlayerScoreDataInfo>* rows, std::uint32_t maxPages, const OptionalText& error) {
        StandingUI* board = self.Get();
        if (!board) return;
        // On failure the old rows, page count and buttons stay as they were.
        if (!ok || !rows) {
          engine::Debug::LogError(error.value_or("Refresh ranking board failed"));
          return;
        }
        board->PageArrived(maxPages);
        // The places of the page asked for: a late answer is not numbered as a later page.
        std::vector<RankingInfoElement> converted = ConvertToRankingInfoElement(*rows, page);
        // A sticky own row takes a second request, so the page appears only once that one has
        // answered as well.
        if (board->stickyUserRanking) board->InsertPlayerRankDataProcess(sort, std::move(converted));
        else board->ShowRows(std::move(converted));
      });
}

void StandingUI::InsertPlayerRankDataProcess(PlayerRankingSorting sort, std::vector<RankingInfoElement> rows) {
  engine::Ref<StandingUI> self(this);
  PlayerScoreRecordOperation::GetMyPlayerRankingOnly(
      sort, [self, rows = std::move(rows)](bool ok, const PlayerScoreDataInfo& row, std::uint32_t rank,
                                           const OptionalText& error) mutable {
        StandingUI* board = self.Get();
        if (!board) return;
        if (ok) {
          // Appended and then moved to the front: after a page of 10 rows the own row sits at
          // index 10 and ends at index 0.
          rows.push_back(ConvertToRankingInfoElement(row, rank));
          ListExtensions::MoveItemAtIndexToFront(rows, static_cast<int>(rows.size()) - 1);
        } else {
          engine::Debug::LogError(error.value_or("Get self ranking failed"));
        }
        // Reached on failure too, so a lost own row does not cost the player the whole page.
        board->ShowRows(std::move(rows));
      });
}

void StandingUI::RefreshSelfRank(PlayerRankingSorting sort) {
  engine::Ref<StandingUI> self(this);
  PlayerScoreRecordOperation::GetMyPlayerRankingOnly(
      sort, [self](bool ok, const PlayerScoreDataInfo& row, std::uint32_t rank, const OptionalText&) {
        // A failed answer still fills the row with the player's name and flag, so it does not go
        // on showing the place from another sort.
        if (StandingUI* board = self.Get()) board->ShowOwnRow(ok ? ConvertToRankingInfoElement(row, rank) : OwnNameOnly());
      });
}

void StandingUI::RefreshRankedBoard() {
  const RankedBattleSeasonInfo* season = standing::CurrentSeason();
  // Without a season there is no identifier to ask with, so the list is left as it is.
  if (!season) return;
  engine::Ref<StandingUI> self(this);
  // Captured now because currentPage may move on before the answer; the rows are numbered by the
  // page they were asked for.
  const int32_t page = currentPage;
  PlayerBattleRankingOperations::GetPlayerBattleRankingDataInfosPage(
      season->seasonIdentifier, page,
      [self, page](bool ok, const std::vector<PlayerBattleRankingDataInfo>& rows, std::uint32_t maxPages, const OptionalText& error) {
        StandingUI* board = self.Get();
        if (!board) return;
        if (!ok) {
          engine::Debug::LogError("Refresh ranked board: " + error.value_or(""));
          return;
        }
        board->PageArrived(maxPages);
        board->FillRankedPage(rows, page);
      });
}

// Shows the rows at once if the number of players is known, or if it would serve no purpose: no
// rows to rank, or no season to rank them by. Otherwise it fetches that number first.
void StandingUI::FillRankedPage(const std::vector<PlayerBattleRankingDataInfo>& rows, int32_t page) {
  const RankedBattleSeasonInfo* season = standing::CurrentSeason();
  if (rankedTotal_ || rows.empty() || !season) return ShowRows(ConvertToRankingInfoElement(rows, page, rankedTotal_));
  // Without a place of its own the player's answer carried no count: the page's first player's does.
  engine::Ref<StandingUI> self(this);
  // Only the total of this answer is used; the player's own data and place are ignored.
  PlayerBattleRankingOperations::GetPlayerBattleRankingDataInfo(
      season->seasonIdentifier, rows.front().username,
      [self, rows, page](bool ok, const PlayerBattleRankingDataInfo&, std::uint32_t, std::uint32_t total, const OptionalText&) {
        StandingUI* board = self.Get();
        if (!board) return;
        if (ok) board->rankedTotal_ = total;
        // Reads the member again, not this answer's total, so a number set meanwhile by
        // RefreshSelfRanked serves even when this request failed. If neither came, the rows show
        // without a ladder rank and the next page tries again.
        board->ShowRows(ConvertToRankingInfoElement(rows, page, board->rankedTotal_));
      });
}

void StandingUI::RefreshSelfRanked() {
  const RankedBattleSeasonInfo* season = standing::CurrentSeason();
  if (!season) return ShowOwnRow(OwnNameOnly());
  engine::Ref<StandingUI> self(this);
  // A copy, so that the request and the ladder rank worked out from its answer refer to the same
  // season.
  const RankedBattleSeasonInfo asked = *season;
  PlayerBattleRankingOperations::GetMyPlayerBattleRankingDataInfo(
      asked.seasonIdentifier, [self, asked](bool ok, const PlayerBattleRankingDataInfo& info, std::uint32_t rank,
                                            std::uint32_t total, const OptionalText& error) {
        StandingUI* board = self.Get();
        if (!board) return;
        if (!ok) {
          // No place in the season is the usual answer for a player who has not played it.
          engine::Debug::Log("Get self ranking: " + error.value_or(""));
          return board->ShowOwnRow(OwnNameOnly());
        }
        // Stored for FillRankedPage, which needs the same number to rank the rows of the board.
        board->rankedTotal_ = total;
        RankingInfoElement e = standing::Element(info, static_cast<std::int32_t>(rank));
        e.Merits = info.merits;
        e.isPlayer = true;
        e.ladderRank = standing::LadderOf(asked, rank, total);
        board->ShowOwnRow(e);
      });
}

// ---- the list ----

void StandingUI::PageArrived(std::uint32_t maxPages) {
  if (auto* scroll = scrollRect.Get()) scroll->SetVerticalNormalizedPosition(1);
  // Capped before the cast, as a count above INT32_MAX would turn negative and disable paging. It
  // must be set before the buttons are updated, since they read it.
  maxPage = static_cast<int32_t>(std::min<std::uint32_t>(maxPages, INT32_MAX));
  UpdateNavigationButton();
}

void StandingUI::ShowRows(std::vector<RankingInfoElement> rows) {
  // Replaced before Setup, because the list's callback looks its rows up in displayList by index.
  displayList = std::move(rows);
  engine::Ref<StandingUI> self(this);
  Setup(static_cast<int32_t>(displayList.size()),
        [self](engine::GameObject* item, int32_t index) {
          if (StandingUI* board = self.Get()) board->SetupCallback(item, index);
        },
        true);
}

void StandingUI::ShowOwnRow(const RankingInfoElement& row) {
  if (auto* own = playerRank.Get()) own->Setup(row);
}

void StandingUI::SetupCallback(engine::GameObject* item, int32_t index) {
  auto* row = item ? item->GetComponent<GlobalRankingComponent>() : nullptr;
  // The list asks by index, possibly for an item bound under a longer page, so the index is
  // checked against the rows held now.
  if (row && index >= 0 && index < static_cast<int32_t>(displayList.size()))
    row->Setup(displayList[static_cast<std::size_t>(index)]);
}

void StandingUI::ChangePage(int32_t direction) {
  // Any direction below 1 goes back, 0 included.
  currentPage += direction < 1 ? -1 : 1;
  // With maxPage 5 the page stays within 0 to 4. With maxPage 0 the inner max keeps the upper
  // bound at 0, as std::clamp requires it not to lie below the lower one.
  currentPage = std::clamp(currentPage, 0, std::max(maxPage - 1, 0));
  RefreshPage(currentPage);
  UISoundEffectClipManager::PlaySFX(UISoundType::StandardButton);
}

// Pages are stored from 0 and shown from 1: on page 0 of 3 the label reads 1, back is off and next
// is on. Runs when a page has arrived, so the label changes with the answer and not with the
// click.
void StandingUI::UpdateNavigationButton() {
  if (auto* b = prevPageButton.Get()) b->interactable = currentPage > 0;
  if (auto* b = nextPageButton.Get()) b->interactable = currentPage < maxPage - 1;
  if (auto* t = currentPageText.Get()) t->text = std::to_string(currentPage + 1);
}

// ---- the hub's leaderboard ----

void GlobalRankingUI::OnCreated() {
  // Actions match toggles by position, so this order must be that of the toggles in the scene:
  // score, wins, kills.
  if (auto* h = pvpTypeToggles.Get())
    h->SetupToggleAction({[this] { RankingSortByScore(); }, [this] { RankingSortByWin(); },
                          [this] { RankingSortByKillRating(); }});
  if (auto* h = rankingTypeHandler.Get()) h->SetupToggleAction({[this] { DisplayPlayerRanking(); }});
  if (auto* h = gameTypeToggles.Get())
    h->SetupToggleAction({[this] { SwitchGameType(RankingType::PVP); }, [this] { SwitchGameType(RankingType::TeamDeathmatch); }});
  if (auto* h = eventTypeToggles.Get()) {
    std::vector<std::function<void()>> actions;
    // One entry per event toggle, in order, which is why the three modes repeat: the fourth toggle
    // opens TeamDeathmatch again.
    for (const RankingType type : {RankingType::TeamDeathmatch, RankingType::Control, RankingType::FreeForAll,
                                   RankingType::TeamDeathmatch, RankingType::Control, RankingType::FreeForAll,
                                   RankingType::TeamDeathmatch})
      actions.emplace_back([this, type] { SwitchGameType(type); });
    h->SetupToggleAction(std::move(actions));
  }
  // The base binds the page buttons, so leaving this call out would leave them without effect.
  StandingUI::OnCreated();
}

void GlobalRankingUI::OnShown() {
  currentPage = 0;
  // Goes through the toggle where there is one, so that the lit toggle and the ranking shown
  // agree.
  if (auto* h = rankingTypeHandler.Get()) h->SetToggleOn(0, true);
  else DisplayPlayerRanking();
}

// Replaces the base's ranked request, so a page turn here keeps the score, wins or kills order
// last asked for.
void GlobalRankingUI::RefreshPage(int32_t) { RefreshRankingBoard(currentSortState); }

void GlobalRankingUI::DisplayPlayerRanking() { ShowRanking(RankingState::player); }
void GlobalRankingUI::DisplayClanRanking() { ShowRanking(RankingState::clan); }

void GlobalRankingUI::ShowRanking(RankingState state) {
  rankingState = state;
  // The sort toggle that is on asks again (none on, a first showing: the score sort). Its group
  // may not know it yet: a showing wakes the board before its toggles.
  ::ToggleMenuHandler* sorts = pvpTypeToggles.Get();
  // With no sort toggles to go through, the score sort is asked for directly.
  if (!sorts || sorts->toggles.empty()) return RankingSortByScore();
  // A toggle whose reference is gone counts as off. If the second toggle is on, the distance from
  // the start is 1 and the wins sort is asked for again.
  const auto on = std::find_if(sorts->toggles.begin(), sorts->toggles.end(),
                               [](const auto& t) { return t.Get() && t.Get()->isOn(); });
  sorts->SetToggleOn(on == sorts->toggles.end() ? 0 : static_cast<int32_t>(on - sorts->toggles.begin()), true);
}

// The board and the own row must be asked with the same sort, or the player's place would not fit
// the list beside it. The same holds for kills below.
void GlobalRankingUI::RankingSortByWin() {
  RefreshRankingBoard(PlayerRankingSorting::Wins);
  RefreshSelfRank(PlayerRankingSorting::Wins);
}

void GlobalRankingUI::RankingSortByKillRating() {
  RefreshRankingBoard(PlayerRankingSorting::Kills);
  RefreshSelfRank(PlayerRankingSorting::Kills);
}

// PVP brings up the sort toggles and its own title; any other type brings up the event toggles
// instead, with the title of that mode. The titles exclude one another, since each tests the same
// rankType for a different value.
void GlobalRankingUI::SwitchGameType(RankingType rankType) {
  const bool pvp = rankType == RankingType::PVP;
  if (auto* h = pvpTypeToggles.Get()) h->gameObject()->SetActive(pvp);
  if (auto* h = eventTypeToggles.Get()) h->gameObject()->SetActive(!pvp);
  if (auto* o = pvpTitle.Get()) o->SetActive(pvp);
  if (auto* o = teamDeathmatchTitle.Get()) o->SetActive(rankType == RankingType::TeamDeathmatch);
  if (auto* o = controlTitle.Get()) o->SetActive(rankType == RankingType::Control);
  if (auto* o = freeForAllTitle.Get()) o->SetActive(rankType == RankingType::FreeForAll);
}

}  // namespace Korvane::UI

KORVANE_DEFINE_TYPE(Korvane::UI::StandingUI)
KORVANE_DEFINE_TYPE(Korvane::UI::GlobalRankingUI)
KORVANE_DEFINE_TYPE(Korvane::UI::RankingPanel)
