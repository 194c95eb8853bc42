#pragma once
// SoldierActionSMB: placed on the reload, grenade-throw and bolt-action states of a soldier's
// controller, it makes the action's gameplay effect happen at a chosen moment of the clip:
// once per entry into its state, when the state's normalized time reaches `triggerTime`, it
// calls the soldier's ISoldierAction. The soldier binds every instance of its animator to
// itself when it is enabled and on every respawn (Setup), and lets go when it is destroyed.

#include "engine/anim/animator.h"
#include "engine/math/vector3.h"

namespace Korvane {

// What an action state calls on the soldier.
class ISoldierAction {
 public:
  virtual ~ISoldierAction() = default;
  virtual void Reload() = 0;
  virtual void BoltAction() = 0;
  virtual void ThrowGrenade(engine::Vector3 originOffset) = 0;
};

class SoldierActionSMB : public engine::StateMachineBehaviour {
  KORVANE_DECLARE_TYPE(SoldierActionSMB, engine::StateMachineBehaviour, "Korvane.SoldierActionSMB")

 public:
  enum class SoldierAction { Reload = 0, ThrowGrenade = 1, BoltAction = 2 };

  float triggerTime = 0;
  SoldierAction action = SoldierAction::Reload;
  engine::Vector3 throwGrenadeOriginOffset{0, 0, 0};

  void Setup(ISoldierAction* soldierAction) { soldierAction_ = soldierAction; }
  ISoldierAction* soldierAction() const { return soldierAction_; }

  void OnStateEnter(engine::Animator& animator, const engine::StateSnapshot& state, int layerIndex) override;
  void OnStateUpdate(engine::Animator& animator, const engine::StateSnapshot& state, int layerIndex) override;
  // The firing step for the state's normalized time `t`.
  void Fire(float t);

  static void DeclareFields(engine::Fields<SoldierActionSMB>& f) {
    f.Field("triggerTime", &SoldierActionSMB::triggerTime)
        .Field("action", &SoldierActionSMB::action)
        .Field("throwGrenadeOriginOffset", &SoldierActionSMB::throwGrenadeOriginOffset);
  }

 private:
  ISoldierAction* soldierAction_ = nullptr;
  float lastNormalizedTime_ = -1e30f;
};

}  // namespace Korvane
