#pragma once
// The waypoint car demo: a route of child points, a car that drives it (back and forth, or
// round and round with `IsLoop`), a follower that chases a target and neon signs that flash.

#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/ref.h"
#include "engine/core/transform.h"
#include "engine/math/color.h"
#include "engine/routines/routine.h"

namespace Korvane::Demo {

// Its children, in order, are the route.
class CCRoute : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(CCRoute, engine::Behaviour, "Korvane.CCRoute")

 public:
  std::vector<engine::Ref<engine::Transform>> RoutePoints;

 protected:
  void Awake() override;
};

// The editor's blue drawing of a route; nothing at run time.
class CCLines : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(CCLines, engine::Behaviour, "Korvane.CCLines")

 public:
  std::vector<engine::Ref<engine::Transform>> RoutePoints;
};

// Steers toward its route point and drives forward every physics step.
class CCVehicle : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(CCVehicle, engine::Behaviour, "Korvane.CCVehicle")

 public:
  engine::Ref<CCRoute> Route;
  bool IsLoop = false;
  float SpeedMove = 1.1f;
  float HitDistance = 0.7f;
  engine::Ref<engine::Transform> CurrentTarget;
  int k = 0;
  bool direction = true;  // forward along the route
  bool found = false;
  float SpeedLook = 0;

  static void DeclareFields(engine::Fields<CCVehicle>& f) {
    f.Field("Route", &CCVehicle::Route)
        .Field("IsLoop", &CCVehicle::IsLoop)
        .Field("SpeedMove", &CCVehicle::SpeedMove)
        .Field("HitDistance", &CCVehicle::HitDistance);
  }

 protected:
  void Start() override;
  void FixedUpdate() override;

 private:
  void FindNearest();
  void Advance(int count);
  bool missingLogged_ = false;
};

// Chases `Player` until it first comes within `StopDistance`.
class CCFollower : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(CCFollower, engine::Behaviour, "Korvane.CCFollower")

 public:
  float SpeedMove = 1.1f;
  float SpeedLook = 1;
  float StopDistance = 2;
  engine::Ref<engine::Transform> Player;
  bool DontMove = false;

  static void DeclareFields(engine::Fields<CCFollower>& f) {
    f.Field("SpeedMove", &CCFollower::SpeedMove)
        .Field("SpeedLook", &CCFollower::SpeedLook)
        .Field("StopDistance", &CCFollower::StopDistance)
        .Field("Player", &CCFollower::Player);
  }

 protected:
  void FixedUpdate() override;
};

// Flashes the emission colour of one of its renderer's materials.
class CCNeonFlash : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(CCNeonFlash, engine::Behaviour, "Korvane.CCNeonFlash")

 public:
  bool IsActive = false;
  engine::Color MaxBright = engine::Color::white;
  float SwitchTime = 0.1f;
  int SwitchModes = 0;
  int MatId = 1;
  int mode = 0;
  int count = 0;

  void ColorSwitch();

  static void DeclareFields(engine::Fields<CCNeonFlash>& f) {
    f.Field("IsActive", &CCNeonFlash::IsActive)
        .Field("MaxBright", &CCNeonFlash::MaxBright)
        .Field("SwitchTime", &CCNeonFlash::SwitchTime)
        .Field("SwitchModes", &CCNeonFlash::SwitchModes)
        .Field("MatId", &CCNeonFlash::MatId)
        .Field("mode", &CCNeonFlash::mode);
  }

 protected:
  void Start() override;

 private:
  engine::Routine Flash();
  int step_ = 0;  // the place in the current cycle
  bool missingLogged_ = false;
};

// Turns `self` about y toward `target` by the bearing's degrees × step × look speed, then
// moves it forward by the move speed × step (both cars steer so).
void SteerToward(engine::Transform* self, engine::Vector3 target, float lookSpeed, float moveSpeed, float step);

}  // namespace Korvane::Demo
