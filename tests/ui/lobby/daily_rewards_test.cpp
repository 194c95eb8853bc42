// The hub's login calendar made from data/ui/DailyRewards.prefab against the real master and
// the game's 28-day calendar: the claim when the hub starts (7000) and the page it opens, the
// paging, the stored index, one claim per run, a refused claim, and reopening from the menu.

#include <gtest/gtest.h>

#include <chrono>

#include "client/playerdata/operations/battle_pass_manager.h"
#include "client/wiring/tutorial_wiring.h"
#include "content/items/lootbox.h"
#include "engine/services/services.h"
#include "engine/prefs/player_prefs.h"
#include "gameops/game_ops_module.h"
#include "lobby_test_support.h"
#include "masterserver/modules/account_names.h"
#include "playerdata/binary_form.h"
#include "safezone/safezone_tutorial_manager.h"
#include "content/localization/localization_message_center.h"
#include "ui/lobby/daily_rewards.h"
#include "ui/toolkit/game_ui_setting_center.h"

namespace dailyrewardstest {
namespace {

using Korvane::UI::DailyRewardsUI;
using Korvane::UI::UIProbe;

// The slash at the end is kept even where the panel itself is meant: PageShown reads this path as
// it is.
constexpr const char* kPage = "DailyRewards/DailyRewardsPanel/";

// The index counts from zero and the objects from one: Card(0, "DayTitle") ends in
// "Cards/Day1/DayTitle". The number is the card's place on the page, not its calendar day, so on
// the second page the card Day1 is titled "Day 8".
std::string Card(int i, const std::string& part) { return std::string(kPage) + "Cards/Day" + std::to_string(i + 1) + "/" + part; }

// The seven cards as the player sees them: their day titles, and per card R (received, with
// its check mark), C (today) or F (to come).
struct PageView {
  // Both fields hold one entry per visible card in the same order. Hidden cards are left out, so a
  // page of three days gives three titles and three letters.
  std::vector<std::string> days;
  std::string states;
};

// Reads the world it is called in, so it belongs inside a client's Do or Get.
PageView View() {
  PageView view;
  for (int i = 0; i < 7; ++i) {
    if (!UIProbe::Read(Card(i, "")).active) continue;
    view.days.push_back(UIProbe::Read(Card(i, "DayTitle")).text);
    // Received needs both marks. A card that has just one of them falls through to C or F and
    // makes the comparison of states fail.
    const bool received = UIProbe::Read(Card(i, "CheckMark")).active && UIProbe::Read(Card(i, "Received")).active;
    view.states += received ? 'R' : UIProbe::Read(Card(i, "Selected")).active ? 'C' : 'F';
  }
  return view;
}

// The titles of one full page: Days(8) gives "Day 8" to "Day 14".
std::vector<std::string> Days(int first) {
  std::vector<std::string> days;
  for (int d = first; d < first + 7; ++d) days.push_back("Day " + std::to_string(d));
  return days;
}

bool PageShown() { return UIProbe::Read(kPage).active; }

// A test writes the player's record straight into the master's database, starts the hub, and
// compares the page with what the master stored. The index counts from zero and names the next
// reward, so index 9 is day 10; after a granted claim the record holds 10.
class DailyRewards : public ::testing::Test {
 protected:
  DailyRewards() : f([this](engine::GameObject& object) { core = object.GetComponent<Korvane::GameOps::GameOpsModule>(); }) {}

  Korvane::Testing::ClientWorld& SignedIn(const std::string& name, std::uint32_t index, bool claimedToday = false) {
    Korvane::Testing::ClientWorld& client = f.NewClient();
    client.Do([] { Korvane::NetworkEventListener::Initialize(); });
    EXPECT_TRUE(f.Connect(client));
    EXPECT_TRUE(f.GuestLogin(client, f.RegisterGuest(client, name)).hadAccount);
    // Written after the login and before any hub start, so the first claim already meets this
    // index.
    SetRecord(name, index, claimedToday);
    return client;
  }
  // The player's calendar record on the master.
  void SetRecord(const std::string& name, std::uint32_t index, bool claimedToday) {
    // Zero stands for a reward not yet taken, and the current time for one taken today, which
    // makes the master refuse the next claim.
    const std::int64_t signedAt = claimedToday ? Korvane::TicksOf(std::chrono::system_clock::now()) : 0;
    core->Database->GetCollection("dailyRewards")
        .FindAndModify({{"UsernameKey", Vessik::MasterServer::UsernameKey(name)}},
                       {.set = {{"Username", name}, {"currentIndex", index}, {"signRewardDate", signedAt}}}, true);
  }
  // A player without a record reads as 0, the same as one at the start of the cycle.
  std::uint32_t StoredIndex(const std::string& name) {
    const auto record = core->Database->GetCollection("dailyRewards")
                            .FindOne({{"UsernameKey", Vessik::MasterServer::UsernameKey(name)}});
    return record ? (*record)["currentIndex"].get<std::uint32_t>() : 0;
  }
  // The hub starts: its calendar template is made.
  void HubStart(Korvane::Testing::ClientWorld& client) {
    client.Do([] {
      // HubLeaves destroys the calendar alone, so on a second hub start in the same world the
      // setting centre is still there and must not be made twice.
      if (!Korvane::UI::GameUISettingCenter::instance()) {
        ASSERT_TRUE(lobbytest::LoadTemplate("ui/GameUISettingCenter.prefab"));
      }
      ASSERT_TRUE(lobbytest::LoadTemplate("ui/DailyRewards.prefab"));
    });
    client.Step(0.02);
  }
  void HubLeaves(Korvane::Testing::ClientWorld& client) {
    // Destroyed at once rather than at the end of a frame, so the next HubStart does not meet the
    // old calendar. What the client remembers about its run outlives the object, and the
    // once-per-run test relies on that.
    client.Do([] { engine::Object::DestroyImmediate(UIProbe::Find("DailyRewards")); });
  }
  // A request and its answer: whatever the client sent before it was answered before.
  void RoundTrip(Korvane::Testing::ClientWorld& client) {
    bool answered = false;
    client.Do([&] {
      Korvane::KorvaneGameManager::GetAvailableMissions(
          [&answered](const std::vector<std::uint32_t>*, std::int32_t, const Korvane::OptionalText&) { answered = true; });
    });
    ASSERT_TRUE(f.Pump([&] { return answered; }));
  }
  // A missing object or button gives false, so a wrong path fails the caller's ASSERT instead of
  // crashing.
  bool Click(Korvane::Testing::ClientWorld& client, const std::string& path) {
    return client.Get([&] {
      auto* object = UIProbe::Find(path);
      auto* button = object ? object->GetComponent<engine::Button>() : nullptr;
      return button && button->Click();
    });
  }

