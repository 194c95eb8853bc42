// The ranked season's rewards made from data/ui/RankRewards.prefab in a signed-in client's
// world (the game's season: a reward for every rank), with its recycled rows, their reward
// slots and their expanded state; and the leaderboard's row from data/ui/GlobalRankingRow.prefab.

#include <gtest/gtest.h>

#include "engine/testing/driver.h"
#include "lobby_test_support.h"
#include "ui/lobby/rank_reward_ui.h"
#include "ui/lobby/ranked_season_ui.h"
#include "ui/menus/main_menu_panel_manager.h"
#include "ui/toolkit/game_ui_setting_center.h"

namespace rankrewardstest {
namespace {

using Korvane::LadderRank;
using Korvane::UI::GlobalRankingComponent;
using Korvane::UI::RankingInfoElement;
using Korvane::UI::RankRewardScrollView;
using Korvane::UI::UIProbe;

// The trailing slash lets the parts below be appended directly. The same string, slash included,
// also finds the list object itself.
constexpr const char* kList = "RankRewards/RankRewardPanel/List/";

// Rows count from 0 but slots from 1: Slot(0, 1, "/Count") ends in
// "Rows/Row0/RewardColumn/Slot1/Count". With no part given, the path is the slot object itself.
std::string Slot(int row, int slot, const char* part = "") {
  return std::string(kList) + "Rows/Row" + std::to_string(row) + "/RewardColumn/Slot" + std::to_string(slot) + part;
}

// Measures the recycled row object, not a rank: after scrolling, the same index shows another
// rank. The row must exist, as the lookup is used unchecked.
float Height(int row) {
  return UIProbe::Find(std::string(kList) + "Rows/Row" + std::to_string(row))->GetComponent<engine::RectTransform>()->sizeDelta.y;
}

class RankRewards : public lobbytest::LobbyRoad {};

TEST_F(RankRewards, TheRanksListInOrderTheirSlotsTakeTheFirstEntriesAndAnExpandedRowStaysExpanded) {
  auto& ann = SignedIn("Ann");
  // An ASSERT inside a lambda leaves that lambda only, so the steps after this Do still run when a
  // template fails to load.
  ann.Do([] {
    ASSERT_TRUE(lobbytest::LoadTemplate("ui/GameUISettingCenter.prefab"));
    ASSERT_TRUE(lobbytest::LoadTemplate("ui/RankRewards.prefab"));
  });
  ann.Step(0.02);
  ann.Do([] { Korvane::UI::MainMenuPanelManager::instance()->OpenRankRewardUI(); });
  ann.Step(0.02);
  ann.Do([] {
    ASSERT_TRUE(UIProbe::Read("RankRewards/RankRewardPanel").active);
    auto* list = UIProbe::Find(kList)->GetComponent<RankRewardScrollView>();
    std::vector<LadderRank> ranks;
    for (const auto& model : list->data()) ranks.push_back(model.rank);
    EXPECT_EQ(ranks, (std::vector<LadderRank>{LadderRank::Private, LadderRank::Corporal, LadderRank::Sergeant,
                                              LadderRank::Lieutenant, LadderRank::Captain, LadderRank::Major,
                                              LadderRank::Colonel, LadderRank::General}));
    // Asserted because the checks below name Row0 to Row2, and because recycling is only put to
    // the test while there are fewer rows than ranks.
    ASSERT_EQ(list->rows().size(), 3u) << "three rows recycled over eight ranks";
    const auto* center = Korvane::UI::GameUISettingCenter::instance();
    // Private: 200 coins, one entry; the second slot hides.
    EXPECT_EQ(UIProbe::Read(std::string(kList) + "Rows/Row0/RankColumn/RankText").text,
              Korvane::UI::LadderRankDisplayName(LadderRank::Private));
    EXPECT_EQ(UIProbe::Read(Slot(0, 1, "/Count")).text, "200");
    EXPECT_EQ(UIProbe::Read(Slot(0, 1, "/Icon")).sprite, center->silverCoinSprite);
    EXPECT_FALSE(UIProbe::Read(Slot(0, 2)).active);

    // Expanded, scrolled away and back.
    const float normal = Height(0);
    EXPECT_TRUE(UIProbe::Find(std::string(kList) + "Rows/Row0/ExpandButton")->GetComponent<engine::Button>()->Click());
    EXPECT_EQ(Height(0), 2 * normal);
    // Index 5 is the last offset for eight ranks over three rows: Major, Colonel and General land
    // in Row0, Row1 and Row2.
    list->ScrollTo(5);
    EXPECT_EQ(Height(0), normal) << "the row now shows another rank";
    // General: coins, diamonds and an item over two slots: the first two.
    EXPECT_EQ(UIProbe::Read(std::string(kList) + "Rows/Row2/RankColumn/RankText").text,
              Korvane::UI::LadderRankDisplayName(LadderRank::General));
    EXPECT_EQ(UIProbe::Read(Slot(2, 1, "/Count")).text, "3000");
    EXPECT_EQ(UIProbe::Read(Slot(2, 2, "/Count")).text, "50");
    // Diamonds show the center's goldCoinSprite, while the coins of the Private row show
    // silverCoinSprite.
    EXPECT_EQ(UIProbe::Read(Slot(2, 2, "/Icon")).sprite, center->goldCoinSprite);
    // Row0 has gone from Private to Major and back, so its height can double again only if the
    // expanded state is kept with the rank and not with the row object.
    list->ScrollTo(0);
    EXPECT_EQ(Height(0), 2 * normal) << "Private kept its expanded state";
  });
}

TEST(GlobalRankingRow, RanksTopThreeColoursAndWinRates) {
  engine::testing::Driver d;
  ASSERT_TRUE(lobbytest::LoadTemplate("ui/GameUISettingCenter.prefab"));
  ASSERT_TRUE(lobbytest::LoadTemplate("ui/GlobalRankingRow.prefab"));
  d.Step(0.02);
  auto* row = UIProbe::Find("GlobalRankingRow")->GetComponent<GlobalRankingComponent>();
  const auto read = [](const std::string& part) { return UIProbe::Read("GlobalRankingRow/" + part); };
  // One row object is set up again for each case, so every Setup must also undo what the case
  // before left behind, such as the second place's picture.
  struct Case {
    const char* what;
    RankingInfoElement element;
    bool ranked;
    std::string rank, merits, rankBg;
    bool rankShown;
    int topImage;  // 0: none
  };
  const auto element = [](int32_t rank, const char* name, uint32_t win, uint32_t games, int32_t merits) {
    RankingInfoElement e;
    e.rank = rank;
    e.playerName = name;
    e.win = win;
    e.totalGames = games;
    e.Merits = merits;
    return e;
  };
  RankingInfoElement unranked = element(0, "Ann", 3, 4, 12);
  // The own-row elements are copies that differ in isPlayer alone, so any change in background or
  // colour comes from that flag.
  RankingInfoElement ownUnranked = unranked;
  ownUnranked.isPlayer = true;
  RankingInfoElement second = element(2, "Bob", 3, 4, 7);
  RankingInfoElement ownSecond = second;
  ownSecond.isPlayer = true;
  // No games at all: the win rate must come out as "0 %" without dividing zero by zero.
  RankingInfoElement noWins = element(9, "Cid", 0, 0, 0);
  const std::vector<Case> cases = {
      {"another player unranked", unranked, true, "-", "12", "rank_bg_gold", true, 0},
      {"the own row unranked takes the last background", ownUnranked, true, "-", "12", "rank_bg_plain", true, 0},
      {"second place", second, true, "2", "7", "rank_bg_silver", false, 2},
      {"three wins of four", second, false, "2", "75 %", "rank_bg_silver", false, 2},
      {"no games", noWins, false, "9", "0 %", "rank_bg_plain", true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Set before Setup, which fills the Merits text by it: the same second place reads its merits,
    // "7", when ranked and 3 wins of 4, "75 %", when not.
    row->isRankedGames = c.ranked;
    row->Setup(c.element);
    EXPECT_EQ(read("Rank").text, c.rank);
    // Text and visibility are checked apart: the second place still gets the text "2", though its
    // object is hidden in favour of the picture.
    EXPECT_EQ(read("Rank").active, c.rankShown);
    EXPECT_EQ(read("Merits").text, c.merits);
    EXPECT_EQ(read("RankBackground").sprite, c.rankBg);
    EXPECT_EQ(read("First").active, c.topImage == 1);
    EXPECT_EQ(read("Second").active, c.topImage == 2);
    // A row without a Flag object passes as well; the && stops before the lookup is dereferenced.
    EXPECT_FALSE(read("Flag").found && UIProbe::Find("GlobalRankingRow/Flag")->GetComponent<engine::Image>()->enabled());
    const std::string undetermined =
        Korvane::UI::GameUISettingCenter::instance()->GetLadderRankSprite(LadderRank::Undetermined);
    EXPECT_EQ(read("Badge").sprite, undetermined);
    EXPECT_EQ(read("Badge").active, !undetermined.empty()) << "ladder rank 0 shows only with a picture";
  }
  // The second place's name takes the second top-three colour, not on the own row.
  row->Setup(second);
  // The colour array counts from 0, so index 1 belongs to second place. Red is compared alone and
  // alpha on its own, since the name must be opaque whatever alpha the array holds.
  EXPECT_EQ(row->playerNameText.Get()->color.r, row->top3PlayerTextColor[1].r);
  EXPECT_EQ(row->playerNameText.Get()->color.a, 1.0f) << "opaque";
  row->Setup(ownSecond);
  // The own row keeps OtherPlayerTextColor for its name even in second place; its background,
  // tinted with PlayerImageColor, is what sets it apart.
  EXPECT_EQ(row->playerNameText.Get()->color.r, row->OtherPlayerTextColor.r);
  EXPECT_EQ(row->backgroundImage.Get()->color.b, row->PlayerImageColor.b);
}

}  // namespace
}  // namespace rankrewardstest
