#pragma once
// The soldier's ragdoll as the player soldier asks for it: the rig's ragdoll handler on the
// soldier or below it. A soldier without one (a headless body) keeps its own flag, so death
// and respawn still read right.

#include "character/animation/ragdoll_handler.h"
#include "combat/player_soldier.h"

namespace Korvane {

class SoldierRagdoll final : public engine::Behaviour, public ISoldierRagdoll {
  KORVANE_DECLARE_TYPE(SoldierRagdoll, engine::Behaviour, "Korvane.SoldierRagdoll")

 public:
  engine::Ref<RagdollHandler> ragdollHandler;  // by default the first below the soldier

  bool IsRagdolled() const override;
  void SwitchToRagdolledState() override;
  void SwitchToRagdolledState(engine::Vector3 impulse) override;
  void SwitchToAnimatedState() override;
  void UpdateRagdoll() override;

  static void DeclareFields(engine::Fields<SoldierRagdoll>& f) {
    f.Field("ragdollHandler", &SoldierRagdoll::ragdollHandler);
  }

 protected:
  void Awake() override;

 private:
  bool ragdolled_ = false;
};

}  // namespace Korvane
