/*
 * Turns a reminder's texts and time into a pending notification of the device. NotificationObject
 * translates its texts, settles its date and hands itself to MobileNotificationManager, which
 * works out the universal delivery time and replaces the pending notification of the same id. The
 * ranked reminder takes a longer path: it asks for the next window, then for the player's rank,
 * and calls Create only in the second answer. Both answers may come after the reminder is gone, so
 * they hold a Ref to it.
 */
#include "ui/menus/local_notifications.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <limits>

#include "client/playerdata/operations/ranking_operations.h"
#include "client/session/korvane_game_manager.h"
#include "content/localization/localization_table.h"
#include "engine/core/debug.h"
#include "engine/core/game_object.h"
#include "engine/services/services.h"

namespace Korvane::UI {
namespace {

using Clock = std::chrono::system_clock;

// "2026-02-03 09:05:07" of a time shifted by `offsetMinutes`.
std::string WallText(Clock::time_point when, int offsetMinutes) {
  // The shift comes first and gmtime_r then splits the result without any zone of its own: 07:30
  // universal with an offset of 60 prints as 08:30.
  const std::time_t t = Clock::to_time_t(when + std::chrono::minutes(offsetMinutes));
  std::tm wall{};
  if (!gmtime_r(&t, &wall)) return "?";
  // Six integers of at most 11 characters, five separators and the terminator make 72, so even odd
  // field values fit.
  char text[80];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", wall.tm_year + 1900, wall.tm_mon + 1, wall.tm_mday,
                wall.tm_hour, wall.tm_min, wall.tm_sec);
  return text;
}

void ReplaceFirst(std::string& text, const std::string& placeholder, const std::string& with) {
  if (const auto at = text.find(placeholder); at != std::string::npos) text.replace(at, placeholder.size(), with);
}

}  // namespace

// ---- the manager ----

void MobileNotificationManager::Start() {
  engine::LocalNotifications::Initialize({{kChannelId, "Default Game Channel", "Generic notifications"}});
}

Clock::time_point MobileNotificationManager::DeliveryTime(const NotificationObject& item, Clock::time_point utcNow) {
  using std::chrono::days;
  using std::chrono::floor;
  // The reckoning runs on the wall clock of the reminder's frame: universal or the device's.
  const std::chrono::minutes offset(item.isUTCTime ? 0 : engine::DeviceClock::UtcOffsetMinutes(utcNow));
  // From here on the time points carry wall time, not universal time, until the offset is taken
  // off again on return.
  const Clock::time_point reference = utcNow + offset;
  // A deliverDate wins over the hour and minute; deliveryDays plays no part here. Example: at
  // 08:00 universal with an offset of 120 minutes the reference is 10:00, so a reminder for 09:30
  // has passed, moves to tomorrow and returns as 07:30 universal. With isUTCTime the same reminder
  // still goes out today at 09:30 universal.
  Clock::time_point delivery = item.deliverDate
                                   ? *item.deliverDate + offset
                                   : floor<days>(reference) + std::chrono::hours(item.deliveryHours) +
                                         std::chrono::minutes(item.deliveryMinute);
  // An hour of today that has passed means tomorrow; a later day stays as it is.
  if (floor<days>(delivery) == floor<days>(reference) && delivery < reference) delivery += days(1);
  return delivery - offset;
}

void MobileNotificationManager::CreateNotification(const NotificationObject& item) {
  const Clock::time_point utcNow = engine::DeviceClock::UtcNow();
  engine::LocalNotification notification;
  notification.id = item.id();
  notification.title = item.translatedTitle;
  notification.body = item.translatedBodyText;
  notification.fireTime = DeliveryTime(item, utcNow);
  // Without both texts there is nothing to show: the earlier reminder of the kind stays.
  if (notification.title.empty() || notification.body.empty()) return;
  engine::Debug::Log("Create notification: " + std::to_string(notification.id) + " ,title:" + notification.title +
                     " , on:" +
                     WallText(notification.fireTime, engine::DeviceClock::UtcOffsetMinutes(notification.fireTime)));
  // The id is the reminder's type, 1002 for the daily reward, so cancelling first leaves one
  // pending notification per kind.
  engine::LocalNotifications::Cancel(notification.id);
  engine::LocalNotifications::Schedule(notification).rescheduleOnDeviceRestart = true;
}

