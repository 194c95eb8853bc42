// The legacy scene helpers from their template: the menu music that does not restart a piece
// already set, the timed and component-switched hiding, the object kept across a scene load,
// the blink test, the mesh renderer switched off, and the millisecond stopwatch's log line.

#include <string>
#include <vector>

#include "../toolkit/toolkit_test_support.h"
#include "engine/audio/audio_mixer.h"
#include "engine/core/game_object.h"
#include "engine/render/renderer.h"
#include "engine/scene/scene_manager.h"
#include "engine/scene/scene_registry.h"
#include "ui/legacy/scene_helpers.h"

namespace scenehelperstest {
namespace {

using Korvane::UI::UIProbe;

class SceneHelpers : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(toolkittest::LoadTemplate("legacy/SceneHelpers.prefab"));
    d.Step();
    // Anything above Info while the template loads or runs its first frame ends the setup, so the
    // tests start from a log without warnings or errors.
    for (const auto& line : d.logs()) ASSERT_EQ(line.severity, engine::LogSeverity::Info) << line.text;
    music = UIProbe::Find("SceneHelpers/Music")->GetComponent<engine::AudioSource>();
  }
  engine::testing::Driver d;
  engine::AudioSource* music = nullptr;
};

TEST_F(SceneHelpers, TheMusicChangesOnlyToAnotherClip) {
  auto* controller = AudioSourceChangeController::instance();
  ASSERT_NE(controller, nullptr);
  const auto theme = engine::AudioClip::Create("Theme", 60);
  const auto lobby = engine::AudioClip::Create("Lobby", 60);
  // The second argument decides whether the piece plays: false sets the clip and leaves the source
  // silent, and true then starts it although the clip is the same.
  controller->ChangeAudioCilp(theme, false);
  EXPECT_EQ(music->clip(), theme);
  EXPECT_FALSE(music->isPlaying());
  controller->ChangeAudioCilp(theme, true);
  ASSERT_TRUE(music->isPlaying());
  d.Steps(30);

  // The plays so far are the baseline, so the checks below count only what the ChangeMusicCilp
  // calls add.
  const int plays = d.audio().Count(engine::AudioEventKind::Play, music);
  // Three calls that must do nothing: the clip already set, no clip, and no source.
  ChangeMusicCilp::ChangeBackgourdMusic(music, theme);
  ChangeMusicCilp::ChangeBackgourdMusic(music, nullptr);
  ChangeMusicCilp::ChangeBackgourdMusic(nullptr, lobby);
  EXPECT_EQ(d.audio().Count(engine::AudioEventKind::Play, music), plays) << "the same clip is not restarted";
  EXPECT_EQ(music->clip(), theme);
  EXPECT_TRUE(music->isPlaying());

  ChangeMusicCilp::ChangeBackgourdMusic(music, lobby);
  EXPECT_EQ(music->clip(), lobby);
  EXPECT_TRUE(music->isPlaying());
  EXPECT_EQ(d.audio().Count(engine::AudioEventKind::Play, music), plays + 1);
}

TEST_F(SceneHelpers, AutoDisableHidesAfterItsTimeAndWhenSwitchedOff) {
  engine::GameObject* now = UIProbe::Find("SceneHelpers/AutoOff");
  // Shown by hand, so the hiding that follows is the component's work.
  now->SetActive(true);
  d.Step();
  EXPECT_FALSE(now->activeSelf()) << "a time of 0 hides in the first frame";
  now->SetActive(true);
  EXPECT_TRUE(now->activeSelf()) << "and it can be shown again";
  d.Step();
  EXPECT_FALSE(now->activeSelf());

  engine::GameObject* later = UIProbe::Find("SceneHelpers/AutoOffLater");
  later->SetActive(true);
  d.Steps(24);  // 0.4 s
  EXPECT_TRUE(later->activeSelf());
  // 24 + 8 = 32 frames, about 0.53 s at 60 frames a second, so the object's time has to end
  // between 0.4 s and that.
  d.Steps(8);
  EXPECT_FALSE(later->activeSelf());
  // The timer has run out once by now. Had it kept its old count, the object would be hidden well
  // before another 24 frames.
  later->SetActive(true);
  d.Steps(24);
  EXPECT_TRUE(later->activeSelf()) << "the timer restarts when shown";
  // No frame is stepped before the check: switching the component off hides the object at once.
  later->GetComponent<AutoDisable>()->SetEnabled(false);
  EXPECT_FALSE(later->activeSelf()) << "switching the component off hides the object";
}

TEST_F(SceneHelpers, TheKeptObjectSurvivesASceneLoad) {
  // A scene with nothing in it, so whatever is found after the load was carried over from the old
  // one.
  engine::SceneRegistry::Register("LegacyEmpty", [] {});
  engine::SceneManager::LoadScene("LegacyEmpty");
  d.Step();
  d.Step();
  EXPECT_EQ(engine::SceneManager::GetActiveScene().name(), "LegacyEmpty");
  EXPECT_FALSE(UIProbe::Read("SceneHelpers").found);
  EXPECT_TRUE(UIProbe::Read("Kept").found);
}

