#pragma once
// Weapon layers: each animator layer that holds one weapon family's animations fades in while
// the current weapon belongs to the family and out otherwise, scaled by the weight of the
// layer it follows. The layer optimizer switches chosen layers off while they rest in states
// that contribute nothing, and on again otherwise. A weapon layer or optimizer entry whose
// layer the animator lacks does nothing.

#include <cstdint>
#include <string>
#include <vector>

#include "character/animation/animator_state_sets.h"
#include "character/animation/soldier_interfaces.h"
#include "engine/anim/animator.h"
#include "engine/core/behaviour.h"
#include "engine/core/ref.h"

namespace Korvane {

class WeaponLayer {
 public:
  std::string layerName;
  std::string syncLayerName = "Base Layer";
  float fadeSpeed = 10;
  std::vector<int32_t> weaponAnimationIDs;

  void Initialize(engine::Animator* animator);
  // An infinite deltaTime lands on the target; -1 is "no weapon".
  void UpdateLayerWeight(int currentWeaponAnimationID, float deltaTime);
  void UpdateLayerWeight(int currentWeaponAnimationID);

  engine::Animator* animator() const { return animator_.Get(); }
  int layerIndex() const { return layerIndex_; }
  int syncLayerIndex() const { return syncLayerIndex_; }
  float rawWeight() const { return rawWeight_; }

  static void DeclareFields(engine::Fields<WeaponLayer>& f) {
    f.Field("layerName", &WeaponLayer::layerName)
        .Field("syncLayerName", &WeaponLayer::syncLayerName)
        .Field("fadeSpeed", &WeaponLayer::fadeSpeed)
        .Field("weaponAnimationIDs", &WeaponLayer::weaponAnimationIDs);
  }

 private:
  engine::Ref<engine::Animator> animator_;
  int layerIndex_ = -1;
  int syncLayerIndex_ = -1;
  float rawWeight_ = 0;
};

class WeaponLayerHandler : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(WeaponLayerHandler, engine::Behaviour, "Korvane.WeaponLayerHandler")

 public:
  engine::Ref<engine::Animator> animator;
  std::vector<WeaponLayer> weaponLayers;

  // Each frame with the frame time; with +infinity at set-up and respawn (the layers jump).
  void UpdateLayer(const ISoldierWeapon* currentWeapon, float deltaTime);
  bool initialized() const { return initialized_; }

  static void DeclareFields(engine::Fields<WeaponLayerHandler>& f) {
    f.Field("animator", &WeaponLayerHandler::animator).Field("weaponLayers", &WeaponLayerHandler::weaponLayers);
  }

 protected:
  void Awake() override;

 private:
  bool initialized_ = false;
};

struct LayerDisablingInfo {
  int32_t layerIndex = 0;
  AnimatorStates disableStates;
  static void DeclareFields(engine::Fields<LayerDisablingInfo>& f) {
    f.Field("layerIndex", &LayerDisablingInfo::layerIndex).Field("disableStates", &LayerDisablingInfo::disableStates);
  }
};

// Runs after every other late update.
class AnimatorLayerOptimizer : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(AnimatorLayerOptimizer, engine::Behaviour, "Korvane.AnimatorLayerOptimizer", engine::ExecutionOrder(10000000))

 public:
  std::vector<LayerDisablingInfo> layerDisablingInfos;

  void Optimize();

  static void DeclareFields(engine::Fields<AnimatorLayerOptimizer>& f) {
    f.Field("layerDisablingInfos", &AnimatorLayerOptimizer::layerDisablingInfos);
  }

 protected:
  void Awake() override;
  void LateUpdate() override { Optimize(); }

 private:
  engine::Ref<engine::Animator> animator_;
};

}  // namespace Korvane
