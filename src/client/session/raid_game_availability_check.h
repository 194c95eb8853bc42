#pragma once
// Whether a raid can be entered now, kept fresh for the hub: asked of the master on a fixed
// interval and as soon as the last answer's window should have opened or closed, with an
// event when the answer flips. RaidGameEntrance shows one set of objects or the other.

#include <vector>

#include "client/session/matching_room_info.h"
#include "engine/core/event.h"
#include "engine/core/game_object.h"
#include "engine/core/ref.h"
#include "foundation/singleton.h"

namespace Korvane {

class RaidGameAvailabilityCheck : public Singleton<RaidGameAvailabilityCheck> {
  KORVANE_DECLARE_TYPE(RaidGameAvailabilityCheck, engine::Behaviour, "Korvane.RaidGameAvailabilityCheck")

 public:
  float autoCheckInterval = 60;
  float leastCheckInterval = 10;

  static void DeclareFields(engine::Fields<RaidGameAvailabilityCheck>& f) {
    f.Field("autoCheckInterval", &RaidGameAvailabilityCheck::autoCheckInterval)
        .Field("leastCheckInterval", &RaidGameAvailabilityCheck::leastCheckInterval);
  }

  bool checkedOnce() const { return checkedOnce_; }
  bool isAvailable() const { return isAvailable_; }
  const MatchingAvailability& lastCheckedAvailability() const { return lastCheckedAvailability_; }
  bool isChecking() const { return isChecking_; }
  float lastCheckTime() const { return lastCheckTime_; }
  engine::Event<bool>& OnAvailabilityChanged() { return onAvailabilityChanged_; }

  void CheckForRaidGameAvailability();
  // The answer of a question (public for the step's tests).
  void OnAnswer(bool available, const MatchingAvailability& availability);

 protected:
  void Update() override;

 private:
  bool checkedOnce_ = false;
  bool isAvailable_ = false;
  MatchingAvailability lastCheckedAvailability_{};
  bool isChecking_ = false;
  float lastCheckTime_ = 0;
  float nextAutoCheckTime_ = 0;
  float nextCheckTime_ = 0;
  engine::Event<bool> onAvailabilityChanged_;
};

class RaidGameEntrance : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(RaidGameEntrance, engine::Behaviour, "Korvane.RaidGameEntrance")

 public:
  engine::Ref<RaidGameAvailabilityCheck> availabilityCheck;
  std::vector<engine::Ref<engine::GameObject>> availableObjects;
  std::vector<engine::Ref<engine::GameObject>> unavailableObjects;

  void Refresh();
  void Refresh(bool available);

 protected:
  void Awake() override;
  void Start() override;
  void OnDestroy() override;

 private:
  engine::EventToken token_;
};

}  // namespace Korvane
