// The PvP panel's loading notice, frame-stepped on the driver's clock: the message runs
// through one to seven dots every 0.3 s and then none; closing shows the bare message for a
// second before the box goes; the abort button runs the last listener given.

#include <gtest/gtest.h>

#include "engine/testing/driver.h"
#include "lobby_test_support.h"
#include "ui/lobby/pvp_mode_screen.h"

namespace pvppaneltest {
namespace {

using Korvane::UI::LoadingMenuMode;
using Korvane::UI::PVPPanel;
using lobbytest::Read;

TEST(PvpPanelLoading, TheMessageRunsThroughItsDotsAndClosesAfterASecond) {
  engine::testing::Driver d;
  ASSERT_TRUE(lobbytest::LoadTemplate("ui/Dialogs.prefab"));
  ASSERT_TRUE(lobbytest::LoadTemplate("ui/PvpLobby.prefab"));
  d.Step();
  auto* panel = lobbytest::Component<PVPPanel>("PVPPanel");
  ASSERT_NE(panel, nullptr);
  panel->SetLoadingStatus("Matching", LoadingMenuMode::Open);
  std::vector<std::string> texts;
  for (int step = 0; step < 8; ++step) {
    d.Step(0.0);
    texts.push_back(Read("LoadingNotice/Box/Text").text);
    d.Step(0.3);
  }
  EXPECT_TRUE(Read("LoadingNotice/Box").active);
  const std::vector<std::string> expected = {"Matching.",      "Matching..",      "Matching...", "Matching....",
                                             "Matching.....", "Matching......", "Matching.......", "Matching"};
  EXPECT_EQ(texts, expected);

  int aborted = 0;
  panel->AddAbortListener([&] { aborted += 10; });
  panel->AddAbortListener([&] { ++aborted; });
  lobbytest::Click("LoadingNotice/Box/AbortButton");
  EXPECT_EQ(aborted, 1) << "the last listener alone";

  panel->SetLoadingStatus("Cancelled", LoadingMenuMode::Close);
  d.Step(0.0);
  EXPECT_EQ(Read("LoadingNotice/Box/Text").text, "Cancelled");
  d.Step(0.5);
  EXPECT_TRUE(Read("LoadingNotice/Box").active);
  for (int i = 0; i < 4 && Read("LoadingNotice/Box").active; ++i) d.Step(0.3);
  EXPECT_FALSE(Read("LoadingNotice/Box").active);
  EXPECT_EQ(panel->currentMessage, "Cancelled");
}

}  // namespace
}  // namespace pvppaneltest
