#pragma once
// SafezoneTutorialIndicator: the hub's arrow to the next tutorial destination (one per hub
// scene). The hub's dialogue flowchart names the destination; the arrow then tracks whichever
// of the destination's spots is nearest to the local avatar (the main one wins ties, then the
// earlier alternative), through the checkpoint condition's location indicator, which shows
// while an arrow is wanted. The automatic walk removes it on arrival, through instance().

#include <optional>
#include <vector>

#include "match/check_point.h"
#include "safezone/safe_zone_target.h"

namespace Korvane {

class SafezoneTutorialIndicator : public CheckPointCondition {
  KORVANE_DECLARE_TYPE(SafezoneTutorialIndicator, CheckPointCondition, "SafezoneTutorialIndicator")

 public:
  std::vector<SafeZoneTarget> safezoneTargets;
  bool isShowingIndicator = false;
  std::optional<SafeZoneTarget> target;

  // The indicator that woke last; null before any.
  static SafezoneTutorialIndicator* instance();

  // ---- entry points of the hub's dialogue flowchart
  void ShowIndicator(SafeZoneTargetId targetId);
  void SetTarget(const SafeZoneTarget& destination);
  void DisableIndicator();

  bool WaitingToTrigger() override { return isShowingIndicator; }

  static void DeclareFields(engine::Fields<SafezoneTutorialIndicator>& f) {
    f.Field("safezoneTargets", &SafezoneTutorialIndicator::safezoneTargets)
        .Field("locationIndicatorTemplate", &SafezoneTutorialIndicator::locationIndicatorTemplate)
        .Field("displayObjects", &SafezoneTutorialIndicator::displayObjects);
  }

 protected:
  void Awake() override;
  void Update() override;

 private:
  void TrackNearest();
};

}  // namespace Korvane
