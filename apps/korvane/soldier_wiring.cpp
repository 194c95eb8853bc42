/*
 * Keeps one set of hook objects per world and hands their addresses to the combat code, which
 * reaches dropped ammunition, animation events and gun effects through them.
 */
#include "soldier_wiring.h"

#include "combat/animator_event_actions.h"
#include "combat/gun_effects.h"
#include "combat/player_soldier.h"
#include "engine/core/world_local.h"
#include "match/dropped_ammo.h"

namespace korvane {

namespace {

// The scene's manager is made and destroyed with each match scene; the soldier asks through
// this for whichever one stands now.
class SceneDroppedAmmo final : public Korvane::IDroppedAmmo {
 public:
  void RequestDropAmmo(engine::Vector3 position, std::int8_t observableTeam, int primaryClipAmount,
                       int secondaryClipAmount, int grenadeAmount) override {
    // Looked up on each request, so no pointer to an earlier scene's manager is kept; between
    // match scenes the request is dropped.
    Korvane::DroppedAmmoManager* manager = Korvane::DroppedAmmoManager::instance();
    if (!manager) return;
    // Clamped before the cast, because a negative int would wrap to a huge unsigned count: -1
    // becomes 0, 30 stays 30.
    auto count = [](int n) { return static_cast<std::uint32_t>(n < 0 ? 0 : n); };
    manager->RequestDropAmmo(position, static_cast<std::uint8_t>(observableTeam), count(primaryClipAmount),
                             count(secondaryClipAmount), count(grenadeAmount));
  }
};

// The hooks are installed as raw pointers into this struct, so it has to stay in place while
// combat code can call them.
struct SoldierHooks {
  SceneDroppedAmmo droppedAmmo;
  Korvane::SoldierAnimatorEventActions eventActions;
  Korvane::GunEffects gunEffects;
};
engine::WorldLocal<SoldierHooks> hooks;

}  // namespace

void InstallSoldierHooks(bool showsEffects) {
  SoldierHooks& mine = hooks.Get();
  Korvane::SetDroppedAmmo(&mine.droppedAmmo);
  Korvane::ICharacterAnimatorEventActions::Install(&mine.eventActions);
  Korvane::SetWeaponEffects(showsEffects ? &mine.gunEffects : nullptr);
}

}  // namespace korvane
