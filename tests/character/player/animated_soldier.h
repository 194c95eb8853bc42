#pragma once
// The player soldier with its animated layer for tests: the cover controller of the
// animation tests with its cover state sets, a side arm whose magazine and switch the test
// sets, and a view of the world (always seen; in sight unless the test says otherwise).

#include <memory>
#include <optional>

#include "character/animation/animator_info_manager.h"
#include "character/animation/cover_support.h"
#include "character/player/player_animator.h"
#include "engine/anim/animator.h"
#include "engine/core/game_object.h"
#include "soldier_fixture.h"

namespace Korvane::player_test {

inline constexpr int kAnimatedWallLayer = 9;

class LayeredSoldier : public PlayerAnimator {
  KORVANE_DECLARE_TYPE(LayeredSoldier, PlayerAnimator, "Test.LayeredSoldier")
 public:
  bool IsVisible() const override { return true; }
  bool IsCulled() const override { return false; }
  bool IsInSight() const override { return sight; }
  bool sight = true;
};

class SideArm : public ISoldierWeapon {
 public:
  int weaponAnimationID() const override { return 1; }
  bool CanReload() const override { return true; }
};

// The soldier's weapons as the animated layer sees them.
class Armoury : public engine::Behaviour, public IPlayerAnimatorWeapons, public ISoldierInventory {
  KORVANE_DECLARE_TYPE(Armoury, engine::Behaviour, "Test.Armoury")
 public:
  SideArm gun;
  bool empty = false, switchDue = false;
  ISoldierInventory& inventory() override { return *this; }
  bool hasCurrentWeapon() const override { return true; }
  bool isMagazineEmpty() const override { return empty; }
  bool TryAutoAim(bool) override { return false; }
  std::optional<int> meleeAttackType() const override { return 1; }
  ISoldierWeapon* currentWeapon() const override { return const_cast<SideArm*>(&gun); }
  bool ShouldSwitchWeapon(int& id) const override {
    id = 2;
    return switchDue;
  }
  void ApplyWeaponSwitch(bool) override { switchDue = false; }
  void ForceApplyingWeaponSwitch() override {}
  void EnableCurrentWeapon() override {}
  void DisableAllWeapons(bool) override {}
};

// The body, the weapons, the animated model and the layered soldier, added to an inactive
// object (which the caller activates); covers are taken against kAnimatedWallLayer.
inline LayeredSoldier* AddAnimatedSoldier(engine::GameObject* go,
                                          const std::shared_ptr<const engine::AnimatorController>& controller) {
  go->SetLayer(kSoldierLayer);
  go->AddComponent<TestProperties>();
  auto* body = go->AddComponent<engine::CharacterController>();
  body->center = {0, 1, 0};
  body->radius = 0.4f;
  go->AddComponent<Actor>()->groundLayer = 1 << 0;
  go->AddComponent<Armoury>();
  auto* model = engine::GameObject::Create("Model", go->transform())->AddComponent<engine::Animator>();
  model->SetController(controller);
  auto cache = model->GetBehaviour<AnimatorInfoManager>();
  cache->animatorLayerInfos = AnimatorInfoManager::Bake(*controller);
  cache->Initialize(*model);
  auto* soldier = go->AddComponent<LayeredSoldier>();
  testing_support::NameCoverStates(soldier->soldierAnimator);
  soldier->soldierAnimator.equipStateInfos.Set(engine::StringHash("SwitchingWeapon.Equip"), 0.5f);
  soldier->coverTrigger = 1 << kAnimatedWallLayer;
  soldier->floorLayer = 1 << 0;
  return soldier;
}

}  // namespace Korvane::player_test
