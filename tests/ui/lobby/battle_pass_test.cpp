// The hub's battle-pass screen made from data/ui/BattlePass.prefab against the real master and
// the game's first season ("bp_s1_free", "bp_s1_premium", five levels): the header, the claim
// rule per track, a claim (5705) and the master's push (5707), a locked charged track that a
// bought pass opens in place, a refused claim, the preview of a reward item, and the screen's
// subscriptions.

#include <gtest/gtest.h>

#include "client/playerdata/operations/battle_pass_manager.h"
#include "client/playerdata/player_data_manager.h"
#include "gameops/game_ops_module.h"
#include "gameops/player_documents.h"
#include "lobby_test_support.h"
#include "masterserver/modules/account_names.h"
#include "playerdata/korvane_op_code.h"
#include "ui/lobby/battle_pass_ui.h"
#include "ui/market/market_database.h"
#include "ui/menus/main_menu_panel_manager.h"
#include "ui/toolkit/multi_message_dialog.h"
#include "ui/toolkit/game_ui_setting_center.h"

namespace battlepasstest {
namespace {

using Korvane::PlayerBattlePassManager;
using Korvane::UI::BattlePassItemUIComponent;
using Korvane::UI::BattlePassUI;
using Korvane::UI::UIProbe;

// Ends in a slash so that child names can be appended. The tests also pass it as it stands to read
// the panel itself.
constexpr const char* kPanel = "BattlePass/BattlePassPanel/";

// Rows are named by level and hold one cell per track, so level 3 of the free track is
// "List/Rows/Level3/FreeCell". Null when the row or the cell does not exist, which tests use to
// check the number of rows.
BattlePassItemUIComponent* Cell(int level, const char* track) {
  auto* object = UIProbe::Find(std::string(kPanel) + "List/Rows/Level" + std::to_string(level) + "/" + track);
  return object ? object->GetComponent<BattlePassItemUIComponent>() : nullptr;
}

// Uses the cell without a null check, so the level must have a row. Tests that are unsure assert
// on Cell first.
engine::Button* Claim(int level, const char* track) { return Cell(level, track)->getRewardButton.Get(); }

// Runs the screen against a real master whose database the tests can write and read through
// `core`. Each test signs in its own player with SignedIn at the pass level it needs, then shows
// the screen through the menu manager as a player would.
class BattlePass : public ::testing::Test {
 protected:
  BattlePass() : f([this](engine::GameObject& object) { core = object.GetComponent<Korvane::GameOps::GameOpsModule>(); }) {}

  // A player at this pass level, the season's passes not bought.
  Korvane::Testing::ClientWorld& SignedIn(const std::string& name, std::uint32_t level) {
    Korvane::Testing::ClientWorld& client = f.NewClient();
    client.Do([] { Korvane::NetworkEventListener::Initialize(); });
    // EXPECT is used here because the ASSERT macros return without a value and cannot stand in a
    // function that returns a client. After a failure the test therefore goes on.
    EXPECT_TRUE(f.Connect(client));
    const std::string token = f.RegisterGuest(client, name);
    // The pass record is written between registering the guest and logging in, so the first login
    // already finds the wanted level in the database.
    Korvane::PlayerBattlePassSeasonData record;
    record.Username = name;
    record.LevelingData.level = level;
    record.Initialize({"bp_s1_free", "bp_s1_premium"});
    nlohmann::json document = Korvane::GameOps::BattlePassDocument(record);
    document["SeasonIdentifier"] = "S1";
    // The key is the season, a newline and the name as UsernameKey writes it. StoredClaims builds
    // the same key to find the record again, so the two must change together.
    core->Database->GetCollection("playerBattlePass")
        .FindAndModify({{"SeasonUserKey", "S1\n" + Vessik::MasterServer::UsernameKey(name)}}, {.set = document}, true);
    EXPECT_TRUE(f.GuestLogin(client, token).hadAccount);
    return client;
  }
  // Reads the master's database and not the client's copy, so it shows what was really stored. An
  // empty result can mean no record, no such pass in it, or no level claimed.
  std::vector<std::uint32_t> StoredClaims(const std::string& name, const std::string& pass) {
    const auto stored = core->Database->GetCollection("playerBattlePass")
                            .FindOne({{"SeasonUserKey", "S1\n" + Vessik::MasterServer::UsernameKey(name)}});
    if (!stored) return {};
    for (const auto& held : Korvane::GameOps::BattlePassOfDocument(*stored).BattlePasses)
      if (held.Identifier == pass) return held.RewardedLevels;
    return {};
  }
  // Toggles the screen, so calling it on an open one closes it; Close relies on that. The short
  // step gives the screen a frame before the test reads it.
  void Open(Korvane::Testing::ClientWorld& client) {
    client.Do([] { Korvane::UI::MainMenuPanelManager::instance()->OpenBattlePassUI(); });
    client.Step(0.02);
  }
  void Close(Korvane::Testing::ClientWorld& client) { Open(client); }  // the menu's button toggles

