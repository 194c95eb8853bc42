// The ranking screens of data/ui against the real master: the season record (one row per recent
// season in the order the 5801 answers come, the recycled row, the history panel) and the
// leaderboards (the casual pages of 20 with the own row, the sticky own row, the sort toggles
// and the game-type titles; the ranked board's ladder ranks against the season's real count).

#include <gtest/gtest.h>

#include <cctype>

#include "client/session/korvane_game_manager.h"
#include "engine/net/network_writer.h"
#include "gameops/ranking_store.h"
#include "gameops/results_ops_module.h"
#include "lobby_test_support.h"
#include "playerdata/korvane_op_code.h"
#include "ui/lobby/rank_record_ui.h"
#include "ui/lobby/ranked_season_ui.h"
#include "ui/lobby/standing_ui.h"
#include "ui/menus/main_menu_panel_manager.h"

namespace standingstest {
namespace {

using Korvane::KorvaneGameManager;
using Korvane::RankedBattleSeasonInfo;
using Korvane::UI::MainMenuPanelManager;
using Korvane::UI::UIProbe;
using Vessik::MasterServer::LadderRank;
using Vessik::Networking::IncommingMessagePtr;
using Vessik::Networking::ResponseStatus;
using KGM = KorvaneGameManager;

Korvane::UI::UIProbeReading Read(const std::string& path) { return UIProbe::Read(path); }

// Presses a button or, failing that, a toggle. A missing object or one with neither gives false,
// so a wrong path fails the caller's EXPECT_TRUE instead of crashing.
bool Click(const std::string& path) {
  auto* object = UIProbe::Find(path);
  if (!object) return false;
  if (auto* button = object->GetComponent<engine::Button>()) return button->Click();
  if (auto* toggle = object->GetComponent<engine::Toggle>()) return toggle->Click();
  return false;
}

// Signs Ann in, shows the lobby and loads the ranking templates. The tests then write players
// straight into the master's store, open a panel through the menu manager and pump until the
// answers show on screen.
class RankingScreens : public lobbytest::LobbyRoad {
 protected:
  void SetUp() override {
    ann = &SignedIn("Ann");
    // The season must have arrived before SetUp goes on, since the optional is dereferenced below
    // to copy it into the fixture.
    ASSERT_TRUE(ann->Get([] { return KGM::state().currentRankedBattleSeasonInfo.has_value(); }));
    ShowLobby(*ann);
    ann->Do([] {
      ASSERT_TRUE(lobbytest::LoadTemplate("ui/RankRecord.prefab"));
      ASSERT_TRUE(lobbytest::LoadTemplate("ui/Standings.prefab"));
    });
    ann->Step(0.02);
    season = ann->Get([] { return *KGM::state().currentRankedBattleSeasonInfo; });
  }
  // Reaches the master's own ranking store without a request, so seeded results are there before a
  // panel asks. The module and its store must exist, as both pointers are dereferenced unchecked.
  Korvane::GameOps::RankingStore& Store() {
    auto* results = f.master().Master().gameObject()->GetComponent<Korvane::GameOps::ResultsOpsModule>();
    return *results->Rankings();
  }
  // Players "p00".. with scores falling and kills rising down the list, of country 2.
  void SeedCasual(int from, int to) {
    // The range is half open, so SeedCasual(0, 5) followed by SeedCasual(5, 65) adds 65 players
    // with none recorded twice.
    for (int i = from; i < to; ++i) {
      Korvane::PlayerPvpResult result;
      result.playerName = Name(i);
      result.country = 2;
      // Neighbours lie 10 points apart (p29 has 9710, p30 has 9700), which leaves room to place
      // another player between two of them.
      result.score = static_cast<std::uint32_t>(10000 - i * 10);
      result.killCount = static_cast<std::uint32_t>(i);
      Store().RecordPvpResult(result);
    }
  }
  void SeedRanked(int count) {
    for (int i = 0; i < count; ++i) {
      Korvane::PlayerRankedBattleResult result;
      result.playerName = Name(i);
      // Merits fall by one per player, from 1000 for p00 to 956 for p44, which fixes the order of
      // the ranked board.
      result.meritsChanged = 1000 - i;
      Store().RecordRankedResult(season.seasonIdentifier, result);
    }
  }
  // Pads to two digits, so 5 gives "p05" and 40 gives "p40".
  static std::string Name(int i) { return (i < 10 ? "p0" : "p") + std::to_string(i); }
  // Opens a panel through the given manager method and waits until the named row is both active
  // and filled, since an answer takes frames to come. A caller names a row that only the expected
  // page can fill. A timeout here ends Open but not the test that called it.
  void Open(void (MainMenuPanelManager::*open)(), const std::string& firstRow) {
    ann->Do([open] { (MainMenuPanelManager::instance()->*open)(); });
    ASSERT_TRUE(PumpFor(*ann, [firstRow] { return Read(firstRow).active && !Read(firstRow + "/Name").text.empty(); }));
  }
  void Close() {
    ann->Do([] { MainMenuPanelManager::instance()->CloseCurrentPanel(); });
    ann->Step(0.02);
  }
  // Waits until row `row` of the board reads `rank`.
  bool RowReads(const std::string& board, int row, const std::string& rank) {
    // Rows count from 0 and places from 1, so row 0 of the second page reads "21".
    const std::string path = board + "Scroll/Rows/" + std::to_string(row) + "/Rank";
    return PumpFor(*ann, [path, rank] { return Read(path).text == rank; });
  }

