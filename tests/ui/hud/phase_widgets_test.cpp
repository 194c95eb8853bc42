// The match-phase widgets of the HUD template: the countdown ring, the fader, the leave button
// and the health bar, on the driver's manual clocks.
#include <gtest/gtest.h>

#include "client/startup/local_network_manager.h"
#include "engine/core/time.h"
#include "engine/net/network_server.h"
#include "engine/services/analytics.h"
#include "hud_test_support.h"
#include "match/game_manager.h"
#include "ui/hud/mobile_input.h"
#include "ui/hud/phase_widgets.h"

namespace {

using KorvaneUI::Fader;

// The HUD after its first frame, with no player, match or network. Tests that need any of these,
// or no HUD at first, stand outside the fixture and build their own scene.
class Widgets : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(hudtest::LoadTemplate("ui/MatchHUD.prefab"));
    d.Step();
  }
  engine::testing::Driver d;
};

TEST_F(Widgets, ATenSecondCountdownReadsTenThenNineFromTheFirstTickAndZeroWhenRaised) {
  auto* countdown = hudtest::At<Korvane::UI::CountdownUI>("MatchHUD/Widgets/Countdown");
  ASSERT_NE(countdown, nullptr);
  int raised = 0;
  float raisedAt = -1;
  countdown->onCountdownFinished.Subscribe([&] {
    ++raised;
    raisedAt = engine::Time::time();
  });
  // Switched on after subscribing, so the callback is in place before the countdown can run.
  countdown->gameObject()->SetActive(true);
  // Reads the text through the probe on each call, so every check sees what is displayed at that
  // moment.
  auto label = [] { return Korvane::UI::UIProbe::Read("MatchHUD/Widgets/Countdown/Text").text; };
  EXPECT_EQ(label(), "10");
  d.Step(0.1);  // the appear state has played (no animator): the ticking starts here
  const float tickStart = engine::Time::time();
  EXPECT_EQ(label(), "10");
  d.Step(0.1);
  // The label shows whole seconds rounded down: one step of 0.1 s leaves 9.9, which reads as 9.
  EXPECT_EQ(label(), "9");
  while (!raised && engine::Time::time() < tickStart + 11) d.Step(0.1);
  EXPECT_EQ(raised, 1);
  EXPECT_EQ(label(), "0");
  // The event can come up to one step of 0.1 s after the exact end, hence the tolerance of 0.11.
  // The loop above gives up after 11 s, so a countdown that does not finish fails the test instead
  // of hanging it.
  EXPECT_NEAR(raisedAt - tickStart, 10, 0.11);
  EXPECT_FLOAT_EQ(countdown->fillAmount, 0);
  d.Steps(20);
  EXPECT_EQ(raised, 1) << "raised once; its subscribers are dropped";
}

TEST_F(Widgets, AFaderRunsItsCallbacksUnderAFullCoverAndOneAddedWhileOpaqueRunsThatFrame) {
  Fader* fader = Fader::GetFader("Match");
  ASSERT_NE(fader, nullptr);
  std::vector<std::string> ran;
  // The first callback adds another while the fader is running its callbacks, so the fader has to
  // cope with its list growing under it.
  fader->FadeAndTakeAction([&] {
    ran.push_back("first");
    fader->FadeAndTakeAction([&] { ran.push_back("added meanwhile"); });
  });
  int frames = 0;
  while (ran.empty() && frames < 100) {
    d.Step(0.01);
    ++frames;
  }
  // The loop ends with the frame in which the first callback ran, so finding both entries means
  // the nested one ran in that same frame.
  EXPECT_EQ(ran, (std::vector<std::string>{"first", "added meanwhile"}));
  EXPECT_NEAR(frames, 10, 1) << "about 0.1 s at the default speed";
  EXPECT_TRUE(fader->IsVisible());

  // The cover is still opaque: a callback added now runs in the next frame.
  fader->FadeAndTakeAction([&] { ran.push_back("while opaque"); });
  // A millisecond is far too short for another fade of about 0.1 s, so the callback can have run
  // only because the cover was already opaque.
  d.Step(0.001);
  EXPECT_EQ(ran.back(), "while opaque");
  d.Steps(30);
  EXPECT_FALSE(fader->IsVisible()) << "the cover clears";
}

TEST_F(Widgets, ASecondFaderOfOneIdentifierCannotUnregisterTheFirst) {
  Fader* first = Fader::GetFader("Match");
  ASSERT_NE(first, nullptr);
  auto* go = engine::GameObject::Create("Duplicate");
  // The object is inactive while the component is added, so the identifier is set before the fader
  // is enabled and tries to register.
  go->SetActive(false);
  auto* second = go->AddComponent<Fader>();
  second->identifier = "Match";
  go->SetActive(true);
  EXPECT_EQ(Fader::GetFader("Match"), first);
  go->SetActive(false);
  EXPECT_EQ(Fader::GetFader("Match"), first) << "hiding the duplicate leaves the first registered";
  first->gameObject()->SetActive(false);
  // Hiding the registered fader does free the name, and the duplicate, hidden by now, does not
  // take its place.
  EXPECT_EQ(Fader::GetFader("Match"), nullptr);
}