TEST_F(SceneHelpers, TheBlinkTestHidesTheTargetTenTimesAndEndsWithItShown) {
  engine::GameObject* target = UIProbe::Find("SceneHelpers/Target");
  // The click hides the target straight away, before a frame runs.
  UIProbe::Find("SceneHelpers/Blinker")->GetComponent<TestSetactive>()->TestActiveOnclick();
  EXPECT_FALSE(target->activeSelf());
  int shownAgain = 0;
  // Starts as false to match the hidden target, so its first return counts as a change from hidden
  // to shown.
  bool was = false;
  // 420 frames are 7 seconds, enough for the whole blink. Only changes to shown are counted; as
  // the target starts hidden, ten of them mean it was hidden ten times.
  for (int frame = 0; frame < 60 * 7; ++frame) {
    d.Step();
    if (target->activeSelf() && !was) ++shownAgain;
    was = target->activeSelf();
  }
  EXPECT_EQ(shownAgain, 10);
  EXPECT_TRUE(target->activeSelf());
}

TEST_F(SceneHelpers, TheSceneryListsItsLevelOfDetailGroupsAndTheirCount) {
  const std::string dashes(47, '-');
  std::vector<std::string> lines;
  // Picks out the lines of interest in the order logged. "Grass" passes this filter but is not in
  // the expected list, so if it were listed as a group the comparison would fail.
  for (const auto& line : d.logs())
    if (line.text == "Tree" || line.text == "Rock" || line.text == "Grass" || line.text == dashes ||
        line.text.find("LodGroups found") != std::string::npos)
      lines.push_back(line.text);
  EXPECT_EQ(lines, (std::vector<std::string>{"Tree", "Rock", dashes, "2 LodGroups found"}));
}

TEST_F(SceneHelpers, TheWallsMeshRendererIsSwitchedOffAndItsSettingsRead) {
  engine::GameObject* wall = UIProbe::Find("SceneHelpers/Wall");
  EXPECT_FALSE(wall->GetComponent<engine::MeshRenderer>()->enabled());
  EXPECT_EQ(wall->GetComponent<MaterialType>()->TypeOfMaterial, MaterialTypeEnum::Concrete);
  engine::GameObject* tools = UIProbe::Find("SceneHelpers/Tools");
  EXPECT_EQ(tools->GetComponent<ShaderSearch>()->shaderName, "Standard(Roughness setup)");
  const auto* gizmos = tools->GetComponent<KorvaneEditor::MeshGizmos>();
  EXPECT_EQ(gizmos->size, 2.0f);
  EXPECT_FALSE(gizmos->drawLineToGround);
  // ~0 has every bit set, and as a layer mask that takes in all layers.
  EXPECT_EQ(gizmos->groundLayer, ~0) << "every layer unless set";
}

TEST(LegacyTimer, LapsAndTheTotalAreLoggedOnceByEachEnd) {
  engine::testing::Driver d;
  // The driver moves the real-time clock by hand, so the times are known. A lap is measured from
  // the one before it, giving 5 and then 7 ms, while End gives the total since the start, 12 ms.
  Timer timer("Load", true);
  d.AdvanceRealTime(0.005);
  EXPECT_NEAR(timer.Lap("a"), 5.0f, 0.01f);
  d.AdvanceRealTime(0.007);
  EXPECT_NEAR(timer.Lap("b"), 7.0f, 0.01f);
  EXPECT_NEAR(timer.End(), 12.0f, 0.01f);
  const std::string line = "Load :  (a:  5.0)  (b:  7.0) 12.0ms\n";
  EXPECT_TRUE(toolkittest::HasLog(d, line));
  // Clearing the log leaves only the second End's line to count. The clock has not moved since, so
  // its total is 12.0 again.
  d.ClearLogs();
  timer.End();
  ASSERT_EQ(d.logs().size(), 1u);
  EXPECT_EQ(d.logs()[0].text, line) << "a second End lists the laps once";

  // This switch is shared by all timers, so it must be set back to true or later tests would log
  // nothing. It is tried against a timer that is on, then the reverse: the switch on and a timer
  // made with false.
  Timer::globalTimerDisplayEnabled() = false;
  timer.End();
  Timer off("Off", false);
  Timer::globalTimerDisplayEnabled() = true;
  off.End();
  EXPECT_EQ(d.logs().size(), 1u) << "nothing logged while either switch is off";
}

TEST(LegacyTimer, LapsPastTheHundredthAreKept) {
  engine::testing::Driver d;
  Timer timer("Many", true);
  for (int i = 0; i < 150; ++i) {
    d.AdvanceRealTime(0.001);
    timer.Lap(std::to_string(i));
  }
  // 150 laps of 1 ms each: the count and both lists have to grow together past a hundred.
  EXPECT_EQ(timer.numLapTimes, 150);
  ASSERT_EQ(timer.lapTimes.size(), 150u);
  // Still 1 ms and not 150, since each entry holds its own lap and not a running sum.
  EXPECT_NEAR(timer.lapTimes.back(), 1.0f, 0.01f);
  // Labels are stored with the colon and blank already added, and the loop's last index is 149.
  EXPECT_EQ(timer.lapStrings.back(), "149: ");
}

}  // namespace
}  // namespace scenehelperstest
