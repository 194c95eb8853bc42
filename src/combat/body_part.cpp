/*
 * Turns a struck bone into a body region and that region into a damage factor, and lets a collider
 * answer for the character it belongs to. A part holds only the two references given by Setup;
 * before that, or once their objects are gone, its queries give null, false or team 0.
 */
#include "combat/body_part.h"

namespace Korvane {

BodyRegion RegionOf(std::uint32_t bodyPart) {
  switch (bodyPart) {
    case 9: case 10: case 21: case 22: case 23: return BodyRegion::Head;
    case 8: case 11: case 12: case 54: return BodyRegion::UpperTorso;
    case 0: case 7: return BodyRegion::LowerTorso;
    case 1: case 2: case 3: case 4: case 5: case 6: case 19: case 20: return BodyRegion::Legs;
    default: break;
  }
  // Numbers of 55 and above match neither range and end as None, so GetDamageMultiplier gives 0
  // for them.
  if ((bodyPart >= 13 && bodyPart <= 18) || (bodyPart >= 24 && bodyPart <= 53)) return BodyRegion::Arms;
  return BodyRegion::None;
}

// A shot from the hip at bone 8, with nonAimingDamageMultiplier 0.5 and upperTorso 1.2, gives 0.6.
float GetDamageMultiplier(const BodyPartDamageMultiplier& m, std::uint32_t bodyPart, bool aiming) {
  const float aim = aiming ? 1.0f : m.nonAimingDamageMultiplier;
  switch (RegionOf(bodyPart)) {
    case BodyRegion::Head: return aim * m.head;
    case BodyRegion::UpperTorso: return aim * m.upperTorso;
    case BodyRegion::LowerTorso: return aim * m.lowerTorso;
    case BodyRegion::Arms: return aim * m.arms;
    case BodyRegion::Legs: return aim * m.legs;
    case BodyRegion::None: break;
  }
  return 0;
}

void CharacterBodyPart::Setup(ITeamIdentity* team, IDamageReceiver* receiver) {
  teamIdentity_ = team;
  damageReceiver_ = receiver;
}

engine::NetworkIdentity* CharacterBodyPart::networkIdentity() {
  ITeamIdentity* team = teamIdentity_.Get();
  return team ? team->networkIdentity() : nullptr;
}

bool CharacterBodyPart::IsPlayer() const {
  IDamageReceiver* receiver = damageReceiver_.Get();
  return receiver && receiver->IsPlayer();
}

std::int8_t CharacterBodyPart::GetTeamID() const {
  ITeamIdentity* team = teamIdentity_.Get();
  return team ? team->GetTeamID() : 0;
}

}  // namespace Korvane

KORVANE_DEFINE_TYPE(Korvane::CharacterBodyPart)
