#pragma once
// The road tests' computer-driven soldier (data/ai/TestAISoldier.prefab names it): the
// soldier motor with its agent animator on the shipped controller, driven by the test in place
// of a commander. With authority it walks after its agent, turns toward the face the test
// sets, aims where the test says and takes the test's actions (reload 9, bolt action 10,
// throw 11, each pulling the animator trigger of its name); without it, it plays back its
// keyframes, its animator and its transform, and blends the received face and aim.

#include <memory>

#include "ai/soldiers/agent_soldier_animator.h"
#include "ai/soldiers/soldier_motor.h"
#include "engine/anim/animator.h"
#include "engine/core/world_local.h"
#include "engine/math/vector3.h"

namespace soldier_test {

class DrivenSoldier final : public Korvane::AISoldierMotor {
  KORVANE_DECLARE_TYPE(DrivenSoldier, Korvane::AISoldierMotor, "SoldierTest.DrivenSoldier")

 public:
  // The controller every soldier of the world runs (the test loads it from data/).
  static inline engine::WorldLocal<std::shared_ptr<const engine::AnimatorController>> controller;

  Korvane::AgentSoldierAnimator agentAnimator;
  float rotateSpeed = 8;
  // Set by the test on the server.
  engine::Vector3 scriptedFace{0, 0, 1};
  engine::Vector3 scriptedAim{0, 1.5f, 10};
  int reloads = 0, throws = 0;

  engine::Animator* animator() const { return animator_; }

  void Reload() override {
    ++reloads;
    AISoldierMotor::Reload();
  }
  void ThrowGrenade(engine::Vector3 offset) override {
    ++throws;
    AISoldierMotor::ThrowGrenade(offset);
  }

  static void DeclareFields(engine::Fields<DrivenSoldier>& f) {
    f.Field("agentAnimator", &DrivenSoldier::agentAnimator).Field("rotateSpeed", &DrivenSoldier::rotateSpeed);
  }

 protected:
  void Initialize() override;
  void Setup() override;
  void SetupActionManager() override;
  void Update() override;
  void FixedUpdate() override;
  void LateUpdate() override { LateUpdateRagdoll(); }

 private:
  engine::Animator* animator_ = nullptr;
};

}  // namespace soldier_test
