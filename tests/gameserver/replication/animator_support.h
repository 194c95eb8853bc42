#pragma once
// The test unit's animator controller (data/units) and the animator description that the
// animation code's baked cache gives, for the animator synchronization tests.

#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "character/animation/animator_descriptions.h"
#include "character/animation/animator_info_manager.h"
#include "engine/anim/animator.h"
#include "engine/anim/animator_controller.h"
#include "gameserver/replication/animator_synchronization.h"

namespace replication_test {

inline std::string ReadDataFile(const std::string& relative) {
  std::ifstream in(std::string(KORVANE_DATA_DIR) + "/" + relative);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

inline std::shared_ptr<const engine::AnimatorController> TestUnitController() {
  auto load = engine::AnimatorController::Load(ReadDataFile("units/TestUnit.controller.json"),
                                               "units/TestUnit.controller.json");
  return load.asset;
}

// The baked description of a controller, as the animation code bakes it.
class BakedDescription final : public QeSynchronization::IAnimatorDescription {
 public:
  explicit BakedDescription(const engine::AnimatorController& controller)
      : layers_(Korvane::AnimatorInfoManager::Bake(controller)) {}
  bool GetState(int layer, std::int32_t hash, QeSynchronization::AnimatorStateDescription& out) const override {
    if (layer < 0 || layer >= static_cast<int>(layers_.size())) return false;
    for (const auto& state : layers_[static_cast<std::size_t>(layer)].animatorStateInfos) {
      if (state.fullPathHash != hash) continue;
      out = Korvane::DescribeState(state);
      return true;
    }
    return false;
  }

 private:
  std::vector<Korvane::DetailedAnimatorLayerInfo> layers_;
};

// Installs descriptions baked from each animator's controller in the current world.
inline void InstallBakedDescriptions() {
  QeSynchronization::AnimatorDescriptions::Current().find = [](engine::Animator* animator)
      -> std::shared_ptr<QeSynchronization::IAnimatorDescription> {
    const auto& controller = animator->runtimeAnimatorController();
    return controller ? std::make_shared<BakedDescription>(*controller) : nullptr;
  };
}

// The test unit's replicated animator configuration: the base layer's state, the upper
// layer's state (resting in Empty) and weight, and the four parameters.
inline void ConfigureTestUnitAnimator(QeSynchronization::AnimatorSynchronizationBase& sync) {
  using engine::AnimatorControllerParameterType;
  QeSynchronization::AnimatorLayerInfo base;
  base.layer = "Base";
  base.layerIndex = 0;
  base.maxTimeMargin = 0.1f;
  QeSynchronization::AnimatorLayerInfo upper;
  upper.layer = "Upper";
  upper.layerIndex = 1;
  upper.synchronizeWeight = true;
  upper.useEmptyState = true;
  upper.emptyState = QeSynchronization::SyncedAnimatorState("Upper.Empty");
  sync.layerInfos = {base, upper};
  auto parameter = [](const char* name, AnimatorControllerParameterType type) {
    QeSynchronization::AnimatorParameterInfo info;
    info.parameter = name;
    info.parameterHash = engine::StringHash(name);
    info.type = type;
    return info;
  };
  sync.parameterInfos = {parameter("Speed", AnimatorControllerParameterType::Float),
                         parameter("Weapon", AnimatorControllerParameterType::Int),
                         parameter("Crouch", AnimatorControllerParameterType::Bool),
                         parameter("Wave", AnimatorControllerParameterType::Trigger)};
}

}  // namespace replication_test