  // Stays ahead of f, so that the null default is set before f is built and cannot wipe out what
  // f's callback stores.
  Korvane::GameOps::GameOpsModule* core = nullptr;
  Korvane::Testing::SessionFixture f;
};

// Follows one player at level 4 through the whole life of the screen: what can be claimed at
// first, a claim that succeeds, the charged track opening, and a claim the master refuses. Each
// part starts from the state the one before it left.
TEST_F(BattlePass, ReachedUnclaimedLevelsClaimOnceAndALockedChargedTrackOpensWhenBought) {
  auto& ann = SignedIn("Ann", 4);
  ann.Do([] {
    // The game's catalogue, whose good unlocks the charged pass.
    const auto loaded = Korvane::ReadMarketDatabase(toolkittest::ReadData("marketdatabase/MarketDatabase.json"),
                                                    "MarketDatabase.json", Korvane::Testing::GameContent().databases());
    ASSERT_TRUE(loaded.ok()) << loaded.ErrorText();
    // Installed before the battle-pass template is loaded, as the premium offer takes its price
    // and title from this catalogue.
    Korvane::MarketDatabase::Install(loaded.database);
    ASSERT_TRUE(lobbytest::LoadTemplate("ui/Dialogs.prefab"));
    ASSERT_TRUE(lobbytest::LoadTemplate("ui/GameUISettingCenter.prefab"));
    ASSERT_TRUE(lobbytest::LoadTemplate("ui/BattlePass.prefab"));
  });
  ann.Step(0.02);
  Open(ann);
  ann.Do([] {
    ASSERT_TRUE(UIProbe::Read(kPanel).active);
    EXPECT_EQ(UIProbe::Read(std::string(kPanel) + "Header/Level").text, "4");
    EXPECT_EQ(UIProbe::Read(std::string(kPanel) + "Header/Points").text, "0/10");
    for (int level = 1; level <= 5; ++level) {
      SCOPED_TRACE(level);
      ASSERT_NE(Cell(level, "FreeCell"), nullptr) << "a row per level";
      // Two different states are checked. A free cell that cannot be claimed is only not
      // interactable, which at level 4 holds for level 5 alone, while a locked charged cell has
      // its button component disabled whatever the level.
      EXPECT_EQ(UIProbe::Read(Claim(level, "FreeCell")->gameObject()).interactable, level <= 4);
      EXPECT_EQ(Claim(level, "PremiumCell")->enabled(), false) << "the charged track is locked";
    }
    EXPECT_FALSE(Claim(2, "PremiumCell")->Click()) << "a reached charged reward does not react";
    EXPECT_TRUE(UIProbe::Read(std::string(kPanel) + "PremiumOffer/Unavailable").active);
    // The offer reads its market entry; a new player's diamonds do not reach its price.
    const Korvane::MarketItem* good = BattlePassUI::GetEpicPassMarketItem(BattlePassUI::instance()->epicPassComponents[0]);
    ASSERT_NE(good, nullptr);
    // Compared with the market entry and not with fixed texts, so a new price or title in the
    // catalogue does not break the test.
    EXPECT_EQ(UIProbe::Read(std::string(kPanel) + "PremiumOffer/Cost").text, std::to_string(good->saleInfo.diamondNeeded));
    EXPECT_EQ(UIProbe::Read(std::string(kPanel) + "PremiumOffer/Title").text, good->name());
    // A condition of the next step: the confirm dialog is expected only while the player cannot
    // pay the price in diamonds.
    ASSERT_LT(Korvane::PlayerDataManager::GetCurrencyData().diamond, good->saleInfo.diamondNeeded);
    EXPECT_TRUE(UIProbe::Find(std::string(kPanel) + "PremiumOffer/BuyButton")->GetComponent<engine::Button>()->Click());
    EXPECT_TRUE(UIProbe::Read("Dialogs/CommonConfirmDialog/Content").active) << "the coin offer";
    UIProbe::Find("Dialogs/CommonConfirmDialog")->GetComponent<Korvane::UI::CommonConfirmDialog>()->Close(-1);
  });

  ASSERT_TRUE(ann.Get([] { return Claim(3, "FreeCell")->Click(); }));
  // No step lies between the press and this check, so the button has to go off at once. That keeps
  // a second press from sending the same claim again before the answer arrives.
  ann.Do([] { EXPECT_FALSE(Claim(3, "FreeCell")->interactable) << "pressed: not again until answered"; });
  ASSERT_TRUE(f.Pump([&] {
    return ann.Get([] { return PlayerBattlePassManager::instance().GetRewardedLevels("bp_s1_free").size() == 1; });
  }));
  // The wait above watches the client's list. This looks at the master's record, so both sides
  // have to agree that level 3, and nothing else, was claimed.
  EXPECT_EQ(StoredClaims("Ann", "bp_s1_free"), std::vector<std::uint32_t>{3}) << "5705 named the pass and level 3";
  ann.Do([] {
    EXPECT_FALSE(UIProbe::Read(Claim(3, "FreeCell")->gameObject()).interactable) << "a claimed level";
    EXPECT_TRUE(UIProbe::Read(Claim(2, "FreeCell")->gameObject()).interactable) << "the others stay";
  });

  // The master tells the pass is bought: the same cells open.
  BattlePassItemUIComponent* before = ann.Get([] { return Cell(2, "PremiumCell"); });
  // The push is written by hand: the identifier, a packed number, then a flag. The values carry no
  // names, so their order has to match the order in which the client reads them.
  engine::NetworkWriter push;
  push.Write(std::string("bp_s1_premium"));
  push.WritePackedUInt32(1);
  push.Write(true);
  f.PushTo("Ann", Korvane::KorvaneOpCode::ClientRefreshPlayerBattlePassData, push.ToArray());
  // Only the client learns of the pass this way. The master's database still holds the record
  // written at sign-in, which is what makes the later claim fail.
  ASSERT_TRUE(f.Pump([&] { return ann.Get([] { return PlayerBattlePassManager::instance().IsEpicPassOwned("bp_s1_premium"); }); }));
  ann.Do([&] {
    // The same pointer as before the push shows that the cell was changed in place. Rebuilt rows
    // would give a new component here.
    EXPECT_EQ(Cell(2, "PremiumCell"), before) << "no row was rebuilt";
    EXPECT_TRUE(Claim(2, "PremiumCell")->enabled());
    EXPECT_FALSE(UIProbe::Read(std::string(kPanel) + "PremiumOffer/Unavailable").active);
    EXPECT_TRUE(UIProbe::Read(std::string(kPanel) + "PremiumOffer/CardIcon").active);
    // The master's own record was not bought: its refusal gives the button back, with the reason.
    EXPECT_TRUE(Claim(2, "PremiumCell")->Click());
  });
  // The refusal comes from the master, so it takes a round trip; the visible error text is the
  // sign that it has arrived.
  ASSERT_TRUE(f.Pump([&] { return ann.Get([] { return UIProbe::Read(std::string(kPanel) + "ClaimError").active; }); }));
  ann.Do([] {
    EXPECT_TRUE(UIProbe::Read(Claim(2, "PremiumCell")->gameObject()).interactable) << "usable again after a refusal";
    EXPECT_FALSE(UIProbe::Read(std::string(kPanel) + "ClaimError").text.empty());
  });
  // The refused claim must leave nothing behind in the database, even though the client believed
  // it owned the pass.
  EXPECT_TRUE(StoredClaims("Ann", "bp_s1_premium").empty());
}

TEST_F(BattlePass, ACurrencyAndItemRewardShowsTheCurrencyAndPreviewsTheItemAndShowingKeepsOneSubscription) {
  auto& bob = SignedIn("Bob", 1);
  bob.Do([] {
    ASSERT_TRUE(lobbytest::LoadTemplate("ui/GameUISettingCenter.prefab"));
    ASSERT_TRUE(lobbytest::LoadTemplate("ui/BattlePass.prefab"));
  });
  bob.Step(0.02);
  // Other parts may listen too, so the count before the first opening is the base and the checks
  // below look only at the difference.
  const std::size_t before = bob.Get([] { return PlayerBattlePassManager::instance().onLevelingDataUpdated.count(); });
  // Three full rounds and one more opening. If closing left the subscription in place, the count
  // would be four above the base instead of one.
  for (int i = 0; i < 3; ++i) {
    Open(bob);
    Close(bob);
  }
  Open(bob);
  bob.Do([&] {
    EXPECT_EQ(PlayerBattlePassManager::instance().onLevelingDataUpdated.count(), before + 1);
    // Level 5 of the charged track: a thousand coins and an item.
    BattlePassItemUIComponent* cell = Cell(5, "PremiumCell");
    EXPECT_EQ(UIProbe::Read(cell->normalRewardIcon.Get()->gameObject()).sprite,
              Korvane::UI::GameUISettingCenter::instance()->silverCoinSprite);
    EXPECT_EQ(UIProbe::Read(cell->normalRewardCount.Get()->gameObject()).text, "1000");
    EXPECT_FALSE(UIProbe::Read(Claim(5, "FreeCell")->gameObject()).interactable) << "above the player's level";
    // The preview has its own button beside the claim button, so it works here although the track
    // is locked and level 5 is out of reach for a level 1 player.
    EXPECT_TRUE(cell->normalRewardButton.Get()->Click());
    ASSERT_NE(BattlePassUI::instance()->previewedItem(), nullptr);
    EXPECT_EQ(BattlePassUI::instance()->previewedItem()->id, 502u);
    EXPECT_TRUE(UIProbe::Read(std::string(kPanel) + "Preview").active);
    // The preview object carries a button itself, so a press on it is enough to close it.
    EXPECT_TRUE(UIProbe::Find(std::string(kPanel) + "Preview")->GetComponent<engine::Button>()->Click());
    EXPECT_FALSE(UIProbe::Read(std::string(kPanel) + "Preview").active) << "the catcher closes the preview";
    // A cell naming a pass the season lacks hides its content.
    BattlePassItemUIComponent* stray = Cell(1, "FreeCell");
    EXPECT_TRUE(UIProbe::Read(stray->contentParent.Get()).active);
    // Changes just this cell and sets it up again by hand. It comes last because the cell no
    // longer shows its real pass afterwards.
    stray->rewardIdentifier = "bp_unknown";
    stray->Setup(1);
    EXPECT_FALSE(UIProbe::Read(stray->contentParent.Get()).active);
  });
  Close(bob);
  // Back to the base: closing the screen takes its one subscription away.
  bob.Do([&] { EXPECT_EQ(PlayerBattlePassManager::instance().onLevelingDataUpdated.count(), before); });
}

}  // namespace
}  // namespace battlepasstest

