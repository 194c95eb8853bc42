#pragma once
// AISoldierDamageDealingHandler: a computer-driven soldier's shots. A shot deals the share
// shootDamageMultiplier of what the soldier's gun in hand computes for the hit (its distance
// fall-off, body part and critical roll), times the stage level's damage factor, and then the
// level adjustment against players of every computer-driven dealer. Without a gun in hand a
// shot deals nothing. On the wire it is exactly its base.

#include <cstdint>

#include "ai/ai_damage_dealing_handler.h"
#include "engine/core/ref.h"

namespace Korvane {

class AISoldierMotor;

class AISoldierDamageDealingHandler : public AIDamageDealingHandler {
  KORVANE_DECLARE_TYPE(AISoldierDamageDealingHandler, AIDamageDealingHandler, "Korvane.AISoldierDamageDealingHandler")

 public:
  float shootDamageMultiplier = 0.2f;

  AISoldierMotor* soldierMotor() const { return soldierMotor_.Get(); }

  static void DeclareFields(engine::Fields<AISoldierDamageDealingHandler>& f) {
    f.Field("shootDamageMultiplier", &AISoldierDamageDealingHandler::shootDamageMultiplier);
  }

 protected:
  void OnCreated() override;
  float CalculateShootDamage(IDamageReceiver* damageReceiver, std::uint8_t bodyPart, bool aiming,
                             bool& isCritical) override;

 private:
  engine::Ref<AISoldierMotor> soldierMotor_;
};

}  // namespace Korvane
