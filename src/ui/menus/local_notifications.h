#pragma once
// Reminders the phone shows while the game is closed: the daily reward, the advertisement
// reward and the next ranked season window, one pending notification per kind (its type is the
// service's identifier, so scheduling replaces the earlier one of that kind).
//
// - MobileNotificationManager: the one manager of the process (it outlives scene changes);
//   CreateNotification schedules a reminder with the device's notification service
//   (engine::LocalNotifications): at its deliverDate, or else at deliveryHours:deliveryMinute
//   of the day (the next day once that hour has passed), in local or universal time.
// - NotificationObject: a reminder's texts and time, as a screen places it
//   (data/ui/Reminders.prefab); Create(true) sets the time to now plus its days, hours and
//   minutes. The ranked one schedules itself when first active: 5 minutes into the master's
//   next ranked window, its text carrying the player's rank (5801), or the unranked text when
//   there is none. A reminder whose title or body is empty schedules nothing.
// Main thread only; answers come on the main thread.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "engine/core/behaviour.h"
#include "foundation/singleton.h"

namespace Korvane::UI {

class NotificationObject : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(NotificationObject, engine::Behaviour, "NotificationObject")

 public:
  enum class NotificationType : int32_t { RankGame = 1001, DailyReward = 1002, Ads = 1003 };
  static constexpr const char* kUnrankedTerm = "Notif_UnrankedGameReminder";

  NotificationType type = NotificationType::DailyReward;
  std::string title, bodyText;
  std::string translatedTitle, translatedBodyText;
  int32_t deliveryDays = 0, deliveryHours = 0, deliveryMinute = 0;
  bool isUTCTime = false;
  // Universal time; none: the reminder goes out at deliveryHours:deliveryMinute.
  std::optional<std::chrono::system_clock::time_point> deliverDate;
  bool translated = false;

  int32_t id() const { return static_cast<int32_t>(type); }
  void Create(bool forceDate);
  void CheckRankGameNotification();
  void TranslateText();

  static void DeclareFields(engine::Fields<NotificationObject>& f) {
    f.Field("type", &NotificationObject::type)
        .Field("title", &NotificationObject::title)
        .Field("bodyText", &NotificationObject::bodyText)
        .Field("translatedTitle", &NotificationObject::translatedTitle)
        .Field("translatedBodyText", &NotificationObject::translatedBodyText)
        .Field("deliveryDays", &NotificationObject::deliveryDays)
        .Field("deliveryHours", &NotificationObject::deliveryHours)
        .Field("deliveryMinute", &NotificationObject::deliveryMinute)
        .Field("isUTCTime", &NotificationObject::isUTCTime);
  }

 protected:
  void Start() override;
};

class MobileNotificationManager : public Korvane::PersistentSingleton<MobileNotificationManager> {
  KORVANE_DECLARE_TYPE(MobileNotificationManager, engine::Behaviour, "MobileNotificationManager")

 public:
  static constexpr const char* kChannelId = "default_channel";

  // When the reminder goes out (universal time), as CreateNotification reckons it at `utcNow`.
  static std::chrono::system_clock::time_point DeliveryTime(const NotificationObject& item,
                                                            std::chrono::system_clock::time_point utcNow);
  void CreateNotification(const NotificationObject& item);

 protected:
  void Start() override;
};

}  // namespace Korvane::UI