namespace battlepasstest {
namespace {

// The mode screen's buttons open the battle pass and the ranked rewards, whose back buttons
// return to it.
TEST_F(BattlePass, TheModeScreenOpensThePassAndTheRankedRewardsAndTheyComeBack) {
  auto& cid = SignedIn("Cid", 1);
  cid.Do([] {
    for (const char* name : {"ui/Dialogs.prefab", "ui/GameUISettingCenter.prefab", "ui/PvpLobby.prefab",
                             "ui/BattlePass.prefab", "ui/RankRewards.prefab"})
      ASSERT_TRUE(lobbytest::LoadTemplate(name)) << name;
  });
  cid.Step(0.02);
  const auto open = [](const char* panel) { return UIProbe::Read(panel).active; };
  // Presses the button, then runs 20 frames of 0.05 s, one second of game time, whether or not the
  // press was taken. The result tells the caller if it was.
  const auto click = [&cid](const std::string& path) {
    const bool clicked = cid.Get([&] {
      auto* object = UIProbe::Find(path);
      auto* button = object ? object->GetComponent<engine::Button>() : nullptr;
      return button && button->Click();
    });
    for (int i = 0; i < 20; ++i) cid.Step(0.05);  // the mode screen's panel slides out
    return clicked;
  };
  struct Case {
    const char* button;
    const char* panel;
    const char* back;
  };
  // Both screens follow the same round from the mode screen and back, so a table holds their
  // button, panel and back button. The trace names the button of the round that fails.
  for (const Case& c : {Case{"BattlePassButton", "BattlePass/BattlePassPanel", "BattlePass/BattlePassPanel/BackButton"},
                        Case{"RankRewardButton", "RankRewards/RankRewardPanel", "RankRewards/RankRewardPanel/BackButton"}}) {
    SCOPED_TRACE(c.button);
    cid.Do([] { Korvane::UI::MainMenuPanelManager::instance()->OpenPVPPanel(); });
    cid.Step(0.02);
    ASSERT_TRUE(cid.Get([&] { return open("PvpLobby/PVPPanel"); }));
    ASSERT_TRUE(click(std::string("PvpLobby/PVPPanel/ModeScreen/") + c.button));
    cid.Do([&] {
      EXPECT_TRUE(open(c.panel));
      EXPECT_FALSE(open("PvpLobby/PVPPanel")) << "one panel at a time";
    });
    ASSERT_TRUE(click(c.back));
    cid.Do([&] {
      EXPECT_FALSE(open(c.panel));
      EXPECT_TRUE(open("PvpLobby/PVPPanel")) << "back to the mode screen";
    });
    // Without this the mode screen would still be open when the next round starts, and the toggle
    // there would close it instead of opening it.
    cid.Do([] { Korvane::UI::MainMenuPanelManager::instance()->OpenPVPPanel(); });  // closes it
    cid.Step(0.02);
  }
}

}  // namespace
}  // namespace battlepasstest

