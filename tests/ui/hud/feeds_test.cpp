// The score, kill and medal feeds of the HUD template on the driver's manual clocks, filled
// through the match's feed sinks as the rules fill them.
#include <gtest/gtest.h>

#include <cmath>

#include "content/items/effects.h"
#include "engine/core/time.h"
#include "hud_test_support.h"
#include "match/match_feeds.h"
#include "ui/hud/feeds.h"
#include "ui/hud/install.h"

namespace {

using Korvane::MatchFeeds;
using Korvane::UI::KillIndicatorPanel;
using Korvane::UI::MedalFeed;
using Korvane::UI::ScoreFeedPanel;

// Gives the tests the three feeds of one loaded HUD. Some tests send events through MatchFeeds and
// others call the feed directly, but either way items appear only as the driver steps.
class Feeds : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(hudtest::LoadTemplate("ui/MatchHUD.prefab"));
    d.Step();
    scores = ScoreFeedPanel::instance();
    kills = KillIndicatorPanel::instance();
    medals = MedalFeed::instance();
    ASSERT_TRUE(scores && kills && medals);
  }
  std::string Total() { return Korvane::UI::UIProbe::Read("MatchHUD/ScoreFeed/TotalScore").text; }
  // The total is judged by its alpha, since a label that has faded out can still hold its old
  // text.
  float TotalAlpha() { return Korvane::UI::UIProbe::Read("MatchHUD/ScoreFeed/TotalScore").alpha; }

  engine::testing::Driver d;
  ScoreFeedPanel* scores = nullptr;
  KillIndicatorPanel* kills = nullptr;
  MedalFeed* medals = nullptr;
};

// Five events in one frame appear 0.2 s of real time apart and all go 4 s after the fifth,
// whether the game runs or is paused.
TEST_F(Feeds, ScoreItemsAppearAFifthOfASecondApartAndGoFourSecondsAfterTheLast) {
  for (const float timeScale : {1.0f, 0.0f}) {
    d.SetTimeScale(timeScale);
    // All five are sent before any step, so the spacing measured below comes from the feed's own
    // queue.
    for (int i = 1; i <= 5; ++i) MatchFeeds::Current().scoreFeed("Kill", 100);
    std::vector<float> appeared;
    std::vector<std::string> totals;
    float gone = -1;
    // 700 frames of 0.01 s are 7 s, enough for four gaps of 0.2 s plus the 4 s that the items
    // stay.
    for (int frame = 0; frame < 700 && gone < 0; ++frame) {
      const std::size_t before = scores->spawnedScoreFeeditems.size();
      d.Step(0.01);
      // Real time, because game time stands still in the round with time scale 0.
      const float now = engine::Time::realtimeSinceStartup();
      if (scores->spawnedScoreFeeditems.size() > before) {
        appeared.push_back(now);
        totals.push_back(TotalAlpha() > 0 ? Total() : "");
      }
      // The list is also empty before the first item appears, so its being empty counts only after
      // all five were seen.
      if (appeared.size() == 5 && scores->spawnedScoreFeeditems.empty()) gone = now;
    }
    ASSERT_EQ(appeared.size(), 5u) << "time scale " << timeScale;
    for (std::size_t i = 1; i < appeared.size(); ++i) {
      // The lower bound allows for float rounding only. The upper one adds a frame of 0.01 s,
      // since an item can appear only on a step.
      EXPECT_GE(appeared[i] - appeared[i - 1], 0.2f - 1e-4f);
      EXPECT_LE(appeared[i] - appeared[i - 1], 0.2f + 0.011f);
    }
    EXPECT_NEAR(gone - appeared.back(), 4.0f, 0.011f) << "time scale " << timeScale;
    // One item alone shows no total, hence the empty first entry. From the second on, each adds
    // 100 to the sum.
    EXPECT_EQ(totals, (std::vector<std::string>{"", "+200", "+300", "+400", "+500"}));
    d.SetTimeScale(1);
    d.Steps(30);  // the total fades out and the run's sum starts again
  }
}

