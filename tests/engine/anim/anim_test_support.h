#pragma once
// Controllers written inline in tests, and characters that play them.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/anim/animator.h"
#include "engine/anim/animator_controller.h"
#include "engine/core/game_object.h"
#include "engine/core/world_local.h"

namespace engine::anim_testing {

// Fails the test when the document is refused.
inline std::shared_ptr<const AnimatorController> LoadController(std::string_view json, std::string_view file = "test.json") {
  auto load = AnimatorController::Load(json, file);
  EXPECT_TRUE(load) << load.error;
  return load.asset;
}

// A character with an animator; with bones, children named after every human bone.
inline Animator* MakeAnimator(std::shared_ptr<const AnimatorController> controller, bool withBones = false,
                              std::string name = "Character") {
  GameObject* go = GameObject::Create(std::move(name));
  if (withBones)
    for (int b = 0; b < kHumanBoneCount; ++b)
      GameObject::Create(std::string(HumanBoneName(static_cast<HumanBodyBones>(b))), go->transform());
  Animator* animator = go->AddComponent<Animator>();
  animator->SetController(std::move(controller));
  return animator;
}

// What the recording behaviours and handlers saw, in order, per world.
inline WorldLocal<std::vector<std::string>> journal;
inline std::vector<std::string>& Journal() { return journal.Get(); }

// Writes "enter|update|exit <label> <layer>" lines to the journal.
class RecordingBehaviour : public StateMachineBehaviour {
  KORVANE_TYPE(RecordingBehaviour, StateMachineBehaviour, "Test.RecordingBehaviour")

 public:
  std::string label;
  bool recordUpdates = true;
  void OnStateEnter(Animator&, const StateSnapshot&, int layer) override { Add("enter", layer); }
  void OnStateUpdate(Animator&, const StateSnapshot&, int layer) override {
    if (recordUpdates) Add("update", layer);
  }
  void OnStateExit(Animator&, const StateSnapshot&, int layer) override { Add("exit", layer); }
  static void DeclareFields(Fields<RecordingBehaviour>& f) {
    f.Field("label", &RecordingBehaviour::label).Field("recordUpdates", &RecordingBehaviour::recordUpdates);
  }

 private:
  void Add(const char* what, int layer) { Journal().push_back(std::string(what) + " " + label + " " + std::to_string(layer)); }
};

class SharedRecordingBehaviour : public RecordingBehaviour {
  KORVANE_TYPE(SharedRecordingBehaviour, RecordingBehaviour, "Test.SharedRecordingBehaviour", SharedBetweenAnimators())
};

// Handles the events whose function names it lists, journaling "event <name>"; and
// journals "move" when asked to take over root motion.
class EventRecorder : public Behaviour, public IAnimationEventHandler {
  KORVANE_TYPE(EventRecorder, Behaviour, "Test.EventRecorder")

 public:
  std::vector<std::string> handles;
  bool OnAnimationEvent(const AnimationEvent& e, const AnimationEventContext&) override {
    for (const auto& h : handles)
      if (h == e.functionName) {
        Journal().push_back("event " + e.functionName);
        return true;
      }
    return false;
  }
};

class MoveRecorder : public Behaviour, public IAnimatorMoveHandler {
  KORVANE_TYPE(MoveRecorder, Behaviour, "Test.MoveRecorder")

 public:
  void OnAnimatorMove() override { Journal().push_back("move"); }
};

}  // namespace engine::anim_testing
