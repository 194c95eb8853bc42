// The score boards of the HUD templates over the match's score registry: the in-match lists
// of a team match and of a free-for-all, and the fixed-slot end-of-match board.
#include <gtest/gtest.h>

#include <memory>

#include "engine/core/transform.h"
#include "engine/net/network_server.h"
#include "hud_test_support.h"
#include "match/free_for_all.h"
#include "match/match_worlds.h"
#include "match/score_data.h"
#include "match/score_manager.h"
#include "match/team_based_game_rule.h"
#include "ui/hud/score_board.h"

namespace {

using Korvane::PlayerProperties;
using Korvane::PvpScoreData;
using Korvane::ScoreManager;
using Korvane::UI::ScoreBoardPanelManager;
using Korvane::UI::UIProbe;

// The names of a list's rows from the top.
std::vector<std::string> RowsOf(const std::string& list) {
  std::vector<std::string> names;
  engine::GameObject* content = UIProbe::Find(list + "/Content");
  // A path that finds nothing yields an empty list, so a wrong list path fails as a mismatch of
  // names instead of a crash.
  if (!content) return names;
  // The order is the sibling order under Content, and a row's active flag is not looked at, so a
  // list can be read while its board is hidden. Each child is taken to be a row with a Name child.
  for (int i = 0; i < content->transform()->childCount(); ++i)
    names.push_back(UIProbe::Read(content->transform()->GetChild(i)->gameObject()->transform()->Find("Name")->gameObject()).text);
  return names;
}

// Feeds score records straight into a ScoreManager without a match or a game rule, with the
// network server listening locally. The fixture owns the records and the manager is given plain
// pointers to them, so a record has to stay in the vector for as long as it is registered.
class Registry : public ::testing::Test {
 protected:
  void SetUp() override { engine::NetworkServer::ListenLocalOnly(); }
  void TearDown() override { engine::NetworkServer::Shutdown(); }
  void Add(const std::string& name, std::uint32_t score) {
    auto* props = engine::GameObject::Create(name)->AddComponent<PlayerProperties>();
    props->SetPlayerName(name);
    auto record = std::make_unique<PvpScoreData>();
    record->SetPlayerProps(props);
    record->score = score;
    // The kill count follows from the score, so a row can be recognised by its kills too: a score
    // of 500 gives 5.
    record->killCount = score / 100;
    // The pointer is taken before the unique_ptr moves into the vector. Moving it, or the vector
    // growing later, leaves the record itself where it is, so the registered pointer stays valid.
    scores->RegisterPlayerScoreData(record.get());
    records.push_back(std::move(record));
  }