TEST_F(Feeds, APenaltyAloneShowsNoTotalAndTwoShowTheirSumWithoutAPlus) {
  MatchFeeds::Current().scoreFeed("Suicide", -10);
  d.Steps(5);
  EXPECT_EQ(scores->spawnedScoreFeeditems.size(), 1u);
  EXPECT_EQ(Korvane::UI::UIProbe::Read("MatchHUD/ScoreFeed/Container/ScoreFeedItem/Score").text, "-10");
  EXPECT_EQ(TotalAlpha(), 0);
  MatchFeeds::Current().scoreFeed("Suicide", -10);
  // The second penalty has to wait for its 0.2 s distance from the first and then bring in the
  // total, so it gets more steps than the first.
  d.Steps(15);
  EXPECT_EQ(TotalAlpha(), 1);
  EXPECT_EQ(Total(), "-20");
}

TEST_F(Feeds, AKillLineShowsThreeSecondsOfGameTimeThenFadesOverAHundredAndFiftyMilliseconds) {
  MatchFeeds::Current().killIndicator("alpha [Rifle] bravo");
  d.Step(0.01);
  // Taken after the step that brought the line in, so the ages measured below start at its
  // arrival.
  const float added = engine::Time::time();
  ASSERT_EQ(kills->killIndications.size(), 1u);
  auto* item = kills->killIndications[0].item.Get();
  EXPECT_EQ(item->descriptionText->text, "alpha [Rifle] bravo");
  struct Sample {
    float at, alpha;
  };
  std::vector<Sample> samples;
  while (!kills->killIndications.empty() && engine::Time::time() < added + 4) {
    d.Step(0.01);
    // Checked again after the step, because the line may have left in that very step and the item
    // must not be read then.
    if (!kills->killIndications.empty()) samples.push_back({engine::Time::time() - added, item->alpha()});
  }
  ASSERT_FALSE(samples.empty());
  for (const Sample& s : samples) {
    // Full alpha up to 3 s, then a straight fall: at 3.06 s it is 1 - 0.06 / 0.15 = 0.6, and from
    // 3.15 s on it is 0.
    const float expected = std::clamp(1 - (s.at - 3) / 0.15f, 0.0f, 1.0f);
    // One frame of 0.01 s moves the alpha by 0.01 / 0.15, about 0.067, so the tolerance covers one
    // frame of offset.
    EXPECT_NEAR(s.alpha, expected, 0.07f) << "at " << s.at;
  }
  EXPECT_TRUE(kills->killIndications.empty()) << "a faded line leaves the feed";
  EXPECT_LT(engine::Time::time() - added, 3.2f);
}

TEST_F(Feeds, AKillLineIsAsWideAsItsTextMeasures) {
  kills->IndicateKill("ab");
  kills->IndicateKill("alpha [Rifle] bravo");
  kills->IndicateKill("<color=red>alpha</color> [Rifle] bravo");
  d.Step();
  ASSERT_EQ(kills->killIndications.size(), 3u);
  const auto width = [this](std::size_t i) {
    auto* item = kills->killIndications[i].item.Get();
    // The text's x offset is the margin on one side, and the line keeps the same margin on the
    // other.
    const float margin = 2 * item->descriptionText->transform()->localPosition().x;
    EXPECT_NEAR(item->GetComponent<engine::RectTransform>()->sizeDelta.x, margin + item->descriptionText->preferredWidth(), 0.01f);
    return item->GetComponent<engine::RectTransform>()->sizeDelta.x;
  };
  EXPECT_GT(width(1), width(0));
  EXPECT_FLOAT_EQ(width(2), width(1)) << "markup takes no room";
}

