#include "safezone/area_warning.h"

#include "engine/core/game_object.h"
#include "engine/physics/collider.h"
#include "safezone/safezone_player_motor.h"

namespace Korvane {

void HubCooperativeServices::OpenMapPanel(HubCooperativeMap map) {
  const HubCooperativeServices& services = Current();
  if (services.isTeamMemberNotLeader && services.isTeamMemberNotLeader()) return;
  if (services.isPVEOpen && services.isPVEOpen()) return;
  if (services.openPVEPanel) services.openPVEPanel(map);
}

void WarningAreaNotice::OnTriggerEnter(engine::Collider* other) {
  Player* player = other ? other->gameObject()->GetComponentInParent<Player>() : nullptr;
  // Only the avatar this phone steers. Authority alone is not enough: a phone hosting its own
  // hub has authority over the visitors too, and they must not open the player's screens.
  if (!player || !player->hasAuthority() || player != SafeZonePlayerMotor::playerInstance()) return;
  // Stopped even when the panel then stays shut: the walk must not carry on into the area.
  if (auto* nav = player->GetComponent<AutoNavigationController>()) nav->ForceStop();
  HubCooperativeServices::OpenMapPanel(mapType);
}

void WarningAreaNotice::Interact() { HubCooperativeServices::OpenMapPanel(mapType); }

void PvEUITrigger::Interact() {
  if (!SafeZonePlayerMotor::playerInstance()) return;
  if (const auto& open = HubCooperativeServices::Current().openPVEPanel) open(mapType);
}

}  // namespace Korvane

KORVANE_DEFINE_TYPE(Korvane::WarningAreaNotice)
KORVANE_DEFINE_TYPE(Korvane::PvEUITrigger)
