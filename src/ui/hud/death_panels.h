#pragma once
// What takes the screen while the local soldier is dead in a player-against-player match:
// the killer's name in the title, the camera turning toward the killer and then orbiting it
// under the player's drag, and a respawn countdown that unlocks the respawn button (the
// instant-respawn button works throughout). The respawn is only asked for here; the player
// side and the game server decide it. Main thread only.

#include <cstdint>
#include <string>

#include "combat/damage_interfaces.h"
#include "engine/core/behaviour.h"
#include "engine/core/event.h"
#include "engine/core/ref.h"
#include "engine/ui/ui.h"
#include "foundation/singleton.h"

namespace Korvane {
class PlayerController;
}
namespace KorvaneUI {
class Fader;
}

class DeadInfoPanelManager final : public Korvane::Singleton<DeadInfoPanelManager> {
  KORVANE_DECLARE_TYPE(DeadInfoPanelManager, engine::Behaviour, "DeadInfoPanelManager")

 public:
  static constexpr const char* kKilledByTerm = "You have been killed by";

  engine::Ref<KorvaneUI::Fader> fader;
  engine::Ref<engine::GameObject> inputRig;
  float focusingTime = 8;
  float focusingSpeed = 3;
  float forwardDirection = -1;
  bool autoReborn = false;
  engine::Ref<engine::GameObject> deadPanel;
  engine::Ref<engine::Text> killPlayerNameText;
  engine::Ref<engine::Text> killerTitleText;
  engine::Ref<engine::Button> instantRespawnBtn;
  engine::Ref<engine::Button> respawnBtn;
  engine::Ref<engine::Image> respawnCountFillImage;
  engine::Ref<engine::Image> respawnCountImage;
  engine::Ref<engine::Text> respawnCountText;
  float respawnTimeCount = 5;
  float currentRespawnTime = 0;
  float deathTime = 0;
  bool isCooldown = false;
  bool followingTarget = false;
  // The countdown ring's fill (the image model has no fill amount of its own).
  float respawnCountFill = 0;

  // The local player controller's last killer, or null.
  Korvane::IDamageDealer* killer() const;
  void OnPlayerDead(Korvane::IDamageDealer* killer, std::uint32_t deathCount);
  void OnPlayerRespawn();
  void Respawn();
  void ToggleCooldown(bool isShow);
  bool isFocusing() const { return static_cast<bool>(focusing_); }

  // The title with every "{0}" made the killer's name in the highlight colour (escaped so that
  // markup in a player's name shows as typed); false when the translation has no "{0}".
  static bool FormatKillerTitle(std::string& title, const std::string& name);

  static void DeclareFields(engine::Fields<DeadInfoPanelManager>& f) {
    f.Field("fader", &DeadInfoPanelManager::fader)
        .Field("inputRig", &DeadInfoPanelManager::inputRig)
        .Field("focusingTime", &DeadInfoPanelManager::focusingTime)
        .Field("focusingSpeed", &DeadInfoPanelManager::focusingSpeed)
        .Field("forwardDirection", &DeadInfoPanelManager::forwardDirection)
        .Field("autoReborn", &DeadInfoPanelManager::autoReborn)
        .Field("deadPanel", &DeadInfoPanelManager::deadPanel)
        .Field("killPlayerNameText", &DeadInfoPanelManager::killPlayerNameText)
        .Field("killerTitleText", &DeadInfoPanelManager::killerTitleText)
        .Field("instantRespawnBtn", &DeadInfoPanelManager::instantRespawnBtn)
        .Field("respawnBtn", &DeadInfoPanelManager::respawnBtn)
        .Field("respawnCountFillImage", &DeadInfoPanelManager::respawnCountFillImage)
        .Field("respawnCountImage", &DeadInfoPanelManager::respawnCountImage)
        .Field("respawnCountText", &DeadInfoPanelManager::respawnCountText)
        .Field("respawnTimeCount", &DeadInfoPanelManager::respawnTimeCount);
  }

 protected:
  void Awake() override;
  void Start() override;
  void Update() override;
  void LateUpdate() override;
  void OnDestroy() override;

 private:
  engine::Routine FocusOnKiller(Korvane::InterfaceRef<Korvane::IDamageDealer> killer);
  void StopFocusing();
  void SetRigShown(bool shown);

  engine::Ref<Korvane::PlayerController> subscribed_;
  engine::EventToken dieToken_, respawnToken_;
  engine::RoutineHandle focusing_;
};

namespace Korvane::UI {

// Turns the local camera by one frame toward a point, as the death panels watch a killer.
void TurnCameraToward(engine::Vector3 target, float speed);
// The drag of the dead player's rig: the "Mouse X" and "Mouse Y" axes into the orbit.
void OrbitCameraByDrag();

}  // namespace Korvane::UI