TEST_F(Feeds, KillLinesBeyondTheContainerDropTheOldestAtOnce) {
  // 30 high with a gap of 5 in a container 200 high: five fit.
  for (int i = 0; i < 7; ++i) kills->IndicateKill("line " + std::to_string(i));
  d.Step();
  ASSERT_EQ(kills->killIndications.size(), 5u);
  EXPECT_TRUE(kills->refreshLayout);
  EXPECT_EQ(kills->killIndications.front().item->descriptionText->text, "line 2");
  // The first line sits at 0 and each further one 30 + 5 = 35 lower, which puts the fifth at -140.
  for (std::size_t i = 0; i < kills->killIndications.size(); ++i)
    EXPECT_FLOAT_EQ(kills->killIndications[i].item->transform()->localPosition().y, -35.0f * static_cast<float>(i));
}

TEST_F(Feeds, MedalsShowOneAtATimeEachForItsDurationAndAFifteenthOfASecondApart) {
  engine::GameObject* popup = engine::GameObject::Create("MedalPopup");
  popup->SetActive(false);
  // Replaces the template lookup, so the test needs no medal assets. A duration of 0 stands for a
  // medal without a pop-up.
  medals->templateOf = [popup](const Korvane::MedalFeedItem& medal) -> const engine::GameObject* {
    return medal.duration > 0 ? popup : nullptr;
  };
  Korvane::MedalFeedItem first, second, none;
  first.duration = second.duration = 2;
  none.duration = 0;  // no template: dropped
  first.Setup("first", 1);
  second.Setup("second", 2);
  none.Setup("none", 3);
  // The medal without a template goes first, so it must be dropped without holding up the two
  // behind it.
  MatchFeeds::Current().medalFeed(none);
  MatchFeeds::Current().medalFeed(first);
  MatchFeeds::Current().medalFeed(second);
  std::vector<float> shown;
  const engine::GameObject* last = nullptr;
  for (int frame = 0; frame < 600; ++frame) {
    d.Step(0.01);
    const engine::GameObject* now = medals->currentMedalFeed.Get();
    // Counts a pop-up only when it differs from the one seen a frame earlier. The gap between two
    // medals sets last to null, so the second is counted even if it were to reuse the address.
    if (now && now != last) shown.push_back(engine::Time::time());
    last = now;
  }
  ASSERT_EQ(shown.size(), 2u);
  // 2 s of the first medal plus a gap of 0.15 s. The tolerance allows for the frame length of 0.01
  // s.
  EXPECT_NEAR(shown[1] - shown[0], 2.15f, 0.015f);
  EXPECT_EQ(hudtest::CountLogs(d.logs(), "medal 3 has no pop-up template"), 1);
  EXPECT_EQ(Korvane::UI::MedalFeedCollector::instance()->GetMedalCount(2), 1);
  // The collector counts what was sent and not what was shown, so the dropped medal is among the
  // three.
  EXPECT_EQ(Korvane::UI::MedalFeedCollector::instance()->allMedals.size(), 3u);

  // The result screen's medal counts, read when it is first shown.
  ASSERT_TRUE(hudtest::LoadTemplate("ui/GameEndScoreBoard.prefab"));
  // Activated only now, after the medals have been collected, because the counts are taken at that
  // moment.
  Korvane::UI::UIProbe::Find("GameEndScoreBoard/Medals")->SetActive(true);
  EXPECT_EQ(Korvane::UI::UIProbe::Read("GameEndScoreBoard/Medals/Kill").text, "X1");
  EXPECT_EQ(Korvane::UI::UIProbe::Read("GameEndScoreBoard/Medals/Headshot").text, "X1");
}

// The collector looks for a medal feed in the scene. Without one it must stay usable, answer 0 and
// log this once.
TEST(MedalCollector, WithoutAMedalFeedInTheSceneItCollectsNothingAndSaysSo) {
  engine::testing::Driver d;
  Korvane::ui::hud::RegisterTypes();
  auto* collector = engine::GameObject::Create("Collector")->AddComponent<Korvane::UI::MedalFeedCollector>();
  d.Step();
  EXPECT_EQ(collector->GetMedalCount(1), 0);
  EXPECT_EQ(hudtest::CountLogs(d.logs(), "no medal feed"), 1);
}

}  // namespace
