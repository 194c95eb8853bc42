#pragma once
// A character is hit through the colliders of its body: each carries a CharacterBodyPart that
// names the bone struck, the character's team and the receiver of the hit. A gun's
// BodyPartDamageMultiplier turns the bone and whether the shooter aimed into a factor.

#include <cstdint>

#include "combat/damage_interfaces.h"
#include "content/items/weapons.h"
#include "engine/core/behaviour.h"

namespace Korvane {

enum class BodyRegion : std::uint8_t { None, Head, UpperTorso, LowerTorso, Arms, Legs };

// The region of a humanoid bone; None above the last bone.
BodyRegion RegionOf(std::uint32_t bodyPart);

// (1 when aiming, else nonAimingDamageMultiplier) × the factor of the bone's region; 0 for a
// bone that does not exist.
float GetDamageMultiplier(const BodyPartDamageMultiplier& m, std::uint32_t bodyPart, bool aiming);

class CharacterBodyPart final : public engine::Behaviour,
                                public IDamageable,
                                public IDamageableCharacterBodyPart,
                                public virtual ITeamIdentity {
  KORVANE_DECLARE_TYPE(CharacterBodyPart, engine::Behaviour, "Korvane.CharacterBodyPart")

 public:
  std::uint8_t humanBodyPart = BodyPart::Hips;

  void Setup(ITeamIdentity* team, IDamageReceiver* receiver);

  std::uint8_t GetBodyPart() const override { return humanBodyPart; }
  IDamageReceiver* GetDamageReceiver() const override { return damageReceiver_.Get(); }
  engine::NetworkIdentity* networkIdentity() override;
  bool IsPlayer() const override;
  std::int8_t GetTeamID() const override;

  static void DeclareFields(engine::Fields<CharacterBodyPart>& f) {
    f.Field("humanBodyPart", &CharacterBodyPart::humanBodyPart);
  }

 private:
  InterfaceRef<ITeamIdentity> teamIdentity_;
  InterfaceRef<IDamageReceiver> damageReceiver_;
};

}  // namespace Korvane
