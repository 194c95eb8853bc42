/*
 * Picks a soldier's update level by a chain of tests in which the first match wins, so their order
 * is the priority.
 */
#include "ai/soldiers/soldier_lod.h"

namespace Korvane {

SoldierLodDecision SoldierLodRules::Decide(const SoldierLodSettings& s, const SoldierLodView& v, int cappedLevels) {
  const int low = LowLevel(s, cappedLevels);
  const auto at = [](int level) { return SoldierLodDecision{false, true, level, false, false}; };
  const auto fullRate = [&] { return at(v.inSight && v.timeAfterDead < s.lessSimulationRateTimeAfterDead ? 0 : low); };
  const auto becomingInSight = [&] {
    SoldierLodDecision d = at(0);
    d.updateAtOnce = !v.wasVisible;
    // A window ending 0.1 s from now exceeds the default 0.03, so the running update is cancelled
    // and restarted at level 1.
    if (v.interpolationEndTime - v.now > s.cancelPreviousUpdateWhenBecomeInSightThreshold) {
      d.recordRig = true;
      d.cancelExisting = true;
      d.level = s.minLodLevelWhenBecomeInsight;
    }
    return d;
  };
  if (v.killerOfLocalPlayer) return at(0);
  if (!v.visible) return at(low);
  // The first sighting updates directly and requests nothing from the scheduler.
  if (!v.updatedOnce) return {true, false, 0, false, false};
  if (v.ragdolled) return fullRate();
  if (v.wasVisible || v.animatorAlwaysAnimates) {
    if (!v.inSight) return at(low);
    if (v.wasInSight) return fullRate();
    return becomingInSight();
  }
  return becomingInSight();
}

}  // namespace Korvane
