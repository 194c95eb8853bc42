// The player-against-player road from the hub's mode screen to the matchmaking strip, on
// loopback against the real master's matching: cards and the index they send, the room's
// fill, cancelling, a team's readiness and its leader, and the starts the session refuses.

#include <gtest/gtest.h>

#include "client/session/korvane_game_manager.h"
#include "engine/net/network_writer.h"
#include "lobby_test_support.h"
#include "playerdata/korvane_op_code.h"
#include "ui/lobby/matchmaking_ui.h"
#include "ui/lobby/pvp_mode_screen.h"
#include "ui/menus/main_menu_panel_manager.h"
#include "ui/toolkit/dialogs.h"

namespace lobbyroadtest {
namespace {

using Korvane::KorvaneGameManager;
using Korvane::NetworkEventListener;
using Korvane::UI::MainMenuPanelManager;
using Korvane::UI::MatchmakingUI;
using Korvane::UI::PVPDirectlyGameModeUI;
using lobbytest::Click;
using lobbytest::Component;
using lobbytest::Read;
using KGM = KorvaneGameManager;

constexpr const char* kScreen = "PVPPanel/ModeScreen";

class PvpRoad : public lobbytest::LobbyRoad {
 protected:
  // Ann reads modes PVP "Alpha", PVE "Beta", PVP "Gamma".
  void UseThreeModes(Korvane::Testing::ClientWorld& client) {
    client.Do([&] {
      localSettings = *Korvane::KorvaneGameSettings::instance();
      localSettings.gameModeSettings.clear();
      for (auto [name, type] : {std::pair{"Alpha", Korvane::MapType::PVP}, std::pair{"Beta", Korvane::MapType::PVE},
                                std::pair{"Gamma", Korvane::MapType::PVP}}) {
        Korvane::GameModeSetting mode;
        mode.displayName = name;
        mode.mapType = type;
        mode.icon.assetName = std::string(name) + "Icon";
        localSettings.gameModeSettings.push_back(mode);
      }
      Korvane::KorvaneGameSettings::SetInstance(&localSettings);
    });
  }
  void OpenModeScreen(Korvane::Testing::ClientWorld& client) {
    client.Do([] { MainMenuPanelManager::instance()->OpenPVPPanel(); });
    ASSERT_TRUE(PumpFor(client, [] { return Read(std::string(kScreen) + "/Content/0").active; }));
  }
  // After a card's start closed the panel: it opens again once its close has played.
  void ReopenModeScreen(Korvane::Testing::ClientWorld& client) {
    ASSERT_TRUE(PumpFor(client, [] { return !Read("PVPPanel").active; }));
    OpenModeScreen(client);
  }
  static bool StripShown() { return Read("MatchmakingUI/Content").active; }
};

TEST_F(PvpRoad, ACardStartsItsModesIndexAndTheStripFollowsTheRoomUntilItEnds) {
  Korvane::Testing::ClientWorld& ann = SignedIn("Ann");
  Korvane::Testing::ClientWorld& bob = SignedIn("Bob");
  Korvane::Testing::ClientWorld& cid = SignedIn("Cid");
  UseThreeModes(ann);
  ShowLobby(ann);
  OpenModeScreen(ann);
  const std::string cards = std::string(kScreen) + "/Content/";
  ann.Do([&] {
    EXPECT_EQ(Read(cards + "0/ModeText").text, "Alpha");
    EXPECT_EQ(Read(cards + "0/Image").sprite, "AlphaIcon");
    EXPECT_EQ(Read(cards + "1/ModeText").text, "Gamma");
    EXPECT_EQ(Read(cards + "2/ModeText").text, "Coming Soon");
    EXPECT_TRUE(Read(cards + "2/LockedBg").active);
    EXPECT_FALSE(Read(cards + "0/LockedBg").active);
    EXPECT_FALSE(Read(cards + "3").active) << "two playable cards and the announced one";
    EXPECT_EQ(Read(std::string(kScreen) + "/Title").text, "PVP MENU");
    EXPECT_TRUE(Read(std::string(kScreen) + "/LobbyTab").active);
    // The announced card starts nothing.
    ASSERT_TRUE(Click(cards + "2/ModeButton"));
    EXPECT_FALSE(PVPDirectlyGameModeUI::instance()->isMatching());
    ASSERT_TRUE(Click(cards + "1/ModeButton"));
    EXPECT_TRUE(PVPDirectlyGameModeUI::instance()->isMatching());
    EXPECT_EQ(PVPDirectlyGameModeUI::instance()->gameModeIndex(), 2) << "the index in the whole mode array";
  });
  ASSERT_TRUE(PumpFor(ann, [] { return StripShown(); }));
  ann.Do([] {
    EXPECT_TRUE(Read("MatchmakingUI/Content/CancelButton").active) << "a solo player may cancel";
    EXPECT_EQ(Read("MatchmakingUI/Content/StatusText").text, "1/10");
    EXPECT_EQ(KGM::currentMatchingInfo().matchingType, "PVP");
  });

  // Two more players of mode 2 gather in Ann's room: she sent 2, not 1.
  ASSERT_TRUE(bob.Get([] { return KGM::StartPVPMatching(false, 2); }));
  ASSERT_TRUE(cid.Get([] { return KGM::StartPVPMatching(false, 2); }));
  ASSERT_TRUE(PumpFor(ann, [] { return Read("MatchmakingUI/Content/StatusText").text == "3/10"; }));
  EXPECT_EQ(ann.Get([] { return KGM::currentMatchingInfo().matchingRoomID; }),
            bob.Get([] { return KGM::currentMatchingInfo().matchingRoomID; }));

  // A start the session refuses while matching is no matching.
  ReopenModeScreen(ann);
  ann.Do([&] {
    EXPECT_FALSE(PVPDirectlyGameModeUI::instance()->isMatching()) << "showing again clears it";
    ASSERT_TRUE(Click(cards + "0/ModeButton"));
    EXPECT_FALSE(PVPDirectlyGameModeUI::instance()->isMatching());
  });

  // Cancel twice before the answer: one stop, answered once; the strip closes on 5509.
  int cancelled = 0;
  ann.Do([&] {
    MatchmakingUI::instance()->onMatchMakingCancelled.Subscribe([&] { ++cancelled; });
    ASSERT_TRUE(Click("MatchmakingUI/Content/CancelButton"));
    EXPECT_TRUE(MatchmakingUI::instance()->processing());
    ASSERT_TRUE(Click("MatchmakingUI/Content/CancelButton"));
  });
  ASSERT_TRUE(PumpFor(ann, [&] { return !StripShown() && cancelled > 0 && !KGM::state().isCurrentlyMatching; }));
  // Bob's own room refresh reaches him after Ann left: by then Ann's answers are all in.
  ASSERT_TRUE(PumpFor(bob, [] { return KGM::currentMatchingInfo().members.size() == 2; }));
  EXPECT_EQ(cancelled, 1);
  EXPECT_FALSE(ann.Get([] { return MatchmakingUI::instance()->processing(); }));

  // A new matching, then the master connection drops: the strip goes with it.
  ReopenModeScreen(ann);
  ann.Do([&] { ASSERT_TRUE(Click(cards + "0/ModeButton")); });
  ASSERT_TRUE(PumpFor(ann, [] { return StripShown(); }));
  ann.Do([] { KGM::Disconnect(); });
  ASSERT_TRUE(PumpFor(ann, [] { return !KGM::IsConnected(); }));
  ann.Do([] {
    EXPECT_FALSE(StripShown());
    EXPECT_FALSE(PVPDirectlyGameModeUI::instance()->isMatching());
  });
  // Not connected: a card starts nothing.
  ReopenModeScreen(ann);
  ann.Do([&] {
    ASSERT_TRUE(Click(cards + "0/ModeButton"));
    EXPECT_FALSE(PVPDirectlyGameModeUI::instance()->isMatching());
  });
}

}  // namespace
}  // namespace lobbyroadtest
