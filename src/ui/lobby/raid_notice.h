#pragma once
// The hub's raid notices. RaidGameNotificationUI is the hub button that counts down the raid
// window (to its end while a raid runs, else to its start), is locked while no raid runs, and
// walks the local avatar to the raid entrance when pressed. RaidIndicator is the sign over
// the raid entrance: it fades in within displayDistance of the camera once the raid
// availability check has answered, and cross-fades between its open face (time left) and its
// closed face (time until it opens).

#include "client/session/raid_game_availability_check.h"
#include "engine/core/behaviour.h"
#include "engine/core/event.h"
#include "engine/core/ref.h"
#include "engine/math/color.h"
#include "engine/ui/ui.h"
#include "ui/hud/indicators.h"
#include "ui/lobby/match_time_info.h"

namespace Korvane::UI {

class RaidIndicator : public LocationIndicator {
  KORVANE_DECLARE_TYPE(RaidIndicator, LocationIndicator, "Korvane.UI.RaidIndicator")

 public:
  float displayDistance = 15;  // m from the camera
  float displaySpeed = 10;     // per second
  float fadeSpeed = 10;        // per second
  engine::Ref<engine::CanvasGroup> available;
  engine::Ref<engine::CanvasGroup> notAvailable;
  engine::Ref<engine::Text> startInTimeText;
  engine::Ref<engine::Text> remainingTimeText;
  float alpha = 0;
  float availableAlpha = 0;

  bool displaying() const { return alpha > 0; }

  static void DeclareFields(engine::Fields<RaidIndicator>& f) {
    f.Field("displayDistance", &RaidIndicator::displayDistance)
        .Field("displaySpeed", &RaidIndicator::displaySpeed)
        .Field("fadeSpeed", &RaidIndicator::fadeSpeed)
        .Field("available", &RaidIndicator::available)
        .Field("notAvailable", &RaidIndicator::notAvailable)
        .Field("startInTimeText", &RaidIndicator::startInTimeText)
        .Field("remainingTimeText", &RaidIndicator::remainingTimeText);
  }

 protected:
  void LateUpdate() override;
};

class RaidGameNotificationUI : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(RaidGameNotificationUI, engine::Behaviour, "Korvane.UI.RaidGameNotificationUI")

 public:
  engine::Ref<engine::GameObject> lockObject;
  engine::Ref<engine::Text> countdown;
  engine::Ref<engine::Button> button;
  engine::Color availableColor = engine::Color::white;
  engine::Color unavailableColor = engine::Color::white;
  engine::Ref<MatchTimeInfo> matchTimeInfo;
  engine::Ref<Location> raidLocationIndicator;
  engine::Ref<RaidIndicator> raidIndicator;
  engine::Ref<RaidGameAvailabilityCheck> raidCheck;
  bool isUpdating = false;

  // Asks the master once, unless a question is in flight.
  void CheckRaid();
  void OnAvailablityChanged(bool isAvailable);

  static void DeclareFields(engine::Fields<RaidGameNotificationUI>& f) {
    f.Field("lockObject", &RaidGameNotificationUI::lockObject)
        .Field("countdown", &RaidGameNotificationUI::countdown)
        .Field("button", &RaidGameNotificationUI::button)
        .Field("availableColor", &RaidGameNotificationUI::availableColor)
        .Field("unavailableColor", &RaidGameNotificationUI::unavailableColor)
        .Field("matchTimeInfo", &RaidGameNotificationUI::matchTimeInfo)
        .Field("raidLocationIndicator", &RaidGameNotificationUI::raidLocationIndicator);
  }

 protected:
  void Start() override;
  void Update() override;
  void OnDestroy() override;

 private:
  engine::EventToken availabilityToken_;
  bool subscribed_ = false;
  bool askedAtRunOut_ = false;
};

}  // namespace Korvane::UI