namespace battlepasstest {
namespace {

// The news follows the day's login reward: confirming the calendar opens it; its template's
// buttons open the pass or close the news.
TEST_F(BattlePass, TheNewsOpensWhenTheLoginCalendarClosesAndLeadsToThePass) {
  auto& dan = SignedIn("Dan", 1);
  dan.Do([] {
    for (const char* name : {"ui/GameUISettingCenter.prefab", "ui/DailyRewards.prefab", "ui/BattlePass.prefab"})
      ASSERT_TRUE(lobbytest::LoadTemplate(name)) << name;
  });
  dan.Step(0.02);
  // Nothing in the test opens the calendar. It appears by itself after the sign-in, so the test
  // waits until it does.
  ASSERT_TRUE(f.Pump([&] { return dan.Get([] { return UIProbe::Read("DailyRewards/DailyRewardsPanel").active; }); }));
  dan.Do([] {
    EXPECT_FALSE(UIProbe::Read("BattlePass/BattlePassNewsPanel/Content").active);
    ASSERT_TRUE(UIProbe::Find("DailyRewards/DailyRewardsPanel/ConfirmButton")->GetComponent<engine::Button>()->Click());
    // Checked in the same client.Do as the press, so the news must open within the confirmation
    // itself and not some frames later.
    EXPECT_TRUE(UIProbe::Read("BattlePass/BattlePassNewsPanel/Content").active) << "the news follows the calendar";
    // The news screen of the content, made under the panel as the bundle would make it.
    ASSERT_TRUE(lobbytest::LoadTemplate("ui/BattlePassNews.prefab"));
    auto* news = UIProbe::Find("BattlePassNews");
    // From here on the news is found below the panel's content, so the paths that follow run
    // through BattlePassNewsPanel/Content. The template is loaded only after the content has
    // become active.
    news->transform()->SetParent(UIProbe::Find("BattlePass/BattlePassNewsPanel/Content")->transform(), false);
  });
  dan.Step(0.02);
  dan.Do([] {
    const std::string background = UIProbe::Read("BattlePass/BattlePassNewsPanel/Content/BattlePassNews/News").sprite;
    // rfind with position 0 matches only at the start, so this is a prefix check. It takes any
    // background of the family and does not fix which one is shown.
    EXPECT_EQ(background.rfind("battlepass_news_", 0), 0u) << background;
    ASSERT_TRUE(UIProbe::Find("BattlePass/BattlePassNewsPanel/Content/BattlePassNews/News/BuyButton")
                    ->GetComponent<engine::Button>()
                    ->Click());
    EXPECT_TRUE(UIProbe::Read(kPanel).active) << "the buy button opens the pass";
    EXPECT_FALSE(UIProbe::Read("BattlePass/BattlePassNewsPanel/Content").active);
  });
}

}  // namespace
}  // namespace battlepasstest