  // Declared before f so that its null is written first and does not overwrite the pointer set by
  // the constructor's callback.
  Korvane::GameOps::GameOpsModule* core = nullptr;
  Korvane::Testing::SessionFixture f;
};

TEST_F(DailyRewards, TheHubStartClaimsOncePerRunAndThePageShowsTheWeekOfTodaysReward) {
  auto& ann = SignedIn("Ann", 9);
  // The hub tutorial follows the page through the client's wiring.
  int shown = 0, closed = 0;
  // The counters are hooked up after the hub has started but before the fixture is pumped for the
  // claim's answer. The page opens on that answer, so its opening is still counted.
  HubStart(ann);
  ann.Do([&] {
    Korvane::InstallTutorialWiring();
    auto* services = Korvane::SafezoneTutorialManager::services();
    services->FollowDailyRewardShow([&shown] { ++shown; });
    services->FollowDailyRewardClose([&closed] { ++closed; });
  });
  ASSERT_TRUE(f.Pump([&] { return ann.Get(PageShown); }));
  EXPECT_EQ(StoredIndex("Ann"), 10u) << "the master granted day 10 and moved on";
  ann.Do([&] {
    EXPECT_EQ(shown, 1);
    const PageView view = View();
    // Index 9 lies on page 9 / 7 = 1, counted from zero, which starts at day 1 * 7 + 1 = 8. Days 8
    // and 9 are behind the player, and day 10 is the third card.
    EXPECT_EQ(view.days, Days(8)) << "page 2";
    EXPECT_EQ(view.states, "RRCFFFF") << "day 10 is today";
    // The client stores the index it claimed, not the master's new one, under a key with the
    // player's name.
    EXPECT_EQ(engine::PlayerPrefs::GetInt("LastDailyRewardIndex_Ann", -1), 9);
    EXPECT_TRUE(UIProbe::Read(std::string(kPage) + "ConfirmButton").active);
    EXPECT_TRUE(UIProbe::Read(std::string(kPage) + "NextButton").interactable);
    const auto& day10 = Korvane::DailyRewardsDocument::instance()->dailyRewardItems[9];
    EXPECT_EQ(UIProbe::Read(std::string(kPage) + "Today/Text").text,
              LocalizationMessageCenter::GetTermTranslation(
                  Korvane::EnumNames<Korvane::DailyRewardFor>::names[static_cast<int>(day10.dailyRewardFor)]) +
                  " x " + std::to_string(day10.amount));
  });
  ASSERT_TRUE(Click(ann, std::string(kPage) + "PrevButton"));
  ann.Do([] {
    const PageView view = View();
    EXPECT_EQ(view.days, Days(1));
    EXPECT_EQ(view.states, "RRRRRRR") << "the first week was all received";
    EXPECT_FALSE(UIProbe::Read(std::string(kPage) + "PrevButton").interactable) << "no page before the first";
  });
  // Confirming schedules the phone's reminder of the next reward, a day from now.
  const auto now = std::chrono::sys_days(std::chrono::year(2026) / 2 / 3) + std::chrono::hours(9);
  ann.Do([&] {
    ASSERT_TRUE(lobbytest::LoadTemplate("ui/Reminders.prefab"));
    // The device's clock is set before the press, so the reminder's time can be compared exactly
    // with a day later.
    engine::HeadlessDevice::current().utcNow = now;
  });
  ann.Step(0.02);
  ASSERT_TRUE(Click(ann, std::string(kPage) + "ConfirmButton"));
  ann.Do([&] {
    EXPECT_FALSE(PageShown());
    EXPECT_EQ(closed, 1);
    const auto& pending = engine::HeadlessDevice::current().pendingNotifications;
    ASSERT_EQ(pending.size(), 1u);
    EXPECT_EQ(pending[0].id, 1002);
    EXPECT_EQ(pending[0].fireTime, now + std::chrono::days(1));
  });

  // The hub starts again in the same run: a claim now would be granted, but none goes.
  HubLeaves(ann);
  SetRecord("Ann", 10, false);
  HubStart(ann);
  RoundTrip(ann);
  EXPECT_EQ(StoredIndex("Ann"), 10u) << "no second claim in one run";
  ann.Do([] { EXPECT_FALSE(PageShown()); });

  // The menu's button reopens the stored day, without the confirm button.
  ASSERT_TRUE(Click(ann, "DailyRewards/DailyRewardButton"));
  // The page is rebuilt from the stored 9 and not from the master's 10, which would have given
  // "RRRCFFF".
  ann.Do([] {
    EXPECT_TRUE(PageShown());
    EXPECT_FALSE(UIProbe::Read(std::string(kPage) + "ConfirmButton").active);
    const PageView view = View();
    EXPECT_EQ(view.days, Days(8));
    EXPECT_EQ(view.states, "RRCFFFF");
  });
  ASSERT_TRUE(Click(ann, std::string(kPage) + "CloseButton"));
  ann.Do([] { EXPECT_FALSE(PageShown()); });
}

// The two ends of 28 days. Index 0 is the first card of the first page; index 27 is on page 27 / 7
// = 3, which starts at day 22, with 27 % 7 = 6 making it the seventh card.
TEST_F(DailyRewards, TheFirstAndTheLastDayOfTheCycleOpenTheFirstAndTheLastPage) {
  struct Case {
    std::string user;
    std::uint32_t index;
    std::vector<std::string> days;
    std::string states;
  };
  for (const Case& c : {Case{"Ann", 0, Days(1), "CFFFFFF"}, Case{"Bob", 27, Days(22), "RRRRRRC"}}) {
    SCOPED_TRACE(c.user);
    auto& client = SignedIn(c.user, c.index);
    HubStart(client);
    ASSERT_TRUE(f.Pump([&] { return client.Get(PageShown); }));
    client.Do([&] {
      const PageView view = View();
      EXPECT_EQ(view.days, c.days);
      EXPECT_EQ(view.states, c.states);
      // The last page begins at index 21 and the second at index 7, so each end of the calendar
      // locks one of the two buttons.
      EXPECT_EQ(UIProbe::Read(std::string(kPage) + "NextButton").interactable, c.index < 21);
      EXPECT_EQ(UIProbe::Read(std::string(kPage) + "PrevButton").interactable, c.index >= 7);
    });
  }
}

TEST_F(DailyRewards, ARefusedClaimShowsNoPageAndTheNextHubStartClaimsAgain) {
  auto& cid = SignedIn("Cid", 4, /*claimedToday=*/true);
  HubStart(cid);
  RoundTrip(cid);
  cid.Do([] {
    EXPECT_FALSE(PageShown());
    // The mark that stops a second claim in one run is off again after the refusal. Left on, it
    // would keep the hub start below from claiming.
    EXPECT_FALSE(Korvane::KorvaneGameStatusManager::requestedDailyReward());
  });
  HubLeaves(cid);
  SetRecord("Cid", 4, false);
  HubStart(cid);
  ASSERT_TRUE(f.Pump([&] { return cid.Get(PageShown); }));
  cid.Do([] { EXPECT_EQ(View().states, "RRRRCFF") << "day 5 is today"; });
  EXPECT_EQ(StoredIndex("Cid"), 5u);
}

}  // namespace
}  // namespace dailyrewardstest

namespace dailyrewardstest {
namespace {

// A calendar shorter than the cycle: the page shows the days it has and hides the other cards.
TEST_F(DailyRewards, AShortCalendarShowsTheDaysItHasAndHidesTheRest) {
  auto& eve = SignedIn("Eve", 9);
  // Declared before the object that puts it in place, so it is destroyed after it and outlives its
  // use by the client.
  Korvane::DailyRewardsDocument shortCalendar;
  for (int day = 0; day < 10; ++day)
    shortCalendar.dailyRewardItems.push_back({"Day", Korvane::DailyRewardFor::SilverCoin, 100});
  const lobbytest::ContentInPlace<Korvane::DailyRewardsDocument> calendar(eve, &shortCalendar);
  HubStart(eve);
  ASSERT_TRUE(f.Pump([&] { return eve.Get(PageShown); }));
  eve.Do([] {
    const PageView view = View();
    // Index 9 opens the page that starts at day 8, but the calendar ends at day 10. Three cards
    // are filled, and View passes over the four hidden ones.
    EXPECT_EQ(view.days, (std::vector<std::string>{"Day 8", "Day 9", "Day 10"}));
    EXPECT_EQ(view.states, "RRC");
  });
}

}  // namespace
}  // namespace dailyrewardstest
