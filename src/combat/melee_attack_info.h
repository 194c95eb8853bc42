#pragma once
// One hit window of a melee animation state: when it is open (normalized state time), the
// cone it strikes, what it deals, and the units it already hit in the current run of its
// state (each is hit at most once per window). Damage reads the numbers; the registry turns
// the window's byte identifier back into it (the attacker's melee handler implements it), so
// the attacker's process and the server resolve the same window.

#include <cstdint>
#include <unordered_set>

#include "combat/damage_interfaces.h"
#include "combat/damage_types.h"
#include "engine/core/fields.h"
#include "engine/math/vector3.h"

namespace Korvane {

struct TimingInfo {
  float start = 0;
  float end = 0;
  static void DeclareFields(engine::Fields<TimingInfo>& f) {
    f.Field("start", &TimingInfo::start).Field("end", &TimingInfo::end);
  }
};

// The attack's cone: its origin is the attacker's position plus `originOffset` in world
// axes, its axis `forwardDirection` in the attacker's frame; the angles are degrees.
struct MeleeAttackDetection {
  engine::Vector3 originOffset{0, 0, 0};
  engine::Vector3 forwardDirection{0, 0, 1};
  float radius = 1;
  float leftAngle = 45;
  float rightAngle = 45;
  float upAngle = 45;
  float downAngle = 45;
  static void DeclareFields(engine::Fields<MeleeAttackDetection>& f) {
    f.Field("originOffset", &MeleeAttackDetection::originOffset)
        .Field("forwardDirection", &MeleeAttackDetection::forwardDirection)
        .Field("radius", &MeleeAttackDetection::radius)
        .Field("leftAngle", &MeleeAttackDetection::leftAngle)
        .Field("rightAngle", &MeleeAttackDetection::rightAngle)
        .Field("upAngle", &MeleeAttackDetection::upAngle)
        .Field("downAngle", &MeleeAttackDetection::downAngle);
  }
};

struct MeleeAttackInfo {
  float damageMultiplier = 1;
  bool allowTeamDamaging = false;
  float teamDamageMultiplier = 0;
  DamageLevel damageLevel = DamageLevel::Low;
  TimingInfo timing{};
  MeleeAttackDetection meleeAttackDetection{};
  std::unordered_set<InterfaceRef<IDamageReceiver>> attackedUnitList{};

  void Initialize() { attackedUnitList.clear(); }
  void ResetAttackedUnitList() { attackedUnitList.clear(); }
  bool IsAttacked(IDamageReceiver* unit) const { return attackedUnitList.count(InterfaceRef<IDamageReceiver>(unit)) > 0; }
  void AddAttackedUnit(IDamageReceiver* unit) { attackedUnitList.insert(InterfaceRef<IDamageReceiver>(unit)); }
  std::size_t GetAttackedUnitCount() const { return attackedUnitList.size(); }

  static void DeclareFields(engine::Fields<MeleeAttackInfo>& f) {
    f.Field("timing", &MeleeAttackInfo::timing)
        .Field("meleeAttackDetection", &MeleeAttackInfo::meleeAttackDetection)
        .Field("damageMultiplier", &MeleeAttackInfo::damageMultiplier)
        .Field("allowTeamDamaging", &MeleeAttackInfo::allowTeamDamaging)
        .Field("teamDamageMultiplier", &MeleeAttackInfo::teamDamageMultiplier)
        .Field("damageLevel", &MeleeAttackInfo::damageLevel);
  }
};

class IMeleeAttackInfoManager {
 public:
  virtual ~IMeleeAttackInfoManager() = default;
  virtual std::uint8_t GetMeleeAttackInfoID(const MeleeAttackInfo* info) const = 0;
  virtual const MeleeAttackInfo* GetMeleeAttackInfoByID(std::uint8_t identifier) const = 0;
  // How far the window strikes from the attacker's sensor.
  virtual float GetMeleeAttackReach(const MeleeAttackInfo& info) const { return info.meleeAttackDetection.radius; }
};

}  // namespace Korvane