  Korvane::Testing::ClientWorld* ann = nullptr;
  RankedBattleSeasonInfo season;
};

const std::string kCasual = "Standings/RankingPanel/Board/";
const std::string kRanked = "Standings/StandingPanel/Board/";

// One continuous story: the page shown, the seeded players, the sticky setting and the sorting all
// carry over from one section to the next, so the sections cannot be reordered.
TEST_F(RankingScreens, TheCasualBoardPagesByTwentyWithTheOwnRow) {
  // Five players: one page, both buttons off.
  SeedCasual(0, 5);
  Open(&MainMenuPanelManager::OpenRankingPanel, kCasual + "Scroll/Rows/0");
  // The own place is a request of its own, which may be answered frames after the page.
  ASSERT_TRUE(PumpFor(*ann, [] { return Read(kCasual + "PlayerRank/Name").text == "Ann"; }));
  ann->Do([] {
    EXPECT_EQ(Read(kCasual + "Scroll/Rows/0/Name").text, "p00");
    EXPECT_EQ(Read(kCasual + "Scroll/Rows/0/Rank").text, "1");
    EXPECT_FALSE(Read(kCasual + "Scroll/Rows/0/Rank").active) << "the top three show their picture";
    EXPECT_TRUE(Read(kCasual + "Scroll/Rows/0/First").active);
    // The seeded players' country 2 picks this flag sprite.
    EXPECT_EQ(Read(kCasual + "Scroll/Rows/0/Flag").sprite, "China");
    // With five players a sixth row is never made, hence found. Once a full page has been shown
    // the spare rows remain and are merely hidden, so the last page is checked with active.
    EXPECT_FALSE(Read(kCasual + "Scroll/Rows/5").found);
    EXPECT_EQ(Read(kCasual + "Pages/Page").text, "1");
    EXPECT_FALSE(Read(kCasual + "Pages/PrevPage").interactable);
    EXPECT_FALSE(Read(kCasual + "Pages/NextPage").interactable);
    // A player without a record: the own name and no place.
    EXPECT_EQ(Read(kCasual + "PlayerRank/Name").text, "Ann");
    EXPECT_EQ(Read(kCasual + "PlayerRank/Rank").text, "-");
  });
  Close();

  // 65 players: four pages. Each showing starts again at page 0.
  SeedCasual(5, 65);
  // The first showing made five rows only, so row 19 cannot be a leftover: it appears when the new
  // page of twenty has been laid out.
  Open(&MainMenuPanelManager::OpenRankingPanel, kCasual + "Scroll/Rows/19");
  ann->Do([] {
    EXPECT_EQ(Read(kCasual + "Scroll/Rows/19/Rank").text, "20");
    EXPECT_EQ(Read(kCasual + "Scroll/Rows/19/Name").text, "p19");
    EXPECT_TRUE(Read(kCasual + "Pages/NextPage").interactable);
    EXPECT_FALSE(Read(kCasual + "Pages/PrevPage").interactable);
    EXPECT_TRUE(Click(kCasual + "Pages/NextPage"));
  });
  // Turning a page asks the master, so the test waits for the new first place. Counting pages from
  // 0, page p starts at 20 * p + 1: 21, 41 and 61 for the three clicks.
  ASSERT_TRUE(RowReads(kCasual, 0, "21"));
  ann->Do([] { EXPECT_TRUE(Click(kCasual + "Pages/NextPage")); });
  ASSERT_TRUE(RowReads(kCasual, 0, "41"));
  ann->Do([] {
    EXPECT_EQ(Read(kCasual + "Scroll/Rows/19/Rank").text, "60");
    EXPECT_EQ(Read(kCasual + "Scroll/Rows/0/Name").text, "p40");
    EXPECT_EQ(Read(kCasual + "Pages/Page").text, "3");
    EXPECT_TRUE(Read(kCasual + "Pages/PrevPage").interactable);
    EXPECT_TRUE(Click(kCasual + "Pages/NextPage"));
  });
  // The last page: five rows, the rest hidden, no page further.
  ASSERT_TRUE(RowReads(kCasual, 0, "61"));
  ann->Do([] {
    EXPECT_TRUE(Read(kCasual + "Scroll/Rows/4").active);
    EXPECT_FALSE(Read(kCasual + "Scroll/Rows/5").active);
    EXPECT_FALSE(Read(kCasual + "Pages/NextPage").interactable);
    EXPECT_EQ(Read(kCasual + "Pages/Page").text, "4");
  });

  // Ann scores into 31st place; with the sticky own row it leads every page, 21 rows.
  Korvane::PlayerPvpResult annResult;
  annResult.playerName = "Ann";
  // 10000 - 300 + 5 is 9705, between p29 with 9710 and p30 with 9700: thirty players are ahead, so
  // Ann is 31st.
  annResult.score = 10000 - 30 * 10 + 5;
  Store().RecordPvpResult(annResult);
  ann->Do([] {
    // Set before the click, so that the page now asked for is laid out with the own row. Going
    // back from the fourth page leads to the third, places 41 to 60.
    UIProbe::Find(kCasual)->GetComponent<Korvane::UI::GlobalRankingUI>()->stickyUserRanking = true;
    EXPECT_TRUE(Click(kCasual + "Pages/PrevPage"));
  });
  ASSERT_TRUE(PumpFor(*ann, [] { return Read(kCasual + "Scroll/Rows/0/Name").text == "Ann"; }));
  ann->Do([] {
    EXPECT_EQ(Read(kCasual + "Scroll/Rows/0/Rank").text, "31") << "the master's place, 1-based";
    // The own row takes index 0 and pushes the page down by one: place 41 sits in row 1 and place
    // 60 in row 20.
    EXPECT_EQ(Read(kCasual + "Scroll/Rows/1/Rank").text, "41");
    EXPECT_EQ(Read(kCasual + "Scroll/Rows/20/Rank").text, "60");
    EXPECT_TRUE(Read(kCasual + "Scroll/Rows/20").active);
    EXPECT_FALSE(Read(kCasual + "Scroll/Rows/21").found);
  });

  // Sorted by kills, on the same page: the seeded players come the other way round.
  ann->Do([] { EXPECT_TRUE(Click(kCasual + "SortTabs/Kills")); });
  // A player's kills equal the number in the name, so p64 leads and place 41 is forty further
  // down: p24. Row 1 is read because Ann's sticky row still holds row 0.
  ASSERT_TRUE(PumpFor(*ann, [] { return Read(kCasual + "Scroll/Rows/1/Name").text == "p24"; }));
  ann->Do([] {
    EXPECT_EQ(Read(kCasual + "Scroll/Rows/1/Rank").text, "41");
    EXPECT_EQ(Read(kCasual + "Scroll/Rows/0/Name").text, "Ann");
    EXPECT_EQ(Read(kCasual + "Pages/Page").text, "3");
  });

  // A refused page keeps the page shown.
  f.ReplaceHandler(Korvane::KorvaneOpCode::GetPlayerRankings,
                   [](const IncommingMessagePtr& m) { m->Respond(std::vector<std::uint8_t>{}, ResponseStatus::Failed); });
  // A refusal changes nothing on screen that could be waited for. A second request, sent right
  // after the click, serves as the marker: when its callback runs, the page's own refusal has come
  // in too.
  bool later = false;
  ann->Do([&] {
    EXPECT_TRUE(Click(kCasual + "Pages/NextPage"));
    Korvane::PlayerScoreRecordOperation::GetPlayerRankings(Korvane::PlayerRankingSorting::Score, 0,
                                                           [&](bool, const auto*, std::uint32_t, const auto&) { later = true; });
  });
  ASSERT_TRUE(f.Pump([&] { return later; }));
  ann->Do([] {
    EXPECT_EQ(Read(kCasual + "Scroll/Rows/1/Name").text, "p24");
    EXPECT_EQ(Read(kCasual + "Pages/Page").text, "3");
  });
}

TEST_F(RankingScreens, APageOfMoreThanTwentyRowsShowsTwentyAndARefusedOwnPlaceTheNameOnly) {
  // Both handlers are replaced before the panel opens, because opening sends the requests. This
  // one writes 25 rows, p00 to p24, of which the board may show only the first twenty.
  f.ReplaceHandler(Korvane::KorvaneOpCode::GetPlayerRankings, [](const IncommingMessagePtr& m) {
    engine::NetworkWriter writer;
    writer.WritePackedUInt32(1);
    writer.WritePackedUInt32(25);
    for (int i = 0; i < 25; ++i) Korvane::PlayerScoreDataInfo{Name(i), 100, 1, 0, 1, 2, 0}.Serialize(writer);
    m->Respond(writer.ToArray(), ResponseStatus::Success);
  });
  // A refused own place: the own name alone.
  f.ReplaceHandler(Korvane::KorvaneOpCode::GetMyPlayerRankingOnly,
                   [](const IncommingMessagePtr& m) { m->Respond(std::vector<std::uint8_t>{}, ResponseStatus::Failed); });
  Open(&MainMenuPanelManager::OpenRankingPanel, kCasual + "Scroll/Rows/19");
  ASSERT_TRUE(PumpFor(*ann, [] { return Read(kCasual + "PlayerRank/Name").text == "Ann"; }));
  ann->Do([] {
    EXPECT_EQ(Read(kCasual + "PlayerRank/Rank").text, "-");
    EXPECT_EQ(Read(kCasual + "PlayerRank/Score").text, "0");
    EXPECT_EQ(Read(kCasual + "Scroll/Rows/19/Name").text, "p19");
    EXPECT_FALSE(Read(kCasual + "Scroll/Rows/20").found);
    EXPECT_EQ(Read(kCasual + "Scroll/Rows/19/Merits").text, "100 %") << "the casual board's win rate";
  });
}

TEST_F(RankingScreens, TheGameTypeTogglesSwitchTheTitlesOnly) {
  // No players are seeded, so there is no list row to wait for; the own row is filled in any case
  // and tells that the board is up.
  Open(&MainMenuPanelManager::OpenRankingPanel, kCasual + "PlayerRank");
  ann->Do([] {
    EXPECT_TRUE(Read(kCasual + "SortTabs").active);
    EXPECT_FALSE(Read(kCasual + "EventTabs").active);
    // All clicks and checks share one Do with no frame or answer between them, so each toggle has
    // to switch the tabs and titles within the click itself.
    EXPECT_TRUE(Click(kCasual + "GameTypes/Events"));
    EXPECT_FALSE(Read(kCasual + "SortTabs").active);
    EXPECT_TRUE(Read(kCasual + "EventTabs").active);
    EXPECT_FALSE(Read(kCasual + "Titles/PvpTitle").active);
    EXPECT_TRUE(Read(kCasual + "Titles/TeamDeathmatchTitle").active);
    EXPECT_TRUE(Click(kCasual + "EventTabs/Control1"));
    EXPECT_TRUE(Read(kCasual + "Titles/ControlTitle").active);
    EXPECT_FALSE(Read(kCasual + "Titles/TeamDeathmatchTitle").active);
    EXPECT_TRUE(Click(kCasual + "EventTabs/FreeForAll2"));
    EXPECT_TRUE(Read(kCasual + "Titles/FreeForAllTitle").active);
    // Going back to PvP must also hide the title of the event type chosen last, here free for all.
    EXPECT_TRUE(Click(kCasual + "GameTypes/PvP"));
    EXPECT_TRUE(Read(kCasual + "Titles/PvpTitle").active);
    EXPECT_FALSE(Read(kCasual + "Titles/FreeForAllTitle").active);
  });
}

TEST_F(RankingScreens, TheRankedBoardsLadderRanksCountTheSeasonsRealPlayers) {
  // 45 players: three pages, which a count of pages times 20 would take for 60.
  SeedRanked(45);
  const auto* item = ann->Get([&] { return KGM::SeasonOf(season); });
  ASSERT_NE(item, nullptr);
  int differing = -1;
  // Looks for the first place whose ladder rank differs between 45 and 60 players. Only such a
  // place can show which count the board used; at others both counts give the same badge.
  for (int place = 1; place <= 20 && differing < 0; ++place)
    if (item->GetLadderRank(static_cast<std::uint32_t>(place), 45) != item->GetLadderRank(static_cast<std::uint32_t>(place), 60))
      differing = place;
  // Without such a place the badge check below would pass with either count and prove nothing.
  ASSERT_GT(differing, 0) << "the season's proportions give some place of the first page two ranks";
  const auto badge = [](LadderRank rank) { return "LadderBadge_" + Korvane::UI::LadderRankName(rank); };

  // Ann has no place in the season: her row has her name only; the count comes from the page's first player.
  Open(&MainMenuPanelManager::OpenStandingUI, kRanked + "Scroll/Rows/0");
  ann->Do([&] {
    // The place counts from 1 and the row from 0, hence the minus one.
    const std::string row = kRanked + "Scroll/Rows/" + std::to_string(differing - 1);
    EXPECT_EQ(Read(row + "/Rank").text, std::to_string(differing));
    EXPECT_EQ(Read(row + "/Badge").sprite, badge(item->GetLadderRank(static_cast<std::uint32_t>(differing), 45)));
    EXPECT_EQ(Read(kRanked + "Scroll/Rows/0/Merits").text, "1000");
    EXPECT_EQ(Read(kRanked + "PlayerRank/Name").text, "Ann");
    EXPECT_EQ(Read(kRanked + "PlayerRank/Rank").text, "-");
    EXPECT_EQ(Read(kRanked + "Pages/Page").text, "1");
    EXPECT_TRUE(Read(kRanked + "Pages/NextPage").interactable);
  });
  Close();

  // With a place of her own (46th of 46), her row shows it and its ladder rank.
  Korvane::PlayerRankedBattleResult annResult;
  annResult.playerName = "Ann";
  annResult.meritsChanged = 1;
  annResult.score = 77;
  // One merit puts Ann below p44 with 956, so she comes last and the season's count rises from 45
  // to 46.
  Store().RecordRankedResult(season.seasonIdentifier, annResult);
  Open(&MainMenuPanelManager::OpenStandingUI, kRanked + "Scroll/Rows/0");
  // Waits for the place and not the name: the name "Ann" was already there at the first showing
  // and could be a leftover.
  ASSERT_TRUE(PumpFor(*ann, [] { return Read(kRanked + "PlayerRank/Rank").text == "46"; }));
  ann->Do([&] {
    EXPECT_EQ(Read(kRanked + "PlayerRank/Score").text, "77");
    EXPECT_EQ(Read(kRanked + "PlayerRank/Merits").text, "1");
    EXPECT_EQ(Read(kRanked + "PlayerRank/Badge").sprite, badge(item->GetLadderRank(46, 46)));
    // Two pages on at once: the first answer, late, still reads as its own page.
    EXPECT_TRUE(Click(kRanked + "Pages/NextPage"));
    EXPECT_TRUE(Click(kRanked + "Pages/NextPage"));
  });
  // The third page of 46 players holds places 41 to 46: six rows, Ann's being row 5 and row 6
  // hidden.
  ASSERT_TRUE(RowReads(kRanked, 0, "41"));
  ann->Do([&] {
    EXPECT_EQ(Read(kRanked + "Scroll/Rows/5/Name").text, "Ann");
    EXPECT_FALSE(Read(kRanked + "Scroll/Rows/6").active);
    EXPECT_EQ(Read(kRanked + "Scroll/Rows/0/Badge").sprite, badge(item->GetLadderRank(41, 46)));
    EXPECT_FALSE(Read(kRanked + "Pages/NextPage").interactable);
  });
}

// Adds two past seasons to the client's data and takes over the 5801 answers, so that a test
// decides in which order, and with what result, each season's place comes back.
class SeasonRecord : public RankingScreens {
 protected:
  // The master's season answer with two past seasons after the current one.
  void AnswerRecentSeasons(std::int32_t first, std::int32_t second) {
    // Copied because the handler stays installed after this method returns; it captures its values
    // instead of referring to the parameters.
    const RankedBattleSeasonInfo current = season;
    f.ReplaceHandler(Korvane::KorvaneOpCode::GetRankedBattleSeasonData, [current, first, second](const IncommingMessagePtr& m) {
      engine::NetworkWriter writer;
      current.Serialize(writer);
      writer.Write(static_cast<std::int64_t>(0));
      writer.WritePackedUInt32(2);
      const auto item = current.seasonItemID;
      // Keeps the identifier up to and including its last underscore and appends the new number,
      // so an identifier ending in "_7" becomes one ending in "_0".
      const std::string base = current.seasonIdentifier.substr(0, current.seasonIdentifier.rfind('_') + 1);
      RankedBattleSeasonInfo(item, base + std::to_string(first), first).Serialize(writer);
      RankedBattleSeasonInfo(item, base + std::to_string(second), second).Serialize(writer);
      m->Respond(writer.ToArray(), ResponseStatus::Success);
    });
    // Replacing the handler alone changes nothing in the client, which has to ask again. The
    // optional tells "not answered yet" from "answered with a failure", and the two are checked in
    // turn.
    std::optional<bool> refreshed;
    ann->Do([&] { KGM::RefreshRankedBattleSeasonData([&](bool ok) { refreshed = ok; }); });
    ASSERT_TRUE(f.Pump([&] { return refreshed.has_value(); }));
    ASSERT_TRUE(*refreshed);
  }
  // Holds the 5801 requests until the test answers them.
  void HoldPlaces() {
    // Keeping the message pointer lets the test respond long after the handler has returned.
    f.ReplaceHandler(Korvane::KorvaneOpCode::GetPlayerBattleRankingDataInfo,
                     [this](const IncommingMessagePtr& m) { held.push_back(m); });
  }
  // Answers one held request with a place in the season. Only the wins vary beside rank and total,
  // which lets the history panel's season be told by its "Wins" text.
  static void Place(const IncommingMessagePtr& m, std::uint32_t rank, std::uint32_t total, std::uint32_t wins) {
    engine::NetworkWriter writer;
    writer.WritePackedUInt32(rank);
    writer.WritePackedUInt32(total);
    Korvane::PlayerBattleRankingDataInfo row;
    row.username = "Ann";
    row.merits = 12;
    row.score = 340;
    row.wins = wins;
    row.loses = 2;
    row.kills = 9;
    row.Serialize(writer);
    m->Respond(writer.ToArray(), ResponseStatus::Success);
  }
  // In the order the requests arrived: the current season first, then the past ones. Its size also
  // counts the requests sent.
  std::vector<IncommingMessagePtr> held;
};

const std::string kRecord = "RankRecord/RankRecordPanel/List/Rows/";

TEST_F(SeasonRecord, RowsComeInTheOrderOfTheAnswersAndTheHistoryShowsTheSeason) {
  AnswerRecentSeasons(0, 1);
  HoldPlaces();
  ann->Do([] { MainMenuPanelManager::instance()->OpenRankingRecordUI(); });
  // All three requests are out before any is answered, so the order of the rows can come from the
  // answers alone.
  ASSERT_TRUE(f.Pump([&] { return held.size() == 3; }));
  // The third season first (ranked), then the current one (no place), then the second.
  Place(held[2], 1, 10, 5);
  // A refused place still makes a row, shown as "NO RANK", and does not hold up the others.
  held[0]->Respond(std::vector<std::uint8_t>{'N', 'R', 'D'}, ResponseStatus::Failed);
  Place(held[1], 3, 10, 4);
  ASSERT_TRUE(PumpFor(*ann, [] { return Read(kRecord + "Row2").active; }));
  const std::string current = "Round " + std::to_string(season.seasonNumber + 1);
  ann->Do([&] {
    // rfind(text, 0) can match at position 0 only, so this tests the start of the string and
    // leaves the date after the colon open. Season number 1 reads as "Round 2".
    EXPECT_EQ(Read(kRecord + "Row0/SeasonDate").text.rfind("Round 2 : ", 0), 0u) << Read(kRecord + "Row0/SeasonDate").text;
    EXPECT_EQ(Read(kRecord + "Row1/SeasonDate").text.rfind(current + " : ", 0), 0u);
    EXPECT_EQ(Read(kRecord + "Row2/SeasonDate").text.rfind("Round 1 : ", 0), 0u) << "season 0 is the first round";
    EXPECT_TRUE(Read(kRecord + "Row0/Rank").active);
    EXPECT_TRUE(Read(kRecord + "Row0/MoreButton").active);
    EXPECT_EQ(Read(kRecord + "Row1/BgRank/RankName").text, "NO RANK");
    EXPECT_FALSE(Read(kRecord + "Row1/Rank").active);
    // Without a place there is no history to open, so the row offers no button for it.
    EXPECT_FALSE(Read(kRecord + "Row1/MoreButton").active);
    const auto* item = KGM::SeasonOf(season);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(Read(kRecord + "Row0/SeasonName").text, item->itemName());
    EXPECT_EQ(Read(kRecord + "Row2/Rank").sprite, "LadderBadge_" + Korvane::UI::LadderRankName(item->GetLadderRank(3, 10)));
    // The more button opens the history of its row's season.
    EXPECT_TRUE(Click(kRecord + "Row2/MoreButton"));
  });
  const std::string history = "RankRecord/RankHistoryPanel/";
  // Four wins were given to this row's season and five to the top row's, so the text proves that
  // the right season was opened.
  ASSERT_TRUE(PumpFor(*ann, [&] { return Read(history + "Statistics/Wins").text == "4"; }));
  ann->Do([&] {
    EXPECT_TRUE(Read(history).active);
    EXPECT_EQ(Read(history + "Season/Stage").text, "Round 1");
    EXPECT_EQ(Read(history + "Statistics/Performance").text, "340");
    EXPECT_EQ(Read(history + "Statistics/Merits").text, "12");
    EXPECT_EQ(Read(history + "Statistics/Headshots").text, "-");
    EXPECT_TRUE(Read(history + "Rank/CurrentRank").active);
    const LadderRank third = KGM::SeasonOf(season)->GetLadderRank(3, 10);
    EXPECT_EQ(Read(history + "Rank/RankBg").sprite, "LadderBg_" + Korvane::UI::LadderRankName(third));
    EXPECT_EQ(Read(history + "Rank/CurrentRank").sprite, "LadderBadge_" + Korvane::UI::LadderRankName(third));
    // A season without a ranking: "-" in all seven statistics and the default background.
    auto* panel = Korvane::UI::RankHistoryUI::instance();
    ASSERT_NE(panel, nullptr);
    Korvane::UI::RankRecordItemModel unranked;
    unranked.rankedBattleSeasonInfo = season;
    // Called directly, as an unranked row has no button leading here. The panel still holds the
    // ranked season's figures and badge, so Setup must overwrite or hide each of them.
    panel->Setup(unranked);
    for (const char* stat : {"Wins", "Loses", "Kills", "Headshots", "Deaths", "Melee", "Performance", "Merits"})
      EXPECT_EQ(Read(history + "Statistics/" + stat).text, "-") << stat;
    EXPECT_EQ(Read(history + "Rank/RankBg").sprite, panel->defaultRankBg);
    EXPECT_FALSE(Read(history + "Rank/CurrentRank").active);
    EXPECT_FALSE(Read(history + "Rank/RankEffect").active);
    EXPECT_EQ(Read(history + "Rank/RankName").text, "NO RANK");
  });

  // Shown again, the record keeps its rows and asks nothing more.
  ann->Do([] { MainMenuPanelManager::instance()->OpenRankingRecordUI(); });
  ann->Step(0.02);
  ann->Do([] { MainMenuPanelManager::instance()->OpenRankingRecordUI(); });
  ann->Step(0.02);
  // The handler still collects requests, so asking again for the three seasons would have raised
  // the count to six.
  EXPECT_EQ(held.size(), 3u);

}

TEST_F(SeasonRecord, ARecycledRowFromARankedSeasonToAnUnrankedOneHidesItsBadge) {
  AnswerRecentSeasons(2, 3);
  HoldPlaces();
  ann->Do([] {
    // Must be set before the panel opens: with a single row object, every season has to be shown
    // by that same row.
    UIProbe::Find("RankRecord/RankRecordPanel/List")->GetComponent<Korvane::UI::RankRecordUI>()->visibleRows = 1;
    MainMenuPanelManager::instance()->OpenRankingRecordUI();
  });
  ASSERT_TRUE(f.Pump([&] { return held.size() == 3; }));
  // Answered in request order this time, so the data reads ranked, unranked, ranked.
  Place(held[0], 2, 10, 1);
  held[1]->Respond(std::vector<std::uint8_t>{'N', 'R', 'D'}, ResponseStatus::Failed);
  Place(held[2], 2, 10, 1);
  auto* list = ann->Get([] { return UIProbe::Find("RankRecord/RankRecordPanel/List")->GetComponent<Korvane::UI::RankRecordUI>(); });
  // Waits on the data, because the one row would look the same after the first answer as after the
  // third.
  ASSERT_TRUE(PumpFor(*ann, [list] { return list->data().size() == 3; }));
  ann->Do([list] {
    ASSERT_EQ(list->rows().size(), 1u);
    EXPECT_TRUE(Read(kRecord + "Row0/MoreButton").active);
    // The row showed a ranked season a moment ago; a badge or button that is not switched off
    // would now be left over from it.
    list->ScrollTo(1);
    EXPECT_FALSE(Read(kRecord + "Row0/Rank").active);
    EXPECT_FALSE(Read(kRecord + "Row0/MoreButton").active);
    EXPECT_EQ(Read(kRecord + "Row0/BgRank/RankName").text, "NO RANK");
    EXPECT_EQ(Read(kRecord + "Row0/BgRank").sprite, "rank_record_bg");
    // Back to a ranked season: what was hidden for the unranked one must be switched on again.
    // Season number 3 reads as "Round 4".
    list->ScrollTo(2);
    EXPECT_TRUE(Read(kRecord + "Row0/MoreButton").active);
    EXPECT_EQ(Read(kRecord + "Row0/SeasonDate").text.rfind("Round 4 : ", 0), 0u);
  });
}

}  // namespace
}  // namespace standingstest
