// The phone's reminders of data/ui/Reminders.prefab and the login calendar's: delivery times on
// a device at UTC+2 with the recording notification service, and the ranked reminder against
// the real master (its window and the player's place, the real "NRD" for a player without one).

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <vector>

#include "client/session/korvane_game_manager.h"
#include "client/session/session_fixture.h"
#include "content/localization/localization_table.h"
#include "engine/core/game_object.h"
#include "engine/net/network_writer.h"
#include "engine/services/services.h"
#include "engine/testing/driver.h"
#include "masterserver/net/incomming_message.h"
#include "playerdata/binary_form.h"
#include "playerdata/korvane_op_code.h"
#include "playerdata/match_results.h"
#include "ui/menus/local_notifications.h"
#include "ui/toolkit/probe.h"
#include "ui/toolkit/toolkit_test_support.h"
#include "ui/menus/install.h"

namespace localnotificationstest {
namespace {

using Korvane::UI::MobileNotificationManager;
using Korvane::UI::NotificationObject;
using Korvane::UI::UIProbe;
using namespace std::chrono_literals;
using Clock = std::chrono::system_clock;

// 3 February 2026 at `hour`:`minute` universal time.
Clock::time_point Utc(int hour, int minute = 0, int day = 3) {
  return std::chrono::sys_days(std::chrono::year(2026) / 2 / day) + std::chrono::hours(hour) + std::chrono::minutes(minute);
}

NotificationObject* Reminder(const std::string& path) {
  auto* object = UIProbe::Find(path);
  return object ? object->GetComponent<NotificationObject>() : nullptr;
}

const engine::LocalNotification* Pending(int id) {
  for (const auto& n : engine::HeadlessDevice::current().pendingNotifications)
    if (n.id == id) return &n;
  return nullptr;
}

class Reminders : public ::testing::Test {
 protected:
  void SetUp() override {
    Korvane::ui::menus::RegisterTypes();
    auto& device = engine::HeadlessDevice::current();
    device.utcOffsetMinutes = 120;
    ASSERT_TRUE(toolkittest::LoadTemplate("ui/Reminders.prefab"));
    d.Step();
  }
  engine::testing::Driver d;
};

TEST_F(Reminders, ADailyHourGoesOutTodayOrTomorrowAndAForcedDateCountsFromNow) {
  auto& device = engine::HeadlessDevice::current();
  EXPECT_EQ(device.notificationCalls.front(), "Initialize default_channel");
  ASSERT_EQ(device.notificationChannels.size(), 1u);
  EXPECT_EQ(device.notificationChannels[0].name, "Default Game Channel");
  EXPECT_EQ(device.notificationChannels[0].description, "Generic notifications");

  NotificationObject daily;  // a local 20:00, as the login calendar's
  daily.deliveryHours = 20;
  struct Case {
    int localHour;
    Clock::time_point expected;
  };
  // Local time is UTC+2: 20:00 local is 18:00 universal.
  for (const Case& c : {Case{21, Utc(18, 0, 4)}, Case{19, Utc(18, 0, 3)}, Case{20, Utc(18, 0, 3)}}) {
    EXPECT_EQ(MobileNotificationManager::DeliveryTime(daily, Utc(c.localHour - 2)), c.expected) << c.localHour;
  }
  daily.isUTCTime = true;
  EXPECT_EQ(MobileNotificationManager::DeliveryTime(daily, Utc(21)), Utc(20, 0, 4)) << "20:00 universal";

  // The advertisement reminder counted from now, twice: one pending, the later.
  device.utcNow = Utc(10);
  NotificationObject* ads = Reminder("Reminders/Ads");
  ASSERT_NE(ads, nullptr);
  ads->deliveryDays = 1;
  ads->deliveryHours = 0;
  ads->deliveryMinute = 30;
  ads->Create(true);
  device.utcNow = Utc(11);
  ads->Create(true);
  ASSERT_EQ(device.pendingNotifications.size(), 1u);
  const engine::LocalNotification* pending = Pending(1003);
  ASSERT_NE(pending, nullptr);
  EXPECT_EQ(pending->fireTime, Utc(11) + 24h + 30min);
  EXPECT_EQ(pending->title, "Free rewards");
  EXPECT_TRUE(pending->rescheduleOnDeviceRestart);
  EXPECT_TRUE(toolkittest::HasLog(d, "Create notification: 1003 ,title:Free rewards , on:2026-02-04 13:30:00"));

  // Without a body nothing is scheduled, and the earlier reminder stays.
  ads->translatedBodyText.clear();
  device.utcNow = Utc(12);
  ads->Create(true);
  ASSERT_NE(Pending(1003), nullptr);
  EXPECT_EQ(Pending(1003)->fireTime, Utc(11) + 24h + 30min);
}

TEST_F(Reminders, TheTextsAreTranslatedOnceWhenTheTableHasThem) {
  auto& table = Korvane::LocalizationTable::instance();
  table.Reset({"English"});
  table.SetTerm("Notif_AdsTitle", {"Videos!"});
  NotificationObject* ads = Reminder("Reminders/Ads");
  ASSERT_NE(ads, nullptr);
  ads->TranslateText();
  EXPECT_EQ(ads->translatedTitle, "Videos!");
  EXPECT_EQ(ads->translatedBodyText, "New reward videos are ready to watch.") << "no translation: the text as placed";
  table.SetTerm("Notif_AdsTitle", {"Other"});
  ads->TranslateText();
  EXPECT_EQ(ads->translatedTitle, "Videos!") << "once";
}

// The ranked reminder on a phone signed in to the real master.
class RankedReminder : public ::testing::Test {
 protected:
  Korvane::Testing::ClientWorld& SignedIn(const std::string& name) {
    Korvane::Testing::ClientWorld& client = f.NewClient();
    EXPECT_TRUE(f.Connect(client));
    EXPECT_TRUE(f.GuestLogin(client, f.RegisterGuest(client, name)).hadAccount);
    client.Do([] {
      Korvane::ui::menus::RegisterTypes();
      engine::HeadlessDevice::current().utcOffsetMinutes = 120;
      auto& table = Korvane::LocalizationTable::instance();
      if (table.languages().empty()) table.Reset({"English"});
      table.SetTerm(NotificationObject::kUnrankedTerm,
                    std::vector<std::string>(table.languages().size(), "Play ranked to earn a rank"));
    });
    return client;
  }
  // The ranked window answered open from 12:00 to 14:00 universal time on 3 February 2026: the
  // real master's answer depends on the time of day the test runs at.
  void OpenWindow() {
    f.ReplaceHandler(Korvane::KorvaneOpCode::GetNextAvailableMatchTime,
                     [](const Vessik::Networking::IncommingMessagePtr& message) {
                       engine::NetworkWriter writer;
                       writer.Write(static_cast<std::int64_t>(Korvane::TicksOf(Utc(12))));
                       writer.Write(static_cast<std::int64_t>(Korvane::TicksOf(Utc(14))));
                       message->Respond(writer.ToArray(), Vessik::Networking::ResponseStatus::Success);
                     });
  }
  bool Scheduled(Korvane::Testing::ClientWorld& client) {
    return f.Pump([&] { return client.Get([] { return Pending(1001) != nullptr; }); });
  }
  Korvane::Testing::SessionFixture f;
};

TEST_F(RankedReminder, GoesOutFiveMinutesIntoTheWindowWithThePlaceOrTheUnrankedText) {
  // Without a place the master refuses 5801 ("NRD"): the unranked text.
  OpenWindow();
  Korvane::Testing::ClientWorld& ann = SignedIn("Ann");
  const Clock::time_point start = Utc(12);
  ann.Do([] { ASSERT_TRUE(toolkittest::LoadTemplate("ui/Reminders.prefab")); });
  ASSERT_TRUE(Scheduled(ann));
  ann.Do([&] {
    const engine::LocalNotification* ranked = Pending(1001);
    EXPECT_EQ(ranked->fireTime, start + 5min);
    EXPECT_EQ(ranked->title, "The ranked season is open");
    EXPECT_EQ(ranked->body, "Play ranked to earn a rank");
  });

  // A place of 0 from a stand-in 5801 reads as 1; a place of 7 as 7.
  for (std::uint32_t place : {0u, 7u}) {
    SCOPED_TRACE(place);
    f.ReplaceHandler(Korvane::KorvaneOpCode::GetPlayerBattleRankingDataInfo,
                     [place](const Vessik::Networking::IncommingMessagePtr& message) {
                       engine::NetworkWriter writer;
                       writer.WritePackedUInt32(place);
                       writer.WritePackedUInt32(100);
                       Korvane::PlayerBattleRankingDataInfo{}.Serialize(writer);
                       message->Respond(writer.ToArray(), Vessik::Networking::ResponseStatus::Success);
                     });
    Korvane::Testing::ClientWorld& bob = SignedIn("Bob" + std::to_string(place));
    bob.Do([] { ASSERT_TRUE(toolkittest::LoadTemplate("ui/Reminders.prefab")); });
    ASSERT_TRUE(Scheduled(bob));
    bob.Do([&] {
      const engine::LocalNotification* ranked = Pending(1001);
      EXPECT_EQ(ranked->fireTime, start + 5min);
      EXPECT_EQ(ranked->body, "Come back and defend your rank " + std::to_string(std::max(place, 1u)) + "!");
    });
  }
}

TEST_F(RankedReminder, AWindowThatIsNotOpenSchedulesNone) {
  std::atomic<bool> asked{false};
  f.ReplaceHandler(Korvane::KorvaneOpCode::GetNextAvailableMatchTime,
                   [&asked](const Vessik::Networking::IncommingMessagePtr& message) {
                     engine::NetworkWriter writer;
                     writer.Write(static_cast<std::int64_t>(Korvane::TicksOf(Utc(12))));
                     writer.Write(static_cast<std::int64_t>(Korvane::TicksOf(Utc(14))));
                     message->Respond(writer.ToArray(), Vessik::Networking::ResponseStatus::Failed);
                     asked = true;
                   });
  Korvane::Testing::ClientWorld& ann = SignedIn("Ann");
  ann.Do([] { ASSERT_TRUE(toolkittest::LoadTemplate("ui/Reminders.prefab")); });
  // A request of the test's own, sent after the reminder's: once it is answered, so is that.
  bool answered = false;
  ann.Do([&] {
    Korvane::KorvaneGameManager::GetNextRankedMatchAvailabitiy(
        [&](bool available, const Korvane::SimpleMatchingAvailability&) { answered = !available; });
  });
  ASSERT_TRUE(f.Pump([&] { return ann.Get([&] { return answered; }); }));
  EXPECT_TRUE(asked.load());
  ann.Do([] { EXPECT_EQ(Pending(1001), nullptr); });
}

TEST_F(RankedReminder, WithoutAConnectionNoneIsScheduled) {
  Korvane::Testing::ClientWorld& loner = f.NewClient();
  loner.Do([] {
    Korvane::ui::menus::RegisterTypes();
    ASSERT_TRUE(toolkittest::LoadTemplate("ui/Reminders.prefab"));
  });
  loner.Step(0.1);
  loner.Step(0.1);
  loner.Do([] {
    EXPECT_EQ(Pending(1001), nullptr);
    EXPECT_EQ(engine::HeadlessDevice::current().notificationCalls,
              std::vector<std::string>{"Initialize default_channel"});
  });
}

}  // namespace
}  // namespace localnotificationstest