  // Declared first, so the driver exists before the initializer below creates the manager's
  // object, and it is destroyed after the records.
  engine::testing::Driver d;
  ScoreManager* scores = engine::GameObject::Create("Scores")->AddComponent<ScoreManager>();
  std::vector<std::unique_ptr<PvpScoreData>> records;
};

TEST_F(Registry, TheFreeForAllListReadsTheRegistryByScoreFromTheTop) {
  ASSERT_TRUE(hudtest::LoadTemplate("ui/MatchHUD.prefab"));
  d.Step();
  // Added in neither rising nor falling order of score, so the expected order can't come from the
  // order of registration.
  Add("carol", 300);
  Add("alice", 500);
  Add("bob", 100);
  scores->RefreshScoreBoard();
  d.Step();
  EXPECT_EQ(RowsOf("MatchHUD/ScoreBoard/FreeForAll"), (std::vector<std::string>{"alice", "carol", "bob"}));
  EXPECT_EQ(UIProbe::Read("MatchHUD/ScoreBoard/FreeForAll/Content/ScoreRow/Kills").text, "5") << "the top row is alice's";

  auto* manager = ScoreBoardPanelManager::instance();
  EXPECT_FALSE(UIProbe::Read("MatchHUD/ScoreBoard/FreeForAll").active) << "the lists start hidden";
  manager->ToggleShowScoreBoard();
  EXPECT_TRUE(UIProbe::Read("MatchHUD/ScoreBoard/FreeForAll").active);
  manager->ToggleShowScoreBoard();
  EXPECT_FALSE(UIProbe::Read("MatchHUD/ScoreBoard/FreeForAll").active);

  // Clears what loading and toggling logged, so the count below covers just the two rank lookups.
  d.ClearLogs();
  // Both lookups fit an index of level / 10: 42 gives 4, a sprite that exists, while 99 gives 9,
  // past the 6 sprites, which logs once and falls back to the first sprite.
  EXPECT_EQ(manager->GetRankSpriteByLevel(42), "rank_4");
  EXPECT_EQ(manager->GetRankSpriteByLevel(99), "rank_0");
  EXPECT_EQ(hudtest::CountLogs(d.logs(), "over rank Sprite length. targetIndex: 9|| rankSprite.Length: 6"), 1);
}

// Fourteen players score 0 to 1300 for twelve slots. Blue takes places 1 to 6 (p13 to p8) and Red
// places 7 to 12 (p7 to p2), which leaves p1 and p0 without a slot.
TEST_F(Registry, AFreeForAllResultBoardShowsTheBestTwelveAndBadgesTheTopTwo) {
  ASSERT_TRUE(hudtest::LoadTemplate("ui/GameEndScoreBoard.prefab"));
  for (int i = 0; i < 14; ++i) Add("p" + std::to_string(i), 100 * static_cast<std::uint32_t>(i));
  auto* board = hudtest::At<Korvane::UI::ScoreBoardPvP>("GameEndScoreBoard/ScoreBoardPvP");
  ASSERT_NE(board, nullptr);
  // The board is read right after this call, with no refresh and no frame between, so Show has to
  // fill the slots itself.
  board->Show(true);
  auto name = [](const char* side, int slot) {
    return UIProbe::Read(std::string("GameEndScoreBoard/ScoreBoardPvP/") + side + "/Slot" + std::to_string(slot) + "/Name").text;
  };
  EXPECT_EQ(name("Blue", 0), "p13");
  EXPECT_EQ(name("Blue", 5), "p8");
  EXPECT_EQ(name("Red", 0), "p7");
  EXPECT_EQ(name("Red", 5), "p2");
  EXPECT_TRUE(UIProbe::Read("GameEndScoreBoard/ScoreBoardPvP/Blue/Slot0/FirstRank").active);
  EXPECT_TRUE(UIProbe::Read("GameEndScoreBoard/ScoreBoardPvP/Blue/Slot1/SecondRank").active);
  // Red's first slot is seventh overall: the badge goes by the place among all players, not by the
  // place within a column.
  EXPECT_FALSE(UIProbe::Read("GameEndScoreBoard/ScoreBoardPvP/Red/Slot0/FirstRank").active);
  // Hiding without an animator closes at once.
  board->Show(false);
  EXPECT_FALSE(UIProbe::Read("GameEndScoreBoard/ScoreBoardPvP").active);

  // Fewer players than slots: the empty slots hide.
  auto* pve = hudtest::At<Korvane::UI::ScoreBoardPvE>("GameEndScoreBoard/ScoreBoardPvE");
  pve->Show(true);
  EXPECT_EQ(UIProbe::Read("GameEndScoreBoard/ScoreBoardPvE/Slot0/Name").text, "p13");
  EXPECT_TRUE(UIProbe::Read("GameEndScoreBoard/ScoreBoardPvE/Slot3").active);
}

// A page holds eight rows, so ten players split into p9 to p2 and p1 to p0.
TEST_F(Registry, RowsBeyondAPageGoToASecondPanelShownOnlyWhileTheListIsLonger) {
  ASSERT_TRUE(hudtest::LoadTemplate("ui/MatchHUD.prefab"));
  d.Step();
  for (int i = 0; i < 10; ++i) Add("p" + std::to_string(i), 100 * static_cast<std::uint32_t>(i));
  scores->RefreshScoreBoard();
  d.Step();
  EXPECT_EQ(RowsOf("MatchHUD/ScoreBoard/FreeForAll"), (std::vector<std::string>{"p9", "p8", "p7", "p6", "p5", "p4", "p3", "p2"}));
  EXPECT_EQ(RowsOf("MatchHUD/ScoreBoard/FreeForAll 2"), (std::vector<std::string>{"p1", "p0"}));
  EXPECT_FALSE(UIProbe::Read("MatchHUD/ScoreBoard/FreeForAll 2").active) << "the board is hidden";
  ScoreBoardPanelManager::instance()->ShowScoreBoard();
  EXPECT_TRUE(UIProbe::Read("MatchHUD/ScoreBoard/FreeForAll 2").active);

  // Takes out p0 to p4, the five lowest scores. The records stay alive in the fixture; they just
  // leave the registry.
  for (int i = 0; i < 5; ++i) scores->UnregisterPlayerScoreData(records[static_cast<std::size_t>(i)].get());
  scores->RefreshScoreBoard();
  d.Step();
  EXPECT_EQ(RowsOf("MatchHUD/ScoreBoard/FreeForAll"), (std::vector<std::string>{"p9", "p8", "p7", "p6", "p5"}));
  // The board is still shown from the call above, so here the second panel is hidden because of
  // the five remaining rows, not because the board is.
  EXPECT_FALSE(UIProbe::Read("MatchHUD/ScoreBoard/FreeForAll 2").active) << "one page is enough";
}

// A team match on the server world: team A and team B lists, and a player of no team in neither.
class TeamBoard : public ::testing::Test {
 protected:
  void SetUp() override {
    auto rule = std::make_shared<Korvane::TeamDeathmatch>();
    // Out of reach for the four players spawned here, so the match does not start by itself. With
    // fake players off, the lists hold no names but those of the test.
    rule->minPlayerCountToStart = 99;
    rule->enableSpawningFakePlayer = false;
    m.StartServer(rule);
    m.Steps(3);
    // An ASSERT inside a lambda leaves just the lambda, so after a failed load SetUp still runs to
    // its end.
    m.In(match_test::kServer, [] { ASSERT_TRUE(hudtest::LoadTemplate("ui/MatchHUD.prefab")); });
  }
  match_test::MatchWorlds m{1};
};

TEST_F(TeamBoard, EachTeamListHoldsItsTeamAndAPlayerOfNoTeamIsInNeither) {
  struct Player {
    const char* name;
    std::uint8_t team;
    std::uint32_t score;
  };
  // The player without a team has the highest score, so it would head any list it slipped into.
  const std::vector<Player> players = {{"a1", 1, 100}, {"a2", 1, 300}, {"b1", 2, 200}, {"none", 0, 900}};
  std::vector<PlayerProperties*> props;
  for (const Player& p : players) props.push_back(m.SpawnBare(p.name, p.team));
  m.Steps(3);
  m.In(match_test::kServer, [&] {
    for (std::size_t i = 0; i < players.size(); ++i) {
      props[i]->SetTeamID(players[i].team);
      // Checked before the pointer is used, since the record is not made by this test but has to
      // be there after the steps above.
      ASSERT_TRUE(props[i]->hasScoreData()) << players[i].name;
      props[i]->scoreData()->score = players[i].score;
    }
    ASSERT_TRUE(Korvane::UI::IsTeamBasedGame());
    ScoreManager::instance()->RefreshScoreBoard();
  });
  m.Steps(2);
  m.In(match_test::kServer, [&] {
    EXPECT_EQ(RowsOf("MatchHUD/ScoreBoard/TeamA"), (std::vector<std::string>{"a2", "a1"}));
    EXPECT_EQ(RowsOf("MatchHUD/ScoreBoard/TeamB"), (std::vector<std::string>{"b1"}));
    ScoreBoardPanelManager::instance()->ShowScoreBoard();
    EXPECT_TRUE(UIProbe::Read("MatchHUD/ScoreBoard/TeamA").active);
    EXPECT_TRUE(UIProbe::Read("MatchHUD/ScoreBoard/TeamB").active);
    // Showing the board in a team match leaves the free-for-all list hidden.
    EXPECT_FALSE(UIProbe::Read("MatchHUD/ScoreBoard/FreeForAll").active);
  });
}

}  // namespace
