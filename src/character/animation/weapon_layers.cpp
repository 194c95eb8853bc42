/*
 * Fades weapon animation layers to suit the held weapon and switches off listed layers while they
 * rest in chosen states. The handler binds its layers to the animator in Awake; until then updates
 * are ignored. After that each layer moves its own raw weight and writes the scaled result. The
 * optimizer works separately, setting its layers straight to 0 or 1.
 */
#include "character/animation/weapon_layers.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/game_object.h"

namespace Korvane {

void WeaponLayer::Initialize(engine::Animator* animator) {
  animator_ = animator;
  layerIndex_ = animator ? animator->GetLayerIndex(layerName) : -1;
  syncLayerIndex_ = syncLayerName.empty() || !animator ? -1 : animator->GetLayerIndex(syncLayerName);
}

void WeaponLayer::UpdateLayerWeight(int id, float deltaTime) {
  const bool inFamily = id != -1 && std::find(weaponAnimationIDs.begin(), weaponAnimationIDs.end(), id) != weaponAnimationIDs.end();
  const float target = inFamily ? 1.0f : 0.0f;
  // At speed 10 a frame of 0.02 s gives a step of 0.2, so a weight of 0.3 fades in to 0.5. Speed 0
  // with an infinite deltaTime gives NaN.
  const float step = fadeSpeed * deltaTime;
  const float diff = target - rawWeight_;
  // An infinite step lands on the target; so does a NaN one, rather than poisoning the weight.
  if (std::isnan(step) || std::abs(diff) <= step) rawWeight_ = target;
  else if (step > 0) rawWeight_ += diff > 0 ? step : -step;
  engine::Animator* a = animator_.Get();
  if (!a || layerIndex_ < 0) return;
  // A sync layer that is missing or is layer 0 counts as full weight.
  const float factor = syncLayerIndex_ >= 1 ? a->GetLayerWeight(syncLayerIndex_) : 1.0f;
  a->SetLayerWeight(layerIndex_, factor * rawWeight_);
}

void WeaponLayer::UpdateLayerWeight(int id) { UpdateLayerWeight(id, std::numeric_limits<float>::infinity()); }

void WeaponLayerHandler::Awake() {
  for (WeaponLayer& layer : weaponLayers) layer.Initialize(animator.Get());
  initialized_ = true;
}

void WeaponLayerHandler::UpdateLayer(const ISoldierWeapon* currentWeapon, float deltaTime) {
  if (!initialized_) return;
  const int id = currentWeapon ? currentWeapon->weaponAnimationID() : -1;
  for (WeaponLayer& layer : weaponLayers) layer.UpdateLayerWeight(id, deltaTime);
}

void AnimatorLayerOptimizer::Awake() { animator_ = gameObject()->GetComponent<engine::Animator>(); }

void AnimatorLayerOptimizer::Optimize() {
  engine::Animator* a = animator_.Get();
  if (!a) return;
  for (const LayerDisablingInfo& info : layerDisablingInfos) {
    if (info.layerIndex < 0 || info.layerIndex >= a->layerCount()) continue;
    const float w = info.disableStates.GetWeight(*a, info.layerIndex);
    // Subtracting the smallest denormal from 1 rounds back to 1, so a layer goes off only at a
    // weight of 1 or more.
    const float want = w >= 1 - std::numeric_limits<float>::denorm_min() ? 0.0f : 1.0f;
    if (a->GetLayerWeight(info.layerIndex) != want) a->SetLayerWeight(info.layerIndex, want);
  }
}

}  // namespace Korvane

KORVANE_DEFINE_TYPE(Korvane::WeaponLayerHandler)
KORVANE_DEFINE_TYPE(Korvane::AnimatorLayerOptimizer)