TEST(LeaveButton, AFailedForceQuitRecordIsLoggedAndTheGameStillDisconnects) {
  engine::testing::Driver d;
  // A cooperative match with no level to name: the record fails.
  auto* match = engine::GameObject::Create("Match");
  match->AddComponent<Korvane::GameManager>();
  auto* local = engine::GameObject::Create("Local")->AddComponent<Korvane::LocalNetworkManager>();
  // Keeps the manager from starting a game on its own; the test starts the host itself once the
  // HUD is loaded.
  local->startLocalGameAtStart = false;
  ASSERT_TRUE(hudtest::LoadTemplate("ui/MatchHUD.prefab"));
  d.Step();
  ASSERT_NE(local->StartHost(), nullptr);
  d.Steps(3);
  ASSERT_TRUE(engine::NetworkServer::active());

  d.ClearLogs();
  auto* leave = hudtest::At<engine::Button>("MatchHUD/Widgets/LeaveButton");
  ASSERT_NE(leave, nullptr);
  // The click records the forced quit and then disconnects. The record fails here, and the server
  // must have stopped by the time the click returns.
  EXPECT_TRUE(leave->Click());
  EXPECT_EQ(hudtest::CountLogs(d.logs(), "force-quit record failed"), 1);
  EXPECT_FALSE(engine::NetworkServer::active()) << "the local game stopped";
  d.Steps(2);
  // Checked two frames later, so a record sent late would be found as well.
  for (const auto& record : engine::HeadlessAnalytics::current().records) EXPECT_NE(record.name, "game_force_quit");
}


TEST_F(Widgets, TheEmergencyOverlayShowsAndTheTeamTintIsNeutralWithoutALocalPlayer) {
  EXPECT_FALSE(Korvane::UI::UIProbe::Read("MatchHUD/Widgets/Emergency/Overlay").active);
  KorvaneUI::EmergencyUI::instance()->Show();
  EXPECT_TRUE(Korvane::UI::UIProbe::Read("MatchHUD/Widgets/Emergency/Overlay").active);
  auto* tint = hudtest::At<engine::Image>("MatchHUD/Widgets/TeamTint");
  auto* team = hudtest::At<Korvane::SetTeamColor>("MatchHUD/Widgets/TeamTint");
  ASSERT_TRUE(tint && team);
  d.Step();
  EXPECT_EQ(tint->color, team->teamColors.neutralColor);
}

TEST(StageIntro, WithNoLevelForTheSceneItLogsAndStillHidesAndThenShowsTheControls) {
  engine::testing::Driver d;
  auto rig = hudtest::MakeRig();
  auto* manager = engine::GameObject::Create("Input")->AddComponent<Korvane::UI::MobileInputManager>();
  d.Step();  // no player: hidden for that, which this test takes away
  // Clears the reason that the manager set in its first frame. Left in place, it would keep the
  // controls hidden after the intro and the last check on the rig would fail.
  manager->m_RequestShowMobileInput(Korvane::UI::MobileInputHidingReason::PlayerNotSpawned, true);
  ASSERT_TRUE(hudtest::LoadTemplate("ui/StageIntro.prefab"));
  int closed = 0;
  // Assigned before any frame runs, because the intro lasts just two frames here and closes in the
  // second.
  Korvane::UI::PVEStartUI::instance()->onPanelCLosed = [&] { ++closed; };
  // Its first frame: the level is looked up and the controls hide for the intro.
  d.Step();
  EXPECT_EQ(hudtest::CountLogs(d.logs(), "Game level is null...."), 1);
  EXPECT_TRUE(manager->IsSet(Korvane::UI::MobileInputHidingReason::GameStart));
  EXPECT_FALSE(rig->shown());
  // Without an animator the intro has played at once: the next frame ends it.
  d.Step();
  // The missing level is logged but does not stop the sequence: the panel closes once, the
  // GameStart reason is removed and the intro object is switched off.
  EXPECT_EQ(closed, 1);
  EXPECT_FALSE(manager->IsSet(Korvane::UI::MobileInputHidingReason::GameStart));
  EXPECT_FALSE(Korvane::UI::UIProbe::Read("StageIntro").active);
  EXPECT_TRUE(rig->shown());
  engine::TouchRig::SetActive(nullptr);
}

}  // namespace