// ---- a reminder ----

void NotificationObject::Start() { CheckRankGameNotification(); }

void NotificationObject::TranslateText() {
  // The guard keeps later edits of the translated texts: the ranked path writes the rank into the
  // body, and Create then calls this method again, which would otherwise bring the "{0}" back.
  if (translated) return;
  translated = true;
  const auto& table = LocalizationTable::instance();
  if (table.HasTranslation(title)) translatedTitle = table.GetTranslation(title);
  if (table.HasTranslation(bodyText)) translatedBodyText = table.GetTranslation(bodyText);
}

void NotificationObject::Create(bool forceDate) {
  // Counts from now: 1 day, 2 hours and 30 minutes at 10:00 give 12:30 on the next day. Without
  // forceDate an earlier deliverDate, or none, stays in force.
  if (forceDate)
    deliverDate = engine::DeviceClock::UtcNow() + std::chrono::days(deliveryDays) + std::chrono::hours(deliveryHours) +
                  std::chrono::minutes(deliveryMinute);
  TranslateText();
  if (auto* manager = MobileNotificationManager::instance()) manager->CreateNotification(*this);
}

void NotificationObject::CheckRankGameNotification() {
  if (type != NotificationType::RankGame) return;
  TranslateText();
  const engine::Ref<NotificationObject> self(this);
  KorvaneGameManager::GetNextRankedMatchAvailabitiy([self](bool available, const SimpleMatchingAvailability& window) {
    NotificationObject* reminder = self.Get();
    if (!reminder) return;
    const int offset = engine::DeviceClock::UtcOffsetMinutes(window.startTime);
    const std::string times = "startTime: " + WallText(window.startTime, offset) +
                              " ,end time: " + WallText(window.endTime, offset);
    if (!available) {
      engine::Debug::Log("GetNextRankedMatchAvailabitiy is not available, " + times);
      return;
    }
    engine::Debug::Log("GetNextRankedMatchAvailabitiy is Available, " + times);
    reminder->deliverDate = window.startTime + std::chrono::minutes(5);
    const auto& season = KorvaneGameManager::state().currentRankedBattleSeasonInfo;
    PlayerBattleRankingOperations::GetMyPlayerBattleRankingDataInfo(
        season ? season->seasonIdentifier : std::string(),
        [self](bool isSuccessful, const PlayerBattleRankingDataInfo&, std::uint32_t rank, std::uint32_t,
               const OptionalText&) {
          // Looked up again because the reminder can be destroyed between the two answers.
          NotificationObject* reminder = self.Get();
          if (!reminder) return;
          if (!isSuccessful) {
            const auto& table = LocalizationTable::instance();
            // Without a translation the body becomes empty, and CreateNotification then schedules
            // nothing.
            reminder->translatedBodyText = table.HasTranslation(kUnrankedTerm) ? table.GetTranslation(kUnrankedTerm) : "";
            engine::Debug::Log("Rank game notif: never played on rank mode yet!");
            // False keeps the deliverDate taken from the window; true would overwrite it with a
            // time counted from now.
            reminder->Create(false);
            return;
          }
          // Keeps the shown place within 1 and the largest signed 32-bit number: rank 0 shows as
          // 1, rank 42 as 42.
          const std::uint32_t place =
              std::clamp<std::uint32_t>(rank, 1, static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max()));
          ReplaceFirst(reminder->translatedBodyText, "{0}", std::to_string(place));
          engine::Debug::Log("Rank game notif: is on rank " + std::to_string(place));
          reminder->Create(false);
        });
  });
}

}  // namespace Korvane::UI

KORVANE_DEFINE_TYPE(Korvane::UI::NotificationObject)
KORVANE_DEFINE_TYPE(Korvane::UI::MobileNotificationManager)
