#pragma once
// TerroristCommander: the terrorist's decisions, made where it has authority, once a frame
// through its motor. It owns the navigation agent (the agent neither moves nor turns the body:
// the body's position is fed back each frame) and writes one TerroristCommand. Idle, it stands;
// in battle it picks a firing position around its target every 5 to 10 s, walks there, and
// looks at the target while it has lately seen it, else along its path.

#include <vector>

#include "ai/ai_target_detector.h"
#include "ai/monsters/terrorist_motor.h"
#include "engine/core/behaviour.h"
#include "engine/core/ref.h"
#include "engine/nav/nav_agent.h"
#include "foundation/cooldown_timer.h"
#include "foundation/range.h"

namespace Korvane {

class TerroristController;

class TerroristCommander : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(TerroristCommander, engine::Behaviour, "Korvane.TerroristCommander")

 public:
  // ---- settings
  RandomCooldownTimer samplingDestinationCooldown{5, 10};
  RandomCooldownTimer switchAimingCooldown{3, 5};
  Range sampledPosDistanceToTarget{10, 15};
  Range sampledPosAngleSpread{50, 70};
  int posSamplingResolution = 6;
  float checkForPosAvailablityOffset = 1.5f;
  int environmentObstacleLayer = 0;

  // ---- run-time state
  TerroristCommand command;
  TerroristState state = TerroristState::Idle;
  std::vector<IUnitObstacle*> obstacles;
  bool aimingTarget = false;

  static void DeclareFields(engine::Fields<TerroristCommander>& f);

  // Once a frame, with authority.
  void UpdateCommand();
  // The navigation agent's role: where the terrorist is heading, and the body's position fed
  // back to the agent.
  engine::Vector3 GetDestination() const;
  void UpdatePosition(engine::Vector3 position);

  TerroristMotor* controller() const { return controller_.Get(); }
  AITargetDetector* targetDetector() const { return targetDetector_.Get(); }
  engine::NavAgent* agent() const { return agent_.Get(); }

 protected:
  void Awake() override;

 private:
  void InBattleBehaviour();
  void SampleDestination();
  engine::Vector3 BodyPosition() const;

  engine::Ref<TerroristMotor> controller_;
  engine::Ref<AITargetDetector> targetDetector_;
  engine::Ref<engine::NavAgent> agent_;
};

}  // namespace Korvane
