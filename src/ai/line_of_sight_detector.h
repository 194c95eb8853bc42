#pragma once
// LineOfSightDetector: whether this client's camera can see a unit, by line casts from a few
// points of its body (bones) to the camera; controllers and name labels skip their display
// work for units out of sight. The local player's own unit is always in sight. A unit in
// sight is tested again after refreshIntervalWhenInSight, one out of sight after
// refreshIntervalWhenNotInSight, one that reports itself invisible at the next physics step.

#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/ref.h"
#include "engine/core/transform.h"
#include "engine/net/network_identity.h"

namespace Korvane {

class Unit;

class LineOfSightDetector : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(LineOfSightDetector, engine::Behaviour, "Korvane.LineOfSightDetector")

 public:
  float refreshIntervalWhenInSight = 2;
  float refreshIntervalWhenNotInSight = 0.2f;
  int blockLayer = 0;
  std::vector<engine::Ref<engine::Transform>> detectors;

  bool inSight() const { return inSight_; }
  float nextRefreshTime() const { return nextRefreshTime_; }
  bool DetectLineOfSight(const engine::Transform* sightTransform);
  // Against the local camera, when there is one.
  void Refresh();
  // An authoring step: with a humanoid rig under the object (an animator that binds all six),
  // the detector points become its head, hips, hands and lower legs, in that order; otherwise
  // they stay as they are.
  void AutoSelectBones();

  static void DeclareFields(engine::Fields<LineOfSightDetector>& f) {
    f.Field("refreshIntervalWhenInSight", &LineOfSightDetector::refreshIntervalWhenInSight)
        .Field("refreshIntervalWhenNotInSight", &LineOfSightDetector::refreshIntervalWhenNotInSight)
        .Field("blockLayer", &LineOfSightDetector::blockLayer)
        .Field("detectors", &LineOfSightDetector::detectors);
  }

 protected:
  void Awake() override;
  void FixedUpdate() override;

 private:
  engine::Ref<engine::NetworkIdentity> identity_;
  engine::Ref<Unit> visibleUnit_;
  bool inSight_ = false;
  float nextRefreshTime_ = 0;
};

}  // namespace Korvane
