#pragma once
// Two small shared pieces of the unit core:
// - AIUnitUpdateManager and AIUnitUpdateRequest: a level-of-detail update manager for
//   computer-driven units, ordering their updates by nearness to what matters (the camera on
//   a process that runs a client, the unit's own target on a dedicated server, where a unit
//   without a target comes last). Managers register under their identifier; the species
//   controllers of today register with the general UnitUpdateManager instead.
// - BasicAIUnitControl / BasicAIUnitStateGroupSetting and BasicAIUnitStateGroupBlender: the
//   turning settings of a unit per animator state group, blended by the groups' weights.
//   A group above 0.95 counts as fully active; canRotate survives only there.

#include <string>
#include <string_view>

#include "character/animation/group_blender.h"
#include "foundation/update_manager.h"

namespace Korvane {

class AIUnitMotor;

class AIUnitUpdateRequest final : public QeOptimization::UpdateRequest<AIUnitUpdateRequest> {
 public:
  float priority = 0;  // smaller is handled first
  AIUnitMotor* aiUnitMotor = nullptr;

  void Setup(AIUnitMotor* motor);
  // Ascending priority.
  int CompareTo(const AIUnitUpdateRequest& other) const override;
  QeOptimization::UpdateHandlerRef GetUpdateHandler() const override { return handler_; }
  void Reset() override;

 private:
  QeOptimization::UpdateHandlerRef handler_;
};

class AIUnitUpdateManager final : public QeOptimization::UpdateManager<AIUnitUpdateManager, AIUnitUpdateRequest> {
  KORVANE_DECLARE_TYPE(AIUnitUpdateManager, engine::Behaviour, "Korvane.AIUnitUpdateManager", engine::ExecutionOrder(1000))

 public:
  std::string identifier;

  // The manager registered under that identifier, else the one created last.
  static AIUnitUpdateManager* GetManager(std::string_view identifier);
  void RegisterUpdate(AIUnitMotor* motor, bool cancelExistingUpdate, int targetLodLevel);

  static void DeclareFields(engine::Fields<AIUnitUpdateManager>& f);

 protected:
  void Awake() override;
  void OnDestroy() override;
};

struct BasicAIUnitControl {
  int canRotate = 0;
  float rotateSpeed = 0;
  float maxAngleToForward = 0;
  float maxAngleToForwardTriggeringTurning = 0;
  float angleToStopTurning = 0;

  // canRotate the larger of the two; the rest summed.
  BasicAIUnitControl Add(const BasicAIUnitControl& other) const;
  // The floats scaled; canRotate scaled and truncated towards zero.
  BasicAIUnitControl Multiply(float scalar) const;

  static void DeclareFields(engine::Fields<BasicAIUnitControl>& f) {
    using T = BasicAIUnitControl;
    f.Field("canRotate", &T::canRotate)
        .Field("rotateSpeed", &T::rotateSpeed)
        .Field("maxAngleToForward", &T::maxAngleToForward)
        .Field("maxAngleToForwardTriggeringTurning", &T::maxAngleToForwardTriggeringTurning)
        .Field("angleToStopTurning", &T::angleToStopTurning);
  }
};

struct BasicAIUnitStateGroupSetting {
  static constexpr const char* kGroupBlenderTypeName = "Korvane.GroupBlenderBase<BasicAIUnitStateGroupSetting>";

  BasicAIUnitControl basicControl;

  void Reset() { basicControl = BasicAIUnitControl{}; }
  BasicAIUnitStateGroupSetting Add(const BasicAIUnitStateGroupSetting& other) const {
    return {basicControl.Add(other.basicControl)};
  }
  // Above 0.95 the setting is returned unchanged.
  BasicAIUnitStateGroupSetting Multiply(float scalar) const {
    return scalar > 0.95f ? *this : BasicAIUnitStateGroupSetting{basicControl.Multiply(scalar)};
  }

  static void DeclareFields(engine::Fields<BasicAIUnitStateGroupSetting>& f) {
    f.Field("basicControl", &BasicAIUnitStateGroupSetting::basicControl);
  }
};

class BasicAIUnitStateGroupBlender final : public GroupBlenderBase<BasicAIUnitStateGroupSetting> {
  KORVANE_DECLARE_TYPE(BasicAIUnitStateGroupBlender, GroupBlenderBase<BasicAIUnitStateGroupSetting>,
                       "Korvane.BasicAIUnitStateGroupBlender")
};

}  // namespace Korvane