namespace battlepasstest {
namespace {

// A season whose free reward of level 1 names an item the content does not know and whose
// charged pass is missing: those cells hide their content, and the unknown item is logged once.
TEST_F(BattlePass, CellsOfUnknownItemsOrPassesHideAndTheItemIsLoggedOnce) {
  // Level 2 reaches both levels of the small season built below, so no cell is hidden for want of
  // progress.
  auto& eve = SignedIn("Eve", 2);
  Korvane::BattlePass pass;
  pass.identifier = "bp_s1_free";
  Korvane::BattleLevelReward unknownItem;
  unknownItem.content.items.push_back({});
  unknownItem.content.items.back().item.id = 999999;
  Korvane::BattleLevelReward coins;
  coins.content.currencyAmount.coinAmount = 50;
  // The place in the list gives the level: the unknown item is level 1 and the 50 coins are level
  // 2. The rewards are copied in here, so they have to be filled in before this line.
  pass.battleLevelRewards = {unknownItem, coins};
  Korvane::BattlePassSeason season;
  // Only the free pass is added. The charged cells therefore name a pass that this season does not
  // have.
  season.battlePasses.push_back({1, &pass});
  Korvane::BattleSettings settings;
  settings.currentBattlePassSeason = {10, &season};
  // The season and settings hold pointers to the locals above. Those are declared first and so are
  // destroyed last, which keeps them valid for as long as this object is in place.
  const lobbytest::ContentInPlace<Korvane::BattleSettings> inPlace(eve, &settings);
  // Starts before the templates are loaded, so a warning from the very first draw is counted as
  // well.
  engine::LogCapture log;
  eve.Do([] {
    ASSERT_TRUE(lobbytest::LoadTemplate("ui/GameUISettingCenter.prefab"));
    ASSERT_TRUE(lobbytest::LoadTemplate("ui/BattlePass.prefab"));
  });
  eve.Step(0.02);
  Open(eve);
  Close(eve);
  Open(eve);
  eve.Do([] {
    ASSERT_NE(Cell(2, "FreeCell"), nullptr) << "two levels, two rows";
    // Two rewards give two rows, so no third one may exist even though the game's own season has
    // five levels.
    EXPECT_EQ(UIProbe::Find(std::string(kPanel) + "List/Rows/Level3"), nullptr);
    EXPECT_FALSE(UIProbe::Read(Cell(1, "FreeCell")->contentParent.Get()).active) << "nothing known to show";
    EXPECT_TRUE(UIProbe::Read(Cell(2, "FreeCell")->contentParent.Get()).active);
    EXPECT_FALSE(UIProbe::Read(Cell(2, "PremiumCell")->contentParent.Get()).active) << "no such pass";
    Cell(1, "FreeCell")->Setup(1);
  });
  // The screen was shown twice and the cell set up once more by hand. A warning for each set-up
  // would bring the count above 1.
  EXPECT_EQ(log.Count(engine::LogSeverity::Warning, "unknown item 999999"), 1u);
}

}  // namespace
}  // namespace battlepasstest
