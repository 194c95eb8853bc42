// The ranked season's screens against the real master: the countdown's text, the mode screen's
// ranked lock and counters (5504), the availability widget's back-off on error answers, the
// season panel from the player's standing (5801) and the rank result pushed once (5805).

#include <gtest/gtest.h>

#include "client/session/korvane_game_manager.h"
#include "engine/net/network_writer.h"
#include "engine/testing/driver.h"
#include "lobby_test_support.h"
#include "playerdata/binary_form.h"
#include "playerdata/korvane_op_code.h"
#include "playerdata/match_results.h"
#include "masterserver/net/endian_bit_converter.h"
#include "ui/lobby/match_time_info.h"
#include "ui/lobby/pvp_mode_screen.h"
#include "ui/lobby/ranked_season_ui.h"
#include "ui/menus/main_menu_panel_manager.h"

namespace rankedscreenstest {
namespace {

using namespace std::chrono_literals;
using Korvane::KorvaneGameManager;
using Korvane::MatchingAvailability;
using Korvane::UI::LobbyClock;
using Korvane::UI::MainMenuPanelManager;
using Korvane::UI::MatchTimeInfo;
using Korvane::UI::RankedGameInfoUI;
using Korvane::UI::RanksUI;
using lobbytest::Read;
using Vessik::MasterServer::LadderRank;
using Vessik::Networking::IncommingMessagePtr;
using Vessik::Networking::ResponseStatus;
using KGM = KorvaneGameManager;

const Korvane::UtcTime kNow = std::chrono::sys_days{std::chrono::year{2026} / 3 / 14} + 9h;

std::vector<std::uint8_t> Window(Korvane::UtcTime start, Korvane::UtcTime end, bool affordable) {
  engine::NetworkWriter writer;
  writer.Write(static_cast<std::int64_t>(Korvane::TicksOf(start)));
  writer.Write(static_cast<std::int64_t>(Korvane::TicksOf(end)));
  writer.Write(affordable);
  return writer.ToArray();
}

TEST(MatchTimeInfoText, CountsHoursWithTheDaysAndReadsZeroOncePast) {
  engine::testing::Driver d;
  LobbyClock::Set([] { return kNow; });
  auto* info = engine::GameObject::Create("Countdown")->AddComponent<MatchTimeInfo>();
  d.Step();
  EXPECT_FALSE(info->isCounting());
  EXPECT_EQ(info->currentTime(), "");
  struct Case {
    const char* name;
    bool available;
    MatchingAvailability window;
    const char* text;
    bool timedOut;
  };
  const std::vector<Case> cases = {
      {"open: to the end", true, {kNow - 1h, kNow + 27h + 4min + 5s, true, false}, "27:04:05", false},
      {"closed: to the start", false, {kNow + 2 * 24h + 3h, kNow + 3 * 24h, true, false}, "51:00:00", false},
      {"past", false, {kNow - 10s, kNow - 5s, true, false}, "00:00:00", true},
      {"now", true, {kNow - 1h, kNow, true, false}, "00:00:00", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    info->SetMatch(c.available, c.window);
    d.Step();
    EXPECT_EQ(info->currentTime(), c.text);
    EXPECT_EQ(info->isTimedOut(), c.timedOut);
  }
  // Each frame counts on: half a second later the open window's last second is gone.
  LobbyClock::Set([] { return kNow + 500ms; });
  info->SetMatch(true, {kNow, kNow + 2s, true, false});
  EXPECT_EQ(info->currentTime(), "00:00:01");
  LobbyClock::Set(nullptr);
}

class RankedScreens : public lobbytest::LobbyRoad {
 protected:
  void SetUp() override {
    ann = &SignedIn("Ann");
    ASSERT_TRUE(ann->Get([] { return KGM::state().currentRankedBattleSeasonInfo.has_value(); }));
    ann->Do([] { LobbyClock::Set([] { return kNow; }); });
    ShowLobby(*ann);
  }
  // What the master answers to 5504 from now on, counting the requests.
  void Answer5504(ResponseStatus status, std::vector<std::uint8_t> body) {
    f.ReplaceHandler(Korvane::KorvaneOpCode::CheckForMatchAvailablity,
                     [this, status, body](const IncommingMessagePtr& m) {
                       ++asked;
                       m->Respond(body, status);
                     });
  }
  void OpenModeScreen() {
    ann->Do([] { MainMenuPanelManager::instance()->OpenPVPPanel(); });
    ASSERT_TRUE(PumpFor(*ann, [] { return Read("PVPPanel/ModeScreen/Content/0").active; }));
  }
  void CloseModeScreen() {
    ann->Do([] { MainMenuPanelManager::instance()->CloseCurrentPanel(); });
    ASSERT_TRUE(PumpFor(*ann, [] { return !Read("PVPPanel").active; }));
  }
  static bool Interactable(const std::string& path) { return Read(path).interactable; }
  // Game time for the client alone, in frames of a quarter second (a frame counts at most a third).
  void Wait(double seconds) {
    for (double passed = 0; passed < seconds - 1e-9; passed += 0.25) ann->Step(0.25);
  }

  Korvane::Testing::ClientWorld* ann = nullptr;
  int asked = 0;
};

TEST_F(RankedScreens, TheModeScreensRankedLockAndCountersFollowTheAnswer) {
  // The real master's own answer: the lock shows exactly while ranked play is not open.
  std::optional<bool> open;
  ann->Do([&] {
    KGM::CheckForRankedMatchAvailabitiy([&](bool available, const MatchingAvailability& a) { open = available && a.affordable; });
  });
  ASSERT_TRUE(f.Pump([&] { return open.has_value(); }));
  OpenModeScreen();
  const std::string screen = "PVPPanel/ModeScreen/";
  ASSERT_TRUE(f.Pump([&] { return ann->Get([&] { return !Read(screen + "RankBattleCost").text.empty(); }); }));
  ann->Do([&] {
    EXPECT_EQ(Read(screen + "RankLocked").active, !*open);
    EXPECT_EQ(Interactable(screen + "RankedButton"), *open);
    const auto& info = *KGM::state().currentRankedBattleSeasonInfo;
    const auto* season = KGM::SeasonOf(info);
    ASSERT_NE(season, nullptr);
    EXPECT_EQ(Read(screen + "RankBattleCost").text, std::to_string(season->arenaTicketCost));
    EXPECT_EQ(Read(screen + "Round").text.rfind("Round " + std::to_string(info.seasonNumber + 1) + " : ", 0), 0u)
        << Read(screen + "Round").text;
  });
  CloseModeScreen();

  // Closed, opening in 2 days and 3 hours: the start counter counts the days into its hours.
  Answer5504(ResponseStatus::Failed, Window(kNow + 51h, kNow + 52h, true));
  OpenModeScreen();
  ASSERT_TRUE(f.Pump([&] { return asked == 1 && ann->Get([&] { return Read(screen + "RankAvailableTime").active; }); }));
  ann->Do([&] {
    EXPECT_EQ(Read(screen + "RankStartTime").text, "51h 0m");
    EXPECT_EQ(Read(screen + "RankRemainingTime").text, "52h 0m");
    EXPECT_TRUE(Read(screen + "RankLocked").active);
    EXPECT_FALSE(Interactable(screen + "RankedButton"));
  });
  CloseModeScreen();

  // Open but not affordable: locked, with no opening time to wait for; one that has started
  // reads zero on its start counter.
  Answer5504(ResponseStatus::Success, Window(kNow - 2h, kNow + 90min, false));
  OpenModeScreen();
  ASSERT_TRUE(f.Pump([&] { return asked == 2 && ann->Get([&] { return Read(screen + "RankStartTime").text == "0h 0m"; }); }));
  ann->Do([&] {
    EXPECT_EQ(Read(screen + "RankRemainingTime").text, "1h 30m");
    EXPECT_TRUE(Read(screen + "RankLocked").active);
    EXPECT_FALSE(Read(screen + "RankAvailableTime").active);
  });
  CloseModeScreen();

  // Open and affordable: the ranked button starts a ranked matching.
  Answer5504(ResponseStatus::Success, Window(kNow - 2h, kNow + 90min, true));
  OpenModeScreen();
  ASSERT_TRUE(f.Pump([&] { return asked == 3 && ann->Get([&] { return Interactable(screen + "RankedButton"); }); }));
  ann->Do([&] {
    EXPECT_TRUE(Read(screen + "RankUnlocked").active);
    EXPECT_FALSE(Read(screen + "RankLocked").active);
  });
  // No schedule: the availability time stays hidden.
  CloseModeScreen();
  f.ReplaceHandler(Korvane::KorvaneOpCode::CheckForMatchAvailablity, [this](const IncommingMessagePtr& m) {
    ++asked;
    engine::NetworkWriter writer;
    writer.Write(static_cast<std::int64_t>(-1));
    writer.Write(static_cast<std::int64_t>(-1));
    writer.Write(true);
    m->Respond(writer.ToArray(), ResponseStatus::Failed);
  });
  OpenModeScreen();
  ASSERT_TRUE(f.Pump([&] { return asked == 4; }));
  // Answers come in order: once a later request is answered, the screen has had its own.
  bool later = false;
  ann->Do([&] { KGM::CheckForRankedMatchAvailabitiy([&](bool, const MatchingAvailability&) { later = true; }); });
  ASSERT_TRUE(f.Pump([&] { return later; }));
  ann->Do([&] {
    EXPECT_FALSE(Read(screen + "RankAvailableTime").active);
    EXPECT_TRUE(Read(screen + "RankLocked").active);
  });
}

TEST_F(RankedScreens, TheAvailabilityWidgetBacksOffOnErrorAnswers) {
  // The session dates an error answer by the phone's clock: the widget reads the same one.
  ann->Do([] { LobbyClock::Set(nullptr); });
  Answer5504(ResponseStatus::Error, {});
  RankedGameInfoUI* widget = nullptr;
  ann->Do([&] {
    widget = lobbytest::Component<RankedGameInfoUI>("RankedGameInfo");
    Korvane::UI::UIProbe::Find("PvpLobby/RankedGameInfo")->SetActive(true);
    EXPECT_TRUE(widget->isUpdating());
  });
  ASSERT_TRUE(f.Pump([&] { return asked == 1 && ann->Get([&] { return !widget->isUpdating(); }); }));
  ann->Do([&] {
    EXPECT_TRUE(Read("RankedGameInfo/Lock").active) << "an error shows the lock";
    EXPECT_FLOAT_EQ(widget->retryDelay(), 5);
    EXPECT_EQ(Read("RankedGameInfo/RemainingTime").text, "00:00:00");
  });
  // Not before five seconds of game time, then at once; the next wait is ten.
  for (const float wait : {5.0f, 10.0f}) {
    SCOPED_TRACE(wait);
    Wait(wait - 1.0);
    EXPECT_FALSE(ann->Get([&] { return widget->isUpdating(); })) << "still waiting";
    Wait(1.0);
    EXPECT_TRUE(ann->Get([&] { return widget->isUpdating(); })) << "asked again";
    const int before = asked;
    ASSERT_TRUE(f.Pump([&] { return asked == before + 1 && ann->Get([&] { return !widget->isUpdating(); }); }));
    EXPECT_FLOAT_EQ(ann->Get([&] { return widget->retryDelay(); }), wait * 2);
  }

  // A later window ends the back-off: the widget counts toward it, open in its colour.
  const auto now = std::chrono::system_clock::now();
  Answer5504(ResponseStatus::Success, Window(now - 1h, now + 27h + 4min + 5s, true));
  Wait(20.0);
  ASSERT_TRUE(f.Pump([&] { return asked == 4 && ann->Get([&] { return !widget->isUpdating(); }); }));
  ann->Step(0.02);
  ann->Do([&] {
    EXPECT_FLOAT_EQ(widget->retryDelay(), 0);
    EXPECT_FALSE(Read("RankedGameInfo/Lock").active);
    EXPECT_EQ(Read("RankedGameInfo/RemainingTime").text.rfind("27:0", 0), 0u) << Read("RankedGameInfo/RemainingTime").text;
    EXPECT_EQ(widget->remainingTime.Get()->color, widget->availableColor);
  });
}

TEST_F(RankedScreens, TheSeasonPanelShowsTheStandingAndTheResultShowsOnce) {
  // The real master holds no standing for a new player: the no-rank state.
  ann->Do([] { MainMenuPanelManager::instance()->OpenRankUI(); });
  ASSERT_TRUE(PumpFor(*ann, [] { return Read("RanksUI/NoRank").active; }));
  ann->Do([] { EXPECT_FALSE(Read("RanksUI/RankParent").active); });

  // First of a hundred, in the master's answer form.
  f.ReplaceHandler(Korvane::KorvaneOpCode::GetPlayerBattleRankingDataInfo, [](const IncommingMessagePtr& message) {
    engine::NetworkWriter writer;
    writer.WritePackedUInt32(1);
    writer.WritePackedUInt32(100);
    Korvane::PlayerBattleRankingDataInfo row;
    row.username = "Ann";
    row.merits = 42;
    row.score = 1500;
    row.wins = 7;
    row.loses = 3;
    row.Serialize(writer);
    message->Respond(writer.ToArray(), ResponseStatus::Success);
  });
  ann->Do([] { lobbytest::Component<RanksUI>("RanksUI")->UpdateUI(); });
  ASSERT_TRUE(PumpFor(*ann, [] { return Read("RanksUI/RankParent").active; }));
  const LadderRank rank = ann->Get([] {
    return KGM::SeasonOf(*KGM::state().currentRankedBattleSeasonInfo)->GetLadderRank(1, 100);
  });
  ann->Do([&] {
    EXPECT_FALSE(Read("RanksUI/NoRank").active);
    EXPECT_EQ(Read("RanksUI/RankParent/Performance").text, "1500");
    EXPECT_EQ(Read("RanksUI/RankParent/Merits").text, "42");
    EXPECT_EQ(Read("RanksUI/RankParent/Wins").text, "7");
    EXPECT_EQ(Read("RanksUI/RankParent/Loses").text, "3");
    EXPECT_EQ(Read("RanksUI/RankParent/CurrentRank").sprite, "LadderBadge_" + Korvane::UI::LadderRankName(rank));
    std::string upper = Korvane::UI::LadderRankName(rank);
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // The rank's term, translated by the shipped language source ("rank_GENERAL" reads "General").
    EXPECT_EQ(Read("RanksUI/RankParent/RankName").text, Korvane::UI::LadderRankName(rank)) << "rank_" + upper;
    // The top of the ladder has no next badge.
    lobbytest::Component<RanksUI>("RanksUI")->Setup(Korvane::PlayerBattleRankingDataInfo{}, LadderRank::General);
    EXPECT_FALSE(Read("RanksUI/RankParent/NextRank").active);
    EXPECT_TRUE(Read("RanksUI/RankParent/PrevRank").active);
    EXPECT_EQ(Read("RanksUI/RankParent/CurrentRank").sprite, "LadderBadge_General");
  });

  // The ranked result: shown once when the dialog first wakes; a rank off the ladder shows
  // the Undetermined badge.
  const auto push = [&](std::int32_t value) {
    std::vector<std::uint8_t> bytes(4);
    Vessik::Networking::EndianBitConverter::Big.CopyBytes(value, bytes, 0);
    f.PushTo("Ann", Korvane::KorvaneOpCode::ClientNotifyRankedBattleRankingResult, bytes);
  };
  push(3);
  ASSERT_TRUE(PumpFor(*ann, [] { return KGM::state().lastLadderRank.has_value(); }));
  ann->Do([] {
    Korvane::UI::UIProbe::Find("PvpLobby/RankResultDialog")->SetActive(true);
  });
  ann->Step(0.02);
  ann->Do([] {
    EXPECT_TRUE(Read("RankResultDialog/Content").active);
    EXPECT_EQ(Read("RankResultDialog/Content/RankImage").sprite, "LadderBadge_Sergeant");
    lobbytest::Component<Korvane::UI::RankResultDialog>("RankResultDialog")->Close();
    EXPECT_FALSE(Read("RankResultDialog/Content").active);
    EXPECT_FALSE(KGM::state().lastLadderRank.has_value());
  });
  push(42);
  ASSERT_TRUE(PumpFor(*ann, [] { return KGM::state().lastLadderRank.has_value(); }));
  ann->Do([] {
    auto* object = Korvane::UI::UIProbe::Find("PvpLobby/RankResultDialog");
    object->SetActive(false);
    object->SetActive(true);
  });
  ann->Step(0.02);
  ann->Do([] { EXPECT_FALSE(Read("RankResultDialog/Content").active) << "shown once, when it first woke"; });
  ann->Do([] {
    auto* dialog = engine::GameObject::Create("Result")->AddComponent<Korvane::UI::RankResultDialog>();
    dialog->content = engine::GameObject::Create("ResultContent");
    dialog->content.Get()->SetActive(false);
    dialog->rankImage = engine::GameObject::Create("ResultImage")->AddComponent<engine::Image>();
  });
  ann->Step(0.02);
  ann->Do([] {
    EXPECT_TRUE(Korvane::UI::UIProbe::Read("ResultContent").active);
    EXPECT_EQ(Korvane::UI::UIProbe::Read("ResultImage").sprite, "LadderBadge_Undetermined");
  });
}

}  // namespace
}  // namespace rankedscreenstest
